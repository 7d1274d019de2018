/*
 * Decides when tasks run and keeps the delays that running commands wait for. Controller events,
 * connection changes and the start of the application go through SchedWalkTasks, which picks the
 * tasks whose triggers match; planned times are found by CheckDateTimeTriggers, driven by a timer,
 * by document changes and by SetEnabled. Either way a new command is created and run on the spot.
 * The delay list is separate: StartDelay adds an entry, and DispatchDelays calls it back once its
 * time has passed. Each timer has a flag that mirrors whether it runs, and the two must change
 * together.
 */
#include "app/uTaskScheduler.h"

#include "app/uApp.h"
#include "app/uTaskCmd.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uException.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uTaskTypes.h"
#include "platform/uTick.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>
#include <cmath>

// Set by the constructor and cleared by the destructor; commands test it for null before they stop
// a delay.
TTaskScheduler* g_pTaskScheduler = nullptr;

namespace {

QString TasksSource()
{
    return QCoreApplication::translate("TTaskScheduler", "Tasks");
}

// Whether a trigger's controller selection takes the controller.
bool SchedSelectionMatches(const TCtrTaskTrigger& ATrigger, const TCtrInfo* ACtrI)
{
    switch (ATrigger.m_nSelType) {
    case TCtrTaskTrigger::TCtrSelType::cstAllCtrs:
        return true;
    case TCtrTaskTrigger::TCtrSelType::cstGroup:
        // A trigger whose group is not set matches no controller.
        return ATrigger.SelGroup() != nullptr && ATrigger.SelGroup()->ContainCtr(ACtrI, true);
    case TCtrTaskTrigger::TCtrSelType::cstCtr:
        return ATrigger.SelCtr() == ACtrI;
    default:
        return false;
    }
}

bool SchedEventMatches(const TCtrEventTaskTrigger& ATrigger, TCtrInfo* ACtrI, const TCtrEvent& AEvent)
{
    // The event code is a bit number in the trigger's mask: code 5 tests bit 5, value 32. Codes
    // from 64 up have no bit and are refused before the shift, which would be undefined for them.
    const uint8_t nCode = CtrEventTypeToCode(AEvent.m_nEvType);
    if (nCode >= 64 || (ATrigger.m_nEvents >> nCode & 1) == 0)
        return false;
    // Bit 0 of the mask admits entries and bit 1 exits, so a mask of 2 refuses pdIn and takes
    // pdOut. Events with any other direction pass whatever the mask is.
    switch (AEvent.GetDirect()) {
    case TPassageDirection::pdIn:
        if ((ATrigger.m_nDirectMask & 1) == 0)
            return false;
        break;
    case TPassageDirection::pdOut:
        if ((ATrigger.m_nDirectMask & 2) == 0)
            return false;
        break;
    default:
        break;
    }
    const TKeyNum& rNum = AEvent.m_rKey.m_rKeyNum;
    if ((ATrigger.m_nConditions & TCtrEventTaskTrigger::CondKeyNum) != 0 && !ATrigger.m_rKeyNum.Similar(rNum))
        return false;
    if ((ATrigger.m_nConditions & (TCtrEventTaskTrigger::CondUsername | TCtrEventTaskTrigger::CondDescription)) != 0) {
        // The key is looked up just when a condition needs it. An empty key number counts as no
        // key.
        const TFacKey* pKey = !rNum.IsEmpty() ? ACtrI->GetFacKey(rNum, false) : nullptr;
        if ((ATrigger.m_nConditions & TCtrEventTaskTrigger::CondUsername) != 0) {
            const TEmployee* pEmp = pKey != nullptr ? pKey->m_pEmployee : nullptr;
            // An empty name in the trigger has a meaning of its own: it matches when the key is
            // unknown or has no employee. With an employee the full name must be equal. The
            // description below follows the same pattern for the key.
            if (pEmp != nullptr ? ATrigger.m_sUsername != pEmp->GetFullName() : !ATrigger.m_sUsername.isEmpty())
                return false;
        }
        if ((ATrigger.m_nConditions & TCtrEventTaskTrigger::CondDescription) != 0) {
            if (pKey != nullptr ? ATrigger.m_sDescription != pKey->Description()
                                : !ATrigger.m_sDescription.isEmpty())
                return false;
        }
    }
    return true;
}

// Inside one document bracket: for each enabled task in list order, the first trigger that AMatches takes
// starts one run (AStart with the task and the trigger's index).
template <class M, class S> void SchedWalkTasks(M AMatches, S AStart)
{
    TUpdateGuard<TDbDoc> bracket(*g_pDbDoc);
    TTaskList& rTasks = g_pDbDoc->m_oTasks;
    for (int i = 0; i < rTasks.Count(); ++i) {
        TTask* pTask = rTasks[i];
        // A pending task is not skipped here, unlike in CheckDateTimeTriggers, so events can start
        // overlapping runs of one task.
        if (!pTask->Enabled())
            continue;
        for (int j = 0; j < pTask->m_oTriggers.Count(); ++j) {
            if (AMatches(*pTask->m_oTriggers[j])) {
                AStart(pTask, j);
                break;
            }
        }
    }
}

// Runs the timer's work; an error stops the timer (so that it starts again when next needed) and goes
// to the program messages, since nothing may leave the event loop.
template <class F> void SchedTimerCall(F AWork, bool& VTimerFlag, QTimer& ATimer)
{
    try {
        AWork();
    } catch (...) {
        ATimer.stop();
        // The flag must fall with the timer: SetCheckTimer and SetDelayTimer do nothing when the
        // flag already has the wanted value, so a flag left true would keep the timer stopped.
        VTimerFlag = false;
        if (g_pApp != nullptr)
            g_pApp->AddAppMsg(TLogMsgType::lmError, TasksSource(), ExceptionMessage(std::current_exception()));
    }
}

} // namespace

// Sets up the timers without starting them; they start through SetEnabled, a check that finds a
// planned time, or StartDelay.
TTaskScheduler::TTaskScheduler()
    : m_oCheckTimer(std::make_unique<QTimer>()), m_oDelayTimer(std::make_unique<QTimer>())
{
    m_oCheckTimer->setInterval(CheckTimerInterval);
    m_oDelayTimer->setInterval(DelayTimerInterval);
    QObject::connect(m_oCheckTimer.get(), &QTimer::timeout, [this] { OnCheckTimer(); });
    QObject::connect(m_oDelayTimer.get(), &QTimer::timeout, [this] { OnDelayTimer(); });
    g_pTaskScheduler = this;
    g_rTaskRunHooks.m_fnBreakTaskCmds = [](TTask& ATask) { TTaskCmd::BreakTaskCmds(ATask); };
    // This hook captures the scheduler, which is why the destructor resets the hooks.
    g_rTaskRunHooks.m_fnCancelTaskRuns = [this](TTask& ATask) {
        CancelTask(&ATask);
        // Runs whose task is no longer pending (another run has ended since) stop too: the task goes.
        TTaskCmd::BreakTaskCmds(ATask);
    };
}

// The delay timer is stopped explicitly because SetEnabled returns early when the scheduler is
// already disabled, while StartDelay can start that timer even then.
TTaskScheduler::~TTaskScheduler()
{
    SetEnabled(false);
    m_oDelayTimer->stop();
    g_rTaskRunHooks = TTaskRunHooks();
    if (g_pTaskScheduler == this)
        g_pTaskScheduler = nullptr;
}

void TTaskScheduler::SetEnabled(bool AValue)
{
    if (AValue == m_fEnabled)
        return;
    if (!AValue) {
        m_fEnabled = false;
        if (g_pDbDoc != nullptr)
            g_pDbDoc->RemoveNotifyHandler(this);
        // The delay entries stay in the list with their start ticks; enabling again starts the
        // timer for them, and those that lapsed meanwhile end on its first pass.
        SetDelayTimer(false);
        SetCheckTimer(false);
        return;
    }
    m_fEnabled = true;
    try {
        // Zero means no earlier check, so times that passed while disabled do not count as having
        // come due since the last one.
        m_dtCheckTime = 0;
        if (g_pDbDoc != nullptr)
            g_pDbDoc->AddNotifyHandler<&TTaskScheduler::OnDbDocNotify>(this);
        if (!m_oDelayCmds.empty())
            SetDelayTimer(true);
        CheckDateTimeTriggers();
    } catch (...) {
        // Undoes the half-made start, handler and timers included, before the error goes on to the
        // caller.
        SetEnabled(false);
        throw;
    }
}

bool TTaskScheduler::StartTask(TTask* ATask, int ATriggerIdx)
{
    auto* pCmd = new TTaskCmd(ATask, ATriggerIdx);
    // Set before Run, since messages logged during the run carry it.
    pCmd->m_sInitiator = TasksSource();
    // The command must not be touched after this: a run that ends at once has left the running
    // list, which may have freed it.
    pCmd->Run();
    return true;
}

// A task that is not pending is left as it is.
void TTaskScheduler::CancelTask(TTask* ATask)
{
    if (ATask->m_hrResCode == E_PENDING)
        ATask->CancelTask();
}

void TTaskScheduler::StartCtrEventTask(TTask* ATask, int ATriggerIdx, TCtrInfo* ACtrI, uint8_t AAppEvent,
                                       const TCtrEvent& AEvent, int32_t AEventPos)
{
    auto* pCmd = new TCtrEventTaskCmd(ATask, ATriggerIdx, ACtrI, TAppEventType(AAppEvent), AEvent, AEventPos);
    pCmd->m_sInitiator = TasksSource();
    pCmd->Run();
}

void TTaskScheduler::OnCtrEvent(TCtrInfo* ACtrI, const TCtrEvent& AEvent, int32_t AEventPos)
{
    const TAppSettings& rSettings = AppSettingsOrDefaults();
    // This filter from the settings comes before the triggers: an event it refuses starts no task,
    // whatever the triggers say. The mask is read by code as in SchedEventMatches.
    if (rSettings.m_fCtrEventFilter) {
        const uint8_t nCode = CtrEventTypeToCode(AEvent.m_nEvType);
        if (nCode >= 64 || (rSettings.m_nCtrEventMask >> nCode & 1) == 0)
            return;
    }
    if (g_pDbDoc == nullptr)
        return;
    SchedWalkTasks(
        [&](const TTaskTrigger& ATrigger) {
            const auto* pEvTrigger = dynamic_cast<const TCtrEventTaskTrigger*>(&ATrigger);
            return ATrigger.m_nType == TTaskTriggerType::tttCtrEvent && pEvTrigger != nullptr &&
                   SchedSelectionMatches(*pEvTrigger, ACtrI) && SchedEventMatches(*pEvTrigger, ACtrI, AEvent);
        },
        [&](TTask* ATask, int AIdx) {
            StartCtrEventTask(ATask, AIdx, ACtrI, uint8_t(TAppEventType::aeNewCtrEvent), AEvent, AEventPos);
        });
}

void TTaskScheduler::OnCtrConnectLost(TCtrInfo* ACtrI, TDateTime ATime)
{
    OnCtrConnect(ACtrI, ATime, false);
}

void TTaskScheduler::OnCtrConnectRestore(TCtrInfo* ACtrI, TDateTime ATime)
{
    OnCtrConnect(ACtrI, ATime, true);
}

void TTaskScheduler::OnCtrConnect(TCtrInfo* ACtrI, TDateTime ATime, bool ARestored)
{
    if (g_pDbDoc == nullptr)
        return;
    const TTaskTriggerType nType =
        ARestored ? TTaskTriggerType::tttCtrConnectRestore : TTaskTriggerType::tttCtrConnectLost;
    // A connection change has no event of its own, so a blank one carries the time to the
    // templates. It may be a local, because the command keeps a copy.
    TCtrEvent rEvent;
    rEvent.m_nFlags = 0;
    rEvent.m_nKeyBankN = 0;
    rEvent.m_nKeyIdx = 0;
    rEvent.m_dtDateTime = ATime;
    SchedWalkTasks(
        [&](const TTaskTrigger& ATrigger) {
            // The base class is enough here, as just the controller selection is compared; the
            // type test keeps the triggers for ordinary events out.
            const auto* pCtrTrigger = dynamic_cast<const TCtrTaskTrigger*>(&ATrigger);
            return ATrigger.m_nType == nType && pCtrTrigger != nullptr && SchedSelectionMatches(*pCtrTrigger, ACtrI);
        },
        [&](TTask* ATask, int AIdx) {
            StartCtrEventTask(ATask, AIdx, ACtrI,
                              uint8_t(ARestored ? TAppEventType::aeCtrConnectRest : TAppEventType::aeCtrConnectLost),
                              rEvent, 0);
        });
}

void TTaskScheduler::OnAppStartedAndReady()
{
    if (g_pDbDoc == nullptr)
        return;
    SchedWalkTasks(
        [](const TTaskTrigger& ATrigger) { return ATrigger.m_nType == TTaskTriggerType::tttAppStartedAndReady; },
        [this](TTask* ATask, int AIdx) { StartTask(ATask, AIdx); });
}

// Starts the tasks whose planned time has come, moves missed times on and decides whether the
// check timer is still needed. Times are compared in whole milliseconds.
void TTaskScheduler::CheckDateTimeTriggers()
{
    if (g_pDbDoc == nullptr)
        return;
    const TDateTime dtNow = Now();
    const int64_t nNowMs = DateTimeToMilliseconds(dtNow);
    bool fNeedTimer = false;
    TTaskList& rTasks = g_pDbDoc->m_oTasks;
    for (int i = 0; i < rTasks.Count(); ++i) {
        TTask* pTask = rTasks[i];
        // A pending task is neither started again nor makes the timer run.
        if (!pTask->Enabled() || pTask->m_hrResCode == E_PENDING)
            continue;
        for (int j = 0; j < pTask->m_oTriggers.Count(); ++j) {
            auto* pTrigger = dynamic_cast<TDateTimeTaskTrigger*>(pTask->m_oTriggers[j]);
            // A next time of 0 means that nothing is planned.
            if (pTrigger == nullptr || pTrigger->m_nType != TTaskTriggerType::tttDateTime ||
                pTrigger->m_dtNextTime == 0)
                continue;
            const int64_t nNextMs = DateTimeToMilliseconds(pTrigger->m_dtNextTime);
            // One millisecond of tolerance: with now at 1000, a time of 1001 is due and 1002 still
            // waits.
            if (nNextMs > nNowMs + 1) {
                fNeedTimer = true;
                continue;
            }
            // A time counts as due when it is within a millisecond of now, when it has passed
            // since the previous check, or when the task may start late. With a check at 10:00:00
            // and the next at 10:00:05, a time of 10:00:03 is due by the second rule; without an
            // earlier check it would need the third.
            const bool fDue = nNextMs >= nNowMs - 1 ||
                              (m_dtCheckTime != 0 && nNextMs >= DateTimeToMilliseconds(m_dtCheckTime)) ||
                              pTask->StartWhenAvailable();
            if (!fDue) {
                // Missed while nobody looked: moved on to the first time not before now.
                pTrigger->UpdateNextTime(dtNow);
                if (pTrigger->m_dtNextTime != 0)
                    fNeedTimer = true;
                continue;
            }
            pTrigger->m_dtLastTime = dtNow;
            // The next time is moved on before the task starts. Starting it flags the tasks as
            // changed, which can lead back here through OnDbDocNotify, and the old time would then
            // start the task again.
            pTrigger->UpdateNextTime(0);
            g_pDbDoc->SetModified(true);
            if (pTrigger->m_dtNextTime != 0)
                fNeedTimer = true;
            StartTask(pTask, j);
            break;
        }
    }
    // The time taken at the start is kept, not the present one, so that planned times passing
    // while tasks were being started are caught by the next check.
    m_dtCheckTime = dtNow;
    SetCheckTimer(fNeedTimer);
}

// A change to the tasks can plan a time while the check timer is off, so changes flagged for tasks
// are checked at once.
void TTaskScheduler::OnDbDocNotify(TSimpleNotifier*)
{
    const TDbDoc::TUpdateInfo* pU = g_pDbDoc != nullptr ? g_pDbDoc->U() : nullptr;
    if (m_fEnabled && pU != nullptr && pU->m_nFlags.Contains(TDbDoc::TDbDocUFlag::ddufTasks))
        CheckDateTimeTriggers();
}

// The delay ends on the first timer pass after its time has run out; even one of 0 milliseconds
// waits for a pass and does not call back from here.
void TTaskScheduler::StartDelay(uint32_t AMilliseconds, const void* AOwner, std::function<void()> AOnFinish)
{
    m_oDelayCmds.push_back(TDelayCmd{AMilliseconds, AOwner, std::move(AOnFinish), GetTickCount()});
    SetDelayTimer(true);
}

// Drops one entry of the owner without calling it back.
void TTaskScheduler::StopDelay(const void* AOwner)
{
    for (size_t i = 0; i < m_oDelayCmds.size(); ++i) {
        if (m_oDelayCmds[i].m_pOwner != AOwner)
            continue;
        // During a dispatch the entry is blanked instead of erased, so that the indexes of the
        // running walk stay valid; TDispatchEnd removes it afterwards.
        if (m_fDelayDispatching) {
            m_oDelayCmds[i].m_pOwner = nullptr;
            m_oDelayCmds[i].FOnFinish = nullptr;
            m_fDelayNeedPack = true;
        } else {
            m_oDelayCmds.erase(m_oDelayCmds.begin() + std::ptrdiff_t(i));
        }
        break;
    }
    if (m_oDelayCmds.empty())
        SetDelayTimer(false);
}

void TTaskScheduler::DispatchDelays()
{
    m_fDelayDispatching = true;
    // Tidies up in a destructor so that it also happens when a callback throws; otherwise the
    // dispatching flag would stay set and StopDelay would go on blanking entries.
    struct TDispatchEnd
    {
        TTaskScheduler& s;
        ~TDispatchEnd()
        {
            s.m_fDelayDispatching = false;
            if (s.m_fDelayNeedPack) {
                s.m_fDelayNeedPack = false;
                std::erase_if(s.m_oDelayCmds, [](const TDelayCmd& A) { return A.m_pOwner == nullptr; });
            }
            if (s.m_oDelayCmds.empty())
                s.SetDelayTimer(false);
        }
    } end{*this};
    const uint32_t nTick = GetTickCount();
    // Walked from the end: delays that callbacks add go behind the current place and are left for
    // the next pass, so a chain of zero delays cannot hold the loop.
    for (size_t i = m_oDelayCmds.size(); i-- > 0;) {
        if (i >= m_oDelayCmds.size())
            continue;
        TDelayCmd& rCmd = m_oDelayCmds[i];
        // A delay of 500 started at tick 1000 stays at tick 1400, with 400 passed, and ends from
        // tick 1500 on.
        if (rCmd.m_pOwner == nullptr || TickDiff(rCmd.m_nStartTick, nTick) < rCmd.FMilliseconds)
            continue;
        // Moved out first, because the erase below destroys the entry and the callback may change
        // the list.
        std::function<void()> fnFinish = std::move(rCmd.FOnFinish);
        // Deleting while the walk goes on: a blanked entry is skipped, and the later ones were walked.
        m_oDelayCmds.erase(m_oDelayCmds.begin() + std::ptrdiff_t(i));
        if (fnFinish)
            fnFinish();
    }
}

void TTaskScheduler::SetCheckTimer(bool AOn)
{
    // While the scheduler is disabled the timer cannot be switched on, even if a check asks for
    // it.
    AOn = AOn && m_fEnabled;
    // Starting a running QTimer begins its interval anew, so repeated checks would keep putting
    // off the next tick.
    if (AOn == m_fCheckTimer)
        return;
    m_fCheckTimer = AOn;
    if (AOn)
        m_oCheckTimer->start();
    else
        m_oCheckTimer->stop();
}

// Does not look at m_fEnabled, so commands that already run can wait out their delays while the
// scheduler is disabled.
void TTaskScheduler::SetDelayTimer(bool AOn)
{
    if (AOn == m_fDelayTimer)
        return;
    m_fDelayTimer = AOn;
    if (AOn)
        m_oDelayTimer->start();
    else
        m_oDelayTimer->stop();
}

void TTaskScheduler::OnCheckTimer()
{
    SchedTimerCall([this] { CheckDateTimeTriggers(); }, m_fCheckTimer, *m_oCheckTimer);
}

void TTaskScheduler::OnDelayTimer()
{
    SchedTimerCall([this] { DispatchDelays(); }, m_fDelayTimer, *m_oDelayTimer);
}
