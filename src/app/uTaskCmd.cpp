/*
 * Runs the actions of one task in order and holds the helpers that carry out the single actions.
 * Run puts the command on the application's list and calls Start, which marks and counts the run
 * in the task and enters the DoWork loop. An action that has to wait makes the loop return; its
 * completion handler (ProgDone, EMailFinish, TgFinish or DelayFinish) then steps the action index
 * and enters DoWork again. m_hrStatus governs all of it: while it is E_PENDING the run may go on,
 * and _StopTask or BreakCmd sets the final value once. The derived command changes just the way
 * templates are expanded.
 */
#include "app/uTaskCmd.h"

#include "app/uApp.h"
#include "app/uAppStartup.h"
#include "app/uTaskScheduler.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "foundation/uUpdateBracket.h"
#include "model/uTaskTypes.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

QString TrTaskCmd(const char* s)
{
    return QCoreApplication::translate("TTaskCmd", s);
}

// Whether the program action starts a process: the Windows program kinds by name, else a file with
// execute permission, as given or found along PATH. Anything else opens with the desktop.
bool IsTaskProgram(const QString& AProg, const QString& ADir)
{
    // Lowered first, so that "Setup.EXE" gives "exe" and counts as a program whatever its case.
    const QString sExt = QFileInfo(AProg).suffix().toLower();
    if (sExt == QLatin1String("exe") || sExt == QLatin1String("bat") || sExt == QLatin1String("cmd"))
        return true;
    // A bare name is looked up along PATH alone; ADir plays no part in it.
    if (!AProg.contains(QLatin1Char('/')))
        return !QStandardPaths::findExecutable(AProg).isEmpty();
    QFileInfo fi(AProg);
    // A relative path that has a slash is taken from the initial folder: "bin/run" with "/opt/x"
    // is tested as "/opt/x/bin/run". With no initial folder it stays relative to the current
    // directory.
    if (fi.isRelative() && !ADir.isEmpty())
        fi = QFileInfo(ADir + QLatin1Char('/') + AProg);
    // isFile is needed because folders commonly carry the execute permission too.
    return fi.isFile() && fi.isExecutable();
}

} // namespace

// ---- TTaskCmd ---------------------------------------------------------------------------------------

TTaskCmd::TTaskCmd(TTask* ATask, int ATriggerIdx) : m_pTask(ATask), m_nTriggerIdx(ATriggerIdx) {}

TTaskCmd::~TTaskCmd()
{
    _CancelAction();
}

void TTaskCmd::Run()
{
    m_sCmdName = m_pTask->m_sName;
    m_fBgMode = true;
    m_fSkipSuccMsg = true;
    // Listed first, so that the start message comes before the end of a run that ends at once.
    TZAppCmdRef ref(this);
    // From here on the list may drop the command as soon as the run ends, perhaps inside Start;
    // the reference taken above keeps it alive until Run returns.
    g_pApp->AddCmd(this);
    Start();
}

void TTaskCmd::Start()
{
    {
        // The inner block closes this bracket before DoWork, so the actions do not run inside it.
        TUpdateGuard<TDbDoc> bracket(*g_pDbDoc);
        // Another run of the same task may have set it pending already; then this run just raises
        // the count.
        if (m_pTask->m_hrResCode != E_PENDING) {
            m_pTask->SetStatusPending();
            g_pDbDoc->AddUpdateFlag(TDbDoc::TDbDocUFlag::ddufTasks);
        }
        ++m_pTask->m_nProcCount;
        // Remembers that this run is in m_nProcCount, so that EndCount takes out exactly what was
        // added here.
        m_fCounted = true;
    }
    DoWork();
}

// Ends the command with E_ABORT. Unlike _StopTask it does not write a result into the task. The
// waiting action is cancelled before the status test, so a command that has already ended still
// lets go of anything it holds.
void TTaskCmd::BreakCmd()
{
    _CancelAction();
    if (m_hrStatus != E_PENDING)
        return;
    m_hrStatus = E_ABORT;
    m_fStatusChanged = true;
    // CallAppCmdDone may take the command off the running list, so it is held until the function
    // returns.
    TZAppCmdRef ref(this);
    EndCount();
    CallAppCmdDone();
}

// A text given to _StopTask wins; otherwise the status code is turned into text. A program that
// ends with code 3 is stopped with an empty text, so it reaches the second part and gets " (exit
// code 3)" appended.
QString TTaskCmd::GetErrorText() const
{
    if (!m_sErrorText.isEmpty())
        return m_sErrorText;
    QString s = ReturnCodeToText(m_hrStatus);
    if (m_hrStatus == ZR_E_ABNORMALEXIT)
        s += Format(QStringLiteral(" (exit code %d)"), {m_nExitCode});
    return s;
}

QString TTaskCmd::ExpandAppVariables(const QString& AStr)
{
    return Expand(AStr, {});
}

QString TTaskCmd::Expand(const QString& AStr, const TAppVarMngr::TAppVarCallback& ACallback)
{
    TAppVarMngr oLocal; // the manager keeps no state: any one will do while the program has none
    return (g_pAppVarMngr != nullptr ? *g_pAppVarMngr : oLocal).ExpandAppVariables(AStr, ACallback);
}

void TTaskCmd::BreakTaskCmds(TTask& ATask)
{
    if (g_pApp == nullptr)
        return;
    // The commands are collected before one is stopped, because BreakCmd changes m_oCmds and would
    // upset the iterators of this walk.
    std::vector<TTaskCmd*> aCmds;
    for (auto it = g_pApp->m_oCmds.rbegin(); it != g_pApp->m_oCmds.rend(); ++it) {
        // The list holds commands of other kinds as well; the cast gives null for those.
        auto* pCmd = dynamic_cast<TTaskCmd*>(*it);
        if (pCmd != nullptr && pCmd->m_pTask == &ATask && pCmd->m_hrStatus == E_PENDING)
            aCmds.push_back(pCmd);
    }
    // Held while they stop: a stopped command leaves the running list, which may free it.
    for (TTaskCmd* pCmd : aCmds)
        pCmd->AddRef();
    // Stopping one command may end another in this list; BreakCmd then finds it no longer pending
    // and leaves its status alone.
    for (TTaskCmd* pCmd : aCmds)
        pCmd->BreakCmd();
    for (TTaskCmd* pCmd : aCmds)
        pCmd->ReleaseRef();
}

// Entered from Start and again from the completion handlers, and goes on at m_nActionIdx. The
// index is compared with the current count on each turn. A task with no actions falls straight
// through and ends with S_OK.
void TTaskCmd::DoWork()
{
    while (m_hrStatus == E_PENDING && m_nActionIdx < m_pTask->m_oActions.Count()) {
        bool fDone = false;
        try {
            fDone = RunAction(*m_pTask->m_oActions[m_nActionIdx]);
        } catch (...) {
            // An action that throws ends the whole run with E_FAIL; the actions after it are not
            // run.
            _StopTask(E_FAIL, ExceptionMessage(std::current_exception()));
            return;
        }
        // False means either that a completion handler will go on later or that _StopTask has
        // already ended the run. In both cases there is nothing more to do here.
        if (!fDone)
            return;
        NextAction();
    }
    // An action may have let the command be broken meanwhile; its status must then not be
    // overwritten with success.
    if (m_hrStatus == E_PENDING)
        _StopTask(S_OK, QString());
}

void TTaskCmd::NextAction()
{
    ++m_nActionIdx;
    // Cleared so that a delay that follows another delay is started afresh.
    m_fActionInit = false;
}

// The casts below rely on m_nType agreeing with the class of the action. Besides waiting, false is
// also returned after _StopTask, so a failing branch must call _StopTask first, or the run would
// stay pending with nothing to wake it.
bool TTaskCmd::RunAction(const TTaskAction& AAction)
{
    const TAppSettings& rSettings = AppSettingsOrDefaults();
    switch (AAction.m_nType) {
    case TTaskActionType::tatRunProg:
        return RunProgram(AAction);
    case TTaskActionType::tatPlaySound: {
        const auto& a = static_cast<const TSoundTaskAction&>(AAction);
        const QString sFile = ExpandAppVariables(a.m_sSoundFile);
        bool fPlayed = false;
        try {
            fPlayed = g_pApp->PlaySoundFile(sFile, a.m_nSoundVolume);
        } catch (...) {
            _StopTask(E_FAIL, ExceptionMessage(std::current_exception()));
            return false;
        }
        if (!fPlayed) {
            _StopTask(E_FAIL, Format(TrTaskCmd("Sound \"%s\" not played: the program has no main window."),
                                     {QFileInfo(a.m_sSoundFile).fileName()}));
            return false;
        }
        AddTaskMsg(Format(TrTaskCmd("Played sound \"%s\"."), {QFileInfo(a.m_sSoundFile).fileName()}));
        return true;
    }
    case TTaskActionType::tatSendEMail: {
        const auto& a = static_cast<const TEMailTaskAction&>(AAction);
        // A message already under way means the action has been started; sending again would queue
        // a second one.
        if (m_pEMailMsg != nullptr)
            return false;
        // Chosen here for the command's name alone; SendTaskEMail makes the same choice for the
        // message itself.
        const QString sTo = a.m_sTo.isEmpty() ? rSettings.m_sEMailTo : a.m_sTo;
        m_sCmdName = m_pTask->m_sName + QStringLiteral(": ") + sTo;
        m_fStatusChanged = true;
        m_pEMailMsg = SendTaskEMail(
            a, [this](const QString& s) { return ExpandAppVariables(s); }, [this](TEMailMsg* AMsg) { EMailFinish(AMsg); });
        return false;
    }
    case TTaskActionType::tatShowNotification: {
        const auto& a = static_cast<const TShowNotifTaskAction&>(AAction);
        const TTaskNotifResult r = ShowTaskNotification(a, [this](const QString& s) { return ExpandAppVariables(s); });
        // A notification held back by the popup settings is not treated as a failure: its line is
        // logged and the run goes on.
        if (r.nKind == TTaskNotifResult::nrFailed) {
            _StopTask(E_FAIL, r.sText);
            return false;
        }
        AddTaskMsg(r.sText);
        return true;
    }
    case TTaskActionType::tatSendTelegram: {
        const auto& a = static_cast<const TSendTgTaskAction&>(AAction);
        if (m_pTgMsg != nullptr)
            return false;
        const QString sTo = a.m_sTo.isEmpty() ? rSettings.m_sTgTo : a.m_sTo;
        m_sCmdName = m_pTask->m_sName + QStringLiteral(": ") + sTo;
        m_fStatusChanged = true;
        m_pTgMsg = SendTaskTelegram(
            a, [this](const QString& s) { return ExpandAppVariables(s); }, [this](TTgMsg* AMsg) { TgFinish(AMsg); });
        return false;
    }
    case TTaskActionType::tatCreateBackup:
        g_pDbDoc->CreateBackup();
        return true;
    case TTaskActionType::tatRestartBrelvapp:
        // The flag is set before the shared exit code below, which is the same for a restart and a
        // plain exit.
        SetRestartFlag(true);
        [[fallthrough]];
    case TTaskActionType::tatExitBrelvapp:
        if (g_pAppMainWnd != nullptr)
            g_pAppMainWnd->PostAutoExit();
        // The action counts as ended at once, so the loop goes on to the actions that follow it.
        return true;
    case TTaskActionType::tatDelay: {
        const auto& a = static_cast<const TDelayTaskAction&>(AAction);
        // m_fActionInit lets StartDelay be called once for this action. The command itself is the
        // owner key by which _CancelAction finds the delay again.
        if (!m_fActionInit) {
            m_fActionInit = true;
            g_pTaskScheduler->StartDelay(a.m_nMilliseconds, this, [this] { DelayFinish(); });
            // Set after StartDelay has succeeded, so that a throw there leaves no delay to cancel.
            m_fDelayMode = true;
        }
        return !m_fDelayMode;
    }
    default:
        return true;
    }
}

bool StartTaskProgram(const TProgTaskAction& AAction, const TTextExpander& AExpand,
                      TProcessHandle* VProcess)
{
    const TProgramLaunch l = ExpandProgramLaunch(AAction.m_sProg, AAction.m_sArguments, AAction.m_sInitialDir, AExpand);
    if (QFileInfo(l.m_sProgram).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0) {
        try {
            g_pApp->PlaySoundFile(l.m_sProgram, 1000);
        } catch (...) { // the sound's result does not count
        }
        // False tells the caller that there is no process to wait for, not that something failed;
        // failures to start are raised. A sound or a document opened by the desktop therefore ends
        // the action at once, even when waiting was asked for.
        return false;
    }
    if (!IsTaskProgram(l.m_sProgram, l.m_sFolder)) {
        int nErr = 0;
        if (!ShellOpenArgsEx(l.m_sProgram, l.m_aArgs, l.m_sFolder, AAction.m_nShowWnd, nullptr, &nErr))
            RaiseOSError(nErr);
        return false;
    }
    CreateProcessArgsChecked(l.m_sProgram, l.m_aArgs, l.m_sFolder, VProcess);
    return VProcess != nullptr;
}

TTaskNotifResult ShowTaskNotification(const TShowNotifTaskAction& AAction, const TTextExpander& AExpand)
{
    // Expanded before the window test because the result lines, failures included, quote the
    // title.
    const QString sTitle = AExpand(AAction.m_sTitle);
    // The texts are marked with QT_TRANSLATE_NOOP where they are passed in, so that the
    // translation tools find them, and are translated here at run time.
    const auto Result = [&sTitle](TTaskNotifResult::TKind AKind, const char* AText) {
        return TTaskNotifResult{AKind, Format(TrTaskCmd(AText), {sTitle})};
    };
    // Every kind of notification is the main window's to show.
    if (g_pAppMainWnd == nullptr)
        return Result(TTaskNotifResult::nrFailed,
                      QT_TRANSLATE_NOOP("TTaskCmd", "Notification \"%s\" not shown: the program has no main window."));
    const QString sText = AExpand(AAction.m_sText);
    switch (AAction.m_nNotifType) {
    case TNotificationType::ntNotificationsWnd:
        g_pApp->ShowNotification(int(AAction.m_nIconType), sTitle, sText);
        break;
    case TNotificationType::ntPopupWindow:
        if (!g_pApp->ShowPopupMsg(int(AAction.m_nIconType), sTitle, sText))
            return Result(TTaskNotifResult::nrHeldBack,
                          QT_TRANSLATE_NOOP("TTaskCmd", "Notification \"%s\" held back by the popup settings."));
        break;
    case TNotificationType::ntBalloonTip:
        if (!g_pApp->ShowTrayMsg(int(AAction.m_nIconType), sTitle, sText))
            return Result(
                TTaskNotifResult::nrFailed,
                QT_TRANSLATE_NOOP("TTaskCmd", "Notification \"%s\" not shown: the desktop has no system tray."));
        break;
    default:
        break;
    }
    return Result(TTaskNotifResult::nrShown, QT_TRANSLATE_NOOP("TTaskCmd", "Notification \"%s\" shown."));
}

// AExpand is applied to the subject and the message; the recipients are used as written.
TEMailMsg* SendTaskEMail(const TEMailTaskAction& AAction, const TTextExpander& AExpand,
                         std::function<void(TEMailMsg*)> AOnFinish)
{
    const TAppSettings& s = AppSettingsOrDefaults();
    return g_pApp->SendEMail(s.m_sEMailFrom, AAction.m_sTo.isEmpty() ? s.m_sEMailTo : AAction.m_sTo, s.m_sEMailSmtpServer,
                             s.m_nEMailSmtpPort, s.m_nEMailSslMode, s.m_fEMailAuth, s.m_sEMailLogin, s.m_sEMailPassword,
                             AExpand(AAction.m_sSubject), AExpand(AAction.m_sMessage), std::move(AOnFinish));
}

TTgMsg* SendTaskTelegram(const TSendTgTaskAction& AAction, const TTextExpander& AExpand,
                         std::function<void(TTgMsg*)> AOnFinish)
{
    const TAppSettings& s = AppSettingsOrDefaults();
    return g_pApp->SendTelegram(s.m_sTgToken, AAction.m_sTo.isEmpty() ? s.m_sTgTo : AAction.m_sTo,
                                AExpand(AAction.m_sMessage), AAction.m_nFormat, AAction.m_fSilent, AAction.m_fNoPreview,
                                std::move(AOnFinish));
}

bool TTaskCmd::RunProgram(const TTaskAction& AAction)
{
    const auto& a = static_cast<const TProgTaskAction&>(AAction);
    if (m_hProcess != 0)
        return false;
    TProcessHandle hProcess = 0;
    // Without the wait option a null pointer is passed, so no process comes back and the action
    // ends as soon as the program is started.
    if (!StartTaskProgram(a, [this](const QString& s) { return ExpandAppVariables(s); },
                          a.m_fWaitProg ? &hProcess : nullptr))
        return true;
    // Marks the action as waiting; the test at the top then keeps the same program from being
    // started twice, and _CancelAction knows what to stop watching.
    m_hProcess = hProcess;
    m_sCmdName = m_pTask->m_sName + QStringLiteral(": ") + a.m_sProg;
    m_fStatusChanged = true;
    g_pApp->StartWaitProg(hProcess, [this](TWaitProg*, TProcessHandle, uint32_t AExitCode) { ProgDone(AExitCode); });
    return false;
}

// Gives the run its result; the first one stays, since later calls return at the status test.
// Callers clear the handle or message they waited for beforehand, as nothing is cancelled here.
void TTaskCmd::_StopTask(HRESULT ARes, const QString& AErrorText)
{
    if (m_hrStatus != E_PENDING)
        return;
    m_hrStatus = ARes;
    m_sErrorText = AErrorText;
    m_fStatusChanged = true;
    TZAppCmdRef ref(this);
    // Called after the status and text are set, so that whoever is told of the end can read them,
    // and while the run is still counted in the task.
    CallAppCmdDone();
    EndCount();
    // The run has ended whatever the database says: a failure to store the result is reported.
    try {
        m_pTask->SetStatus(ARes, AErrorText);
        // A run started by hand has index -1 and leaves a run-once task enabled; one started by
        // trigger 0 or later disables it.
        if (m_nTriggerIdx >= 0 && m_pTask->RunOnce())
            m_pTask->EnableTask(false);
    } catch (...) {
        if (g_pApp != nullptr)
            g_pApp->AddAppMsg(TLogMsgType::lmError, m_sInitiator, ExceptionMessage(std::current_exception()));
    }
}

// The flag keeps the count in balance: a command that was never started, or has already been taken
// out, changes nothing.
void TTaskCmd::EndCount()
{
    if (!m_fCounted)
        return;
    m_fCounted = false;
    --m_pTask->m_nProcCount;
}

// The completion callbacks capture this command, so they must be withdrawn before it is freed.
// Each field is cleared as its wait is dropped, which makes a second call, such as the
// destructor's after BreakCmd, do nothing. The globals are tested because a command may outlive
// them.
void TTaskCmd::_CancelAction()
{
    if (m_hProcess != 0) {
        if (g_pApp != nullptr)
            g_pApp->CancelWaitProg(m_hProcess);
        m_hProcess = 0;
    }
    if (m_pEMailMsg != nullptr) {
        if (g_pApp != nullptr && g_pApp->m_oEMailSender)
            g_pApp->m_oEMailSender->CancelMsg(m_pEMailMsg);
        m_pEMailMsg = nullptr;
    }
    if (m_pTgMsg != nullptr) {
        if (g_pApp != nullptr && g_pApp->m_oTgSender)
            g_pApp->m_oTgSender->CancelMsg(m_pTgMsg);
        m_pTgMsg = nullptr;
    }
    if (m_fDelayMode) {
        m_fDelayMode = false;
        if (g_pTaskScheduler != nullptr)
            g_pTaskScheduler->StopDelay(this);
    }
}

void TTaskCmd::AddTaskMsg(const QString& AText)
{
    g_pApp->AddAppMsg(TLogMsgType::lmInfo, m_sInitiator, m_pTask->m_sName + QStringLiteral(": ") + AText);
}

void TTaskCmd::ProgDone(uint32_t AExitCode)
{
    // DoWork or _StopTask may end the run and drop the command from the list, so it is held for
    // the rest of this handler.
    TZAppCmdRef ref(this);
    // Cleared before going on; a following program action would otherwise take the old handle for
    // its own and wait for ever.
    m_hProcess = 0;
    m_nExitCode = int(AExitCode);
    // Any exit code but 0 fails the run and skips the remaining actions.
    if (AExitCode != 0) {
        _StopTask(ZR_E_ABNORMALEXIT, QString());
        return;
    }
    NextAction();
    DoWork();
}

void TTaskCmd::EMailFinish(TEMailMsg* AMsg)
{
    TZAppCmdRef ref(this);
    // Status and text are copied while the message is at hand; it belongs to the sender, and the
    // pointer is dropped next.
    const HRESULT nStatus = AMsg->m_nStatus;
    const QString sError = AMsg->m_sErrorText;
    m_pEMailMsg = nullptr;
    if (nStatus != S_OK) {
        _StopTask(nStatus, sError);
        return;
    }
    NextAction();
    DoWork();
}

void TTaskCmd::TgFinish(TTgMsg* AMsg)
{
    TZAppCmdRef ref(this);
    const HRESULT nStatus = AMsg->m_nStatus;
    const QString sError = AMsg->m_sErrorText;
    // Dropped first, so that a following Telegram action sends its own message instead of waiting
    // for this one.
    m_pTgMsg = nullptr;
    if (nStatus != S_OK) {
        _StopTask(nStatus, sError);
        return;
    }
    NextAction();
    DoWork();
}

void TTaskCmd::DelayFinish()
{
    TZAppCmdRef ref(this);
    // The scheduler has already removed its entry when it calls this, so clearing the flag is
    // enough and StopDelay is not needed.
    m_fDelayMode = false;
    NextAction();
    DoWork();
}

// ---- TCtrEventTaskCmd -------------------------------------------------------------------------------

TCtrEventTaskCmd::TCtrEventTaskCmd(TTask* ATask, int ATriggerIdx, TCtrInfo* ACtrI, TAppEventType AAppEvent,
                                   const TCtrEvent& AEvent, int32_t AEventPos)
    : TTaskCmd(ATask, ATriggerIdx), m_pCtrI(ACtrI), m_nAppEvent(AAppEvent), m_rEvent(AEvent), m_nEventPos(AEventPos)
{
}

// Being virtual, this is also what the expanders built in RunAction and RunProgram reach, so the
// actions need not know which kind of command runs them.
QString TCtrEventTaskCmd::ExpandAppVariables(const QString& AStr)
{
    return Expand(AStr, [this](TAppVarMngr* Sender, TAppVarKind AVar, TAppVarValue& VValue) {
        return CtrEventVarCallback(Sender, AVar, VValue);
    });
}

// The sources are asked in a fixed order: controller, event, then the task and the trigger type.
// True means VValue has been filled; false means none of them knows the variable.
bool TCtrEventTaskCmd::CtrEventVarCallback(TAppVarMngr* Sender, TAppVarKind AVar, TAppVarValue& VValue)
{
    if (VValue.m_nVar != TAppVarKind::avAppVarUndef)
        return false;
    if (m_pCtrI != nullptr && Sender->TryGetAppVarValueForCtr(AVar, m_pCtrI, VValue))
        return true;
    if (Sender->TryGetAppVarValueForCtrEvent(AVar, m_pCtrI, m_rEvent, m_nEventPos, VValue))
        return true;
    if (AVar == TAppVarKind::avTask) {
        VValue.SetTask(AVar, m_pTask);
        return true;
    }
    if (AVar == TAppVarKind::avTriggerType) {
        // The index is checked against the current list: index 2 with two triggers left, or -1,
        // yields tttUndef instead of reading outside it.
        const bool fValid = m_nTriggerIdx >= 0 && m_nTriggerIdx < m_pTask->m_oTriggers.Count();
        VValue.SetTriggerType(AVar, fValid ? m_pTask->m_oTriggers[m_nTriggerIdx]->m_nType : TTaskTriggerType::tttUndef);
        return true;
    }
    return false;
}
