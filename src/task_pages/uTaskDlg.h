#pragma once

// "Task properties": the thin dialog over TTaskDlgData. A page list on the left chooses what the right
// side shows: the general page, the trigger and action tables, the pages that add a trigger or an
// action, and one page per trigger or action (made on first selection; kinds without a page share
// "No parameters."). "Test" runs the chosen action at once. Main thread only.

#include "task_pages/uTaskActionTest.h"
#include "task_pages/uTaskDlgData.h"
#include "task_pages/uTaskItemViewData.h"
#include "task_pages/uTaskPropertyPage.h"

#include <QDialog>

#include <memory>
#include <unordered_map>

class IPageHost;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TCheckGroupBox;
class TTaskItemListView;
class TTaskPageList;

class TfmTaskDlg : public QDialog, public ITaskPropertySheet
{
    Q_OBJECT
public:
    using TPageKind = TTaskDlgData::TPageKind;

    // AHost: the window's services for the pages' dialogs (null: the detached host).
    explicit TfmTaskDlg(QWidget* AParent = nullptr, IPageHost* AHost = nullptr);
    ~TfmTaskDlg() override;

    // Set what the caller presets (create mode, parameters, items) before showing.
    TTaskDlgData& Data() { return m_oData; }

    // ITaskPropertySheet
    void SetModified(bool AValue) override;
    TKeyFormat* GetKeyFormat() override { return m_pKeyNumFmt; }
    void SetKeyFormat(TKeyFormat* AFmt) override { m_pKeyNumFmt = AFmt; }
    void SelectPage(ITaskPropertyPage* APage, TTaskPropertyObj AObj) override;
    TCtrInfo* GetCtrInfo() override;
    QWidget* GetSheetForm() override { return this; }
    IPageHost& GetPageHost() override { return m_rHost; }

    // Shows the page of a page-list row (-1: the general page).
    void SetCurrPage(int ARow);
    int CurrPageIdx() const { return m_nCurrPageIdx; }
    TPageKind CurrPageKind() const { return m_nCurrPageKind; }
    // The page shown now (a sheet of the page control).
    QWidget* CurrentSheet() const;
    // The page made for an item, or the shared "No parameters." sheet; null before it was shown.
    QWidget* SheetOf(const void* AItem) const;
    // The property page on an item's sheet; null for a kind without a page or before it was shown.
    ITaskPropertyPage* PageOf(const void* AItem) const;
    // Adds a new item of the kind as a click on its node does.
    void AddTriggerOfType(TTaskTriggerType AType);
    void AddActionOfType(TTaskActionType AType);
    // Checks and writes (Apply); false with the user told why.
    bool DoApply();
    // The action "Test" would run: the focused action on the "Actions" page, the page's own on an
    // action page; null otherwise.
    TTaskAction* TestAction() const;
    void TestClick();
    // Deletes the item of a page-list row as its delete icon does.
    void DeletePageListItem(int ARow);
    // Moves the selected rows of the shown table in front of ADropRow (-1: to the end).
    void DropRows(bool AActions, int ADropRow);
    TTaskActionTester& Tester() { return m_oTester; }

    TTaskPageList* lbPages = nullptr;
    QSplitter* Splitter1 = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QWidget* tsGeneral = nullptr;
    QWidget* tsTriggers = nullptr;
    QWidget* tsAddTrigger = nullptr;
    QWidget* tsActions = nullptr;
    QWidget* tsAddAction = nullptr;
    QWidget* tsNoParams = nullptr;
    QCheckBox* chkEnabled = nullptr;
    QLineEdit* edtName = nullptr;
    TCheckGroupBox* grDescription = nullptr;
    QCheckBox* chkDescription = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QCheckBox* chkStartWhenAvailable = nullptr;
    QCheckBox* chkRunOnce = nullptr;
    QTreeWidget* tvATType = nullptr;
    QTreeWidget* tvAAType = nullptr;
    TTaskItemListView* lvTriggers = nullptr;
    TTaskItemListView* lvActions = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnTest = nullptr;
    QAction* actEditAdd = nullptr;
    QAction* actEditChange = nullptr;
    QAction* actEditDelete = nullptr;
    QAction* actEditClear = nullptr;
    QAction* actEditSelectAll = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;

private:
    // Building (uTaskDlg.cpp and uTaskDlgSheets.cpp).
    void CreateControls();
    QWidget* CreateGeneralSheet();
    QWidget* CreateListSheet(bool AActions);
    QWidget* CreateAddSheet(bool AActions);
    void CreateActions();
    // The general page and the buttons.
    void UpdateGeneralPage(bool ASave);
    void UpdateAllPages(bool ASave);
    void UpdateControls();
    void UpdatePageList();
    void TriStateClicked(QCheckBox* ABox, TTaskDlgData::TParamId AParam);
    bool SaveAndValidate();
    // The tables.
    void RefreshLists();
    bool ActionsShown() const;
    void EditItem();
    void DeleteSelItems();
    void ClearItems();
    void ItemGone(const void* AItem);
    void FillTypeTrees();
    void TypeNodeClicked(QTreeWidgetItem* ANode, bool AActions);
    QWidget* SheetFor(TTaskPropertyObj AObj);
    void StoreCurrPage();
    void ShowResult(const QString& AText, bool AError);

    IPageHost& m_rHost;
    TTaskDlgData m_oData;
    TTaskActionTester m_oTester;
    std::unique_ptr<TTaskTrigViewData> m_oTrigVD;
    std::unique_ptr<TTaskActViewData> m_oActVD;
    // The sheet shown for each item (the shared tsNoParams for kinds without a page).
    std::unordered_map<const void*, QWidget*> m_oSheetMap;
    int m_nNewSheetId = 0;
    int m_nCurrPageIdx = -1;
    TPageKind m_nCurrPageKind = TPageKind::pgGeneral;
    TTaskPropertyObj m_pCurrTaskObj{static_cast<TTaskTrigger*>(nullptr)};
    TKeyFormat* m_pKeyNumFmt = nullptr;
    bool m_fShown = false;
};

// The dialog in create mode with what the caller presets (APrepare may set parameters, a name and
// append items); the task created, or null when the dialog was cancelled.
TTask* ExecNewTaskDlg(IPageHost& AHost, QWidget* AParent, const std::function<void(TTaskDlgData&)>& APrepare = {});
// The dialog in edit mode over the document's tasks marked tsSelected; true when closed with OK.
// Nothing shows while no task is selected.
bool ExecEditTaskDlg(IPageHost& AHost, QWidget* AParent);
