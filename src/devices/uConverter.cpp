/*
 * Holds the side of the converter thread that its owner calls, together with the base of the
 * controllers attached to it. Nothing here talks to the port: a call changes shared fields under
 * m_oCS, puts a message into m_nTMsgs and wakes the thread through event 0. In the other direction
 * notifications gather in m_nNMsgs and FOnNotify is called, after which the owner takes them with
 * GetNotifications and finished commands with ExtractDoneCmd. Setup comes before Start, because
 * the callback is later read without the lock.
 */
#include "devices/uConverter.h"

#include "devices/uConverterPortOpener.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"
#include "platform/uTick.h"

#include <algorithm>
#include <chrono>
#include <thread>

// TBController -------------------------------------------------------------------------------------

TBController::TBController(TCvtThread* ACvt) : m_pCvt(ACvt) {}

void TBController::SetScanCtrInfo(TScanCtrInfo* AInfo, bool)
{
    Lock();
    m_nAddress = AInfo->m_nAddress;
    Unlock();
}

// Returns true only when the address really changed, so a caller can skip further work otherwise.
bool TBController::SetAddress(int32_t AAddress)
{
    TCSLock oLock(m_pCvt->m_oCS);
    if (m_nAddress == AAddress)
        return false;
    m_nAddress = AAddress;
    // An id without a serial number is built from the model code and the address, so it has to be
    // rebuilt for the new address, and the log name made from it follows. An id with a serial
    // number stays as it is.
    if (CtrIdToSn(m_nCtrId) == -1) {
        m_nCtrId = MakeCtrId(CtrIdToModelCode(m_nCtrId), -1, uint8_t(AAddress));
        m_sLogObjName = Format(QStringLiteral("Ctr_%X"), {m_nCtrId});
    }
    return true;
}

void TBController::Setup(uint32_t ACtrId, TCtrModel AModel)
{
    TCSLock oLock(m_pCvt->m_oCS);
    m_nCtrId = ACtrId;
    m_nAddress = CtrIdToAddr(ACtrId);
    m_nModel = AModel;
    m_sLogObjName = Format(QStringLiteral("Ctr_%X"), {ACtrId});
}

void TBController::Lock()
{
    m_pCvt->Lock();
}

void TBController::Unlock()
{
    m_pCvt->Unlock();
}

void TBController::UpdateThread()
{
    m_pCvt->UpdateThread();
}

// The flag is set before the message is posted, so the thread finds it when it serves the message.
void TBController::SetDetachFlag()
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        m_fDetach = true;
    }
    m_pCvt->PostThreadMsg(TCvtThread::TThreadMsg::tmDetachCtrs);
}

uint32_t TBController::CtrId() const
{
    TCSLock oLock(m_pCvt->m_oCS);
    return m_nCtrId;
}

TCtrModel TBController::Model() const
{
    TCSLock oLock(m_pCvt->m_oCS);
    return m_nModel;
}

int32_t TBController::Address() const
{
    TCSLock oLock(m_pCvt->m_oCS);
    return m_nAddress;
}

bool TBController::DetachFlag() const
{
    TCSLock oLock(m_pCvt->m_oCS);
    return m_fDetach;
}

// TCvtThread: the owner's side ---------------------------------------------------------------------

TCvtThread::TCvtThread() = default;

// Stop(true) joins the thread before the queues and lists are emptied, so it is no longer using
// what they hold.
TCvtThread::~TCvtThread()
{
    Stop(true);
    TCSLock oLock(m_oCS);
    m_oCmds.clear();
    m_aScanCtrs.clear();
    m_oScanCtrMap.clear();
    m_oCtrMap.clear();
    m_oNewCtrs.clear();
}

void TCvtThread::Setup(TPortType APortType, const QString& APortName, TNotifyEvent AOnNotify, TCvtModel AForceModel)
{
    TCSLock oLock(m_oCS);
    m_nPortType = APortType;
    m_sPortName = APortName;
    FOnNotify = std::move(AOnNotify);
    m_nForceModel = AForceModel;
    m_sLogObjName = QStringLiteral("Cvt_") + APortName;
}

void TCvtThread::Start()
{
    // The thread object stays joinable until it is joined, so a second call does nothing, even if
    // Execute has already returned.
    if (m_oThread.joinable())
        return;
    {
        TCSLock oLock(m_oCS);
        if (m_fEnabled)
            m_nFlags.Include(TThreadFlag::tfNeedReconnect);
        // An opener set before the start is kept; the default one is used only when there is none.
        if (m_pPortOpener == nullptr)
            m_pPortOpener = &DevPortOpener();
    }
    m_oThread = std::thread([this] { Execute(); });
}

void TCvtThread::SetEnabled(bool AValue)
{
    {
        // The switch and its reconnect request change together: a connect the thread starts on seeing
        // the converter enabled clears the request, so the converter does not connect a second time.
        TCSLock oLock(m_oCS);
        if (m_fEnabled == AValue)
            return;
        m_fEnabled = AValue;
        m_nTMsgs.Include(TThreadMsg::tmReconnect);
    }
    // The message is already in the mask, and PostThreadMsg would return without setting the event
    // in that case, so UpdateThread is called instead. Switching off takes the same path as
    // switching on.
    UpdateThread();
}

void TCvtThread::SetParams(uint32_t ASpeed, uint8_t AStopBits, uint32_t AProxyAuthKey, bool AUseNormalMode,
                           uint32_t ARequestTO, uint32_t ACheckPortPeriod)
{
    bool fReconnect = false;
    {
        // As in SetEnabled: a connect that reads the new parameters also clears their reconnect request.
        TCSLock oLock(m_oCS);
        m_nRequestTO = ARequestTO;
        m_nCheckPortPeriod = ACheckPortPeriod;
        // The timeout and the port check period are stored without a reconnect. Only these four
        // settings ask for one, and only while the converter is enabled.
        if (ASpeed != m_nSpeed || AStopBits != m_nStopBits || AProxyAuthKey != m_nProxyAuthKey ||
            AUseNormalMode != m_fUseNormalMode) {
            m_nSpeed = ASpeed;
            m_nStopBits = AStopBits;
            m_nProxyAuthKey = AProxyAuthKey;
            m_fUseNormalMode = AUseNormalMode;
            fReconnect = m_fEnabled;
            if (fReconnect)
                m_nTMsgs.Include(TThreadMsg::tmReconnect);
        }
    }
    if (fReconnect)
        UpdateThread();
}

void TCvtThread::SetPeriods(uint32_t ACvtConnectPeriod, uint32_t ACtrScanPeriod)
{
    TCSLock oLock(m_oCS);
    m_nCvtConnectPeriod = ACvtConnectPeriod;
    m_nCtrScanPeriod = ACtrScanPeriod;
}

void TCvtThread::SetRequestTries(int32_t ATries)
{
    TCSLock oLock(m_oCS);
    // At least one try is kept: 0 or a negative number becomes 1.
    m_nRequestTries = std::max<int32_t>(1, ATries);
}

void TCvtThread::SetCtrScanParam(TCtrScanMethod AMethod, TCvtScanDevices ADevs)
{
    bool fPost = false;
    {
        TCSLock oLock(m_oCS);
        if (AMethod == m_nCtrScanMethod && ADevs == m_nScanDevs)
            return;
        m_nCtrScanMethod = AMethod;
        m_nScanDevs = ADevs;
        fPost = m_fEnabled;
    }
    // A scan is asked for only after a real change on an enabled converter.
    if (fPost)
        PostThreadMsg(TThreadMsg::tmScanCtrs);
}

void TCvtThread::SetCtrSearch(bool AValue)
{
    {
        TCSLock oLock(m_oCS);
        if (m_fCtrSearch == AValue)
            return;
        m_fCtrSearch = AValue;
    }
    if (AValue)
        PostThreadMsg(TThreadMsg::tmScanCtrs);
}

// Takes ownership of the command. After Stop it is still queued, but already with E_ABORT, so its
// owner gets it back through ExtractDoneCmd like any other finished command.
void TCvtThread::AddCmd(std::unique_ptr<TCvtCmd> ACmd)
{
    bool fRun;
    {
        TCSLock oLock(m_oCS);
        ACmd->m_pCvt = this;
        fRun = !m_fTerminated.load();
        if (!fRun)
            ACmd->m_nStatus = E_ABORT;
        m_oCmds.push_back(std::move(ACmd));
    }
    if (fRun)
        PostThreadMsg(TThreadMsg::tmExecuteCmd);
}

void TCvtThread::BreakCmd(TCvtCmd* ACmd)
{
    {
        TCSLock oLock(m_oCS);
        HRESULT nPending = E_PENDING;
        // Only a pending command can be aborted. If the thread has stored a result first, the
        // exchange fails and that result stands.
        if (!ACmd->m_nStatus.compare_exchange_strong(nPending, E_ABORT))
            return;
    }
    m_aEvents[0].Set();
    Notify(TCvtNotification::cvtnCmdDone);
}

// Commands stay in the queue with their new status until ExtractDoneCmd takes them. The thread is
// woken whenever the queue is not empty, but the owner is notified only if some command really
// changed.
void TCvtThread::BreakAllCmds()
{
    bool fAny = false;
    {
        TCSLock oLock(m_oCS);
        if (m_oCmds.empty())
            return;
        for (auto& oCmd : m_oCmds) {
            HRESULT nPending = E_PENDING;
            if (oCmd->m_nStatus.compare_exchange_strong(nPending, E_ABORT))
                fAny = true;
        }
    }
    PostThreadMsg(TThreadMsg::tmExecuteCmd);
    if (fAny)
        Notify(TCvtNotification::cvtnCmdDone);
}

QString TCvtThread::GetCmdStatusText(const TCvtCmd* ACmd)
{
    TCSLock oLock(m_oCS);
    return ACmd == m_pCurrCmd ? m_sCmdStatus : QString();
}

uint32_t TCvtThread::CmdStatusChgId()
{
    TCSLock oLock(m_oCS);
    return m_nCmdStatusChgId;
}

// Gives the oldest finished command to the caller, or null when there is none; a caller repeats it
// until null.
std::unique_ptr<TCvtCmd> TCvtThread::ExtractDoneCmd()
{
    TCSLock oLock(m_oCS);
    for (size_t i = 0; i < m_oCmds.size(); ++i) {
        TCvtCmd* p = m_oCmds[i].get();
        // The current command is skipped even when its status is set, because the thread may still
        // be using it: cSetEcPower, for one, sets its result and then goes on to read the state.
        if (p->Pending() || p == m_pCurrCmd)
            continue;
        std::unique_ptr<TCvtCmd> oResult = std::move(m_oCmds[i]);
        m_oCmds.erase(m_oCmds.begin() + ptrdiff_t(i));
        // Keeps the index on the same command after the erase: with a next index of 3, removing
        // entry 1 makes it 2, while removing entry 3 or a later one leaves it alone.
        if (i < m_nNextCmdIdx)
            --m_nNextCmdIdx;
        return oResult;
    }
    return nullptr;
}

// The controller is queued as a plain pointer until the thread takes it, so the caller must keep
// it alive until it has been detached.
void TCvtThread::AttachCtr(TBController* ACtr)
{
    {
        TCSLock oLock(m_oCS);
        m_oNewCtrs.push_back(ACtr);
    }
    PostThreadMsg(TThreadMsg::tmAddCtrs);
}

// Detaches the controllers marked by SetDetachFlag. Returns true once that is done and false if
// the thread has not served the request within ATimeOut; after false the controllers may still be
// in use.
bool TCvtThread::DetachCtrWithFlag(uint32_t ATimeOut)
{
    TEvent oEvent;
    bool fBroken = false;
    bool fInline = false;
    // A stopping thread serves no more messages: let it end first.
    if (m_fTerminated.load() && m_oThread.joinable() && m_oThread.get_id() != std::this_thread::get_id())
        m_oThread.join();
    {
        TCSLock oLock(m_oCS);
        fInline = !m_oThread.joinable();
        if (!fInline) {
            // A long command of a controller being detached would hold the caller until it ends.
            for (auto& oCmd : m_oCmds) {
                // Set anew for every command, because a failed exchange overwrites it with the
                // status it found.
                HRESULT nPending = E_PENDING;
                if (oCmd->m_pCtr != nullptr && oCmd->m_pCtr->m_fDetach &&
                    oCmd->m_nStatus.compare_exchange_strong(nPending, E_ABORT))
                    fBroken = true;
            }
            // Registered before the message is posted, so the thread cannot serve the request
            // without seeing this wait.
            m_oWaits.push_back(&oEvent);
        }
    }
    if (fInline) {
        // No thread serves the message: nothing runs, so the detach is done here.
        DetachCtrs();
        return true;
    }
    if (fBroken)
        Notify(TCvtNotification::cvtnCmdDone);
    PostThreadMsg(TThreadMsg::tmDetachCtrs);
    const bool fServed = oEvent.Wait(ATimeOut);
    TCSLock oLock(m_oCS);
    // The event lives on this stack frame. It must leave the list before the return, above all
    // after a timeout, or the thread could later set an event that is gone.
    m_oWaits.erase(std::remove(m_oWaits.begin(), m_oWaits.end(), &oEvent), m_oWaits.end());
    return fServed;
}

TConnectionStatus TCvtThread::GetConnectionStatus(bool* VAfterError)
{
    TCSLock oLock(m_oCS);
    if (VAfterError != nullptr)
        *VAfterError = m_nFlags.Contains(TThreadFlag::tfAfterConnectError);
    return m_nConnectStatus;
}

TCvtThread::TCvtInfoRec TCvtThread::GetCvtInfo()
{
    TCSLock oLock(m_oCS);
    return m_rCvtInfo;
}

// Reads and clears in one locked step, so a notification that arrives afterwards is kept for the
// next call. Notify stays quiet about a kind still in the set, so the owner has to collect the set
// to be called for that kind again.
TCvtThread::TCvtNotifs TCvtThread::GetNotifications()
{
    TCSLock oLock(m_oCS);
    const TCvtNotifs n = m_nNMsgs;
    m_nNMsgs.Clear();
    return n;
}

int32_t TCvtThread::AttachCtrCount()
{
    TCSLock oLock(m_oCS);
    // Controllers still waiting for the thread to take them are counted too.
    return int32_t(m_oCtrMap.size() + m_oNewCtrs.size());
}

bool TCvtThread::ScanCtrsInit()
{
    return HasFlag(TThreadFlag::tfScanCtrsInit);
}

bool TCvtThread::GetCtrSearchState(int32_t& VCurrAddr, int32_t& VEndAddr)
{
    TCSLock oLock(m_oCS);
    VCurrAddr = m_nScanCtrAddr;
    VEndAddr = m_nScanEndAddr;
    return m_nScanCtrsMode != TScanCtrsMode::scmIdle;
}

bool TCvtThread::GetNextChgAddrMsg(TChangeCtrIdMsg& VMsg)
{
    TCSLock oLock(m_oCS);
    if (m_oChgAdrMsgs.empty())
        return false;
    VMsg = m_oChgAdrMsgs.front();
    m_oChgAdrMsgs.erase(m_oChgAdrMsgs.begin());
    return true;
}

void TCvtThread::Stop(bool ATimeOut)
{
    // Set before the event, so the woken thread already sees it. From here on AddCmd aborts new
    // commands at once.
    m_fTerminated = true;
    m_aEvents[0].Set();
    // ATimeOut chooses whether to wait for the thread, and that wait has no limit. The thread
    // itself is excluded, since joining itself could never finish.
    if (ATimeOut && m_oThread.joinable() && m_oThread.get_id() != std::this_thread::get_id())
        m_oThread.join();
    BreakAllCmds();
}

bool TCvtThread::IsLoggable(TLogLevel ALevel) const
{
    return DebugLog().IsLoggable(ALevel, TLogComponent::lcCvt);
}

void TCvtThread::AddLog(TLogMsgType AMsgType, const QString& AText) const
{
    QString sTag;
    {
        // The tag is copied first so that the lock is not held while the log takes the message.
        TCSLock oLock(m_oCS);
        sTag = m_sLogObjName;
    }
    DebugLog().AddMsg(AMsgType, sTag, AText);
}

uint32_t TCvtThread::RequestTO()
{
    TCSLock oLock(m_oCS);
    return m_nRequestTO;
}

int32_t TCvtThread::RequestTries()
{
    TCSLock oLock(m_oCS);
    return m_nRequestTries;
}

bool TCvtThread::Enabled()
{
    TCSLock oLock(m_oCS);
    return m_fEnabled;
}

bool TCvtThread::CtrSearch()
{
    TCSLock oLock(m_oCS);
    return m_fCtrSearch;
}

bool TCvtThread::Connected()
{
    TCSLock oLock(m_oCS);
    return m_nConnectStatus == TConnectionStatus::csConnected;
}

bool TCvtThread::AdvancedMode()
{
    TCSLock oLock(m_oCS);
    return m_rCvtInfo.nMode == TCvtMode::CvtModeAdvanced;
}

bool TCvtThread::ConnectInit()
{
    return HasFlag(TThreadFlag::tfConnectInit);
}

TCvtModel TCvtThread::Model()
{
    TCSLock oLock(m_oCS);
    return m_rCvtInfo.nModel;
}

int32_t TCvtThread::Sn()
{
    TCSLock oLock(m_oCS);
    return m_rCvtInfo.nSn;
}

void TCvtThread::PostThreadMsg(TThreadMsg AMsg)
{
    // The hook runs outside the lock and also for a message that is already waiting.
    if (m_fnBeforePost)
        m_fnBeforePost(AMsg);
    {
        TCSLock oLock(m_oCS);
        // Equal messages merge: one posted twice before the thread takes it is served once, and
        // the event set by the first post is enough.
        if (m_nTMsgs.Contains(AMsg))
            return;
        m_nTMsgs.Include(AMsg);
    }
    m_aEvents[0].Set();
}

void TCvtThread::Notify(TCvtNotification AKind)
{
    {
        TCSLock oLock(m_oCS);
        if (m_nNMsgs.Contains(AKind))
            return;
        m_nNMsgs.Include(AKind);
    }
    // Called after the lock is released, on whichever thread raised the notification, so the
    // callback may call this object's methods.
    if (FOnNotify)
        FOnNotify(this);
}

TCvtThread::TNotifyEvent TCvtThread::MakePostNotify(const THWnd& hWnd, uint32_t ANotifyMsg, uintptr_t wParam)
{
    // The values are captured by copy, so the callback does not depend on the caller's variables.
    // It only posts a message, which leaves the handling to the window's own thread.
    return [hWnd, ANotifyMsg, wParam](TCvtThread*) { PostMessage(hWnd, ANotifyMsg, wParam, 0); };
}

TCvtThread::TThreadFlags TCvtThread::Flags()
{
    TCSLock oLock(m_oCS);
    return m_nFlags;
}

void TCvtThread::SetFlag(TThreadFlag AFlag, bool AOn)
{
    TCSLock oLock(m_oCS);
    if (AOn)
        m_nFlags.Include(AFlag);
    else
        m_nFlags.Exclude(AFlag);
}

// The answer can be out of date as soon as the lock is released. A test and a change that belong
// together need one lock around both, as in SetEnabled.
bool TCvtThread::HasFlag(TThreadFlag AFlag)
{
    TCSLock oLock(m_oCS);
    return m_nFlags.Contains(AFlag);
}
