// The main window's main menu and its menu bar.

#include "main_window/uMainWnd.h"

#include "foundation/uAppSettings.h"
#include "main_window/uMainMenuBar.h"
#include "settings_dialogs/uAboutDlg.h"

#include <QAction>
#include <QMenu>

void TfmMain::CreateMenus()
{
    m_oMenuBar = new TMainMenuBar(this);
    setMenuBar(m_oMenuBar);
    connect(m_oMenuBar, &TMainMenuBar::ActiveChanged, this, [this] {
        if (!g_pAppSettings->m_nShowBars.Contains(TShowBarFlag::sbfMainMenu))
            AddIdleFlags(ifMainMenu);
    });

    QMenu* pFile = m_oMenuBar->AddTopMenu(tr("&File"));
    QAction* pExit = pFile->addAction(tr("E&xit"), this, &QWidget::close);
    pExit->setObjectName(QStringLiteral("actFileExit"));
    pExit->setStatusTip(tr("Exit|Closes the program"));
    // With no document tab open besides the connection tab, nothing else is to be closed first.
    QAction* pExitNoSave = pFile->addAction(tr("Exit without saving"), this, [this] {
        g_pApp->m_fNoSaveMode = true;
        if (!close())
            g_pApp->m_fNoSaveMode = false;
    });
    pExitNoSave->setObjectName(QStringLiteral("actExitWithoutSaving"));

    QMenu* pView = m_oMenuBar->AddTopMenu(tr("&View"));
    QAction* pMainMenu = pView->addAction(tr("Main &menu"));
    pMainMenu->setObjectName(QStringLiteral("actMainMenu"));
    pMainMenu->setCheckable(true);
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
    connect(pMessages, &QAction::triggered, this,
            [](bool AOn) { g_pAppSettings->SetAmPanelCollapsed(!AOn); });
    connect(pView, &QMenu::aboutToShow, this, [this, pMainMenu, pStatusBar, pMessages] {
        pMainMenu->setChecked(g_pAppSettings->m_nShowBars.Contains(TShowBarFlag::sbfMainMenu));
        pStatusBar->setChecked(g_pAppSettings->m_nShowBars.Contains(TShowBarFlag::sbfStatusBar));
        pMessages->setChecked(!IsAppMsgsPanelCollapsed());
    });

    QMenu* pHelp = m_oMenuBar->AddTopMenu(tr("&Help"));
    QAction* pAbout = pHelp->addAction(tr("&About..."), this, [this] { ShowAboutDlg(this); });
    pAbout->setObjectName(QStringLiteral("actHelpAbout"));
}
