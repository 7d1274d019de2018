#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

// Event objects for worker threads, and a wait on several events and file descriptors at once.
//
// A TEvent is signalled by Set() from any thread and wakes the threads waiting on it; an auto-reset
// event is consumed by the one wait it wakes, a manual-reset event stays signalled until Reset().
// An eventfd lies underneath, so a wait can watch events and descriptors together with poll().
//
// A descriptor can also be selected on an event (TEventSelection, like a socket's event selection):
// a wait on the event then watches the descriptor too, and when the descriptor reports one of the
// selected conditions the selection's handler decides, on the waiting thread, whether that counts as
// the event being signalled. Ports use this so that their owner waits on its events only.

constexpr uint32_t INFINITE = 0xFFFFFFFF;

class TEventSelection;

// A plain descriptor to wait on: fill hFd and nEvents; nRevents receives poll()'s answer.
struct TWaitFd
{
    int hFd = -1;
    short nEvents = POLLIN;
    short nRevents = 0;
};

class TEvent
{
public:
    // Throws std::system_error when the system has no eventfd to spare.
    explicit TEvent(bool fManualReset = false, bool fInitialState = false);
    ~TEvent();
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void Set();
    void Reset();
    // True when signalled within nTimeoutMs (INFINITE waits without limit).
    bool Wait(uint32_t nTimeoutMs);
    // Signalled now; does not consume an auto-reset event.
    bool IsSet() const;
    bool IsManualReset() const { return m_fManualReset; }
    // The eventfd; readable while the event is signalled.
    int Fd() const { return m_hFd; }

private:
    friend class TEventSelection;
    friend int WaitForEvents(std::span<TEvent* const>, std::span<TWaitFd>, uint32_t);

    // Takes the signal of an auto-reset event; true when this caller got it.
    bool TryConsume();

    int m_hFd = -1;
    bool m_fManualReset;
    // Guards m_oSelections and the fields of the selections attached here; recursive because a
    // selection's handler, which runs under it, may change its own selection.
    mutable std::recursive_mutex m_oLock;
    std::vector<TEventSelection*> m_oSelections;
};

// A descriptor selected on an event. The owner of the descriptor holds one of these per event it
// signals; the handler is called by the waiting thread with the poll() result bits and returns true
// when the wait should count the event as signalled. The handler runs under the event's lock, so
// a selection can be changed or destroyed from another thread only between handler calls.
// A handler must take away the condition it was called for (read the data) or narrow the mask
// (SetMask) before it returns, since poll() reports a condition for as long as it lasts; otherwise
// every wait on the event returns at once.
class TEventSelection
{
public:
    using THandler = std::function<bool(short nRevents)>;

    explicit TEventSelection(THandler fnHandler) : m_fnHandler(std::move(fnHandler)) {}
    ~TEventSelection() { Select(nullptr, -1, 0); }
    TEventSelection(const TEventSelection&) = delete;
    TEventSelection& operator=(const TEventSelection&) = delete;

    // Watches hFd for nMask (POLLIN, POLLOUT, ...) on behalf of pEvent; a null event, a negative
    // descriptor or an empty mask switch the selection off.
    void Select(TEvent* pEvent, int hFd, short nMask);
    // Changes only the mask of the present selection.
    void SetMask(short nMask);
    TEvent* Event() const { return m_pEvent; }
    short Mask() const { return m_nMask; }

private:
    friend class TEvent;
    friend int WaitForEvents(std::span<TEvent* const>, std::span<TWaitFd>, uint32_t);

    THandler m_fnHandler;
    TEvent* m_pEvent = nullptr;
    int m_hFd = -1;
    short m_nMask = 0;
};

constexpr int WAIT_TIMEOUT_INDEX = -1;

// Waits until one of the events is signalled or one of the descriptors is ready, at most nTimeoutMs
// (INFINITE: no limit; 0: only looks). Returns the index of the signalled event (the lowest when
// several are; an auto-reset event is consumed), or aEvents.size() + i when descriptor i is ready
// (its nRevents filled), or WAIT_TIMEOUT_INDEX. Null entries of aEvents are skipped.
int WaitForEvents(std::span<TEvent* const> aEvents, std::span<TWaitFd> aFds, uint32_t nTimeoutMs);
int WaitForEvents(std::span<TEvent* const> aEvents, uint32_t nTimeoutMs);
int WaitForEvents(std::initializer_list<TEvent*> aEvents, uint32_t nTimeoutMs);
