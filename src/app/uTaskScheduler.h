#pragma once

// The task scheduler: decides when a user-defined task runs (a controller event, a lost or restored
// controller connection, a date and time, the program's start) and starts a task command for it; it
// also times the delays of running task commands. Two timers stand in for the hidden window's: the
// check of date-time triggers (1000 ms, running only while an enabled task that is not running has a
// next time) and the delays (50 ms, running only while a delay is pending). Main thread only.

#include "foundation/uDateTime.h"

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCtrInfo;
class TTask;
class TSimpleNotifier;
struct TCtrEvent;

class TTaskScheduler
{
public:
    static constexpr int CheckTimerInterval = 1000; // ms
    static constexpr int DelayTimerInterval = 50;   // ms

    // Installs the tasks' run hooks (g_rTaskRunHooks) and becomes g_pTaskScheduler.
    TTaskScheduler();
    // Disables the scheduler; removes the hooks.
    ~TTaskScheduler();
    TTaskScheduler(const TTaskScheduler&) = delete;
    TTaskScheduler& operator=(const TTaskScheduler&) = delete;

    bool Enabled() const { return m_fEnabled; }
    // Enabling watches the document's task list and checks the date-time triggers once (an error
    // disables the scheduler again and passes on); disabling stops both timers. Pending delays stay.
    void SetEnabled(bool AValue);

    // Starts a run of ATask (ATriggerIdx -1: started by hand) and hands it to the running commands.
    bool StartTask(TTask* ATask, int ATriggerIdx);
    // For a pending task: records E_ABORT and stops its running commands.
    void CancelTask(TTask* ATask);

    // The event monitor's entries: a new controller event (passed on only through the settings'
    // event filter), a lost and a restored connection with their time.
    void OnCtrEvent(TCtrInfo* ACtrI, const TCtrEvent& AEvent, int32_t AEventPos);
    void OnCtrConnectLost(TCtrInfo* ACtrI, TDateTime ATime);
    void OnCtrConnectRestore(TCtrInfo* ACtrI, TDateTime ATime);
    // Once, after the database has opened and the scheduler is enabled.
    void OnAppStartedAndReady();
    // Fires the date-time triggers that are due (at most one start per task) and arms or stops the
    // check timer.
    void CheckDateTimeTriggers();

    // The delay action: AOnFinish is called once, on the main thread, AMilliseconds after the start at
    // the earliest (in steps of the delay timer). AOwner identifies the delay for StopDelay.
    void StartDelay(uint32_t AMilliseconds, const void* AOwner, std::function<void()> AOnFinish);
    // Removes the first pending delay of AOwner; its event is not called.
    void StopDelay(const void* AOwner);
    void DispatchDelays();

    bool CheckTimerActive() const { return m_fCheckTimer; }
    bool DelayTimerActive() const { return m_fDelayTimer; }
    int DelayCount() const { return int(m_oDelayCmds.size()); }

private:
    struct TDelayCmd
    {
        uint32_t FMilliseconds = 0;
        const void* m_pOwner = nullptr; // null: a blanked entry
        std::function<void()> FOnFinish;
        uint32_t m_nStartTick = 0;
    };

    void OnDbDocNotify(TSimpleNotifier* ASender);
    void StartCtrEventTask(TTask* ATask, int ATriggerIdx, TCtrInfo* ACtrI, uint8_t AAppEvent, const TCtrEvent& AEvent,
                           int32_t AEventPos);
    void OnCtrConnect(TCtrInfo* ACtrI, TDateTime ATime, bool ARestored);
    void SetCheckTimer(bool AOn);
    void SetDelayTimer(bool AOn);
    void OnCheckTimer();
    void OnDelayTimer();

    bool m_fEnabled = false;
    TDateTime m_dtCheckTime = 0;
    bool m_fCheckTimer = false;
    bool m_fDelayTimer = false;
    std::vector<TDelayCmd> m_oDelayCmds;
    bool m_fDelayDispatching = false;
    bool m_fDelayNeedPack = false;
    std::unique_ptr<QTimer> m_oCheckTimer;
    std::unique_ptr<QTimer> m_oDelayTimer;
};

// The program's one scheduler (null while there is none).
extern TTaskScheduler* g_pTaskScheduler;
