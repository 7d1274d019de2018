#include "facility_pages/uFacArsPg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppVars.h"
#include "facility_pages/uFacArDlg.h"
#include "facility_pages/uFacilityPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QAction>
#include <QMenu>

namespace {

using TArCol = TFacArColumnId;
using K = TMyActionKind;

constexpr int kArDescriptionLimit = 16384;
constexpr int kArSelectedBit = int(TAccessRight::TArState::arsSelected);

} // namespace

int SelectRightCtrs(TDbDoc& ADoc, const TAccessRight& ARight)
{
    ADoc.ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisCtrSelected);
    int n = 0;
    for (const TArCtrPerms& r : ARight.m_oCtrPerms)
        if (r.m_pCtrInfo != nullptr) {
            r.m_pCtrInfo->SetState(TCtrIStateFlag::ctrisCtrSelected, true);
            ++n;
        }
    return n;
}

TfmFacAccessRightsPg::TfmFacAccessRightsPg(TfmFacilityPg& AOwner)
    : TFacTreePage(AOwner, {TMyTableId::mtiFacARs, TMyToolbarId::mtbiFacArs, TAppFontElementId::afeTableFacARs,
                            HelpContext::hcFacAccessRights, int(TArCol::farciAccessRight)})
{
    setObjectName(QStringLiteral("fmFacAccessRightsPg"));
    lvItems->setObjectName(QStringLiteral("lvARs"));
    tbItems->setObjectName(QStringLiteral("tbARs"));
    menuList->setObjectName(QStringLiteral("menuList"));
    m_oViewData = std::make_unique<TFacArViewData>(*AOwner.Facility());
    m_oImages = MakeTableImages();
    lvItems->SetSmallImages(m_oImages.get());
    lvItems->OnCellHintShow = [this](TListView*, int AItem, int AColumn, bool& CanShow, THintInfo& HintInfo) {
        CellHintShow(AItem, AColumn, CanShow, HintInfo);
    };
    FollowSelection(kIdleFocusRow);
    CreateMenu();
}

TfmFacAccessRightsPg::~TfmFacAccessRightsPg()
{
    FreeTable();
}

TFacility& TfmFacAccessRightsPg::Facility() const
{
    return m_oViewData->Facility();
}

void TfmFacAccessRightsPg::CreateMenu()
{
    for (K k : {K::maEditAdd, K::maEditChange, K::maEditDelete})
        if (QAction* a = Host().MainAction(k))
            menuList->addAction(a);
    if (QAction* a = Host().MainAction(K::maEditChange))
        menuList->setDefaultAction(a);
    menuList->addSeparator();
    for (K k : {K::maExpandAll, K::maCollapseAll})
        if (QAction* a = Host().MainAction(k))
            menuList->addAction(a);
    menuList->addSeparator();
    AddFileMenus(menuList);
    menuList->addSeparator();
    for (K k : {K::maEditCut, K::maEditCopy, K::maEditPaste, K::maSelectAll})
        if (QAction* a = Host().MainAction(k))
            menuList->addAction(a);
}

void TfmFacAccessRightsPg::Init()
{
    m_oViewData->OnUpdateAllView = [this](TVirtualListViewData*) { ViewUpdateAllView(); };
    lvItems->SetViewData(m_oViewData.get());
    InitTable([this](TMyListViewEditor*, bool AFindRow, bool APrev, int ARow, int ACol,
                     TMLVEditType& VType) { return EditFind(AFindRow, APrev, ARow, ACol, VType); },
              [this](TMyListViewEditor*, bool ASave) { EditUpdate(ASave); });
}

// ---- view data and the search, sort and selection of the table page ----

TTableViewData& TfmFacAccessRightsPg::ViewData() const
{
    return *m_oViewData;
}

QString TfmFacAccessRightsPg::SearchText() const
{
    return m_oViewData->SearchText();
}

void TfmFacAccessRightsPg::SetSearchText(const QString& AText)
{
    m_oViewData->SetSearchText(AText);
}

int TfmFacAccessRightsPg::SearchColId() const
{
    return int(m_oViewData->SearchColId());
}

bool TfmFacAccessRightsPg::SetSearchColId(int AColId)
{
    if (int(m_oViewData->SearchColId()) == AColId)
        return false;
    m_oViewData->SetSearchColId(TArCol(AColId));
    return true;
}

int TfmFacAccessRightsPg::SortValue() const
{
    return Facility().m_nArSort;
}

void TfmFacAccessRightsPg::SetSortValue(int AValue)
{
    Guarded([&] { Facility().SetArSort(AValue); });
}

void TfmFacAccessRightsPg::SetSortColumn(int AColId)
{
    Guarded([&] { Facility().SetArSortCol(uint8_t(AColId)); });
}

int TfmFacAccessRightsPg::SelectedCount() const
{
    int n = 0;
    for (int i = 0; i < m_oViewData->GetCount(); ++i)
        n += m_oViewData->GetAccessRight(i)->Selected() ? 1 : 0;
    return n;
}

void TfmFacAccessRightsPg::RefreshRows()
{
    m_oViewData->UpdateAllView();
}

void TfmFacAccessRightsPg::ViewUpdateAllView()
{
    lvItems->UpdateView();
    m_oViewData->RestoreSelect(lvItems);
    if (m_nFocusArId != 0) {
        const TAccessRight* p = Facility().m_oARMap.value(m_nFocusArId);
        if (p != nullptr && p->Selected())
            RaiseIdle(kIdleShowFocusRight);
        else
            m_nFocusArId = 0;
    }
    if (Owner().IsFocusPage(this) && Host().StatusBarActive())
        UpdateMainStatusBar();
}

void TfmFacAccessRightsPg::ProcessIdleFlags(uint32_t AFlags)
{
    if ((AFlags & kIdleShowFocusRight) != 0 && m_nFocusArId != 0) {
        const int nRow = m_oViewData->FindItemByArId(m_nFocusArId);
        if (nRow >= 0)
            lvItems->MakeVisible(nRow);
    }
    if ((AFlags & kIdleFocusRow) != 0) {
        const TAccessRight* p = m_oViewData->GetAccessRight(lvItems->ItemIndex());
        m_nFocusArId = p != nullptr ? p->m_nDbRecId : 0;
    }
}

// ---- IFacilityTab ----

void TfmFacAccessRightsPg::OnAppSettingsChange()
{
    using F = TAppSettings::TAppSetUFlag;
    const auto& f = g_pAppSettings->U().m_nFlags;
    if ((f.Contains(F::asufQSPanel) && !SearchText().isEmpty()) || f.Contains(F::asufTableHint))
        RefreshRows();
    TableSettingsChanged();
}

void TfmFacAccessRightsPg::FacUpdate(TFacUFlags AUpdates)
{
    if (AUpdates.Contains(TFacUFlag::facufArList) || AUpdates.Contains(TFacUFlag::facufAR))
        RefreshRows();
}

bool TfmFacAccessRightsPg::MyActionExecute(TMyActionKind AType)
{
    return TreeActionExecute(AType) || ListActionExecute(AType);
}

bool TfmFacAccessRightsPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    if (TreeActionUpdate(AType, AAction))
        return true;
    const int nSel = SelectedCount();
    switch (AType) {
    case K::maEditCut:
    case K::maEditCopy:
    case K::maEditDelete:
        AAction->setEnabled(nSel > 0);
        return true;
    case K::maEditChange:
        AAction->setEnabled(nSel == 1);
        return true;
    case K::maEditPaste:
        AAction->setEnabled(Host().ClpbrdDataType() == TClpbrdDataType::cdtFacAccessRights);
        return true;
    case K::maEditClear:
        AAction->setEnabled(m_oViewData->GetCount() > 0);
        return true;
    case K::maEditAdd:
        return true;
    case K::maSelectAll:
    case K::maViewRefresh:
        AAction->setEnabled(true);
        return true;
    case K::maEditTableMode:
        AAction->setEnabled(lvItems->ItemIndex() >= 0);
        AAction->setChecked(Editor().Editing());
        return true;
    default:
        return false;
    }
}

bool TfmFacAccessRightsPg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    const TAccessRight* p = m_oViewData->GetAccessRight(lvItems->ItemIndex());
    return p != nullptr && g_pAppVarMngr != nullptr && g_pAppVarMngr->TryGetAppVarValueForAccessRight(AVar, p, VValue);
}

// ---- the tree ----

bool TfmFacAccessRightsPg::HasTopLevelItem() const
{
    return !Facility().m_oARs.IsEmpty();
}

void TfmFacAccessRightsPg::SetAllCollapsed(bool ACollapsed)
{
    Facility().SetAllArCollapseFlag(ACollapsed);
}

void TfmFacAccessRightsPg::SetSelCollapsed(bool ACollapsed)
{
    Facility().SetSelArCollapseFlag(ACollapsed);
}

void TfmFacAccessRightsPg::ExpandBranchSel()
{
    Facility().ExpandBranchSelAr();
}

bool TfmFacAccessRightsPg::ToggleRowCollapsed(int ARow)
{
    TAccessRight* p = m_oViewData->GetAccessRight(ARow);
    return p != nullptr && p->SetCollapseFlag(!p->Collapsed());
}

bool TfmFacAccessRightsPg::RowCellClicked(int ARow, int ATag, Qt::KeyboardModifiers AModifiers)
{
    const TAccessRight* p = m_oViewData->GetAccessRight(ARow);
    if (p == nullptr || ATag != int(TArCol::farciNoC) || !AModifiers.testFlag(Qt::ControlModifier) ||
        p->m_oCtrPerms.IsEmpty() || g_pDbDoc == nullptr)
        return false;
    Editor().PreventEditingEvent(ARow);
    SelectRightCtrs(*g_pDbDoc, *p);
    Host().ShowConnectCtrTable();
    return true;
}

// ---- files ----

void TfmFacAccessRightsPg::ImportFile(TFacTableFile AKind, const QString& AFileName, bool AClear)
{
    switch (AKind) {
    case TFacTableFile::ftCsv:
        Facility().ImportAccessRightsFromCsv(AFileName, AClear);
        break;
    case TFacTableFile::ftExcel:
        Facility().ImportAccessRightsFromMsExcel(AFileName, AClear);
        break;
    case TFacTableFile::ftCalc:
        Facility().ImportAccessRightsFromOoCalc(AFileName, AClear);
        break;
    case TFacTableFile::ftNone:
        break;
    }
}

void TfmFacAccessRightsPg::ExportFile(TFacTableFile AKind, const QString& AFileName, const std::vector<int>& AColumns)
{
    std::vector<TArCol> aCols;
    for (int n : AColumns)
        aCols.push_back(TArCol(n));
    switch (AKind) {
    case TFacTableFile::ftCsv:
        Facility().ExportAccessRightsToCsv(AFileName, aCols);
        break;
    case TFacTableFile::ftExcel:
        Facility().ExportAccessRightsToMsExcel(AFileName, false, aCols);
        break;
    case TFacTableFile::ftCalc:
        Facility().ExportAccessRightsToOoCalc(AFileName, aCols);
        break;
    case TFacTableFile::ftNone:
        break;
    }
}

// ---- add, change, delete, clipboard ----

bool TfmFacAccessRightsPg::DoAddItem()
{
    StopCellEdit(true);
    const TAccessRight* pFocused = m_oViewData->GetAccessRight(lvItems->ItemIndex());
    TAccessRight* pNew = nullptr;
    Guarded([&] {
        pNew = ExecFacAccessRightDlg(Host(), Facility(), true, pFocused != nullptr ? pFocused->m_pParent : nullptr,
                                     pFocused != nullptr, Host().DialogParent(this));
    });
    if (pNew == nullptr)
        return false;
    m_nFocusArId = pNew->m_nDbRecId;
    RaiseIdle(kIdleShowFocusRight);
    return true;
}

bool TfmFacAccessRightsPg::DoChangeItem()
{
    bool fAny = false;
    Facility()._EnumAllARs(Facility().m_oARs, [&](TAccessRight* p) {
        fAny = fAny || p->Selected();
        return !fAny;
    });
    if (!fAny)
        return false;
    StopCellEdit(true);
    Guarded([&] { ExecFacAccessRightDlg(Host(), Facility(), false, nullptr, false, Host().DialogParent(this)); });
    return true;
}

bool TfmFacAccessRightsPg::DoDeleteItem(bool AForce)
{
    TAccessRight* pOne = nullptr;
    if (FacTreeCountGoing(Facility().m_oARs, false, pOne) == 0)
        return false;
    if (!ConfirmDelete(FacTreeDeleteQuestion(Facility().m_oARs), AForce))
        return false;
    StopCellEdit(false);
    return Guarded([this] { Facility().RemoveAccessRightsWFlag(kArSelectedBit); });
}

bool TfmFacAccessRightsPg::DoClear(bool AForce)
{
    if (!ConfirmDelete(tr("Really?"), AForce))
        return false;
    StopCellEdit(false);
    return Guarded([this] { Facility().ClearAccessRights(); });
}

void TfmFacAccessRightsPg::EditCopy()
{
    Guarded([this] {
        Host().SaveClpbrdData(TClpbrdDataType::cdtFacAccessRights,
                              TJSONValue(Facility().ExportAccessRightsToJson(true, kArSelectedBit)));
    });
}

void TfmFacAccessRightsPg::EditCut()
{
    EditCopy();
    StopCellEdit(false);
    Guarded([this] { Facility().RemoveAccessRightsWFlag(kArSelectedBit); });
}

void TfmFacAccessRightsPg::EditPaste()
{
    if (Host().ClpbrdDataType() != TClpbrdDataType::cdtFacAccessRights)
        return;
    const auto place = FacTreePastePlace(Facility().m_oARs, m_oViewData->GetAccessRight(lvItems->ItemIndex()));
    const std::optional<TJSONValue> oJson = Host().LoadClpbrdData(TClpbrdDataType::cdtFacAccessRights);
    if (!oJson)
        return;
    Guarded([&] { Facility().ImportAccessRightsFromJson(*oJson, place.m_pParent, place.m_nIndex); });
}

// ---- the cell editor ----

int TfmFacAccessRightsPg::EditFind(bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VEditType) const
{
    return FindEditableCell(AFindRow, APrev, ARow, ACol, {{int(TArCol::farciDescription), TMLVEditType::MLVE_MEMO}},
                            VEditType);
}

void TfmFacAccessRightsPg::EditUpdate(bool ASave)
{
    TMyListViewEditor& e = Editor();
    TAccessRight* p = m_oViewData->GetAccessRight(e.Row());
    if (p == nullptr)
        return;
    if (!ASave) {
        e.SetCellEditValue(p->m_sDescription);
        LimitCellMemo(kArDescriptionLimit);
        lvItems->SetItemIndex(e.Row());
        return;
    }
    if (e.EditModified())
        Guarded([&] { p->SetDescription(e.GetCellEditValue().left(kArDescriptionLimit)); });
}

// ---- hints and jumps ----

void TfmFacAccessRightsPg::CellHintShow(int ARow, int AColumn, bool& VCanShow, THintInfo& VInfo)
{
    const TAccessRight* p = m_oViewData->GetAccessRight(ARow);
    const int nTag = ColumnTagAt(*lvItems, AColumn);
    if (p != nullptr && nTag == int(TArCol::farciDescription))
        VCanShow = CellImageCommentHint(lvItems, ARow, AColumn, nTag, p->m_sDescription, VInfo);
}

bool TfmFacAccessRightsPg::SelectItemRow(const TFacItemRef& AItem)
{
    TAccessRight* const* ppRight = std::get_if<TAccessRight*>(&AItem);
    const int nRow = ppRight != nullptr && *ppRight != nullptr ? m_oViewData->FindItemByArId((*ppRight)->m_nDbRecId) : -1;
    if (nRow < 0)
        return false;
    ListViewSelectAndCenter(lvItems, nRow, true);
    return true;
}
