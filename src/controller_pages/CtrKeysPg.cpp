/*
 * Shows a controller's key memory in a table and sends the page's commands on to the tab's work
 * object and the controller record. The constructor builds tabs, table handlers, actions and menu;
 * Init then attaches the view data and the cell editor. Changes to the record, the database or the
 * settings come in through the On...Change methods, which end in RefreshRows; the view data
 * rebuilds and calls back ViewUpdateAllView, which restores the selection. PageState is the one
 * snapshot from which both the page's own actions and the window's main actions are enabled. The
 * remembered key m_pFocusKey carries the focus across rebuilds through the idle flags.
 */
#include "controller_pages/CtrKeysPg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "app/uAppVars.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uCtrKeyDrop.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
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
#include <QGuiApplication>
#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

using C = TCtrKeyColumnId;
using K = TMyActionKind;
using KA = TCtrKeysPgAction;

} // namespace

TfmCtrKeysPg::TfmCtrKeysPg(TfmControllerPg& AOwner)
    : TCachedTableSubPage(AOwner,
                          {TMyTableId::mtiCtrKeys, TMyToolbarId::mtbiCtrKeys, TAppFontElementId::afeTableKeys,
                           HelpContext::hcCtrKeys, int(C::ckciNumber)},
                          [&AOwner](TToolEdit* AEdit) { AOwner.UpdateLastKeyEdit(AEdit); }),
      m_rOwner(AOwner)
{
    setObjectName(QStringLiteral("fmCtrKeysPg"));
    lvItems->setObjectName(QStringLiteral("lvKeys"));
    tbItems->setObjectName(QStringLiteral("tbKeys"));
    menuList->setObjectName(QStringLiteral("menuList"));
    tcKeys = new QTabBar(this);
    tcKeys->setObjectName(QStringLiteral("tcKeys"));
    tcKeys->setDrawBase(false);
    tcKeys->setExpanding(false);
    // The cast relies on the base page having built a QVBoxLayout; position 0 puts the tabs above
    // everything else in it.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, tcKeys);
    connect(tcKeys, &QTabBar::currentChanged, this, [this](int AIndex) { BankTabChanged(AIndex); });

    // Must exist before CreateActions, whose closing UpdateActions counts rows through it.
    m_oViewData = std::make_unique<TCtrKeyViewData>(AOwner.CtrInfo());
    m_oImages = MakeTableImages();
    lvItems->SetSmallImages(m_oImages.get());
    lvItems->SetAltRowColor(TColor(0xF8F8E0)); // red 224, green 248, blue 248
    lvItems->SetAcceptFiles(true);
    lvItems->OnDropFiles = [this](TCustomListView*, const QStringList& AFiles) {
        DropFiles(AFiles, lvItems->DropModifiers().testFlag(Qt::ShiftModifier));
    };
    // Rows whose item is marked changed are drawn in m_oBoldFont, which UpdateFonts fills during
    // Init. The index is checked first because Item must not be asked for a row outside the view
    // data.
    lvItems->OnDrawItem = [this](TCustomListView*, const TListItem& AItem, const QRect&, TOwnerDrawState,
                                 TListCanvas& VCanvas) {
        if (AItem.Index >= 0 && AItem.Index < m_oViewData->GetCount() && m_oViewData->Item(AItem.Index).m_fChanged)
            VCanvas.Font = m_oBoldFont;
    };
    lvItems->OnCellHintShow = [this](TListView*, int AItem, int AColumn, bool& CanShow, THintInfo& HintInfo) {
        CellHintShow(AItem, AColumn, CanShow, HintInfo);
    };
    // Gives the base the idle flag that ProcessIdleFlags answers by remembering the focused row's
    // key.
    FollowSelection(kIdleFocusRow);
    lvItems->installEventFilter(this);
    // The order matters: CreateMenu adds the actions that CreateActions has stored in m_aActions.
    CreateActions();
    CreateMenu();
}

TfmCtrKeysPg::~TfmCtrKeysPg()
{
    // Done in the body, while m_oImages is still alive; the table holds only a plain pointer to
    // it.
    FreeTable();
}

TCtrInfo& TfmCtrKeysPg::CtrInfo() const
{
    // Dereferenced unchecked, so the owner must have a controller record whenever the page uses
    // this.
    return *m_rOwner.CtrInfo();
}

// ---- actions and menu ----

void TfmCtrKeysPg::CreateActions()
{
    struct TDef
    {
        KA nAction;
        const char* sName;
        const char* sCaption;
    };
    // Each TCtrKeysPgAction needs a row here: UpdateActions goes through the whole of m_aActions
    // without a null check. The array is sized by ckaExport, so a value added behind that one
    // would fall outside it. The captions are only marked here and translated by tr below.
    static const TDef c_aDefs[] = {
        {KA::ckaNew, "actKeysAdd", QT_TR_NOOP("New...")},
        {KA::ckaChange, "actKeysChange", QT_TR_NOOP("Change...")},
        {KA::ckaDelete, "actKeysDelete", QT_TR_NOOP("Delete")},
        {KA::ckaUndoAll, "miUndoAllChanges", QT_TR_NOOP("Undo all changes")},
        {KA::ckaClear, "actKeysClear", QT_TR_NOOP("Clear")},
        {KA::ckaReadAll, "actKeysReadAll", QT_TR_NOOP("Read all")},
        {KA::ckaReadChanged, "actKeysReadChanged", QT_TR_NOOP("Read changed")},
        {KA::ckaWriteAll, "actKeysWriteAll", QT_TR_NOOP("Write all")},
        {KA::ckaWriteChanged, "actKeysWriteChanged", QT_TR_NOOP("Write changed")},
        {KA::ckaShowCells, "actKeysShowCells", QT_TR_NOOP("Show Cells")},
        {KA::ckaSelectDuplicates, "actSelectDuplicates", QT_TR_NOOP("Select duplicates")},
        {KA::ckaImport, "actKeysImport", QT_TR_NOOP("Import")},
        {KA::ckaExport, "actKeysExport", QT_TR_NOOP("Export")},
    };
    for (const TDef& d : c_aDefs) {
        auto* p = new QAction(tr(d.sCaption), this);
        p->setObjectName(QString::fromLatin1(d.sName));
        m_aActions[size_t(d.nAction)] = p;
    }
    const std::pair<KA, TKeyTransfer> aTransfers[] = {{KA::ckaReadAll, TKeyTransfer::ktReadAll},
                                                      {KA::ckaReadChanged, TKeyTransfer::ktReadChanged},
                                                      {KA::ckaWriteAll, TKeyTransfer::ktWriteAll},
                                                      {KA::ckaWriteChanged, TKeyTransfer::ktWriteChanged}};
    // The init capture copies the transfer kind: the lambda outlives the loop, and a structured
    // binding cannot be captured by name before C++20.
    for (const auto& [nAction, nTransfer] : aTransfers)
        connect(PageAction(nAction), &QAction::triggered, this, [this, t = nTransfer] { DoKeyTransfer(t); });
    // Delete and Clear read the Shift key when they are triggered, not when they are connected;
    // with Shift held they skip the question.
    const std::pair<KA, std::function<void()>> aEdits[] = {
        {KA::ckaNew, [this] { DoAddItem(); }},
        {KA::ckaChange, [this] { DoChangeItem(); }},
        {KA::ckaDelete, [this] { DoDeleteItem(ShiftHeld()); }},
        {KA::ckaUndoAll, [this] { UndoAllChanges(); }},
        {KA::ckaClear, [this] { DoClear(ShiftHeld()); }},
        {KA::ckaSelectDuplicates, [this] { SelectDuplicates(); }}};
    for (const auto& [nAction, fnWork] : aEdits)
        connect(PageAction(nAction), &QAction::triggered, this, fnWork);
    // Connected to triggered and not to toggled, so the setChecked in UpdateActions does not
    // switch the view again.
    PageAction(KA::ckaShowCells)->setCheckable(true);
    connect(PageAction(KA::ckaShowCells), &QAction::triggered, this, [this] { DoToggleKeyShowCells(); });
    UpdateActions();
}

void TfmCtrKeysPg::CreateMenu()
{
    menuList->addAction(PageAction(KA::ckaNew));
    menuList->addAction(PageAction(KA::ckaChange));
    menuList->setDefaultAction(PageAction(KA::ckaChange));
    menuList->addAction(PageAction(KA::ckaDelete));
    menuList->addAction(PageAction(KA::ckaUndoAll));
    menuList->addSeparator();
    for (KA a : {KA::ckaWriteChanged, KA::ckaWriteAll, KA::ckaReadAll})
        menuList->addAction(PageAction(a));
    menuList->addSeparator();
    CreateImportActions();
    CreateExportMenu();
    menuList->addAction(PageAction(KA::ckaImport));
    menuList->addAction(PageAction(KA::ckaExport));
    menuList->addSeparator();
    m_pSortMenu = AddSortMenu(menuList);
    menuList->addAction(PageAction(KA::ckaShowCells));
    menuList->addSeparator();
    // A main action the host does not have is left out instead of being added as null.
    for (K k : {K::maEditCut, K::maEditCopy, K::maEditPaste, K::maSelectAll})
        if (QAction* a = Host().MainAction(k))
            menuList->addAction(a);
    menuList->addAction(PageAction(KA::ckaSelectDuplicates));
    // Selection, clipboard and focused row can change without a call to the page, so the states
    // are worked out anew each time the menu opens. The sort items carry their column id as data,
    // and the record decides which of them are shown.
    connect(menuList, &QMenu::aboutToShow, this, [this] {
        UpdateActions();
        Host().UpdateMainActions();
        for (QAction* a : m_pSortMenu->aColumns)
            a->setVisible(CtrKeySortItemVisible(CtrInfo(), a->data().toInt()));
    });
}

// Collects everything the action rules depend on, so that the rules themselves need no access to
// the widgets.
TCtrKeysPgState TfmCtrKeysPg::PageState() const
{
    TCtrKeysPgState r;
    r.fCtrEnabled = m_rOwner.Work().CtrEnabled();
    r.fCellView = CtrInfo().ShowCells();
    r.nRows = m_oViewData->GetCount();
    r.nSelected = SelectedCount();
    const TCardsDump* pDump = CtrInfo().m_oCardsDump.get();
    // Without a key dump no key can be added. Otherwise there must be room left: with a maximum of
    // 1000, a count of 999 allows one more and 1000 does not.
    r.fCanAddKey = pDump != nullptr && pDump->m_oKeys.Count() < CtrInfo().MaxKeys();
    r.fKeysModified = pDump != nullptr && pDump->m_fModified;
    const TClpbrdDataType nClip = Host().ClpbrdDataType();
    r.fClipboardKeys = nClip == TClpbrdDataType::cdtCtrKeys || nClip == TClpbrdDataType::cdtFacKeys;
    r.fFocusedRow = lvItems->ItemIndex() >= 0;
    r.fCellEditing = Editor().Editing();
    return r;
}

void TfmCtrKeysPg::UpdateActions()
{
    const TCtrKeysPgState s = PageState();
    // The array index is the action's enum value, so the cast back gives the action that belongs
    // to the slot. The check mark is touched only where the rule reports a checkable action.
    for (size_t i = 0; i < m_aActions.size(); ++i) {
        const TCtrActionState r = CtrKeysPgActionState(KA(i), s);
        m_aActions[i]->setEnabled(r.fEnabled);
        if (r.fCheckable)
            m_aActions[i]->setChecked(r.fChecked);
    }
    UpdateExportActions(s.nRows);
}

// ---- ICtrDocTab ----

void TfmCtrKeysPg::Init()
{
    // Set before the table receives the data, so that a rebuild from then on reaches
    // ViewUpdateAllView.
    m_oViewData->OnUpdateAllView = [this](TVirtualListViewData*) { ViewUpdateAllView(); };
    lvItems->SetViewData(m_oViewData.get());
    UpdateFonts();
    {
        // Filling the tab bar changes its current index; unlocked, BankTabChanged would take that
        // for the user's choice.
        TLockCtrlEvents lock;
        UpdateTabCtrl();
    }
    InitTable([this](TMyListViewEditor*, bool AFindRow, bool APrev, int ARow, int ACol,
                     TMLVEditType& VType) { return EditFind(AFindRow, APrev, ARow, ACol, VType); },
              [this](TMyListViewEditor*, bool ASave) { EditUpdate(ASave); });
    UpdateCtrs();
}

void TfmCtrKeysPg::Save()
{
    // The open cell edit is finished first, so that its value is kept.
    StopCellEdit(true);
    m_oViewData->UpdateColumnState(lvItems, true);
}

void TfmCtrKeysPg::OnPageClose(bool ASave, bool)
{
    // With ASave, Save has already closed an open edit and kept its value; without it, the call
    // below closes the edit without saving. The table then lets go of the view data, to which it
    // has only a plain pointer.
    if (ASave)
        Save();
    StopCellEdit(false);
    lvItems->SetViewData(nullptr);
}

void TfmCtrKeysPg::OnAppSettingsChange()
{
    using F = TAppSettings::TAppSetUFlag;
    const auto& f = g_pAppSettings->U().m_nFlags;
    // A change of the search panel's settings alters the rows only while a search text is entered;
    // a change of the table hints refreshes them in any case.
    if ((f.Contains(F::asufQSPanel) && !SearchText().isEmpty()) || f.Contains(F::asufTableHint))
        RefreshRows();
    TableSettingsChanged();
    if (f.Contains(F::asufGui))
        UpdateCtrs();
    if (f.Contains(F::asufFonts))
        UpdateFonts();
}

void TfmCtrKeysPg::OnDbChange()
{
    using F = TDbDoc::TDbDocUFlag;
    const TDbDoc::TUpdateInfo* pInfo = g_pDbDoc != nullptr ? g_pDbDoc->U() : nullptr;
    if (pInfo == nullptr)
        return;
    // One refresh serves all three flags, hence the return after the first match.
    for (F f : {F::ddufEmp, F::ddufKeyList, F::ddufFacKey})
        if (pInfo->m_nFlags.Contains(f)) {
            RefreshRows();
            return;
        }
}

void TfmCtrKeysPg::OnCtrInfoChange(TCtrIUFlags AUpdates)
{
    using F = TCtrIUFlag;
    bool fMine = false;
    // Only these flags affect the table; for other changes the page does nothing.
    for (F f : {F::ciufCtrFlags, F::ciufBankSize, F::ciufInnerArea, F::ciufOuterArea, F::ciufKeyViewFmt, F::ciufKeys,
                F::ciufShowCells})
        fMine = fMine || AUpdates.Contains(f);
    if (!fMine)
        return;
    // The order counts. The tabs come first because they may reset the bank, then the sort order,
    // then the rows built from both, and last the actions, which depend on the new row count.
    if (AUpdates.Contains(F::ciufCtrFlags))
        UpdateTabCtrl();
    ApplyKeysSort();
    RefreshRows();
    UpdateCtrs();
}

void TfmCtrKeysPg::ApplyKeysSort()
{
    // The key memory only notes that its order is due; the table shows the list in its order, so the
    // page sorts it before the rows are rebuilt.
    if (CtrInfo().m_oCardsDump && CtrInfo().m_oCardsDump->m_fNeedSortKeys)
        Guarded([this] { CtrInfo().UpdateKeysSort(); });
}

// True means the action is dealt with, even when nothing ran. Kinds not handled by a branch are
// still claimed at the end if CtrKeysMainActionState knows them, except the quick search.
bool TfmCtrKeysPg::MyActionExecute(TMyActionKind AType)
{
    if (const std::optional<TKeyTransfer> oTransfer = MainActionKeyTransfer(AType)) {
        // With the controller disabled the transfer is dropped, but the action still counts as
        // handled.
        if (m_rOwner.Work().CtrEnabled())
            DoKeyTransfer(*oTransfer);
        return true;
    }
    if (AType == K::maKeyCells) {
        DoToggleKeyShowCells();
        return true;
    }
    if (AType == K::maFileExport) {
        if (m_oViewData->GetCount() > 0)
            DoExport(TCtrKeyExportKind::ckeCtrKeyExportUndef);
        return true;
    }
    // Handled only when an edit was open or could start.
    if (AType == K::maEditTableMode)
        return EditTableMode();
    if (ListActionExecute(AType))
        return true;
    if (AType == K::maFileImport) {
        FileImport();
        return true;
    }
    // Other kinds are not the page's.
    return AType != K::maQuickSearch && CtrKeysMainActionState(AType, PageState()).has_value();
}

bool TfmCtrKeysPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    // There are three outcomes: no answer means the kind is not the page's and gives false; an
    // answer without a state gives true and leaves the action as it is; an answer with a state is
    // applied to the action.
    const std::optional<TCtrKeysMainAnswer> oAnswer = CtrKeysMainActionState(AType, PageState());
    if (!oAnswer)
        return false;
    if (const std::optional<TCtrActionState>& oState = oAnswer->oState) {
        AAction->setEnabled(oState->fEnabled);
        if (oState->fCheckable) {
            AAction->setCheckable(true);
            AAction->setChecked(oState->fChecked);
        }
    }
    return true;
}

bool TfmCtrKeysPg::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    if (AType == TMyToolType::mtImport)
        return UpdateMyToolImportMenu(AMenu);
    if (AType == TMyToolType::mtExport)
        return UpdateMyToolExportMenu(AMenu);
    // An empty list means the tool has no key transfers; the menu is then left untouched.
    const std::vector<TKeyTransfer> aItems = KeyTransferMenu(AType);
    if (aItems.empty())
        return false;
    // The menu is refilled on each call, so earlier entries must go first or they would pile up.
    AMenu->clear();
    const bool fEnabled = m_rOwner.Work().CtrEnabled();
    for (TKeyTransfer t : aItems) {
        QAction* p = AMenu->addAction(KeyTransferCaption(t));
        p->setEnabled(fEnabled);
        connect(p, &QAction::triggered, this, [this, t] { DoKeyTransfer(t); });
    }
    // The list was not empty, so a first action exists; it becomes the menu's default.
    AMenu->setDefaultAction(AMenu->actions().first());
    return true;
}

bool TfmCtrKeysPg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    // Without a valid focused row or a variable manager the answer is false and VValue stays
    // unchanged.
    const int nRow = lvItems->ItemIndex();
    if (nRow < 0 || nRow >= m_oViewData->GetCount() || g_pAppVarMngr == nullptr)
        return false;
    return g_pAppVarMngr->TryGetAppVarValueForCtrKey(AVar, &CtrInfo(), m_oViewData->GetKey(nRow), VValue);
}

// ---- reading and writing ----

bool TfmCtrKeysPg::DoKeyTransfer(TKeyTransfer ATransfer)
{
    const TKeyTransferArgs r = KeyTransferArgs(ATransfer);
    // Stays false unless DoSyncKeys returns true, so a call that ends in an exception does not
    // count as started.
    bool fStarted = false;
    Guarded([&] { fStarted = m_rOwner.Work().DoSyncKeys(r.fSave, r.fForce, 0); });
    return fStarted;
}

// ---- view: tabs, cells, sorting, fonts ----

void TfmCtrKeysPg::UpdateTabCtrl()
{
    TLockCtrlEvents lock;
    const QStringList aTabs = CtrKeyBankTabs(CtrInfo());
    // Surplus tabs go from the end and the remaining ones are relabelled in place. Going from
    // three tabs to one removes index 2, then 1, and only rewrites the text of tab 0.
    while (tcKeys->count() > aTabs.size())
        tcKeys->removeTab(tcKeys->count() - 1);
    for (int i = 0; i < aTabs.size(); ++i) {
        if (i < tcKeys->count())
            tcKeys->setTabText(i, aTabs[i]);
        else
            tcKeys->addTab(aTabs[i]);
    }
    // A bank the controller no longer has shows both banks.
    if (m_oViewData->Bank() + 1 >= tcKeys->count()) {
        // The lock keeps BankTabChanged from running, so the column state for the new bank must be
        // applied here. Example: with bank 1 chosen and one tab left, 1 + 1 >= 1 holds and the
        // bank becomes -1; with three tabs, 2 >= 3 fails and bank 1 stays.
        m_oViewData->SetBank(-1);
        m_oViewData->UpdateColumnState(lvItems, false);
    }
    // The tab index is the bank plus one: -1 (both banks) is tab 0, bank 0 is tab 1, bank 1 is tab
    // 2.
    tcKeys->setCurrentIndex(m_oViewData->Bank() + 1);
}

void TfmCtrKeysPg::BankTabChanged(int AIndex)
{
    // Ignores changes made by the page's own code under the lock, and the index -1 that QTabBar
    // reports when it has no tab left.
    if (g_nLockCtrlEvents != 0 || AIndex < 0)
        return;
    // Must precede SetBank: the edit belongs to a row of the old bank, and the row numbers mean
    // other keys afterwards.
    StopCellEdit(true);
    m_oViewData->SetBank(int8_t(AIndex - 1));
    m_oViewData->UpdateColumnState(lvItems, false);
    UpdateCtrs();
    if (lvItems->isVisible())
        lvItems->setFocus();
}

void TfmCtrKeysPg::UpdateCtrs()
{
    TLockCtrlEvents lock;
    // Header clicks sort the key list only.
    UpdateNoSortHeader(!CtrInfo().ShowCells());
    UpdateActions();
}

void TfmCtrKeysPg::DoToggleKeyShowCells()
{
    // The record's change notification rebuilds the table.
    Guarded([this] { CtrInfo().EnableShowCells(!CtrInfo().ShowCells()); });
    // Clicking a checkable action flips its mark before the handler runs; this sets header and
    // actions again from what the record now says.
    UpdateCtrs();
}

void TfmCtrKeysPg::UpdateFonts()
{
    Host().UpdateCtrlFont(TAppFontElementId::afeTableKeys, lvItems);
    // Copied after the host has set the table's font, so the bold rows keep the same family and
    // size.
    m_oBoldFont = lvItems->font();
    m_oBoldFont.setBold(true);
}

// ---- the sort and selection of the table page ----

int TfmCtrKeysPg::SortValue() const
{
    return m_oViewData->GetSort();
}

void TfmCtrKeysPg::SetSortValue(int AValue)
{
    // Written to the controller's record, while SortValue reads the order from the view data.
    Guarded([&] { CtrInfo().SetKeysSort(AValue); });
}

void TfmCtrKeysPg::SetSortColumn(int AColId)
{
    Guarded([&] { CtrInfo().SetKeysSortCol(C(AColId)); });
}

int TfmCtrKeysPg::SelectedCount() const
{
    // Asks the table about each row of the view, so the cost grows with the row count, and
    // PageState pays it on every call.
    int n = 0;
    for (int i = 0; i < m_oViewData->GetCount(); ++i)
        n += lvItems->IsRowSelected(i) ? 1 : 0;
    return n;
}

void TfmCtrKeysPg::RefreshRows()
{
    // Does not touch the table itself; the view data answers through OnUpdateAllView, which runs
    // ViewUpdateAllView.
    m_oViewData->UpdateAllView();
}

void TfmCtrKeysPg::ViewUpdateAllView()
{
    // The table takes over the new rows before the selection is restored, and the focus check
    // below relies on that restored selection.
    lvItems->UpdateView();
    m_oViewData->RestoreSelect(lvItems);
    // Row numbers shift with sorting and searching, so the focus is followed by key. If the key
    // moved from row 40 to row 3 and is still selected, the idle step scrolls to 3; if it is gone
    // or no longer selected, it is forgotten.
    if (m_pFocusKey != nullptr) {
        const int nRow = m_oViewData->FindItemByKey(m_pFocusKey);
        if (nRow >= 0 && lvItems->IsRowSelected(nRow))
            RaiseIdle(kIdleShowFocusKey);
        else
            m_pFocusKey = nullptr;
    }
    if (IsFocusPage() && Host().StatusBarActive())
        UpdateMainStatusBar();
}

void TfmCtrKeysPg::ProcessIdleFlags(uint32_t AFlags)
{
    // Runs before the focus step: with both flags set, the scroll must still use the remembered
    // key, which that step may replace. The row is looked up again because the rows may have
    // changed since the flag was raised.
    if ((AFlags & kIdleShowFocusKey) != 0 && m_pFocusKey != nullptr) {
        const int nRow = m_oViewData->FindItemByKey(m_pFocusKey);
        if (nRow >= 0)
            lvItems->MakeVisible(nRow);
    }
    if ((AFlags & kIdleFocusRow) != 0) {
        const int nRow = lvItems->ItemIndex();
        // A focus outside the rows clears the remembered key, so a later rebuild has nothing to
        // scroll to.
        m_pFocusKey = nRow >= 0 && nRow < m_oViewData->GetCount() ? m_oViewData->GetKey(nRow) : nullptr;
    }
}

// ---- hints ----

void TfmCtrKeysPg::CellHintShow(int ARow, int AColumn, bool& VCanShow, THintInfo& VInfo)
{
    // Each early return leaves VCanShow and VInfo as the caller set them.
    if (ARow < 0 || ARow >= m_oViewData->GetCount())
        return;
    const TCtrKeyViewItem& r = m_oViewData->Item(ARow);
    const TFacKey* pFacKey = r.m_pKey2;
    // Description and holder both come from the facility key, so a row without one has no hint of
    // this kind.
    if (pFacKey == nullptr)
        return;
    // The decision goes by the column's tag, not by AColumn itself, which is only a position in
    // the table.
    const int nTag = ColumnTagAt(*lvItems, AColumn);
    if (nTag == int(C::ckciDescription)) {
        if (g_pAppSettings->m_fShowCommentHint && !pFacKey->Description().isEmpty())
            VCanShow = CellImageCommentHint(lvItems, ARow, AColumn, nTag, pFacKey->Description(), VInfo);
        return;
    }
    const TEmployee* pHolder = pFacKey->m_pEmployee;
    if (nTag != int(C::ckciPhoto) || !g_pAppSettings->m_fShowPhotoHint || pHolder == nullptr ||
        pHolder->Photo().isEmpty() || r.m_pKey == nullptr)
        return;
    // A holder without a name is shown by the photo's file name, so the first line of the hint is
    // not empty; the second line gives the key number in the controller's view format.
    const QString sName = pHolder->GetFullName().isEmpty() ? pHolder->Photo() : pHolder->GetFullName();
    const QString sText = sName + QStringLiteral("\r\n") +
                          tr("Key: %1").arg(r.m_pKey->m_rKeyNum.FormatNumDef(CtrInfo().m_pKeyViewFmt, QString()));
    VCanShow = CellImageHint(
        lvItems, ARow, AColumn, nTag, sText, [](QWidget* AParent) -> THintWindow* { return new TPhotoHint(AParent); },
        VInfo);
    // Set only once the hint is certain to show, so a refused hint leaves the previous path in
    // place.
    if (VCanShow && g_pApp != nullptr)
        g_sPhotoHintFile = g_pApp->GetFullPhotoPath(pHolder->Photo(), false);
}
