/*
 * Connects the keys table of a facility with the user's actions: menu commands, clicks in cells,
 * the clipboard, hints and presented cards. TFacKeyViewData translates rows to keys; changes are
 * made on the facility or the key itself, mostly inside Guarded, and the rows are refreshed when
 * FacUpdate brings one of the flags it watches. Delete, cut and copy work on the selection flags
 * in the keys, so they also reach selected keys that the quick search hides. A card goes through
 * InsertFacKeyCard, whose result ShowCardKey then brings into the table.
 */
#include "facility_pages/uFacKeysPg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "app/uAppVars.h"
#include "facility_pages/uFacKeyDlg.h"
#include "facility_pages/uFacKeyRules.h"
#include "facility_pages/uFacilityPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uHintWindows.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

namespace {

using C = TFacKeyColumnId;
using K = TMyActionKind;

const TKeyFormat* ViewFmt()
{
    // Read anew at each call, so a format changed in the document takes effect at once; null while
    // there is no document.
    return g_pDbDoc != nullptr ? g_pDbDoc->m_pKeyViewFmt : nullptr;
}

} // namespace

TfmFacKeysPg::TfmFacKeysPg(TfmFacilityPg& AOwner)
    : TFacRecordPage(AOwner, {TMyTableId::mtiFacKeys, TMyToolbarId::mtbiFacKeys, TAppFontElementId::afeTableFacKeys,
                             HelpContext::hcFacKeys, int(C::fkciNumber)},
                     int(C::fkciDescription))
{
    setObjectName(QStringLiteral("fmFacKeysPg"));
    lvItems->setObjectName(QStringLiteral("lvKeys"));
    tbItems->setObjectName(QStringLiteral("tbKeys"));
    menuList->setObjectName(QStringLiteral("menuList"));
    // Facility() answers through this object, so it has to exist before any call that needs the
    // facility. It keeps a reference, so the owner's facility must not be null here and must
    // outlive the page.
    m_oViewData = std::make_unique<TFacKeyViewData>(*AOwner.Facility());
    m_oImages = MakeTableImages();
    // The list gets a bare pointer; m_oImages keeps the ownership and has to live as long as the
    // list draws from it.
    lvItems->SetSmallImages(m_oImages.get());
    lvItems->OnCellHintShow = [this](TListView*, int AItem, int AColumn, bool& CanShow, THintInfo& HintInfo) {
        CellHintShow(AItem, AColumn, CanShow, HintInfo);
    };
    CreateFileActions();
    SetSheetApps(DesktopSheetApps());
    CreateMenu();
}

TfmFacKeysPg::~TfmFacKeysPg()
{
    // Done in the destructor's body because the view data and the images, members of this class,
    // still exist at this point and are destroyed right after it.
    FreeTable();
}

TFacility& TfmFacKeysPg::Facility() const
{
    return m_oViewData->Facility();
}

void TfmFacKeysPg::CreateMenu()
{
    // The menu holds the host's own action objects, not copies, so their text and enabled state
    // are those of the host. An action that the host does not have is left out.
    for (K k : {K::maEditAdd, K::maEditChange, K::maEditDelete})
        if (QAction* a = Host().MainAction(k))
            menuList->addAction(a);
    if (QAction* a = Host().MainAction(K::maEditChange))
        menuList->setDefaultAction(a);
    menuList->addSeparator();
    AddFileMenus(menuList);
    menuList->addSeparator();
    AddSortMenu(menuList);
    menuList->addSeparator();
    for (K k : {K::maEditCut, K::maEditCopy, K::maEditPaste, K::maSelectAll})
        if (QAction* a = Host().MainAction(k))
            menuList->addAction(a);
}

// ---- the sort and selection of the table page ----

int TfmFacKeysPg::SortValue() const
{
    return Facility().m_nKeySort;
}

void TfmFacKeysPg::SetSortValue(int AValue)
{
    Guarded([&] { Facility().SetKeySort(AValue); });
}

void TfmFacKeysPg::SetSortColumn(int AColId)
{
    Guarded([&] { Facility().SetKeySortCol(uint8_t(AColId)); });
}

int TfmFacKeysPg::SelectedCount() const
{
    // Counts flags in the keys and not highlighted rows, so selected keys outside the current
    // search are included.
    return FacSelectedKeyCount(Facility());
}

const TFacOwnList<TFacKey>& TfmFacKeysPg::RecList() const
{
    return Facility().m_oKeys;
}

TFacKey* TfmFacKeysPg::RowRec(int ARow) const
{
    return m_oViewData->GetKey(ARow);
}

int TfmFacKeysPg::RecRow(const TFacKey* ARec) const
{
    return m_oViewData->FindItemByKey(ARec);
}

// ---- IFacilityTab ----

void TfmFacKeysPg::OnAppSettingsChange()
{
    using F = TAppSettings::TAppSetUFlag;
    const auto& f = g_pAppSettings->U().m_nFlags;
    // A new key format changes the number texts and with them what a search finds. A change of the
    // quick search panel matters only while there is search text, since with an empty search all
    // keys are listed anyway.
    if (f.Contains(F::asufKeyFormat) || (f.Contains(F::asufQSPanel) && !SearchText().isEmpty()) ||
        f.Contains(F::asufTableHint))
        RefreshRows();
    TableSettingsChanged();
}

void TfmFacKeysPg::FacUpdate(TFacUFlags AUpdates)
{
    using F = TFacUFlag;
    // Departments, employees and access rights are watched too, because the rows show names taken
    // from those records. One refresh covers any number of flags, hence the return after the first
    // match.
    for (F f : {F::facufDep, F::facufEmp, F::facufKeyList, F::facufFacKey, F::facufAR})
        if (AUpdates.Contains(f)) {
            RefreshRows();
            return;
        }
}

bool TfmFacKeysPg::MyActionExecute(TMyActionKind AType)
{
    switch (AType) {
    case K::maFileImport:
        DoImport(TFacKeyImportKind::fkiFacKeyImportUndef, true);
        return true;
    case K::maFileExport:
        DoExport(TFacKeyExportKind::fkeFacKeyExportUndef);
        return true;
    default:
        return ListActionExecute(AType);
    }
}

bool TfmFacKeysPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    // The file actions are asked first; only an action they do not know gets its state from the
    // selection and the clipboard.
    if (FileActionUpdate(AType, AAction))
        return true;
    const TClpbrdDataType nClip = Host().ClpbrdDataType();
    // These two clipboard types are the ones EditPaste accepts. Keep both places in step, or Paste
    // would be offered and then do nothing.
    return ListActionUpdate(AType, AAction, SelectedCount() > 0,
                            nClip == TClpbrdDataType::cdtCtrKeys || nClip == TClpbrdDataType::cdtFacKeys);
}

bool TfmFacKeysPg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    // Works on the focused row, which need not be selected. Without a focused row the key is null
    // and the variable is reported as having no value.
    const TFacKey* pKey = m_oViewData->GetKey(lvItems->ItemIndex());
    return pKey != nullptr && g_pAppVarMngr != nullptr &&
           g_pAppVarMngr->TryGetAppVarValueForFacKey(AVar, pKey, VValue);
}

// ---- add, change, delete, clipboard ----

bool TfmFacKeysPg::DoAddItem()
{
    StopCellEdit(true);
    TFacKey* pKey = ExecFacKeyDlg(Host(), Facility(), true, Host().DialogParent(this));
    // No key came out of the dialog, so there is no row to bring into view.
    if (pKey == nullptr)
        return false;
    ShowRecLater(pKey);
    return true;
}

bool TfmFacKeysPg::DoChangeItem()
{
    // The dialog is given the facility and no particular key, so something must be selected before
    // it opens.
    if (SelectedCount() == 0)
        return false;
    StopCellEdit(true);
    ExecFacKeyDlg(Host(), Facility(), false, Host().DialogParent(this));
    return true;
}

bool TfmFacKeysPg::DoDeleteItem(bool AForce)
{
    if (SelectedCount() == 0)
        return false;
    // The row lookup is needed only when a single key is selected and its number formats to an
    // empty text.
    const QString sQuestion = FacKeyDeleteQuestion(Facility(), ViewFmt(), [this](const TFacKey* AKey) {
        return m_oViewData->FindItemByKey(AKey);
    });
    if (!ConfirmDelete(sQuestion, AForce))
        return false;
    // Editing stops only after the user has agreed, so a declined question leaves an open cell
    // editor alone, and it stops before the keys under it are removed.
    StopCellEdit(false);
    return Guarded([this] { Facility().RemoveKeysWithState(int(TFacKey::TKeyState::fksSelected)); });
}

bool TfmFacKeysPg::DoClear(bool AForce)
{
    if (!ConfirmDelete(tr("Really?"), AForce))
        return false;
    StopCellEdit(false);
    return Guarded([this] { Facility().ClearKeys(); });
}

void TfmFacKeysPg::EditCopy()
{
    Guarded([this] {
        // Picks the keys by the same fksSelected state that EditCut uses for its removal.
        Host().SaveClpbrdData(TClpbrdDataType::cdtFacKeys,
                              Facility().ExportKeysToJson(true, int(TFacKey::TKeyState::fksSelected)));
    });
}

void TfmFacKeysPg::EditCut()
{
    EditCopy();
    StopCellEdit(false);
    Guarded([this] { Facility().RemoveKeysWithState(int(TFacKey::TKeyState::fksSelected)); });
}

void TfmFacKeysPg::EditPaste()
{
    const TClpbrdDataType nType = Host().ClpbrdDataType();
    if (nType != TClpbrdDataType::cdtCtrKeys && nType != TClpbrdDataType::cdtFacKeys)
        return;
    const TFacKey* pFocused = m_oViewData->GetKey(lvItems->ItemIndex());
    // The insert position is a place in the facility's key list, not a row number: under a quick
    // search, row 1 may be the key at position 5. Without a focused key it is -1.
    const int nPos = pFocused != nullptr ? Facility().m_oKeys.IndexOf(pFocused) : -1;
    const std::optional<TJSONValue> oJson = Host().LoadClpbrdData(nType);
    // Nothing could be loaded, so the key list stays untouched.
    if (!oJson)
        return;
    Guarded([&] {
        // The two clipboard types carry differently built data, so each has its own import; both
        // take the same position.
        if (nType == TClpbrdDataType::cdtCtrKeys)
            Facility().ImportCtrKeysFromJson(*oJson, nPos);
        else
            Facility().ImportKeysFromJson(*oJson, nPos);
    });
}

// ---- clicks and hints ----

bool TfmFacKeysPg::CellClicked(const QPoint& APos, Qt::KeyboardModifiers AModifiers)
{
    // Starting at -1 makes a click outside the rows end in a null key below.
    int nRow = -1;
    int nCol = -1;
    const THitTests hit = lvItems->HitTest(APos.x(), APos.y(), nRow, nCol, false);
    TFacKey* pKey = m_oViewData->GetKey(nRow);
    if (pKey == nullptr || nCol < 0 || nCol >= lvItems->ColumnCount())
        return false;
    // The column's tag tells what it shows, so the switch does not depend on where the column
    // stands in the table.
    const C nTag = C(lvItems->Column(nCol).m_nTag);
    const bool fOnBox = hit.Contains(THitTest::htOnStateIcon);
    const bool fCtrl = AModifiers.testFlag(Qt::ControlModifier);
    switch (nTag) {
    case C::fkciShort:
    case C::fkciDual:
    case C::fkciFunctional:
    case C::fkciArIndividual:
        // A click beside the box is not used here; false leaves it to the caller.
        if (!fOnBox)
            return false;
        Editor().PreventEditingEvent(nRow);
        // The answer of ToggleFacKeyShort is not needed: when the user declines, the key is
        // unchanged and the click still counts as handled.
        Guarded([&] {
            if (nTag == C::fkciShort)
                ToggleFacKeyShort(*pKey, [this](const QString& AText, TConfirmFlag AFlag) {
                    return ConfirmFlag(AText, AFlag);
                });
            else if (nTag == C::fkciDual)
                ToggleFacKeyDual(*pKey);
            else if (nTag == C::fkciFunctional)
                pKey->SetFunctional(!pKey->m_fFunctional);
            else
                pKey->SetArIndividual(!pKey->m_fArIndividual);
        });
        return true;
    case C::fkciEmployee:
    case C::fkciDepartment:
    case C::fkciAccessRight:
        // Only a click with Ctrl jumps to the linked record; a plain one is left to the caller.
        if (!fCtrl)
            return false;
        Editor().PreventEditingEvent(nRow);
        if (nTag == C::fkciEmployee)
            Owner().GotoEmployee(pKey->m_pEmployee);
        else if (nTag == C::fkciDepartment)
            Owner().GotoDepartment(pKey->m_pEmployee != nullptr ? pKey->m_pEmployee->m_pDepartment : nullptr);
        else
            Owner().GotoAccessRight(pKey->m_pAccessRight);
        return true;
    default:
        return false;
    }
}

void TfmFacKeysPg::CellHintShow(int ARow, int AColumn, bool& VCanShow, THintInfo& VInfo)
{
    const TFacKey* pKey = m_oViewData->GetKey(ARow);
    if (pKey == nullptr)
        return;
    const int nTag = ColumnTagAt(*lvItems, AColumn);
    if (nTag == int(C::fkciDescription)) {
        VCanShow = CellImageCommentHint(lvItems, ARow, AColumn, nTag, pKey->Description(), VInfo);
        return;
    }
    const TEmployee* pHolder = pKey->m_pEmployee;
    // The order of the tests matters: the holder is known to exist before its photo name is read.
    // On this return VCanShow keeps the value the caller gave it.
    if (nTag != int(C::fkciPhoto) || !g_pAppSettings->m_fShowPhotoHint || pHolder == nullptr ||
        pHolder->Photo().isEmpty())
        return;
    // A holder without a name is announced by the photo's file name, so the first line of the hint
    // is not empty.
    const QString sName = pHolder->GetFullName().isEmpty() ? pHolder->Photo() : pHolder->GetFullName();
    const QString sText =
        sName + QStringLiteral("\r\n") + tr("Key: %1").arg(pKey->m_rKeyNum.FormatNumDef(ViewFmt(), QString()));
    VCanShow = CellImageHint(
        lvItems, ARow, AColumn, nTag, sText, [](QWidget* AParent) -> THintWindow* { return new TPhotoHint(AParent); },
        VInfo);
    // TPhotoHint is created with its parent alone, so the picture's path is passed through this
    // global, and only once the hint is going to be shown.
    if (VCanShow && g_pApp != nullptr)
        g_sPhotoHintFile = g_pApp->GetFullPhotoPath(pHolder->Photo(), false);
}

// ---- cards ----

bool TfmFacKeysPg::PmInsertCard(const TCardNum& ACard)
{
    TFacKeyCardResult r;
    // When Guarded reports failure, r may still hold its defaults with m_fTaken false. Returning
    // true here keeps the card from being reported as not taken after this page has begun to
    // handle it.
    if (!Guarded([&] { r = InsertFacKeyCard(Facility(), *g_pAppSettings, ACard, ViewFmt()); }))
        return true;
    if (!r.m_fTaken)
        return false;
    ShowCardKey(r);
    // An update that finds no shorter number to replace, and the rmUndef mode, leave the message
    // empty; such a card is taken without a log entry.
    if (!r.m_sMessage.isEmpty() && g_pApp != nullptr)
        g_pApp->AddAppMsg(TLogMsgType::lmInfo, Owner().GetTabName(), r.m_sMessage);
    return true;
}

void TfmFacKeysPg::ShowCardKey(const TFacKeyCardResult& AResult)
{
    // Null after a removal, a failed search or an update that changed nothing: the table's view
    // and focus stay as they are.
    if (AResult.m_pKey == nullptr)
        return;
    ShowRecLater(AResult.m_pKey);
    // For a newly added key the flag is false, as InsertFacKeyCard has already made it the only
    // selected one.
    if (AResult.m_fSelectAlone)
        SelectItemRow(AResult.m_pKey);
    const TReaderMode nMode = g_pAppSettings->m_nReaderMode;
    // The focus moves to the list only after a search or an add, and only if Owner() names this
    // page as the focus page. An update shows the key but leaves the focus where it was.
    if ((nMode == TReaderMode::rmSearch || nMode == TReaderMode::rmAdd) && Owner().IsFocusPage(this))
        lvItems->setFocus();
}
