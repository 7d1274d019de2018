/*
 * Connects the departments to the tree page base through a table of TFacility members and adds
 * jumps to related pages. RowCellClicked picks the jump by column: the employee count rewrites the
 * employees' selection in the model, switches the page and has it show that selection, while the
 * access right is passed to the owner. FacUpdate also reacts to changed rights, since the rows
 * contain their paths.
 */
#include "facility_pages/uFacDepartmentsPg.h"

#include "app/uAppHelp.h"
#include "facility_pages/uFacDepartmentDlg.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"

namespace {

using TDepCol = TFacDepColumnId;
using F = TFacility;

// Cutting and plain removal share RemoveDepartmentsWFlag here, so a change to that function
// affects both.
const TfmFacDepartmentsPg::TOps c_rDepOps{
    .m_pTop = &F::m_oDeps,
    .m_pSort = &F::m_nDepSort,
    .m_pSetSort = &F::SetDepSort,
    .m_pSetSortCol = &F::SetDepSortCol,
    .m_nListFlag = TFacUFlag::facufDepList,
    .m_nNodeFlag = TFacUFlag::facufDep,
    .m_nClipboard = TClpbrdDataType::cdtFacDepartments,
    .m_nSelectedBit = int(TDepartment::TDepState::dsSelected),
    .m_pSetAllCollapse = &F::SetAllDepCollapseFlag,
    .m_pSetSelCollapse = &F::SetSelDepCollapseFlag,
    .m_pExpandBranchSel = &F::ExpandBranchSelDep,
    .m_pRemoveWFlag = &F::RemoveDepartmentsWFlag,
    .m_pRemoveCut = &F::RemoveDepartmentsWFlag,
    .m_pClear = &F::ClearDepartments,
    .m_pExportJson = &F::ExportDepartmentsToJson,
    .m_pImportJson = &F::ImportDepartmentsFromJson,
    .m_pImportCsv = &F::ImportDepartmentsFromCsv,
    .m_pImportExcel = &F::ImportDepartmentsFromMsExcel,
    .m_pImportCalc = &F::ImportDepartmentsFromOoCalc,
    .m_pExportCsv = &F::ExportDepartmentsToCsv,
    .m_pExportExcel = &F::ExportDepartmentsToMsExcel,
    .m_pExportCalc = &F::ExportDepartmentsToOoCalc,
    .m_pVarValue = &TAppVarMngr::TryGetAppVarValueForDep,
};

} // namespace

TEmployee* SelectDepEmployees(TFacility& AFac, const TDepartment& ADep)
{
    AFac.SetAllEmpSelectFlag(false);
    TEmployee* pFirst = nullptr;
    // Compares by identity with the employee's direct department, so employees of departments
    // nested below ADep are not selected. If the second and fifth employees match, both are
    // selected and the second is returned.
    for (TEmployee* p : AFac.m_oEmps)
        if (p->m_pDepartment == &ADep) {
            p->SetSelected(true);
            if (pFirst == nullptr)
                pFirst = p;
        }
    return pFirst;
}

TfmFacDepartmentsPg::TfmFacDepartmentsPg(TfmFacilityPg& AOwner)
    : TFacNodeTreePage(AOwner,
                       {TMyTableId::mtiFacDeps, TMyToolbarId::mtbiFacDeps, TAppFontElementId::afeTableFacDeps,
                        HelpContext::hcFacDepartments, int(TDepCol::fdciDepartment)},
                       c_rDepOps)
{
    setObjectName(QStringLiteral("fmFacDepartmentsPg"));
    lvItems->setObjectName(QStringLiteral("lvDeps"));
    tbItems->setObjectName(QStringLiteral("tbDeps"));
    menuList->setObjectName(QStringLiteral("menuList"));
}

void TfmFacDepartmentsPg::FacUpdate(TFacUFlags AUpdates)
{
    // When the update includes access rights, refreshing the rows takes the place of the base's
    // handling, whatever other flags are set.
    if (AUpdates.Contains(TFacUFlag::facufAR))
        RefreshRows();
    else
        TFacNodeTreePage::FacUpdate(AUpdates);
}

TDepartment* TfmFacDepartmentsPg::FindNodeById(int64_t ADbRecId) const
{
    return Facility().m_oDepMap.value(ADbRecId);
}

bool TfmFacDepartmentsPg::RowCellClicked(int ARow, int ATag, Qt::KeyboardModifiers AModifiers)
{
    const TDepartment* p = DepViewData().GetDepartment(ARow);
    if (p == nullptr || !AModifiers.testFlag(Qt::ControlModifier))
        return false;
    // A count of 0 falls through to the final false, so the click is not treated as handled and
    // the employees' selection stays as it was.
    if (ATag == int(TDepCol::fdciNoE) && p->m_nEmployees > 0) {
        // Comes before the jump, so that the row's editor is dealt with while this page is still
        // in front.
        Editor().PreventEditingEvent(ARow);
        ShowDepEmployees(*p);
        return true;
    }
    if (ATag == int(TDepCol::fdciAccessRight) && p->m_pAccessRight != nullptr) {
        Editor().PreventEditingEvent(ARow);
        Owner().GotoAccessRight(p->m_pAccessRight);
        return true;
    }
    return false;
}

void TfmFacDepartmentsPg::ShowDepEmployees(const TDepartment& ADep)
{
    // The click was let through by the stored count, but the selection comes from the employee
    // list itself. If no employee matches, this page stays in front.
    if (SelectDepEmployees(Facility(), ADep) == nullptr)
        return;
    Owner().SelectPage(int(TFacPageN::fpEmployees));
    // Works on the selection already made in the model. qobject_cast gives null for a missing page
    // or one of another type, and then only the page switch takes place.
    if (auto* pEmps = qobject_cast<TTableSubPage*>(Owner().Pages().Page(int(TFacPageN::fpEmployees)).m_pPage))
        pEmps->ShowModelSelection();
}

TDepartment* TfmFacDepartmentsPg::ExecDialog(bool ACreateMode, TDepartment* AParent, bool APresetParent)
{
    return ExecFacDepartmentDlg(Host(), Facility(), ACreateMode, AParent, APresetParent, Host().DialogParent(this));
}
