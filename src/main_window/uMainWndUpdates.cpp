/*
 * Links the automatic update check to the main window. The check calls its host interface, and the
 * calls go on to the window, to Qt or to the application object. The last two functions are the
 * window's own side: a tray balloon and the dialog with its way to end the program.
 */
#include "main_window/uMainWndUpdates.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "main_window/uMainWnd.h"
#include "settings_dialogs/uCheckUpdatesDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSystemTrayIcon>

// The check takes this object as its host while it is still being built; m_oWnd is declared first,
// so it is bound by then.
TMainUpdates::TMainUpdates(TfmMain& AWnd) : m_oWnd(AWnd), m_oCheck(*this, *g_pAppSettings, GetAppVersion()) {}

THWnd TMainUpdates::UpdaterHandle() const
{
    return m_oWnd.Handle();
}

void TMainUpdates::StartCheckTimer(int AIntervalMs)
{
    m_oWnd._SetWndTimer(TfmMain::kTimerCheckUpdates, AIntervalMs);
}

void TMainUpdates::StopCheckTimer()
{
    m_oWnd._KillWndTimer(TfmMain::kTimerCheckUpdates);
}

bool TMainUpdates::IsModalOpen() const
{
    return QApplication::activeModalWidget() != nullptr;
}

bool TMainUpdates::IsTrayIconVisible() const
{
    return m_oWnd.TrayIcon() != nullptr && m_oWnd.TrayIcon()->isVisible();
}

void TMainUpdates::ShowCheckUpdatesDlg()
{
    m_oWnd.ShowCheckUpdatesDlg();
}

void TMainUpdates::ShowUpdaterTrayMsg(const QString& AHint)
{
    m_oWnd.ShowUpdaterTrayMsg(AHint);
}

void TMainUpdates::AddAppMsg(TLogMsgType AType, const QString& ASource, const QString& AText)
{
    g_pApp->AddAppMsg(AType, ASource, AText);
}

void TfmMain::ShowUpdaterTrayMsg(const QString& AHint)
{
    if (m_pTrayIcon == nullptr)
        return;
    m_fUpdaterBalloon = true;
    m_pTrayIcon->showMessage(tr("Check for Updates"), AHint, QSystemTrayIcon::Information);
}

void TfmMain::ShowCheckUpdatesDlg()
{
    // The installer starts only once this window has closed and the program is ending.
    ::ShowCheckUpdatesDlg(this, [this] {
        close();
        // Queued events run before the flag is read, so that work the close left in the queue can
        // still count in the answer.
        QCoreApplication::processEvents();
        return m_fClosed;
    });
}
