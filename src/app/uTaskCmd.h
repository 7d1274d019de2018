#pragma once

// A task command runs the actions of one task one after another on the main thread. Actions that take
// time (a watched program, an e-mail, a Telegram message, a delay) do not block: the command returns
// and goes on from the completion event of what it waits for. The result of the run is written back
// into the task. TCtrEventTaskCmd serves runs started by a controller event or a connection change and
// gives the templates the variables of that controller and event.

#include "app/uAppVars.h"
#include "app/uProgramLaunch.h"
#include "foundation/uAppCmd.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uShellUtils.h"

#include <QString>
#include <functional>
#include <cstdint>

class TCtrInfo;
class TEMailMsg;
class TTask;
class TTaskAction;
class TTgMsg;

class TEMailTaskAction;
class TProgTaskAction;
class TSendTgTaskAction;
class TShowNotifTaskAction;

// The routines of the actions that the task runs, the task dialog's "Test" and the action pages share.

// Starts the program of a run-program action as a task run does, never through a shell: the
// arguments are split before AExpand expands the variables inside each (ExpandProgramLaunch); a ".wav"
// file is played once; a program (a Windows program kind by name, else an executable file, as given
// or along PATH) is started directly with the arguments, in the initial folder; anything else is
// opened by the desktop. With VProcess a started program is our child, to be watched. Raises EOSError
// when it cannot be started. True when VProcess received a process.
bool StartTaskProgram(const TProgTaskAction& AAction, const TTextExpander& AExpand, TProcessHandle* VProcess);
// How a notification action ended, with the line for the task's messages: shown; held back by the
// popup settings (over a full-screen window, or no popup may show), which is no failure of the task;
// or not shown (no main window, or a balloon on a desktop with no system tray).
struct TTaskNotifResult
{
    enum TKind
    {
        nrShown,
        nrHeldBack,
        nrFailed
    } nKind;
    QString sText;
};
// Shows a notification action's title and text (expanded) in the window of its kind.
TTaskNotifResult ShowTaskNotification(const TShowNotifTaskAction& AAction, const TTextExpander& AExpand);
// Queue the action's message with the live settings (the action's recipients, else the settings');
// the message stays the sender's (see TEMailSender::SendMsg).
TEMailMsg* SendTaskEMail(const TEMailTaskAction& AAction, const TTextExpander& AExpand,
                         std::function<void(TEMailMsg*)> AOnFinish);
TTgMsg* SendTaskTelegram(const TSendTgTaskAction& AAction, const TTextExpander& AExpand,
                         std::function<void(TTgMsg*)> AOnFinish);

class TTaskCmd : public TZAppCmd
{
public:
    // ATriggerIdx: the trigger that started the run, -1 when started by hand.
    TTaskCmd(TTask* ATask, int ATriggerIdx);
    // Cancels the current action first (its completion event is then never called).
    ~TTaskCmd() override;

    // Background mode without a success message, named after the task; hands the command to the running
    // commands (the application object must exist) and starts it. A run whose actions all end at once
    // has ended when this returns.
    void Run();
    // Sets the task pending, counts the run in the task and runs the actions.
    void Start();
    void BreakCmd() override;
    QString GetErrorText() const override;
    // Expands a template of an action: without a source of its own only the program's variables answer.
    virtual QString ExpandAppVariables(const QString& AStr);

    // Breaks every running command of ATask, the last first.
    static void BreakTaskCmds(TTask& ATask);

    TTask* m_pTask;
    int m_nTriggerIdx;
    int m_nActionIdx = 0;
    bool m_fActionInit = false;
    TProcessHandle m_hProcess = 0;
    int m_nExitCode = 0;
    TEMailMsg* m_pEMailMsg = nullptr;
    TTgMsg* m_pTgMsg = nullptr;
    QString m_sErrorText;
    bool m_fDelayMode = false;

protected:
    QString Expand(const QString& AStr, const TAppVarMngr::TAppVarCallback& ACallback);

private:
    void DoWork();
    // True when the action has ended, false when the run waits for it.
    bool RunAction(const TTaskAction& AAction);
    bool RunProgram(const TTaskAction& AAction);
    void NextAction();
    void _StopTask(HRESULT ARes, const QString& AErrorText);
    void _CancelAction();
    // Takes the run out of the task's count of running commands, once.
    void EndCount();
    void AddTaskMsg(const QString& AText);

    void ProgDone(uint32_t AExitCode);
    void EMailFinish(TEMailMsg* AMsg);
    void TgFinish(TTgMsg* AMsg);
    void DelayFinish();

    bool m_fCounted = false;
};

class TCtrEventTaskCmd : public TTaskCmd
{
public:
    // AEvent is copied; for a connection event only its date-time is set. AEventPos: the event's place in
    // the controller's ring (0 for connection events).
    TCtrEventTaskCmd(TTask* ATask, int ATriggerIdx, TCtrInfo* ACtrI, TAppEventType AAppEvent, const TCtrEvent& AEvent,
                     int32_t AEventPos);

    QString ExpandAppVariables(const QString& AStr) override;
    // The controller's variables, the event's, the task and the trigger type; only for the first term of a
    // chain (later terms are members of the value before them).
    bool CtrEventVarCallback(TAppVarMngr* Sender, TAppVarKind AVar, TAppVarValue& VValue);

    TCtrInfo* m_pCtrI;
    TAppEventType m_nAppEvent;
    TCtrEvent m_rEvent;
    int32_t m_nEventPos;
};
