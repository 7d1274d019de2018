#pragma once

// What every table sub-page of a tab with a page list (facility and controller tabs) shares: the table
// (TListView over the page's view data) with its context menu, header hints and header clicks that
// sort, the page's own tool bar at the bottom with its quick-search and last-key panels, the quick
// search kept in step with the window's panel, the sort submenu, the in-cell editor, the idle flags,
// the Shift rules of delete, clear and import, the status-bar counts, and the settings changes that
// touch them. A page supplies its view data, its sort, its search state and its own menus and actions.
// Main thread only.

#include "foundation/uGuiTypes.h"
#include "ui_kit/uErrorGuard.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uTableViewData.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class IPageHost;
class QMenu;
class TListView;
class TMyToolBar;
class TMyToolBarHlpr;
class TPageListPage;
class TQuickSearchPanel;
class TTableViewData;
class TToolEdit;
struct TSortMenu;

class TTableSubPage : public QWidget
{
    Q_OBJECT
public:
    // Which table, tool bar, font and help topic a page is; AFirstSortCol: the first column of its sort
    // submenu.
    struct TTableKind
    {
        TMyTableId m_nTable;
        TMyToolbarId m_nToolbar;
        TAppFontElementId m_nFont;
        int m_nHelpContext;
        int m_nFirstSortCol;
    };
    // Fills the last-key edit of the page's tool bar.
    using TLastKeyFill = std::function<void(TToolEdit* AEdit)>;

    TTableSubPage(TPageListPage& AOwner, const TTableKind& AKind, TLastKeyFill ALastKey);
    ~TTableSubPage() override;

    TListView* List() const { return lvItems; }
    TMyToolBar* ToolBar() const { return tbItems; }
    TMyListViewEditor& Editor() const { return *m_oLvEditor; }
    TMyToolBarHlpr& ToolBarHlpr() const { return *m_oTbHlpr; }
    QMenu* ListMenu() const { return menuList; }
    IPageHost& Host() const;
    // Whether the tab is current and shows this page.
    bool IsFocusPage() const;

    // The rows selected as the model's selection bits say, the first of them brought into view and the
    // table focused (a jump from another page that selected its items in the model).
    void ShowModelSelection();

    // Whether Shift is held now (delete and clear skip their question, import adds).
    static bool ShiftHeld();
    // The delete question under cfDeleteItem unless AForce; true to go on.
    bool ConfirmDelete(const QString& AText, bool AForce);
    // The list's actions the table pages answer alike (cut, copy, paste, add, change, delete, clear,
    // select all, refresh, quick search, table mode); true when handled.
    bool ListActionExecute(TMyActionKind AType);
    // While a cell edit is open, ends it storing it; else starts one on the focused row. True when an
    // edit was open or could start.
    bool EditTableMode();
    // A click on the table at APos (viewport co-ordinates); true when it acted on a cell. A page whose
    // cells take no clicks keeps this answer: false.
    virtual bool CellClicked(const QPoint& APos, Qt::KeyboardModifiers AModifiers);

    // The row work of the list's actions. A page whose rows are not edited in its table keeps these
    // answers: nothing is done (false).
    virtual bool DoAddItem() { return false; }
    virtual bool DoChangeItem() { return false; }
    virtual bool DoDeleteItem(bool) { return false; }
    virtual bool DoClear(bool) { return false; }
    virtual void EditCopy() {}
    virtual void EditCut() {}
    virtual void EditPaste() {}
    // The rows built again from the page's data.
    virtual void RefreshRows() = 0;

    // A confirmation through the window; true to go on (also when it is switched off).
    bool ConfirmFlag(const QString& AText, TConfirmFlag AFlag);
    // The header-click setting (m_fNoSortHeader); AAllowed false switches header clicks off whatever it says.
    void UpdateNoSortHeader(bool AAllowed = true);
    // Ends a running cell edit, storing it or not.
    void StopCellEdit(bool ASave);
    // Raises idle flags; ProcessIdleFlags runs once the events in hand are handled.
    void RaiseIdle(uint32_t AFlags);
    // The quick-search text changed in a panel (the page's own or the window's).
    void SearchPanEditChange(TQuickSearchPanel* APanel);
    void SearchPanSelectColumn(TQuickSearchPanel* APanel);

protected:
    virtual TTableViewData& ViewData() const = 0;
    virtual QString SearchText() const = 0;
    virtual void SetSearchText(const QString& AText) = 0;
    virtual int SearchColId() const = 0;
    // True when the column changed.
    virtual bool SetSearchColId(int AColId) = 0;
    virtual int SortValue() const = 0;
    virtual void SetSortValue(int AValue) = 0;
    virtual void SetSortColumn(int AColId) = 0;
    virtual int SelectedCount() const = 0;
    // The idle work of the raised flags (cleared before the call).
    virtual void ProcessIdleFlags(uint32_t AFlags) = 0;
    // The search column names of the quick-search panels, entry t - 1 for tag t.
    std::vector<const char*> SearchColumnNames() const;

    // Init's shared part: the editor bound to the table (AFind and AUpdate are the page's), the tool
    // bar and its panels, the columns, the header-click setting; then any edit ended.
    void InitTable(TMyListViewEditor::TMLVEditFindEvent AFind, TMyListViewEditor::TMLVEditUpdateEvent AUpdate);
    // The settings' steps after the page's own row refresh: table columns, header clicks, font, tool
    // bar and its hints.
    void TableSettingsChanged();
    // The tab closes: a running edit stored with ASave, the columns kept in the settings.
    void CloseTable(bool ASave);
    // Binds the window's quick-search panel to the page while the page is the one shown.
    void BindMainSearchPanel();
    // The window's status-bar count: selected rows and all rows.
    void ShowStatusBarCount();
    // A selection change (not by code) raises AFocusFlag and updates the status bar of the focused page.
    void FollowSelection(uint32_t AFocusFlag);
    // Presses and double clicks on the rows: CellClicked, else a double click edits the row.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    // Cuts the cell editor's memo to ALimit characters as text comes (the memo has no limit of its own).
    void LimitCellMemo(int ALimit);
    // Adds the sort submenu to a menu.
    TSortMenu* AddSortMenu(QMenu* AMenu);
    // The column editable in the cell for the in-cell editor (tags with their edit type), as
    // TMyListViewEditor's OnEditFind asks: with AFindRow, ARow when it exists and ACol is editable;
    // else the editable column from ACol on (backwards with APrev) of an existing row.
    int FindEditableCell(bool AFindRow, bool APrev, int ARow, int ACol,
                         const std::vector<std::pair<int, TMLVEditType>>& ATags, TMLVEditType& VEditType) const;

    // The column ids of the list's shown columns in their display order.
    std::vector<int> ShownColumnTags() const;
    // The last column takes the list's client width less the other columns' widths, when that is
    // above 0 and differs from its width.
    void FitLastColumn();
    // F5 (no modifiers) rebuilds the rows and Ctrl+A selects all rows while the table has the focus.
    void FollowTableKeys() { m_fTableKeys = true; }

    // Frees the cell editor and the table; a page calls it first in its destructor, so that they go
    // before the view data they show, and send the page nothing while they go.
    void FreeTable();

    TListView* lvItems = nullptr;
    TMyToolBar* tbItems = nullptr;
    QMenu* menuList = nullptr;

private:
    void ApplyToolBarSettings();
    void InitToolBarChilds();
    void InitSearchPanel(TQuickSearchPanel* APanel);
    TQuickSearchPanel* MainSearchPanel() const;
    void HeaderClicked(int AColumn);
    void ColumnDragged();
    void RunIdle();

    TPageListPage& m_rOwner;
    TTableKind m_rKind;
    TLastKeyFill m_fnLastKey;
    std::unique_ptr<TMyListViewEditor> m_oLvEditor;
    std::unique_ptr<TMyToolBarHlpr> m_oTbHlpr;
    std::vector<TSortMenu*> m_aSortMenus;
    // The cell editor's memo once its length limit is bound.
    QPointer<QPlainTextEdit> m_pLimitedMemo;
    uint32_t m_nIdleFlags = 0;
    bool m_fIdlePosted = false;
    bool m_fTableKeys = false;
};

// A table sub-page whose rows come from a cached view data TVD (ui_kit/uCachedViewData.h), which keeps
// the quick search; TBase is TTableSubPage or a page base derived from it. The page makes the view data.
template <class TBase, class TVD> class TCachedTableSubPage : public TBase
{
public:
    using TBase::TBase;

protected:
    using TColId = std::remove_cvref_t<decltype(std::declval<const TVD&>().SearchColId())>;

    TTableViewData& ViewData() const override { return *m_oViewData; }
    QString SearchText() const override { return m_oViewData->SearchText(); }
    void SetSearchText(const QString& AText) override { m_oViewData->SetSearchText(AText); }
    int SearchColId() const override { return int(m_oViewData->SearchColId()); }
    bool SetSearchColId(int AColId) override
    {
        if (int(m_oViewData->SearchColId()) == AColId)
            return false;
        m_oViewData->SetSearchColId(TColId(AColId));
        return true;
    }

    std::unique_ptr<TVD> m_oViewData;
};
