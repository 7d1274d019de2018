// The main window's tool bar (tbMain), the tool-bar menu and the building of the pages' tool bars.
#include "main_window/uMainWnd.h"

#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainMenuBar.h"
#include "main_window/uMainMenus.h"
#include "main_window/uMainToolBars.h"
#include "settings_dialogs/uSettingsDlg.h"
#include "ui_kit/uDocTabData.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <QAction>
#include <QCursor>
#include <QToolButton>
#include "foundation/uKeyFormat.h"
#include <QMenu>
#include <QVBoxLayout>

// Builds the main tool bar, the menus and the tool-bar context menu, and applies later changes to
// them. CreateToolBars needs the action list and the tab host, so CreateDocTabs must have run
// before it. Tool bar settings flow from the stored settings through UpdateMainToolBar into the
// bar, whose embedded controls are then looked up and filled by the current page. m_nCurrTbKind
// remembers which tool bar the context menu or the dialog is about.
void TfmMain::CreateToolBars(QVBoxLayout* ACentralLayout)
{
    m_pCentralLayout = ACentralLayout;
    m_pToolBars = std::make_unique<TMainToolBars>(this, *m_pActions);
    m_pToolBars->OnShowHints = [] { return g_pAppSettings->m_fShowToolbarHint; };
    m_pToolBars->SetQuickSearchMenu(new TQuickSearchMenu(this));
    m_pToolBars->InitMyToolActions();
    m_pMenus = std::make_unique<TMainMenus>(this, *m_pActions);
    m_pMenus->OnCurrentTab = [this] { return m_pDocTabs->CurrTabData(); };
    m_pMenus->OnAmPanelCollapsed = [this] { return IsAppMsgsPanelCollapsed(); };
    m_pMenus->OnShortcutsActive = [this](bool AActive) { SetShortcutsActive(AActive); };
    m_pMenus->OnExecSettingsDlg = [](int APage, int AProperty) { return ExecSettingsDlg(APage, AProperty, nullptr); };
    m_pActions->SetOwnAction(TMyActionKind::maSettings, [this](QAction*) { m_pMenus->OpenSettings(0); });
    // Connects the two builders, so both the tool bars and the menus have to exist at this point.
    m_pMenus->RegisterToolMenus(*m_pToolBars, m_pToolBars->QuickSearchMenu());
    CreateFacilityTabs();
    m_pActions->SetOwnAction(TMyActionKind::maKeyFormat, [this](QAction*) { ShowKeyFormatMenu(nullptr); });
    m_pActions->SetOwnAction(TMyActionKind::maMainMenu, [this](QAction*) { ShowMainMenuPopup(); });
    m_pMainTbHlpr = std::make_unique<TMyToolBarHlpr>();
    // These handlers use m_pMainTbHlpr without a test, which is why the helper is created just
    // before them.
    m_pActions->OnGotoQuickSearch = [this] { m_pMainTbHlpr->TryGotoSearchPanel(); };
    m_pActions->OnGotoLastKeyEdit = [this] { m_pMainTbHlpr->TryGotoLastKeyEdit(); };
    InstallAddTaskDlg();

    m_pToolbarMenu = new QMenu(this);
    m_pToolbarMenu->setObjectName(QStringLiteral("menuToolbar"));
    // The kind is read when the item is clicked, so one menu serves every tool bar that
    // ShowToolbarMenu is called for.
    QAction* hide = m_pToolbarMenu->addAction(tr("Hide"), this,
                                              [this] { g_pAppSettings->SetToolbarVisible(m_nCurrTbKind, false); });
    hide->setObjectName(QStringLiteral("miToolbarHide"));
    QAction* customize =
        m_pToolbarMenu->addAction(tr("&Customize..."), this, [this] { _ShowToolbarDlg(m_nCurrTbKind); });
    customize->setObjectName(QStringLiteral("miToolbarCustomize"));

    m_pTbMain = new TMyToolBar(this);
    m_pTbMain->setObjectName(QStringLiteral("tbMain"));
    m_pTbMain->hide();
    connect(m_pTbMain, &TMyToolBar::ContextMenuAt, this,
            [this](const QPoint& APos) { ShowToolbarMenu(TMyToolbarId::mtbiMain, APos); });
    connect(m_pTbMain, &TMyToolBar::AlignChanged, this, &TfmMain::PlaceMainToolBar);
    connect(m_pTbMain, &TMyToolBar::DoubleClicked, this, [this] { _ShowToolbarDlg(TMyToolbarId::mtbiMain); });
    PlaceMainToolBar();
    UpdateMainToolBar();
    AddIdleFlags(ifKeyFormat);
}

void TfmMain::PlaceMainToolBar()
{
    // Taken out first so the bar can change sides. On the first call it is not in the layout yet,
    // and removeWidget then does nothing.
    m_pCentralLayout->removeWidget(m_pTbMain);
    if (m_pTbMain->AlignBottom())
        m_pCentralLayout->addWidget(m_pTbMain);
    else
        m_pCentralLayout->insertWidget(0, m_pTbMain);
}

void TfmMain::_SetToolbarSettings(TMyToolBar* AToolBar, const TMyToolbarSettings& ASettings)
{
    m_pToolBars->SetToolbarSettings(AToolBar, ASettings);
}

void TfmMain::UpdateMainToolBar()
{
    _SetToolbarSettings(m_pTbMain, g_pAppSettings->m_aToolBars[TMyToolbarId::mtbiMain]);
    // Repeated after the settings are applied, because they can change which controls the bar
    // contains.
    InitToolBarChilds();
}

void TfmMain::InitToolBarChilds()
{
    m_pMainTbHlpr->InitChilds(m_pTbMain);
    // Without such controls, or without a current tab, there is nothing to fill.
    if (m_pMainTbHlpr->ChildsExist())
        if (TDocTabData* tab = m_pDocTabs->CurrTabData())
            tab->UpdateMainToolBar();
}

void TfmMain::ShowToolbarMenu(TMyToolbarId AKind, const QPoint& AGlobalPos)
{
    // Stored before the menu opens, since Hide and Customize read it.
    m_nCurrTbKind = AKind;
    m_pToolbarMenu->popup(AGlobalPos);
}

void TfmMain::ShowColumnsMenu(TMyTableId ATableId, const QPoint& AGlobalPos, const TListColumns* AColumns,
                              bool AAllowSortByColumn)
{
    m_pMenus->ShowColumnsMenu(ATableId, AGlobalPos, AColumns, AAllowSortByColumn);
}

void TfmMain::_ShowColumnsDlg(TMyTableId ATableId, const TListColumns* AColumns)
{
    m_pMenus->ShowColumnsDlg(ATableId, AColumns);
}

void TfmMain::ShowKeyFormatMenu(QWidget* AActionComp)
{
    QMenu* menu = m_pMenus->KeyFormatMenu();
    if (!AActionComp) {
        // The tool button being clicked, when the action came from one.
        const int index = TMyToolBarHlpr::FindToolByType(m_pTbMain, TMyToolType::mtKeyFormat);
        auto* tool = qobject_cast<QToolButton*>(m_pTbMain->Item(index));
        // With the mouse over the button the menu hangs below it; when the action came by shortcut
        // or from elsewhere, it opens at the cursor.
        if (tool && tool->underMouse())
            AActionComp = tool;
    }
    // The cast gives null for a missing widget and for one that is not a tool button, and both
    // fall back to the cursor position.
    if (auto* button = qobject_cast<QToolButton*>(AActionComp))
        menu->popup(button->mapToGlobal(button->rect().bottomLeft()));
    else
        menu->popup(QCursor::pos());
}

void TfmMain::UpdateKeyFormatMyTool()
{
    // Cleared first, so the request is done even if the tool has no action or the bar is hidden.
    m_nIdleFlags &= ~ifKeyFormat;
    if (QAction* tool = m_pToolBars->ToolAction(TMyToolType::mtKeyFormat))
        tool->setText(GetFormatName(m_pMenus->KeyViewFormat()));
    if (m_pTbMain->isVisible())
        m_pTbMain->PostStretchLayout();
}

void TfmMain::ShowMainMenuPopup()
{
    // A popup copy of the main menu.
    QMenu popup(this);
    popup.setObjectName(QStringLiteral("menuMain"));
    // The popup shows the menu bar's own actions and does not take ownership, so they survive when
    // it is destroyed.
    for (QAction* top : m_oMenuBar->actions())
        popup.addAction(top);
    // Blocks until the menu closes, which the local popup object relies on.
    popup.exec(QCursor::pos());
}

void TfmMain::CustomizeToolbar_Apply(const TMyToolbarSettings& ASettings, bool AShowHint, bool AHintShortCuts)
{
    // Lives to the end of the method and so encloses the three setters in one update of the
    // settings.
    TUpdateGuard<TAppSettings> update(*g_pAppSettings);
    g_pAppSettings->SetShowToolBarHint(AShowHint);
    g_pAppSettings->SetToolbarHintShortCuts(AHintShortCuts);
    // Relies on m_nCurrTbKind still naming the tool bar that _ShowToolbarDlg was opened for.
    g_pAppSettings->SetToolbarSettings(m_nCurrTbKind, ASettings);
}
