/*
 * Runs a table page on behalf of its derived page: user input on the list, its header, the tool
 * bar and the search panels becomes calls to the virtual methods that hold the page's data, sort
 * and search. The constructor builds and connects the widgets; InitTable does the part that needs
 * the view data, so the page calls it once that data exists. Changes made by code run under
 * g_nLockCtrlEvents, which the selection, column and search handlers test so as not to answer
 * them. Slower reactions to a selection go through RaiseIdle, which gathers flags for one later
 * run. At the end CloseTable stores the column state, and FreeTable takes down the editor and the
 * list while the view data still lives.
 */
#include "main_window/uTableSubPage.h"

#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "main_window/uPageHost.h"
#include "main_window/uPageListFrame.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

// ViewData and the search and sort methods are pure virtual here, so nothing in this constructor
// may reach them; the connected lambdas run only on later events.
TTableSubPage::TTableSubPage(TPageListPage& AOwner, const TTableKind& AKind, TLastKeyFill ALastKey)
    : m_rOwner(AOwner), m_rKind(AKind), m_fnLastKey(std::move(ALastKey))
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    lvItems = new TListView(this);
    lvItems->SetAltRowColor(TColor(0xF8F8E0)); // red 0xE0, green 0xF8, blue 0xF8
    lvItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvItems->setContextMenuPolicy(Qt::CustomContextMenu);
    lvItems->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    pLayout->addWidget(lvItems, 1);
    tbItems = new TMyToolBar(this);
    tbItems->SetAlignBottom(true);
    pLayout->addWidget(tbItems);
    menuList = new QMenu(this);
    m_oLvEditor = std::make_unique<TMyListViewEditor>();
    m_oTbHlpr = std::make_unique<TMyToolBarHlpr>();

    connect(lvItems, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuList->popup(lvItems->viewport()->mapToGlobal(APos)); });
    connect(lvItems->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        const TListColumns columns = lvItems->GetColumns();
        Host().ShowColumnsMenu(m_rKind.m_nTable, lvItems->header()->mapToGlobal(APos), &columns, true);
    });
    connect(lvItems->header(), &QHeaderView::sectionMoved, this, [this] { ColumnDragged(); });
    connect(tbItems, &TMyToolBar::ContextMenuAt, this,
            [this](const QPoint& AGlobalPos) { Host().ShowToolbarMenu(m_rKind.m_nToolbar, AGlobalPos); });
    connect(tbItems, &TMyToolBar::DoubleClicked, this, [this] { Host().ShowToolbarDlg(m_rKind.m_nToolbar); });
    BindColumnHints(*lvItems, m_rKind.m_nTable);
    // Two filters are needed because a Qt item view gets mouse events on its viewport and key
    // events on itself.
    lvItems->viewport()->installEventFilter(this);
    lvItems->installEventFilter(this);
}

TTableSubPage::~TTableSubPage()
{
    // Does nothing when the derived page has already called FreeTable in its own destructor.
    FreeTable();
}

// The editor goes first because it is bound to the list. lvItems is null before the list is
// deleted, so an event arriving meanwhile fails the null tests in eventFilter, and a second call
// returns early. After this, neither List() nor Editor() may be used.
void TTableSubPage::FreeTable()
{
    m_oLvEditor.reset();
    TListView* pList = std::exchange(lvItems, nullptr);
    if (pList == nullptr)
        return;
    pList->viewport()->removeEventFilter(this);
    pList->removeEventFilter(this);
    delete pList;
}

IPageHost& TTableSubPage::Host() const
{
    return m_rOwner.Host();
}

bool TTableSubPage::IsFocusPage() const
{
    return m_rOwner.IsFocusPage(this);
}

bool TTableSubPage::ShiftHeld()
{
    // Asks for the state of the keyboard at this moment; keyboardModifiers() would give the state
    // known from the last event handled.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// The connections belong to the selection model the list has now. Setting another model on a Qt
// view gives it a new selection model, so this has to be called after the list has its model.
void TTableSubPage::FollowSelection(uint32_t AFocusFlag)
{
    connect(lvItems->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, AFocusFlag] {
        if (g_nLockCtrlEvents != 0)
            return;
        RaiseIdle(AFocusFlag);
        if (IsFocusPage())
            ShowStatusBarCount();
    });
    // The current cell can move while the selection stays the same, as with Ctrl and an arrow key
    // in an extended selection, so it raises the flag through a signal of its own.
    connect(lvItems->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, AFocusFlag] { RaiseIdle(AFocusFlag); });
}

// True says that the action belongs to the list, not that anything changed: the answers of the Do
// methods are dropped. Only quick search and table mode pass on their own result. Shift is read as
// the delete or clear is carried out.
bool TTableSubPage::ListActionExecute(TMyActionKind AType)
{
    using K = TMyActionKind;
    switch (AType) {
    case K::maEditCut:
        EditCut();
        return true;
    case K::maEditCopy:
        EditCopy();
        return true;
    case K::maEditPaste:
        EditPaste();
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
        lvItems->selectAll();
        return true;
    case K::maViewRefresh:
        RefreshRows();
        return true;
    case K::maQuickSearch:
        return m_oTbHlpr->TryGotoSearchPanel();
    case K::maEditTableMode:
        return EditTableMode();
    default:
        return false;
    }
}

bool TTableSubPage::EditTableMode()
{
    if (m_oLvEditor->Editing()) {
        m_oLvEditor->StopCellEdit(true);
        return true;
    }
    const int nRow = lvItems->ItemIndex();
    return nRow >= 0 && m_oLvEditor->TryStartCellEdit(nRow, -1);
}

void TTableSubPage::ShowModelSelection()
{
    // Has to come before the loop, which reads the selection from the list and not from the model.
    ViewData().RestoreSelect(lvItems);
    for (int i = 0; i < lvItems->GetItemCount(); ++i)
        if (lvItems->IsRowSelected(i)) {
            lvItems->MakeVisible(i);
            break;
        }
    lvItems->setFocus();
}

bool TTableSubPage::CellClicked(const QPoint&, Qt::KeyboardModifiers)
{
    return false;
}

// Returning true swallows the event, so the list does not handle it as well. Modifiers are
// compared as a whole: Shift+F5 or Ctrl+Shift+A goes on to the list.
bool TTableSubPage::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (m_fTableKeys && lvItems != nullptr && AWatched == lvItems && AEvent->type() == QEvent::KeyPress) {
        const auto* pKey = static_cast<QKeyEvent*>(AEvent);
        if (pKey->key() == Qt::Key_F5 && pKey->modifiers() == Qt::NoModifier) {
            RefreshRows();
            return true;
        }
        if (pKey->key() == Qt::Key_A && pKey->modifiers() == Qt::ControlModifier) {
            lvItems->selectAll();
            return true;
        }
    }
    if (lvItems != nullptr && AWatched == lvItems->viewport()) {
        if (AEvent->type() == QEvent::MouseButtonPress) {
            auto* pMouse = static_cast<QMouseEvent*>(AEvent);
            // When a page acts on the click, the list never sees the press, so the click does not
            // change the selection or the current row.
            if (pMouse->button() == Qt::LeftButton && CellClicked(pMouse->position().toPoint(), pMouse->modifiers()))
                return true;
        } else if (AEvent->type() == QEvent::MouseButtonDblClick) {
            auto* pMouse = static_cast<QMouseEvent*>(AEvent);
            const QPoint pt = pMouse->position().toPoint();
            int nRow = -1;
            int nCol = -1;
            const THitTests hit = lvItems->HitTest(pt.x(), pt.y(), nRow, nCol, false);
            // A double click on a button within a row is left to the list. Otherwise the row is
            // made current first, since DoChangeItem takes no row, and the event counts as handled
            // whatever DoChangeItem answers.
            if (pMouse->button() == Qt::LeftButton && nRow >= 0 && !hit.Contains(THitTest::htOnButton)) {
                lvItems->SetItemIndex(nRow);
                DoChangeItem();
                return true;
            }
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

std::vector<int> TTableSubPage::ShownColumnTags() const
{
    // The order holds column indexes by display position. With tags 4, 7, 2 at indexes 0, 1, 2 and
    // a display order of 2, 0, 1, the result is 2, 4, 7.
    std::vector<int> aOrder;
    ListViewGetColumnOrder(lvItems, aOrder);
    std::vector<int> a;
    for (int n : aOrder)
        a.push_back(lvItems->Column(n).m_nTag);
    return a;
}

// The last column is the one with the highest index, wherever it has been dragged. With a viewport
// of 500 and other columns of 180 and 220 it gets 100; if the others take 520, the remainder is
// -20 and its width stays.
void TTableSubPage::FitLastColumn()
{
    const int nCount = lvItems->ColumnCount();
    if (nCount == 0)
        return;
    int nOthers = 0;
    for (int i = 0; i < nCount - 1; ++i)
        nOthers += lvItems->ColumnWidth(i);
    const int nWidth = lvItems->viewport()->width() - nOthers;
    if (nWidth > 0 && nWidth != lvItems->ColumnWidth(nCount - 1))
        lvItems->SetColumnWidth(nCount - 1, nWidth);
}

void TTableSubPage::LimitCellMemo(int ALimit)
{
    // A memo is bound once, so the limit of the first call holds for as long as that memo lives.
    // The QPointer turns null when the memo is deleted, so a new memo gets its own binding.
    QPlainTextEdit* pMemo = m_oLvEditor->MemoCtrl();
    if (pMemo == nullptr || pMemo == m_pLimitedMemo)
        return;
    m_pLimitedMemo = pMemo;
    // The memo is also the connection's context, so the handler goes with it. setPlainText emits
    // textChanged again; that nested call finds exactly ALimit characters and stops. With a limit
    // of 5, a paste that makes 8 characters is cut to the first 5 and the cursor put after the
    // fifth.
    connect(pMemo, &QPlainTextEdit::textChanged, pMemo, [pMemo, ALimit] {
        if (pMemo->toPlainText().size() > ALimit) {
            QTextCursor c = pMemo->textCursor();
            pMemo->setPlainText(pMemo->toPlainText().left(ALimit));
            c.setPosition(ALimit);
            pMemo->setTextCursor(c);
        }
    });
}

bool TTableSubPage::ConfirmFlag(const QString& AText, TConfirmFlag AFlag)
{
    return !Host().CanConfirm(AFlag) || Host().Confirm(AText, AFlag, this);
}

bool TTableSubPage::ConfirmDelete(const QString& AText, bool AForce)
{
    return AForce || ConfirmFlag(AText, TConfirmFlag::cfDeleteItem);
}

// The callbacks are set before the editor gets its list. UpdateColumnState with false brings the
// stored columns into the list; with true, as in CloseTable and ColumnDragged, it stores the
// list's columns.
void TTableSubPage::InitTable(TMyListViewEditor::TMLVEditFindEvent AFind,
                              TMyListViewEditor::TMLVEditUpdateEvent AUpdate)
{
    setProperty("helpContext", m_rKind.m_nHelpContext);
    m_oLvEditor->OnEditFind = std::move(AFind);
    m_oLvEditor->OnEditUpdate = std::move(AUpdate);
    m_oLvEditor->SetListView(lvItems);
    ApplyToolBarSettings();
    ViewData().UpdateColumnState(lvItems, false);
    UpdateNoSortHeader();
    Host().UpdateCtrlFont(m_rKind.m_nFont, lvItems);
    m_oLvEditor->StopCellEdit(false);
}

// Must run before FreeTable, as it uses both editor and list. Without ASave the edit is not
// touched here, but the columns are stored either way.
void TTableSubPage::CloseTable(bool ASave)
{
    if (ASave)
        m_oLvEditor->StopCellEdit(true);
    ViewData().UpdateColumnState(lvItems, true);
}

void TTableSubPage::StopCellEdit(bool ASave)
{
    m_oLvEditor->StopCellEdit(ASave);
}

// U() tells what changed, and a step runs only when its set names this page's table or tool bar,
// or the matching flag. An open cell edit is dropped unsaved when the columns are loaded again.
void TTableSubPage::TableSettingsChanged()
{
    const auto& u = g_pAppSettings->U();
    if (u.m_nTables.Contains(m_rKind.m_nTable)) {
        m_oTbHlpr->ResetSearchPanelColumnsInitFlag();
        ViewData().UpdateColumnState(lvItems, false);
        m_oLvEditor->StopCellEdit(false);
    }
    if (u.m_nFlags.Contains(TAppSettings::TAppSetUFlag::asufGui))
        UpdateNoSortHeader();
    if (u.m_nFlags.Contains(TAppSettings::TAppSetUFlag::asufFonts))
        Host().UpdateCtrlFont(m_rKind.m_nFont, lvItems);
    if (u.m_nTBs.Contains(m_rKind.m_nToolbar))
        ApplyToolBarSettings();
    tbItems->SetShowHints(g_pAppSettings->m_fShowToolbarHint);
}

// InitTable and TableSettingsChanged call this with AAllowed true, so a page that wants header
// clicks off has to call it with false again after them.
void TTableSubPage::UpdateNoSortHeader(bool AAllowed)
{
    if (!AAllowed || g_pAppSettings->m_fNoSortHeader)
        lvItems->OnColumnClick = nullptr;
    else
        lvItems->OnColumnClick = [this](TListView*, int AColumn) { HeaderClicked(AColumn); };
}

// The sort value is the column's tag, negative for the reverse direction. For a click on tag 3, a
// sort of 3 becomes -3, while -3 or 5 becomes 3. Tag 0 cannot carry a sign and is ignored.
void TTableSubPage::HeaderClicked(int AColumn)
{
    const int nTag = ColumnTagAt(*lvItems, AColumn);
    if (nTag == 0)
        return;
    const int nSort = SortValue();
    SetSortValue(nTag == nSort ? -nTag : nTag);
}

TSortMenu* TTableSubPage::AddSortMenu(QMenu* AMenu)
{
    TSortMenu* pSort = TSortMenu::Build(
        AMenu, m_rKind.m_nTable, m_rKind.m_nFirstSortCol, [this] { return SortValue(); },
        [this](int AValue) { SetSortValue(AValue); }, [this](int AColId) { SetSortColumn(AColId); });
    pSort->pMenu->setObjectName(QStringLiteral("miSort"));
    // The sort can also change through a header click, so the tick is set afresh each time the
    // menu opens.
    connect(AMenu, &QMenu::aboutToShow, this, [this, pSort] { pSort->Tick(SortValue()); });
    m_aSortMenus.push_back(pSort);
    return pSort;
}

void TTableSubPage::ColumnDragged()
{
    // Columns moved by code under the lock must not be stored as if the user had dragged them.
    if (g_nLockCtrlEvents != 0)
        return;
    ViewData().UpdateColumnState(lvItems, true);
    m_oLvEditor->StopCellEdit(false);
    m_oTbHlpr->ResetSearchPanelColumnsInitFlag();
    if (TQuickSearchPanel* pPanel = m_oTbHlpr->SearchPanel())
        InitSearchPanel(pPanel);
    if (TQuickSearchPanel* pPanel = MainSearchPanel())
        InitSearchPanel(pPanel);
}

// VEditType is written only on a match, and -1 means none. ACol itself is tried first. With tags 1
// to 4 at indexes 0 to 3 and tags 2 and 4 editable, a search from index 2 gives 3 forwards and 1
// with APrev.
int TTableSubPage::FindEditableCell(bool AFindRow, bool APrev, int ARow, int ACol,
                                    const std::vector<std::pair<int, TMLVEditType>>& ATags,
                                    TMLVEditType& VEditType) const
{
    const auto typeOf = [&](int AColumn, TMLVEditType& VType) {
        const int nTag = ColumnTagAt(*lvItems, AColumn);
        for (const auto& [nEditTag, nType] : ATags)
            if (nTag != 0 && nTag == nEditTag) {
                VType = nType;
                return true;
            }
        return false;
    };
    const int nRows = ViewData().GetCount();
    if (ARow < 0 || ARow >= nRows)
        return -1;
    if (AFindRow)
        return typeOf(ACol, VEditType) ? ARow : -1;
    for (int c = ACol; c >= 0 && c < lvItems->ColumnCount(); c += APrev ? -1 : 1)
        if (typeOf(c, VEditType))
            return c;
    return -1;
}

// ---- tool bar and quick search ----

void TTableSubPage::ApplyToolBarSettings()
{
    Host().SetToolbarSettings(tbItems, g_pAppSettings->m_aToolBars[m_rKind.m_nToolbar]);
    InitToolBarChilds();
    tbItems->SetShowHints(g_pAppSettings->m_fShowToolbarHint);
}

// Reaches the page's search state through SetSearchText or InitSearchPanel, so the view data must
// exist. An empty bar is hidden. If the bar has no quick-search panel, the search text is emptied,
// so a text whose field is gone does not linger.
void TTableSubPage::InitToolBarChilds()
{
    m_oTbHlpr->InitChilds(tbItems);
    tbItems->setVisible(tbItems->ItemCount() > 0);
    if (TQuickSearchPanel* pPanel = m_oTbHlpr->SearchPanel())
        InitSearchPanel(pPanel);
    else
        SetSearchText(QString());
    if (TLastKeyPanel* pKeys = m_oTbHlpr->KeyPanel())
        if (m_fnLastKey)
            m_fnLastKey(pKeys->Edit());
}

std::vector<const char*> TTableSubPage::SearchColumnNames() const
{
    std::vector<const char*> aNames;
    for (int i = 1; i <= GetTableColumnCount(m_rKind.m_nTable); ++i)
        aNames.push_back(GetTableColumnCaption(m_rKind.m_nTable, i));
    return aNames;
}

// The window's panel is shared by the tabs, so a page gets it only while it is the one shown and
// cannot overwrite another page's search.
TQuickSearchPanel* TTableSubPage::MainSearchPanel() const
{
    return IsFocusPage() ? Host().MainSearchPanel() : nullptr;
}

void TTableSubPage::InitSearchPanel(TQuickSearchPanel* APanel)
{
    // Filling the panel may fire its change handlers; under the lock they return at once and do
    // not take the values for user input.
    TLockCtrlEvents lock;
    APanel->SetColumns(lvItems->GetColumns(), SearchColumnNames());
    APanel->SetSearchText(SearchText());
    APanel->SetColumnId(SearchColId());
    // The window's panel keeps these handlers while other tabs are current: they must not outlive the page.
    const QPointer<TTableSubPage> pSelf(this);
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

void TTableSubPage::BindMainSearchPanel()
{
    if (TQuickSearchPanel* pPanel = Host().MainSearchPanel(); pPanel != nullptr && IsFocusPage())
        InitSearchPanel(pPanel);
}

// Serves both panels: the text goes to the page, then to whichever panel it did not come from, if
// there is one.
void TTableSubPage::SearchPanEditChange(TQuickSearchPanel* APanel)
{
    if (g_nLockCtrlEvents != 0)
        return;
    const QString sText = APanel->SearchText();
    SetSearchText(sText);
    // Taken only after SetSearchText, so the page's own reaction runs unlocked and just the copy
    // into the other panel is kept from echoing back.
    TLockCtrlEvents lock;
    TQuickSearchPanel* pOwn = m_oTbHlpr->SearchPanel();
    if (TQuickSearchPanel* pOther = APanel == pOwn ? MainSearchPanel() : pOwn)
        pOther->SetSearchText(sText);
}

void TTableSubPage::SearchPanSelectColumn(TQuickSearchPanel* APanel)
{
    if (g_nLockCtrlEvents != 0)
        return;
    const int nCol = APanel->ColumnId();
    // The answer is not used: the other panel gets the column even when the page already had it.
    SetSearchColId(nCol);
    TLockCtrlEvents lock;
    TQuickSearchPanel* pOwn = m_oTbHlpr->SearchPanel();
    if (TQuickSearchPanel* pOther = APanel == pOwn ? MainSearchPanel() : pOwn)
        pOther->SetColumnId(nCol);
}

void TTableSubPage::ShowStatusBarCount()
{
    Host().SetStatusBarItemCount(SelectedCount(), ViewData().GetCount());
}

// ---- idle work ----

void TTableSubPage::RaiseIdle(uint32_t AFlags)
{
    // Flags raised before the timer fires are merged into one run: 1 and then 4 give a single
    // ProcessIdleFlags(5).
    m_nIdleFlags |= AFlags;
    if (m_fIdlePosted)
        return;
    m_fIdlePosted = true;
    // With the page as context, the pending call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { RunIdle(); });
}

// Both the posted mark and the flags are cleared before the work, so a flag raised inside
// ProcessIdleFlags posts a new run and is not lost.
void TTableSubPage::RunIdle()
{
    m_fIdlePosted = false;
    const uint32_t nFlags = std::exchange(m_nIdleFlags, 0);
    if (nFlags != 0)
        ProcessIdleFlags(nFlags);
}
