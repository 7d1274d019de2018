#pragma once

// The tasks tab: the table of the document's tasks (TTaskViewData), which the window's actions edit
// (add and change through the task dialog, delete, clear, cut, copy, paste, select all, refresh, the
// filter, import and export of the task document, the in-cell table mode), and the page's own "Run",
// "Stop", "Show disabled", "Check all" and "Uncheck all". Space and a click on the check cell enable or
// disable; names and descriptions are edited in their cells. The page's tool bar at the bottom has the
// tool bar settings of the tasks; its quick-search panel and the window's search the table together.
// Main thread only.

#include "main_window/uDocPage.h"
#include "task_pages/uTaskViewData.h"

#include <memory>

class QAction;
class QMenu;
class TListView;
class TImageList;
class TMyListViewEditor;
class TMyToolBar;
class TMyToolBarHlpr;
class TQuickSearchPanel;
enum class TMLVEditType : uint8_t;
struct TSortMenu;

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
    void OnTabOpen(bool AAuto) override;
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnDbChange() override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;
    void UpdateMainToolBar() override;
    void UpdateMainStatusBar() override;
    // The focused row's task: avComment its description, avName its name, avTask the task.
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

    TListView* List() const { return lvTasks; }
    TMyToolBar* ToolBar() const { return tbTasks; }
    TMyListViewEditor& Editor() const { return *m_oLvEditor; }
    TMyToolBarHlpr& ToolBarHlpr() const { return *m_oTbHlpr; }
    // The "Sort" submenu of the table's menu.
    TSortMenu& SortMenu() const { return *m_pSortMenu; }
    QMenu* Menu() const { return menuTasks; }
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
    // Ends a cell edit with saving, or starts one on the focused row; false when neither could be.
    bool EditTableMode();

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
    void UpdateFonts();
    void ApplyToolBarSettings();
    // Finds the panels of the page's tool bar; without a search panel the search text is cleared.
    void InitToolBarChilds();
    // Binds a quick-search panel (the page's or the window's) to the table.
    void InitSearchPanel(TQuickSearchPanel* APanel);
    // The window's panel while this tab is current.
    TQuickSearchPanel* MainSearchPanel() const;
    TQuickSearchPanel* OtherSearchPanel(const TQuickSearchPanel* APanel) const;
    void SearchPanEditChange(QObject* ASender);
    void SearchPanSelectColumn(QObject* ASender);
    int EditFind(bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VEditType);
    void EditUpdate(bool ASave);

    std::unique_ptr<TTaskViewData> m_oViewData;
    TListView* lvTasks = nullptr;
    TMyToolBar* tbTasks = nullptr;
    QMenu* menuTasks = nullptr;
    TSortMenu* m_pSortMenu = nullptr; // owned by its menu
    std::unique_ptr<TImageList> m_oImages;
    std::unique_ptr<TMyListViewEditor> m_oLvEditor;
    std::unique_ptr<TMyToolBarHlpr> m_oTbHlpr;
};

// The page of the tasks tab, made with its host.
QWidget* MakeTasksPage(IPageHost& AHost);
