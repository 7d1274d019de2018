#pragma once

#include <mutex>

// The lock of a worker thread's critical sections. Re-entrant: the owning thread may enter again,
// and must leave as often as it entered. Satisfies Lockable, so std::lock_guard and std::unique_lock
// work with it; TCSLock is the short form.
class TCriticalSection
{
public:
    void Enter() { m_oMutex.lock(); }
    void Leave() { m_oMutex.unlock(); }
    bool TryEnter() { return m_oMutex.try_lock(); }

    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex m_oMutex;
};

// Holds a critical section for the lifetime of the guard.
class TCSLock
{
public:
    explicit TCSLock(TCriticalSection& oCS) : m_oCS(oCS) { m_oCS.Enter(); }
    ~TCSLock() { m_oCS.Leave(); }
    TCSLock(const TCSLock&) = delete;
    TCSLock& operator=(const TCSLock&) = delete;

private:
    TCriticalSection& m_oCS;
};
