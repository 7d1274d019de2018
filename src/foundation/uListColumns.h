#pragma once

// Turning a table's column settings into the columns a list view shows, and storing back what the
// user changed (order, widths, alignment). The list view itself belongs to the interface kit; it
// hands its columns over as TListColumns in display order.

#include "foundation/uGuiTypes.h"

#include <QString>
#include <vector>

struct TListColumn
{
    QString m_sCaption;
    int m_nTag = 0; // column id: settings entry index + 1
    TAlignment m_nAlign = TAlignment::taLeftJustify;
    int m_nMinWidth = 0;
    int m_nMaxWidth = 0;
    int m_nWidth = 0;
    bool m_fAutoSize = false;
};
// The columns of a list view, in display order.
using TListColumns = std::vector<TListColumn>;

// Replaces VColumns by the visible and available entries of ASettings, placed in the order of their
// m_nIndex. A column's width is at least its minimum width.
void ApplyListColumns(TListColumns& VColumns, const TMyTableSettings& ASettings);

// Stores the alignment, width and auto-size state of the shown columns and gives the shown entries
// the display positions they hold among themselves (hidden entries keep theirs). The first column's
// alignment is never taken from the list (a list view cannot align its first column). Returns true
// when any entry changed; VChanged, when given, gets the same.
bool SaveListColumns(const TListColumns& AColumns, TMyTableSettings& VSettings, bool* VChanged = nullptr);

// The name of a column as lists and menus show it: the first line of its resource text, followed by
// " (", the second line and ")" when there is one. Empty for no text.
QString ColumnDisplayName(const char* AResText);
