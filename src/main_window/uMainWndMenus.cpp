// The main window's main menu and its menu bar.

#include "main_window/uMainWnd.h"

#include "main_window/uMainActions.h"
#include "main_window/uMainMenus.h"
#include "main_window/uMainToolsActions.h"

#include "foundation/uAppSettings.h"
#include "main_window/uMainMenuBar.h"
#include "app/uAppHelp.h"
#include "settings_dialogs/uAboutDlg.h"

#include <QAction>
#include <QMenu>

// Builds the menu bar from top to bottom and connects its items to the settings and the shared
// actions. Check marks are not kept up to date all the time: the items write to g_pAppSettings
// when clicked and are read back from it when their menu opens. The menu takes actions and
// submenus made elsewhere, so m_pActions, m_pMenus and m_pFacilityMenu must be ready beforehand.
// m_pToolsActions is created midway, because the Tools and Help menus are filled from it.
void TfmMain::CreateMenus()
{
    m_oMenuBar = new TMainMenuBar(this);
    setMenuBar(m_oMenuBar);
    connect(m_oMenuBar, &TMainMenuBar::ActiveChanged, this, [this] {
        // Matters only while the menu bar is switched off in the settings: its becoming active or
        // inactive then asks the next idle pass to update the main menu.
        if (!g_pAppSettings->m_nShowBars.Contains(TShowBarFlag::sbfMainMenu))
            AddIdleFlags(ifMainMenu);
    });

    QMenu* pFile = m_oMenuBar->AddTopMenu(tr("&File"));
    pFile->addAction(m_pActions->Action(TMyActionKind::maTasks));
    pFile->addAction(m_pActions->Action(TMyActionKind::maFacility));
    pFile->addMenu(m_pFacilityMenu);
    pFile->addSeparator();
    CreateBackupMenu(pFile);
    pFile->addSeparator();
    QAction* pExit = pFile->addAction(tr("E&xit"), this, &QWidget::close);
    pExit->setObjectName(QStringLiteral("actFileExit"));
    pExit->setStatusTip(tr("Exit|Closes the program"));
    // With no document tab open besides the connection tab, nothing else is to be closed first.
    QAction* pExitNoSave = pFile->addAction(tr("Exit without saving"), this, [this] {
        // The mode is set before close(), so it is in force while the window closes. If the
        // closing is refused, it is taken back and the program goes on as usual.
        g_pApp->m_fNoSaveMode = true;
        if (!close())
            g_pApp->m_fNoSaveMode = false;
    });
    pExitNoSave->setObjectName(QStringLiteral("actExitWithoutSaving"));

    QMenu* pView = m_oMenuBar->AddTopMenu(tr("&View"));
    QAction* pMainMenu = pView->addAction(tr("Main &menu"));
    pMainMenu->setObjectName(QStringLiteral("actMainMenu"));
    pMainMenu->setCheckable(true);
    // Listens to triggered, which setChecked does not emit, so setting the tick when the menu
    // opens does not write the setting again.
    connect(pMainMenu, &QAction::triggered, this,
            [](bool AOn) { g_pAppSettings->SetShowBarFlag(TShowBarFlag::sbfMainMenu, AOn); });
    QAction* pStatusBar = pView->addAction(tr("&Status bar"));
    pStatusBar->setObjectName(QStringLiteral("actStatusBar"));
    pStatusBar->setCheckable(true);
    connect(pStatusBar, &QAction::triggered, this,
            [](bool AOn) { g_pAppSettings->SetShowBarFlag(TShowBarFlag::sbfStatusBar, AOn); });
    QAction* pMessages = pView->addAction(tr("Program &messages"));
    pMessages->setObjectName(QStringLiteral("actAppMsgs"));
    pMessages->setCheckable(true);
    // The setting says collapsed while the item says shown, hence the negation here and when the
    // tick is read.
    connect(pMessages, &QAction::triggered, this,
            [](bool AOn) { g_pAppSettings->SetAmPanelCollapsed(!AOn); });
    connect(pView, &QMenu::aboutToShow, this, [this, pMainMenu, pStatusBar, pMessages] {
        pMainMenu->setChecked(g_pAppSettings->m_nShowBars.Contains(TShowBarFlag::sbfMainMenu));
        pStatusBar->setChecked(g_pAppSettings->m_nShowBars.Contains(TShowBarFlag::sbfStatusBar));
        pMessages->setChecked(!IsAppMsgsPanelCollapsed());
    });

    AddToolbarAndMenuItems(pView);

    // The dialogs are passed in as functions, and the lambdas hold this window, so the object must
    // not outlive it.
    m_pToolsActions = std::make_unique<TMainToolsActions>(
        this, *m_pActions,
        TMainToolsActions::THooks{[this] { ShowCheckUpdatesDlg(); }, [this] { ShowAboutDlg(this); }, &ShowHelp,
                                  [this] { ShowKeyFormatsDlg(); }});
    QMenu* pTools = m_oMenuBar->AddTopMenu(tr("&Tools"));
    pTools->setObjectName(QStringLiteral("miTools"));
    // Adds the items for the external tools whether or not they are configured;
    // UpdateExternalTools hides those without a valid tool. Like ExtToolActionKind, the loop needs
    // the eight kinds to follow one another.
    for (int i = 0; i < 8; ++i)
        pTools->addAction(m_pActions->Action(static_cast<TMyActionKind>(int(TMyActionKind::maExtTool1) + i)));
    pTools->addAction(m_pActions->Action(TMyActionKind::maExtTools));
    pTools->addSeparator();
    m_pToolsActions->FillToolsMenu(pTools);
    // These items are addressed by their name strings in menus that m_pMenus built, so renaming
    // one there means changing the string here too.
    m_pToolsActions->ReplaceItem(m_pMenus->CvtSearchMenu(), "miCvtSearchRescan", m_pToolsActions->CvtSearchRescan());
    m_pToolsActions->ReplaceItem(m_pMenus->CvtSearchMenu(), "miCvtSearchAdd", m_pActions->Action(TMyActionKind::maCvtAdd));
    m_pToolsActions->ReplaceItem(m_pMenus->StatusBarMenu(), "miBreakAllCmd", m_pToolsActions->BreakAllCmds());

    QMenu* pHelp = m_oMenuBar->AddTopMenu(tr("&Help"));
    m_pToolsActions->FillHelpMenu(pHelp);
}

// Adds the tool-bar part of the View menu, then the language and debug log submenus. Its
// connection to aboutToShow stands beside the one made in CreateMenus, and both run when the menu
// opens.
void TfmMain::AddToolbarAndMenuItems(QMenu* AView)
{
    QAction* pToolbar = AView->addAction(tr("&Toolbar"));
    pToolbar->setObjectName(QStringLiteral("actViewToolbar"));
    pToolbar->setCheckable(true);
    connect(pToolbar, &QAction::triggered, this,
            [](bool AOn) { g_pAppSettings->SetToolbarVisible(TMyToolbarId::mtbiMain, AOn); });
    connect(AView, &QMenu::aboutToShow, this, [pToolbar] {
        pToolbar->setChecked(g_pAppSettings->m_aToolBars[TMyToolbarId::mtbiMain].GetVisible());
    });

    // The pages' tool bars.
    const struct
    {
        // One row yields two items: a check item that shows or hides the bar, and an entry that
        // opens its customizing dialog. A new page bar needs only a new row.
        TMyToolbarId m_nId;
        const char* m_sCaption;
    } pageBars[] = {
        {TMyToolbarId::mtbiDevices, "Toolbar on the \"Connection\" tab"},
        {TMyToolbarId::mtbiTasks, "Toolbar on the \"Tasks\" tab"},
        {TMyToolbarId::mtbiCtrKeys, "Toolbar of the controller's keys"},
        {TMyToolbarId::mtbiCtrEvents, "Toolbar of the controller's events"},
        {TMyToolbarId::mtbiCtrMonitor, "Toolbar of the event monitor"},
        {TMyToolbarId::mtbiCtrEventLog, "Toolbar of the event log"},
        {TMyToolbarId::mtbiFacDeps, "Toolbar of the departments"},
        {TMyToolbarId::mtbiFacEmps, "Toolbar of the employees"},
        {TMyToolbarId::mtbiFacKeys, "Toolbar of the facility's keys"},
        {TMyToolbarId::mtbiFacAreas, "Toolbar of the areas"},
        {TMyToolbarId::mtbiFacArs, "Toolbar of the access rights"},
    };
    QMenu* pPanels = AView->addMenu(tr("Show / hide"));
    pPanels->setObjectName(QStringLiteral("miViewPanels"));
    QMenu* pCustomize = AView->addMenu(tr("Customize Toolbar"));
    pCustomize->setObjectName(QStringLiteral("miCustomizeToolbar"));
    // The main tool bar has no row in the table, since its check item stands directly in the View
    // menu.
    pCustomize->addAction(tr("Main toolbar..."), this, [this] { _ShowToolbarDlg(TMyToolbarId::mtbiMain); });
    for (const auto& bar : pageBars) {
        // Copied out of the row because the lambdas live on after the local table is gone.
        const TMyToolbarId id = bar.m_nId;
        QAction* pItem = pPanels->addAction(tr(bar.m_sCaption));
        pItem->setCheckable(true);
        // The id travels with the item, so the single handler below can find the tool bar for each
        // one.
        pItem->setData(int(id));
        connect(pItem, &QAction::triggered, this, [id](bool AOn) { g_pAppSettings->SetToolbarVisible(id, AOn); });
        pCustomize->addAction(tr(bar.m_sCaption) + QStringLiteral("..."), this, [this, id] { _ShowToolbarDlg(id); });
    }
    // Treats every action of this submenu as a tool-bar item. Anything added here without an id in
    // its data would be read as id 0.
    connect(pPanels, &QMenu::aboutToShow, this, [pPanels] {
        for (QAction* pItem : pPanels->actions())
            pItem->setChecked(
                g_pAppSettings->m_aToolBars[static_cast<TMyToolbarId>(pItem->data().toInt())].GetVisible());
    });
    AView->addSeparator();
    AView->addMenu(m_pMenus->LanguageMenu());
    QMenu* pDebugLog = AView->addMenu(tr("Debug log"));
    pDebugLog->addAction(m_pActions->Action(TMyActionKind::maDebugLog));
    pDebugLog->addSeparator();
    // The same action objects are put into this menu, not copies, so their ticks and handlers are
    // shared with the other debug log menu.
    for (QAction* pItem : m_pMenus->DebugLogMenu()->actions())
        pDebugLog->addAction(pItem);
    // Opening this submenu does not open the menu the actions came from, so their state is
    // refreshed from here as well.
    connect(pDebugLog, &QMenu::aboutToShow, this, [this] { m_pMenus->UpdateDebugLogMenu(); });
}
