#pragma once

// The rules of the settings dialog's event-log page over the working copy: the stored values as a
// check list whose first row, the event's position, is fixed and always ticked while the other 15
// are dragged into the column order; "Check all" and "Uncheck All"; and the document's key formats,
// of which the chosen one becomes the document's event-log format at once when the page is saved
// (the live settings take its name with it, and Cancel does not undo it). Main thread only.

#include "foundation/uAppTypes.h"
#include "settings_dialogs/uSettingsCheckRows.h"
#include "settings_dialogs/uSettingsTab.h"

#include <QStringList>

class TDbDoc;
class TKeyFormat;

class TSEventLogPgData
{
public:
    // ADoc: the document whose key formats are offered (none: the list is empty).
    TSEventLogPgData(ISettingsDlg& ADlg, TDbDoc* ADoc) : m_rDlg(ADlg), m_pDoc(ADoc) {}

    // The caption of a stored value (1 to 16), empty for any other.
    static QString ValueCaption(int AValue);

    // The rows from the working copy: the position first, then the order with each value's tick.
    void LoadRows();
    const TSettingsCheckRows& Rows() const { return m_oRows; }
    // A tick changed by the user; the fixed first row stays ticked.
    void TickRow(int ARow, bool AChecked);
    // Every value stored, or only the position (which every file keeps); false when nothing changed.
    bool CheckAll();
    bool UncheckAll();
    // A drag of row AFrom dropped on ARowUnderMouse (-1: below the rows); false when nothing moved.
    bool DropRow(int AFrom, int ARowUnderMouse);
    // The rows' order into the working copy.
    void SaveOrder();

    // The document's key formats in its order, and the index of its event-log format (-1: none).
    QStringList KeyFormatNames() const;
    int CurrentKeyFormat() const;
    // The format at AIndex made the document's event-log format, its name into the working copy.
    void SaveKeyFormat(int AIndex);

    // Split by day, minimum 0, the "Dallas" format, no full sharing, values 1 to 6 in the order 2 to
    // 16; false when everything was so already.
    bool ResetToDefault();

private:
    void Retick();
    TKeyFormat* KeyFormat(int AIndex) const;

    ISettingsDlg& m_rDlg;
    TDbDoc* m_pDoc;
    TSettingsCheckRows m_oRows{1};
};
