/*
 * Fits the generic tree page to areas. A table of member pointers tells TFacNodeTreePage which
 * lists, flags and facility methods to use, and the page adds looking up an area by id, opening
 * the area dialog and showing an area's controllers on a Ctrl+click on their number.
 */
#include "facility_pages/uFacAreasPg.h"

#include "app/uAppHelp.h"
#include "facility_pages/uFacAreaDlg.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacTrees.h"

namespace {

using TAreaCol = TFacAreaColumnId;
using F = TFacility;

// The generic page reaches areas through these members, so each entry must be the area variant.
// RemoveAreasWFlag serves both m_pRemoveWFlag and m_pRemoveCut.
const TfmFacAreasPg::TOps c_rAreaOps{
    .m_pTop = &F::m_oAreas,
    .m_pSort = &F::m_nAreaSort,
    .m_pSetSort = &F::SetAreaSort,
    .m_pSetSortCol = &F::SetAreaSortCol,
    .m_nListFlag = TFacUFlag::facufAreaList,
    .m_nNodeFlag = TFacUFlag::facufArea,
    .m_nClipboard = TClpbrdDataType::cdtFacAreas,
    .m_nSelectedBit = int(TArea::TAreaState::asSelected),
    .m_pSetAllCollapse = &F::SetAllAreaCollapseFlag,
    .m_pSetSelCollapse = &F::SetSelAreaCollapseFlag,
    .m_pExpandBranchSel = &F::ExpandBranchSelArea,
    .m_pRemoveWFlag = &F::RemoveAreasWFlag,
    .m_pRemoveCut = &F::RemoveAreasWFlag,
    .m_pClear = &F::ClearAreas,
    .m_pExportJson = &F::ExportAreasToJson,
    .m_pImportJson = &F::ImportAreasFromJson,
    .m_pImportCsv = &F::ImportAreasFromCsv,
    .m_pImportExcel = &F::ImportAreasFromMsExcel,
    .m_pImportCalc = &F::ImportAreasFromOoCalc,
    .m_pExportCsv = &F::ExportAreasToCsv,
    .m_pExportExcel = &F::ExportAreasToMsExcel,
    .m_pExportCalc = &F::ExportAreasToOoCalc,
    .m_pVarValue = &TAppVarMngr::TryGetAppVarValueForArea,
};

} // namespace

// The old selection is cleared first, so just the area's controllers end up selected. A controller
// with the area on both its inner and outer side is counted once here, although it has two links
// to the area.
int SelectAreaCtrs(TDbDoc& ADoc, const TArea& AArea)
{
    ADoc.ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisCtrSelected);
    int n = 0;
    for (TCtrInfo* p : ADoc.m_oCtrs)
        if (p->m_pInArea == &AArea || p->m_pOutArea == &AArea) {
            p->SetState(TCtrIStateFlag::ctrisCtrSelected, true);
            ++n;
        }
    return n;
}

TfmFacAreasPg::TfmFacAreasPg(TfmFacilityPg& AOwner)
    : TFacNodeTreePage(AOwner,
                       {TMyTableId::mtiFacAreas, TMyToolbarId::mtbiFacAreas, TAppFontElementId::afeTableFacAreas,
                        HelpContext::hcFacAreas, int(TAreaCol::faciArea)},
                       c_rAreaOps)
{
    setObjectName(QStringLiteral("fmFacAreasPg"));
    lvItems->setObjectName(QStringLiteral("lvAreas"));
    tbItems->setObjectName(QStringLiteral("tbAreas"));
    menuList->setObjectName(QStringLiteral("menuList"));
}

// The map covers the areas of the whole document, so an area of another facility is found too and
// has to be turned into null.
TArea* TfmFacAreasPg::FindNodeById(int64_t ADbRecId) const
{
    const QHash<int64_t, TArea*>* pMap = TFacility::DocAreaMap();
    TArea* p = pMap != nullptr ? pMap->value(ADbRecId) : nullptr;
    return p != nullptr && p->m_pFacility == &Facility() ? p : nullptr;
}

// Acts only on a Ctrl+click in the number column of an area with controllers; any other click
// returns false before the selection of controllers is touched.
bool TfmFacAreasPg::RowCellClicked(int ARow, int ATag, Qt::KeyboardModifiers AModifiers)
{
    const TArea* p = AreaViewData().GetArea(ARow);
    if (p == nullptr || ATag != int(TAreaCol::faciNoC) || !AModifiers.testFlag(Qt::ControlModifier) ||
        p->m_nControllers <= 0)
        return false;
    return ShowSelectedCtrs(ARow, [p](TDbDoc& ADoc) { SelectAreaCtrs(ADoc, *p); });
}

TArea* TfmFacAreasPg::ExecDialog(bool ACreateMode, TArea* AParent, bool APresetParent)
{
    return ExecFacAreaDlg(Host(), Facility(), ACreateMode, AParent, APresetParent, Host().DialogParent(this));
}
