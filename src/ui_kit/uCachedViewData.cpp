// The column layout of a cached table, built from and stored into its settings entry.

#include "ui_kit/uCachedViewData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uListColumns.h"

// Works in two directions: with ASave the list's columns go into the table's settings, which are
// marked modified only on a real change, and VLayout is left alone; otherwise the settings build
// the list's columns and VLayout.
void UpdateViewColumnState(TCustomListView* ALV, bool ASave, TMyTableId ATable,
                           const std::function<TMyColumnOptions(int AColId, int AIndex)>& AOptionsOf,
                           const std::function<QString(int AColId)>& ACaptionOf, TViewColumnLayout& VLayout)
{
    TMyTableSettings& rTable = g_pAppSettings->m_aTables[ATable];
    if (ASave) {
        bool fChanged = false;
        SaveListColumns(ALV->GetColumns(), rTable, &fChanged);
        if (fChanged)
            g_pAppSettings->SetModifiedFlag(true);
        return;
    }
    // No rows while the columns are replaced; the caller has to set the count again afterwards.
    ALV->SetItemCount(0);
    TListColumns aColumns;
    ApplyListColumns(aColumns, rTable);
    for (TListColumn& c : aColumns)
        if (c.m_sCaption.isEmpty())
            c.m_sCaption = ACaptionOf(c.m_nTag);
    ALV->SetColumns(aColumns);
    VLayout.m_nVisCols = 0;
    // Bits stand for positions in the settings entry, not for tags: columns 0 and 2 shown give 5.
    // The mask has room for 64.
    for (size_t i = 0; i < rTable.m_aColumns.size() && i < 64; ++i)
        if (rTable.m_aColumns[i].GetVisible() && rTable.m_aColumns[i].GetAvailable())
            VLayout.m_nVisCols |= uint64_t(1) << i;
    ALV->UpdateColMap();
    VLayout.m_aColTags.clear();
    for (size_t i = 0; i < aColumns.size(); ++i) {
        VLayout.m_aColTags.push_back(aColumns[i].m_nTag);
        ALV->SetupColumnData(int(i), AOptionsOf(aColumns[i].m_nTag, int(i)), TEllipsisPosition::epEndEllipsis, {});
    }
}

// Stops at the first match, so AChanged may not see every column.
bool AnyListColumn(TCustomListView* ALV, const std::function<bool(int AColId)>& AChanged)
{
    for (const TListColumn& c : ALV->GetColumns())
        if (AChanged(c.m_nTag))
            return true;
    return false;
}
