// The main window's idle processing, window timers and confirmations.

#include "main_window/uMainWnd.h"

#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainWndUpdates.h"
#include "ui_kit/uGuiUtils.h"

#include <QApplication>
#include <QTimerEvent>

// Does the window's deferred work when the event loop is about to wait, and runs its timers. Other
// code sets bits in m_nIdleFlags; a pass with bits set works them off, and a pass without any
// refreshes the actions instead. Timers are kept in m_aTimerIds by the window's own numbers, where
// 0 means not running.
void TfmMain::OnAboutToBlock()
{
    // The modal loops have ended while the automatic exit waited for them.
    if (m_fExitMode && !m_fExitPosted && QApplication::activeModalWidget() == nullptr) {
        // Set before posting, so later idle passes do not post the exit message again.
        m_fExitPosted = true;
        PostMessage(Handle(), UM_AUTO_EXIT);
    }
    if (m_nIdleFlags != 0)
        ProcessIdleFlags();
    else if (m_pActions)
        m_pActions->UpdateAll();
}

void TfmMain::ProcessIdleFlags()
{
    // The pass works from a copy, because the steps clear their bits in m_nIdleFlags as they go.
    const uint32_t nFlags = m_nIdleFlags;
    if (nFlags & ifCaption)
        UpdateCaption();
    // Cleared before the tabs are processed, so a request raised during that work survives for the
    // next pass.
    m_nIdleFlags &= ~ifCtrTabCaptions;
    ProcessDocTabIdle(nFlags);
    if (nFlags & ifMainMenu)
        _UpdateMainMenu();
    m_nIdleFlags &= ~ifTabModified;
    if (nFlags & ifStatusText)
        _UpdateStatusText();
    if (nFlags & ifWebCamList)
        _UpdateWebCamList();
    if (nFlags & ifKeyFormat)
        UpdateKeyFormatMyTool();
    if (nFlags & ifAmpAutoHide)
        _CheckAppMsgPanelAutoHide();
}

void TfmMain::_UpdateWebCamList()
{
    m_nIdleFlags &= ~ifWebCamList;
    g_pApp->UpdateWebCamList(true);
}

void TfmMain::UpdateCaption()
{
    m_nIdleFlags &= ~ifCaption;
    setWindowTitle(MainWindowCaption(tr("Brelvane"), m_pDocTabs ? m_pDocTabs->CurrTabData() : nullptr));
}

void TfmMain::_SetWndTimer(int AId, int AIntervalMs)
{
    // Starting a running timer again replaces it, so a number never owns two Qt timers.
    if (m_aTimerIds[AId] != 0)
        _KillWndTimer(AId);
    const int nTimer = startTimer(AIntervalMs);
    if (nTimer == 0)
        throw EOutOfResources(tr("Out of system resources"));
    m_aTimerIds[AId] = nTimer;
}

void TfmMain::_KillWndTimer(int AId)
{
    if (m_aTimerIds[AId] != 0) {
        killTimer(m_aTimerIds[AId]);
        m_aTimerIds[AId] = 0;
    }
}

void TfmMain::_KillAllWndTimers()
{
    for (int i = kTimerStatusBar; i <= kTimerCheckUpdates; ++i)
        _KillWndTimer(i);
}

bool TfmMain::IsWndTimerActive(int AId) const
{
    return m_aTimerIds[AId] != 0;
}

void TfmMain::timerEvent(QTimerEvent* AEvent)
{
    int nId = 0;
    for (int i = kTimerStatusBar; i <= kTimerCheckUpdates; ++i)
        if (m_aTimerIds[i] == AEvent->timerId())
            nId = i;
    // No slot matched: the timer belongs to someone else and goes to the base class.
    if (nId == 0) {
        QMainWindow::timerEvent(AEvent);
        return;
    }
    try {
        if (nId == kTimerStatusBar)
            TimerStatusBarTimer();
        else if (nId == kTimerProgressDlg)
            TimerProgressDlgTimer();
        else if (m_pUpdates)
            m_pUpdates->Check().OnTimer();
        else
            _KillWndTimer(nId);
    } catch (const std::exception& e) {
        // Stopped before the error is shown, so a failing timer does not report the same error at
        // every tick.
        _KillWndTimer(nId);
        ShowAppException(std::current_exception());
    }
}

bool TfmMain::CanConfirm(TConfirmFlag AFlag) const
{
    return static_cast<int>(AFlag) <= 15 && g_pAppSettings->m_nConfirms.Contains(AFlag);
}

// Asks without looking at CanConfirm, so a caller that respects the user's choice checks that
// first.
bool TfmMain::Confirm(const QString& AText, TConfirmFlag AFlag, QWidget* AParent)
{
    bool fDontAsk = false;
    const bool fOk =
        ConfirmDlgDontAsk(AText, &fDontAsk, AParent != nullptr ? AParent : this, IsDestructiveConfirm(AFlag));
    // The box counts whatever the answer was: "no" with the box ticked also turns the question
    // off.
    if (fDontAsk)
        g_pAppSettings->SetConfirmFlag(AFlag, false);
    return fOk;
}
