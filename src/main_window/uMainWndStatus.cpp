// The main window's status bar, its timers and its reactions to changes of the application object,
// the settings and the document.

#include "main_window/uMainWnd.h"
#include "main_window/uMainMenus.h"

#include "devices/uDevDispatcher.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFormat.h"
#include "foundation/uReturnCodes.h"
#include "main_window/uAppMsgsPanel.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainMenuBar.h"
#include "main_window/uMainStatusBar.h"
#include "main_window/uMainWndRules.h"
#include "platform/uTick.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uGuiUtils.h"

#include <QApplication>
#include <QToolTip>

namespace {

// Keeps the status bar in step with running commands, program messages and the current page, and
// passes changes of the application, settings and database on to the window's parts. A text change
// is requested with the ifStatusText idle flag; _UpdateStatusText clears it, lets ChooseStatusText
// decide, and stores the mode that tells TimerStatusBarTimer what to poll. A second timer with the
// same period delays the progress dialog of a foreground command. CreateStatusBar has to run
// before the methods that use m_pStatusBar without testing it.
constexpr int kStatusTimerMs = 330;
const QString kDevSearchSource = QStringLiteral("Device Search");

} // namespace

void TfmMain::CreateStatusBar()
{
    m_pStatusBar = new TMainStatusBar(this);
    setStatusBar(m_pStatusBar);
    connect(m_pStatusBar, &TMainStatusBar::PanelClicked, this, &TfmMain::OnStatusBarPanelClick);
    // The new state is computed from the settings at the moment of the double click, so it is
    // right even if the panel was collapsed or opened in another way meanwhile.
    connect(m_pStatusBar, &TMainStatusBar::DoubleClicked, this,
            [] { g_pAppSettings->SetAmPanelCollapsed(!g_pAppSettings->m_fAmpCollapsed); });
    m_pStatusBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pStatusBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { m_pMenus->StatusBarMenu()->popup(m_pStatusBar->mapToGlobal(APos)); });
}

void TfmMain::SetStatusBarText(const QString& AText)
{
    m_pStatusBar->SetText(AText);
}

void TfmMain::SetStatusBarProgress(float AProgress)
{
    // The timer calls this about three times a second, so an unchanged value ends here without
    // touching the bar.
    if (AProgress == m_nSbProgress)
        return;
    m_nSbProgress = AProgress;
    m_pStatusBar->SetProgress(AProgress);
}

void TfmMain::SetStatusBarProgress(int APos, int AMax)
{
    // For example, 50 of 200 becomes 0.25, and a maximum of 0 becomes -1, which means no progress.
    SetStatusBarProgress(ProgressFraction(APos, AMax));
}

void TfmMain::SetStatusBarItemCount(int ASelected, int ATotal)
{
    m_pStatusBar->SetItemCount(ASelected, ATotal);
}

bool TfmMain::GetStatusBarActive() const
{
    // isHidden reports an explicit hide of the bar itself, so the answer stays true while the
    // whole window is hidden, for instance in the tray.
    return m_pStatusBar != nullptr && !m_pStatusBar->isHidden();
}

void TfmMain::UpdateGuiFlags()
{
    _UpdateMainMenu();
    _UpdateStatusBarVisible();
}

void TfmMain::_UpdateStatusBarVisible()
{
    if (g_pAppSettings->m_nShowBars.Contains(TShowBarFlag::sbfStatusBar)) {
        SetStatusBarItemCount(0, -1);
        m_pStatusBar->show();
    } else {
        m_pStatusBar->hide();
    }
}

void TfmMain::_UpdateMainMenu()
{
    // Cleared before the early return, so the request does not stay pending when there is no menu
    // bar.
    m_nIdleFlags &= ~ifMainMenu;
    if (m_oMenuBar == nullptr)
        return;
    // A hidden bar shows while the keyboard works in it; its menus opened as submenus of another popup
    // (the main-menu button) leave it hidden, or the window's content would jump down and back.
    const bool fInBar = m_oMenuBar->hasFocus() || m_oMenuBar->activeAction() != nullptr;
    const bool fVisible = g_pAppSettings->m_nShowBars.Contains(TShowBarFlag::sbfMainMenu) ||
                          (m_oMenuBar->IsMenuActive() && fInBar);
    m_oMenuBar->setVisible(fVisible);
}

void TfmMain::_UpdateStatusText()
{
    m_nIdleFlags &= ~ifStatusText;
    TDocStatusInfo rDocStatus;
    const TDocTabData* pTab = m_pDocTabs ? m_pDocTabs->CurrTabData() : nullptr;
    // A null status is handed on when there is no current tab, no page behind it, or the page
    // reports nothing; the choice then falls through to the lower priorities.
    const bool fDocStatus = pTab != nullptr && pTab->m_iTab != nullptr && pTab->m_iTab->GetStatusInfo(rDocStatus);
    const TStatusTextChoice r =
        ChooseStatusText(*g_pApp, GetTickCount(), m_nSbMode, fDocStatus ? &rDocStatus : nullptr);
    // Text, progress, mode and timer change together or not at all; otherwise m_nSbMode would no
    // longer describe what the bar shows and the timer would poll the wrong thing.
    if (!r.m_fWrite)
        return;
    SetStatusBarText(r.m_sText);
    SetStatusBarProgress(r.m_nProgress);
    m_nSbMode = r.m_nMode;
    if (r.m_fTimer)
        _SetWndTimer(kTimerStatusBar, kStatusTimerMs);
    else
        _KillWndTimer(kTimerStatusBar);
}

void TfmMain::TimerStatusBarTimer()
{
    // Polls according to what the bar shows now. Where the text itself must change, the idle flag
    // is set and _UpdateStatusText makes the choice, so the priorities are decided in one place.
    switch (m_nSbMode) {
    case TStatusBarMode::sbmCmdPending:
        if (g_pApp->m_oCmds.empty()) {
            AddIdleFlags(ifStatusText);
        } else {
            // The first command is the one whose text is shown. Its status is asked for only while
            // it is still pending, and the tick refreshes the progress without rewriting the text.
            TZAppCmd* pCmd = g_pApp->m_oCmds.front();
            if (pCmd->m_hrStatus == E_PENDING)
                pCmd->UpdateStatus();
            SetStatusBarProgress(pCmd->m_nPos, pCmd->m_nMax);
        }
        break;
    case TStatusBarMode::sbmAppMsg:
        // The end of a message is noticed on the first tick after its time. If timer and message
        // start together, a 5 s error is still shown at tick 15 (4950 ms) and given up at tick 16
        // (5280 ms).
        if (AppMsgShowTimeOver(*g_pApp, GetTickCount())) {
            _KillWndTimer(kTimerStatusBar);
            AddIdleFlags(ifStatusText);
        }
        break;
    case TStatusBarMode::sbmDocStatus:
        AddIdleFlags(ifStatusText);
        break;
    default:
        // The remaining modes have nothing to poll, so a timer still running in them stops itself.
        _KillWndTimer(kTimerStatusBar);
        break;
    }
}

void TfmMain::TimerProgressDlgTimer()
{
    // Stopped first, so that one start of the timer leads to one attempt to open the dialog.
    _KillWndTimer(kTimerProgressDlg);
    if (TZAppCmd* pCmd = g_pApp->DelayedProgressCmd()) {
        g_pApp->DoCmdProgressDlg(pCmd);
        AddIdleFlags(ifStatusText);
    }
}

// Decides between showing commands in the status bar alone and opening a progress dialog after a
// delay. AppChange calls it on changes of the command list or of a command's status.
void TfmMain::UpdateAppCmdView()
{
    const TApp& rApp = *g_pApp;
    // No dialog is due when commands run in the background by setting, when none is in the
    // foreground, or when a dialog already exists. With two commands, two in background mode give
    // 2 >= 2 and no dialog, one gives 1 >= 2 and the delay starts. An empty list also lands here,
    // as 0 >= 0.
    if (g_pAppSettings->m_fCmdInBkgnd || rApp.m_nBgModeCmds >= static_cast<int32_t>(rApp.m_oCmds.size()) ||
        rApp.m_oProcDlg != nullptr) {
        _KillWndTimer(kTimerProgressDlg);
        if (!rApp.m_oCmds.empty())
            _SetWndTimer(kTimerStatusBar, kStatusTimerMs);
    } else if (!IsWndTimerActive(kTimerProgressDlg)) {
        // Started only when not yet running, so frequent status changes cannot keep pushing the
        // dialog back.
        _SetWndTimer(kTimerProgressDlg, kStatusTimerMs);
    }
}

void TfmMain::ShowAppCmdProgressDlg()
{
    // Searches from the end of the list and opens the dialog for the first command found that is
    // not in background mode; with none, just the status text is refreshed.
    for (auto it = g_pApp->m_oCmds.rbegin(); it != g_pApp->m_oCmds.rend(); ++it) {
        if (!(*it)->m_fBgMode) {
            g_pApp->DoCmdProgressDlg(*it);
            break;
        }
    }
    AddIdleFlags(ifStatusText);
}

void TfmMain::UpdateCmdMsgView()
{
    AddIdleFlags(ifStatusText);
    if (m_oAppMsgsPan != nullptr && m_oAppMsgsPan->isVisible())
        m_oAppMsgsPan->UpdateView();
}

void TfmMain::OnStatusBarPanelClick(int APanel)
{
    if (APanel == TMainStatusBar::sbpAmpToggle) {
        g_pAppSettings->SetAmPanelCollapsed(!g_pAppSettings->m_fAmpCollapsed);
        // Asked again after the toggle, because focus belongs in the panel only if it is now open.
        // The focus also keeps _CheckAppMsgPanelAutoHide from collapsing it again at once.
        if (!IsAppMsgsPanelCollapsed())
            m_oAppMsgsPan->setFocus();
    } else if (APanel == TMainStatusBar::sbpProgress) {
        // The click opens the dialog now, so the delayed opening is cancelled.
        _KillWndTimer(kTimerProgressDlg);
        g_pApp->UpdateCmdsStatus();
        // The emptiness test comes after UpdateCmdsStatus and directly before back(), which must
        // not be called on an empty list.
        if (!g_pApp->m_oCmds.empty())
            g_pApp->DoCmdProgressDlg(g_pApp->m_oCmds.back());
    }
}

void TfmMain::AppChange(TSimpleNotifier*)
{
    const TApp::TAppUFlags& u = g_pApp->m_nU;
    if (u.Contains(TApp::TAppUFlag::aufAppCmdList) || u.Contains(TApp::TAppUFlag::aufAppCmdStatus)) {
        AddIdleFlags(ifStatusText);
        UpdateAppCmdView();
    }
    if (u.Contains(TApp::TAppUFlag::aufAppMsgList))
        UpdateCmdMsgView();
}

void TfmMain::OnAppSettingsChange(TSimpleNotifier*)
{
    // One notification can carry several flags, so the tests are independent of each other and not
    // an else chain.
    const TAppSettings::TAppSetUFlags& u = g_pAppSettings->U().m_nFlags;
    if (u.Contains(TAppSetUFlag::asufDocDir))
        g_pApp->UpdateDirPaths();
    if (u.Contains(TAppSetUFlag::asufDebugLog))
        g_pApp->UpdateDebugLog();
    // The dispatcher may be absent; its settings are then skipped while the rest of the window
    // still updates.
    if (TDevDispatcher* pDispatcher = g_pApp->m_oDevDispatcher.get()) {
        if (u.Contains(TAppSetUFlag::asufCvtConnect) || u.Contains(TAppSetUFlag::asufCtrSearch))
            pDispatcher->UpdateCvtsSettings();
        if (u.Contains(TAppSetUFlag::asufCtrConnect))
            pDispatcher->UpdateCommonCtrSettings();
    }
    if (u.Contains(TAppSetUFlag::asufGui))
        UpdateGuiFlags();
    if (u.Contains(TAppSetUFlag::asufMainTabs))
        UpdateMainTabs();
    if (u.Contains(TAppSetUFlag::asufPLPanel))
        UpdatePLImgs();
    if (u.Contains(TAppSetUFlag::asufTrayIcon))
        UpdateTrayIcon();
    if (u.Contains(TAppSetUFlag::asufAMPanel))
        UpdateAmPanel();
    if (u.Contains(TAppSetUFlag::asufFonts))
        _UpdateFonts();
    if (u.Contains(TAppSetUFlag::asufKeyFormat))
        AddIdleFlags(ifKeyFormat);
    if (u.Contains(TAppSetUFlag::asufExtTools))
        UpdateExternalTools();
    if (u.Contains(TAppSetUFlag::asufRdSearch))
        UpdateScanReaders(true);
    if (u.Contains(TAppSetUFlag::asufDeskReader) || u.Contains(TAppSetUFlag::asufReaderMode))
        UpdateReaderMode(nullptr);
    if (g_pAppSettings->U().m_nTBs.Contains(TMyToolbarId::mtbiMain) || u.Contains(TAppSetUFlag::asufTbHint))
        UpdateMainToolBar();
    // Sent on every settings change, whatever the flags, so the pages decide for themselves what
    // concerns them.
    m_pDocTabs->BroadcastAppSettingsChange();
}

void TfmMain::_UpdateCtrlFont(TAppFontElementId AId, QWidget* ACtrl)
{
    SetControlElementFont(AId, ACtrl);
}

void TfmMain::_UpdateFonts()
{
    // The window's font is set before the status bar's, which uses font() below as its base.
    _UpdateCtrlFont(TAppFontElementId::afeMainWindow, this);
    if (m_oMenuBar != nullptr)
        _UpdateCtrlFont(TAppFontElementId::afeMenus, m_oMenuBar);
    // Starts from the current tooltip font, so an empty name or a size of 0 leaves that part as it
    // is.
    QFont hintFont = QToolTip::font();
    TAppThemeFont hint;
    g_pAppSettings->GetElementFont(TAppFontElementId::afeHint, hint, true);
    if (!hint.m_sFontName.isEmpty())
        hintFont.setFamily(hint.m_sFontName);
    if (hint.m_nFontSize > 0)
        hintFont.setPointSize(hint.m_nFontSize);
    QToolTip::setFont(hintFont);
    // The status bar follows the window's font unless it has one of its own.
    TAppThemeFont bar;
    g_pAppSettings->GetElementFont(TAppFontElementId::afeStatusBar, bar, false);
    if (bar.m_sFontName.isEmpty() && bar.m_nFontSize <= 0) {
        // A default QFont sets no attributes, which makes Qt take the font from the parent again
        // and drops one set earlier.
        m_pStatusBar->setFont(QFont());
    } else {
        // Parts not set come from the window: a size of 12 without a name gives the window's
        // family at 12 points.
        QFont f = font();
        if (!bar.m_sFontName.isEmpty())
            f.setFamily(bar.m_sFontName);
        if (bar.m_nFontSize > 0)
            f.setPointSize(bar.m_nFontSize);
        m_pStatusBar->setFont(f);
    }
    m_pStatusBar->update();
}

void TfmMain::OnDbChange(TSimpleNotifier*)
{
    const TDbDoc::TUpdateInfo* pU = g_pDbDoc->U();
    // Without update details there is nothing to sort by, and the pages are not told either.
    if (pU == nullptr)
        return;
    // Captions are rebuilt in idle time, so several changes in a row cost one rebuild. A change of
    // controller information also refreshes the key format in the next test.
    if (pU->m_nFlags.Contains(TDbDoc::TDbDocUFlag::ddufCvtInfo) ||
        pU->m_nFlags.Contains(TDbDoc::TDbDocUFlag::ddufCtrInfo))
        AddIdleFlags(ifCaption | ifCtrTabCaptions);
    if (pU->m_nFlags.Contains(TDbDoc::TDbDocUFlag::dduKeyFmtList) ||
        pU->m_nFlags.Contains(TDbDoc::TDbDocUFlag::ddufCtrInfo))
        AddIdleFlags(ifKeyFormat);
    if (pU->m_nFlags.Contains(TDbDoc::TDbDocUFlag::ddufFacList))
        FacListChanged();
    if (pU->m_nFlags.Contains(TDbDoc::TDbDocUFlag::ddufPortMap))
        if (TDevDispatcher* pDispatcher = g_pApp->m_oDevDispatcher.get())
            pDispatcher->UpdateCvtsSettings();
    m_pDocTabs->BroadcastDbChange();
}

void TfmMain::DevSearchPortInsert(TPortType, const QString& APortName, bool ADeskReader)
{
    const QString sText = ADeskReader ? tr("Found reader port (%1)") : tr("Found converter port (%1)");
    g_pApp->AddAppMsg(TLogMsgType::lmInfo, kDevSearchSource, sText.arg(APortName));
}

void TfmMain::DevSearchPortRemove(TPortType, const QString& APortName, bool ADeskReader)
{
    const QString sText = ADeskReader ? tr("Reader port lost (%1)") : tr("Converter port lost (%1)");
    g_pApp->AddAppMsg(TLogMsgType::lmInfo, kDevSearchSource, sText.arg(APortName));
}

void TfmMain::DevSearchOpenListener(uint16_t ATcpPort, HRESULT AStatus, int32_t ATries)
{
    if (AStatus == S_OK) {
        // Success is reported whatever the try count, so a port that opens after failed tries
        // still gets its message.
        g_pApp->AddAppMsg(TLogMsgType::lmInfo, kDevSearchSource,
                          tr("TCP port %1 is open for listening to converters in Client mode.").arg(ATcpPort));
    } else if (ATries <= 1) {
        // Failure is reported for the first try only: ATries 1 gives a message, 2 and 3 stay
        // silent, so repeated tries do not flood the message list.
        g_pApp->AddAppMsg(
            TLogMsgType::lmError, kDevSearchSource,
            Format(tr("Error opening TCP port %d for converter listening in Client mode (code 0x%8X): %s"),
                   {static_cast<int>(ATcpPort), static_cast<uint32_t>(AStatus), ReturnCodeToText(AStatus)}));
    }
}

void TfmMain::DevSearchCloseListener(uint16_t ATcpPort)
{
    g_pApp->AddAppMsg(TLogMsgType::lmInfo, kDevSearchSource,
                      tr("TCP port %1 is closed for listening to converters in Client mode.").arg(ATcpPort));
}

bool TfmMain::FocusInAppMsgsPanel() const
{
    const QWidget* pFocus = QApplication::focusWidget();
    // Counts the panel and its direct children; a widget nested deeper does not count as focus in
    // the panel.
    return pFocus != nullptr && m_oAppMsgsPan != nullptr &&
           (pFocus == m_oAppMsgsPan || pFocus->parentWidget() == m_oAppMsgsPan);
}

void TfmMain::_CheckAppMsgPanelAutoHide()
{
    m_nIdleFlags &= ~ifAmpAutoHide;
    // A visible panel is collapsed through the settings, not hidden here, so the stored state and
    // the screen agree.
    if (m_oAppMsgsPan != nullptr && m_oAppMsgsPan->isVisible() && g_pAppSettings->m_fAmpAutoHide &&
        !FocusInAppMsgsPanel())
        g_pAppSettings->SetAmPanelCollapsed(true);
}
