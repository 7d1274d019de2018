#pragma once

// Sub-page 1 of a facility tab ("Departments"): the facility's departments as a tree table
// (TFacDepViewData) on the facility tree page (TFacNodeTreePage), added and edited through the
// department dialog; Ctrl and a click on a department's employee count shows its employees selected on
// the employees page, on its access right that right's row. Main thread only.

#include "facility_pages/uFacDepViewData.h"
#include "facility_pages/uFacNodeTreePage.h"

class TEmployee;

// Selects exactly the facility's employees whose department is ADep (every other employee's selection
// cleared); the first of them in the facility's list, null when it has none.
TEmployee* SelectDepEmployees(TFacility& AFac, const TDepartment& ADep);

class TfmFacDepartmentsPg : public TFacNodeTreePage<TDepartment, TFacDepViewData>
{
    Q_OBJECT
public:
    explicit TfmFacDepartmentsPg(TfmFacilityPg& AOwner);

    TFacDepViewData& DepViewData() const { return TreeViewData(); }

    // The rows show the access rights' paths too.
    void FacUpdate(TFacUFlags AUpdates) override;

protected:
    bool RowCellClicked(int ARow, int ATag, Qt::KeyboardModifiers AModifiers) override;
    TDepartment* FindNodeById(int64_t ADbRecId) const override;
    TDepartment* ExecDialog(bool ACreateMode, TDepartment* AParent, bool APresetParent) override;

private:
    // The department's employees selected on the employees page, the first brought into view.
    void ShowDepEmployees(const TDepartment& ADep);
};
