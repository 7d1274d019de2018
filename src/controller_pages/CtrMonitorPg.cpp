/*
 * Shows the live event list of one controller tab, with its exports, door commands, quick search
 * and photo verification window. Notifications from the controller make the monitor collect new
 * entries and report how many came in. That count then drives the redraw, the tasks tied to events
 * and the photo window. Entries belong to the monitor, and the view data points at them and feeds
 * the list control. Init must run before the page is used, because many methods use the view data
 * unchecked. A redraw wanted while another sub-page is current is put off with a flag until the
 * page is shown.
 */
#include "controller_pages/CtrMonitorPg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "app/uAppVars.h"
#include "app/uTaskScheduler.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uCtrEventPageKit.h"
#include "controller_pages/uCtrEventTexts.h"
#include "controller_pages/uSubPageActions.h"
#include "foundation/uAppSettings.h"
#include "foundation/uSheetTable.h"
#include "foundation/uTableExport.h"
#include "main_window/uMainActions.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesTableFiles.h"
#include "task_pages/uTaskDlg.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uEventImages.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const std::vector<const char*>& EvMonSearchColumnNames()
{
    // QT_TRANSLATE_NOOP only marks the texts for translation and leaves them in the source
    // language, so whoever displays them has to translate them in the TCtrEventViewData context.
    // The vector is static because the function returns a reference to it.
    static const std::vector<const char*> s_aNames = {
        QT_TRANSLATE_NOOP("TCtrEventViewData", "#"),      QT_TRANSLATE_NOOP("TCtrEventViewData", "Date"),
        QT_TRANSLATE_NOOP("TCtrEventViewData", "Direct"), QT_TRANSLATE_NOOP("TCtrEventViewData", "Event"),
        QT_TRANSLATE_NOOP("TCtrEventViewData", "Key"),    QT_TRANSLATE_NOOP("TCtrEventViewData", "Employee")};
    return s_aNames;
}

} // namespace

// The controls come first because CreateActions fills menuList, which CreateControls makes.
TfmCtrMonitorPg::TfmCtrMonitorPg(TfmControllerPg& AOwner) : m_rOwner(AOwner)
{
    CreateControls();
    CreateActions();
}

TfmCtrMonitorPg::~TfmCtrMonitorPg()
{
    // The window was given this page through SetMonitorPage, so it goes while the page is still
    // whole. If no window is open, delete gets null and does nothing.
    delete m_oPVWindow.data();
    // The table goes before the view data it shows.
    if (lvMonEvents != nullptr)
        lvMonEvents->SetViewData(nullptr);
    // Deleted here by hand because Qt would delete this child in the base destructor, after the
    // page's own members, such as the images the list points at, are gone. The exchange sets the
    // field to null before the deletion starts.
    delete std::exchange(lvMonEvents, nullptr);
}

IPageHost& TfmCtrMonitorPg::Host() const
{
    return m_rOwner.PageHost();
}

bool TfmCtrMonitorPg::IsPageFocused() const
{
    return m_rOwner.IsFocusPage(this);
}

void TfmCtrMonitorPg::CreateControls()
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    lvMonEvents = new TListView(this);
    lvMonEvents->setObjectName(QStringLiteral("lvMonEvents"));
    lvMonEvents->SetAltRowColor(TColor(0xF8E0F8)); // red 0xF8, green 0xE0, blue 0xF8
    lvMonEvents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvMonEvents->setContextMenuPolicy(Qt::CustomContextMenu);
    lvMonEvents->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    lvMonEvents->header()->setSectionsClickable(false);
    // Routes the list's key presses through eventFilter, which handles F5 and Ctrl+A.
    lvMonEvents->installEventFilter(this);
    pLayout->addWidget(lvMonEvents, 1);
    tbMonitor = new TMyToolBar(this);
    tbMonitor->setObjectName(QStringLiteral("tbMonitor"));
    tbMonitor->SetAlignBottom(true);
    pLayout->addWidget(tbMonitor);
    menuList = new QMenu(this);
    m_oTbHlpr = std::make_unique<TMyToolBarHlpr>();
    m_oImages = MakeEventImgs();
    // The list gets a plain pointer, so m_oImages has to outlive it.
    lvMonEvents->SetSmallImages(m_oImages.get());

    connect(lvMonEvents, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        // Enabled states are refreshed just before the menu opens, so they match the rows and the
        // controller state of that moment.
        UpdateActions();
        menuList->popup(lvMonEvents->viewport()->mapToGlobal(APos));
    });
    connect(lvMonEvents->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        const TListColumns columns = lvMonEvents->GetColumns();
        Host().ShowColumnsMenu(TMyTableId::mtiEvMonitor, lvMonEvents->header()->mapToGlobal(APos), &columns, false);
    });
    connect(lvMonEvents->header(), &QHeaderView::sectionMoved, this, [this] { ColumnDragged(); });
    // This connects to the selection model the list has now. Giving the list another Qt model
    // would bring a new selection model, and the status bar would no longer follow the selection.
    connect(lvMonEvents->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (IsPageFocused() && Host().StatusBarActive())
            UpdateMainStatusBar();
    });
    connect(tbMonitor, &TMyToolBar::ContextMenuAt, this,
            [this](const QPoint& AGlobalPos) { Host().ShowToolbarMenu(TMyToolbarId::mtbiCtrMonitor, AGlobalPos); });
    connect(tbMonitor, &TMyToolBar::DoubleClicked, this,
            [this] { Host().ShowToolbarDlg(TMyToolbarId::mtbiCtrMonitor); });
}

void TfmCtrMonitorPg::CreateActions()
{
    const TSubPageActions add(this);
    actExpMonEvToCsv = add(QStringLiteral("actExpMonEvToCsv"), tr("Export to CSV..."), [this] { DoExportToCsv(); });
    actExpMonEvToExcel =
        add(QStringLiteral("actExpMonEvToExcel"), tr("Export to Excel"), [this] { DoExportToSheet(true); });
    actExpMonEvToOO =
        add(QStringLiteral("actExpMonEvToOO"), tr("Export to LibreOffice"), [this] { DoExportToSheet(false); });
    miClearList = add(QStringLiteral("miClearList"), tr("Clear List"), [this] { DoClearMonEvents(); });
    // The argument of DoOpenDoor picks the door: false is the entry, true the exit.
    actLockOpen1 = add(QStringLiteral("actLockOpen1"), tr("Open entry"), [this] { m_rOwner.Work().DoOpenDoor(false); });
    actLockOpen2 = add(QStringLiteral("actLockOpen2"), tr("Open exit"), [this] { m_rOwner.Work().DoOpenDoor(true); });
    actPhotoVerif = add(QStringLiteral("actPhotoVerif"), tr("Photo verification"), [this] { ShowPhotoVerification(); });
    actPVSettings = add(QStringLiteral("actPVSettings"), tr("Photo verification settings..."),
                        [this] { Host().ShowSettingsDlg(11, 0); });
    actPVSettings->setIcon(TMainActions::NamedIcon(QStringLiteral("rSettings"), 16));

    QMenu* pExport = menuList->addMenu(tr("Export"));
    pExport->addActions({actExpMonEvToCsv, actExpMonEvToExcel, actExpMonEvToOO});
    menuList->addSeparator();
    menuList->addAction(miClearList);
    // A main action the host does not provide comes back as null and is left out of the menu.
    if (QAction* pAll = Host().MainAction(TMyActionKind::maSelectAll))
        menuList->addAction(pAll);
    menuList->addSeparator();
    menuList->addActions({actLockOpen1, actLockOpen2});
    menuList->addSeparator();
    if (QAction* pAddTask = Host().MainAction(TMyActionKind::maAddTask))
        menuList->addAction(pAddTask);
    menuList->addSeparator();
    menuList->addAction(actPVSettings);
}

// Exports and clearing depend on shown rows, the door commands on the controller being enabled.
// The host's main actions are refreshed at the end because they depend on the same state.
void TfmCtrMonitorPg::UpdateActions()
{
    const bool fRows = HasRows();
    const bool fDoors = m_rOwner.Work().CtrEnabled();
    actExpMonEvToCsv->setEnabled(fRows);
    actExpMonEvToExcel->setEnabled(fRows);
    actExpMonEvToOO->setEnabled(fRows);
    miClearList->setEnabled(fRows);
    actLockOpen1->setEnabled(fDoors);
    actLockOpen2->setEnabled(fDoors);
    actPhotoVerif->setEnabled(true);
    actPVSettings->setEnabled(Host().CanShowSettingsDlg());
    Host().UpdateMainActions();
}

bool TfmCtrMonitorPg::HasRows() const
{
    // The view data does not exist until Init, so a missing one counts as no rows.
    return m_oViewData && m_oViewData->GetCount() > 0;
}

int TfmCtrMonitorPg::SelectedCount() const
{
    return int(lvMonEvents->selectionModel()->selectedRows().size());
}

// ---- ICtrDocTab ----

void TfmCtrMonitorPg::Init()
{
    setProperty("helpContext", HelpContext::hcCtrEventMonitor);
    m_oMonitor.SetConnectStatus(TConnectionStatus::csDisconnected);
    // -1 means that no read position is known yet. CtrNotify_ConnectChanged looks for this value
    // and replaces it once the controller is connected.
    m_oMonitor.SetEvMonReadIdx(-1);
    m_oViewData = std::make_unique<TCtrEvMonViewData>(m_rOwner.CtrInfo());
    // The view data keeps a pointer to the monitor's own list, so rows added, trimmed or cleared
    // there are what the view reads, and UpdateView has to follow such a change.
    m_oViewData->SetList(&m_oMonitor.Entries());
    m_oViewData->OnUpdateAllView = [this](TVirtualListViewData*) { EvMonViewUpdateAllView(); };
    lvMonEvents->SetViewData(m_oViewData.get());
    // Needs the view data made above: InitSearchPanel returns at once without it, which would
    // leave the panel with no columns or handlers.
    ApplyToolBarSettings();
    m_fNeedUpdView = true;
    // False applies the stored column state to the list, true stores the list's current state.
    m_oViewData->UpdateColumnState(lvMonEvents, false);
    UpdateEvMonEnabled();
}

void TfmCtrMonitorPg::Save()
{
    // FTabInit is set at the first show, after the columns were fitted. A page that was not shown
    // has no column layout of the user's to store.
    if (FTabInit)
        m_oViewData->UpdateColumnState(lvMonEvents, true);
}

void TfmCtrMonitorPg::OnPageClose(bool ASave, bool)
{
    // The photo window is closed whether or not the page saves, since it works through this page.
    delete m_oPVWindow.data();
    if (ASave)
        Save();
}

void TfmCtrMonitorPg::OnAppSettingsChange()
{
    using F = TAppSettings::TAppSetUFlag;
    // U() tells which settings changed, and the blocks below act on just those parts.
    const auto& u = g_pAppSettings->U();
    if (u.m_nFlags.Contains(F::asufEventMon)) {
        // A lower row limit takes effect at once instead of waiting for the next event.
        m_oMonitor.Trim(g_pAppSettings->m_nMaxEvMonRows);
        // A count of 0 asks for the redraw alone: ProcessNewEvent returns before the tasks and the
        // photo window.
        ProcessNewEvent(0);
    }
    if (u.m_nFlags.Contains(F::asufQSPanel) && !m_oViewData->SearchText().isEmpty())
        UpdateView();
    if (u.m_nTables.Contains(TMyTableId::mtiEvMonitor)) {
        m_fNeedUpdView = false;
        m_oViewData->UpdateColumnState(lvMonEvents, false);
    }
    if (u.m_nFlags.Contains(F::asufFonts))
        Host().UpdateCtrlFont(TAppFontElementId::afeTableEventMonitor, lvMonEvents);
    if (u.m_nTBs.Contains(TMyToolbarId::mtbiCtrMonitor))
        ApplyToolBarSettings();
    tbMonitor->SetShowHints(g_pAppSettings->m_fShowToolbarHint);
}

void TfmCtrMonitorPg::OnCtrInfoChange(TCtrIUFlags AUpdates)
{
    if (AUpdates.Contains(TCtrIUFlag::ciufEvMonEnable))
        UpdateEvMonEnabled();
    // The key format changes the text of rows already listed, so they have to be drawn again.
    if (AUpdates.Contains(TCtrIUFlag::ciufKeyViewFmt))
        UpdateView();
}

void TfmCtrMonitorPg::OnCtrNotify(TCtrNotifs AMsgs)
{
    // The connection change is handled before new events. When one call carries both, the read
    // index is set before NewEvents fetches anything.
    if (AMsgs.Contains(TCtrNotification::ctrnConnectChanged))
        CtrNotify_ConnectChanged();
    if (AMsgs.Contains(TCtrNotification::ctrnLastKeyNum))
        LastKeyNumChanged();
    if (AMsgs.Contains(TCtrNotification::ctrnNewEvents))
        NewEvents();
}

void TfmCtrMonitorPg::OnPgNotify(TCtrPgNotifMsg AMsg)
{
    // With the handle gone the status is set directly. ConnectChanged is not called, so no new
    // rows are processed here.
    if (AMsg == TCtrPgNotifMsg::cpnmCtrHOpenState && m_rOwner.Work().CtrH() == nullptr)
        m_oMonitor.SetConnectStatus(TConnectionStatus::csDisconnected);
}

// True means the command was handled here, even when there was nothing to do, as with an export of
// an empty list. The two search and last-key commands pass on the helper's answer instead.
bool TfmCtrMonitorPg::MyActionExecute(TMyActionKind AType)
{
    using A = TMyActionKind;
    switch (AType) {
    case A::maFileExport:
        if (HasRows())
            DoExportToCsv();
        return true;
    case A::maEditClear:
        if (m_oMonitor.Count() > 0)
            DoClearMonEvents();
        return true;
    case A::maSelectAll:
        lvMonEvents->selectAll();
        return true;
    case A::maPrimaryCheckbox:
        TogglePrimaryCheckbox();
        return true;
    case A::maAddTask:
        DoAddTask();
        return true;
    case A::maQuickSearch:
        return m_oTbHlpr->TryGotoSearchPanel();
    case A::maCtrLastKey:
        return m_oTbHlpr->TryGotoLastKeyEdit();
    default:
        return false;
    }
}

bool TfmCtrMonitorPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    using A = TMyActionKind;
    switch (AType) {
    case A::maFileExport:
    case A::maSelectAll:
        AAction->setEnabled(HasRows());
        return true;
    case A::maEditClear:
        AAction->setEnabled(m_oMonitor.Count() > 0);
        return true;
    case A::maPrimaryCheckbox:
        // The check mark shows the controller record's monitoring switch, the same one
        // TogglePrimaryCheckbox reverses.
        ShowPrimaryCheckbox(AAction, m_rOwner.CtrInfo()->EventMonitor());
        return true;
    default:
        return false;
    }
}

bool TfmCtrMonitorPg::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    // Only the export tool has a menu here; false tells the caller that nothing was filled in.
    if (AType != TMyToolType::mtExport)
        return false;
    FillEventsExportMenu(AMenu, actExpMonEvToCsv, actExpMonEvToExcel, actExpMonEvToOO);
    UpdateActions();
    return true;
}

void TfmCtrMonitorPg::UpdateMainStatusBar()
{
    Host().SetStatusBarItemCount(SelectedCount(), m_oViewData->GetCount());
}

bool TfmCtrMonitorPg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    // Not every row is a controller event, so AsCtrEvent may give null. The checks in the return
    // stop before a null is used, and the method then returns false without writing VValue itself.
    const TMonEvent* pEntry = m_oViewData->GetEvent(lvMonEvents->ItemIndex());
    const TMonCtrEvent* pEvent = pEntry != nullptr ? AsCtrEvent(*pEntry) : nullptr;
    return pEvent != nullptr && g_pAppVarMngr != nullptr &&
           g_pAppVarMngr->TryGetAppVarValueForCtrEvent(AVar, m_rOwner.CtrInfo(), pEvent->m_rInfo, pEvent->m_nEventPos,
                                                       VValue);
}

// ---- the monitor's work ----

void TfmCtrMonitorPg::NewEvents()
{
    TCtrInfo* pCtrI = m_rOwner.CtrInfo();
    // With monitoring off or no controller, nothing is fetched and the read index stays where it
    // is.
    if (!pCtrI->EventMonitor() || !m_rOwner.HasCtr())
        return;
    // Returns how many entries were added; the row limit from the settings is passed along to keep
    // the list bounded.
    const int n = m_oMonitor.NewEvents(m_rOwner.Work().Link(), g_pAppSettings->m_nMaxEvMonRows, Now());
    if (n > 0)
        ProcessNewEvent(n);
}

void TfmCtrMonitorPg::CtrNotify_ConnectChanged()
{
    if (!m_rOwner.HasCtr())
        return;
    const TCtrLink oLink = m_rOwner.Work().Link();
    bool fAfterError = false;
    const TConnectionStatus nStatus = oLink.ConnectionStatus(&fAfterError);
    // The monitor decides whether the change deserves rows of its own. They go through
    // ProcessNewEvent just like fetched events.
    const int n = m_oMonitor.ConnectChanged(nStatus, fAfterError, m_rOwner.CtrInfo()->EventMonitor(), Now());
    if (n > 0)
        ProcessNewEvent(n);
    // The first connection starts reading at the controller's current write index, so events
    // stored earlier do not appear as new. For example, with a write index of 120 the read index
    // goes from -1 to 120. A later reconnect finds 120 or more, not -1, and leaves it alone.
    if (nStatus == TConnectionStatus::csConnected && m_oMonitor.EvMonReadIdx() == -1)
        m_oMonitor.SetEvMonReadIdx(oLink.Status().nEvWrIdx);
}

// ACount is the number of entries just added. With 3 new events and another sub-page current, the
// redraw is only flagged, yet the tasks run for those 3 and the photo window hears of them. So
// reactions to events do not depend on the page being visible.
void TfmCtrMonitorPg::ProcessNewEvent(int ACount)
{
    if (m_rOwner.Pages().CurrPageN() == int(TCtrPageN::cpMonitor))
        UpdateView();
    else
        m_fNeedUpdView = true;
    if (ACount <= 0)
        return;
    if (g_pTaskScheduler != nullptr)
        DoEventActions(m_oMonitor.Events(), ACount, m_rOwner.CtrInfo(), *g_pTaskScheduler);
    // Opening comes before the NewEvents call below, so a window opened for this batch also
    // receives it.
    if (m_oPVWindow == nullptr && PVAutoOpenWanted(m_oMonitor.Events(), ACount, *g_pAppSettings))
        ShowPhotoVerification();
    if (m_oPVWindow != nullptr)
        m_oPVWindow->NewEvents(ACount);
}

void TfmCtrMonitorPg::UpdateEvMonEnabled()
{
    if (!m_rOwner.HasCtr() || !m_rOwner.CtrInfo()->EventMonitor())
        return;
    // Moves the read position to the controller's write index when monitoring is on, so events
    // that came while it was off are skipped.
    m_oMonitor.SetEvMonReadIdx(m_rOwner.Work().Link().StartFetchAtWriteIdx());
}

void TfmCtrMonitorPg::TogglePrimaryCheckbox()
{
    DoEnableMonEvents(!m_rOwner.CtrInfo()->EventMonitor());
}

void TfmCtrMonitorPg::DoEnableMonEvents(bool AEnable)
{
    // The list is emptied before the switch, so it stays empty even if EnableEventMonitor throws
    // and the error is shown.
    m_oMonitor.Clear();
    UpdateView();
    try {
        m_rOwner.CtrInfo()->EnableEventMonitor(AEnable);
    } catch (...) {
        ShowAppException(std::current_exception());
    }
}

void TfmCtrMonitorPg::DoClearMonEvents()
{
    m_oMonitor.Clear();
    UpdateView();
}

void TfmCtrMonitorPg::UpdateView()
{
    // Cleared first, because this redraw settles whatever was put off. The list itself is
    // refreshed by the OnUpdateAllView handler set in Init.
    m_fNeedUpdView = false;
    m_oViewData->UpdateAllView();
}

void TfmCtrMonitorPg::EvMonViewUpdateAllView()
{
    lvMonEvents->UpdateView();
    // The status bar is shared with other pages, so the row counts are written there only while
    // this page has the focus.
    if (IsPageFocused() && Host().StatusBarActive())
        UpdateMainStatusBar();
}

bool TfmCtrMonitorPg::DoAddTask()
{
    std::vector<const TMonEvent*> aRows;
    // The search starts before the first row at -1, and ListViewNextSelected moves i to the next
    // selected row until it returns false. With no selection aRows stays empty and the dialog
    // still opens.
    for (int i = -1; ListViewNextSelected(lvMonEvents, i);)
        if (const TMonEvent* p = m_oViewData->GetEvent(i))
            aRows.push_back(p);
    TCtrInfo* pCtrI = m_rOwner.CtrInfo();
    const TTask* pTask = ExecNewTaskDlg(Host(), Host().DialogParent(this), [&](TTaskDlgData& AData) {
        AData.m_nParams = {TTaskDlgData::TParamId::piEnabled};
        AData.m_fEnabled = true;
        PrepareTaskFromEntries(aRows, pCtrI, AData.m_oTriggers, AData.m_oActions);
    });
    return pTask != nullptr;
}

// ---- photo verification and the tray ----

void TfmCtrMonitorPg::TrayMsgClick()
{
    m_rOwner.SelectPage(int(TCtrPageN::cpMonitor));
}

void TfmCtrMonitorPg::ShowPhotoVerification()
{
    // There is at most one window for the page. A second request brings the existing one to the
    // front.
    if (m_oPVWindow == nullptr) {
        auto* pWnd = new TfmPhotoVerificationDlg(Host().DialogParent(this));
        pWnd->SetMonitorPage(this);
        // Closed by the user or by its timer: the page lets it go at once, and it goes once its closing
        // is over.
        connect(pWnd, &QDialog::finished, this, [this, pWnd] {
            // Compared first, so that a late signal from an old window cannot drop the pointer to
            // a newer one.
            if (m_oPVWindow == pWnd)
                m_oPVWindow = nullptr;
            // The window is still emitting its signal at this point, so deleting it directly would
            // destroy it under its own running code.
            pWnd->deleteLater();
        });
        m_oPVWindow = pWnd;
    }
    // show() alone leaves a minimized window minimized.
    if (m_oPVWindow->isMinimized())
        m_oPVWindow->showNormal();
    m_oPVWindow->show();
    m_oPVWindow->raise();
}

TCtrInfo* TfmCtrMonitorPg::PVCtrInfo() const
{
    return m_rOwner.CtrInfo();
}

TCtrLink TfmCtrMonitorPg::PVLink() const
{
    return m_rOwner.Work().Link();
}

bool TfmCtrMonitorPg::PVCtrOn() const
{
    return m_rOwner.Work().CtrEnabled();
}

void TfmCtrMonitorPg::PVOpenDoor(bool AExit)
{
    m_rOwner.Work().DoOpenDoor(AExit);
}

void TfmCtrMonitorPg::StartWriteKeys(const TCtrParamItems& AKeyCells)
{
    m_rOwner.Work().SyncKeys(true, &AKeyCells);
}

// ---- exports ----

std::vector<int> TfmCtrMonitorPg::ShownColumnTags() const
{
    std::vector<int> a;
    std::vector<int> aOrder;
    // The order holds column indexes as displayed, and the loop turns them into tags. An order of
    // 2, 0, 1 gives the tags of columns 2, 0 and 1, so an export follows the columns as the user
    // dragged them.
    ListViewGetColumnOrder(lvMonEvents, aOrder);
    for (int n : aOrder)
        a.push_back(lvMonEvents->Column(n).m_nTag);
    return a;
}

bool TfmCtrMonitorPg::DoExportToCsv()
{
    // The column tags are read inside the callback, so the export uses the layout at the time the
    // rows are written.
    return ExportEventsToCsv(this, [this](TBTableExport& AExporter, const QString& AFile) {
        ExportMonitorRows(*m_oViewData, ShownColumnTags(), AExporter, AFile, &EventsExportProgress);
    });
}

void TfmCtrMonitorPg::DoExportToSheet(bool AExcel, const QString& AFileName)
{
    ExportEventsToSheet(AExcel, AFileName, [this](TBTableExport& AExporter, const QString& AFile) {
        ExportMonitorRows(*m_oViewData, ShownColumnTags(), AExporter, AFile, &EventsExportProgress);
    });
}

// ---- the view ----

void TfmCtrMonitorPg::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // This runs once, at the first show, because the column fitting needs the viewport's width,
    // which is not settled before then. FTabInit is set last and from then on lets Save store the
    // layout.
    if (!FTabInit) {
        Host().UpdateCtrlFont(TAppFontElementId::afeTableEventMonitor, lvMonEvents);
        UpdateLVMonEventsColumns();
        FTabInit = true;
    }
    // Carries out the redraw that Init or ProcessNewEvent put off.
    if (m_fNeedUpdView)
        UpdateView();
}

// True consumes the key, so the list does not handle it as well. The modifiers must match exactly:
// Ctrl+Shift+A, for instance, goes on to the default handling.
bool TfmCtrMonitorPg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == lvMonEvents && AEvent->type() == QEvent::KeyPress) {
        const auto* pKey = static_cast<QKeyEvent*>(AEvent);
        if (pKey->key() == Qt::Key_F5 && pKey->modifiers() == Qt::NoModifier) {
            UpdateView();
            return true;
        }
        if (pKey->key() == Qt::Key_A && pKey->modifiers() == Qt::ControlModifier) {
            lvMonEvents->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// Gives the last column the width the others leave free. With a viewport of 800 and 620 used by
// the others it gets 180. If they use 820 the rest is -20, and the column keeps its width. The
// last column is meant by index, not by its place on screen.
void TfmCtrMonitorPg::UpdateLVMonEventsColumns()
{
    const int nCount = lvMonEvents->ColumnCount();
    if (nCount == 0)
        return;
    int nOthers = 0;
    for (int i = 0; i < nCount - 1; ++i)
        nOthers += lvMonEvents->ColumnWidth(i);
    const int nWidth = lvMonEvents->viewport()->width() - nOthers;
    if (nWidth > 0)
        lvMonEvents->SetColumnWidth(nCount - 1, nWidth);
}

void TfmCtrMonitorPg::ColumnDragged()
{
    // Moves made while the lock is held come from code, not from the user, and must not be stored
    // as the user's layout.
    if (g_nLockCtrlEvents != 0)
        return;
    m_oViewData->UpdateColumnState(lvMonEvents, true);
    // The search panels list the columns too, so after a move both the tool bar's own panel and
    // the main window's are set up again.
    m_oTbHlpr->ResetSearchPanelColumnsInitFlag();
    if (TQuickSearchPanel* pPanel = m_oTbHlpr->SearchPanel())
        InitSearchPanel(pPanel);
    if (TQuickSearchPanel* pPanel = MainSearchPanel())
        InitSearchPanel(pPanel);
}

// ---- tool bar and quick search ----

void TfmCtrMonitorPg::ApplyToolBarSettings()
{
    Host().SetToolbarSettings(tbMonitor, g_pAppSettings->m_aToolBars[TMyToolbarId::mtbiCtrMonitor]);
    // Runs after the settings are applied, because these may have changed which panels the bar
    // contains.
    InitToolBarChilds();
    tbMonitor->SetShowHints(g_pAppSettings->m_fShowToolbarHint);
}

void TfmCtrMonitorPg::InitToolBarChilds()
{
    m_oTbHlpr->InitChilds(tbMonitor);
    // A bar without items would only take up space below the list.
    tbMonitor->setVisible(tbMonitor->ItemCount() > 0);
    // The text survives a rebuilt tool bar, since InitSearchPanel copies it from the view data
    // into the new panel. Without a panel in the bar the text is reset.
    if (TQuickSearchPanel* pPanel = m_oTbHlpr->SearchPanel())
        InitSearchPanel(pPanel);
    else if (m_oViewData)
        m_oViewData->SetSearchText(QString());
    // A rebuilt bar may hold a new last-key edit, which needs its value now and not at the next
    // notification.
    LastKeyNumChanged();
}

void TfmCtrMonitorPg::LastKeyNumChanged()
{
    if (TLastKeyPanel* pKeys = m_oTbHlpr->KeyPanel())
        m_rOwner.UpdateLastKeyEdit(pKeys->Edit());
}

// Null while the page is not focused, because the main window's panel then serves another page.
// Callers have to check the result.
TQuickSearchPanel* TfmCtrMonitorPg::MainSearchPanel() const
{
    return IsPageFocused() ? Host().MainSearchPanel() : nullptr;
}

void TfmCtrMonitorPg::InitSearchPanel(TQuickSearchPanel* APanel)
{
    if (!m_oViewData)
        return;
    // Filling the panel may raise its change events. While the lock lives, until the end of the
    // method, SearchPanEditChange and SearchPanSelectColumn return at once.
    TLockCtrlEvents lock;
    APanel->SetColumns(lvMonEvents->GetColumns(), EvMonSearchColumnNames());
    APanel->SetSearchText(m_oViewData->SearchText());
    APanel->SetColumnId(int(m_oViewData->SearchColId()));
    // The window's panel keeps these handlers while other tabs are current: they must not outlive the page.
    const QPointer<TfmCtrMonitorPg> pSelf(this);
    // The handler is stored in the panel it captures, so APanel can be a plain pointer. The page
    // can go first, which is why it is held by a QPointer that turns null.
    APanel->OnEditChange = [pSelf, APanel](QObject*) {
        if (pSelf)
            pSelf->SearchPanEditChange(APanel);
    };
    APanel->OnSelectColumn = [pSelf, APanel](QObject*) {
        if (pSelf)
            pSelf->SearchPanSelectColumn(APanel);
    };
    APanel->setEnabled(true);
}

void TfmCtrMonitorPg::UpdateMainToolBar()
{
    if (TQuickSearchPanel* pPanel = MainSearchPanel())
        InitSearchPanel(pPanel);
}

// Keeps the two search panels in step. Typing 12 in the main window's panel sets 12 as the search
// text of the view data and copies it to the tool bar's panel; typing in the latter copies the
// other way.
void TfmCtrMonitorPg::SearchPanEditChange(TQuickSearchPanel* APanel)
{
    if (g_nLockCtrlEvents != 0)
        return;
    const QString sText = APanel->SearchText();
    m_oViewData->SetSearchText(sText);
    // Without this lock, setting the text in the other panel could call this method again for that
    // panel.
    TLockCtrlEvents lock;
    TQuickSearchPanel* pOwn = m_oTbHlpr->SearchPanel();
    // The other panel may be absent, when the bar has none or the page is not focused, and then
    // there is nothing to copy to.
    if (TQuickSearchPanel* pOther = APanel == pOwn ? MainSearchPanel() : pOwn)
        pOther->SetSearchText(sText);
}

void TfmCtrMonitorPg::SearchPanSelectColumn(TQuickSearchPanel* APanel)
{
    if (g_nLockCtrlEvents != 0)
        return;
    const int nCol = APanel->ColumnId();
    // The column id goes through the panel as an int and is turned back into the enum here, the
    // reverse of the cast in InitSearchPanel.
    m_oViewData->SetSearchColId(TEventsColumnId(nCol));
    // Taken only after the view data has the new column; it keeps the copy to the other panel from
    // coming back here.
    TLockCtrlEvents lock;
    TQuickSearchPanel* pOwn = m_oTbHlpr->SearchPanel();
    if (TQuickSearchPanel* pOther = APanel == pOwn ? MainSearchPanel() : pOwn)
        pOther->SetColumnId(nCol);
}
