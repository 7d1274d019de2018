// The asynchronous commands on the search thread: dropping removed ones, serving pending ones, and
// opening and closing ports on behalf of other threads.

#include "devices/uDevSearchThread.h"

#include "devices/uDevPortTcp.h"
#include "devices/uDevSearch.h"
#include "model/uDbTypesPortNames.h"
#include "platform/uEvent.h"
#include "platform/uTick.h"

#include <algorithm>

namespace {

using TCmd = TDevSearchCmd;
using TCmdFlag = TDevSearchCmd::TCvtDtcCmdFlag;
using TCmdKind = TDevSearchCmd::TCvtDtcCmdKind;

bool CmdHasFlag(TCriticalSection& ACS, const TCmd* ACmd, TCmdFlag AFlag)
{
    TCSLock oLock(ACS);
    return ACmd->m_nFlags.Contains(AFlag);
}

void SetCmdFlag(TCriticalSection& ACS, TCmd* ACmd, TCmdFlag AFlag, bool AOn)
{
    TCSLock oLock(ACS);
    if (AOn)
        ACmd->m_nFlags.Include(AFlag);
    else
        ACmd->m_nFlags.Exclude(AFlag);
}

} // namespace

void TDevSearchThread::CheckCmds()
{
    // Freed after the lock is left (a network port's close waits for its peer).
    std::vector<std::unique_ptr<TDevSearchCmd>> aDeleted;
    {
        TCSLock oLock(FOwner->m_oCS);
        auto& aCmds = FOwner->m_oCmds;
        for (std::size_t i = aCmds.size(); i-- > 0;) {
            if (aCmds[i]->m_fDeleted) {
                aDeleted.push_back(std::move(aCmds[i]));
                aCmds.erase(aCmds.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        SetFlag(TCvtSTFlag::cstfPendingCmds,
                std::any_of(aCmds.begin(), aCmds.end(), [](const auto& o) { return o->Pending(); }));
    }
    // A converter thread that ends does not wait for its port to be taken back: a client's
    // connection still goes back to its listener instead of being closed with the command.
    for (const auto& o : aDeleted)
        if (o->m_nKind == TCmdKind::CvtDtcCmdClosePort && o->m_nPortType == TPortType::ptClient && o->m_oPort)
            ReturnClientPort(o.get());
}

void TDevSearchThread::ProcessCmds()
{
    SetFlag(TCvtSTFlag::cstfPendingCmds, false);
    std::vector<TDevSearchCmd*> aCmds;
    {
        TCSLock oLock(FOwner->m_oCS);
        for (auto it = FOwner->m_oCmds.rbegin(); it != FOwner->m_oCmds.rend(); ++it)
            if ((*it)->Pending())
                aCmds.push_back(it->get());
    }
    bool fPending = false;
    for (TDevSearchCmd* pCmd : aCmds) {
        if (!pCmd->Pending())
            continue;
        try {
            switch (pCmd->m_nKind) {
            case TCmdKind::CvtDtcCmdOpenPort:
                ProcessOpenPortCmd(pCmd);
                break;
            case TCmdKind::CvtDtcCmdClosePort:
                ProcessClosePortCmd(pCmd);
                break;
            case TCmdKind::CvtDtcCmdGetProxySn:
                ProcessGetProxySnCmd(pCmd);
                break;
            case TCmdKind::CvtDtcCmdRebootIP:
                ProcessRebootIPCmd(pCmd);
                break;
            default:
                StopCmd(pCmd, E_NOTIMPL);
                break;
            }
        } catch (...) {
            const HRESULT nStatus = ExceptionToStatus(std::current_exception());
            if (pCmd->m_nKind == TCmdKind::CvtDtcCmdClosePort)
                StopCmd(pCmd, nStatus);
            else
                _StopOpenPortCmd(pCmd, nStatus);
        }
        if (pCmd->Pending())
            fPending = true;
    }
    if (fPending)
        SetFlag(TCvtSTFlag::cstfPendingCmds, true);
}

TDevSearchCmd* TDevSearchThread::FindOpenPortCmd(TPortType APortType, const QString& APortName) const
{
    TCSLock oLock(FOwner->m_oCS);
    for (const auto& o : FOwner->m_oCmds)
        if (o->m_nKind == TCmdKind::CvtDtcCmdOpenPort && o->m_nPortType == APortType && o->m_sPortName == APortName &&
            !o->m_fDeleted)
            return o.get();
    return nullptr;
}

void TDevSearchThread::StopCmd(TDevSearchCmd* ACmd, HRESULT AStatus)
{
    bool fNotify = false;
    {
        // Under the lock: a caller that removes its command does so under it too, so its done event
        // is never signalled after the removal.
        TCSLock oLock(FOwner->m_oCS);
        if (!ACmd->Pending())
            return;
        ACmd->m_nStatus = AStatus;
        if (ACmd->m_hDoneEvent != nullptr)
            ACmd->m_hDoneEvent->Set();
        else
            fNotify = true;
    }
    if (fNotify)
        SendNotifications(TCvtSTN::cstnCmdDone);
}

void TDevSearchThread::ProcessOpenPortCmd(TDevSearchCmd* ACmd)
{
    try {
        if (ACmd->m_nPortType == TPortType::ptClient) {
            ProcessOpenClientCmd(ACmd);
            return;
        }
        // The probe of the same port hands its port over when it ends.
        if (CmdHasFlag(FOwner->m_oCS, ACmd, TCmdFlag::cdcfScanPort))
            return;
        if (!ACmd->m_oPort && !GetOpenCmdPort(ACmd))
            return;
        TDevPort& oPort = *ACmd->m_oPort;
        if (!oPort.IsOpened() && !OpenCmdPort(ACmd))
            return;
        if (oPort.FEvent != nullptr)
            oPort.ProcessEvents();
        if (oPort.IsConnecting()) {
            const int32_t nConnectTO = m_rSettings.m_nCvtConnectTO;
            if (nConnectTO != -1 && !WaitUntil(ACmd->m_nTick, static_cast<uint32_t>(nConnectTO)))
                _StopOpenPortCmd(ACmd, ZR_E_CVTNOTCONNECTED);
            return;
        }
        if (ACmd->m_nPortType == TPortType::ptProxy)
            ProcessProxyChannel(ACmd);
        else
            _StopOpenPortCmd(ACmd, S_OK);
    } catch (...) {
        _StopOpenPortCmd(ACmd, ExceptionToStatus(std::current_exception()));
    }
}

bool TDevSearchThread::GetOpenCmdPort(TDevSearchCmd* ACmd)
{
    TDevScanPort* pProbe =
        ACmd->m_nPortType == TPortType::ptComPort ? FindComPort(ACmd->m_sPortName) : FindTcpPort(ACmd->m_sPortName);
    if (pProbe != nullptr && pProbe->m_nStatus == E_PENDING && pProbe->m_oPort && pProbe->m_oPort->IsOpened()) {
        pProbe->m_nFlags.Include(TDevScanPort::TCvtScanPortFlag::cspfOpenPortCmd);
        SetCmdFlag(FOwner->m_oCS, ACmd, TCmdFlag::cdcfScanPort, true);
        return false;
    }
    if (ACmd->m_nPortType == TPortType::ptProxy) {
        // A proxy passes the converter's bytes unchanged once the channel is open.
        auto oPort = std::make_unique<TDevTcpPort>(m_hTcpEvent, false);
        oPort->FStopBits = m_rSettings.m_nCvtStopBits;
        oPort->FLogComponent = TLogComponent::lcDevSearch;
        ACmd->m_oPort = std::move(oPort);
    } else {
        ACmd->m_oPort = NewPort(ACmd->m_nPortType);
    }
    return true;
}

bool TDevSearchThread::OpenCmdPort(TDevSearchCmd* ACmd)
{
    TDevPort& oPort = *ACmd->m_oPort;
    if (ACmd->m_nTries > 0 && WaitUntil(ACmd->m_nTick, m_rSettings.m_nOpenPortPeriod))
        return false;
    oPort.FPortName = ACmd->m_sPortName;
    if (ACmd->m_nPortType == TPortType::ptProxy) {
        int32_t nSn = 0;
        QString sHost;
        uint16_t nTcpPort = 0;
        if (!TryParseProxyPortName(ACmd->m_sPortName, nSn, sHost, nTcpPort)) {
            _StopOpenPortCmd(ACmd, ZR_E_BADPORTNAME);
            return false;
        }
        ACmd->m_nProxySn = nSn;
        oPort.FPortName = FormatServerPortName(sHost, nTcpPort);
    }
    if (oPort.TryOpen()) {
        ACmd->m_nTick = GetTickCount();
        return true;
    }
    ++ACmd->m_nTries;
    if (ACmd->m_nPortType == TPortType::ptComPort && ACmd->m_nTries < m_rSettings.m_nCvtRequestTries) {
        ACmd->m_nTick = GetTickCount();
        LowerWait(m_rSettings.m_nOpenPortPeriod);
        return false;
    }
    _StopOpenPortCmd(ACmd, ZR_E_PORTACCESSDENIED);
    return false;
}

void TDevSearchThread::_StopOpenPortCmd(TDevSearchCmd* ACmd, HRESULT AStatus)
{
    if (ACmd->m_oPort) {
        try {
            if (Failed(AStatus) && ACmd->m_oPort->IsOpened())
                ACmd->m_oPort->Close();
            // The caller attaches its own events to the port it takes.
            ACmd->m_oPort->SetEvents(nullptr, nullptr, nullptr);
        } catch (...) {
            // The result stands; the port goes to the caller or with the command.
        }
    }
    StopCmd(ACmd, AStatus);
}

void TDevSearchThread::ProcessClosePortCmd(TDevSearchCmd* ACmd)
{
    if (ACmd->m_nPortType == TPortType::ptClient) {
        ProcessCloseClientCmd(ACmd);
        return;
    }
    if (ACmd->m_oPort && ACmd->m_oPort->IsOpened())
        ACmd->m_oPort->Close();
    StopCmd(ACmd, S_OK);
}

void TDevSearchThread::DetachCmdPorts()
{
    TCSLock oLock(FOwner->m_oCS);
    for (const auto& o : FOwner->m_oCmds) {
        // An ended command's port belongs to its caller, who may be taking it right now.
        if (o->Pending() && o->m_oPort && o->m_oPort->FEvent == m_hTcpEvent) {
            try {
                o->m_oPort->SetEvents(nullptr, nullptr, nullptr);
            } catch (...) {
                // The thread ends either way.
            }
        }
    }
}
