/*
 * Opens and closes ports for converter threads and hands each result back as a heap-allocated
 * command. Opening, and closing anything but a TCP port, is finished on the calling thread before
 * the command is returned. A TCP close runs on a detached thread that shares its command with the
 * caller, and the side that is done last deletes it. DevPortOpener chooses between this built-in
 * opener and an installed one.
 */
#include "devices/uConverterPortOpener.h"

#include "devices/uDevPortCom.h"
#include "devices/uDevPortTcp.h"
#include "foundation/Zyb.Application.h"
#include "platform/uEvent.h"
#include "platform/uTick.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// A close handed to a thread of its own: a TCP port's close waits for the peer to finish (up to
// 10 s), which must not hold a converter thread that is ending. The command lives until both the
// close has ended and its caller has removed it.
class TDirectCloseCmd : public TPortOpenCmd
{
public:
    // Guards m_fRemoved together with the final status, so that exactly one of the two sides finds
    // both set and deletes the command.
    std::mutex m_oLock;
    bool m_fRemoved = false;
    TEvent* m_hEvent = nullptr;
};

// Null selects the built-in opener. The pointer is not owned.
std::atomic<IDevPortOpener*> g_pOpener{nullptr};

// A port error keeps its own code; anything else becomes E_FAIL.
HRESULT ErrorOf(const std::exception_ptr& p)
{
    try {
        std::rethrow_exception(p);
    } catch (const EDevPortError& e) {
        return e.m_nError;
    } catch (...) {
        return E_FAIL;
    }
}

// Waits for a TCP connection to be made; the port signals its own event meanwhile.
HRESULT WaitConnected(TDevPort& oPort, TEvent& oEvent, uint32_t nTimeout)
{
    // The limit covers the whole wait, not each wake-up: of 5000 ms, an event after 1200 ms leaves
    // 3800. IsConnecting is tested before the time, so a connection made right at the limit still
    // counts.
    const uint32_t nStart = GetTickCount();
    while (oPort.IsConnecting()) {
        const uint32_t nPassed = TickDiff(nStart, GetTickCount());
        if (nTimeout != INFINITE && nPassed >= nTimeout)
            return ZR_E_CVTNOTCONNECTED;
        oEvent.Wait(nTimeout == INFINITE ? INFINITE : nTimeout - nPassed);
        oPort.ProcessEvents();
    }
    return S_OK;
}

} // namespace

HRESULT IDevPortOpener::ReleaseCallerEvents(TDevPort* APort) noexcept
{
    if (APort == nullptr)
        return S_OK;
    try {
        // A failure here becomes a return value, which ClosePortAsync carries into the command's
        // status.
        APort->SetEvents(nullptr, nullptr, nullptr);
        return S_OK;
    } catch (...) {
        return ErrorOf(std::current_exception());
    }
}

TPortOpenCmd* TDirectPortOpener::OpenPortAsync(TPortType APortType, const QString& APortName, uint32_t, TEvent* hEvent)
{
    auto oCmd = std::make_unique<TPortOpenCmd>();
    HRESULT hr = S_OK;
    try {
        std::unique_ptr<TDevPort> oPort;
        if (APortType == TPortType::ptComPort)
            oPort = std::make_unique<TDevComPort>();
        else if (APortType == TPortType::ptServer || APortType == TPortType::ptClient)
            oPort = std::make_unique<TDevTcpPort>(nullptr, UseNvt.load());
        if (!oPort) {
            hr = E_NOTIMPL;
        } else {
            oPort->FPortName = APortName;
            if (!oPort->TryOpen()) {
                hr = ZR_E_PORTACCESSDENIED;
            } else if (oPort->IsConnecting()) {
                TEvent oEvent;
                oPort->SetEvents(&oEvent, &oEvent, &oEvent);
                hr = WaitConnected(*oPort, oEvent, ConnectTimeout.load());
                // The port outlives oEvent, which ends with this block, so it has to let go of it
                // here.
                oPort->SetEvents(nullptr, nullptr, nullptr);
            }
            // After a failure the port is destroyed here and the command's m_oPort stays empty.
            if (Succeeded(hr))
                oCmd->m_oPort = std::move(oPort);
        }
    } catch (...) {
        hr = ErrorOf(std::current_exception());
    }
    // Set after m_oPort is filled and before the event, so a woken caller finds the command
    // complete.
    oCmd->m_nStatus = hr;
    if (hEvent != nullptr)
        hEvent->Set();
    return oCmd.release();
}

TPortOpenCmd* TDirectPortOpener::ClosePortAsync(TPortType, const QString&, std::unique_ptr<TDevPort> APort,
                                                TEvent* hEvent)
{
    // Done before any thread starts, while the caller's events are sure to exist.
    const HRESULT hrDetach = ReleaseCallerEvents(APort.get());
    auto fnClose = [hrDetach](TDevPort* pPort) {
        HRESULT hr = hrDetach;
        if (pPort != nullptr) {
            try {
                pPort->Close();
            } catch (...) {
                // A failure to detach the events takes precedence over one in closing, but the
                // close is attempted either way.
                if (Succeeded(hr))
                    hr = ErrorOf(std::current_exception());
            }
        }
        return hr;
    };
    // A null port also takes this branch, as the cast yields null, and ends with S_OK.
    if (dynamic_cast<TDevTcpPort*>(APort.get()) == nullptr) {
        // A serial port closes at once, and must be closed before it can be opened again.
        auto oCmd = std::make_unique<TPortOpenCmd>();
        oCmd->m_nStatus = fnClose(APort.get());
        // Destroyed before the signal, so that a caller woken by it can open the port again.
        APort.reset();
        if (hEvent != nullptr)
            hEvent->Set();
        return oCmd.release();
    }
    auto* pCmd = new TDirectCloseCmd;
    pCmd->m_hEvent = hEvent;
    std::thread([pCmd, fnClose, oPort = std::move(APort)]() mutable {
        const HRESULT hr = fnClose(oPort.get());
        oPort.reset();
        bool fDelete;
        {
            std::lock_guard<std::mutex> oLock(pCmd->m_oLock);
            pCmd->m_nStatus = hr;
            fDelete = pCmd->m_fRemoved;
            // Signalled under the lock: RemoveAsyncCmd cannot return in between, so the caller may
            // free the event once it has removed the command.
            if (!fDelete && pCmd->m_hEvent != nullptr)
                pCmd->m_hEvent->Set();
        }
        // The lock is a member of the command, so it must be released before the delete.
        if (fDelete)
            delete pCmd;
    }).detach();
    return pCmd;
}

void TDirectPortOpener::RemoveAsyncCmd(TPortOpenCmd* ACmd)
{
    if (auto* pClose = dynamic_cast<TDirectCloseCmd*>(ACmd)) {
        bool fDelete;
        {
            std::lock_guard<std::mutex> oLock(pClose->m_oLock);
            pClose->m_fRemoved = true;
            // If the close is still running, the command is left to its thread, which sees
            // m_fRemoved and deletes it.
            fDelete = !pClose->Pending();
        }
        if (fDelete)
            delete pClose;
        return;
    }
    // The other commands made here have ended before they are handed out, so no thread can still
    // be using them.
    delete ACmd;
}

IDevPortOpener& DevPortOpener()
{
    static TDirectPortOpener oDirect;
    IDevPortOpener* p = g_pOpener.load();
    return p != nullptr ? *p : oDirect;
}

void SetDevPortOpener(IDevPortOpener* AOpener)
{
    // Passing null brings the built-in opener back.
    g_pOpener.store(AOpener);
}
