#pragma once

// The event-log page's table: the events of one event-log file (opened for reading by the page), one
// row per event line in file order, under the global event filter and the quick search. The log's own
// rules apply to the records read from the file: the fire state and the security mode come from the
// Flags value (a missing Flags counted as all bits set), an unknown event shows its first two raw
// bytes, and the search looks at the displayed date. Without a filter or a search the rows are made
// without reading the file; only the rows the list shows are read. Main thread only.

#include "controller_pages/uCtrEventViewData.h"
#include "foundation/uCtrEventLog.h"
#include "foundation/uDateTimeFormat.h"

#include <vector>

class TCtrEvLogViewData : public TEventTableViewData
{
public:
    using TEventTableViewData::TEventTableViewData;

    // The page's file (not owned); rows only while it is open.
    TEvLogFile* File() const { return m_pFile; }
    void SetFile(TEvLogFile* AFile) { m_pFile = AFile; }

    int GetCount() override { return int(m_aItems.size()); }
    void UpdateAllView() override;
    void DataStateChange(TCustomListView*, int, int, TItemStates, TItemStates) override {}
    void RestoreSelect(TCustomListView*) override {}

    // The event index in the file of a row (0: the first event line), -1 for no row.
    int32_t GetEventIdx(int ARow) const;
    // Reads a row's record from the file; false when there is no such row or the line cannot be read.
    bool GetEvent(int ARow, TEvLogRec& VRec) const;
    // Whether a record passes the prepared search in column ACol (EventsColUndef: any visible column).
    bool EventMatchesSearch(const TEvLogRec& ARec, const TQuickSearch& ASearch, TEventsColumnId ACol) const;
    // The full text of a logged event, by its type, sub-type and flags.
    static QString GetEventText(const TEvLogRec& ARec);

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiEvLog; }
    void FillRowItem(int ARow, TCtrEventViewItem& VItem) override;

private:
    TEvLogFile* m_pFile = nullptr;
    std::vector<int32_t> m_aItems; // row -> event index in the file
    // The dates' texts, the day of the last made once for the lines of that day; made anew with the rows.
    mutable TDateTimeStrMaker m_oDateTexts;
};
