#pragma once

// The tasks tab: the table of the document's tasks (TTaskViewData), which the window's actions edit
// (add and change through the task dialog, delete, clear, cut, copy, paste, select all, refresh, the
// filter, import and export of the task document), and the page's own "Run", "Stop", "Show disabled",
// "Check all" and "Uncheck all". Space and a click on the check cell enable or disable. Main thread
// only.

#include "main_window/uDocPage.h"
#include "task_pages/uTaskViewData.h"

#include <memory>

class QAction;
class QMenu;
class TListView;

class TfmTasksPg : public TDocPage
{
    Q_OBJECT
public:
    explicit TfmTasksPg(IPageHost& AHost, QWidget* AParent = nullptr);
    ~TfmTasksPg() override;

    // IDocTab
    void Init(TDocTabParam AParam) override;
    QString GetTabName() override;
    void Save() override;
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnDbChange() override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;
    void UpdateMainStatusBar() override;

    TListView* List() const { return lvTasks; }
    TTaskViewData& ViewData() { return *m_oViewData; }
    void UpdateView();
    bool DoAddItem();
    bool DoChangeItem();
    bool DoDeleteItem(bool AForce);
    bool DoClear(bool AForce);
    void DoEditCopy();
    void DoEditCut();
    void DoEditPaste();
    bool DoImportFromJson(bool AAppend);
    bool DoExportToJson();

    QAction* actAdd = nullptr;
    QAction* actChange = nullptr;
    QAction* actDelete = nullptr;
    QAction* actPlay = nullptr;
    QAction* actStop = nullptr;
    QAction* actShowDisabled = nullptr;
    QAction* actCheckAll = nullptr;
    QAction* actUncheckAll = nullptr;
    QAction* actExportToJSon = nullptr;
    QAction* actImportFromJson = nullptr;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void CreateActions();
    // Header clicks sort unless the settings turn that off.
    void UpdateNoSortHeader();
    void UpdateOwnActions();
    void SaveOptions();
    void ShowMenu(const QPoint& AGlobalPos);
    bool CheckCellClicked(const QPoint& APos);
    // Runs a document operation; a failure is shown to the user (the tasks stay as the database has them).
    bool Guarded(const std::function<void()>& AWork);

    std::unique_ptr<TTaskViewData> m_oViewData;
    TListView* lvTasks = nullptr;
    QMenu* menuTasks = nullptr;
};

// The page of the tasks tab, made with its host.
QWidget* MakeTasksPage(IPageHost& AHost);
