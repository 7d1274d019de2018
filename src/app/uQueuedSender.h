#pragma once

// The queue of a message sender: callers queue messages on the main thread; one worker thread sends
// them in order and then ends once the queue holds no unsent message (the next message starts a new
// one); finished messages are reported on the main thread by ProcessEvents after the worker's
// notification. The lock is held only around the queue and the current-message fields.
//
// TMsg has an atomic HRESULT m_nStatus (E_PENDING while queued or being sent), a text m_sErrorText
// (why it failed, when the code alone does not say) and a callback m_pOnFinish. TSession is the worker's connection: created when the worker starts, Send(TMsg&)
// per message, destroyed (closing the connection) when it ends.

#include "app/uCrashReport.h"
#include "foundation/uLateLib.h"
#include "foundation/uReturnCodes.h"
#include "platform/uCriticalSection.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

// Sets a message's final status unless it has one already (a cancel came first).
template <class TMsg> bool FinishPendingMsg(TMsg& AMsg, HRESULT AStatus)
{
    HRESULT nExpected = E_PENDING;
    return AMsg.m_nStatus.compare_exchange_strong(nExpected, AStatus);
}

template <class TMsg, class TSession> class TQueuedSender
{
public:
    using TThreadNotify = std::function<void()>;

    explicit TQueuedSender(TThreadNotify AOnNotify) : FOnNotify(std::move(AOnNotify)) {}
    ~TQueuedSender() { StopThread(); }
    TQueuedSender(const TQueuedSender&) = delete;
    TQueuedSender& operator=(const TQueuedSender&) = delete;

    // Main thread. A cancelled message is never reported: one being sent is finished by the worker
    // and freed silently, any other is freed at once.
    void CancelMsg(TMsg* AMsg)
    {
        std::unique_ptr<TMsg> oFreed; // freed after the lock is released
        TCSLock lock(m_oLock);
        AMsg->m_nStatus.store(E_ABORT);
        if (AMsg == m_oCurrMsg)
            return;
        if (AMsg == m_oTrCurrMsg) {
            AMsg->m_pOnFinish = nullptr;
            return;
        }
        const auto it = std::find_if(m_oMsgs.begin(), m_oMsgs.end(), [AMsg](const auto& m) { return m.get() == AMsg; });
        if (it == m_oMsgs.end())
            return;
        if (it - m_oMsgs.begin() < m_nFinishCount)
            --m_nFinishCount;
        oFreed = std::move(*it);
        m_oMsgs.erase(it);
    }

    // Main thread: reports every finished message at the head of the queue and frees it.
    void ProcessEvents()
    {
        for (;;) {
            {
                TCSLock lock(m_oLock);
                if (m_nFinishCount == 0)
                    return;
                m_oCurrMsgHolder = std::move(m_oMsgs.front());
                m_oMsgs.pop_front();
                m_oCurrMsg = m_oCurrMsgHolder.get();
                --m_nFinishCount;
            }
            try {
                if (m_oCurrMsg->m_pOnFinish)
                    m_oCurrMsg->m_pOnFinish(m_oCurrMsg);
            } catch (...) {
                ReleaseCurrMsg();
                throw;
            }
            ReleaseCurrMsg();
        }
    }

    int QueueSize() const
    {
        TCSLock lock(m_oLock);
        return static_cast<int>(m_oMsgs.size());
    }

protected:
    // Main thread: appends the message and makes sure a worker will send it.
    TMsg* Queue(std::unique_ptr<TMsg> AMsg)
    {
        TMsg* pMsg = AMsg.get();
        std::unique_ptr<TWorker> oEnded;
        {
            TCSLock lock(m_oLock);
            m_oMsgs.push_back(std::move(AMsg));
            if (m_oThread && m_oThread->m_fTerminated)
                oEnded = std::move(m_oThread);
        }
        oEnded.reset(); // waits for the ending worker
        if (!m_oThread)
            m_oThread = std::make_unique<TWorker>(this);
        return pMsg;
    }

    // Ends and waits for the worker (the destructor of the derived sender calls it first).
    void StopThread()
    {
        if (!m_oThread)
            return;
        m_oThread->m_fStop.store(true);
        m_oThread.reset();
    }

private:
    struct TWorker
    {
        explicit TWorker(TQueuedSender* AOwner) : m_oThread([this, AOwner] { AOwner->Execute(*this); }) {}
        ~TWorker() { m_oThread.join(); }
        bool m_fTerminated = false;        // under the owner's lock: the worker found the queue drained
        std::atomic<bool> m_fStop{false};  // the owner is being destroyed
        std::thread m_oThread;
    };

    void ReleaseCurrMsg()
    {
        std::unique_ptr<TMsg> oMsg;
        TCSLock lock(m_oLock);
        oMsg = std::move(m_oCurrMsgHolder);
        m_oCurrMsg = nullptr;
    }

    void Execute(TWorker& AWorker)
    {
        std::unique_ptr<TSession> oSession;
        while (!AWorker.m_fStop.load()) {
            try {
                TMsg* pMsg = nullptr;
                {
                    TCSLock lock(m_oLock);
                    if (m_nFinishCount < static_cast<int>(m_oMsgs.size()))
                        pMsg = m_oTrCurrMsg = m_oMsgs[m_nFinishCount].get();
                    else
                        AWorker.m_fTerminated = true;
                }
                if (pMsg == nullptr)
                    break;
                try {
                    if (!oSession)
                        oSession = std::make_unique<TSession>();
                    oSession->Send(*pMsg);
                } catch (const ELibraryMissing& e) {
                    // A machine without the library the session needs: the message fails and says why.
                    if (pMsg->m_nStatus.load() == E_PENDING)
                        pMsg->m_sErrorText = e.Message();
                    FinishPendingMsg(*pMsg, E_FAIL);
                } catch (const std::exception& e) {
                    FinishPendingMsg(*pMsg, E_FAIL);
                    ReportThreadException(e);
                }
                {
                    TCSLock lock(m_oLock);
                    ++m_nFinishCount;
                    m_oTrCurrMsg = nullptr;
                }
                if (FOnNotify)
                    FOnNotify();
            } catch (const std::exception& e) {
                ReportThreadException(e);
            }
        }
    }

    TThreadNotify FOnNotify;
    mutable TCriticalSection m_oLock;
    std::deque<std::unique_ptr<TMsg>> m_oMsgs;
    int m_nFinishCount = 0;
    TMsg* m_oCurrMsg = nullptr;
    std::unique_ptr<TMsg> m_oCurrMsgHolder;
    TMsg* m_oTrCurrMsg = nullptr;
    std::unique_ptr<TWorker> m_oThread;
};
