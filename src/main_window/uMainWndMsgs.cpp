// The main window's tray icon and balloons, the hand-over from a second start, the notifications
// that the application object sends, and the window's own events.

#include "main_window/uMainWnd.h"
#include "main_window/uMainActions.h"

#include "app/uAppCmdLineInfo.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettingsFile.h"
#include "foundation/uDesktopOpen.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "main_window/uAppMsgsPanel.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainMenuBar.h"
#include "main_window/uMainToolBars.h"
#include "ui_kit/uAppImages.h"
#include "ui_kit/uKitForms.h"
#include "main_window/uMainWndRules.h"
#include "settings_dialogs/uNotificationsWnd.h"
#include "ui_kit/uTrayBalloonTaker.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace {

// Qt reports no end of a balloon: it counts as gone after the time it was asked to show.
constexpr int kTrayBalloonMs = 10000;

// Makes two spellings of one file compare equal: the canonical path resolves links and ".." parts.
// Qt returns an empty canonical path for a file that does not exist, so without the fallback two
// different missing files would both come out empty and count as the same file.
QString CanonicalOrAbsolute(const QString& AFile)
{
    const QFileInfo fi(AFile);
    const QString s = fi.canonicalFilePath();
    return s.isEmpty() ? fi.absoluteFilePath() : s;
}

} // namespace

// Builds the icon and its menu but does not show the icon; UpdateTrayIcon and changeEvent do that.
// The other methods here use m_pTrayIcon, and only changeEvent tests it for null, so this has to
// run before them.
void TfmMain::CreateTrayIcon()
{
    m_pTrayIcon = new QSystemTrayIcon(AppMainIcon(), this);
    m_pTrayIcon->setToolTip(tr("Brelvane"));
    m_pTrayMenu = new QMenu(this);
    m_pTrayMenu->setObjectName(QStringLiteral("menuTray"));
    m_pTrayMenu->addAction(tr("&Show"), this, &TfmMain::ShowAppForm)->setObjectName(QStringLiteral("actShowMainWnd"));
    m_pTrayMenu->addSeparator();
    // Exit goes through close(), so it takes the same path as closing the window by its frame.
    m_pTrayMenu->addAction(tr("E&xit"), this, &QWidget::close);
    // The icon does not take ownership of the menu; the window, as its parent, deletes it.
    m_pTrayIcon->setContextMenu(m_pTrayMenu);
    // Other reasons are ignored here, among them Context, for which Qt opens the context menu
    // itself.
    connect(m_pTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason AReason) {
        if (AReason == QSystemTrayIcon::Trigger || AReason == QSystemTrayIcon::DoubleClick)
            ShowAppForm();
    });
    connect(m_pTrayIcon, &QSystemTrayIcon::messageClicked, this, [this] {
        // The flag is used up by the click, so a later ordinary balloon does not open the update
        // dialog.
        if (m_fUpdaterBalloon) {
            m_fUpdaterBalloon = false;
            ShowCheckUpdatesDlg();
            return;
        }
        TrayBalloonClick();
    });
}

// Brings the icon and the window in line with TrayRule. It can be called repeatedly: a window
// hidden here still counts as minimised through isHidden(), so the next call reaches the same
// result until a setting, the tray or the window's state changes.
void TfmMain::UpdateTrayIcon()
{
    const TAppSettings& rSettings = *g_pAppSettings;
    const TTrayState r = TrayRule(rSettings.m_fTrayMinimize, rSettings.m_fTrayIconAlways, isMinimized() || isHidden(),
                                  m_fTrayBaloonTipShowing, QSystemTrayIcon::isSystemTrayAvailable());
    m_pTrayIcon->setVisible(r.m_fIconVisible);
    // A hidden window is shown again when the rule no longer wants it hidden, for example after
    // "minimise to the tray" is switched off. Once m_fClosed is set, it must not reappear.
    if (!r.m_fWindowVisible)
        hide();
    else if (isHidden() && !m_fClosed)
        show();
}

void TfmMain::ShowAppForm()
{
    if (m_fClosed)
        return;
    // Only the minimised bit is cleared, so a window that was maximised before comes back
    // maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    // The icon stays while a balloon is showing, because the balloon hangs on it; the end of the
    // balloon calls UpdateTrayIcon, which then decides about the icon.
    if (!g_pAppSettings->m_fTrayIconAlways && !m_fTrayBaloonTipShowing)
        m_pTrayIcon->hide();
    raise();
    activateWindow();
}

// Returns false, with nothing shown, where there is no system tray, so the caller can choose
// another way. The null page means that a click on this balloon only brings the window forward.
bool TfmMain::ShowTrayMsg(int AMsgType, const QString& ATitle, const QString& AText)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    ShowTrayMsg(AMsgType, ATitle, AText, nullptr);
    return true;
}

void TfmMain::TrayBalloonClick()
{
    // The flag is cleared before UpdateTrayIcon, otherwise the rule would keep the icon for a
    // balloon that is already gone.
    m_fTrayBaloonTipShowing = false;
    UpdateTrayIcon();
    // The page may be closed while the balloon is up or by its own click handler. The QPointer
    // then turns null, and the tab selection below is skipped.
    QPointer<QWidget> pPage = m_pTrayPage;
    // Forgotten before the page is called, so that a new balloon raised by its handler can record
    // its own page without losing it here.
    m_pTrayPage = nullptr;
    if (auto* pTaker = dynamic_cast<ITrayBalloonTaker*>(pPage.data()))
        pTaker->PmTrayBalloonClick();
    ShowAppForm();
    if (pPage != nullptr && m_pDocTabs)
        if (TDocTabData* pTab = m_pDocTabs->FindByPage(pPage))
            m_pDocTabs->SelectTab(pTab->m_pTab);
}

// Remembers the page for TrayBalloonClick, makes the icon visible and shows the balloon. There is
// one m_pTrayPage, so a click always goes to the page of the latest balloon.
void TfmMain::ShowTrayMsg(int AMsgType, const QString& ATitle, const QString& AText, QWidget* APage)
{
    m_pTrayPage = APage;
    QSystemTrayIcon::MessageIcon nIcon = QSystemTrayIcon::NoIcon;
    switch (static_cast<TLogMsgType>(AMsgType)) {
    case TLogMsgType::lmInfo:
        nIcon = QSystemTrayIcon::Information;
        break;
    case TLogMsgType::lmWarning:
        nIcon = QSystemTrayIcon::Warning;
        break;
    case TLogMsgType::lmError:
        nIcon = QSystemTrayIcon::Critical;
        break;
    // Types other than these three show a balloon without a picture.
    default:
        break;
    }
    m_fTrayBaloonTipShowing = true;
    // Cleared for every balloon, so code that wants a click to open the update dialog must set the
    // flag after this call, not before.
    m_fUpdaterBalloon = false;
    // The icon has to be visible before showMessage, as Qt shows no message for a hidden icon. The
    // balloon flag set above is what makes TrayRule show it.
    UpdateTrayIcon();
    m_pTrayIcon->showMessage(ATitle, AText, nIcon, kTrayBalloonMs);
    QTimer::singleShot(kTrayBalloonMs, this, [this] {
        m_fTrayBaloonTipShowing = false;
        UpdateTrayIcon();
    });
}

void TfmMain::ShowNotification(int AIconType, const QString& ATitle, const QString& AText)
{
    ShowNotificationWnd(this, AIconType, ATitle, AText);
}

// Applies a command line handed over by a second start to the running program's settings. The
// parsed information lives only during this call: both the normal way out and the catch block
// clear the global pointer before they delete the object it points to. An exception is passed on
// to the caller.
bool TfmMain::CopyData_OnCommandLine(const QString& AText)
{
    if (!g_pApp->m_oCmdLineInfo) {
        g_pApp->m_oCmdLineInfo = std::make_unique<TAppCmdLineInfo>();
        g_pAppCmdLineInfo = g_pApp->m_oCmdLineInfo.get();
    }
    TAppSettings& rSettings = *g_pAppSettings;
    try {
        // The bracket closes at the end of the try block, before the command line object is
        // deleted, so whatever its closing sets off still finds that object.
        TUpdateGuard<TAppSettings> bracket(rSettings);
        TAppCmdLineInfo& rInfo = *g_pApp->m_oCmdLineInfo;
        rInfo.ParseCommandLine(AText);
        // Another settings file is loaded only when it is another file, not another spelling of it.
        if (!rInfo.m_sAppCfgFile.isEmpty() &&
            CanonicalOrAbsolute(rInfo.m_sAppCfgFile) != CanonicalOrAbsolute(rSettings.FileName())) {
            // Load takes no file name, so the name must be set first. Loading also comes before
            // the directory and the reader below, which would otherwise be overwritten by the
            // values from the file.
            rSettings.SetFileName(rInfo.m_sAppCfgFile);
            rSettings.Load();
        }
        if (!rInfo.m_sDocDir.isEmpty())
            rSettings.SetDocDir(rInfo.m_sDocDir, false);
        // The controllers to connect go to the connection page, which is not open yet.
        if (rInfo.m_sRdPort != QStringLiteral("?")) {
            rSettings.m_sDeskReader = rInfo.m_sRdPort;
            rSettings.AddUpdateFlag(TAppSetUFlag::asufDeskReader);
        }
    } catch (...) {
        g_pAppCmdLineInfo = nullptr;
        g_pApp->m_oCmdLineInfo.reset();
        throw;
    }
    g_pAppCmdLineInfo = nullptr;
    g_pApp->m_oCmdLineInfo.reset();
    return true;
}

void TfmMain::changeEvent(QEvent* AEvent)
{
    QMainWindow::changeEvent(AEvent);
    // State changes can arrive while the window is still being set up, hence the null tests.
    if (AEvent->type() == QEvent::WindowStateChange && g_pAppSettings != nullptr && m_pTrayIcon != nullptr) {
        // Minimising with "minimise to the tray" hides the window behind the tray icon, where there is one.
        if (isMinimized() && g_pAppSettings->m_fTrayMinimize && QSystemTrayIcon::isSystemTrayAvailable()) {
            // The icon appears before the window goes, so there is always something left to click.
            // The hiding waits for the next turn of the event loop, outside the handling of the
            // state change, and UpdateTrayIcon then looks at the state afresh.
            m_pTrayIcon->show();
            QTimer::singleShot(0, this, [this] { UpdateTrayIcon(); });
        }
    }
}

void TfmMain::resizeEvent(QResizeEvent* AEvent)
{
    QMainWindow::resizeEvent(AEvent);
    if (!IsAppMsgsPanelCollapsed())
        UpdateAmPanelSize();
}

// Returning true swallows the event, so neither the watched object nor the base class sees it; a
// break passes it on to QMainWindow.
bool TfmMain::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::Show:
        // Actions are brought up to date before a menu holding them opens.
        if (m_pActions && qobject_cast<QMenu*>(AWatched))
            m_pActions->UpdateAll();
        break;
    case QEvent::KeyPress: {
        // The window's key handling sees the keys of its children.
        auto* pWidget = qobject_cast<QWidget*>(AWatched);
        // Keys typed in dialogs and other top-level windows are left alone, as are objects that
        // are not widgets.
        if (pWidget == nullptr || pWidget->window() != this || m_oMenuBar == nullptr)
            break;
        auto* pKey = static_cast<QKeyEvent*>(AEvent);
        // While Ctrl stays held after a key with Ctrl, tab selection leaves the order of use alone.
        if ((pKey->modifiers() & Qt::ControlModifier) && pKey->key() != Qt::Key_Control && m_pDocTabs)
            m_pDocTabs->SetTabSelMode(true);
        // Each key press rewrites the flag, so it is still true on Alt's release only if no other
        // key came between. Alt, then F, then release: true, false, and the menu bar is not
        // entered.
        m_fAltAlone = pKey->key() == Qt::Key_Alt;
        // A menu bar switched off in the settings appears for as long as it is needed. This must
        // come before the F10 step and before Alt's release, which requires a visible bar.
        if ((pKey->key() == Qt::Key_Alt || pKey->key() == Qt::Key_F10) && !pKey->isAutoRepeat() &&
            !g_pAppSettings->m_nShowBars.Contains(TShowBarFlag::sbfMainMenu) && m_oMenuBar->isHidden()) {
            m_oMenuBar->show();
        }
        if (pKey->key() == Qt::Key_F10 && pKey->modifiers() == Qt::NoModifier && !m_oMenuBar->IsMenuActive()) {
            // F10 takes the keyboard to the menu bar.
            m_oMenuBar->EnterMenuMode();
            m_oMenuBar->setFocus(Qt::MenuBarFocusReason);
            return true;
        }
        if (m_oMenuBar->FormKeyDown(pKey))
            return true;
        break;
    }
    case QEvent::KeyRelease: {
        // Tested before the window check below, so releasing Ctrl ends tab selection even if the
        // focus has moved to another window meanwhile.
        if (static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Control && m_pDocTabs)
            m_pDocTabs->SetTabSelMode(false);
        // Alt pressed and released alone takes the keyboard to the menu bar as well.
        auto* pWidget = qobject_cast<QWidget*>(AWatched);
        auto* pKey = static_cast<QKeyEvent*>(AEvent);
        if (pWidget != nullptr && pWidget->window() == this && m_oMenuBar != nullptr &&
            pKey->key() == Qt::Key_Alt && m_fAltAlone && !pKey->isAutoRepeat() && m_oMenuBar->isVisible() &&
            !m_oMenuBar->IsMenuActive()) {
            m_fAltAlone = false;
            m_oMenuBar->EnterMenuMode();
            m_oMenuBar->setFocus(Qt::MenuBarFocusReason);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        // Only an idle flag is raised here; nothing is hidden in the middle of a focus change.
        if (m_oAppMsgsPan != nullptr && g_pAppSettings->m_fAmpAutoHide && m_oAppMsgsPan->isVisible() &&
            !FocusInAppMsgsPanel())
            AddIdleFlags(ifAmpAutoHide);
        break;
    case QEvent::Shortcut:
        // The help key opens the help of the page in front; the menu item stays the table of contents.
        if (IsHelpAction(AWatched)) {
            TDocTabData* pTab = m_pDocTabs ? m_pDocTabs->CurrTabData() : nullptr;
            ShowHelp(HelpContextInFront(pTab != nullptr ? pTab->GetView() : nullptr, QApplication::focusWidget()));
            return true;
        }
        break;
    case QEvent::StatusTip: {
        // Hints: the long part of an action's or control's hint shows in the status text.
        if (AWatched != this)
            break;
        const QString sTip = static_cast<QStatusTipEvent*>(AEvent)->tip();
        if (sTip.isEmpty()) {
            AddIdleFlags(ifStatusText);
            m_nSbMode = TStatusBarMode::sbmUndef;
        } else {
            // The part after the last bar is taken: "Open|Opens a document" gives "Opens a
            // document", and a hint without a bar is shown whole.
            SetStatusBarText(sTip.section(QLatin1Char('|'), -1));
            m_nSbMode = TStatusBarMode::sbmAppHint;
        }
        // Swallowed, because QMainWindow would otherwise put the tip into a status bar of its own.
        return true;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(AWatched, AEvent);
}

bool TfmMain::IsHelpAction(const QObject* AObject) const
{
    // Without this test a null object would match an action that does not exist.
    if (AObject == nullptr || !m_pActions)
        return false;
    return AObject == m_pActions->Action(TMyActionKind::maHelpContents) ||
           (m_pToolBars && AObject == m_pToolBars->ToolAction(TMyToolType::mtHelp));
}

// Each notice is logged separately, but the user gets a single box with all of them; silent mode
// keeps the log entries and drops the box.
void TfmMain::ShowSettingsNotices()
{
    const QStringList aNotices = TakeAppSettingsNotices();
    if (aNotices.isEmpty())
        return;
    for (const QString& sText : aNotices)
        g_pApp->AddAppMsg(TLogMsgType::lmWarning, tr("Settings"), sText);
    if (!g_pAppSettings->m_fSilentMode)
        AppMsgBox(aNotices.join(QStringLiteral("\n\n")), TMsgBoxIcon::Warning, TMsgBoxButtons::Ok);
}

void TfmMain::InstallLateFailureReports()
{
    // The handler captures nothing and works through the globals, so it does not depend on this
    // window being alive. It tests both, since a failure may be reported before they are set up or
    // after they are gone; without settings, the box is shown.
    SetDesktopOpenFailedHandler([](const QString& AText) {
        if (g_pApp != nullptr)
            g_pApp->AddAppMsg(TLogMsgType::lmError, tr("Desktop"), AText);
        if (g_pAppSettings == nullptr || !g_pAppSettings->m_fSilentMode)
            AppMsgBox(AText, TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    });
}
