// The schedule page: its controls, the tab's calls, the clock, and the three tables with their menus,
// clicks, in-cell editing, drags, files, clipboard, imports and exports.
#include "controller_pages/CtrSchedulePg.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "app/uAppVars.h"
#include "controller_work/uCtrTabWork.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uSubPageActions.h"
#include "controller_pages/uTimezoneDlg.h"
#include "devices/uDevDispatcher.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFormat.h"
#include "main_window/uMainActions.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesTzExchange.h"
#include "platform/uCriticalSection.h"
#include "platform/uDesktopShell.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uErrorGuard.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uPathDialog.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace {

// These ids double as indexes into the page's three-element arrays and into the menu names, so
// their values must stay within 0 to 2.
constexpr std::array<TTzListId, 3> c_aSchListIds = {TTzListId::TzListIdInOut, TTzListId::TzListIdOut,
                                                  TTzListId::TzListIdMode};
// Milliseconds between clock refreshes, so the two times are redrawn about three times a second
// while the page is shown.
constexpr int kSchClockInterval = 300;

// Makes no range check, so callers pass one of the three ids above; GetListViewById is the lookup
// that tolerates other values.
size_t SchIx(TTzListId AId)
{
    return size_t(AId);
}

// The button is made without text or icon; CreateActions copies both from the matching action
// later.
QPushButton* NewSchButton(const QString& AName, QWidget* AParent)
{
    auto* p = new QPushButton(AParent);
    p->setObjectName(AName);
    return p;
}

} // namespace

// The order matters: CreateActions ties actions to buttons that CreateControls made, and
// CreateMenus reuses those actions and their icons. The tables get their data sources later, in
// Init.
TfmCtrSchedulePg::TfmCtrSchedulePg(TfmControllerPg& AOwner) : m_rOwner(AOwner)
{
    setObjectName(QStringLiteral("fmCtrSchedulePg"));
    for (TTzListId id : c_aSchListIds)
        m_aViewData[SchIx(id)] = std::make_unique<TCtrTzViewData>(AOwner.CtrInfo(), id);
    m_oImages = MakeTableImages();
    CreateControls();
    CreateActions();
    CreateMenus();
}

// The tables are child widgets, which Qt would delete only in the QWidget destructor, after this
// class's members are gone. They are deleted here by hand so that no table outlives the view data
// it points to.
TfmCtrSchedulePg::~TfmCtrSchedulePg()
{
    // The editor first, then the tables, then the data they show.
    m_oTzLvEditor.reset();
    for (TListView*& p : m_aLists) {
        if (p != nullptr)
            p->SetViewData(nullptr);
        // The slot is nulled before the table is destroyed, so a lookup made during the deletion
        // finds null instead of a dying table.
        delete std::exchange(p, nullptr);
    }
}

IPageHost& TfmCtrSchedulePg::Host() const
{
    return m_rOwner.PageHost();
}

TCtrInfo& TfmCtrSchedulePg::CtrI() const
{
    return *m_rOwner.CtrInfo();
}

// HasCtr is tested first because the tab's work is asked for only when there is a controller.
bool TfmCtrSchedulePg::IsCtrOpen() const
{
    return m_rOwner.HasCtr() && m_rOwner.Work().CtrEnabled();
}

bool TfmCtrSchedulePg::IsPageFocused() const
{
    return m_rOwner.IsFocusPage(this);
}

// An id outside the array gives null, which lets SelectedRows answer with an empty list for it.
TListView* TfmCtrSchedulePg::GetListViewById(TTzListId AId) const
{
    return SchIx(AId) < m_aLists.size() ? m_aLists[SchIx(AId)] : nullptr;
}

std::vector<int> TfmCtrSchedulePg::SelectedRows(TTzListId AId) const
{
    // The search starts at -1, before the first row, and each successful step moves i to the next
    // selected row. With rows 1 and 4 selected, the loop collects 1, then 4, and then ends.
    std::vector<int> a;
    if (const TListView* p = GetListViewById(AId))
        for (int i = -1; ListViewNextSelected(p, i);)
            a.push_back(i);
    return a;
}

// ---- controls ----------------------------------------------------------------------------------------

void TfmCtrSchedulePg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);

    grClock = new QGroupBox(tr("Clock"), this);
    grClock->setObjectName(QStringLiteral("grClock"));
    auto* pClock = new QGridLayout(grClock);
    labCtrTime = new QLabel(tr("Controller:"), grClock);
    labPcTime = new QLabel(tr("PC:"), grClock);
    labCtrTimeVal = new QLabel(grClock);
    labPcTimeVal = new QLabel(grClock);
    labCtrTime->setObjectName(QStringLiteral("labCtrTime"));
    labPcTime->setObjectName(QStringLiteral("labPcTime"));
    labCtrTimeVal->setObjectName(QStringLiteral("labCtrTimeVal"));
    labPcTimeVal->setObjectName(QStringLiteral("labPcTimeVal"));
    // The page's eventFilter sees this label's events before the label does, since a plain QLabel
    // has no click signal.
    labPcTimeVal->installEventFilter(this);
    btnTimeSync = NewSchButton(QStringLiteral("btnTimeSync"), grClock);
    chkClockAutoSync = new QCheckBox(grClock);
    chkClockAutoSync->setObjectName(QStringLiteral("chkClockAutoSync"));
    pClock->addWidget(labCtrTime, 0, 0);
    pClock->addWidget(labCtrTimeVal, 0, 1);
    pClock->addWidget(labPcTime, 1, 0);
    pClock->addWidget(labPcTimeVal, 1, 1);
    pClock->addWidget(btnTimeSync, 0, 2);
    pClock->addWidget(chkClockAutoSync, 1, 2);
    // The empty fourth column takes all the spare width, which keeps the labels and buttons
    // together on the left.
    pClock->setColumnStretch(3, 1);
    pMain->addWidget(grClock);

    grCtrTZs = new QGroupBox(tr("Time zones"), this);
    grCtrTZs->setObjectName(QStringLiteral("grCtrTZs"));
    auto* pTzs = new QVBoxLayout(grCtrTZs);
    auto* pDoors = new QHBoxLayout;
    pDoors->setSpacing(8);
    pDoors->addWidget(CreateListGroup(TTzListId::TzListIdInOut, QStringLiteral("grTzInOut"),
                                      QStringLiteral("lvTzInOut"), QStringLiteral("shTzInOut")));
    pDoors->addWidget(CreateListGroup(TTzListId::TzListIdOut, QStringLiteral("grTzOut"), QStringLiteral("lvTzOut"),
                                      QStringLiteral("shTzOut")));
    pTzs->addLayout(pDoors);
    pTzs->addWidget(CreateListGroup(TTzListId::TzListIdMode, QStringLiteral("grTzMode"), QStringLiteral("lvTzMode"),
                                    QStringLiteral("shTzMode")));
    // The first group gets no title here because its text depends on the number of schedules;
    // UpdateTzGroups sets it.
    m_aGroups[SchIx(TTzListId::TzListIdOut)]->setTitle(tr("Out"));
    m_aGroups[SchIx(TTzListId::TzListIdMode)]->setTitle(tr("Switching the controller mode"));
    auto* pButtons = new QHBoxLayout;
    btnChange = NewSchButton(QStringLiteral("btnChange"), grCtrTZs);
    btnTzWrite = NewSchButton(QStringLiteral("btnTzWrite"), grCtrTZs);
    btnTzRead = NewSchButton(QStringLiteral("btnTzRead"), grCtrTZs);
    pButtons->addWidget(btnChange);
    pButtons->addStretch();
    pButtons->addWidget(btnTzWrite);
    pButtons->addWidget(btnTzRead);
    pTzs->addLayout(pButtons);
    pMain->addWidget(grCtrTZs);
    pMain->addStretch();

    // The timer is only prepared here. showEvent starts it and hideEvent stops it, so a hidden
    // page does no clock work.
    timerClock = new QTimer(this);
    timerClock->setObjectName(QStringLiteral("timerClock"));
    timerClock->setInterval(kSchClockInterval);
    connect(timerClock, &QTimer::timeout, this, [this] { UpdateTime(); });
}

// Builds group, frame and table nested in each other and files each under the list's index. The
// frame exists to show which table is current, and its object name is needed later as the style
// sheet selector in UpdateTzViewSelState.
QGroupBox* TfmCtrSchedulePg::CreateListGroup(TTzListId AId, const QString& AName, const QString& AList,
                                             const QString& AShape)
{
    auto* pGroup = new QGroupBox(this);
    pGroup->setObjectName(AName);
    auto* pLayout = new QVBoxLayout(pGroup);
    auto* pShape = new QFrame(pGroup);
    pShape->setObjectName(AShape);
    auto* pShapeLayout = new QVBoxLayout(pShape);
    // One pixel is left free on each side so that the frame's selection border is not covered by
    // the table.
    pShapeLayout->setContentsMargins(1, 1, 1, 1);
    auto* pList = new TListView(pShape);
    pList->setObjectName(AList);
    pShapeLayout->addWidget(pList);
    pLayout->addWidget(pShape);
    m_aGroups[SchIx(AId)] = pGroup;
    m_aShapes[SchIx(AId)] = pShape;
    m_aLists[SchIx(AId)] = pList;
    return pGroup;
}

void TfmCtrSchedulePg::CreateActions()
{
    const TSubPageActions add(this);
    actTzReadAll = add(QStringLiteral("actTzReadAll"), tr("Read from controller"), [this] { DoReadTimeZones(); });
    actTzWriteAll = add(QStringLiteral("actTzWriteAll"), tr("Write to controller"), [this] { DoWriteTimeZones(); });
    actClockSync = add(QStringLiteral("actClockSync"), tr("Synchronization"), [this] { DoClockSync(); });
    actClockAutoSync = add(QStringLiteral("actClockAutoSync"), tr("Autosynchronize"),
                           [this](bool AChecked) { DoToggleClockAutoSync(AChecked); });
    actClockAutoSync->setCheckable(true);
    // The list id is read when the action runs, not when it is made, so this action and its button
    // follow the current table. The context menus have their own entries tied to a fixed table.
    actChange = add(QStringLiteral("actChange"), tr("Change..."), [this] { DoChangeTz(m_nCurTzViewId); });
    actImportFromCsv = add(QStringLiteral("actImportFromCsv"), tr("Import from CSV..."),
                           [this] { DoImport(TTzFileKind::tfkCsv); });
    actImportFromMsExcel = add(QStringLiteral("actImportFromMsExcel"), tr("Import from Microsoft Excel..."),
                               [this] { DoImport(TTzFileKind::tfkExcel); });
    actImportFromOoCalc = add(QStringLiteral("actImportFromOoCalc"), tr("Import from LibreOffice Calc..."),
                              [this] { DoImport(TTzFileKind::tfkCalc); });
    actExportToCsv = add(QStringLiteral("actExportToCsv"), tr("Export to CSV..."), [this] { DoExportToCsv(); });
    actExportToMsExcel = add(QStringLiteral("actExportToMsExcel"), tr("Open in the spreadsheet program (.xlsx)"),
                             [this] { DoExportToSheet(TTzFileKind::tfkExcel); });
    actExportToOoCalc = add(QStringLiteral("actExportToOoCalc"), tr("Export to LibreOffice Calc"),
                            [this] { DoExportToSheet(TTzFileKind::tfkCalc); });
    actChange->setIcon(TMainActions::NamedIcon(QStringLiteral("rEditChange"), 16));
    actClockSync->setIcon(TMainActions::NamedIcon(QStringLiteral("rSyncTime"), 16));
    actTzReadAll->setIcon(TMainActions::NamedIcon(QStringLiteral("rCtrRead"), 16));
    actTzWriteAll->setIcon(TMainActions::NamedIcon(QStringLiteral("rCtrWrite"), 16));

    // Text and icon are copied once and the enabled state not at all, which is why UpdateActions
    // has to enable the buttons separately. A click goes through the action, so button and action
    // share one handler.
    const auto bind = [](QAbstractButton* AButton, QAction* AAction) {
        AButton->setText(AAction->text());
        AButton->setIcon(AAction->icon());
        QObject::connect(AButton, &QAbstractButton::clicked, AAction, [AAction] { AAction->trigger(); });
    };
    bind(btnTzRead, actTzReadAll);
    bind(btnTzWrite, actTzWriteAll);
    bind(btnTimeSync, actClockSync);
    bind(btnChange, actChange);
    chkClockAutoSync->setText(actClockAutoSync->text());
    // The clicked signal comes from the operator's clicks and not from setChecked, so the refresh
    // in UpdateActions does not call the toggle again.
    connect(chkClockAutoSync, &QCheckBox::clicked, this, [this](bool AChecked) { DoToggleClockAutoSync(AChecked); });
}

// Makes one context menu per table. Entries that capture the id act on their own table, while the
// import and export actions are shared by the three menus.
void TfmCtrSchedulePg::CreateMenus()
{
    static const char* const c_aMenuNames[3] = {"menuTz", "menuTzOut", "menuTzMode"};
    for (TTzListId id : c_aSchListIds) {
        auto* pMenu = new QMenu(this);
        pMenu->setObjectName(QLatin1String(c_aMenuNames[SchIx(id)]));
        TListMenuItems& items = m_aMenuItems[SchIx(id)];
        // Kept in m_aMenuItems so that UpdateActions can enable it by this table's own selection,
        // whichever table is current.
        items.pChange = pMenu->addAction(actChange->icon(), tr("Change..."), this, [this, id] { DoChangeTz(id); });
        pMenu->setDefaultAction(items.pChange);
        pMenu->addSeparator();
        pMenu->addAction(tr("Check all"), this, [this, id] { CheckAll(id, true); });
        pMenu->addAction(tr("Uncheck all"), this, [this, id] { CheckAll(id, false); });
        pMenu->addSeparator();
        QMenu* pImport = pMenu->addMenu(tr("Import"));
        pImport->addActions({actImportFromCsv, actImportFromMsExcel, actImportFromOoCalc});
        QMenu* pExport = pMenu->addMenu(tr("Export"));
        pExport->addActions({actExportToCsv, actExportToMsExcel, actExportToOoCalc});
        pMenu->addSeparator();
        // Copying runs between the two door tables. The mode table gets no such entry and its
        // pCopyTo stays null, so users of that pointer must test it.
        if (id == TTzListId::TzListIdInOut) {
            items.pCopyTo = pMenu->addAction(tr("Copy to Output"), this, [this] {
                const TListView* pOut = GetListViewById(TTzListId::TzListIdOut);
                // The copy is aimed at the row that is current in the other table at the moment of
                // the click.
                CopySelTzTo(TTzListId::TzListIdInOut, TTzListId::TzListIdOut, pOut->ItemIndex());
            });
            // Remembered separately because UpdateTzGroups hides this entry when the controller
            // has a single schedule and the second table is not shown.
            miTzInCopyToOut = items.pCopyTo;
        } else if (id == TTzListId::TzListIdOut) {
            items.pCopyTo = pMenu->addAction(tr("Copy to Input"), this, [this] {
                const TListView* pIn = GetListViewById(TTzListId::TzListIdInOut);
                CopySelTzTo(TTzListId::TzListIdOut, TTzListId::TzListIdInOut, pIn->ItemIndex());
            });
        }
        items.pReset = pMenu->addAction(tr("Reset"), this, [this, id] { ResetTz(id); });
        pMenu->addSeparator();
        // Copy and Paste are the main window's own actions, shared with this menu; a kind for
        // which the host gives no action is left out.
        for (TMyActionKind k : {TMyActionKind::maEditCopy, TMyActionKind::maEditPaste})
            if (QAction* pMain = Host().MainAction(k))
                pMenu->addAction(pMain);
        pMenu->addSeparator();
        pMenu->addAction(tr("Se&lect All"), this, [this, id] { GetListViewById(id)->selectAll(); });
        // Selection and connection may have changed since the last refresh, so the enabled states
        // are brought up to date just before the menu appears.
        connect(pMenu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
        m_aMenus[SchIx(id)] = pMenu;
    }
}

// Joins one table to its data source, drawing rules, drops and event filters. Init calls it once
// for each list; a second call would connect the selection signal again.
void TfmCtrSchedulePg::BindList(TTzListId AId)
{
    TListView* pList = GetListViewById(AId);
    // UpdateMainStatusBar reads this property back to learn which list the editor's table belongs
    // to.
    pList->setProperty("tag", int(AId));
    pList->SetSmallImages(m_oImages.get());
    pList->SetAltRowColor(TColor(0xF8F8E0)); // red 224, green 248, blue 248
    pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The header cannot be clicked to sort: a row's index is used directly as the zone's index
    // within the list, as in the drawing code below.
    pList->header()->setSectionsClickable(false);
    pList->SetViewData(m_aViewData[SchIx(AId)].get());
    pList->SetAcceptFiles(true);
    // In a scrolling Qt view drag events arrive at the viewport, so it has to accept drops itself.
    pList->viewport()->setAcceptDrops(true);
    pList->OnDropFiles = [this, AId, pList](TCustomListView*, const QStringList& AFiles) {
        // Shift counts if it was held at the drop or is held now, so either reading alone is
        // enough.
        const bool fShift = pList->DropModifiers().testFlag(Qt::ShiftModifier) ||
                            QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
        DropFiles(AId, AFiles, fShift);
    };
    // The two marks are independent: a zone out of step with the controller is bold, a disabled
    // one is grey, and a row can be both. A row without a zone keeps its normal text colour.
    pList->OnDrawItem = [this, AId](TCustomListView*, const TListItem& AItem, const QRect&, TOwnerDrawState,
                                    TListCanvas& VCanvas) {
        if (!ScheduleTzInSync(CtrI(), AId, AItem.Index))
            VCanvas.Font = m_oBoldFont;
        const TDbTimeZone* pZone = ScheduleTz(CtrI(), AId, AItem.Index);
        if (pZone != nullptr && !pZone->m_fEnabled)
            VCanvas.TextColor = QColor(0x80, 0x80, 0x80);
    };
    pList->OnCellHintShow = [this, AId](TListView*, int AItem, int AColumn, bool& CanShow, THintInfo& HintInfo) {
        CellHintShow(AId, AItem, AColumn, CanShow, HintInfo);
    };
    // Closes the loop from data to screen: UpdateAllTzView tells the data source, which calls back
    // here to refresh its table.
    m_aViewData[SchIx(AId)]->OnUpdateAllView = [pList](TVirtualListViewData*) { pList->UpdateView(); };
    connect(pList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, AId] {
        // The status bar is shared with other pages, so it is written only for the current table,
        // outside locked control events, and while this page has the focus and the bar is in use.
        if (AId == m_nCurTzViewId && g_nLockCtrlEvents == 0 && IsPageFocused() && Host().StatusBarActive())
            UpdateMainStatusBar();
    });
    // Table, viewport and header are separate widgets in Qt: keys go to the table, mouse events
    // over the rows to the viewport, and the header gets its own. Each one needs the filter.
    pList->installEventFilter(this);
    pList->viewport()->installEventFilter(this);
    pList->header()->installEventFilter(this);
}

// ---- ICtrDocTab ----------------------------------------------------------------------------------------

void TfmCtrSchedulePg::Init()
{
    setProperty("helpContext", HelpContext::hcCtrSchedule);
    // The bold copy starts from the table's font; UpdateFont later changes just its family and
    // size, so the bold weight set here lasts.
    m_oBoldFont = GetListViewById(TTzListId::TzListIdInOut)->font();
    m_oBoldFont.setBold(true);
    for (TTzListId id : c_aSchListIds)
        BindList(id);
    // The editor is made after the tables are bound and begins on the first door's table, which
    // matches the initial m_nCurTzViewId.
    m_oTzLvEditor = std::make_unique<TMyListViewEditor>();
    m_oTzLvEditor->OnEditFind = [this](TMyListViewEditor*, bool AFindRow, bool APrev, int ARow, int ACol,
                                       TMLVEditType& VType) {
        return TzLvEditorEditFind(AFindRow, APrev, ARow, ACol, VType);
    };
    m_oTzLvEditor->OnEditUpdate = [this](TMyListViewEditor*, bool ASave) { TzLvEditorEditUpdate(ASave); };
    m_oTzLvEditor->SetListView(GetListViewById(TTzListId::TzListIdInOut));
    for (TTzListId id : c_aSchListIds)
        UpdateColumnState(id, false);
    // Group visibility, selection frame and fonts are settled first, then the rows are refreshed
    // and the actions enabled to suit.
    UpdateTzGroups();
    UpdateTzViewSelState();
    UpdateFont();
    UpdateAllTzView();
    UpdateActions();
}

// ASave gives the direction: true stores the table's column state, false applies the stored state
// to the table.
void TfmCtrSchedulePg::UpdateColumnState(TTzListId AId, bool ASave)
{
    m_aViewData[SchIx(AId)]->UpdateColumnState(GetListViewById(AId), ASave);
}

void TfmCtrSchedulePg::Save()
{
    // FTabInit is set at the first showEvent. A page that was never shown has no column layout of
    // the operator's to store, so nothing is written.
    if (!FTabInit)
        return;
    m_oTzLvEditor->StopCellEdit(true);
    UpdateColumnState(TTzListId::TzListIdInOut, true);
    for (TTzListId id : {TTzListId::TzListIdOut, TTzListId::TzListIdMode})
        if (m_aGroups[SchIx(id)]->isVisibleTo(this))
            UpdateColumnState(id, true);
}

// When saving, Save runs first and ends the cell edit with its own flag; the stop with false then
// settles the case where nothing is to be saved. The editor is tested because it does not exist
// before Init.
void TfmCtrSchedulePg::OnPageClose(bool ASave, bool)
{
    if (ASave)
        Save();
    if (m_oTzLvEditor)
        m_oTzLvEditor->StopCellEdit(false);
}

// Each part is refreshed only when its settings group is flagged as changed. For a table whose
// settings changed, the stored columns are applied and a cell edit in progress is dropped.
void TfmCtrSchedulePg::OnAppSettingsChange()
{
    using F = TAppSettings::TAppSetUFlag;
    const auto& u = g_pAppSettings->U();
    if (u.m_nFlags.Contains(F::asufTableHint))
        UpdateAllTzView();
    for (TTzListId id : c_aSchListIds)
        if (u.m_nTables.Contains(TzListToTableId(id))) {
            UpdateColumnState(id, false);
            m_oTzLvEditor->StopCellEdit(false);
        }
    if (u.m_nFlags.Contains(F::asufFonts))
        UpdateFont();
    // The tooltip quotes the allowed clock difference, so its text is rebuilt when the connection
    // settings change.
    if (u.m_nFlags.Contains(F::asufCtrConnect))
        UpdateAutoSyncHint();
}

void TfmCtrSchedulePg::OnCtrInfoChange(TCtrIUFlags AUpdates)
{
    // The controller flags decide which tables exist for the operator, so the groups are arranged
    // before the rows are refreshed below.
    if (AUpdates.Contains(TCtrIUFlag::ciufCtrFlags))
        UpdateTzGroups();
    if (AUpdates.Contains(TCtrIUFlag::ciufTimeZone) || AUpdates.Contains(TCtrIUFlag::ciufCtrFlags))
        UpdateAllTzView();
    if (AUpdates.Contains(TCtrIUFlag::ciufOptions))
        UpdateActions();
}

void TfmCtrSchedulePg::OnCtrNotify(TCtrNotifs AMsgs)
{
    // Shows the newly set time at once instead of at the next timer tick.
    if (AMsgs.Contains(TCtrNotification::ctrnClockSynchronized))
        UpdateTime();
    // Done for every notification, since the enabled states depend on whether the controller is
    // open.
    UpdateActions();
}

// The result tells the caller whether this page handled the command; false leaves the kind to
// others. Cut does the same as Copy here.
bool TfmCtrSchedulePg::MyActionExecute(TMyActionKind AType)
{
    using A = TMyActionKind;
    switch (AType) {
    case A::maEditCut:
    case A::maEditCopy:
        DoCopy();
        return true;
    case A::maEditPaste:
        DoPaste();
        return true;
    case A::maCtrRead:
        DoReadTimeZones();
        return true;
    case A::maCtrWrite:
        DoWriteTimeZones();
        return true;
    case A::maEditTableMode:
        return EditTableMode();
    default:
        return false;
    }
}

// Sets the state of a shared main action for this page and returns true, or returns false for
// kinds the page does not handle. The kinds must match those in MyActionExecute.
bool TfmCtrSchedulePg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    using A = TMyActionKind;
    switch (AType) {
    case A::maEditCut:
    case A::maEditCopy:
        AAction->setEnabled(!SelectedRows(m_nCurTzViewId).empty());
        return true;
    case A::maEditPaste:
        // Paste depends on the clipboard holding time zones, not on a selection or on an open
        // controller.
        AAction->setEnabled(Host().ClpbrdDataType() == TClpbrdDataType::cdtTimeZones);
        return true;
    case A::maCtrRead:
    case A::maCtrWrite:
        AAction->setEnabled(IsCtrOpen());
        return true;
    case A::maEditTableMode:
        AAction->setEnabled(GetListViewById(m_nCurTzViewId)->ItemIndex() >= 0);
        // The action shows as checked while a cell is being edited; before Init there is no
        // editor, so it is unchecked.
        AAction->setChecked(m_oTzLvEditor && m_oTzLvEditor->Editing());
        return true;
    default:
        return false;
    }
}

void TfmCtrSchedulePg::UpdateMainStatusBar()
{
    if (m_oTzLvEditor == nullptr || m_oTzLvEditor->ListView() == nullptr)
        return;
    // The counts belong to the table the editor is attached to, whose id is recovered from the tag
    // set in BindList.
    const TListView* pList = m_oTzLvEditor->ListView();
    Host().SetStatusBarItemCount(int(SelectedRows(TTzListId(pList->property("tag").toInt())).size()),
                                 pList->GetItemCount());
}

bool TfmCtrSchedulePg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    if (AVar != TAppVarKind::avComment)
        return false;
    // Supplies the description of the current row's zone in the current table. With no such zone
    // the answer is false and VValue stays untouched.
    const TDbTimeZone* pZone =
        ScheduleTz(CtrI(), m_nCurTzViewId, GetListViewById(m_nCurTzViewId)->ItemIndex());
    if (pZone == nullptr)
        return false;
    VValue.SetStr(AVar, pZone->m_sDescription);
    return true;
}

// ---- layout and look -------------------------------------------------------------------------------

void TfmCtrSchedulePg::UpdateTzGroups()
{
    // With one schedule the first table serves both directions and the second is hidden, together
    // with the menu entry that copies to it. The mode table depends on a separate flag.
    const bool fTwo = CtrI().ScheduleIOCount() >= 2;
    m_aGroups[SchIx(TTzListId::TzListIdOut)]->setVisible(fTwo);
    // The doubled ampersand shows as a single one, since Qt takes a lone ampersand in a title as a
    // shortcut mark.
    m_aGroups[SchIx(TTzListId::TzListIdInOut)]->setTitle(fTwo ? tr("In") : tr("In && Out"));
    m_aGroups[SchIx(TTzListId::TzListIdMode)]->setVisible(CtrI().HasFlag(TCtrFlag::ctrfModes));
    if (miTzInCopyToOut != nullptr)
        miTzInCopyToOut->setVisible(fTwo);
}

void TfmCtrSchedulePg::UpdateTzViewSelState()
{
    for (TTzListId id : c_aSchListIds) {
        QFrame* p = m_aShapes[SchIx(id)];
        // The other frames get a transparent border of the same width, so nothing shifts when the
        // selection moves. The selector names the frame so that the rule does not spread to frames
        // inside it.
        p->setStyleSheet(id == m_nCurTzViewId
                             ? QStringLiteral("QFrame#%1 { border: 1px solid #4568E6; }").arg(p->objectName())
                             : QStringLiteral("QFrame#%1 { border: 1px solid transparent; }").arg(p->objectName()));
    }
}

void TfmCtrSchedulePg::UpdateTzViewSizes()
{
    // Each table shows all its rows without scrolling.
    for (TTzListId id : c_aSchListIds) {
        TListView* pList = GetListViewById(id);
        const int nRows = TzListCount(id);
        // For example, a 24-pixel header, 8 rows of 20 and a frame width of 1 give 24 + 160 + 2 =
        // 186 pixels; a visible horizontal scroll bar of 15 raises that to 201, so that it does
        // not cover the last row.
        const int nHeight = pList->header()->sizeHint().height() + nRows * pList->RowHeight() + 2 * pList->frameWidth() +
                            (pList->horizontalScrollBar()->isVisible() ? pList->horizontalScrollBar()->height() : 0);
        pList->setFixedHeight(nHeight);
    }
}

void TfmCtrSchedulePg::UpdateFont()
{
    for (TListView* p : m_aLists)
        Host().UpdateCtrlFont(TAppFontElementId::afeTableSchedule, p);
    const QFont f = GetListViewById(TTzListId::TzListIdInOut)->font();
    // Only family and point size are taken over; assigning the whole font would lose the bold
    // weight.
    m_oBoldFont.setFamily(f.family());
    m_oBoldFont.setPointSize(f.pointSize());
    Host().UpdateCtrlFont(TAppFontElementId::afeCtrClock, labCtrTimeVal);
    // The PC time copies the controller's font, so the two times are easy to compare.
    labPcTimeVal->setFont(labCtrTimeVal->font());
    // Comes last because the row height follows the font set above.
    UpdateTzViewSizes();
}

void TfmCtrSchedulePg::UpdateAllTzView()
{
    for (const auto& p : m_aViewData)
        p->UpdateAllView();
}

void TfmCtrSchedulePg::UpdateAutoSyncHint()
{
    const QString sHint =
        Format(tr("Automatically synchronizes the controller clock with the PC clock when the difference is more "
                  "than %d seconds.\r\nThe amount of discrepancy is set in the \"Settings\" -> \"Controller\" -> "
                  "\"Allowable clock discrepancy\"."),
               {g_pAppSettings->m_nSyncClockSec});
    actClockAutoSync->setToolTip(sHint);
    chkClockAutoSync->setToolTip(sHint);
}

// Brings actions, buttons and menu entries in line with the current state. It changes no data, so
// it can be called after any event that may affect them.
void TfmCtrSchedulePg::UpdateActions()
{
    const bool fOpen = IsCtrOpen();
    for (QAction* p : {actTzReadAll, actTzWriteAll, actClockSync})
        p->setEnabled(fOpen);
    btnTzRead->setEnabled(fOpen);
    btnTzWrite->setEnabled(fOpen);
    btnTimeSync->setEnabled(fOpen);
    // The flag is read from the controller's data and not from the controls, so the check mark
    // shows what is really stored.
    const bool fAuto = CtrI().AutoSyncClock();
    actClockAutoSync->setChecked(fAuto);
    chkClockAutoSync->setChecked(fAuto);
    // The general Change action follows the current table's selection, while each menu below
    // follows its own table's.
    const bool fSel = !SelectedRows(m_nCurTzViewId).empty();
    actChange->setEnabled(fSel);
    btnChange->setEnabled(fSel);
    for (TTzListId id : c_aSchListIds) {
        const bool fRows = !SelectedRows(id).empty();
        TListMenuItems& items = m_aMenuItems[SchIx(id)];
        items.pChange->setEnabled(fRows);
        items.pReset->setEnabled(fRows);
        if (items.pCopyTo != nullptr)
            items.pCopyTo->setEnabled(fRows);
    }
}

void TfmCtrSchedulePg::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // From now on Save stores the column layout.
    FTabInit = true;
    timerClock->start();
    // Without this call the labels would stay as they were until the first timer tick, 300 ms
    // later.
    UpdateTime();
    UpdateAutoSyncHint();
    // Repeated here because the height depends on whether the horizontal scroll bar is visible,
    // which is known only once the page is shown.
    UpdateTzViewSizes();
    UpdateActions();
}

void TfmCtrSchedulePg::hideEvent(QHideEvent* AEvent)
{
    timerClock->stop();
    QWidget::hideEvent(AEvent);
}

// ---- the clock -----------------------------------------------------------------------------------------

void TfmCtrSchedulePg::UpdateTime()
{
    // The time is taken once, so that both labels refer to the same moment.
    const TDateTime dtNow = Now();
    // Stays empty while the controller is not open, which tells CtrClockView that there is no
    // controller time to show.
    std::optional<TCtrClockState> oState;
    if (IsCtrOpen() && m_rOwner.HasCtr()) {
        // The status is copied once, so clock, stopped flag and difference come from the same
        // reading.
        const TCtrStatus st = m_rOwner.Work().Live().Status();
        oState = TCtrClockState{st.rClock, st.fClockStopped, st.nClockDiff};
    }
    const TCtrClockView v = CtrClockView(oState, dtNow, g_pAppSettings->m_nSyncClockSec);
    labCtrTimeVal->setText(v.sText);
    if (oState) {
        QPalette pal = labCtrTimeVal->palette();
        // The normal colour is borrowed from the PC label, so it suits the desktop's theme.
        pal.setColor(QPalette::WindowText, v.fRed ? QColor(Qt::red) : labPcTimeVal->palette().color(QPalette::WindowText));
        labCtrTimeVal->setPalette(pal);
    }
    SetControlFontBold(labCtrTimeVal, v.fBold);
    labPcTimeVal->setText(ScheduleClockText(dtNow));
}

void TfmCtrSchedulePg::DoClockSync()
{
    Guarded([&] { m_rOwner.Work().SyncClock(); });
}

void TfmCtrSchedulePg::DoToggleClockAutoSync(bool AOn)
{
    // Any error is reported inside the guard, and the refresh after it still runs. If the option
    // was not changed, the check box therefore returns to the stored value.
    Guarded([&] { CtrI().EnableAutoSyncClock(AOn); });
    UpdateActions();
}

// True means that the settings program was started, not that the clock was changed.
bool TfmCtrSchedulePg::OpenDateTimeSettings()
{
    const std::optional<TProgramCall> oCall = DateTimeSettingsProgram();
    int nErr = 0;
    if (oCall && DesktopStartProcess(oCall->sProgram, oCall->aArgs, QString(), nullptr, &nErr))
        return true;
    // Two failures are told apart: a program was found but would not start, shown with the
    // system's error text, or none was found at all.
    AppMsgBox(oCall ? Format(tr("Cannot start \"%s\": %s"), {oCall->sProgram, QString::fromLocal8Bit(strerror(nErr))})
                    : tr("No date and time settings program is installed."),
              TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    return false;
}
