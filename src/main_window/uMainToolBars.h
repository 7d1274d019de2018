#pragma once

// The main window's tool actions and tool bars: one tool action per tool type that stands for an
// action (a copy of the main action that runs and updates like it, captioned from the tool handbook),
// the drop-down menus of the tools, and the building of a tool bar from its settings. The main window
// builds its own tool bar with it; the pages build theirs through the main window. Main thread only.

#include "foundation/uGuiTypes.h"

#include <QPoint>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TMainActions;
class TMyToolBar;
class TQuickSearchMenu;

class TMainToolBars
{
public:
    // The tool actions are children of AOwner; AActions holds the main actions they copy.
    TMainToolBars(QWidget* AOwner, TMainActions& AActions);
    ~TMainToolBars();
    TMainToolBars(const TMainToolBars&) = delete;
    TMainToolBars& operator=(const TMainToolBars&) = delete;

    // Whether the buttons show their hints (the show-tool-bar-hints setting).
    std::function<bool()> OnShowHints;

    // Creates the tool actions (once).
    void InitMyToolActions();
    // Re-applies captions, hints and shortcuts (after a language or shortcut change).
    void UpdateMyToolCaptions();
    QAction* ToolAction(TMyToolType AType) const;

    // The drop-down menu of a tool, or null; the owner of the menus registers them.
    QMenu* GetMyToolMenu(TMyToolType AType) const;
    void SetMyToolMenu(TMyToolType AType, QMenu* AMenu);
    // The menu of the quick-search panels' button (may be null).
    TQuickSearchMenu* QuickSearchMenu() const { return m_pQuickSearchMenu; }
    void SetQuickSearchMenu(TQuickSearchMenu* AMenu) { m_pQuickSearchMenu = AMenu; }

    // Builds AToolBar from its settings: hidden without mtbfVisible (its buttons stay as they were),
    // else every item in order (separators, one stretch label per run of spaces that is followed by a
    // tool, row breaks after the last button, the two panels, buttons bound to the tool actions).
    // Unknown tool types and tools without an action are skipped.
    void SetToolbarSettings(TMyToolBar* AToolBar, const TMyToolbarSettings& ASettings);
    // Index of the first item of AToolBar at or after AStart whose tool type is AType; -1 none.
    static int FindToolByType(const TMyToolBar* AToolBar, TMyToolType AType, int AStart = 0);

private:
    void ApplyCaption(TMyToolType AType, QAction* AToolAction, const QString& AName);

    QWidget* m_pOwner;
    TMainActions& m_rActions;
    std::array<QAction*, MyToolTypeCount> m_aMyToolActMap{};
    std::array<QMenu*, MyToolTypeCount> m_aToolMenus{};
    TQuickSearchMenu* m_pQuickSearchMenu = nullptr;
};
