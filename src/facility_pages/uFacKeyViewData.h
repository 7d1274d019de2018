#pragma once

// The facility keys table: one row per key of the facility, in the facility's list order (which the
// facility keeps sorted), under the quick search; the cells of the rows the list last asked for are
// prepared once; the selection of the rows is mirrored in the keys' fksSelected state. Main thread only.

#include "foundation/uGuiTypes.h"
#include "ui_kit/uCachedViewData.h"
#include "ui_kit/uViewColumnTable.h"

#include <vector>

class TFacKey;
class TFacility;
class TKeyFormat;

constexpr int kFacKeyColumnCount = 13;

struct TFacKeyViewItem : TViewCells<kFacKeyColumnCount>
{
    TFacKey* m_pKey = nullptr;
};

// What a cell of a key's row is made from: the key, the number its row gets, the view key format.
struct TFacKeyRowRef
{
    const TFacKey* m_pKey = nullptr;
    int m_nRowNo = 0;
    const TKeyFormat* m_pViewFmt = nullptr;
};

// The key type's one-letter abbreviation; empty for ktUndef.
QString FacKeyTypeAbbr(TKeyType AType);

class TFacKeyViewData : public TCachedViewData<TFacKeyViewItem, TFacKeyColumnId>
{
public:
    explicit TFacKeyViewData(TFacility& AFacility) : m_rFacility(AFacility) {}

    TFacility& Facility() const { return m_rFacility; }
    int GetCount() override { return int(m_aItems.size()); }
    void GetData(TListItem& AItem) override;
    void UpdateAllView() override;
    int GetSort() override;
    // Start -1 selects or clears every key of the facility, hidden ones too.
    void DataStateChange(TCustomListView* ALV, int StartIndex, int EndIndex, TItemStates OldState,
                         TItemStates NewState) override;

    // The index in the facility's key list of a row's key, -1 for no row.
    int GetKeyIdx(int ARow) const;
    TFacKey* GetKey(int ARow) const;
    // The row of a key, -1 when no row shows it.
    int FindItemByKey(const TFacKey* AKey) const;
    // The prepared cells of a row (valid until the next call for a row outside the cache).
    const TFacKeyViewItem& Item(int ARow) { return RetrieveItem(ARow); }

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiFacKeys; }
    TMyColumnOptions ColumnOptions(int AColId, int AIndex) const override;
    void FillRowItem(int ARow, TFacKeyViewItem& VItem) override;
    bool GetRowSelected(int ARow) override;
    void SetRowSelected(int ARow, bool ASelected) override;
    void ClearAllSelected() override;

private:
    const TKeyFormat* ViewFmt() const;

    TFacility& m_rFacility;
    std::vector<int> m_aItems; // indexes into the facility's key list
};
