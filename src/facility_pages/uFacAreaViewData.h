#pragma once

// The areas table: one row per area of the facility, indented under its base area, with the number of
// controller links of the area (an inner and an outer area link each) and the first line of its
// description. Main thread only.

#include "facility_pages/uFacTreeViewData.h"
#include "model/uDbTypesFacTrees.h"

class TFacility;

constexpr int kFacAreaColumnCount = 3;

class TFacAreaViewData : public TFacTreeViewData<TArea, kFacAreaColumnCount, TFacAreaColumnId>
{
public:
    // The column edited in its cell and shown with the comment image.
    static constexpr TFacAreaColumnId kDescriptionColumn = TFacAreaColumnId::faciDescription;

    explicit TFacAreaViewData(TFacility& AFacility) : m_rFacility(AFacility) {}

    TFacility& Facility() const { return m_rFacility; }
    int GetSort() override;
    TArea* GetArea(int ARow) const { return GetNode(ARow); }
    // The row of the area with that database id, -1 when none shows it.
    int FindItemByAreaId(int64_t ADbRecId) const { return FindItemById(ADbRecId); }

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiFacAreas; }
    TMyColumnOptions ColumnOptions(int AColId, int AIndex) const override;
    const TFacOwnList<TArea>& TopList() const override;
    const TColumns& Columns() const override;
    void SetAllSelected(bool ASelected) override;

private:
    TFacility& m_rFacility;
};
