// The converter thread's own side: its main loop, wake-ups, detaches and command execution.

#include "devices/uConverter.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"
#include "platform/uTick.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Counted from the tick of the last request, not from the moment of the failure, so the pause
// shrinks by the time already spent.
constexpr uint32_t kLateReplyPauseMs = 300;

} // namespace

// An exception ends one pass, not the thread: HandleLoopException deals with it and the loop tests
// m_fTerminated again.
void TCvtThread::Execute()
{
    while (!m_fTerminated.load()) {
        try {
            RunPass();
        } catch (...) {
            HandleLoopException(std::current_exception());
        }
    }
    try {
        _ClosePort();
    } catch (...) {
        // The port is gone with the thread either way.
    }
    // Callers of DetachCtrWithFlag that came too late for the loop are released here.
    DetachCtrs();
}

// One pass acts on the flags raised earlier, then does either one command or the periodic work,
// then waits. m_nWait starts at INFINITE and the steps lower it, so a pass that schedules nothing
// sleeps until an event comes.
void TCvtThread::RunPass()
{
    m_nWait = INFINITE;
    // Detaching comes first, so that a marked controller is out of the map before the rest of the
    // pass can use it.
    if (HasFlag(TThreadFlag::tfDetachCtrs))
        DetachCtrs();
    if (HasFlag(TThreadFlag::tfNeedReconnect))
        Reconnect();
    if (HasFlag(TThreadFlag::tfExecuteCmd)) {
        ExecuteNextCmd();
        // A zero wait still polls the events between two commands, then the next pass fetches the
        // next command. The periodic work below stays off until GetNextPendingCmd finds none left
        // and drops the flag.
        m_nWait = 0;
    } else if (Enabled()) {
        uint32_t nConnectPeriod, nScanPeriod;
        TConnectionStatus nStatus;
        {
            // The settings are copied together, so that the lock is not held through Connect and
            // the scan steps.
            TCSLock oLock(m_oCS);
            nConnectPeriod = m_nCvtConnectPeriod;
            nScanPeriod = m_nCtrScanPeriod;
            nStatus = m_nConnectStatus;
        }
        if (nStatus == TConnectionStatus::csDisconnected && nConnectPeriod != INFINITE) {
            // With a period of 30000 ms and 12000 ms passed, the wait is cut to 18000 ms; from
            // 30000 ms on, Connect runs in this pass. A period of INFINITE turns automatic
            // connecting off.
            const uint32_t nPassed = TickDiff(m_nConnectTick, GetTickCount());
            if (nPassed < nConnectPeriod)
                StartDelay(nConnectPeriod - nPassed);
            else
                Connect(false);
        }
        // Asked afresh instead of using nStatus, which was read before Connect and may be out of
        // date.
        if (Connected()) {
            if (CtrSearch()) {
                // A scan already under way goes on in each such pass; the period and the request
                // flag matter only from idle.
                if (m_nScanCtrsMode != TScanCtrsMode::scmIdle) {
                    ScanStep();
                } else {
                    if (nScanPeriod != INFINITE) {
                        const uint32_t nPassed = TickDiff(m_nScanCtrsTick, GetTickCount());
                        if (nPassed < nScanPeriod)
                            StartDelay(nScanPeriod - nPassed);
                        else
                            SetFlag(TThreadFlag::ftNeedScanCtrs, true);
                    }
                    // The timed scan and a requested one meet in this flag. A scan goes before
                    // AskCtrs, which then has to wait for a later pass.
                    if (HasFlag(TThreadFlag::ftNeedScanCtrs))
                        ScanStep();
                    else if (HasFlag(TThreadFlag::tfNeedCtrAsk) && !AdvancedMode())
                        AskCtrs();
                }
            }
            ForEachAttachedCtr([](TBController* ACtr) { ACtr->ProcessStep(); });
        }
    }
    // The position in this array is the TEventKind value that ProcessEvent receives, so the two
    // orders must stay the same.
    TEvent* aEvents[4] = {&m_aEvents[0], &m_aEvents[1], &m_aEvents[2], &m_aEvents[3]};
    const int nIdx = WaitForEvents(std::span<TEvent* const>(aEvents), m_nWait);
    // An index outside 0 to 3 has no event to handle; the next pass simply begins.
    if (nIdx >= 0 && nIdx < 4)
        ProcessEvent(nIdx);
}

// Runs from the wait in RunPass and, for the update event, from inside _Delay. Callers must
// therefore expect EAbort to unwind whatever was waiting.
void TCvtThread::ProcessEvent(int AIdx)
{
    switch (TEventKind(AIdx)) {
    case TEventKind::eUpdate: {
        bool fMsgs;
        {
            TCSLock oLock(m_oCS);
            fMsgs = !m_nTMsgs.IsEmpty();
        }
        if (fMsgs)
            ProcessThreadMsgs();
        // When this runs inside a _Delay, the flag checks of the current pass are already over.
        // The zero wait brings the next pass, which acts on the new flags, without a sleep.
        m_nWait = 0;
        // A current command that is no longer pending was settled elsewhere, as AbortCtrCmds does
        // on a detach. EAbort then leaves the command through ExecuteNextCmd; outside a command it
        // reaches HandleLoopException, which ignores it.
        if (m_fTerminated.load() || (m_pCurrCmd != nullptr && !m_pCurrCmd->Pending()))
            throw EAbort();
        break;
    }
    case TEventKind::eSend:
        if (m_oPort)
            m_oPort->ProcessSendEvent();
        break;
    case TEventKind::eReceive:
        if (m_oPort)
            m_oPort->ProcessReceiveEvent();
        break;
    case TEventKind::eRx:
        if (m_oPort)
            m_oPort->ProcessEvents();
        break;
    }
}

void TCvtThread::ProcessThreadMsgs()
{
    TThreadMsgs nMsgs;
    {
        TCSLock oLock(m_oCS);
        // Copied and cleared under one lock, so a message posted after this point stays for the
        // next call instead of being lost.
        nMsgs = m_nTMsgs;
        m_nTMsgs.Clear();
    }
    m_nWait = 0;
    // A marked controller may be in use further up this call stack. Its detach is then left to the
    // start of a later pass, when the TCtrsInUse guards are gone.
    if (DetachMustWait())
        SetFlag(TThreadFlag::tfDetachCtrs, true);
    else
        DetachCtrs();
    // These requests only raise flags, because this may be running in a _Delay within a command;
    // RunPass starts the work itself.
    if (nMsgs.Contains(TThreadMsg::tmExecuteCmd))
        SetFlag(TThreadFlag::tfExecuteCmd, true);
    if (nMsgs.Contains(TThreadMsg::tmReconnect))
        SetFlag(TThreadFlag::tfNeedReconnect, true);
    if (nMsgs.Contains(TThreadMsg::tmScanCtrs)) {
        SetFlag(TThreadFlag::ftNeedScanCtrs, true);
        SetFlag(TThreadFlag::tfFullScanCtrs, true);
    }
    // Follows the detach, which drops marked controllers from m_oNewCtrs. If the detach was put
    // off, they move into the map and the later DetachCtrs finds them there.
    if (nMsgs.Contains(TThreadMsg::tmAddCtrs))
        AddNewCtrs();
}

// Does not sleep; it only limits the wait at the end of the pass. The shortest request wins: 18000
// and then 500 leaves 500, and a zero stays zero.
void TCvtThread::StartDelay(uint32_t AMs)
{
    m_nWait = std::min(m_nWait, AMs);
}

// Keeps handling thread messages while it waits, so it may throw EAbort. The remainder is worked
// out anew after each wake-up: of 500 ms, a message after 200 ms leaves 300 ms.
void TCvtThread::_Delay(uint32_t AMs)
{
    const uint32_t nStart = GetTickCount();
    for (;;) {
        const uint32_t nPassed = TickDiff(nStart, GetTickCount());
        if (nPassed >= AMs)
            return;
        if (m_aEvents[0].Wait(AMs - nPassed))
            ProcessEvent(int(TEventKind::eUpdate));
    }
}

// Takes marked controllers out of the map and the list of new ones, aborts their pending commands
// and disconnects those from the map. The waiting events are signalled last, so that no caller is
// released while this thread still works with its controller.
void TCvtThread::DetachCtrs()
{
    bool fAborted = false;
    std::vector<TBController*> aGone;
    std::vector<TEvent*> aWaits;
    {
        TCSLock oLock(m_oCS);
        m_nFlags.Exclude(TThreadFlag::tfDetachCtrs);
        // A caller sets its controllers' flags before it registers its event, so the callers
        // registered now are served by this pass.
        aWaits = m_oWaits;
        std::vector<TBController*> aCtrs;
        // The pointers are collected first because the loop below erases from the map.
        for (auto& [nId, pCtr] : m_oCtrMap)
            aCtrs.push_back(pCtr);
        for (auto it = aCtrs.rbegin(); it != aCtrs.rend(); ++it) {
            TBController* pCtr = *it;
            if (!pCtr->m_fDetach)
                continue;
            aGone.push_back(pCtr);
            // The call must stay on the left of the ||: the other way round, one aborted command
            // would keep the next controllers' commands from being aborted.
            fAborted = AbortCtrCmds(pCtr) || fAborted;
            for (auto m = m_oCtrMap.begin(); m != m_oCtrMap.end();) {
                if (m->second == pCtr)
                    m = m_oCtrMap.erase(m);
                else
                    ++m;
            }
        }
        // Going backwards keeps the indexes still to be visited valid after an erase.
        for (size_t i = m_oNewCtrs.size(); i-- > 0;) {
            TBController* pCtr = m_oNewCtrs[i];
            if (!pCtr->m_fDetach)
                continue;
            fAborted = AbortCtrCmds(pCtr) || fAborted;
            m_oNewCtrs.erase(m_oNewCtrs.begin() + ptrdiff_t(i));
        }
    }
    // Outside the lock: a controller's disconnection may notify its owner.
    for (TBController* pCtr : aGone) {
        try {
            pCtr->Disconnect(false);
        } catch (...) {
            // The controller goes whatever its disconnection says.
        }
    }
    {
        // Under the lock: a waiter removes its event under it too, so none is signalled after it went.
        TCSLock oLock(m_oCS);
        for (TEvent* pEvent : aWaits)
            if (std::find(m_oWaits.begin(), m_oWaits.end(), pEvent) != m_oWaits.end())
                pEvent->Set();
    }
    // One notification covers all the commands aborted here, and it is sent with the lock
    // released.
    if (fAborted)
        Notify(TCvtNotification::cvtnCmdDone);
}

// Marks controllers as in use for the guard's lifetime. Guards may nest but must end in reverse
// order, since each cuts the list back to its earlier length: 3 entries plus an inner guard's 1
// make 4, then 3 again.
TCvtThread::TCtrsInUse::TCtrsInUse(TCvtThread& ACvt, const std::vector<TBController*>& ACtrs)
    : m_rCvt(ACvt), m_nBefore(ACvt.m_aCtrsInUse.size())
{
    m_rCvt.m_aCtrsInUse.insert(m_rCvt.m_aCtrsInUse.end(), ACtrs.begin(), ACtrs.end());
}

TCvtThread::TCtrsInUse::~TCtrsInUse()
{
    m_rCvt.m_aCtrsInUse.resize(m_nBefore);
}

bool TCvtThread::DetachMustWait()
{
    TCSLock oLock(m_oCS);
    return std::any_of(m_aCtrsInUse.begin(), m_aCtrsInUse.end(),
                       [](const TBController* ACtr) { return ACtr->m_fDetach; });
}

// Calls AFn without holding the lock, on a snapshot of the map. The guard makes ProcessThreadMsgs
// postpone a detach that would pull a controller out from under the walk.
void TCvtThread::ForEachAttachedCtr(const std::function<void(TBController*)>& AFn)
{
    std::vector<TBController*> aCtrs;
    {
        TCSLock oLock(m_oCS);
        for (auto& [nId, pCtr] : m_oCtrMap)
            if (!pCtr->m_fDetach)
                aCtrs.push_back(pCtr);
    }
    // Only this thread detaches: the snapshot holds until the walk lets go of it.
    TCtrsInUse oInUse(*this, aCtrs);
    // The flag is read again before each call, since a controller may have been marked while an
    // earlier one was being served.
    for (TBController* pCtr : aCtrs)
        if (!pCtr->DetachFlag())
            AFn(pCtr);
}

// DetachCtrs calls this with m_oCS already held, so the lock has to admit the same thread twice.
bool TCvtThread::AbortCtrCmds(TBController* ACtr)
{
    TCSLock oLock(m_oCS);
    bool fAny = false;
    for (auto& oCmd : m_oCmds) {
        if (oCmd->m_pCtr != ACtr)
            continue;
        HRESULT nPending = E_PENDING;
        // Only a command still pending becomes E_ABORT; a finished one keeps its result. If it is
        // the running command, ProcessEvent notices the change at the next update event.
        if (oCmd->m_nStatus.compare_exchange_strong(nPending, E_ABORT))
            fAny = true;
    }
    // The next search starts at the front again; settled commands cost only a Pending test.
    m_nNextCmdIdx = 0;
    return fAny;
}

void TCvtThread::AddNewCtrs()
{
    TCSLock oLock(m_oCS);
    std::vector<TBController*> aNew;
    aNew.swap(m_oNewCtrs);
    for (TBController* pCtr : aNew) {
        // emplace leaves an existing entry alone, so a second controller with the same id is
        // refused, not put in place of the first.
        if (!m_oCtrMap.emplace(pCtr->m_nCtrId, pCtr).second)
            throw Exception(Format(QStringLiteral("Controller %s is attached twice"), {CtrIdToStr(pCtr->m_nCtrId)}));
    }
}

// Commands -----------------------------------------------------------------------------------------

TCvtCmd* TCvtThread::GetNextPendingCmd()
{
    TCSLock oLock(m_oCS);
    while (m_nNextCmdIdx < m_oCmds.size()) {
        TCvtCmd* p = m_oCmds[m_nNextCmdIdx++].get();
        if (p->Pending()) {
            // Set in the same section, so that no other thread can take the command out meanwhile.
            m_pCurrCmd = p;
            return p;
        }
    }
    // Dropped under the same lock as the search, and only once the rest of the list holds nothing
    // pending. A later tmExecuteCmd raises it again.
    m_nFlags.Exclude(TThreadFlag::tfExecuteCmd);
    return nullptr;
}

void TCvtThread::ExecuteNextCmd()
{
    TCvtCmd* pCmd = GetNextPendingCmd();
    if (pCmd == nullptr)
        return;
    try {
        if (IsLoggable(TLogLevel::llDebug))
            AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Execute the command \"%s\"..."), {pCmd->GetCmdTitle()}));
        if (pCmd->m_pCtr != nullptr) {
            // While the guard lives, a detach of this controller waits, even if the request
            // arrives in a _Delay inside the command.
            TCtrsInUse oInUse(*this, {pCmd->m_pCtr});
            pCmd->m_pCtr->ExecuteCmd();
        } else
            ExecuteCvtCmd(pCmd);
    } catch (...) {
        HandleCmdException(std::current_exception());
    }
    // A command is never left running.
    if (m_pCurrCmd != nullptr)
        StopCurrCmd(m_nLastError);
}

void TCvtThread::ExecuteCvtCmd(TCvtCmd* ACmd)
{
    switch (ACmd->m_nCmdKind) {
    case CvtCmdKind::Connect:
        DoCmdConnect();
        break;
    case CvtCmdKind::SetCtrAddr:
        DoCmdSetCtrAddr(ACmd);
        break;
    case CvtCmdKind::OpenDoor:
        DoCmdOpenDoor(ACmd);
        break;
    case CvtCmdKind::LockDoor:
    case CvtCmdKind::OldEmergOpen:
    case CvtCmdKind::FireMode:
    case CvtCmdKind::Evacuation:
    case CvtCmdKind::SecurityMode:
    case CvtCmdKind::AlarmMode:
    case CvtCmdKind::EcPower:
    case CvtCmdKind::CtrMode:
    case CvtCmdKind::SyncClock:
        DoCmdCtrState(ACmd);
        break;
    case CvtCmdKind::UpdateCvtFw:
        DoCmdSetFirmwareCvt(ACmd);
        break;
    case CvtCmdKind::UpdateCtrFw:
        DoCmdSetFirmwareCtr(ACmd);
        break;
    default:
        // An unknown kind is settled too, so that its status does not stay pending.
        StopCurrCmd(E_NOTIMPL);
        break;
    }
}

void TCvtThread::DoCmdConnect()
{
    // Cleared first, so that an error left by earlier work is not reported as the result of this
    // command.
    m_nLastError = S_OK;
    CheckConnect();
    StopCurrCmd(m_nLastError);
}

void TCvtThread::SetCurrCmdStatusText(const QString& AText)
{
    TCSLock oLock(m_oCS);
    m_sCmdStatus = AText;
    // Raised under the same lock as the text, so a reader can notice an update even when the text
    // is the same.
    ++m_nCmdStatusChgId;
}

// Settles the current command once; a second call finds m_pCurrCmd null and does nothing.
void TCvtThread::StopCurrCmd(HRESULT AResult)
{
    if (m_pCurrCmd == nullptr)
        return;
    bool fWasPending;
    {
        TCSLock oLock(m_oCS);
        HRESULT nPending = E_PENDING;
        // Fails if the command was aborted meanwhile. Its E_ABORT then stands, and there is no log
        // entry or notification here, because DetachCtrs sends its own.
        fWasPending = m_pCurrCmd->m_nStatus.compare_exchange_strong(nPending, AResult);
        m_pCurrCmd = nullptr;
        m_sCmdStatus.clear();
    }
    if (fWasPending) {
        if (Failed(AResult)) {
            if (IsLoggable(TLogLevel::llError))
                AddLog(TLogMsgType::lmError, Format(QStringLiteral("Command execution error (code 0x%4x): %s"),
                                                    {AResult, ReturnCodeToText(AResult)}));
        } else if (IsLoggable(TLogLevel::llDebug)) {
            AddLog(TLogMsgType::lmInfo, QStringLiteral("The command completed successfully"));
        }
        Notify(TCvtNotification::cvtnCmdDone);
    }
}

// Turns the exception into the command's result: the code it carries, E_ABORT for EAbort, or
// E_FAIL for anything else. An abort is not logged as an error.
void TCvtThread::HandleCmdException(std::exception_ptr AException)
{
    HRESULT nResult = E_FAIL;
    bool fPortError = false;
    try {
        std::rethrow_exception(AException);
    } catch (const EAbort&) {
        nResult = E_ABORT;
    } catch (const EDevPortError& e) {
        nResult = e.m_nError;
        fPortError = true;
    } catch (const ECvtError& e) {
        nResult = e.m_nError;
    } catch (...) {
    }
    if (nResult != E_ABORT && IsLoggable(TLogLevel::llError)) {
        const QString sTitle = m_pCurrCmd != nullptr ? m_pCurrCmd->GetCmdTitle() : QString();
        AddLog(TLogMsgType::lmError, Format(QStringLiteral("Exception when executing the \"%s\" command: %s"),
                                            {sTitle, ExceptionMessage(AException)}));
    }
    if (m_oPort && !fPortError && !m_fTerminated.load()) {
        // A late reply must not be taken for the answer to the next request.
        const uint32_t nPassed = TickDiff(m_nRequestTick, GetTickCount());
        // A request sent 120 ms ago leaves 180 ms to sleep; one sent 300 ms ago or more leaves
        // none. Clearing sooner would miss a reply still on its way.
        if (nPassed < kLateReplyPauseMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(kLateReplyPauseMs - nPassed));
        try {
            m_oPort->Clear(true, true);
        } catch (...) {
            // A port that cannot be cleared fails the next request, which reports it.
        }
    }
    // Comes last, so the failure is announced only after the attempt to clear the port.
    StopCurrCmd(nResult);
}

// Port and converter errors also drop the connection, whereas other exceptions are only logged and
// the loop goes on. EAbort is a normal way out of a pass and leaves no trace.
void TCvtThread::HandleLoopException(std::exception_ptr AException)
{
    bool fDisconnect = false;
    try {
        std::rethrow_exception(AException);
    } catch (const EAbort&) {
        return;
    } catch (const EDevPortError&) {
        fDisconnect = true;
    } catch (const ECvtError&) {
        fDisconnect = true;
    } catch (...) {
    }
    if (IsLoggable(TLogLevel::llError))
        AddLog(TLogMsgType::lmError, ExceptionMessage(AException));
    if (fDisconnect) {
        try {
            DoDisconnect(true);
        } catch (...) {
            // Closing a broken port may fail as well; the status is set regardless.
        }
    }
}
