// "Task properties": the trigger and action tables, the pages that add items, the items' own pages
// and page selection.

#include "task_pages/uTaskDlg.h"

#include "foundation/uAppSettings.h"
#include "main_window/uKindAction.h"
#include "model/uTaskActions.h"
#include "task_pages/uTaskItemListView.h"
#include "task_pages/uTaskPageList.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uGuiUtils.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using TPageKind = TTaskDlgData::TPageKind;

// Builds the sheets with the item tables and the type choosers, and switches the dialog between
// pages. Adding and deleting change m_oData first, then refresh the tables, rebuild the page list,
// mark the dialog modified and select a page by its new row. SetCurrPage turns a row into a sheet
// and first stores the item page being left. Item sheets are made on first visit and kept in
// m_oSheetMap under the item's address, so ItemGone must drop the entry before that item is freed.
QString TrSheet(const char* AText)
{
    return QCoreApplication::translate("TfmTaskDlg", AText);
}

QAction* NewAction(QObject* AOwner, const char* AName, const char* AText, const char* AHint, TMyActionKind AKind)
{
    QAction* p = NewKindAction(AOwner, AName, TrSheet(AText), AKind);
    p->setToolTip(TrSheet(AHint));
    return p;
}

} // namespace

void TfmTaskDlg::CreateActions()
{
    actEditAdd = NewAction(this, "actEditAdd", "Add", "Add a new item", TMyActionKind::maEditAdd);
    actEditChange = NewAction(this, "actEditChange", "Change", "Edit selected item", TMyActionKind::maEditChange);
    actEditDelete = NewAction(this, "actEditDelete", "Delete", "Delete selected items", TMyActionKind::maEditDelete);
    actEditClear = NewAction(this, "actEditClear", "Clear", "Clear list", TMyActionKind::maEditClear);
    actEditSelectAll = NewAction(this, "actEditSelectAll", "Se&lect All", "Select all elements", TMyActionKind::maSelectAll);
    actEditSelectAll->setIcon(QIcon());
    // One set of actions serves both tables, so the handler asks ActionsShown which one is meant.
    // The row is looked up on each trigger because the page list changes with the items.
    connect(actEditAdd, &QAction::triggered, this,
            [this] { SetCurrPage(m_oData.RowOfKind(ActionsShown() ? TPageKind::pgAddAction : TPageKind::pgAddTrigger)); });
    connect(actEditChange, &QAction::triggered, this, [this] { EditItem(); });
    connect(actEditDelete, &QAction::triggered, this, [this] { DeleteSelItems(); });
    connect(actEditClear, &QAction::triggered, this, [this] { ClearItems(); });
    // Goes by keyboard focus: an item view or a line edit selects its contents, and any other
    // focused widget is left alone.
    connect(actEditSelectAll, &QAction::triggered, this, [this] {
        if (auto* pView = qobject_cast<QAbstractItemView*>(focusWidget()))
            pView->selectAll();
        else if (auto* pEdit = qobject_cast<QLineEdit*>(focusWidget()))
            pEdit->selectAll();
    });
}

// Builds either table and stores it in lvActions or lvTriggers. Both m_oActVD and m_oTrigVD must
// exist before their sheet is built. The sheet is returned without being added to PageControl1's
// pages; that is left to the caller.
QWidget* TfmTaskDlg::CreateListSheet(bool AActions)
{
    auto* pSheet = new QWidget(PageControl1);
    pSheet->setObjectName(AActions ? QStringLiteral("tsActions") : QStringLiteral("tsTriggers"));
    auto* pLayout = new QVBoxLayout(pSheet);
    auto* pToolBar = new QToolBar(pSheet);
    pToolBar->setObjectName(AActions ? QStringLiteral("tbActions") : QStringLiteral("tbTriggers"));
    pToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pLayout->addWidget(pToolBar);
    auto* pList = new TTaskItemListView(pSheet);
    pList->setObjectName(AActions ? QStringLiteral("lvActions") : QStringLiteral("lvTriggers"));
    // Qt delivers drag and drop of a scroll area to its viewport, so drops have to be accepted
    // there.
    pList->viewport()->setAcceptDrops(true);
    pList->setContextMenuPolicy(Qt::CustomContextMenu);
    pLayout->addWidget(pList, 1);
    (AActions ? lvActions : lvTriggers) = pList;
    TTableViewData* pData = AActions ? static_cast<TTableViewData*>(m_oActVD.get()) : m_oTrigVD.get();
    // The selection is restored after the view update, so that it lands on the rows as they are
    // now.
    pData->OnUpdateAllView = [pList, pData](TVirtualListViewData*) {
        pList->UpdateView();
        pData->RestoreSelect(pList);
    };
    pList->SetViewData(pData);
    pList->OnDropRows = [this, AActions](int ARow) { DropRows(AActions, ARow); };
    connect(pList, &QAbstractItemView::activated, this, [this] { EditItem(); });
    // Connected after SetViewData because Qt gives a view a new selection model whenever its model
    // is set; a connection to the earlier one would miss this table's changes.
    connect(pList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, AActions] {
        if (AActions)
            UpdateControls();
    });
    connect(pList, &QWidget::customContextMenuRequested, this, [this, pList](const QPoint& APos) {
        QMenu menu(this);
        menu.addActions({actEditAdd, actEditChange, actEditDelete});
        menu.setDefaultAction(actEditChange);
        menu.addSeparator();
        menu.addAction(actEditSelectAll);
        menu.exec(pList->viewport()->mapToGlobal(APos));
    });
    // The tool bar acts on the sheet shown; its actions are the dialog's.
    pToolBar->addActions({actEditAdd, actEditChange, actEditDelete, actEditClear});
    pSheet->addActions({actEditAdd, actEditChange, actEditDelete, actEditClear, actEditSelectAll});
    return pSheet;
}

// The tree is left empty here; FillTypeTrees fills it and therefore needs both add sheets to
// exist.
QWidget* TfmTaskDlg::CreateAddSheet(bool AActions)
{
    auto* pSheet = new QWidget(PageControl1);
    pSheet->setObjectName(AActions ? QStringLiteral("tsAddAction") : QStringLiteral("tsAddTrigger"));
    auto* pLayout = new QVBoxLayout(pSheet);
    pLayout->addWidget(new QLabel(AActions ? TrSheet("Select the new action type:") : TrSheet("Select the new trigger type:"),
                                  pSheet));
    auto* pTree = new QTreeWidget(pSheet);
    pTree->setObjectName(AActions ? QStringLiteral("tvAAType") : QStringLiteral("tvATType"));
    pTree->setHeaderHidden(true);
    pTree->setRootIsDecorated(false);
    pLayout->addWidget(pTree, 1);
    (AActions ? tvAAType : tvATType) = pTree;
    connect(pTree, &QTreeWidget::itemClicked, this,
            [this, AActions](QTreeWidgetItem* ANode) { TypeNodeClicked(ANode, AActions); });
    // Activation lets the keyboard choose a type as well as the mouse.
    connect(pTree, &QTreeWidget::itemActivated, this,
            [this, AActions](QTreeWidgetItem* ANode) { TypeNodeClicked(ANode, AActions); });
    return pSheet;
}

// Appends without clearing, so a second call would double the nodes. The loops rely on the enum
// values running without gaps from the first to the last kind named; a kind outside those bounds
// is not offered. Each node carries its type number in Qt::UserRole, which TypeNodeClicked reads
// back. Bold marks the kind remembered in the settings; without settings the number compared is 0.
void TfmTaskDlg::FillTypeTrees()
{
    const int nTrig = g_pAppSettings ? int(g_pAppSettings->m_nNewTriggerType) : 0;
    const int nAct = g_pAppSettings ? int(g_pAppSettings->m_nNewActionType) : 0;
    auto add = [](QTreeWidget* ATree, const QString& AText, int AType, bool ABold) {
        auto* pNode = new QTreeWidgetItem(ATree, {AText});
        pNode->setData(0, Qt::UserRole, AType);
        QFont font = pNode->font(0);
        font.setBold(ABold);
        pNode->setFont(0, font);
    };
    for (int t = int(TTaskTriggerType::tttCtrEvent); t <= int(TTaskTriggerType::tttAppStartedAndReady); ++t)
        add(tvATType, TaskTriggerTypeName(TTaskTriggerType(t)), t, t == nTrig);
    for (int t = int(TTaskActionType::tatRunProg); t <= int(TTaskActionType::tatDelay); ++t)
        add(tvAAType, TaskActionTypeToStr(TTaskActionType(t)), t, t == nAct);
}

void TfmTaskDlg::TypeNodeClicked(QTreeWidgetItem* ANode, bool AActions)
{
    if (ANode == nullptr || g_nLockCtrlEvents != 0)
        return;
    const int nType = ANode->data(0, Qt::UserRole).toInt();
    QTreeWidget* pTree = AActions ? tvAAType : tvATType;
    // Moves the bold mark to the chosen node, so the tree agrees with the kind that the add below
    // remembers.
    for (int i = 0; i < pTree->topLevelItemCount(); ++i) {
        QFont font = pTree->topLevelItem(i)->font(0);
        font.setBold(pTree->topLevelItem(i) == ANode);
        pTree->topLevelItem(i)->setFont(0, font);
    }
    if (AActions)
        AddActionOfType(TTaskActionType(nType));
    else
        AddTriggerOfType(TTaskTriggerType(nType));
}

// Edits on an open item page are stored first, so the refreshed tables show them. A null result
// stops before the lists, the page and the modified flag are touched. The target row is asked for
// last, since the new item has one only after the add.
void TfmTaskDlg::AddTriggerOfType(TTaskTriggerType AType)
{
    StoreCurrPage();
    TTaskTrigger* p = m_oData.AddTrigger(AType);
    if (p == nullptr)
        return;
    RefreshLists();
    UpdatePageList();
    SetModified(true);
    SetCurrPage(TTaskDlgData::ShowsListAfterAdd(AType) ? m_oData.RowOfKind(TPageKind::pgTriggers)
                                                       : m_oData.RowOfTrigger(p));
}

void TfmTaskDlg::AddActionOfType(TTaskActionType AType)
{
    StoreCurrPage();
    TTaskAction* p = m_oData.AddAction(AType);
    if (p == nullptr)
        return;
    RefreshLists();
    UpdatePageList();
    SetModified(true);
    SetCurrPage(TTaskDlgData::ShowsListAfterAdd(AType) ? m_oData.RowOfKind(TPageKind::pgActions)
                                                      : m_oData.RowOfAction(p));
}

void TfmTaskDlg::RefreshLists()
{
    m_oTrigVD->UpdateAllView();
    m_oActVD->UpdateAllView();
}

// Every page that is not about actions counts as a trigger page, General included, so the shared
// edit actions then work on triggers.
bool TfmTaskDlg::ActionsShown() const
{
    return m_nCurrPageKind == TPageKind::pgActions || m_nCurrPageKind == TPageKind::pgAction ||
           m_nCurrPageKind == TPageKind::pgAddAction;
}

void TfmTaskDlg::EditItem()
{
    if (ActionsShown()) {
        if (TTaskAction* p = m_oActVD->GetItem(lvActions->ItemIndex()))
            SetCurrPage(m_oData.RowOfAction(p));
    } else if (TTaskTrigger* p = m_oTrigVD->GetItem(lvTriggers->ItemIndex())) {
        SetCurrPage(m_oData.RowOfTrigger(p));
    }
}

// Uses the pointer only as a key. A stale entry would be dangerous: a new item allocated at the
// same address would be given the old item's page.
void TfmTaskDlg::ItemGone(const void* AItem)
{
    const auto it = m_oSheetMap.find(AItem);
    if (it == m_oSheetMap.end())
        return;
    QWidget* pSheet = it->second;
    m_oSheetMap.erase(it);
    // The shared "No parameters." sheet stays for the next item of a kind without a page.
    if (pSheet != tsNoParams) {
        // QStackedWidget::removeWidget only takes the sheet out of the stack, so it is deleted
        // separately, and its frame goes with it as a child.
        PageControl1->removeWidget(pSheet);
        delete pSheet;
    }
}

void TfmTaskDlg::DeleteSelItems()
{
    const bool fActions = ActionsShown();
    if (fActions)
        m_oData.DeleteSelActions();
    else
        m_oData.DeleteSelTriggers();
    RefreshLists();
    // The old index counted rows before the deletion and may now name another item, so it is
    // dropped before the page list is rebuilt.
    m_nCurrPageIdx = -1;
    UpdatePageList();
    SetModified(true);
    SetCurrPage(m_oData.RowOfKind(fActions ? TPageKind::pgActions : TPageKind::pgTriggers));
}

void TfmTaskDlg::ClearItems()
{
    const bool fActions = ActionsShown();
    // Clearing an empty list must not mark the dialog modified.
    if ((fActions ? m_oData.m_oActions.Count() : m_oData.m_oTriggers.Count()) == 0)
        return;
    if (fActions)
        m_oData.ClearActions();
    else
        m_oData.ClearTriggers();
    RefreshLists();
    m_nCurrPageIdx = -1;
    UpdatePageList();
    SetModified(true);
    SetCurrPage(m_oData.RowOfKind(fActions ? TPageKind::pgActions : TPageKind::pgTriggers));
}

// Deletes one item by its page list row; rows out of range and rows that are not items are
// ignored.
void TfmTaskDlg::DeletePageListItem(int ARow)
{
    const auto aRows = m_oData.PageRows();
    if (ARow < 0 || ARow >= int(aRows.size()))
        return;
    const TTaskDlgData::TPageRow r = aRows[size_t(ARow)];
    if (r.m_nKind != TPageKind::pgTrigger && r.m_nKind != TPageKind::pgAction)
        return;
    // The row above is selected first: the deleted item's page must not stay shown.
    const bool fWasShown = ARow == m_nCurrPageIdx;
    const int nKeep = m_nCurrPageIdx;
    if (fWasShown)
        SetCurrPage(ARow - 1);
    if (r.m_pTrigger != nullptr)
        m_oData.DeleteTrigger(r.m_pTrigger);
    else
        m_oData.DeleteAction(r.m_pAction);
    RefreshLists();
    // Rows below the deleted one move up by one. Deleting row 4 while row 6 is shown gives 5,
    // while row 2 is shown keeps 2, and while row 4 itself is shown gives 3.
    const int nNewCurr = fWasShown ? ARow - 1 : (nKeep > ARow ? nKeep - 1 : nKeep);
    m_nCurrPageIdx = -1;
    UpdatePageList();
    SetModified(true);
    SetCurrPage(nNewCurr);
}

// ADropRow is -1 when the drop lands below the last row. The views are refreshed either way, but
// only a real move marks the dialog modified.
void TfmTaskDlg::DropRows(bool AActions, int ADropRow)
{
    const bool fMoved =
        AActions ? MoveSelectedItems(m_oData.m_oActions, ADropRow) : MoveSelectedItems(m_oData.m_oTriggers, ADropRow);
    RefreshLists();
    UpdatePageList();
    if (fMoved)
        SetModified(true);
}

QWidget* TfmTaskDlg::SheetOf(const void* AItem) const
{
    const auto it = m_oSheetMap.find(AItem);
    return it != m_oSheetMap.end() ? it->second : nullptr;
}

ITaskPropertyPage* TfmTaskDlg::PageOf(const void* AItem) const
{
    // The page is the frame on the sheet made for the item.
    QWidget* pSheet = SheetOf(AItem);
    // The shared sheet belongs to no single item, so it has no page to return.
    if (pSheet == nullptr || pSheet == tsNoParams)
        return nullptr;
    // The children include the sheet's layout too, hence the cast to find the one that is a page.
    for (QObject* pChild : pSheet->children())
        if (auto* pPage = dynamic_cast<ITaskPropertyPage*>(pChild))
            return pPage;
    return nullptr;
}

// Returns the item's cached sheet or makes it. A kind for which MakeTaskPropertyPage gives null is
// mapped to tsNoParams, so it is cached as well.
QWidget* TfmTaskDlg::SheetFor(TTaskPropertyObj AObj)
{
    const void* pKey = std::visit([](auto* p) -> const void* { return p; }, AObj);
    if (QWidget* pSheet = SheetOf(pKey))
        return pSheet;
    QWidget* pSheet = tsNoParams;
    if (QWidget* pFrame = MakeTaskPropertyPage(AObj, PageControl1)) {
        // The counter only grows here, so a deleted sheet's object name is not used again.
        ++m_nNewSheetId;
        pSheet = new QWidget(PageControl1);
        pSheet->setObjectName(QStringLiteral("TabSheet%1").arg(m_nNewSheetId));
        pFrame->setObjectName(QStringLiteral("Frame%1").arg(m_nNewSheetId));
        pFrame->setParent(pSheet);
        (new QVBoxLayout(pSheet))->addWidget(pFrame);
        PageControl1->addWidget(pSheet);
        // Init runs with the frame already on its sheet and the sheet in the stack, but before the
        // map entry exists: PageOf would still return null for this item.
        if (auto* pPage = dynamic_cast<ITaskPropertyPage*>(pFrame))
            pPage->Init(this, AObj);
    }
    m_oSheetMap[pKey] = pSheet;
    return pSheet;
}

// Writes the shown item page's controls into its item; other page kinds are skipped. The current
// item may already be deleted when this runs, which is why its pointer serves only as a lookup
// key: once ItemGone has removed the entry, PageOf finds nothing to store.
void TfmTaskDlg::StoreCurrPage()
{
    if (m_nCurrPageKind != TPageKind::pgTrigger && m_nCurrPageKind != TPageKind::pgAction)
        return;
    const void* pKey = std::visit([](auto* p) -> const void* { return p; }, m_pCurrTaskObj);
    if (ITaskPropertyPage* pPage = PageOf(pKey))
        pPage->UpdateCtrlData(true);
}

// An out-of-range row becomes -1 and leaves r at its defaults, which shows the General sheet with
// no row selected in the list.
void TfmTaskDlg::SetCurrPage(int ARow)
{
    StoreCurrPage();
    const auto aRows = m_oData.PageRows();
    TTaskDlgData::TPageRow r;
    if (ARow >= 0 && ARow < int(aRows.size()))
        r = aRows[size_t(ARow)];
    else
        ARow = -1;
    QWidget* pSheet = tsGeneral;
    // Pages without an item hold a null trigger; StoreCurrPage checks the page kind before it
    // looks at this value.
    TTaskPropertyObj obj{static_cast<TTaskTrigger*>(nullptr)};
    switch (r.m_nKind) {
    case TPageKind::pgTriggers:
        pSheet = tsTriggers;
        break;
    case TPageKind::pgAddTrigger:
        pSheet = tsAddTrigger;
        break;
    case TPageKind::pgActions:
        pSheet = tsActions;
        break;
    case TPageKind::pgAddAction:
        pSheet = tsAddAction;
        break;
    case TPageKind::pgTrigger:
        obj = r.m_pTrigger;
        pSheet = SheetFor(obj);
        break;
    case TPageKind::pgAction:
        obj = r.m_pAction;
        pSheet = SheetFor(obj);
        break;
    default:
        break;
    }
    // The new state is set before the list row and the controls change, because ActionsShown and
    // StoreCurrPage depend on it.
    m_nCurrPageIdx = ARow;
    m_nCurrPageKind = r.m_nKind;
    m_pCurrTaskObj = obj;
    PageControl1->setCurrentWidget(pSheet);
    {
        // Covers just the row change, for handlers that test g_nLockCtrlEvents as TypeNodeClicked
        // does; the block ends it before UpdateControls.
        TLockCtrlEvents lock;
        lbPages->setCurrentRow(ARow);
    }
    UpdateControls();
}

void TfmTaskDlg::SelectPage(ITaskPropertyPage*, TTaskPropertyObj AObj)
{
    if (auto* const* pp = std::get_if<TTaskTrigger*>(&AObj))
        SetCurrPage(m_oData.RowOfTrigger(*pp));
    else
        SetCurrPage(m_oData.RowOfAction(std::get<TTaskAction*>(AObj)));
}
