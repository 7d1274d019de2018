// "Test" of the task dialog's actions.

#include "task_pages/uTaskActionTest.h"

#include "app/uApp.h"
#include "app/uAppStartup.h"
#include "app/uAppVars.h"
#include "app/uEMailSender.h"
#include "app/uTaskCmd.h"
#include "app/uTelegramSender.h"
#include "foundation/uReturnCodes.h"
#include "model/uTaskActions.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>

// Runs one task action on request and tells the outcome through OnResult. Test picks the handler
// by the action's type. A sound or a message outlives that call, so m_fSoundPlaying, m_pEMailMsg
// or m_pTgMsg keeps track of it until its callback, a stop or a cancel clears the member. The
// callbacks capture the tester, which is why the destructor withdraws them.
QString ExpandTestText(const QString& AText)
{
    TAppVarMngr oLocal; // the manager keeps no state: any one will do while the program has none
    return (g_pAppVarMngr != nullptr ? *g_pAppVarMngr : oLocal).ExpandAppVariables(AText);
}

// The finish callbacks use this object, so they must be withdrawn before it goes. The sound's is
// found by the same owner pointer that TestSound passed to PlaySoundFile.
TTaskActionTester::~TTaskActionTester()
{
    CancelEMail();
    CancelTg();
    if (m_fSoundPlaying && g_pApp != nullptr)
        g_pApp->RemoveSoundFinishEvent(this);
}

void TTaskActionTester::Report(const QString& AText, bool AError)
{
    if (OnResult)
        OnResult(AText, AError);
}

void TTaskActionTester::Test(const TTaskAction& AAction)
{
    switch (AAction.m_nType) {
    case TTaskActionType::tatRunProg: {
        // The casts here and in the handlers are unchecked: m_nType must match the object's real
        // class.
        const auto& a = static_cast<const TProgTaskAction&>(AAction);
        if (!a.m_sProg.isEmpty())
            StartTaskProgram(a, &ExpandTestText, nullptr);
        return;
    }
    case TTaskActionType::tatPlaySound:
        TestSound(AAction);
        return;
    case TTaskActionType::tatSendEMail:
        TestEMail(AAction);
        return;
    case TTaskActionType::tatShowNotification:
        TestNotif(AAction);
        return;
    case TTaskActionType::tatSendTelegram:
        TestTg(AAction);
        return;
    case TTaskActionType::tatCreateBackup:
        g_pDbDoc->CreateBackup();
        Report(QCoreApplication::translate("TfmTaskDlg", "Successfully."), false);
        return;
    case TTaskActionType::tatRestartBrelvapp:
        // A restart is an exit with this flag set first, so the case must stay directly above the
        // exit case.
        SetRestartFlag(true);
        [[fallthrough]];
    case TTaskActionType::tatExitBrelvapp:
        if (g_pAppMainWnd != nullptr)
            g_pAppMainWnd->PostAutoExit();
        return;
    default:
        return;
    }
}

void TTaskActionTester::TestSound(const TTaskAction& AAction)
{
    // A second test while the sound plays only stops it, whichever sound action is passed.
    if (m_fSoundPlaying) {
        g_pApp->StopSound();
        m_fSoundPlaying = false;
        return;
    }
    const auto& a = static_cast<const TSoundTaskAction&>(AAction);
    if (a.m_sSoundFile.isEmpty())
        return;
    // Set before the call, so that a finish callback arriving during PlaySoundFile has the last
    // word and the flag cannot stay true.
    m_fSoundPlaying = true;
    try {
        g_pApp->PlaySoundFile(
            ExpandTestText(a.m_sSoundFile), a.m_nSoundVolume, [this] { m_fSoundPlaying = false; }, this);
    } catch (...) {
        // Nothing plays: the next Test plays again rather than stopping.
        m_fSoundPlaying = false;
        throw;
    }
}

void TTaskActionTester::TestEMail(const TTaskAction& AAction)
{
    CancelEMail();
    m_pEMailMsg = SendTaskEMail(static_cast<const TEMailTaskAction&>(AAction), &ExpandTestText, [this](TEMailMsg* AMsg) {
        // Status is read and the pointer cleared before Report, because the dialog answers Report
        // with a message box, and a later cancel must not find a finished message.
        const HRESULT nStatus = AMsg->m_nStatus;
        m_pEMailMsg = nullptr;
        if (nStatus < 0)
            Report(ReturnCodeToText(nStatus), true);
        else
            Report(QCoreApplication::translate("TfmTaskDlg", "Successfully."), false);
    });
}

void TTaskActionTester::TestNotif(const TTaskAction& AAction)
{
    const TTaskNotifResult r = ShowTaskNotification(static_cast<const TShowNotifTaskAction&>(AAction), &ExpandTestText);
    if (r.nKind != TTaskNotifResult::nrShown)
        Report(r.sText, r.nKind == TTaskNotifResult::nrFailed);
}

void TTaskActionTester::TestTg(const TTaskAction& AAction)
{
    CancelTg();
    m_pTgMsg = SendTaskTelegram(static_cast<const TSendTgTaskAction&>(AAction), &ExpandTestText, [this](TTgMsg* AMsg) {
        const HRESULT nStatus = AMsg->m_nStatus;
        const QString sError = AMsg->m_sErrorText;
        m_pTgMsg = nullptr;
        // Any non-negative status is success. The message's own error text is used only with
        // E_FAIL; other codes, or an empty text, go through ReturnCodeToText.
        if (nStatus >= 0)
            Report(QCoreApplication::translate("TfmTaskDlg", "Successfully."), false);
        else
            Report(nStatus == E_FAIL && !sError.isEmpty() ? sError : ReturnCodeToText(nStatus), true);
    });
}

void TTaskActionTester::CancelEMail()
{
    if (m_pEMailMsg != nullptr && g_pApp != nullptr && g_pApp->m_oEMailSender)
        g_pApp->m_oEMailSender->CancelMsg(m_pEMailMsg);
    // Cleared even when no sender was there to cancel, so MessagePending turns false in either
    // case.
    m_pEMailMsg = nullptr;
}

void TTaskActionTester::CancelTg()
{
    if (m_pTgMsg != nullptr && g_pApp != nullptr && g_pApp->m_oTgSender)
        g_pApp->m_oTgSender->CancelMsg(m_pTgMsg);
    m_pTgMsg = nullptr;
}
