// Probing a port for a converter or a desktop card reader: the probe lists, the event slots of
// serial ports, the exchange of one probe, and its end.

#include "devices/uDevSearchThread.h"

#include "devices/uCvtTexts.h"
#include "devices/uDevPortCom.h"
#include "devices/uDevPortTcp.h"
#include "devices/uDevSearch.h"
#include "devices/uRdProto.h"
#include "foundation/uFormat.h"
#include "platform/uEvent.h"
#include "platform/uTick.h"

#include <algorithm>

namespace {

using TFlag = TDevScanPort::TCvtScanPortFlag;

constexpr uint8_t kRdInfoRequest[] = {0x69};
constexpr uint32_t kRf7305Baud = 115200;
constexpr uint32_t kRdBaud = 9600;

// Failures after which another try can still succeed. RetryScanPort hands any other status
// straight back, so the probe then ends without further tries and without being asked as a
// converter.
bool IsRetryStatus(HRESULT AStatus)
{
    return AStatus == ZR_E_PORTACCESSDENIED || AStatus == ZR_E_CVTNOTCONNECTED || AStatus == ZR_E_BADANSWER ||
           AStatus == ZR_E_NOANSWER || AStatus == ZR_E_SENDTIMEOUT;
}

// The reader request is used until it has been given up; a desktop reader never gives it up.
bool AsksReader(const TDevScanPort& AProbe)
{
    // Request, baud rate and answer parser all follow from this one test, so they cannot disagree.
    // For a port of unknown kind the result turns from true to false when RetryScanPort sets
    // cspfRdAskDone.
    return AProbe.m_fDeskReader || !AProbe.m_nFlags.Contains(TFlag::cspfRdAskDone);
}

QString BytesToText(const TByteBuffer& ABuf)
{
    return QString::fromLatin1(reinterpret_cast<const char*>(ABuf.Data()), ABuf.Size());
}

} // namespace

// Moves the probes handed in by the owner into the map of their port type, where the passes pick
// them up. They are taken from the back, so of two new probes for one port the later one is kept.
void TDevSearchThread::ProcessNewScanPort()
{
    // Declared outside the locked block, so dropped probes are destroyed after the owner's lock
    // has been released.
    std::vector<std::unique_ptr<TDevScanPort>> aDuplicates;
    {
        TCSLock oLock(FOwner->m_oCS);
        while (!m_oNewPorts.empty()) {
            std::unique_ptr<TDevScanPort> o = std::move(m_oNewPorts.back());
            m_oNewPorts.pop_back();
            auto& oMap = o->m_nPortType == TPortType::ptComPort ? m_oComPorts : m_oTcpPorts;
            // A port is probed once at a time; a second probe handed in meanwhile is dropped.
            if (oMap.contains(o->m_sPortName))
                aDuplicates.push_back(std::move(o));
            else
                oMap.emplace(o->m_sPortName, std::move(o));
        }
    }
}

void TDevSearchThread::CheckComPorts()
{
    DropDeletedProbes(m_oComPorts);
}

void TDevSearchThread::CheckTcpPorts()
{
    DropDeletedProbes(m_oTcpPorts);
}

// Works in two stages because StopScanPort takes the owner's lock itself and does more than
// bookkeeping: the marked probes are collected under the lock, then ended one by one outside it.
void TDevSearchThread::DropDeletedProbes(std::map<QString, std::unique_ptr<TDevScanPort>>& AProbes)
{
    std::vector<TDevScanPort*> aDeleted;
    {
        TCSLock oLock(FOwner->m_oCS);
        for (auto it = AProbes.rbegin(); it != AProbes.rend(); ++it)
            if (it->second->m_nFlags.Contains(TFlag::cspfDeleted))
                aDeleted.push_back(it->second.get());
    }
    for (TDevScanPort* p : aDeleted) {
        // With false the probe stays in the map, which is why the find below must succeed. As
        // cspfDeleted is set, StopScanPort neither stores E_ABORT in the probe nor notifies the
        // owner.
        StopScanPort(p, E_ABORT, false);
        // Declared before the lock and therefore destroyed after it: the probe is freed once the
        // lock has been given back.
        std::unique_ptr<TDevScanPort> oGone;
        TCSLock oLock(FOwner->m_oCS);
        const auto it = AProbes.find(p->m_sPortName);
        oGone = std::move(it->second);
        AProbes.erase(it);
    }
}

// Frees finished probes the owner has marked as deleted; the other entries stay on the done list.
// The probes are moved to a local list first, so their destructors run outside the lock.
void TDevSearchThread::CheckDonePorts()
{
    std::vector<std::unique_ptr<TDevScanPort>> aTaken;
    {
        TCSLock oLock(FOwner->m_oCS);
        for (auto it = m_oDonePorts.begin(); it != m_oDonePorts.end();) {
            if ((*it)->m_nFlags.Contains(TFlag::cspfDeleted)) {
                aTaken.push_back(std::move(*it));
                it = m_oDonePorts.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Gives a serial probe a slot, which is its index in m_oComScans plus three events at kFixedEvents
// + 3 * slot in m_oEvents. Returns false when kMaxComSlots probes already have one; VSlot is set
// only on success.
bool TDevSearchThread::_TryAddComScan(TDevScanPort* AScanPort, int& VSlot)
{
    if (static_cast<int>(m_oComScans.size()) >= kMaxComSlots)
        return false;
    const std::size_t nEvents = m_oEvents.size();
    m_oComScans.push_back(AScanPort);
    try {
        for (int i = 0; i < 3; ++i)
            m_oEvents.push_back(std::make_unique<TEvent>());
    } catch (...) {
        // Both lists go back to their former length, since a probe without its three events would
        // shift the events of each slot added later.
        m_oComScans.pop_back();
        m_oEvents.resize(nEvents);
        throw;
    }
    VSlot = static_cast<int>(m_oComScans.size()) - 1;
    return true;
}

// Gives a slot back; a probe that never got one is ignored. Later slots move down by one in both
// lists together, so index and events still match. The TEvent objects themselves stay where they
// are, so ports holding pointers to them are not affected.
void TDevSearchThread::_RemoveComScan(TDevScanPort* AScanPort)
{
    const auto it = std::find(m_oComScans.begin(), m_oComScans.end(), AScanPort);
    if (it == m_oComScans.end())
        return;
    // A probe waiting for a slot can take this one.
    if (static_cast<int>(m_oComScans.size()) >= kMaxComSlots && !m_oComPorts.empty())
        m_hWake->Set();
    const int nSlot = static_cast<int>(it - m_oComScans.begin());
    m_oComScans.erase(it);
    const auto itFirst = m_oEvents.begin() + kFixedEvents + 3 * nSlot;
    m_oEvents.erase(itFirst, itFirst + 3);
}

void TDevSearchThread::ProcessComPorts()
{
    ProcessProbes(m_oComPorts);
}

void TDevSearchThread::ProcessTcpPorts()
{
    ProcessProbes(m_oTcpPorts);
}

// Runs one step for each probe still pending, last port name first.
void TDevSearchThread::ProcessProbes(const std::map<QString, std::unique_ptr<TDevScanPort>>& AProbes)
{
    // A probe that ends leaves the list, so the list is walked from a copy.
    std::vector<TDevScanPort*> aProbes;
    for (auto it = AProbes.rbegin(); it != AProbes.rend(); ++it)
        if (it->second->m_nStatus == E_PENDING)
            aProbes.push_back(it->second.get());
    for (TDevScanPort* p : aProbes)
        ProcessScanPort(p);
}

void TDevSearchThread::ProcessComPortSendEvent(int ASlot)
{
    ProcessComSlotEvent(ASlot, [](TDevPort& oPort) {
        if (oPort.IsSending())
            oPort.ProcessSendEvent();
    });
}

void TDevSearchThread::ProcessComPortReceiveEvent(int ASlot)
{
    ProcessComSlotEvent(ASlot, [](TDevPort& oPort) {
        if (oPort.IsReceiving())
            oPort.ProcessReceiveEvent();
    });
}

void TDevSearchThread::ProcessComPortRxEvent(int ASlot)
{
    ProcessComSlotEvent(ASlot, [](TDevPort& oPort) { oPort.ProcessEvents(); });
}

// Common part of the three slot events. An exception from the port ends the probe at once, without
// the retries a failed step gets in ProcessScanPort.
void TDevSearchThread::ProcessComSlotEvent(int ASlot, void (*AHandle)(TDevPort&))
{
    if (ASlot >= static_cast<int>(m_oComScans.size()))
        return;
    TDevScanPort* p = m_oComScans[ASlot];
    try {
        if (p->m_oPort)
            AHandle(*p->m_oPort);
    } catch (...) {
        StopScanPort(p, ExceptionToStatus(std::current_exception()), true);
    }
}

// All network probes share one event, so it does not tell which port raised it, and each pending
// probe with a port is asked in turn. The list is copied first because StopScanPort takes a failed
// probe out of the map.
void TDevSearchThread::ProcessTcpPortEvent()
{
    std::vector<TDevScanPort*> aProbes;
    for (auto it = m_oTcpPorts.rbegin(); it != m_oTcpPorts.rend(); ++it)
        if (it->second->m_nStatus == E_PENDING && it->second->m_oPort)
            aProbes.push_back(it->second.get());
    for (TDevScanPort* p : aProbes) {
        try {
            p->m_oPort->ProcessEvents();
        } catch (...) {
            // The status is taken before Close, because Close may throw as well and the first
            // failure is the one to report.
            const HRESULT nStatus = ExceptionToStatus(std::current_exception());
            try {
                p->m_oPort->Close();
            } catch (...) {
                // The probe ends with the first failure.
            }
            StopScanPort(p, nStatus, true);
        }
    }
}

// Creates a closed port of the given type. A network port gets the shared TCP event here; a serial
// port gets its events in PrepareScanPort, once a slot is free.
std::unique_ptr<TDevPort> TDevSearchThread::NewPort(TPortType APortType) const
{
    std::unique_ptr<TDevPort> o;
    if (APortType == TPortType::ptComPort)
        o = std::make_unique<TDevComPort>();
    else
        o = std::make_unique<TDevTcpPort>(m_hTcpEvent);
    o->FStopBits = m_rSettings.m_nCvtStopBits;
    o->FLogComponent = TLogComponent::lcDevSearch;
    return o;
}

// Takes one probe a step further and settles the outcome: E_PENDING leaves it for a later pass, a
// failure goes through RetryScanPort, which may turn it back into E_PENDING, and whatever remains
// ends the probe. S_OK is no retry status and passes through unchanged.
void TDevSearchThread::ProcessScanPort(TDevScanPort* AScanPort)
{
    HRESULT nStatus;
    try {
        nStatus = StepScanPort(AScanPort);
    } catch (...) {
        nStatus = ExceptionToStatus(std::current_exception());
    }
    // Ended inside the step (no connection in time, a port that cannot take the converter's rate).
    if (AScanPort->m_nStatus != E_PENDING)
        return;
    if (nStatus != E_PENDING)
        nStatus = RetryScanPort(AScanPort, nStatus);
    if (nStatus != E_PENDING)
        StopScanPort(AScanPort, nStatus, true);
}

// Sees to it that the probe has a port, a serial port its events, and that the port is opened. On
// false the caller returns VStatus: it is left as it came in, E_PENDING, when the probe merely has
// to wait, and is changed only when opening failed.
bool TDevSearchThread::PrepareScanPort(TDevScanPort* AScanPort, HRESULT& VStatus)
{
    TDevScanPort& r = *AScanPort;
    if (!r.m_oPort)
        r.m_oPort = NewPort(r.m_nPortType);
    TDevPort& oPort = *r.m_oPort;
    // A null FEvent marks a serial port without a slot, so a port that stays open over several
    // tries keeps the slot it has.
    if (r.m_nPortType == TPortType::ptComPort && oPort.FEvent == nullptr) {
        int nSlot = 0;
        // No slot free: the probe waits until one is given back.
        if (!_TryAddComScan(AScanPort, nSlot))
            return false;
        const int nFirst = kFixedEvents + 3 * nSlot;
        // The slot holds its events in the order send, receive, port event, and RunPass tells them
        // apart by that position. SetEvents takes the port event first, hence the changed order
        // here.
        oPort.SetEvents(m_oEvents[nFirst + 2].get(), m_oEvents[nFirst].get(), m_oEvents[nFirst + 1].get());
    }
    if (!oPort.IsOpened()) {
        // The first try opens at once. Later ones wait for the open period, counted from the tick
        // RetryScanPort stored at the failure.
        if (r.m_nTries > 0 && WaitUntil(r.m_nRequestTick, m_rSettings.m_nOpenPortPeriod))
            return false;
        oPort.FPortName = r.m_sPortName;
        if (!oPort.TryOpen()) {
            VStatus = ZR_E_PORTACCESSDENIED;
            return false;
        }
        r.m_nRequestTick = GetTickCount();
        // Failed openings do not use up the tries for the request. A network port keeps its count,
        // because each of its retries opens it anew and a reset here would let an unanswered probe
        // go on without end.
        if (r.m_nPortType == TPortType::ptComPort)
            r.m_nTries = 0;
    }
    return true;
}

// One step of a probe: open, wait for the connection, send the request, read the answer. The
// cspfSend and cspfReceive flags remember where the last pass stopped. When the sending is already
// finished, the answer is looked for in the same pass.
HRESULT TDevSearchThread::StepScanPort(TDevScanPort* AScanPort)
{
    HRESULT nStatus = E_PENDING;
    if (!PrepareScanPort(AScanPort, nStatus))
        return nStatus;
    TDevScanPort& r = *AScanPort;
    TDevPort& oPort = *r.m_oPort;
    oPort.ProcessEvents();
    if (oPort.IsConnecting()) {
        const int32_t nConnectTO = m_rSettings.m_nCvtConnectTO;
        // A time-out of -1 sets no limit; the pass after the port's event goes on from here.
        if (nConnectTO == -1 || WaitUntil(r.m_nRequestTick, static_cast<uint32_t>(nConnectTO)))
            return E_PENDING;
        oPort.Close();
        // Ends the probe directly, so a connection that does not come about in time is not
        // retried. E_PENDING then tells ProcessScanPort that nothing is left to settle.
        StopScanPort(AScanPort, ZR_E_CVTNOTCONNECTED, true);
        return E_PENDING;
    }
    if (!r.m_nFlags.Contains(TFlag::cspfReceive)) {
        nStatus = SendScanRequest(AScanPort);
        // Without cspfReceive the request is still going out or the probe has ended inside the
        // call; in the second case the port is already gone and must not be touched.
        if (nStatus != E_PENDING || !r.m_nFlags.Contains(TFlag::cspfReceive))
            return nStatus;
    }
    return ReceiveScanAnswer(AScanPort);
}

// Sends the request on the first call, and on later calls only checks whether it has left. Once it
// has, cspfSend gives way to cspfReceive and the step moves on to the answer.
HRESULT TDevSearchThread::SendScanRequest(TDevScanPort* AScanPort)
{
    TDevScanPort& r = *AScanPort;
    TDevPort& oPort = *r.m_oPort;
    const uint8_t nStopBits = m_rSettings.m_nCvtStopBits;
    if (!r.m_nFlags.Contains(TFlag::cspfSend)) {
        // Bytes left over from an earlier try, perhaps at another baud rate, must not be read as
        // the answer to this request.
        oPort.Clear(true, true);
        if (!AsksReader(r)) {
            // An adapter that cannot run at the converter's rate is the plain Q814 converter.
            if (!oPort.CanSetBaud(kCvtRequestBaud)) {
                r.m_nCvtModel = TCvtModel::CvtModelQ814;
                // This frees the port that oPort refers to, so the function has to return right
                // after it.
                StopScanPort(AScanPort, S_OK, true);
                return E_PENDING;
            }
            oPort.SetConfig(kCvtRequestBaud, nStopBits, kLineEnd);
            oPort.Send(kCvtInfoRequest, sizeof(kCvtInfoRequest));
        } else {
            oPort.SetConfig(r.m_nConnRdModel == TRdModel::rmRf7305 ? kRf7305Baud : kRdBaud, nStopBits, kLineEnd);
            oPort.Send(kRdInfoRequest, sizeof(kRdInfoRequest));
        }
        r.m_nFlags.Include(TFlag::cspfSend);
        // The time-out for the answer counts from this tick too. With a time-out of 500 ms and 200
        // ms spent on sending, 300 ms are left for the answer.
        r.m_nRequestTick = GetTickCount();
    }
    const uint32_t nRequestTO = static_cast<uint32_t>(m_rSettings.m_nCvtRequestTO);
    if (oPort.IsSending())
        return WaitUntil(r.m_nRequestTick, nRequestTO) ? E_PENDING : ZR_E_SENDTIMEOUT;
    r.m_nFlags.Exclude(TFlag::cspfSend);
    r.m_nFlags.Include(TFlag::cspfReceive);
    LowerWait(nRequestTO);
    // Serial ports are also looked at periodically, not only when an event comes; INFINITE turns
    // this off.
    if (r.m_nPortType == TPortType::ptComPort && m_rSettings.m_nCvtCheckPeriod != INFINITE)
        LowerWait(m_rSettings.m_nCvtCheckPeriod);
    return E_PENDING;
}

// Reads what has arrived and parses it once it is complete. An incomplete answer stays in the
// buffer and is added to until the time-out, after which the status is ZR_E_NOANSWER.
HRESULT TDevSearchThread::ReceiveScanAnswer(TDevScanPort* AScanPort)
{
    TDevScanPort& r = *AScanPort;
    TDevPort& oPort = *r.m_oPort;
    oPort.Receive();
    TByteBuffer& rIn = oPort.m_rIn;
    if (AsksReader(r)) {
        if (RdInfoReceived(rIn)) {
            // The text is copied out before the buffer is cleared, as the parser needs it
            // afterwards.
            const QString sText = BytesToText(rIn);
            r.m_sInfo = sText;
            rIn.Clear();
            return ParseRdInfo(sText, r.m_nRdModel, r.m_nSn, r.m_nFwVersion, r.m_dtFwBuild, &r.m_sInfo)
                       ? S_OK
                       : ZR_E_BADANSWER;
        }
    } else if (CvtInfoTextComplete(rIn)) {
        const QString sText = BytesToText(rIn);
        rIn.Clear();
        int32_t nInfoPos = -1;
        if (!ParseCvtInfoText(sText, r.m_nCvtModel, r.m_nSn, r.m_nFwVersion, r.m_dtFwBuild, r.m_nMode, &nInfoPos,
                              &r.m_nAuthKey))
            return ZR_E_BADANSWER;
        // A position still at -1 means that the parser found no further information, and the text
        // stays empty.
        r.m_sInfo = nInfoPos >= 0 ? sText.mid(nInfoPos) : QString();
        return S_OK;
    }
    if (!WaitUntil(r.m_nRequestTick, static_cast<uint32_t>(m_rSettings.m_nCvtRequestTO)))
        return ZR_E_NOANSWER;
    if (r.m_nPortType == TPortType::ptComPort && m_rSettings.m_nCvtCheckPeriod != INFINITE)
        LowerWait(m_rSettings.m_nCvtCheckPeriod);
    return E_PENDING;
}

// Decides whether a failed probe goes on. With three tries set, the first two failures ask again;
// the third turns a port of unknown kind to the converter request with a fresh count, and the
// third failure there ends the probe. A desktop reader ends at its first third failure.
HRESULT TDevSearchThread::RetryScanPort(TDevScanPort* AScanPort, HRESULT AStatus)
{
    TDevScanPort& r = *AScanPort;
    // A probe whose port an open-port command waits for ends at its first failure.
    if (!IsRetryStatus(AStatus) || r.m_nFlags.Contains(TFlag::cspfOpenPortCmd))
        return AStatus;
    ++r.m_nTries;
    if (r.m_nTries < m_rSettings.m_nCvtRequestTries) {
        r.m_nRequestTick = GetTickCount();
        LowerWait(m_rSettings.m_nOpenPortPeriod);
        // With both flags cleared the next step sends the request anew instead of waiting for an
        // answer to the old one.
        r.m_nFlags.Exclude(TFlag::cspfSend);
        r.m_nFlags.Exclude(TFlag::cspfReceive);
        // A network port is opened again after the period; a serial port stays open and is asked again.
        if (r.m_nPortType != TPortType::ptComPort && r.m_oPort) {
            try {
                r.m_oPort->Close();
            } catch (...) {
                return ExceptionToStatus(std::current_exception());
            }
        }
        return E_PENDING;
    }
    // A port of unknown kind that no reader answered is asked as a converter next, at once.
    if (!r.m_fDeskReader && !r.m_nFlags.Contains(TFlag::cspfRdAskDone)) {
        r.m_nFlags.Include(TFlag::cspfRdAskDone);
        // A count of zero also spares a closed port the open period in PrepareScanPort, and the
        // zero wait below starts the next pass at once.
        r.m_nTries = 0;
        m_nWait = 0;
        r.m_nFlags.Exclude(TFlag::cspfSend);
        r.m_nFlags.Exclude(TFlag::cspfReceive);
        return E_PENDING;
    }
    return AStatus;
}

// The single end of a probe: releases the command waiting for it, detaches the port, gives the
// slot back, hands over or frees the port, stores the status and tells the owner. With AMoveInDone
// false the probe stays in its map for the caller to remove.
void TDevSearchThread::StopScanPort(TDevScanPort* AScanPort, HRESULT AStatus, bool AMoveInDone)
{
    TDevScanPort& r = *AScanPort;
    TDevSearchCmd* pCmd = nullptr;
    if (r.m_nFlags.Contains(TFlag::cspfOpenPortCmd)) {
        TCSLock oLock(FOwner->m_oCS);
        pCmd = FindOpenPortCmd(r.m_nPortType, r.m_sPortName);
        // From here on the command no longer counts as waiting for this probe, whether or not it
        // gets the port.
        if (pCmd != nullptr)
            pCmd->m_nFlags.Exclude(TDevSearchCmd::TCvtDtcCmdFlag::cdcfScanPort);
        r.m_nFlags.Exclude(TFlag::cspfOpenPortCmd);
    }
    // The port stops selecting on the thread's events before a slot's events are closed, and
    // before it goes to a command whose caller attaches its own.
    if (r.m_oPort) {
        try {
            r.m_oPort->SetEvents(nullptr, nullptr, nullptr);
        } catch (...) {
            // The port is handed over or freed below either way.
        }
    }
    if (r.m_nPortType == TPortType::ptComPort) {
        TCSLock oLock(FOwner->m_oCS);
        _RemoveComScan(AScanPort);
    }
    if (r.m_oPort) {
        bool fHanded = false;
        // What counts for the command is an open port, not AStatus: it gets the port and S_OK even
        // if nothing answered the probe. Pending is tested under the lock so that a command
        // already ended is not given a port.
        if (r.m_oPort->IsOpened() && pCmd != nullptr) {
            TCSLock oLock(FOwner->m_oCS);
            if (pCmd->Pending()) {
                pCmd->m_oPort = std::move(r.m_oPort);
                fHanded = true;
                StopCmd(pCmd, S_OK);
            }
        }
        if (!fHanded)
            r.m_oPort.reset();
    }
    // Copied for the log line below, which is written after the probe has moved to the done list
    // and the lock has been released.
    const QString sName = r.m_sPortName;
    bool fNotify = false;
    HRESULT nFinal;
    {
        TCSLock oLock(FOwner->m_oCS);
        if (!r.m_nFlags.Contains(TFlag::cspfDeleted)) {
            // A status set earlier stands; only a pending probe takes the new one.
            if (r.m_nStatus == E_PENDING)
                r.m_nStatus = AStatus;
            fNotify = true;
        }
        nFinal = r.m_nStatus;
        // Moved before the owner hears of it, so that it finds the probe on the done list.
        if (AMoveInDone) {
            auto& oMap = r.m_nPortType == TPortType::ptComPort ? m_oComPorts : m_oTcpPorts;
            const auto it = oMap.find(r.m_sPortName);
            // The pointer is compared as well as the name, so that another probe for the same port
            // would not be moved by mistake.
            if (it != oMap.end() && it->second.get() == AScanPort) {
                m_oDonePorts.push_back(std::move(it->second));
                oMap.erase(it);
            }
        }
    }
    if (IsLoggable(TLogLevel::llDebug))
        AddLog(TLogMsgType::lmInfo, sName, Format(QStringLiteral("Probe ended (code: 0x%.8X)"), {nFinal}));
    if (fNotify)
        SendNotifications(TCvtSTN::cstnScanPort);
}
