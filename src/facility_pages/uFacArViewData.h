#pragma once

// The access-rights table: one row per right of the facility, indented under its base right, with the
// number of controllers the right itself lists and the first line of its description. Main thread only.

#include "facility_pages/uFacTreeViewData.h"
#include "model/uDbTypesFacTrees.h"

class TFacility;

constexpr int kFacArColumnCount = 3;

class TFacArViewData : public TFacTreeViewData<TAccessRight, kFacArColumnCount, TFacArColumnId>
{
public:
    // The column edited in its cell and shown with the comment image.
    static constexpr TFacArColumnId kDescriptionColumn = TFacArColumnId::farciDescription;

    explicit TFacArViewData(TFacility& AFacility) : m_rFacility(AFacility) {}

    TFacility& Facility() const { return m_rFacility; }
    int GetSort() override;
    TAccessRight* GetAccessRight(int ARow) const { return GetNode(ARow); }
    // The row of the right with that database id, -1 when none shows it.
    int FindItemByArId(int64_t ADbRecId) const { return FindItemById(ADbRecId); }

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiFacARs; }
    TMyColumnOptions ColumnOptions(int AColId, int AIndex) const override;
    const TFacOwnList<TAccessRight>& TopList() const override;
    const TColumns& Columns() const override;
    void SetAllSelected(bool ASelected) override;

private:
    TFacility& m_rFacility;
};
