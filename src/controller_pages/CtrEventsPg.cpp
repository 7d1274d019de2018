/*
 * Reads stretches of a controller's event ring on request and shows the copy in a table, with the
 * rows at the ring's read and write indexes marked. A read is planned from the ring state, started
 * by StartRead and finished in ReadEventsDone, which hands the copied slots to ShowRingCopy. Row
 * changes pass through the view data's UpdateAllView, whose callback finds the marked rows again,
 * repaints the list and sets the actions. Init has to attach that callback and the view data
 * before the list can show rows. The copy is a snapshot, while the unread count follows the
 * controller's live indexes.
 */
#include "controller_pages/CtrEventsPg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "app/uAppVars.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uCtrEventPageKit.h"
#include "controller_pages/uSubPageActions.h"
#include "foundation/uAppSettings.h"
#include "foundation/uSheetTable.h"
#include "foundation/uTableExport.h"
#include "main_window/uMainActions.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesTableFiles.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uEventImages.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace {

using TEvPgAct = TMyActionKind;

} // namespace

// The last-key callback captures AOwner instead of this, because it is handed to the base class
// before m_rOwner is initialised.
TfmCtrEventsPg::TfmCtrEventsPg(TfmControllerPg& AOwner)
    : TCachedTableSubPage(AOwner,
                          {TMyTableId::mtiEvents, TMyToolbarId::mtbiCtrEvents, TAppFontElementId::afeTableEvents,
                           HelpContext::hcCtrEvents, 1},
                          [&AOwner](TToolEdit* AEdit) { AOwner.UpdateLastKeyEdit(AEdit); }),
      m_rOwner(AOwner)
{
    setObjectName(QStringLiteral("fmCtrEventsPg"));
    lvItems->setObjectName(QStringLiteral("lvEvents"));
    tbItems->setObjectName(QStringLiteral("tbEvents"));
    menuList->setObjectName(QStringLiteral("menuList"));
    m_oViewData = std::make_unique<TCtrEventViewData>(AOwner.CtrInfo());
    m_oImages = MakeEventImgs();
    // The list gets a plain pointer; the images stay owned by m_oImages and have to live as long
    // as the list draws with them.
    lvItems->SetSmallImages(m_oImages.get());
    lvItems->SetAltRowColor(TColor(0xE0F8F8)); // red 248, green 248, blue 224
    FollowTableKeys();
    // The two row numbers are read at paint time, so new marks need just a repaint. An invalid
    // colour means an unmarked row and leaves the brush as the list prepared it.
    lvItems->OnDrawItem = [this](TCustomListView*, const TListItem& AItem, const QRect&, TOwnerDrawState,
                                 TListCanvas& VCanvas) {
        const QColor c = EventRowMarkColor(EventRowMark(AItem.Index, m_nRdItemN, m_nWrItemN));
        if (c.isValid())
            VCanvas.BrushColor = c;
    };
    // The status bar is shared with other pages, so a selection change writes its count there only
    // while this page has the focus.
    connect(lvItems->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (IsFocusPage() && Host().StatusBarActive())
            ShowStatusBarCount();
    });
    CreateActions();
}

// FreeTable runs here because the members of this class, the images among them, are destroyed
// before the base class is.
TfmCtrEventsPg::~TfmCtrEventsPg()
{
    FreeTable();
}

void TfmCtrEventsPg::CreateActions()
{
    const TSubPageActions add(this);
    actEventsReadNew = add("actEventsReadNew", tr("Read new"), [this] { DoReadNewEvents(); });
    actEventsReadAll = add("actEventsReadAll", tr("Read all"), [this] { DoReadAllEvents(); });
    actEventsClear = add("actEventsClear", tr("Clear list"), [this] { DoClearList(); });
    actEventsRdIdx = add("actEventsRdIdx", tr("Go to read Index"), [this] { GotoIndexRow(false); });
    actEventsWrIdx = add("actEventsWrIdx", tr("Go to write index"), [this] { GotoIndexRow(true); });
    actExportEventsToCsv = add("actExportEventsToCsv", tr("Export to CSV..."), [this] { DoExportToCsv(); });
    actExportEventsToExcel = add("actExportEventsToExcel", tr("Export to Excel"), [this] { DoExportToSheet(true); });
    actExportEventsToOO = add("actExportEventsToOO", tr("Export to LibreOffice"), [this] { DoExportToSheet(false); });
    miEventsSettings = add("miEventsSettings", tr("Events settings..."), [this] { Host().ShowSettingsDlg(9, 0); });
    miEventsSettings->setIcon(TMainActions::NamedIcon(QStringLiteral("rSettings"), 16));

    menuList->addActions({actEventsRdIdx, actEventsWrIdx});
    menuList->addSeparator();
    QMenu* pExport = menuList->addMenu(tr("Export"));
    pExport->addActions({actExportEventsToCsv, actExportEventsToExcel, actExportEventsToOO});
    menuList->addSeparator();
    menuList->addAction(actEventsClear);
    // The host may have no such action; the menu is then built without it.
    if (QAction* pAll = Host().MainAction(TEvPgAct::maSelectAll))
        menuList->addAction(pAll);
    menuList->addSeparator();
    menuList->addAction(miEventsSettings);
    // Rows and indexes may have changed since the last update, so the states are set just before
    // the menu opens. The host's actions are updated too, as "Select all" belongs to the host.
    connect(menuList, &QMenu::aboutToShow, this, [this] {
        UpdateActions();
        Host().UpdateMainActions();
    });
}

// Without a controller the default state is returned. Both indexes come from one status copy, so
// they belong to the same moment.
TEvRingState TfmCtrEventsPg::RingState() const
{
    TEvRingState r;
    if (!m_rOwner.HasCtr())
        return r;
    const TCtrLink oLink = m_rOwner.Work().Link();
    r.nUnread = oLink.UnreadEventCount();
    const TCtrStatus st = oLink.Status();
    r.nWrIdx = st.nEvWrIdx;
    r.nRdIdx = st.nEvRdIdx;
    r.nRingSize = st.nRingLen;
    return r;
}

bool TfmCtrEventsPg::CanRead() const
{
    return m_rOwner.Work().CtrEnabled();
}

// Differing indexes mean unread events: write 120 and read 100 enable the command, 120 and 120 do
// not. Whether the indexes are known at all is asked later, in DoReadNewEvents, which can tell the
// user.
bool TfmCtrEventsPg::CanReadNew() const
{
    if (!CanRead())
        return false;
    const TEvRingState s = RingState();
    return s.nWrIdx != s.nRdIdx;
}

void TfmCtrEventsPg::UpdateActions()
{
    const bool fRows = HasRows();
    actEventsReadNew->setEnabled(CanReadNew());
    actEventsReadAll->setEnabled(CanRead());
    actEventsClear->setEnabled(fRows);
    // RowShown also rejects a row number beyond the present list: with 20 rows it accepts 0 to 19,
    // and -1 stands for no marked row.
    actEventsRdIdx->setEnabled(RowShown(m_nRdItemN));
    actEventsWrIdx->setEnabled(RowShown(m_nWrItemN));
    actExportEventsToCsv->setEnabled(fRows);
    actExportEventsToExcel->setEnabled(fRows);
    actExportEventsToOO->setEnabled(fRows);
    miEventsSettings->setEnabled(Host().CanShowSettingsDlg());
}

int TfmCtrEventsPg::SelectedCount() const
{
    return int(lvItems->selectionModel()->selectedRows().size());
}

// ---- ICtrDocTab ----

void TfmCtrEventsPg::Init()
{
    // The callback is set before the view data is attached, so an update made from then on also
    // refreshes the marks and the actions.
    m_oViewData->OnUpdateAllView = [this](TVirtualListViewData*) { EventsViewUpdateAllView(); };
    lvItems->SetViewData(m_oViewData.get());
    m_oViewData->m_aEvents.clear();
    InitTable([](TMyListViewEditor*, bool, bool, int, int, TMLVEditType&) { return -1; },
              [](TMyListViewEditor*, bool) {});
    // The rows keep ring order: header clicks sort nothing here.
    UpdateNoSortHeader(false);
    UpdateNewEvCount();
}

void TfmCtrEventsPg::Save()
{
    // FTabInit is set by the first showEvent. A page that was never shown has not had its columns
    // fitted, so its column state is not stored.
    if (FTabInit)
        m_oViewData->UpdateColumnState(lvItems, true);
}

void TfmCtrEventsPg::OnPageClose(bool ASave, bool)
{
    if (ASave)
        Save();
    // The columns are saved above, before the copy is dropped and the emptied list is shown.
    m_oViewData->m_aEvents.clear();
    m_oViewData->UpdateAllView();
}

void TfmCtrEventsPg::OnAppSettingsChange()
{
    using F = TAppSettings::TAppSetUFlag;
    const auto& f = g_pAppSettings->U().m_nFlags;
    // A change of the quick-search options can alter the rows only while a search text is entered;
    // otherwise the rebuild is spared.
    if (f.Contains(F::asufQSPanel) && !SearchText().isEmpty())
        RefreshRows();
    TableSettingsChanged();
    UpdateNoSortHeader(false);
}

void TfmCtrEventsPg::OnCtrInfoChange(TCtrIUFlags AUpdates)
{
    if (AUpdates.Contains(TCtrIUFlag::ciufKeyViewFmt))
        RefreshRows();
}

void TfmCtrEventsPg::OnCtrNotify(TCtrNotifs AMsgs)
{
    // The key panel exists only if the tool bar has one, hence the check of the pointer.
    if (AMsgs.Contains(TCtrNotification::ctrnLastKeyNum))
        if (TLastKeyPanel* pKeys = ToolBarHlpr().KeyPanel())
            m_rOwner.UpdateLastKeyEdit(pKeys->Edit());
    // The count follows the controller's indexes, which also move without new events being fetched.
    if (AMsgs.Contains(TCtrNotification::ctrnNewEvents) || AMsgs.Contains(TCtrNotification::ctrnConnectChanged) ||
        AMsgs.Contains(TCtrNotification::ctrnEventIdxsChanged))
        UpdateNewEvCount();
}

// True means that the action belongs to this page, even if its condition fails and nothing is
// done. The conditions are tested here again, so a call does not rely on an earlier
// MyActionUpdate.
bool TfmCtrEventsPg::MyActionExecute(TMyActionKind AType)
{
    switch (AType) {
    case TEvPgAct::maFileExport:
        if (HasRows())
            DoExportToCsv();
        return true;
    case TEvPgAct::maEditClear:
        // This asks the copy, not the shown rows: with 50 events copied and all of them filtered
        // out, HasRows() is false but there is still something to clear.
        if (!m_oViewData->m_aEvents.empty())
            DoClearList();
        return true;
    case TEvPgAct::maSelectAll:
        lvItems->selectAll();
        return true;
    case TEvPgAct::maQuickSearch:
        return ToolBarHlpr().TryGotoSearchPanel();
    case TEvPgAct::maCtrLastKey:
        return ToolBarHlpr().TryGotoLastKeyEdit();
    case TEvPgAct::maCtrRead:
        if (CanRead())
            DoReadAllEvents();
        return true;
    case TEvPgAct::maCtrReadChanges:
    case TEvPgAct::maCtrReadNewEvents:
        if (CanReadNew())
            DoReadNewEvents();
        return true;
    case TEvPgAct::maCtrPosRead:
        if (RowShown(m_nRdItemN))
            GotoIndexRow(false);
        return true;
    case TEvPgAct::maCtrPosWrite:
        if (RowShown(m_nWrItemN))
            GotoIndexRow(true);
        return true;
    default:
        return false;
    }
}

// Uses the same conditions as MyActionExecute. Quick search and last key are not handled here, so
// false leaves their state to the caller.
bool TfmCtrEventsPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    switch (AType) {
    case TEvPgAct::maFileExport:
    case TEvPgAct::maSelectAll:
        AAction->setEnabled(HasRows());
        return true;
    case TEvPgAct::maEditClear:
        AAction->setEnabled(!m_oViewData->m_aEvents.empty());
        return true;
    case TEvPgAct::maCtrRead:
        AAction->setEnabled(CanRead());
        return true;
    case TEvPgAct::maCtrReadChanges:
    case TEvPgAct::maCtrReadNewEvents:
        AAction->setEnabled(CanReadNew());
        return true;
    case TEvPgAct::maCtrPosRead:
        AAction->setEnabled(RowShown(m_nRdItemN));
        return true;
    case TEvPgAct::maCtrPosWrite:
        AAction->setEnabled(RowShown(m_nWrItemN));
        return true;
    default:
        return false;
    }
}

bool TfmCtrEventsPg::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    if (AType != TMyToolType::mtExport)
        return false;
    FillEventsExportMenu(AMenu, actExportEventsToCsv, actExportEventsToExcel, actExportEventsToOO);
    // The menu holds the page's own export actions, so setting their state here is enough to make
    // the filled menu right.
    UpdateActions();
    return true;
}

bool TfmCtrEventsPg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    const int nRow = lvItems->ItemIndex();
    // Without a current row, or with one outside the list, there is no event to take a value from.
    if (!RowShown(nRow) || g_pAppVarMngr == nullptr)
        return false;
    int32_t nIdx = -1;
    const TCtrEvent& rEvent = m_oViewData->GetEventInfo(nRow, &nIdx);
    return g_pAppVarMngr->TryGetAppVarValueForCtrEvent(AVar, m_rOwner.CtrInfo(), rEvent, nIdx, VValue);
}

// ---- reading ----

bool TfmCtrEventsPg::DoReadNewEvents()
{
    const TEvRingState s = RingState();
    if (!m_rOwner.HasCtr())
        return false;
    // Unknown indexes give no stretch to read, and the user is told so; an empty plan below ends
    // silently.
    if (!EvIndexesKnown(s)) {
        AppMsgBox(tr("Incorrect event pointers"), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        return false;
    }
    const std::optional<TEvRingRead> oRead = PlanReadNew(s);
    if (!oRead)
        return false;
    StartRead(*oRead);
    return true;
}

bool TfmCtrEventsPg::DoReadAllEvents()
{
    if (!m_rOwner.HasCtr())
        return false;
    const std::optional<TEvRingRead> oRead = PlanReadAll(RingState());
    if (!oRead)
        return false;
    StartRead(*oRead);
    return true;
}

void TfmCtrEventsPg::StartRead(const TEvRingRead& ARead)
{
    Guarded([&] {
        TCtrTabWork& rWork = m_rOwner.Work();
        // Earlier event reads are broken off first, so that a late result does not replace the one
        // asked for now.
        rWork.BreakCmdByKind(TCtrTabWork::TCmdKind::cReadEvents);
        // The page may be closed before the command ends. The guarded pointer shows that, and the
        // handler is then removed through rWork, which has to outlive the command. Index and count
        // are copied into the handler, because ARead refers to a local of the caller.
        const QPointer<TfmCtrEventsPg> pSelf(this);
        rWork.ReadEvents(ARead.nIdx, ARead.nCount, ARead.fUpdateRdIdx,
                         [pSelf, &rWork, nIdx = ARead.nIdx, nCount = ARead.nCount](TCvtAppCmd* ACmd) {
                             if (pSelf)
                                 pSelf->ReadEventsDone(ACmd, nIdx, nCount);
                             else
                                 rWork.RemoveCmdHandler(ACmd);
                         });
    });
}

void TfmCtrEventsPg::ReadEventsDone(TCvtAppCmd* ACmd, int32_t AStart, int32_t ACount)
{
    // The status is taken before the handler is removed, since ACmd is not to be used after that.
    const HRESULT nStatus = ACmd->m_hrStatus;
    m_rOwner.Work().RemoveCmdHandler(ACmd);
    // A negative HRESULT is a failure; 0 and positive values pass. On failure or without a
    // controller the earlier copy stays on view.
    if (nStatus < 0 || !m_rOwner.HasCtr())
        return;
    TCtrRingCopy c = m_rOwner.Work().Link().CopyEvents(AStart, ACount);
    ShowRingCopy(std::move(c.aEvents), c.nStart, c.nEvWrIdx, c.nEvRdIdx);
    // A read may have moved the controller's read index, so the unread count is asked again.
    UpdateNewEvCount();
}

void TfmCtrEventsPg::ShowRingCopy(std::vector<TCtrEvent> AEvents, int32_t AStart, int32_t AWrIdx, int32_t ARdIdx)
{
    // The start, the events and both indexes are stored before RefreshRows, because the callback
    // it triggers looks up the marked rows from them.
    m_oViewData->m_nStartCtrIdx = AStart;
    m_oViewData->m_aEvents = std::move(AEvents);
    m_nCurrWrEvIdx = AWrIdx;
    m_nCurrRdEvIdx = ARdIdx;
    RefreshRows();
    FitLastColumn();
}

void TfmCtrEventsPg::UpdateNewEvCount()
{
    const int32_t n = m_rOwner.Work().Link().UnreadEventCount();
    // The caption in use goes in, an earlier count included, and comes back with the new number.
    actEventsReadNew->setText(ReadNewCaption(actEventsReadNew->text(), n));
    const int nTool = TMyToolBarHlpr::FindToolByType(tbItems, TMyToolType::mtCtrReadNewEvents);
    // The cast gives null for a missing widget or one of another type; then the action alone
    // carries the count.
    if (auto* pButton = qobject_cast<QToolButton*>(TMyToolBarHlpr::ToolWidget(tbItems, nTool)))
        pButton->setText(ReadNewCaption(pButton->text(), n));
    UpdateActions();
}

void TfmCtrEventsPg::DoClearList()
{
    m_oViewData->m_aEvents.clear();
    RefreshRows();
}

void TfmCtrEventsPg::RefreshRows()
{
    m_oViewData->UpdateAllView();
}

void TfmCtrEventsPg::EventsViewUpdateAllView()
{
    // The marked rows are found before the list is repainted, as painting uses them, and before
    // UpdateActions, which enables the two jumps by them.
    m_nWrItemN = m_oViewData->FindItemByEventIdx(m_nCurrWrEvIdx);
    m_nRdItemN = m_oViewData->FindItemByEventIdx(m_nCurrRdEvIdx);
    lvItems->UpdateView();
    if (IsFocusPage() && Host().StatusBarActive())
        ShowStatusBarCount();
    UpdateActions();
}

void TfmCtrEventsPg::GotoIndexRow(bool AWrite)
{
    const int nRow = AWrite ? m_nWrItemN : m_nRdItemN;
    if (!RowShown(nRow))
        return;
    // Cleared first, so that the jump replaces the earlier selection and does not add to it.
    lvItems->clearSelection();
    ListViewSelectAndCenter(lvItems, nRow, true);
}

// ---- exports ----

bool TfmCtrEventsPg::DoExportToCsv()
{
    return ExportEventsToCsv(this, [this](TBTableExport& AExporter, const QString& AFile) {
        // The two row numbers go along so that the file can mark the same rows as the list.
        ExportEventRows(*m_oViewData, ShownColumnTags(), AExporter, AFile, m_nRdItemN, m_nWrItemN,
                        &EventsExportProgress);
    });
}

void TfmCtrEventsPg::DoExportToSheet(bool AExcel, const QString& AFileName)
{
    ExportEventsToSheet(
        AExcel, AFileName,
        [this](TBTableExport& AExporter, const QString& AFile) {
            ExportEventRows(*m_oViewData, ShownColumnTags(), AExporter, AFile, m_nRdItemN, m_nWrItemN,
                            &EventsExportProgress);
        },
        [this](TSheetTableExport& AExport) {
            // The workbooks take the alignments of the table's columns.
            std::vector<int> aOrder;
            // Alignments are added in the order in which the columns are shown: an order of 2, 0,
            // 1 puts the alignment of column 2 first.
            ListViewGetColumnOrder(lvItems, aOrder);
            for (int n : aOrder)
                AExport.m_aColAlign.push_back(lvItems->Column(n).m_nAlign);
        });
}

// ---- the view ----

void TfmCtrEventsPg::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // Font and column fitting are done once, at the first show; from then on Save may store the
    // columns.
    if (!FTabInit) {
        Host().UpdateCtrlFont(TAppFontElementId::afeTableEvents, lvItems);
        FitLastColumn();
        FTabInit = true;
    }
    UpdateNewEvCount();
}
