#pragma once

// The data source of a time-zone table of the schedule page: the seven zones of the first or second
// door, or the two mode zones, of a controller record, as rows of "#", "Enabled", "Days of week",
// "From", "To", "Controller mode", "Description" and "Edit" (the edit mark). It keeps nothing but its
// rows; every change goes through the record and the page calls UpdateAllView afterwards. The column
// layout is the table setting of its list (mtiTZsIn, mtiTZsOut, mtiTZsMode). The small images are the
// tables' (TableImages: 0 the comment mark, 2 the edit mark). Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"
#include "ui_kit/uCachedViewData.h"
#include "ui_kit/uViewColumnTable.h"

class TCtrInfo;
struct TDbTimeZone;

constexpr int kCtrTzColumnCount = 8;

struct TCtrTzViewItem : TViewCells<kCtrTzColumnCount>
{
};

class TCtrTzViewData : public TCachedViewData<TCtrTzViewItem, TCtrTzColumnId>
{
public:
    TCtrTzViewData(TCtrInfo* ACtrI, TTzListId AListId) : FCtrI(ACtrI), FListId(AListId) {}

    TCtrInfo* CtrInfo() const { return FCtrI; }
    TTzListId ListId() const { return FListId; }

    // 7 rows for a door list (none for the second door of a controller with one schedule), 2 for the
    // mode list.
    int GetCount() override { return m_nCount; }
    void GetData(TListItem& AItem) override;
    void UpdateAllView() override;
    // The rows keep no selection of their own.
    void DataStateChange(TCustomListView*, int, int, TItemStates, TItemStates) override {}
    void RestoreSelect(TCustomListView*) override {}

    // The prepared cells of a row (valid until the next call for a row outside the cache).
    const TCtrTzViewItem& Item(int ARow) { return RetrieveItem(ARow); }
    // "M T W T F S S ": each day's letter, or "-" for a day the zone lacks, followed by a blank.
    static QString DowsText(uint8_t ADows);

protected:
    TMyTableId TableId() const override { return TzListToTableId(FListId); }
    TMyColumnOptions ColumnOptions(int AColId, int AIndex) const override;
    void FillRowItem(int ARow, TCtrTzViewItem& VItem) override;

private:
    const TDbTimeZone* Zone(int ARow) const;

    TCtrInfo* FCtrI;
    TTzListId FListId;
    int m_nCount = 0;
};
