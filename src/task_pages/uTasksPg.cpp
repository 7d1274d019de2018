// The tasks tab.

#include "task_pages/uTasksPg.h"

#include "app/uAppMsgBox.h"
#include "app/uAppVars.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "main_window/uMainActions.h"
#include "storage/uDbDoc.h"
#include "task_pages/uTaskDlg.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uErrorGuard.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uPathDialog.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cstdlib>
#include <optional>

namespace {

// Joins the task table, its in-cell editor, the page's tool bar and two quick-search panels to the
// global document and settings. User input arrives through actions, menus, the event filter or the
// editor's callbacks and goes to g_pDbDoc or g_pAppSettings. OnDbChange and OnAppSettingsChange
// then decide from the change flags what to refresh, and UpdateView rebuilds the view data before
// the actions are enabled. What counts as selected is a state of the tasks, so the list's own
// selection is restored from it after a rebuild. Both globals are read without a check in many
// places, and the document must exist before the page is constructed.
constexpr int kTasksPgHelp = 205;

// Asks for the state of the keyboard at the moment of the call, because a triggered QAction
// carries no modifiers. Shift skips the question of delete and clear, and makes an import append.
bool ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

QAction* PageAction(QObject* AOwner, const char* AName, const QString& AText)
{
    auto* p = new QAction(AText, AOwner);
    p->setObjectName(QString::fromLatin1(AName));
    return p;
}

QAction* PageAction(QObject* AOwner, const char* AName, const QString& AText, TMyActionKind AIcon)
{
    QAction* p = PageAction(AOwner, AName, AText);
    p->setIcon(TMainActions::KindIcon(AIcon, 16));
    return p;
}

} // namespace

// The page is made without a parent, so the caller has to place it in a widget or delete it.
QWidget* MakeTasksPage(IPageHost& AHost)
{
    return new TfmTasksPg(AHost);
}

// The order matters: the view data exists before the list that shows it, and its callback is set
// before the list gets it. The actions are still null until CreateActions near the end, and the
// handler of selection changes uses them, so nothing before that call may change the selection.
TfmTasksPg::TfmTasksPg(IPageHost& AHost, QWidget* AParent) : TDocPage(AHost, AParent)
{
    setObjectName(QStringLiteral("fmTasksPg"));
    setProperty("helpContext", kTasksPgHelp);
    m_oViewData = std::make_unique<TTaskViewData>(*g_pDbDoc);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    lvTasks = new TListView(this);
    lvTasks->setObjectName(QStringLiteral("lvTasks"));
    // The low byte is red: 0xE0 is 224, and the two 0xF8 bytes are green and blue.
    lvTasks->SetAltRowColor(TColor(0xF8F8E0)); // RGB(224, 248, 248)
    lvTasks->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters are needed, since mouse presses arrive at the viewport and key presses at the
    // list itself. See eventFilter.
    lvTasks->viewport()->installEventFilter(this);
    lvTasks->installEventFilter(this);
    pLayout->addWidget(lvTasks);
    tbTasks = new TMyToolBar(this);
    tbTasks->setObjectName(QStringLiteral("tbTasks"));
    tbTasks->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbTasks, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        Host().ShowToolbarMenu(TMyToolbarId::mtbiTasks, tbTasks->mapToGlobal(APos));
    });
    connect(tbTasks, &TMyToolBar::DoubleClicked, this, [this] { Host().ShowToolbarDlg(TMyToolbarId::mtbiTasks); });
    pLayout->addWidget(tbTasks);
    m_oTbHlpr = std::make_unique<TMyToolBarHlpr>();
    m_oLvEditor = std::make_unique<TMyListViewEditor>();
    m_oLvEditor->OnEditFind = [this](TMyListViewEditor*, bool AFindRow, bool APrev, int ARow, int ACol,
                                     TMLVEditType& VType) { return EditFind(AFindRow, APrev, ARow, ACol, VType); };
    m_oLvEditor->OnEditUpdate = [this](TMyListViewEditor*, bool ASave) { EditUpdate(ASave); };
    // The list is refreshed first so that the selection is put back on the new rows; the status
    // bar counts come last.
    m_oViewData->OnUpdateAllView = [this](TVirtualListViewData*) {
        lvTasks->UpdateView();
        m_oViewData->RestoreSelect(lvTasks);
        UpdateMainStatusBar();
    };
    lvTasks->SetViewData(m_oViewData.get());
    m_oImages = MakeTableImages();
    lvTasks->SetSmallImages(m_oImages.get());
    BindColumnHints(*lvTasks, TMyTableId::mtiTasks);
    // A hint is allowed just for the description column's cell, and not for a row that has no
    // task.
    lvTasks->OnCellHintShow = [this](TListView*, int AItem, int AColumn, bool& CanShow, THintInfo& HintInfo) {
        const TTask* pTask = m_oViewData->GetTask(AItem);
        CanShow = pTask != nullptr && CellImageCommentHint(lvTasks, AItem, AColumn, int(TTaskColumnId::tciDescription),
                                                           pTask->m_sDescription, HintInfo);
    };
    connect(lvTasks, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { ShowMenu(lvTasks->viewport()->mapToGlobal(APos)); });
    connect(lvTasks, &QAbstractItemView::activated, this, [this] { DoChangeItem(); });
    // This binds to the selection model the list has now; a model set later would bring another
    // one and need a new connection. The status bar belongs to the window, so a page that is not
    // focused leaves it alone here.
    connect(lvTasks->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateOwnActions();
        if (IsPageFocused())
            UpdateMainStatusBar();
    });
    CreateActions();
    UpdateNoSortHeader();
}

// Called again when the interface settings change, so it must both set and remove the handler.
// Without settings the header stays clickable.
void TfmTasksPg::UpdateNoSortHeader()
{
    if (g_pAppSettings != nullptr && g_pAppSettings->m_fNoSortHeader) {
        lvTasks->OnColumnClick = nullptr;
        return;
    }
    // The document keeps the list in the order of the sort; "Enabled" and "#" are stored but move nothing.
    lvTasks->OnColumnClick = [](TListView* AList, int AColumn) {
        // AColumn is a position on screen and is checked before it is mapped.
        if (AColumn < 0 || AColumn >= AList->ColumnCount())
            return;
        // Columns can be moved, so the position is turned into a column index first; the tag of
        // that column is its TTaskColumnId, and 0 means there is nothing to sort by.
        const int nTag = AList->Column(AList->GetColumnOrder(AColumn)).m_nTag;
        if (nTag == 0)
            return;
        const int nSort = g_pDbDoc->GetTaskSort();
        // A second click on the same column flips the sign. With sort 3, clicking column 3 gives
        // -3, a further click gives 3 again, and clicking column 5 gives 5.
        g_pDbDoc->SetTaskSort(nTag == std::abs(nSort) && nSort > 0 ? -nTag : nTag);
    };
}

// Members are destroyed after this body and child widgets later still, in the base class. Left to
// that order, the list would outlive m_oViewData and m_oImages, which it uses, so it is deleted
// here by hand.
TfmTasksPg::~TfmTasksPg()
{
    // These two work on the tool bar and the list, so they go while both widgets still exist.
    m_oTbHlpr.reset();
    m_oLvEditor.reset();
    // The list goes before the data source it shows, and sends this page nothing while it goes.
    TListView* pList = lvTasks;
    // The member is cleared before the delete, so that eventFilter sees null and passes events on
    // without touching a list that is half destroyed.
    lvTasks = nullptr;
    pList->viewport()->removeEventFilter(this);
    pList->removeEventFilter(this);
    delete pList;
}

// The actions come first, then the menu that holds them. UpdateOwnActions must stay last, because
// it uses several of the actions without a null check.
void TfmTasksPg::CreateActions()
{
    using K = TMyActionKind;
    actAdd = PageAction(this, "actAdd", tr("Add..."), K::maEditAdd);
    actChange = PageAction(this, "actChange", tr("Change..."), K::maEditChange);
    actDelete = PageAction(this, "actDelete", tr("Delete"), K::maEditDelete);
    actPlay = PageAction(this, "actPlay", tr("Run"));
    actPlay->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-start")));
    actStop = PageAction(this, "actStop", tr("Stop"));
    actStop->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-stop")));
    actShowDisabled = PageAction(this, "actShowDisabled", tr("Show disabled"));
    actShowDisabled->setCheckable(true);
    actCheckAll = PageAction(this, "actCheckAll", tr("Check all"));
    actUncheckAll = PageAction(this, "actUncheckAll", tr("Uncheck all"));
    actExportToJSon = PageAction(this, "actExportToJSon", tr("Export to JSON..."), K::maFileExport);
    actImportFromJson = PageAction(this, "actImportFromJson", tr("Import from JSON..."), K::maFileImport);
    connect(actAdd, &QAction::triggered, this, [this] { DoAddItem(); });
    connect(actChange, &QAction::triggered, this, [this] { DoChangeItem(); });
    connect(actDelete, &QAction::triggered, this, [this] { DoDeleteItem(ShiftHeld()); });
    connect(actPlay, &QAction::triggered, this, [] { Guarded([] { TasksPgOps::RunSelected(*g_pDbDoc); }); });
    connect(actStop, &QAction::triggered, this, [] { Guarded([] { TasksPgOps::StopSelected(*g_pDbDoc); }); });
    // This writes the setting and does not touch the table; the rebuild follows in
    // OnAppSettingsChange under asufTaskFilter. The setChecked call in UpdateOwnActions emits no
    // triggered signal, so it does not write the setting back.
    connect(actShowDisabled, &QAction::triggered, this,
            [](bool AOn) { g_pAppSettings->SetTaskFilterFlag(TTaskFilterFlag::tffShowDisabled, AOn); });
    connect(actCheckAll, &QAction::triggered, this, [] { Guarded([] { g_pDbDoc->EnableAllTasks(true); }); });
    connect(actUncheckAll, &QAction::triggered, this, [] { Guarded([] { g_pDbDoc->EnableAllTasks(false); }); });
    connect(actExportToJSon, &QAction::triggered, this, [this] { DoExportToJson(); });
    connect(actImportFromJson, &QAction::triggered, this, [this] { DoImportFromJson(ShiftHeld()); });
    menuTasks = new QMenu(this);
    menuTasks->setObjectName(QStringLiteral("menuTasks"));
    menuTasks->addActions({actAdd, actChange, actDelete});
    menuTasks->setDefaultAction(actChange);
    m_pSortMenu = TSortMenu::Build(
        menuTasks, TMyTableId::mtiTasks, 1, [] { return int(g_pDbDoc->GetTaskSort()); },
        [](int ASort) { g_pDbDoc->SetTaskSort(ASort); },
        [](int ACol) { g_pDbDoc->SetTasksSortCol(TTaskColumnId(ACol)); });
    // The sort can also change through the header, so the mark is set each time the submenu is
    // about to open.
    connect(m_pSortMenu->pMenu, &QMenu::aboutToShow, this, [this] { m_pSortMenu->Tick(g_pDbDoc->GetTaskSort()); });
    menuTasks->addSeparator();
    // The host may have no action for a kind; that entry is then left out of the menu.
    for (K nKind : {K::maEditCut, K::maEditCopy, K::maEditPaste, K::maSelectAll})
        if (QAction* p = Host().MainAction(nKind))
            menuTasks->addAction(p);
    menuTasks->addSeparator();
    menuTasks->addActions({actCheckAll, actUncheckAll});
    menuTasks->addSeparator();
    menuTasks->addActions({actPlay, actStop});
    UpdateOwnActions();
}

// The editor gets its list and the stored column state is applied before the first fill of the
// table.
void TfmTasksPg::Init(TDocTabParam)
{
    m_oLvEditor->SetListView(lvTasks);
    m_oViewData->UpdateColumnState(lvTasks, false);
    UpdateFonts();
    UpdateView();
}

// Applying the tool bar settings also looks up the search panel again and binds it to the table.
void TfmTasksPg::OnTabOpen(bool)
{
    Host().UpdateCtrlFont(TAppFontElementId::afeTableTasks, lvTasks);
    ApplyToolBarSettings();
}

// The page's font is set first because Qt child widgets inherit it; the table and the tool bar
// then get their own.
void TfmTasksPg::UpdateFonts()
{
    Host().UpdateCtrlFont(TAppFontElementId::afeMainWindow, this);
    Host().UpdateCtrlFont(TAppFontElementId::afeTableTasks, lvTasks);
    Host().UpdateCtrlFont(TAppFontElementId::afeToolBars, tbTasks);
}

QString TfmTasksPg::GetTabName()
{
    return tr("Tasks");
}

void TfmTasksPg::SaveOptions()
{
    m_oViewData->UpdateColumnState(lvTasks, true);
}

void TfmTasksPg::Save()
{
    SaveOptions();
}

// Both arguments are ignored: the column state is stored whether or not the tab closes with
// saving.
void TfmTasksPg::OnTabClose(bool, bool)
{
    SaveOptions();
}

// U() tells what changed, and each part of the page is refreshed just for its own flags. The
// actions are updated in any case.
void TfmTasksPg::OnAppSettingsChange()
{
    using F = TAppSettings::TAppSetUFlag;
    const auto& u = g_pAppSettings->U();
    // A change of the quick-search settings can alter the rows only while there is a search text,
    // so with an empty text the rebuild is spared.
    if (u.m_nFlags.Contains(F::asufTaskFilter) || u.m_nFlags.Contains(F::asufTableHint) ||
        (u.m_nFlags.Contains(F::asufQSPanel) && !m_oViewData->SearchText().isEmpty()))
        UpdateView();
    // New column settings can move or hide the column being edited, so an open cell edit is ended
    // without saving.
    if (u.m_nTables.Contains(TMyTableId::mtiTasks)) {
        m_oViewData->UpdateColumnState(lvTasks, false);
        m_oLvEditor->StopCellEdit(false);
    }
    if (u.m_nFlags.Contains(F::asufGui))
        UpdateNoSortHeader();
    if (u.m_nFlags.Contains(F::asufFonts))
        UpdateFonts();
    if (u.m_nTBs.Contains(TMyToolbarId::mtbiTasks))
        ApplyToolBarSettings();
    tbTasks->setToolTipDuration(g_pAppSettings->m_fShowToolbarHint ? -1 : 0);
    UpdateOwnActions();
}

// Without update details it is unknown what changed, so the table is rebuilt. With details, a
// change that lacks the tasks flag is ignored.
void TfmTasksPg::OnDbChange()
{
    const TDbDoc::TUpdateInfo* pU = g_pDbDoc->U();
    if (pU == nullptr || pU->m_nFlags.Contains(TDbDoc::TDbDocUFlag::ddufTasks))
        UpdateView();
}

// The view data goes first, because the actions depend on the selected count it gives.
void TfmTasksPg::UpdateView()
{
    m_oViewData->UpdateAllView();
    UpdateOwnActions();
}

// Change needs exactly one selected task here; delete, run and stop work on one or more.
void TfmTasksPg::UpdateOwnActions()
{
    const int nSel = m_oViewData->SelectedCount();
    actChange->setEnabled(nSel == 1);
    actDelete->setEnabled(nSel > 0);
    actPlay->setEnabled(nSel > 0);
    actStop->setEnabled(nSel > 0);
    actShowDisabled->setChecked(g_pAppSettings &&
                                g_pAppSettings->m_nTaskFiltFlags.Contains(TTaskFilterFlag::tffShowDisabled));
    // Looks at the document and not at the rows shown: with 5 tasks all hidden by the filter,
    // export stays enabled.
    actExportToJSon->setEnabled(g_pDbDoc->m_oTasks.Count() > 0);
}

void TfmTasksPg::UpdateMainStatusBar()
{
    Host().SetStatusBarItemCount(m_oViewData->SelectedCount(), m_oViewData->GetCount());
}

// Returns false and leaves VValue as it was when the focused row has no task or the variable is
// not one of these three.
bool TfmTasksPg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    const TTask* pTask = m_oViewData->GetTask(lvTasks->ItemIndex());
    if (pTask == nullptr)
        return false;
    switch (AVar) {
    case TAppVarKind::avComment:
        VValue.SetStr(AVar, pTask->m_sDescription);
        return true;
    case TAppVarKind::avName:
        VValue.SetStr(AVar, pTask->m_sName);
        return true;
    case TAppVarKind::avTask:
        VValue.SetTask(AVar, pTask);
        return true;
    default:
        return false;
    }
}

// ---- tool bar and quick search ----

void TfmTasksPg::UpdateMainToolBar()
{
    if (TQuickSearchPanel* pPanel = MainSearchPanel())
        InitSearchPanel(pPanel);
}

// Null while the page is not focused, so that a page in the background does not write into a panel
// the window shares with other tabs.
TQuickSearchPanel* TfmTasksPg::MainSearchPanel() const
{
    return IsPageFocused() ? Host().MainSearchPanel() : nullptr;
}

// Given the page's own panel it returns the window's, and given the window's it returns the page's
// own. Either can be null, so callers must check.
TQuickSearchPanel* TfmTasksPg::OtherSearchPanel(const TQuickSearchPanel* APanel) const
{
    TQuickSearchPanel* pOwn = m_oTbHlpr->SearchPanel();
    return APanel == pOwn ? MainSearchPanel() : pOwn;
}

// The settings may change the items of the tool bar, so its panels are looked up after them.
void TfmTasksPg::ApplyToolBarSettings()
{
    Host().SetToolbarSettings(tbTasks, g_pAppSettings->m_aToolBars[TMyToolbarId::mtbiTasks]);
    InitToolBarChilds();
}

// An empty tool bar is hidden. The search text is dropped when the bar has no search panel, as it
// would otherwise go on filtering rows with no field here to show it.
void TfmTasksPg::InitToolBarChilds()
{
    m_oTbHlpr->InitChilds(tbTasks);
    tbTasks->setVisible(tbTasks->ItemCount() > 0);
    if (TQuickSearchPanel* pPanel = m_oTbHlpr->SearchPanel())
        InitSearchPanel(pPanel);
    else
        m_oViewData->SetSearchText(QString());
}

// Runs under the event lock, because setting the text and column could call the change handlers
// below, which return at once while the lock counter is above 0.
void TfmTasksPg::InitSearchPanel(TQuickSearchPanel* APanel)
{
    TLockCtrlEvents lock;
    std::vector<const char*> aNames;
    // Column ids start at 1 and the name list at 0: for 7 columns the loop takes ids 1 to 7, and
    // id 1 lands in aNames[0].
    for (int i = 1; i <= GetTableColumnCount(TMyTableId::mtiTasks); ++i)
        aNames.push_back(GetTableColumnCaption(TMyTableId::mtiTasks, i));
    APanel->SetColumns(lvTasks->GetColumns(), aNames);
    APanel->SetSearchText(m_oViewData->SearchText());
    APanel->SetColumnId(int(m_oViewData->SearchColId()));
    APanel->OnEditChange = [this](QObject* ASender) { SearchPanEditChange(ASender); };
    APanel->OnSelectColumn = [this](QObject* ASender) { SearchPanSelectColumn(ASender); };
    APanel->setEnabled(true);
}

// The typed text filters the table and is then copied to the other panel. The lock covers that
// copy; without it the other panel's change would come back here and be copied again.
void TfmTasksPg::SearchPanEditChange(QObject* ASender)
{
    auto* pPanel = qobject_cast<TQuickSearchPanel*>(ASender);
    if (g_nLockCtrlEvents > 0 || pPanel == nullptr)
        return;
    // Set before the lock is taken, so the rebuild it may cause runs with control events unlocked.
    m_oViewData->SetSearchText(pPanel->SearchText());
    TLockCtrlEvents lock;
    if (TQuickSearchPanel* pOther = OtherSearchPanel(pPanel))
        pOther->SetSearchText(pPanel->SearchText());
    UpdateOwnActions();
}

// Mirrors the chosen column the same way as the text, with the lock against an echo from the other
// panel.
void TfmTasksPg::SearchPanSelectColumn(QObject* ASender)
{
    auto* pPanel = qobject_cast<TQuickSearchPanel*>(ASender);
    if (g_nLockCtrlEvents > 0 || pPanel == nullptr)
        return;
    m_oViewData->SetSearchColId(TTaskColumnId(pPanel->ColumnId()));
    TLockCtrlEvents lock;
    if (TQuickSearchPanel* pOther = OtherSearchPanel(pPanel))
        pOther->SetColumnId(pPanel->ColumnId());
}

// ---- in-cell editing ----

int TfmTasksPg::EditFind(bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VEditType)
{
    // Serves two questions of the editor. With AFindRow it tests just the given row and returns
    // it, or -1 when the column is neither name nor description. Otherwise it returns the next or
    // previous editable column. VEditType is handed on for the helpers to fill.
    if (ARow < 0 || ARow >= m_oViewData->GetCount())
        return -1;
    const int nName = int(TTaskColumnId::tciName), nDesc = int(TTaskColumnId::tciDescription);
    if (AFindRow)
        return NameDescCells::IsColumn(lvTasks, ACol, nName, nDesc, VEditType) ? ARow : -1;
    return NameDescCells::FindColumn(lvTasks, ACol, APrev, nName, nDesc, VEditType);
}

// Called at both ends of a cell edit: ASave false loads the task's text into the editor, true
// writes the edited text back. Without an open edit or a task on its row nothing happens.
void TfmTasksPg::EditUpdate(bool ASave)
{
    TMyListViewEditor& e = *m_oLvEditor;
    TTask* pTask = e.Editing() ? m_oViewData->GetTask(e.Row()) : nullptr;
    if (pTask == nullptr)
        return;
    const bool fName = NameDescCells::EditsName(e, int(TTaskColumnId::tciName));
    if (!ASave) {
        NameDescCells::Load(e, fName, fName ? pTask->m_sName : pTask->m_sDescription);
        // With no task or several selected, the edited row is made the current item; a single
        // selection is left as it is.
        if (m_oViewData->SelectedCount() != 1)
            lvTasks->SetItemIndex(e.Row());
        return;
    }
    // No value means there is nothing to store, and the task is not touched.
    if (const std::optional<QString> oText = NameDescCells::Edited(e, fName))
        Guarded([&] { fName ? pTask->SetTaskName(*oText) : pTask->SetDescription(*oText); });
}

// An open edit is saved and ended, which counts as success. Otherwise a focused row is needed to
// start one.
bool TfmTasksPg::EditTableMode()
{
    if (m_oLvEditor->Editing()) {
        m_oLvEditor->StopCellEdit(true);
        return true;
    }
    return lvTasks->ItemIndex() >= 0 && m_oLvEditor->TryStartCellEdit(lvTasks->ItemIndex(), -1);
}

// Returns true once the dialog has made a task, even if the filter or the search hides it; the
// selection then stays as it was.
bool TfmTasksPg::DoAddItem()
{
    TTask* pNew = ExecNewTaskDlg(Host(), Host().DialogParent(this), [](TTaskDlgData& AData) {
        // The dialog opens with one field preset: the new task is enabled.
        AData.m_nParams = {TTaskDlgData::TParamId::piEnabled};
        AData.m_fEnabled = true;
    });
    if (pNew == nullptr)
        return false;
    // The rows must be rebuilt first, or FindTask could not find the new task among them.
    UpdateView();
    const int nRow = m_oViewData->FindTask(pNew);
    if (nRow >= 0) {
        // The flag is reset on the document's tasks and not just on the list's rows, so that
        // hidden tasks lose it too. The new task is then flagged, and the list copies that state.
        g_pDbDoc->m_oTasks.ResetAllStateFlag(TTaskState::tsSelected);
        pNew->SetSelected(true);
        m_oViewData->RestoreSelect(lvTasks);
        ListViewSelectAndCenter(lvTasks, nRow, true);
    }
    return true;
}

// Needs at least one selected task; the dialog is given no task by this call.
bool TfmTasksPg::DoChangeItem()
{
    if (m_oViewData->SelectedCount() == 0)
        return false;
    return ExecEditTaskDlg(Host(), Host().DialogParent(this));
}

// The question is skipped when AForce is set or when the user has turned this confirmation off.
// What gets removed is decided by the tasks' selected state; the focused row just serves the
// wording of the question.
bool TfmTasksPg::DoDeleteItem(bool AForce)
{
    if (m_oViewData->SelectedCount() == 0)
        return false;
    if (!AForce && Host().CanConfirm(TConfirmFlag::cfDeleteItem) &&
        !Host().Confirm(TasksPgOps::DeleteQuestion(*m_oViewData, lvTasks->ItemIndex()), TConfirmFlag::cfDeleteItem,
                        this))
        return false;
    return Guarded([] { g_pDbDoc->RemoveSelectedTasks(); });
}

// Shares the confirmation flag with delete, so turning off that question silences this one as
// well.
bool TfmTasksPg::DoClear(bool AForce)
{
    if (!AForce && Host().CanConfirm(TConfirmFlag::cfDeleteItem) &&
        !Host().Confirm(tr("Really?"), TConfirmFlag::cfDeleteItem, this))
        return false;
    return Guarded([] { g_pDbDoc->ClearTasks(); });
}

void TfmTasksPg::DoEditCopy()
{
    Host().SaveClpbrdData(TClpbrdDataType::cdtTasks, g_pDbDoc->ExportTasksToJson(true, TTaskState::tsSelected));
}

// The copy must come first, as it reads the same selected tasks that are then removed. No question
// is asked.
void TfmTasksPg::DoEditCut()
{
    DoEditCopy();
    Guarded([] { g_pDbDoc->RemoveSelectedTasks(); });
}

// Does nothing when the clipboard gives no task data. Otherwise the focused task's place in the
// document goes along with the import.
void TfmTasksPg::DoEditPaste()
{
    const std::optional<TJSONValue> oJson = Host().LoadClpbrdData(TClpbrdDataType::cdtTasks);
    if (!oJson)
        return;
    // A row number cannot be used as the place, since the view skips filtered tasks. If the task
    // at index 0 is hidden, the focused row 0 shows the task at index 1, and nIdx becomes 1.
    // Without a focused task it stays -1.
    const TTask* pFocused = m_oViewData->GetTask(lvTasks->ItemIndex());
    int nIdx = -1;
    for (int i = 0; pFocused != nullptr && i < g_pDbDoc->m_oTasks.Count(); ++i)
        if (g_pDbDoc->m_oTasks[i] == pFocused)
            nIdx = i;
    Guarded([&] { g_pDbDoc->ImportTasksFromJson(*oJson, nIdx); });
}

// A cancelled dialog gives an empty path and returns false. The document takes the opposite flag:
// with Shift, AAppend is true and false is passed on.
bool TfmTasksPg::DoImportFromJson(bool AAppend)
{
    TPathDialogRequest req;
    req.nKind = TFileDialogKind::dkOpen;
    req.sFilter = tr("JSON files|*.json|All Files (*.*)|*.*");
    const QString sFile = ExecutePathDialogForOne(this, req);
    if (sFile.isEmpty())
        return false;
    return Guarded([&] { g_pDbDoc->ImportTasksFromJsonFile(sFile, !AAppend); });
}

bool TfmTasksPg::DoExportToJson()
{
    TPathDialogRequest req;
    req.nKind = TFileDialogKind::dkSave;
    req.sFilter = tr("JSON files|*.json");
    const TPathDialogAnswer answer = ExecutePathDialog(this, req);
    if (!answer.fAccepted || answer.aFiles.isEmpty())
        return false;
    QString sFile = answer.aFiles.front();
    // The extension is added when the JSON filter, or none, was chosen and the name has no suffix:
    // "tasks" becomes "tasks.json", while "tasks.txt" stays.
    if (answer.nFilterIndex <= 1 && QFileInfo(sFile).suffix().isEmpty())
        sFile += QStringLiteral(".json");
    // Makes the target folder if it is missing, since opening a file for writing does not create
    // one.
    QDir().mkpath(QFileInfo(sFile).absolutePath());
    return Guarded([&] { g_pDbDoc->ExportTasksToJsonFile(sFile); });
}

// True means that the page has handled the action, not that something changed: a delete refused at
// the question still returns true. The search, last-key and table-mode cases instead return
// whether they could act.
bool TfmTasksPg::MyActionExecute(TMyActionKind AType)
{
    using K = TMyActionKind;
    switch (AType) {
    case K::maFileImport:
        DoImportFromJson(ShiftHeld());
        return true;
    case K::maFileExport:
        DoExportToJson();
        return true;
    case K::maEditCut:
        DoEditCut();
        return true;
    case K::maEditCopy:
        DoEditCopy();
        return true;
    case K::maEditPaste:
        DoEditPaste();
        return true;
    case K::maEditAdd:
        DoAddItem();
        return true;
    case K::maEditChange:
        DoChangeItem();
        return true;
    case K::maEditDelete:
        DoDeleteItem(ShiftHeld());
        return true;
    case K::maEditClear:
        DoClear(ShiftHeld());
        return true;
    case K::maSelectAll:
        lvTasks->selectAll();
        return true;
    case K::maViewRefresh:
        UpdateView();
        return true;
    case K::maFilter:
        // Flips the filter as a whole; "Show disabled" is a separate flag and keeps its value.
        g_pAppSettings->SetTaskFilterFlag(TTaskFilterFlag::tffEnabled,
                                          !g_pAppSettings->m_nTaskFiltFlags.Contains(TTaskFilterFlag::tffEnabled));
        return true;
    case K::maQuickSearch:
        return m_oTbHlpr->TryGotoSearchPanel();
    case K::maCtrLastKey:
        return m_oTbHlpr->TryGotoLastKeyEdit();
    case K::maEditTableMode:
        return EditTableMode();
    default:
        return false;
    }
}

// Sets the state of the window's action for this page and returns true; kinds it does not know are
// left untouched and return false.
bool TfmTasksPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    using K = TMyActionKind;
    const bool fSel = m_oViewData->SelectedCount() > 0;
    switch (AType) {
    case K::maFileImport:
    case K::maSelectAll:
    case K::maViewRefresh:
        AAction->setEnabled(true);
        return true;
    case K::maFileExport:
        AAction->setEnabled(g_pDbDoc->m_oTasks.Count() > 0);
        return true;
    case K::maEditCut:
    case K::maEditCopy:
    case K::maEditChange:
    case K::maEditDelete:
        AAction->setEnabled(fSel);
        return true;
    case K::maEditPaste:
        // Paste is offered when the clipboard holds tasks, not for data of another type.
        AAction->setEnabled(Host().ClpbrdDataType() == TClpbrdDataType::cdtTasks);
        return true;
    case K::maEditAdd:
        AAction->setEnabled(true);
        return true;
    case K::maEditClear:
        // Clear goes by the rows shown, whereas export above goes by the document's task count.
        AAction->setEnabled(m_oViewData->GetCount() > 0);
        return true;
    case K::maFilter:
        AAction->setEnabled(true);
        AAction->setCheckable(true);
        AAction->setChecked(g_pAppSettings->m_nTaskFiltFlags.Contains(TTaskFilterFlag::tffEnabled));
        return true;
    case K::maEditTableMode:
        AAction->setEnabled(lvTasks->ItemIndex() >= 0);
        AAction->setCheckable(true);
        AAction->setChecked(m_oLvEditor->Editing());
        return true;
    default:
        return false;
    }
}

// The menu is emptied and filled again on each call. Clearing does not delete the page's actions,
// because the page is their parent and not the menu.
bool TfmTasksPg::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    switch (AType) {
    case TMyToolType::mtImport:
        AMenu->clear();
        AMenu->addAction(actImportFromJson);
        AMenu->setDefaultAction(actImportFromJson);
        return true;
    case TMyToolType::mtExport:
        AMenu->clear();
        AMenu->addAction(actExportToJSon);
        AMenu->setDefaultAction(actExportToJSon);
        return true;
    case TMyToolType::mtFilter:
        AMenu->clear();
        // The check mark is brought up to date before the menu shows it.
        UpdateOwnActions();
        AMenu->addAction(actShowDisabled);
        return true;
    default:
        return false;
    }
}

// The menu mixes the page's actions with the window's, so both sets are updated before it opens.
// The call returns when the menu closes.
void TfmTasksPg::ShowMenu(const QPoint& AGlobalPos)
{
    UpdateOwnActions();
    Host().UpdateMainActions();
    menuTasks->exec(AGlobalPos);
}

// True when a click on the check image of the "Enabled" column switched the task. Clicks beside
// the image, or on images of other columns, return false and stay ordinary clicks.
bool TfmTasksPg::CheckCellClicked(const QPoint& APos)
{
    int nRow = -1, nCol = -1;
    const THitTests hit = lvTasks->HitTest(APos.x(), APos.y(), nRow, nCol, false);
    if (nRow < 0 || nCol < 0 || !hit.Contains(THitTest::htOnStateIcon))
        return false;
    // The column is known by its tag, as its index says nothing about which data it shows.
    if (lvTasks->Column(nCol).m_nTag != int(TTaskColumnId::tciEnabled))
        return false;
    TTask* pTask = m_oViewData->GetTask(nRow);
    return pTask != nullptr && Guarded([pTask] { pTask->EnableTask(!pTask->Enabled()); });
}

bool TfmTasksPg::eventFilter(QObject* AObject, QEvent* AEvent)
{
    // Null while the destructor deletes the list.
    if (lvTasks == nullptr)
        return TDocPage::eventFilter(AObject, AEvent);
    if (AObject == lvTasks->viewport() && AEvent->type() == QEvent::MouseButtonPress) {
        auto* pMouse = static_cast<QMouseEvent*>(AEvent);
        // Returning true keeps the press from the list, so switching a task by its check image
        // does not alter the selection.
        if (pMouse->button() == Qt::LeftButton && CheckCellClicked(pMouse->position().toPoint()))
            return true;
    }
    if (AObject == lvTasks && AEvent->type() == QEvent::KeyPress) {
        auto* pKey = static_cast<QKeyEvent*>(AEvent);
        // Plain Space toggles the selected tasks and is consumed, so the list does not use it for
        // its own selection. With a modifier the key goes on to the list.
        if (pKey->key() == Qt::Key_Space && pKey->modifiers() == Qt::NoModifier) {
            Guarded([] { TasksPgOps::SetTaskEnableFlag(*g_pDbDoc, -1); });
            return true;
        }
    }
    return TDocPage::eventFilter(AObject, AEvent);
}
