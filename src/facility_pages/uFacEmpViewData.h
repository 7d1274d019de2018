#pragma once

// The facility employees table: one row per employee of the facility, in the facility's list order
// (which the facility keeps sorted), under the quick search; the cells of the rows the list last asked
// for are prepared once; the selection of the rows is mirrored in the employees' esSelected state.
// Main thread only.

#include "foundation/uGuiTypes.h"
#include "ui_kit/uCachedViewData.h"
#include "ui_kit/uViewColumnTable.h"

#include <vector>

class TEmployee;
class TFacility;

constexpr int kFacEmpColumnCount = 15;

struct TFacEmpViewItem : TViewCells<kFacEmpColumnCount>
{
    TEmployee* m_pEmployee = nullptr;
};

class TFacEmpViewData : public TCachedViewData<TFacEmpViewItem, TFacEmpColumnId>
{
public:
    explicit TFacEmpViewData(TFacility& AFacility) : m_rFacility(AFacility) {}

    TFacility& Facility() const { return m_rFacility; }
    int GetCount() override { return int(m_aItems.size()); }
    void GetData(TListItem& AItem) override;
    void UpdateAllView() override;
    int GetSort() override;
    // Start -1 selects or clears every employee of the facility, hidden ones too.
    void DataStateChange(TCustomListView* ALV, int StartIndex, int EndIndex, TItemStates OldState,
                         TItemStates NewState) override;

    // The index in the facility's employee list of a row's employee, -1 for no row.
    int GetEmployeeIdx(int ARow) const;
    TEmployee* GetEmployee(int ARow) const;
    // The row of an employee, -1 when no row shows it.
    int FindItemByEmployee(const TEmployee* AEmployee) const;
    // The prepared cells of a row (valid until the next call for a row outside the cache).
    const TFacEmpViewItem& Item(int ARow) { return RetrieveItem(ARow); }

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiFacEmps; }
    TMyColumnOptions ColumnOptions(int AColId, int AIndex) const override;
    void FillRowItem(int ARow, TFacEmpViewItem& VItem) override;
    bool GetRowSelected(int ARow) override;
    void SetRowSelected(int ARow, bool ASelected) override;
    void ClearAllSelected() override;

private:
    TFacility& m_rFacility;
    std::vector<int> m_aItems; // indexes into the facility's employee list
};
