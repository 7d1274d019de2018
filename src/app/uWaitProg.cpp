/*
 * Watches child processes through pidfds and hands their exit codes to the callers' events.
 * StartWait assigns each process to a worker with room; the worker polls, marks the ended item as
 * done and calls the notification, and ProcessEvents then reaps the process and runs its event.
 * The item list is shared under m_CritSect, while the thread list and its counts belong to the
 * main thread. Workers take the same lock, so a worker must be joined only when the lock is not
 * held.
 */
#include "app/uWaitProg.h"

#include "app/uCrashReport.h"
#include "platform/uChildProcess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

class TWaitProgThread
{
public:
    explicit TWaitProgThread(TWaitProg* AOwner)
        : FOwner(AOwner), m_nWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_oThread([this] { Execute(); })
    {
    }
    ~TWaitProgThread()
    {
        // The flag must be set before the wake-up, or the worker could handle the wake-up, see no
        // flag and sleep in poll again while join waits forever.
        m_fTerminated.store(true);
        Wake();
        m_oThread.join();
        if (m_nWakeFd >= 0)
            close(m_nWakeFd);
    }
    TWaitProgThread(const TWaitProgThread&) = delete;
    TWaitProgThread& operator=(const TWaitProgThread&) = delete;

    void Wake()
    {
        // The eventfd adds the writes up, so several wake-ups before the worker's next read become
        // one, and one rebuild of the list covers them all.
        const uint64_t one = 1;
        (void)!write(m_nWakeFd, &one, sizeof(one));
    }

    // Counts the assigned items, including ended ones whose event has not run yet; at zero the
    // thread is retired.
    int FProgCount = 0; // main thread only

private:
    void Execute();
    void UpdateEvents();
    void ProcessEnded(int APidFd);

    TWaitProg* FOwner;
    int m_nWakeFd;
    std::atomic<bool> m_fTerminated{false};
    std::vector<pollfd> m_aEvents; // [0] the wake-up descriptor, then the pidfds waited for
    std::thread m_oThread;         // last: starts once the fields above exist
};

void TWaitProgThread::Execute()
{
    UpdateEvents();
    while (!m_fTerminated.load()) {
        try {
            for (pollfd& fd : m_aEvents)
                fd.revents = 0;
            if (poll(m_aEvents.data(), m_aEvents.size(), -1) < 0) {
                if (errno != EINTR) {
                    // The list is rebuilt in case it caused the error, and the pause keeps a
                    // lasting error from becoming a busy loop.
                    UpdateEvents();
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                continue;
            }
            if (m_aEvents[0].revents != 0) {
                if (m_fTerminated.load())
                    break;
                uint64_t nCount = 0;
                (void)!read(m_nWakeFd, &nCount, sizeof(nCount));
                // Skipping the other results of this round loses nothing: a pidfd of an ended
                // process stays readable, so the next poll reports it again.
                UpdateEvents();
                continue;
            }
            // Collected first because ProcessEnded removes entries from m_aEvents, which would
            // upset a loop over it.
            std::vector<int> aEnded;
            for (size_t i = 1; i < m_aEvents.size(); ++i)
                if (m_aEvents[i].revents != 0)
                    aEnded.push_back(m_aEvents[i].fd);
            for (int nFd : aEnded)
                ProcessEnded(nFd);
        } catch (const std::exception& e) {
            ReportThreadException(e);
        }
    }
}

void TWaitProgThread::UpdateEvents()
{
    TCSLock lock(FOwner->m_CritSect);
    m_aEvents.assign(1, pollfd{m_nWakeFd, POLLIN, 0});
    for (const TWaitProg::TWaitProgItem& item : FOwner->m_oItems)
        if (item.m_pThread == this && !item.m_fDone && item.m_nPidFd >= 0)
            m_aEvents.push_back(pollfd{item.m_nPidFd, POLLIN, 0});
}

void TWaitProgThread::ProcessEnded(int APidFd)
{
    bool fFlagged = false;
    {
        TCSLock lock(FOwner->m_CritSect);
        // Descriptors are closed only under the lock: asked again here, the number still names the
        // process this thread waits for, never a newer one that reused it.
        pollfd check{APidFd, POLLIN, 0};
        const bool fEnded = poll(&check, 1, 0) > 0 && (check.revents & POLLNVAL) == 0;
        for (TWaitProg::TWaitProgItem& item : FOwner->m_oItems)
            if (fEnded && item.m_pThread == this && !item.m_fDone && item.m_nPidFd == APidFd) {
                item.m_fDone = true;
                fFlagged = true;
                break;
            }
        // Removed even if no item matched, since a descriptor that stays readable would make poll
        // return at once each time. Order does not matter after the first entry, so the last one
        // fills the gap.
        const auto it = std::find_if(m_aEvents.begin() + 1, m_aEvents.end(),
                                     [APidFd](const pollfd& fd) { return fd.fd == APidFd; });
        if (it != m_aEvents.end()) {
            *it = m_aEvents.back();
            m_aEvents.pop_back();
        }
    }
    if (fFlagged && FOwner->FOnNotify)
        FOwner->FOnNotify();
}

// ---- TWaitProg ----

TWaitProg::TWaitProg(TThreadNotify AOnNotify) : FOnNotify(std::move(AOnNotify)) {}

TWaitProg::~TWaitProg()
{
    // Joining the workers first leaves nobody else using the items, so the loop below needs no
    // lock.
    m_oThreads.clear();
    for (TWaitProgItem& item : m_oItems)
        CloseItem(item, true);
}

void TWaitProg::CloseItem(TWaitProgItem& AItem, bool ARelease)
{
    if (AItem.m_nPidFd >= 0)
        close(AItem.m_nPidFd);
    // Together with m_fReaped below, this makes a second call on the same item do nothing.
    AItem.m_nPidFd = -1;
    if (ARelease && !AItem.m_fReaped)
        ChildRelease(AItem.m_hProcess);
    AItem.m_fReaped = true;
}

int TWaitProg::WaitCount() const
{
    TCSLock lock(m_CritSect);
    return static_cast<int>(m_oItems.size());
}

int TWaitProg::ThreadCount() const
{
    // Needs no lock, as only main-thread calls change the list.
    return static_cast<int>(m_oThreads.size());
}

void TWaitProg::StartWait(TProcessHandle AProcess, TProgExitEvent AOnExit)
{
    TWaitProgItem item;
    item.m_hProcess = AProcess;
    item.m_nPidFd = ChildOpenPidFd(AProcess);
    item.m_pOnExit = std::move(AOnExit);
    // A process that is gone already (or cannot be waited for) is reported at the next delivery.
    const bool fGone = item.m_nPidFd < 0;
    item.m_fDone = fGone;
    TWaitProgThread* pThread = nullptr;
    {
        TCSLock lock(m_CritSect);
        // The first worker with room is taken: with 63 programs on the only worker, the 64th
        // starts a second one. A new worker's first UpdateEvents waits for this lock and then
        // finds the item already listed.
        for (const auto& t : m_oThreads)
            if (t->FProgCount < MaxProgsPerThread) {
                pThread = t.get();
                break;
            }
        if (pThread == nullptr) {
            m_oThreads.push_back(std::make_unique<TWaitProgThread>(this));
            pThread = m_oThreads.back().get();
        }
        ++pThread->FProgCount;
        item.m_pThread = pThread;
        m_oItems.push_back(std::move(item));
    }
    pThread->Wake();
    if (fGone && FOnNotify)
        FOnNotify();
}

void TWaitProg::ReleaseThread(TWaitProgThread* AThread, std::vector<std::unique_ptr<TWaitProgThread>>& VFreed)
{
    if (AThread == nullptr)
        return;
    if (--AThread->FProgCount > 0) {
        // The worker still has other programs, so it is only woken to drop this one from its poll
        // list.
        AThread->Wake();
        return;
    }
    const auto it = std::find_if(m_oThreads.begin(), m_oThreads.end(),
                                 [AThread](const auto& t) { return t.get() == AThread; });
    if (it != m_oThreads.end()) {
        VFreed.push_back(std::move(*it));
        m_oThreads.erase(it);
    }
}

void TWaitProg::CancelWait(TProcessHandle AProcess)
{
    // Declared before the lock, so it is destroyed after it; the other order would join a worker
    // that may be waiting for the lock.
    std::vector<std::unique_ptr<TWaitProgThread>> aFreed; // joined after the lock is released
    TCSLock lock(m_CritSect);
    const auto it = std::find_if(m_oItems.begin(), m_oItems.end(), [AProcess](const TWaitProgItem& item) {
        // An item whose event was already taken has neither an event nor a thread, so cancelling a
        // process from its own exit event finds nothing.
        return item.m_hProcess == AProcess && (item.m_pOnExit || item.m_pThread != nullptr);
    });
    if (it == m_oItems.end())
        return;
    it->m_pOnExit = nullptr;
    // ProcessEvents is walking the list by index, so the item is only marked here and is removed
    // at the end of that pass.
    if (m_fLockItems) {
        it->m_fDone = true;
        if (it->m_pThread != nullptr)
            it->m_pThread->Wake();
        return;
    }
    ReleaseThread(it->m_pThread, aFreed);
    CloseItem(*it, true);
    m_oItems.erase(it);
}

void TWaitProg::ProcessEvents()
{
    m_fLockItems = true;
    bool fDelivered = false;
    std::vector<std::unique_ptr<TWaitProgThread>> aFreed;
    // Going backwards by index lets events call StartWait: with items 0 to 2, one added by the
    // event of item 2 lands at 3 and waits for the next call.
    for (size_t i = m_oItems.size(); i-- > 0;) {
        TProgExitEvent pEvent;
        TProcessHandle hProcess = 0;
        uint32_t nExitCode = 0;
        {
            TCSLock lock(m_CritSect);
            TWaitProgItem& item = m_oItems[i];
            if (!item.m_fDone || !item.m_pOnExit)
                continue;
            hProcess = item.m_hProcess;
            if (!item.m_fReaped && !ChildTryReap(hProcess, nExitCode))
                nExitCode = 0;
            item.m_fReaped = true;
            // The event is moved out and called after the lock is released, because it may call
            // StartWait or CancelWait, which can reallocate the list.
            pEvent = std::move(item.m_pOnExit);
            item.m_pOnExit = nullptr;
            ReleaseThread(item.m_pThread, aFreed);
            item.m_pThread = nullptr;
        }
        aFreed.clear();
        fDelivered = true;
        pEvent(this, hProcess, nExitCode);
    }
    m_fLockItems = false;
    if (!fDelivered)
        return;
    {
        TCSLock lock(m_CritSect);
        // Drops reported items and those cancelled during the pass; a cancelled one still holds
        // its thread and is unreaped, so both are released here.
        for (TWaitProgItem& item : m_oItems)
            if (!item.m_pOnExit) {
                ReleaseThread(item.m_pThread, aFreed);
                item.m_pThread = nullptr;
                CloseItem(item, true);
            }
        std::erase_if(m_oItems, [](const TWaitProgItem& item) { return !item.m_pOnExit; });
    }
    aFreed.clear();
}
