#include "facility_pages/uFacTablePage.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "facility_pages/uFacilityPg.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "main_window/uPageHost.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

TFacTablePage::TFacTablePage(TfmFacilityPg& AOwner, const TTableKind& AKind) : m_rOwner(AOwner), m_rKind(AKind)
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
    lvItems->viewport()->installEventFilter(this);
}

TFacTablePage::~TFacTablePage()
{
    FreeTable();
}

void TFacTablePage::FreeTable()
{
    m_oLvEditor.reset();
    TListView* pList = std::exchange(lvItems, nullptr);
    if (pList == nullptr)
        return;
    pList->viewport()->removeEventFilter(this);
    delete pList;
}

IPageHost& TFacTablePage::Host() const
{
    return m_rOwner.PageHost();
}

bool TFacTablePage::ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool TFacTablePage::ConfirmFlag(const QString& AText, TConfirmFlag AFlag)
{
    return !Host().CanConfirm(AFlag) || Host().Confirm(AText, AFlag, this);
}

bool TFacTablePage::ConfirmDelete(const QString& AText, bool AForce)
{
    return AForce || ConfirmFlag(AText, TConfirmFlag::cfDeleteItem);
}

void TFacTablePage::InitTable(TMyListViewEditor::TMLVEditFindEvent AFind,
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

void TFacTablePage::OnTabClose(bool ASave, bool)
{
    if (ASave)
        m_oLvEditor->StopCellEdit(true);
    ViewData().UpdateColumnState(lvItems, true);
}

void TFacTablePage::StopCellEdit(bool ASave)
{
    m_oLvEditor->StopCellEdit(ASave);
}

void TFacTablePage::TableSettingsChanged()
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

void TFacTablePage::UpdateNoSortHeader()
{
    if (g_pAppSettings->m_fNoSortHeader)
        lvItems->OnColumnClick = nullptr;
    else
        lvItems->OnColumnClick = [this](TListView*, int AColumn) { HeaderClicked(AColumn); };
}

void TFacTablePage::HeaderClicked(int AColumn)
{
    const int nTag = ColumnTagAt(*lvItems, AColumn);
    if (nTag == 0)
        return;
    const int nSort = SortValue();
    SetSortValue(nTag == nSort ? -nTag : nTag);
}

void TFacTablePage::AddSortMenu(QMenu* AMenu)
{
    TSortMenu* pSort = TSortMenu::Build(
        AMenu, m_rKind.m_nTable, m_rKind.m_nFirstSortCol, [this] { return SortValue(); },
        [this](int AValue) { SetSortValue(AValue); }, [this](int AColId) { SetSortColumn(AColId); });
    pSort->pMenu->setObjectName(QStringLiteral("miSort"));
    connect(AMenu, &QMenu::aboutToShow, this, [this, pSort] { pSort->Tick(SortValue()); });
    m_aSortMenus.push_back(pSort);
}

void TFacTablePage::ColumnDragged()
{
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

int TFacTablePage::FindEditableCell(bool AFindRow, bool APrev, int ARow, int ACol,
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

bool TFacTablePage::Guarded(const std::function<void()>& AWork)
{
    try {
        AWork();
        return true;
    } catch (...) {
        ShowAppException(std::current_exception());
        return false;
    }
}

void TFacTablePage::FollowSelection(uint32_t AFocusFlag)
{
    connect(lvItems->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, AFocusFlag] {
        if (g_nLockCtrlEvents != 0)
            return;
        RaiseIdle(AFocusFlag);
        if (m_rOwner.IsFocusPage(this))
            UpdateMainStatusBar();
    });
    connect(lvItems->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, AFocusFlag] { RaiseIdle(AFocusFlag); });
}

bool TFacTablePage::ListActionExecute(TMyActionKind AType)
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

bool TFacTablePage::EditTableMode()
{
    if (m_oLvEditor->Editing()) {
        m_oLvEditor->StopCellEdit(true);
        return true;
    }
    const int nRow = lvItems->ItemIndex();
    return nRow >= 0 && m_oLvEditor->TryStartCellEdit(nRow, -1);
}

bool TFacTablePage::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (lvItems != nullptr && AWatched == lvItems->viewport()) {
        if (AEvent->type() == QEvent::MouseButtonPress) {
            auto* pMouse = static_cast<QMouseEvent*>(AEvent);
            if (pMouse->button() == Qt::LeftButton && CellClicked(pMouse->position().toPoint(), pMouse->modifiers()))
                return true;
        } else if (AEvent->type() == QEvent::MouseButtonDblClick) {
            auto* pMouse = static_cast<QMouseEvent*>(AEvent);
            const QPoint pt = pMouse->position().toPoint();
            int nRow = -1;
            int nCol = -1;
            const THitTests hit = lvItems->HitTest(pt.x(), pt.y(), nRow, nCol, false);
            if (pMouse->button() == Qt::LeftButton && nRow >= 0 && !hit.Contains(THitTest::htOnButton)) {
                lvItems->SetItemIndex(nRow);
                DoChangeItem();
                return true;
            }
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TFacTablePage::LimitCellMemo(int ALimit)
{
    QPlainTextEdit* pMemo = m_oLvEditor->MemoCtrl();
    if (pMemo == nullptr || pMemo == m_pLimitedMemo)
        return;
    m_pLimitedMemo = pMemo;
    connect(pMemo, &QPlainTextEdit::textChanged, pMemo, [pMemo, ALimit] {
        if (pMemo->toPlainText().size() > ALimit) {
            QTextCursor c = pMemo->textCursor();
            pMemo->setPlainText(pMemo->toPlainText().left(ALimit));
            c.setPosition(ALimit);
            pMemo->setTextCursor(c);
        }
    });
}

// ---- tool bar and quick search ----

void TFacTablePage::ApplyToolBarSettings()
{
    Host().SetToolbarSettings(tbItems, g_pAppSettings->m_aToolBars[m_rKind.m_nToolbar]);
    InitToolBarChilds();
    tbItems->SetShowHints(g_pAppSettings->m_fShowToolbarHint);
}

void TFacTablePage::InitToolBarChilds()
{
    m_oTbHlpr->InitChilds(tbItems);
    tbItems->setVisible(tbItems->ItemCount() > 0);
    if (TQuickSearchPanel* pPanel = m_oTbHlpr->SearchPanel())
        InitSearchPanel(pPanel);
    else
        SetSearchText(QString());
    if (TLastKeyPanel* pKeys = m_oTbHlpr->KeyPanel())
        TfmFacilityPg::UpdateLastKeyEdit(pKeys->Edit());
}

std::vector<const char*> TFacTablePage::SearchColumnNames() const
{
    std::vector<const char*> aNames;
    for (int i = 1; i <= GetTableColumnCount(m_rKind.m_nTable); ++i)
        aNames.push_back(GetTableColumnCaption(m_rKind.m_nTable, i));
    return aNames;
}

TQuickSearchPanel* TFacTablePage::MainSearchPanel() const
{
    return m_rOwner.IsFocusPage(this) ? Host().MainSearchPanel() : nullptr;
}

void TFacTablePage::InitSearchPanel(TQuickSearchPanel* APanel)
{
    TLockCtrlEvents lock;
    APanel->SetColumns(lvItems->GetColumns(), SearchColumnNames());
    APanel->SetSearchText(SearchText());
    APanel->SetColumnId(SearchColId());
    // The window's panel keeps these handlers while other tabs are current: they must not outlive the page.
    const QPointer<TFacTablePage> pSelf(this);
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

void TFacTablePage::UpdateMainToolBar()
{
    if (TQuickSearchPanel* pPanel = Host().MainSearchPanel(); pPanel != nullptr && m_rOwner.IsFocusPage(this))
        InitSearchPanel(pPanel);
}

void TFacTablePage::SearchPanEditChange(TQuickSearchPanel* APanel)
{
    if (g_nLockCtrlEvents != 0)
        return;
    const QString sText = APanel->SearchText();
    SetSearchText(sText);
    TLockCtrlEvents lock;
    TQuickSearchPanel* pOwn = m_oTbHlpr->SearchPanel();
    if (TQuickSearchPanel* pOther = APanel == pOwn ? MainSearchPanel() : pOwn)
        pOther->SetSearchText(sText);
}

void TFacTablePage::SearchPanSelectColumn(TQuickSearchPanel* APanel)
{
    if (g_nLockCtrlEvents != 0)
        return;
    const int nCol = APanel->ColumnId();
    SetSearchColId(nCol);
    TLockCtrlEvents lock;
    TQuickSearchPanel* pOwn = m_oTbHlpr->SearchPanel();
    if (TQuickSearchPanel* pOther = APanel == pOwn ? MainSearchPanel() : pOwn)
        pOther->SetColumnId(nCol);
}

void TFacTablePage::UpdateMainStatusBar()
{
    Host().SetStatusBarItemCount(SelectedCount(), ViewData().GetCount());
}

// ---- idle work ----

void TFacTablePage::RaiseIdle(uint32_t AFlags)
{
    m_nIdleFlags |= AFlags;
    if (m_fIdlePosted)
        return;
    m_fIdlePosted = true;
    QTimer::singleShot(0, this, [this] { RunIdle(); });
}

void TFacTablePage::RunIdle()
{
    m_fIdlePosted = false;
    const uint32_t nFlags = std::exchange(m_nIdleFlags, 0);
    if (nFlags != 0)
        ProcessIdleFlags(nFlags);
}
