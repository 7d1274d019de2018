#pragma once

// The tables of controller events: the six columns ("#", "Date", "Direct", "Event", "Key",
// "Employee") with their row record, what the events table, the event monitor and the event log share
// (cells, the "#" column's event image, the global event filter, key numbers and holders), and the
// events table of the events page, TCtrEventViewData: a copy of a stretch of the controller's event
// ring, one row per slot in ring order, under the event filter and the quick search. Main thread only.

#include "foundation/uCtrTypes.h"
#include "foundation/uGuiTypes.h"
#include "ui_kit/uCachedViewData.h"

#include <cstdint>
#include <functional>
#include <vector>

class TBTableExport;
class TCtrInfo;

constexpr int kEventsColumnCount = 6;

// One row: the cells by column id, and what the export and the image need besides.
struct TCtrEventViewItem : TViewCells<kEventsColumnCount>
{
    TPassageDirection m_nDirect = TPassageDirection::pdUndef;
    // The type whose text the Event cell shows (ceUnknown: m_sEvText instead).
    TCtrEventType m_nEvStrIdx = TCtrEventType::ceUndef;
    QString m_sEvText;
    int32_t m_nEvCode = 0; // the raw type code
    int32_t m_nImage = -1; // the row's event image, -1 none

    void Reset();
    // The Event cell: m_sEvText for ceUnknown, else the type's text.
    QString CellEventText() const;
    // The monitor's export of the Event cell: m_sEvText when set, else the type's text.
    QString ExportEventText() const;
};

// What every table of controller events shares.
class TEventTableViewData : public TCachedViewData<TCtrEventViewItem, TEventsColumnId>
{
public:
    explicit TEventTableViewData(TCtrInfo* ACtrI = nullptr) : m_pCtrI(ACtrI) {}

    TCtrInfo* CtrInfo() const { return m_pCtrI; }
    void SetCtrInfo(TCtrInfo* ACtrI) { m_pCtrI = ACtrI; }

    // The cells in the list's column order; the "#" column carries the row's event image.
    void GetData(TListItem& AItem) override;
    // The prepared cells of a row (valid until the next call for a row outside the cache).
    const TCtrEventViewItem& Item(int ARow) { return RetrieveItem(ARow); }

    // Whether the settings' event filter lets events of the type through.
    static bool EventFilterPasses(TCtrEventType AType);
    // The image of an event's row (-1 none).
    static int32_t EventImage(const TCtrEvent& AEvent);
    // The key number in the controller's view format; empty without one.
    QString KeyNumText(const TCtrEvent& AEvent) const;
    // The holder of the controller key the event names (bank, cell and number); empty when none.
    QString HolderByCell(const TCtrEvent& AEvent) const;
    // The holder of a facility key with the event's key number; empty when none.
    QString HolderByNum(const TCtrEvent& AEvent) const;

protected:
    TMyColumnOptions ColumnOptions(int AColId, int AIndex) const override;
    QString ColumnCaption(int AColId) const override;

    TCtrInfo* m_pCtrI = nullptr;
};

class TCtrEventViewData : public TEventTableViewData
{
public:
    using TEventTableViewData::TEventTableViewData;

    // The copy of the ring: element k is slot (m_nStartCtrIdx + k) modulo the controller's ring size.
    std::vector<TCtrEvent> m_aEvents;
    int32_t m_nStartCtrIdx = 0;

    int GetCount() override { return int(m_aItems.size()); }
    void UpdateAllView() override;
    // The list keeps its selection by row.
    void DataStateChange(TCustomListView*, int, int, TItemStates, TItemStates) override {}
    void RestoreSelect(TCustomListView*) override {}

    // The event of a row and its ring index.
    const TCtrEvent& GetEventInfo(int ARow, int32_t* VEventIdx = nullptr) const;
    int32_t GetEventIdx(int ARow) const;
    // The first row showing ring index AEvIdx, -1 when none.
    int FindItemByEventIdx(int32_t AEvIdx) const;
    // Whether an event (at ring index AIdx) passes the prepared search in column ACol
    // (EventsColUndef: any visible column).
    bool EventMatchesSearch(const TCtrEvent& AEvent, int32_t AIdx, const TQuickSearch& ASearch,
                            TEventsColumnId ACol) const;

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiEvents; }
    void FillRowItem(int ARow, TCtrEventViewItem& VItem) override;

private:
    int32_t RingSize() const;
    QString SearchKeyText(const TCtrEvent& AEvent) const;

    std::vector<int32_t> m_aItems; // row -> element of m_aEvents
};

// Writes the rows of an event table into an exporter: the captions of AColTags (column ids in the
// list's order), then per row one cell per tag, which ACell (exporter, row, tag, the row's cells)
// writes. AProgress (row, rows) false cancels: the exporter is closed as aborted and false returned.
// ABeforeCommit runs after the last row. A failure closes the exporter as aborted and passes on.
using TEventCellExport =
    std::function<void(TBTableExport& AExporter, int ARow, int ATag, const TCtrEventViewItem& AItem)>;
bool ExportEventTableRows(TEventTableViewData& AData, const std::vector<int>& AColTags, TBTableExport& AExporter,
                          const QString& AFileName, const TEventCellExport& ACell,
                          const std::function<bool(int, int)>& AProgress,
                          const std::function<void()>& ABeforeCommit = {});
