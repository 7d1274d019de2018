#pragma once

// The key table of a controller's keys page: one row per key (the key list, under the quick search)
// or one row per memory cell (the cell view), of one bank or of both; rows whose cells differ from the
// controller are marked changed (drawn bold). A row's selection is kept in its key's selection marks
// (dkmSelected for a bank-0 row, dkmSelectedOut for a bank-1 row, both for a key-list row of both
// banks in entry/exit mode), so that the operations on selected keys read them from the keys.
// Main thread only.

#include "foundation/uGuiTypes.h"
#include "ui_kit/uCachedViewData.h"
#include "ui_kit/uViewColumnTable.h"

#include <cstdint>
#include <vector>

class TCtrInfo;
class TDKey;
struct TDKeyBankParams;
class TFacKey;

constexpr int kCtrKeyColumnCount = 21;

struct TCtrKeyViewItem : TViewCells<kCtrKeyColumnCount>
{
    TDKey* m_pKey = nullptr;     // null for an empty cell
    TFacKey* m_pKey2 = nullptr;  // the facility key the key stands for
    int8_t m_nBank = 0;          // the row's bank
    bool m_fChanged = false;     // the row differs from the controller
};

class TCtrKeyViewData : public TCachedViewData<TCtrKeyViewItem, TCtrKeyColumnId>
{
public:
    explicit TCtrKeyViewData(TCtrInfo* ACtrI = nullptr) : m_pCtrI(ACtrI) {}

    TCtrInfo* CtrInfo() const { return m_pCtrI; }
    void SetCtrInfo(TCtrInfo* ACtrI) { m_pCtrI = ACtrI; }
    // The bank shown: -1 both, 0 the first (entry), 1 the second (exit). The caller rebuilds the
    // columns (UpdateColumnState), whose availability follows the bank.
    int8_t Bank() const { return m_nBank; }
    void SetBank(int8_t ABank) { m_nBank = ABank; }
    // The cell view of both banks: rows alternate between bank 0 and bank 1 of one cell.
    bool BothBanksCellView() const;
    bool CellView() const;

    int GetCount() override { return int(m_aItems.size()); }
    void GetData(TListItem& AItem) override;
    void UpdateAllView() override;
    int GetSort() override;
    // Loading also sets which columns the controller and the bank make available.
    void UpdateColumnState(TCustomListView* ALV, bool ASave) override;

    // The index in the key list of a row's key; -1 for an empty cell or no row.
    int GetKeyIdx(int ARow) const;
    TDKey* GetKey(int ARow) const;
    // The first row of a key, -1 when no row shows it.
    int FindItemByKey(const TDKey* AKey) const;
    // The bank of a row: -1 for a key-list row without key.
    int8_t GetKeyBank(int ARow) const;
    // The cell of a row in its bank: -1 for a key-list row without key.
    int32_t GetKeyCell(int ARow) const;
    // The selection marks of a row's key that stand for the row.
    uint32_t RowSelectMask(int ARow) const;
    // The keys' selection marks made exactly those of the rows ARows (the rows the table shows
    // selected): a mark that no selected row stands for, such as a key's mark of the bank the table
    // does not show, goes.
    void MarkOnlyRows(const std::vector<int>& ARows);
    // The prepared cells of a row (valid until the next call for a row outside the cache).
    const TCtrKeyViewItem& Item(int ARow) { return RetrieveItem(ARow); }

    // Whether a key passes the search (prepared) in column ACol (ckciUndef: any visible column) as
    // row ARow of the key list.
    bool KeyMatchesSearch(TDKey* AKey, int ARow, const TQuickSearch& ASearch, TCtrKeyColumnId ACol);
    // The access text of one bank entry of a key: empty without one, "Never" while blocked or without
    // a cell, "Ever" for all zones, else "1234567" with "-" for every zone not allowed.
    static QString GetAccessText(const TDKeyBankParams* ABank);

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiCtrKeys; }
    TMyColumnOptions ColumnOptions(int AColId, int AIndex) const override;
    void FillRowItem(int ARow, TCtrKeyViewItem& VItem) override;
    bool GetRowSelected(int ARow) override;
    void SetRowSelected(int ARow, bool ASelected) override;
    void ClearAllSelected() override;

private:
    bool JoinMode() const;
    // The bank of the one-bank views (0 for both banks).
    int8_t ViewBank() const { return m_nBank < 0 ? int8_t(0) : m_nBank; }
    void SetColumnAvailability();
    void BuildKeyList();
    void BuildCellView();
    // A key-list row is out of step while a cell of the key it stands for is.
    bool KeyListRowChanged(const TDKey& AKey, int8_t ABank) const;

    TCtrInfo* m_pCtrI = nullptr;
    int8_t m_nBank = -1;
    bool m_fTwoBanks = false;
    std::vector<int32_t> m_aItems; // row -> index in the key list, -1 for an empty cell
};
