// The device search's asynchronous commands: added by any thread, served by the search thread,
// ended commands with a done callback handed back on the main thread.

#include "devices/uDevSearch.h"

#include "devices/uDevPort.h"
#include "foundation/uException.h"
#include "platform/uEvent.h"

#include <algorithm>

namespace {

using TSTMsg = TDevSearchThread::TCvtSTMsg;
using TKind = TDevSearchCmd::TCvtDtcCmdKind;
using TCmdFlag = TDevSearchCmd::TCvtDtcCmdFlag;

std::unique_ptr<TDevSearchCmd> NewCmd(TKind AKind, TPortType APortType, const QString& APortName, uint32_t AAuthKey)
{
    auto oCmd = std::make_unique<TDevSearchCmd>();
    oCmd->m_nKind = AKind;
    oCmd->m_nPortType = APortType;
    oCmd->m_sPortName = APortName;
    oCmd->m_nAuthKey = AAuthKey;
    return oCmd;
}

} // namespace

TDevSearchCmd* TDevSearch::AddAsyncCmd(std::unique_ptr<TDevSearchCmd> ACmd)
{
    TDevSearchCmd* pCmd = ACmd.get();
    {
        TCSLock oLock(m_oCS);
        // Without a thread nothing would ever end the command, and its caller would wait for good.
        if (!m_oTr)
            throw Exception(QStringLiteral("The device search is not running."));
        m_oCmds.push_back(std::move(ACmd));
    }
    try {
        PostThreadMsg({TSTMsg::cstmCheckCmds});
    } catch (...) {
        TCSLock oLock(m_oCS);
        std::erase_if(m_oCmds, [pCmd](const std::unique_ptr<TDevSearchCmd>& p) { return p.get() == pCmd; });
        throw;
    }
    return pCmd;
}

TDevSearchCmd* TDevSearch::OpenPortAsync(TPortType APortType, const QString& APortName, uint32_t AuthKey,
                                         TEvent* hEvent)
{
    auto oCmd = NewCmd(TKind::CvtDtcCmdOpenPort, APortType, APortName, AuthKey);
    oCmd->m_hDoneEvent = hEvent;
    return AddAsyncCmd(std::move(oCmd));
}

TDevSearchCmd* TDevSearch::ClosePortAsync(TPortType APortType, const QString& APortName,
                                          std::unique_ptr<TDevPort> APort, TEvent* hEvent)
{
    // Closing the port is what is asked; a failure to detach the events does not stop it.
    ReleaseCallerEvents(APort.get());
    auto oCmd = NewCmd(TKind::CvtDtcCmdClosePort, APortType, APortName, 0);
    oCmd->m_hDoneEvent = hEvent;
    oCmd->m_oPort = std::move(APort);
    return AddAsyncCmd(std::move(oCmd));
}

TDevSearchCmd* TDevSearch::GetProxySnAsync(const QString& AProxyAddr, uint32_t AAuthKey,
                                           TDevSearchCmd::TDoneEvent ADoneEvent)
{
    auto oCmd = NewCmd(TKind::CvtDtcCmdGetProxySn, TPortType::ptProxy, AProxyAddr, AAuthKey);
    oCmd->m_pDoneEvent = std::move(ADoneEvent);
    return AddAsyncCmd(std::move(oCmd));
}

TDevSearchCmd* TDevSearch::RebootIPAsync(const QString& AAddr, uint32_t AAuthKey, TDevSearchCmd::TDoneEvent ADoneEvent)
{
    auto oCmd = NewCmd(TKind::CvtDtcCmdRebootIP, TPortType::ptServer, AAddr, AAuthKey);
    oCmd->m_pDoneEvent = std::move(ADoneEvent);
    return AddAsyncCmd(std::move(oCmd));
}

void TDevSearch::RemoveAsyncCmd(TPortOpenCmd* ACmd)
{
    if (ACmd == nullptr)
        return;
    TCSLock oLock(m_oCS);
    // A command removed twice may already be freed by the thread: only one still listed is touched,
    // and the caller's pointer is only compared, never cast, until it is found in the list.
    const auto it = std::find_if(m_oCmds.begin(), m_oCmds.end(), [ACmd](const std::unique_ptr<TDevSearchCmd>& p) {
        return static_cast<TPortOpenCmd*>(p.get()) == ACmd;
    });
    if (it == m_oCmds.end())
        return;
    TDevSearchCmd* pCmd = it->get();
    HRESULT nPending = E_PENDING;
    pCmd->m_nStatus.compare_exchange_strong(nPending, E_ABORT);
    pCmd->m_fDeleted = true;
    if (m_oTr)
        m_oTr->PostMsgs({TSTMsg::cstmCheckCmds});
    else // no thread to free it, and nobody else holds it any more
        m_oCmds.erase(it);
}

void TDevSearch::AbortPendingCmds()
{
    TCSLock oLock(m_oCS);
    for (const std::unique_ptr<TDevSearchCmd>& p : m_oCmds) {
        HRESULT nPending = E_PENDING;
        if (p->m_nStatus.compare_exchange_strong(nPending, E_ABORT) && p->m_hDoneEvent != nullptr)
            p->m_hDoneEvent->Set();
    }
    std::erase_if(m_oCmds,
                  [](const std::unique_ptr<TDevSearchCmd>& p) { return p->m_fDeleted.load(); });
}

TDevSearchCmd* TDevSearch::ExtractDoneCmd(const std::vector<TDevSearchCmd*>& ACalled)
{
    TCSLock oLock(m_oCS);
    for (const std::unique_ptr<TDevSearchCmd>& p : m_oCmds)
        if (p->m_nStatus.load() != E_PENDING && !p->m_fDeleted &&
            p->m_hDoneEvent == nullptr && p->m_pDoneEvent &&
            std::find(ACalled.begin(), ACalled.end(), p.get()) == ACalled.end())
            return p.get();
    return nullptr;
}

void TDevSearch::ProcessDoneCmds()
{
    // A callback that keeps its command is called again, but at the next notification: calling it
    // again at once would never end while it keeps the command.
    std::vector<TDevSearchCmd*> aCalled;
    while (TDevSearchCmd* pCmd = ExtractDoneCmd(aCalled)) {
        aCalled.push_back(pCmd);
        // A copy: the callback may remove, and so free, its command.
        const TDevSearchCmd::TDoneEvent fnDone = pCmd->m_pDoneEvent;
        fnDone(pCmd);
    }
}
