/*
 * Gives the tree page base what is particular to access rights: a table of facility members to
 * call, the ids of the table, toolbar, font and help, the lookup by database id and the dialog.
 * Sorting, clipboard, import and export are therefore named here as member pointers, not written
 * out. A Ctrl-click on a controller count goes from RowCellClicked through ShowSelectedCtrs to
 * SelectRightCtrs, which rewrites the selection flags of the document's controllers.
 */
#include "facility_pages/uFacArsPg.h"

#include "app/uAppHelp.h"
#include "facility_pages/uFacArDlg.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacTrees.h"

namespace {

using TArCol = TFacArColumnId;
using F = TFacility;

// Cutting has its own removal here: m_pRemoveCut is RemoveTopAccessRightsWFlag, while
// m_pRemoveWFlag is the general one. Designated initialisers have to stay in the order in which
// TOps declares its members.
const TfmFacAccessRightsPg::TOps c_rArOps{
    .m_pTop = &F::m_oARs,
    .m_pSort = &F::m_nArSort,
    .m_pSetSort = &F::SetArSort,
    .m_pSetSortCol = &F::SetArSortCol,
    .m_nListFlag = TFacUFlag::facufArList,
    .m_nNodeFlag = TFacUFlag::facufAR,
    .m_nClipboard = TClpbrdDataType::cdtFacAccessRights,
    .m_nSelectedBit = int(TAccessRight::TArState::arsSelected),
    .m_pSetAllCollapse = &F::SetAllArCollapseFlag,
    .m_pSetSelCollapse = &F::SetSelArCollapseFlag,
    .m_pExpandBranchSel = &F::ExpandBranchSelAr,
    .m_pRemoveWFlag = &F::RemoveAccessRightsWFlag,
    .m_pRemoveCut = &F::RemoveTopAccessRightsWFlag,
    .m_pClear = &F::ClearAccessRights,
    .m_pExportJson = &F::ExportAccessRightsToJson,
    .m_pImportJson = &F::ImportAccessRightsFromJson,
    .m_pImportCsv = &F::ImportAccessRightsFromCsv,
    .m_pImportExcel = &F::ImportAccessRightsFromMsExcel,
    .m_pImportCalc = &F::ImportAccessRightsFromOoCalc,
    .m_pExportCsv = &F::ExportAccessRightsToCsv,
    .m_pExportExcel = &F::ExportAccessRightsToMsExcel,
    .m_pExportCalc = &F::ExportAccessRightsToOoCalc,
    .m_pVarValue = &TAppVarMngr::TryGetAppVarValueForAccessRight,
};

} // namespace

int SelectRightCtrs(TDbDoc& ADoc, const TAccessRight& ARight)
{
    // Clearing comes first, or controllers selected earlier would stay selected beside those of
    // this right.
    ADoc.ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisCtrSelected);
    int n = 0;
    // Entries without a controller are skipped and not counted: three entries, one of them with a
    // null m_pCtrInfo, give 2.
    for (const TArCtrPerms& r : ARight.m_oCtrPerms)
        if (r.m_pCtrInfo != nullptr) {
            r.m_pCtrInfo->SetState(TCtrIStateFlag::ctrisCtrSelected, true);
            ++n;
        }
    return n;
}

TfmFacAccessRightsPg::TfmFacAccessRightsPg(TfmFacilityPg& AOwner)
    : TFacNodeTreePage(AOwner,
                       {TMyTableId::mtiFacARs, TMyToolbarId::mtbiFacArs, TAppFontElementId::afeTableFacARs,
                        HelpContext::hcFacAccessRights, int(TArCol::farciAccessRight)},
                       c_rArOps)
{
    setObjectName(QStringLiteral("fmFacAccessRightsPg"));
    lvItems->setObjectName(QStringLiteral("lvARs"));
    tbItems->setObjectName(QStringLiteral("tbARs"));
    menuList->setObjectName(QStringLiteral("menuList"));
}

TAccessRight* TfmFacAccessRightsPg::FindNodeById(int64_t ADbRecId) const
{
    return Facility().m_oARMap.value(ADbRecId);
}

bool TfmFacAccessRightsPg::RowCellClicked(int ARow, int ATag, Qt::KeyboardModifiers AModifiers)
{
    const TAccessRight* p = ArViewData().GetAccessRight(ARow);
    // False reports the click as not handled; a right with no controller entries ends here too, so
    // the current controller selection is left alone.
    if (p == nullptr || ATag != int(TArCol::farciNoC) || !AModifiers.testFlag(Qt::ControlModifier) ||
        p->m_oCtrPerms.IsEmpty())
        return false;
    return ShowSelectedCtrs(ARow, [p](TDbDoc& ADoc) { SelectRightCtrs(ADoc, *p); });
}

TAccessRight* TfmFacAccessRightsPg::ExecDialog(bool ACreateMode, TAccessRight* AParent, bool APresetParent)
{
    return ExecFacAccessRightDlg(Host(), Facility(), ACreateMode, AParent, APresetParent, Host().DialogParent(this));
}
