#pragma once

// The two special tools of a tool bar: the quick-search box, which collects the text and the column
// with which the page that owns the tool bar filters its table, and the box showing the number of
// the last key a controller read, with a copy button. TMyToolBarHlpr finds them in a tool bar by
// the tool type each carries in its "tag" property. Main thread only.

#include "foundation/uGuiTypes.h"
#include "foundation/uKeyNum.h"
#include "foundation/uListColumns.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QToolBar;
class TImageList;
class TQuickSearchPanel;
class TToolEdit;
class TMyToolBar;

// The property a tool-bar widget keeps its tool type (TMyToolType) in.
constexpr const char* c_sToolTypeProperty = "tag";

// The quick-search menu of the tool bars' owner: "Search in column" (a sub-menu whose first item is
// "<All>"), "Case sensitive" and "Regular expressions". The owner handles the last two; the panel
// that served a page last refills the column items whenever the menu pops up.
class TQuickSearchMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TQuickSearchMenu(QWidget* AParent = nullptr);

    QMenu* ColumnMenu() const { return m_pColumnMenu; }
    QAction* AllColumnsItem() const { return m_pAll; }
    QAction* CaseSensitiveItem() const { return m_pCaseSensitive; }
    QAction* RegExItem() const { return m_pRegEx; }
    TQuickSearchPanel* Panel() const { return m_pPanel; }
    void SetPanel(TQuickSearchPanel* APanel) { m_pPanel = APanel; }

private:
    QMenu* m_pColumnMenu;
    QAction* m_pAll;
    QAction* m_pCaseSensitive;
    QAction* m_pRegEx;
    QPointer<TQuickSearchPanel> m_pPanel;
};

class TQuickSearchPanel : public QWidget
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    // ASearchMenu: the owner's quick-search menu (a reference; may be null).
    explicit TQuickSearchPanel(QWidget* AOwner = nullptr, TQuickSearchMenu* ASearchMenu = nullptr);
    ~TQuickSearchPanel() override;

    // Forgets the handlers, the columns and their names; disabled, empty, all columns.
    void Reset();
    // The table searched: its columns and the names of its column ids (entry t - 1 for tag t).
    void SetColumns(const TListColumns& AColumns, const std::vector<const char*>& ANames);
    QString SearchText() const;
    // Sets the text without searching (no OnEditChange).
    void SetSearchText(const QString& Value);
    int ColumnId() const { return FColumnId; }
    // Sets the column searched (0: all) without an event.
    void SetColumnId(int Value);
    TQuickSearchMenu* SearchMenu() const { return m_pSearchMenu; }
    TToolEdit* Edit() const { return m_oEdit; }
    bool InputTimerActive() const { return m_fInputTimer; }

    // Fills the search menu's column items (the menu calls it when it pops up).
    void InitSearchMenu();

    TNotifyEvent OnInitSearchMenu;
    TNotifyEvent OnSelectColumn;
    TNotifyEvent OnEditChange;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void EditChanged();
    void InputTimerFired();
    void ClearClicked();
    void ColumnChosen(int ATag);
    void UpdateTextHint();
    void UpdateClearButton();
    void FireEditChange();
    QString ColumnName(int ATag) const;

    int FColumnId = 0;
    TListColumns FColumns;
    std::vector<const char*> FColumnNames;
    std::unique_ptr<TImageList> m_pImages;
    TToolEdit* m_oEdit;
    QTimer m_oInputTimer;
    bool m_fInputTimer = false;
    QPointer<TQuickSearchMenu> m_pSearchMenu;
};

class TLastKeyPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TLastKeyPanel(QWidget* AOwner = nullptr);
    ~TLastKeyPanel() override;

    void SetLastKey(const TKeyNum& AKey, TKeyNumFormat AFmt);
    void Reset();
    TToolEdit* Edit() const { return m_oEdit; }

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    std::unique_ptr<TImageList> m_pImages;
    TToolEdit* m_oEdit;
};

// Finds the special tools of a tool bar and hands them to the page that owns it.
class TMyToolBarHlpr
{
public:
    // Index of the first widget of the tool bar at or after AStart whose tool type is AType; -1 none.
    static int FindToolByType(const QToolBar* AToolBar, TMyToolType AType, int AStart = 0);
    // The widget of tool AIndex of the tool bar (null for a plain button).
    static QWidget* ToolWidget(const QToolBar* AToolBar, int AIndex);
    // The same for the program's own tool bar, whose tools are its items.
    static int FindToolByType(const TMyToolBar* AToolBar, TMyToolType AType, int AStart = 0);
    static QWidget* ToolWidget(const TMyToolBar* AToolBar, int AIndex);

    // Finds the two panels (reset at once).
    void InitChilds(const QToolBar* AToolBar);
    void InitChilds(const TMyToolBar* AToolBar);
    void ResetChilds();
    bool ChildsExist() const { return m_pSearchPan || m_pKeyPan; }
    // Focuses the search edit (or the key edit) when it can take the focus.
    bool TryGotoSearchPanel();
    bool TryGotoLastKeyEdit();
    void ResetSearchPanelColumnsInitFlag() {}

    TQuickSearchPanel* SearchPanel() const { return m_pSearchPan; }
    TLastKeyPanel* KeyPanel() const { return m_pKeyPan; }

private:
    QPointer<TQuickSearchPanel> m_pSearchPan;
    QPointer<TLastKeyPanel> m_pKeyPan;
};

// The glyphs of the panels' buttons, in this order: search, clear, lock, copy.
enum TPanelGlyph : int
{
    pgSearch,
    pgClear,
    pgLock,
    pgCopy
};
std::unique_ptr<TImageList> MakePanelGlyphs();
// A search box of a page or dialog over the panel glyphs: a disabled search glyph on the left, and on
// the right a clear button (Buttons()[1], shown by the owner while the box holds text) that calls AOnClear;
// AOnEdited gets every text change that code does not make (TLockCtrlEvents).
void SetupSearchEdit(TToolEdit& AEdit, TImageList* AGlyphs, const QString& AClearHint, std::function<void()> AOnClear,
                     std::function<void(const QString&)> AOnEdited);
