/*
 * Builds events on eventfd counters and waits for them together with other descriptors through
 * poll(). The kernel counter alone holds the signal: Set() adds to it, while Reset() and
 * TryConsume() read it back to zero. WaitForEvents makes a new poll list on each turn, polls
 * without holding a lock, then checks every reported selection again under its event's lock before
 * calling the handler. Events and selections point at each other, and whichever is destroyed first
 * detaches itself from the other.
 */
#include "uEvent.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <system_error>

TEvent::TEvent(bool fManualReset, bool fInitialState) : m_fManualReset(fManualReset)
{
    // Non-blocking, because Reset() and TryConsume() read without knowing whether there is a
    // signal and must return at once when there is none.
    m_hFd = eventfd(fInitialState ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_hFd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

TEvent::~TEvent()
{
    {
        std::lock_guard guard(m_oLock);
        // Selections may outlive the event. They are put in the switched-off state so that their
        // own destructors do not reach back into it.
        for (TEventSelection* pSel : m_oSelections) {
            pSel->m_pEvent = nullptr;
            pSel->m_hFd = -1;
            pSel->m_nMask = 0;
        }
        m_oSelections.clear();
    }
    close(m_hFd);
}

// Signals do not queue up: a read takes the whole counter, so three calls before a wait wake an
// auto-reset event's waiter once.
void TEvent::Set()
{
    const uint64_t nOne = 1;
    // A full counter (EAGAIN) is signalled anyway.
    [[maybe_unused]] ssize_t n = write(m_hFd, &nOne, sizeof(nOne));
}

// Reading sets the counter to zero; on an event that is not signalled the read fails and changes
// nothing.
void TEvent::Reset()
{
    uint64_t nValue;
    [[maybe_unused]] ssize_t n = read(m_hFd, &nValue, sizeof(nValue));
}

// When several threads read at once, one gets the eight bytes and the others fail with EAGAIN.
// This is what gives an auto-reset signal to a single waiter.
bool TEvent::TryConsume()
{
    uint64_t nValue;
    return read(m_hFd, &nValue, sizeof(nValue)) == static_cast<ssize_t>(sizeof(nValue));
}

// Polls with a zero time-out and does not read, which leaves the signal in place.
bool TEvent::IsSet() const
{
    pollfd p{m_hFd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Index 0 is the only event in the list. Descriptors selected on this event are watched as well,
// so their handlers may run inside this call.
bool TEvent::Wait(uint32_t nTimeoutMs)
{
    return WaitForEvents({this}, nTimeoutMs) == 0;
}

void TEventSelection::Select(TEvent* pEvent, int hFd, short nMask)
{
    // One "off" value is enough to switch off; all three are then set alike, so the code below
    // need test only pEvent.
    if (pEvent == nullptr || hFd < 0 || nMask == 0) {
        pEvent = nullptr;
        hFd = -1;
        nMask = 0;
    }
    // On the same event the fields change in place, and the selection keeps its position in the
    // list that WaitForEvents walks.
    if (m_pEvent != nullptr && m_pEvent == pEvent) {
        std::lock_guard guard(pEvent->m_oLock);
        m_hFd = hFd;
        m_nMask = nMask;
        return;
    }
    // The guard on the old event ends with this block, before the new event's lock is taken below.
    if (m_pEvent != nullptr) {
        TEvent* pOld = m_pEvent;
        std::lock_guard guard(pOld->m_oLock);
        std::erase(pOld->m_oSelections, this);
        m_pEvent = nullptr;
        m_hFd = -1;
        m_nMask = 0;
    }
    if (pEvent != nullptr) {
        std::lock_guard guard(pEvent->m_oLock);
        m_pEvent = pEvent;
        m_hFd = hFd;
        m_nMask = nMask;
        pEvent->m_oSelections.push_back(this);
    }
}

// A mask of 0 leaves the selection attached but unwatched, ready for a later mask, whereas
// Select() with 0 detaches it. A handler may call this for itself, as the lock is recursive.
void TEventSelection::SetMask(short nMask)
{
    if (m_pEvent == nullptr)
        return;
    std::lock_guard guard(m_pEvent->m_oLock);
    m_nMask = nMask;
}

namespace {

// What a selection looked like when the poll list was made. pSel may be gone after the poll, so it
// must be found in the event's list before it is dereferenced; hFd is kept to notice a change of
// descriptor.
struct TPolledSelection
{
    std::size_t nEvent;
    TEventSelection* pSel;
    int hFd;
    std::size_t nPollIdx;
};

// Counts from the start of the whole wait, so a repeated turn gets only the remainder: 1000 ms
// with 300 gone gives 700. Remainders beyond INT_MAX are cut, and the loop in WaitForEvents waits
// for the rest.
int PollTimeout(uint32_t nTimeoutMs, std::chrono::steady_clock::time_point tStart)
{
    if (nTimeoutMs == INFINITE)
        return -1;
    const auto nElapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
    if (nElapsed >= static_cast<int64_t>(nTimeoutMs))
        return 0;
    // Rounded up so that a wait never returns a time-out before the full time has passed.
    return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(nTimeoutMs) - nElapsed, INT_MAX));
}

} // namespace

int WaitForEvents(std::span<TEvent* const> aEvents, std::span<TWaitFd> aFds, uint32_t nTimeoutMs)
{
    const auto tStart = std::chrono::steady_clock::now();
    std::vector<pollfd> aPoll;
    std::vector<TPolledSelection> aSels;
    for (;;) {
        aPoll.clear();
        aSels.clear();
        // poll() ignores a descriptor of -1, so a null event keeps its place and aPoll[i] always
        // belongs to aEvents[i].
        for (TEvent* pEvent : aEvents)
            aPoll.push_back({pEvent ? pEvent->m_hFd : -1, POLLIN, 0});
        for (std::size_t i = 0; i < aEvents.size(); ++i) {
            TEvent* pEvent = aEvents[i];
            if (pEvent == nullptr)
                continue;
            std::lock_guard guard(pEvent->m_oLock);
            for (TEventSelection* pSel : pEvent->m_oSelections)
                if (pSel->m_nMask != 0 && pSel->m_hFd >= 0) {
                    // The size before the push is the index that the next line's entry will get.
                    aSels.push_back({i, pSel, pSel->m_hFd, aPoll.size()});
                    aPoll.push_back({pSel->m_hFd, pSel->m_nMask, 0});
                }
        }
        // The poll list holds events, then selections, then plain descriptors: with two events and
        // one selection, the descriptors start at index 3.
        const std::size_t nFdBase = aPoll.size();
        for (TWaitFd& w : aFds) {
            w.nRevents = 0;
            aPoll.push_back({w.hFd, w.nEvents, 0});
        }

        const int nTimeout = PollTimeout(nTimeoutMs, tStart);
        // No lock is held here, so other threads can change selections during the wait; this poll
        // still uses the old list, and the next turn sees the change.
        const int n = poll(aPoll.data(), aPoll.size(), nTimeout);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (n > 0) {
            // aSels was filled in the order of the events, so one iterator moving forward serves
            // the whole loop.
            auto itSel = aSels.begin();
            for (std::size_t i = 0; i < aEvents.size(); ++i) {
                TEvent* pEvent = aEvents[i];
                if (pEvent == nullptr)
                    continue;
                // Another waiter may take an auto-reset signal first; then this wait goes on.
                if ((aPoll[i].revents & POLLIN) && (pEvent->m_fManualReset || pEvent->TryConsume()))
                    return static_cast<int>(i);
                for (; itSel != aSels.end() && itSel->nEvent == i; ++itSel) {
                    const short nRevents = aPoll[itSel->nPollIdx].revents;
                    if (nRevents == 0)
                        continue;
                    // Held until the handler has returned, so another thread cannot detach or
                    // destroy the selection in the middle of the call.
                    std::lock_guard guard(pEvent->m_oLock);
                    const auto& aLive = pEvent->m_oSelections;
                    // The owner may have switched the selection off or moved it since the poll.
                    if (std::find(aLive.begin(), aLive.end(), itSel->pSel) == aLive.end() ||
                        itSel->pSel->m_hFd != itSel->hFd || itSel->pSel->m_nMask == 0)
                        continue;
                    // On false the search goes on with the remaining selections and events, and
                    // then with another turn.
                    if (itSel->pSel->m_fnHandler(nRevents)) {
                        // A descriptor's signal and a Set() merge into one wake-up.
                        if (!pEvent->m_fManualReset)
                            pEvent->Reset();
                        return static_cast<int>(i);
                    }
                }
            }
            // Looked at only after all events, so an event wins over a descriptor that became
            // ready at the same time.
            for (std::size_t j = 0; j < aFds.size(); ++j)
                if (aPoll[nFdBase + j].revents != 0) {
                    aFds[j].nRevents = aPoll[nFdBase + j].revents;
                    return static_cast<int>(aEvents.size() + j);
                }
        }
        // Only a turn that polled with 0 ends in a time-out. After a longer poll runs out, the
        // loop takes one last look; an nTimeoutMs of 0 looks just once.
        if (nTimeout == 0)
            return WAIT_TIMEOUT_INDEX;
    }
}

int WaitForEvents(std::span<TEvent* const> aEvents, uint32_t nTimeoutMs)
{
    return WaitForEvents(aEvents, std::span<TWaitFd>(), nTimeoutMs);
}

// The span refers to the list's own array, which lives until the caller's full expression ends and
// so outlasts the wait.
int WaitForEvents(std::initializer_list<TEvent*> aEvents, uint32_t nTimeoutMs)
{
    return WaitForEvents(std::span<TEvent* const>(aEvents.begin(), aEvents.size()), std::span<TWaitFd>(), nTimeoutMs);
}
