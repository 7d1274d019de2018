#pragma once

// The departments table: one row per department of the facility, indented under its base department,
// with the number of employees whose department it is, the path of its access right and the first
// line of its description. Main thread only.

#include "facility_pages/uFacTreeViewData.h"
#include "model/uDbTypesFacTrees.h"

class TFacility;

constexpr int kFacDepColumnCount = 4;

class TFacDepViewData : public TFacTreeViewData<TDepartment, kFacDepColumnCount, TFacDepColumnId>
{
public:
    // The column edited in its cell and shown with the comment image.
    static constexpr TFacDepColumnId kDescriptionColumn = TFacDepColumnId::fdciDescription;

    explicit TFacDepViewData(TFacility& AFacility) : m_rFacility(AFacility) {}

    TFacility& Facility() const { return m_rFacility; }
    int GetSort() override;
    TDepartment* GetDepartment(int ARow) const { return GetNode(ARow); }
    // The row of the department with that database id, -1 when none shows it.
    int FindItemByDepId(int64_t ADbRecId) const { return FindItemById(ADbRecId); }

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiFacDeps; }
    TMyColumnOptions ColumnOptions(int AColId, int AIndex) const override;
    const TFacOwnList<TDepartment>& TopList() const override;
    const TColumns& Columns() const override;
    void SetAllSelected(bool ASelected) override;

private:
    TFacility& m_rFacility;
};
