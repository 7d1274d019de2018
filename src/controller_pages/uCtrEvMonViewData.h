#pragma once

// The event monitor's table: one row per monitor entry, newest first, controller events under the
// global event filter and the quick search, the monitor's own entries (connection lost or restored)
// under the quick search alone. Main thread only.

#include "controller_pages/uCtrEventViewData.h"
#include "model/uMonEvents.h"

#include <functional>

class TBTableExport;

class TCtrEvMonViewData : public TEventTableViewData
{
public:
    using TEventTableViewData::TEventTableViewData;

    // The page's entries (not owned), oldest first; null: no rows.
    // The selection of a row is kept in its entry, so that it follows the entry as new rows come in.
    TMonEventList* List() const { return m_pList; }
    void SetList(TMonEventList* AList) { m_pList = AList; }

    int GetCount() override { return int(m_aItems.size()); }
    void UpdateAllView() override;

    // The list index of a row's entry, -1 for no row.
    int GetEventIdx(int ARow) const;
    // The entry of a row, null for no row.
    TMonEvent* GetEvent(int ARow) const;

    bool CtrEventMatchesSearch(const TMonCtrEvent& AEntry, const TQuickSearch& ASearch, TEventsColumnId ACol) const;
    bool AppEventMatchesSearch(const TMonEvent& AEntry, int AListIdx, const TQuickSearch& ASearch,
                               TEventsColumnId ACol) const;

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiEvMonitor; }
    void FillRowItem(int ARow, TCtrEventViewItem& VItem) override;
    bool GetRowSelected(int ARow) override;
    void SetRowSelected(int ARow, bool ASelected) override;
    void ClearAllSelected() override;

private:
    TMonEventList* m_pList = nullptr;
    std::vector<int32_t> m_aItems; // row -> list index
};

// Writes the rows of a monitor table into an exporter: the captions of AColTags (column ids in the
// list's order), then per row "#" as a number, the date, direction, key and holder as shown and the
// event's full text. AProgress (row, rows) false cancels: the exporter is closed as aborted and false
// returned. A failure closes it as aborted and passes on.
bool ExportMonitorRows(TCtrEvMonViewData& AData, const std::vector<int>& AColTags, TBTableExport& AExporter,
                       const QString& AFileName, const std::function<bool(int, int)>& AProgress = {});
