#pragma once

// Waits for started programs to end and reports each end with its exit code on the main thread.
// Worker threads wait on the processes' pidfds, at most 63 each besides their own wake-up
// descriptor; a worker calls the notification (from its own thread) when a process has ended,
// whose handler arranges for ProcessEvents to run on the main thread.

#include "foundation/uShellUtils.h"
#include "platform/uCriticalSection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TWaitProgThread;

class TWaitProg
{
public:
    using TProgExitEvent = std::function<void(TWaitProg* Sender, TProcessHandle AProcess, uint32_t AExitCode)>;
    using TThreadNotify = std::function<void()>;
    static constexpr int MaxProgsPerThread = 63;

    struct TWaitProgItem
    {
        TProcessHandle m_hProcess = 0;
        int m_nPidFd = -1;
        TProgExitEvent m_pOnExit; // empty once reported or cancelled
        TWaitProgThread* m_pThread = nullptr;
        bool m_fDone = false;
        bool m_fReaped = false; // collected; else ChildRelease collects it when it is dropped
    };

    explicit TWaitProg(TThreadNotify AOnNotify);
    // Ends the threads; processes still watched run on and are collected in the background.
    ~TWaitProg();
    TWaitProg(const TWaitProg&) = delete;
    TWaitProg& operator=(const TWaitProg&) = delete;

    // Main thread. AProcess must be our child (TryCreateProcess with a process asked for); its exit
    // is reported once to AOnExit.
    void StartWait(TProcessHandle AProcess, TProgExitEvent AOnExit);
    // Main thread: stops watching; the process runs on and nothing is reported.
    void CancelWait(TProcessHandle AProcess);
    // Main thread: reports the ended processes (exit code 0 when it cannot be read).
    void ProcessEvents();

    int WaitCount() const;
    int ThreadCount() const;

private:
    friend class TWaitProgThread;
    void ReleaseThread(TWaitProgThread* AThread, std::vector<std::unique_ptr<TWaitProgThread>>& VFreed);
    static void CloseItem(TWaitProgItem& AItem, bool ARelease);

    std::vector<TWaitProgItem> m_oItems;
    std::vector<std::unique_ptr<TWaitProgThread>> m_oThreads;
    mutable TCriticalSection m_CritSect;
    bool m_fLockItems = false;
    TThreadNotify FOnNotify;
};
