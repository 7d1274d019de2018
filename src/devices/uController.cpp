// The controller object: connection, the periodic step, requests from pages and notifications.

#include "devices/uController.h"

#include "devices/uCtrData.h"

#include "devices/uCvtProto.h"
#include "devices/uCvtTexts.h"
#include "devices/uDevPort.h"
#include "devices/uDevSettings.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uDateTime.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFileUtils.h"
#include "foundation/uFormat.h"
#include "platform/uTick.h"

#include <QDateTime>

namespace {

// In milliseconds. While m_fQuickEventPolling is set, ProcessStep uses this instead of the
// configured clock poll period, so polling goes on even when that setting is INFINITE.
constexpr uint32_t kQuickPollPeriod = 500;

} // namespace

// Connect starts from this mask when the converter is not in advanced mode, then lets
// _CorrectCtrFlags adjust it to the model and firmware. In advanced mode the mask comes with the
// controller's answer.
TCtrFlags TController::DefaultInitCtrFlags()
{
    return {TCtrFlag::ctrfWiegand, TCtrFlag::ctrfJoin,     TCtrFlag::ctrfX2,
            TCtrFlag::ctrfModes,   TCtrFlag::ctrfDualZone, TCtrFlag::ctrfExtAsk,
            TCtrFlag::ctrfAPB,     TCtrFlag::ctrfBigTime,  TCtrFlag::ctrfDualCard};
}

TController::TController(TCvtThread* ACvt) : TBController(ACvt) {}

// Page operations ---------------------------------------------------------------------------------

TCtrNotifs TController::GetNotifications()
{
    // Copying and clearing under one lock means a notification raised meanwhile lands either in
    // this result or in the next one. Emptying the set also re-arms Notify, which stays silent for
    // a kind that is still pending.
    TCSLock oLock(m_pCvt->m_oCS);
    const TCtrNotifs n = m_nNMsgs;
    m_nNMsgs.Clear();
    return n;
}

void TController::SetEnabled(bool AValue)
{
    {
        // The switch and its reconnect request change together: a connect the thread starts on seeing
        // the controller enabled clears the request, so the controller does not connect a second time.
        TCSLock oLock(m_pCvt->m_oCS);
        if (m_fEnabled == AValue)
            return;
        m_fEnabled = AValue;
        m_nTMsgs.Include(TThreadMsg::tmReconnect);
    }
    UpdateThread();
}

bool TController::Enabled()
{
    TCSLock oLock(m_pCvt->m_oCS);
    return m_fEnabled;
}

bool TController::GetConnected()
{
    TCSLock oLock(m_pCvt->m_oCS);
    return m_nConnectStatus == TConnectionStatus::csConnected;
}

bool TController::GetInfoLinesInit()
{
    // A count of 0 leaves nothing to load, so it counts as ready. While the count is still -1 (not
    // yet asked), the result is false until some text is stored.
    TCSLock oLock(m_pCvt->m_oCS);
    return m_nInfoLines == 0 || !m_sInfoLines.isEmpty();
}

TConnectionStatus TController::GetConnectionStatus(bool* VAfterError)
{
    TCSLock oLock(m_pCvt->m_oCS);
    if (VAfterError != nullptr)
        *VAfterError = m_nFlags.Contains(TThreadFlag::tfAfterConnectError);
    return m_nConnectStatus;
}

int32_t TController::GetEventCount()
{
    TCSLock oLock(m_pCvt->m_oCS);
    // -1 marks a pointer that is not known, and then there is no count.
    if (m_nEvWrIdx == -1 || m_nEvRdIdx == -1)
        return -1;
    // The pointers run round a ring, so a write index below the read index has wrapped. With a
    // ring of 1024, read 1020 and write 4, the difference of -1016 becomes 8. Equal pointers give
    // 0.
    int32_t n = m_nEvWrIdx - m_nEvRdIdx;
    if (m_nEvWrIdx < m_nEvRdIdx)
        n += RingLength();
    return n;
}

int32_t TController::GetIOCount()
{
    TCSLock oLock(m_pCvt->m_oCS);
    // Wider than GetBankCount: a controller with ctrfDualZone but without ctrfTwoBanks gives 2
    // here and 1 there.
    return m_nCtrFlags.Contains(TCtrFlag::ctrfTwoBanks) || m_nCtrFlags.Contains(TCtrFlag::ctrfDualZone) ? 2 : 1;
}

TKeyNum TController::GetLastKeyNum()
{
    TCSLock oLock(m_pCvt->m_oCS);
    return m_rLastKeyNum;
}

// Requests form a set, not a queue: one that is still pending absorbs its repeats, and the thread
// is not woken again for them.
void TController::PostThreadMsg(TThreadMsg AMsg)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        if (m_nTMsgs.Contains(AMsg))
            return;
        m_nTMsgs.Include(AMsg);
    }
    UpdateThread();
}

// AArg is the on/off half of the request AMsg, and the last call wins. If fire mode is asked on
// and then off before the thread looks, the thread sees only the off. That is why a pending AMsg
// does not end the call early, as it does in PostThreadMsg.
void TController::PostArgMsg(TThreadMsg AMsg, TThreadMsg AArg, bool AOn)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        m_nTMsgs.Include(AMsg);
        if (AOn)
            m_nTMsgs.Include(AArg);
        else
            m_nTMsgs.Exclude(AArg);
    }
    UpdateThread();
}

// Signals the converter once per kind until GetNotifications empties the set. The set is filled
// before the signal goes out, so whoever reacts to it finds the entry there.
void TController::Notify(TCtrNotification ANotification)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        if (m_nNMsgs.Contains(ANotification))
            return;
        m_nNMsgs.Include(ANotification);
    }
    m_pCvt->Notify(TCvtThread::TCvtNotification::cvtnCtrNotify);
}

// Connection --------------------------------------------------------------------------------------

void TController::LowerWait(uint32_t AMs)
{
    m_pCvt->StartDelay(AMs);
}

void TController::SetConnectStatus(TConnectionStatus AStatus)
{
    // Ends here when the status stays as it was, so the log line, the notification and the
    // converter's callback go with real changes only.
    if (!StoreLocked(m_nConnectStatus, AStatus))
        return;
    if (DebugLog().IsLoggable(TLogLevel::llDebug, TLogComponent::lcCtr)) {
        QString s;
        switch (AStatus) {
        case TConnectionStatus::csDisconnected:
            s = QStringLiteral("The controller is disconnected");
            break;
        case TConnectionStatus::csConnected:
            // The text is built from the stored members, so Connect must have called SetCtrInfo
            // before it reports csConnected.
            s = Format(QStringLiteral("The controller is connected: #%d, %s, S/n: %d, FW: %s, BankSize: %d"),
                       {m_nAddress, CtrModelToStrEx(m_nModel, m_nModelCode), CtrIdToSn(m_nCtrId),
                        VersionToStr(m_nFwVersion), m_nBankSize});
            break;
        case TConnectionStatus::csConnecting:
            s = QStringLiteral("Connecting to the controller...");
            break;
        default:
            break;
        }
        if (!s.isEmpty())
            DebugLog().AddMsg(TLogMsgType::lmInfo, m_sLogObjName, s);
    }
    Notify(TCtrNotification::ctrnConnectChanged);
    m_pCvt->OnCtrConnectChange(this);
}

void TController::DoConnect()
{
    try {
        // The controller follows its converter: it drops when the converter is down and connects
        // when the converter is up and the controller is enabled. A converter that is still
        // connecting changes nothing here.
        switch (m_pCvt->GetConnectionStatus()) {
        case TConnectionStatus::csDisconnected:
            Disconnect(false);
            break;
        case TConnectionStatus::csConnected:
            if (Enabled())
                Connect();
            break;
        default:
            break;
        }
    } catch (...) {
        HandleError(std::current_exception());
    }
}

// Identifies the controller, stores its data, then reads clock, pointers, key tops, mode and lock
// times. A failed identification request returns false; a failed clock read throws, so callers
// need HandleError behind them.
bool TController::Connect()
{
    {
        // The requests are cleared before the work starts, so one posted while connecting stays
        // pending and is served in a later step.
        TCSLock oLock(m_pCvt->m_oCS);
        m_nTMsgs.Exclude(TThreadMsg::tmReconnect);
        m_nFlags.Exclude(TThreadFlag::tfNeedReconnect);
    }
    SetConnectStatus(TConnectionStatus::csConnecting);
    struct TFinally
    {
        // Runs on each way out, exceptions included. The tick is the start of the reconnect period
        // ProcessStep counts, so the pause is measured from the end of an attempt. A status still
        // at csConnecting means the attempt did not finish and falls back to csDisconnected.
        TController* p;
        ~TFinally()
        {
            p->m_nConnectTick = GetTickCount();
            if (p->m_nConnectStatus == TConnectionStatus::csConnecting)
                p->SetConnectStatus(TConnectionStatus::csDisconnected);
        }
    } oFinally{this};

    const uint32_t nId = m_nCtrId;
    uint8_t nModelCode = CtrIdToModelCode(nId);
    const bool fELock = TCvtProto::ELockFromModelCode(nModelCode);
    const uint16_t nTivrel = TCvtProto::TivrelAddressFromCtrId(nId);
    {
        TCSLock oLock(m_pCvt->m_oCS);
        // Null when the scan has no record of this controller; Connect then asks the controller
        // itself, and the updates of the scan record are skipped.
        m_pSCI = m_pCvt->GetScanCtrInfoByCtrId(nId);
    }

    uint8_t nAddress = uint8_t(m_nAddress);
    uint16_t nFw = 0;
    uint32_t nBankSize = 0;
    TPassPointType nPassPoint = TPassPointType::pptUndef;
    TCtrFlags nMask, nFlags;
    int32_t nInfoLines = m_nInfoLines;
    uint8_t nLines = 0;
    bool fBoot = false;
    if (m_pCvt->CtrSearch() && m_pSCI != nullptr) {
        {
            // The scan has already read these values, so they are copied together under the lock
            // and need no further requests. Only the number of information lines can be missing,
            // with -1 as its mark.
            TCSLock oLock(m_pCvt->m_oCS);
            nAddress = m_pSCI->m_nAddress;
            nModelCode = m_pSCI->m_nModelCode;
            nFw = m_pSCI->m_nFwVersion;
            nBankSize = m_pSCI->m_nBankSize;
            nPassPoint = m_pSCI->m_nPassPoint;
            nFlags = m_pSCI->m_nCtrFlags;
            nMask = m_pSCI->m_nInitCtrFlags;
        }
        if (nInfoLines == -1) {
            if (!m_pCvt->TrySendGetCtrInfoByTivrelAddr(nTivrel, fELock, nModelCode, nAddress, nFw, nLines, fBoot, 1))
                return false;
            nInfoLines = nLines;
        }
    } else {
        if (!m_pCvt->TrySendGetCtrInfoByTivrelAddr(nTivrel, fELock, nModelCode, nAddress, nFw, nLines, fBoot, 1))
            return false;
        nInfoLines = nLines;
        // Advanced mode delivers bank size, pass point, mask and flags in one answer. nSn, nWr and
        // nRd are only taken in to complete the call; the event pointers used later come from
        // ReadRtc.
        if (m_pCvt->AdvancedMode()) {
            uint32_t nSn = 0;
            uint16_t nWr = 0, nRd = 0;
            if (!m_pCvt->TrySendAdvGetCtrInfo(nAddress, nModelCode, nSn, nFw, nBankSize, nPassPoint, nMask, nFlags, nWr,
                                              nRd))
                return false;
        } else {
            nMask = DefaultInitCtrFlags();
            if (!m_pCvt->TrySendGetCtrVersion(nAddress, m_pCvt->RequestTO(), m_pCvt->RequestTries(), nBankSize, nFlags,
                                              nPassPoint))
                return false;
            TCvtThread::_CorrectCtrFlags(nModelCode, nFw, nMask, nFlags);
        }
    }
    // The model depends on the code and the bank size together, so it is worked out only after
    // both branches have filled them in.
    const TCtrModel nModel = CtrModelCodeToModel(nModelCode, nBankSize);
    {
        TCSLock oLock(m_pCvt->m_oCS);
        // Needed before the first memory read: the probe below, ReadRtc and the lock times all
        // send m_nReadCmd.
        TCvtProto::RWCmdFromModelCode(nModelCode, m_nReadCmd, m_nWriteCmd);
    }

    // Occupancy probe: only controllers with occupancy limits answer a read of these counters.
    const uint8_t* pCnts = nullptr;
    // Unlike the requests above, a failure here does not end the connect; the controller just goes
    // on without the flag.
    if (m_pCvt->TrySendCtrRead(nAddress, m_nReadCmd, 0, 0xD1, 16, 16, pCnts) && pCnts != nullptr) {
        nFlags.Include(TCtrFlag::ctrfAntiCovid);
        SetCvd19Counts(pCnts);
    }
    // The mask gets the flag whatever the probe gave, while nFlags has it only after a successful
    // read.
    nMask.Include(TCtrFlag::ctrfAntiCovid);

    // ReadRtc and the steps after it take address, flags and sizes from the members, so these must
    // be stored first.
    SetCtrInfo(nAddress, nModelCode, nModel, nFw, nBankSize, nPassPoint, nInfoLines, nMask, nFlags, true);

    TCtrClock rTime;
    bool fStopped = false, fEmerg = false;
    int16_t nWr = -1, nRd = -1;
    TKeyNum rLast;
    ReadRtc(rTime, fStopped, nWr, nRd, rLast, fEmerg);
    ApplyRtc(rTime, fStopped, nWr, nRd, rLast, fEmerg, true);

    {
        TCSLock oLock(m_pCvt->m_oCS);
        // Fills the key cache with blank entries, which drops what an earlier connection had read.
        // m_nBankMaxKeys was set by SetCtrInfo just before. The second bank gets a cache only with
        // ctrfTwoBanks and is emptied otherwise.
        m_aBanks[0].m_aKeys.assign(m_nBankMaxKeys, TCtrKey());
        if (m_nCtrFlags.Contains(TCtrFlag::ctrfTwoBanks))
            m_aBanks[1].m_aKeys.assign(m_nBankMaxKeys, TCtrKey());
        else
            m_aBanks[1].m_aKeys.clear();
        // A default is chosen only while no format is set; a format already in place survives a
        // reconnect.
        if (m_nKeyNumFmt == TKeyNumFormat::knfUndef)
            m_nKeyNumFmt =
                m_nCtrFlags.Contains(TCtrFlag::ctrfWiegand) ? TKeyNumFormat::knfEmMarineFa : TKeyNumFormat::knfDallas;
        m_aEvents.assign(size_t(RingLength()), TCtrEvent());
    }

    {
        TCtrData oData(*this);
        const int16_t nTop0 = oData.ReadKeyTopIdx(0);
        // -1 stands for the top of a second bank the controller does not have.
        const int16_t nTop1 = GetBankCount() > 1 ? oData.ReadKeyTopIdx(1) : int16_t(-1);
        oData.SetKeyTopIdxs(nTop0, nTop1);
    }

    if (m_nCtrFlags.Contains(TCtrFlag::ctrfModes)) {
        TCtrMode nMode = TCtrMode::cmInactive;
        uint8_t nAct = 0;
        m_pCvt->SendGetCtrMode(nAddress, nMode, nAct);
        UpdateCtrMode(nMode, true);
    }
    uint16_t nOpen = 0, nCClose = 0, nCOpen = 0;
    bool fBig = false;
    m_pCvt->SendReadLockTimes(nAddress, m_nReadCmd, 0, m_nCtrFlags, nOpen, nCClose, nCOpen, fBig);
    // An opening time of 0 is taken as the locked-door state; any other time clears it.
    UpdateLockDoor(nOpen == 0, true);

    // Comes last, so pages and converter see the controller as connected only once all the values
    // above are in place. An exception before this point leaves it disconnected.
    SetConnectStatus(TConnectionStatus::csConnected);
    m_pCvt->SetLastError(S_OK);
    return true;
}

// Connects on demand for an operation that needs the controller. It does not look at Enabled, so a
// disabled controller is connected too.
bool TController::EnsureConnected()
{
    if (!m_pCvt->CheckConnect())
        return false;
    if (m_nConnectStatus != TConnectionStatus::csConnected)
        return Connect();
    m_pCvt->SetLastError(S_OK);
    return true;
}

void TController::Disconnect(bool AAfterError)
{
    if (m_nConnectStatus == TConnectionStatus::csDisconnected)
        return;
    if (AAfterError) {
        // Stored before the status changes, so a reader that reacts to the notification already
        // gets the right VAfterError from GetConnectionStatus.
        TCSLock oLock(m_pCvt->m_oCS);
        m_nFlags.Include(TThreadFlag::tfAfterConnectError);
    }
    SetConnectStatus(TConnectionStatus::csDisconnected);
}

bool TController::Reconnect()
{
    bool fEnabled;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        m_nFlags.Exclude(TThreadFlag::tfNeedReconnect);
        fEnabled = m_fEnabled;
    }
    // For a disabled controller a reconnect is just a disconnect, and that counts as success. This
    // is how SetEnabled(false) takes effect.
    if (!fEnabled) {
        Disconnect(false);
        return true;
    }
    if (m_nConnectStatus != TConnectionStatus::csDisconnected)
        Disconnect(false);
    return Connect();
}

// Stores the identity and derives key size, key capacity and event cache size from it. Returns
// false without notifying when the compared values are unchanged.
bool TController::SetCtrInfo(uint8_t AAddress, uint8_t AModelCode, TCtrModel AModel, uint16_t AFwVersion,
                             uint32_t ABankSize, TPassPointType APassPoint, int32_t AInfoLines, TCtrFlags AInitFlags,
                             TCtrFlags AFlags, bool AUpdateSCI)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        if (m_nAddress == AAddress && m_nModelCode == AModelCode && m_nModel == AModel && m_nFwVersion == AFwVersion &&
            m_nBankSize == ABankSize && m_nInfoLines == AInfoLines && m_nCtrFlags == AFlags)
            return false;
        m_nAddress = AAddress;
        m_nModelCode = AModelCode;
        m_nModel = AModel;
        // Information lines and build date belong to the firmware they were read from, so another
        // version discards them.
        if (m_nFwVersion != AFwVersion) {
            m_nFwVersion = AFwVersion;
            m_dtFwBuild = 0;
            m_sInfoLines.clear();
        }
        m_nBankSize = ABankSize;
        m_nPassPoint = APassPoint;
        m_nInfoLines = AInfoLines;
        m_nInitCtrFlags = AInitFlags;
        m_nCtrFlags = AFlags;
        m_nKeySize = AFlags.Contains(TCtrFlag::ctrfX2) ? 4 : 8;
        // Keys take 4 or 8 bytes each in what the bank has beyond 192. A bank of 8192 holds 8000 /
        // 8 = 1000 keys, or 2000 with ctrfX2. The test keeps the unsigned subtraction from
        // wrapping for a bank of 192 or less.
        m_nBankMaxKeys = ABankSize > 192 ? (ABankSize - 192) / m_nKeySize : 0;
        m_aEvents.resize(size_t(ABankSize / 8));
    }
    Notify(TCtrNotification::ctrnCtrInfoChanged);
    // The result only sets m_fNotifySCI; ProcessStep sends the notice later, so several changes to
    // the record in one step lead to a single cvtnScanCtrsChanged.
    if (AUpdateSCI && m_pSCI != nullptr &&
        m_pCvt->SetScanCtrInfo(m_pSCI, AModel, AModelCode, AAddress, CtrIdToSn(m_nCtrId), AFwVersion, ABankSize,
                               APassPoint, AInitFlags, AFlags, false))
        m_fNotifySCI = true;
    return true;
}

int32_t TController::GetBankCount() const
{
    return m_nCtrFlags.Contains(TCtrFlag::ctrfTwoBanks) ? 2 : 1;
}

// Links the controller to its scan record and takes over address, sensor values and event
// pointers. A reconnect is only flagged here, for an enabled and disconnected controller;
// ProcessStep carries it out.
void TController::SetScanCtrInfo(TScanCtrInfo* AInfo, bool AReconnect)
{
    uint8_t nAddr;
    int16_t nWr, nRd;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        m_pSCI = AInfo;
        nAddr = AInfo->m_nAddress;
        nWr = AInfo->m_nWrEvIdx;
        nRd = AInfo->m_nRdEvIdx;
        if (AReconnect && m_fEnabled && m_nConnectStatus == TConnectionStatus::csDisconnected)
            m_nFlags.Include(TThreadFlag::tfNeedReconnect);
    }
    if (nAddr != m_nAddress)
        SetAddress(nAddr);
    // Works on a copy, so the lock is not held while the values are applied and notifications go
    // out.
    TScanCtrInfo r;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        r = *AInfo;
    }
    if (r.m_nFlags.Contains(TSCIFlag::scifSensorsValid))
        TCtrData(*this).ApplyExtAsk(r.m_nCtrMode, r.m_nSecDiff, r.m_n12V, r.m_nTemperature, r.m_nCR2032,
                                    r.m_nExtAskState, false);
    // The pointers came from the record itself, so false keeps them from being written back to it.
    SetEventIdxs(nWr, nRd, false);
}

// The link is cut before the disconnect, so nothing triggered by the status change goes to the old
// record. With controller search on, ProcessStep then makes no attempts of its own until
// SetScanCtrInfo links a record again.
void TController::ClearScanCtrInfo(bool ALost)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        m_pSCI = nullptr;
    }
    m_fNotifySCI = false;
    Disconnect(ALost);
}

bool TController::SetAddress(int32_t AAddress)
{
    const bool fChanged = TBController::SetAddress(AAddress);
    if (fChanged)
        Notify(TCtrNotification::ctrnAddressChanged);
    return fChanged;
}

void TController::HandleError(std::exception_ptr AError)
{
    bool fPortError = false;
    try {
        // Rethrown only to sort it by type: an abort ends quietly and leaves the connection as it
        // is, a port error also takes the converter down, and everything else drops just this
        // controller.
        std::rethrow_exception(AError);
    } catch (const EAbort&) {
        return;
    } catch (const EDevPortError&) {
        fPortError = true;
    } catch (...) {
    }
    if (DebugLog().IsLoggable(TLogLevel::llError, TLogComponent::lcCtr))
        DebugLog().AddMsg(TLogMsgType::lmError, m_sLogObjName, ExceptionMessage(AError));
    Disconnect(true);
    // Asks for a step after the reconnect period, when ProcessStep may try again.
    LowerWait(GetDevSettings().m_nCtrReconnectPeriod);
    if (fPortError)
        m_pCvt->DoDisconnect(true);
}

// The periodic step -------------------------------------------------------------------------------

void TController::ProcessStep()
{
    try {
        bool fMsgs;
        {
            TCSLock oLock(m_pCvt->m_oCS);
            fMsgs = !m_nTMsgs.IsEmpty();
        }
        if (fMsgs)
            ProcessThreadMsgs();
        // Stands before the Enabled test because Reconnect is also what disconnects a controller
        // that has just been disabled.
        if (m_nFlags.Contains(TThreadFlag::tfNeedReconnect))
            Reconnect();
        if (!Enabled())
            return;
        const TDevSettings rSet = GetDevSettings();
        const uint32_t nNow = GetTickCount();
        if (m_nConnectStatus == TConnectionStatus::csConnected) {
            TCtrData oData(*this);
            // Waiting events go first: as long as this returns true, the step ends with no delay
            // and the polls below are put off.
            if (oData.StepReadEvents()) {
                LowerWait(0);
                return;
            }
            const uint32_t nRtcPeriod = m_fQuickEventPolling ? kQuickPollPeriod : rSet.m_nRtcAskPeriod;
            if (nRtcPeriod != INFINITE) {
                // With a period of 500 and 120 ms gone since the last answer, the step asks to be
                // called again in 380 ms. Once the period is over, the flag is set and a full
                // period is requested.
                const uint32_t e = TickDiff(m_nRtcAskTick, nNow);
                if (e < nRtcPeriod) {
                    LowerWait(nRtcPeriod - e);
                } else {
                    m_nFlags.Include(TThreadFlag::tfNeedRtcAsk);
                    LowerWait(nRtcPeriod);
                }
            }
            // Tested outside the period check, so a request flagged elsewhere is served even when
            // regular polling is switched off.
            if (m_nFlags.Contains(TThreadFlag::tfNeedRtcAsk))
                RtcAsk();
            if (m_nCtrFlags.Contains(TCtrFlag::ctrfExtAsk) && rSet.m_nExtAskPeriod != INFINITE) {
                // The tick is read anew because the clock request above may have taken a while.
                const uint32_t e = TickDiff(m_nExtAskTick, GetTickCount());
                if (e < rSet.m_nExtAskPeriod) {
                    LowerWait(rSet.m_nExtAskPeriod - e);
                } else {
                    m_nFlags.Include(TThreadFlag::tfNeedExtAsk);
                    LowerWait(rSet.m_nExtAskPeriod);
                }
                if (m_nFlags.Contains(TThreadFlag::tfNeedExtAsk))
                    oData.ExtAsk();
            }
            if (m_nFlags.Contains(TThreadFlag::tfNeedSyncClock))
                oData.SyncClock();
            if (m_nFlags.Contains(TThreadFlag::tfNeedCheckFS))
                oData.CheckFireSecurity();
            if (m_pSCI != nullptr && m_fNotifySCI) {
                m_fNotifySCI = false;
                m_pCvt->Notify(TCvtThread::TCvtNotification::cvtnScanCtrsChanged);
            }
        } else {
            // With search on, only a controller the scan has found is tried; linking a record
            // through SetScanCtrInfo starts the connect.
            if (m_pCvt->CtrSearch() && m_pSCI == nullptr)
                return;
            if (rSet.m_nCtrReconnectPeriod != INFINITE) {
                const uint32_t e = TickDiff(m_nConnectTick, nNow);
                if (e < rSet.m_nCtrReconnectPeriod) {
                    LowerWait(rSet.m_nCtrReconnectPeriod - e);
                } else if (Connect()) {
                    // Connected: the next step should follow at once to begin with events and
                    // polls.
                    LowerWait(0);
                } else {
                    LowerWait(rSet.m_nCtrReconnectPeriod);
                }
            }
        }
    } catch (...) {
        HandleError(std::current_exception());
    }
}

void TController::ProcessThreadMsgs()
{
    TThreadMsgs n;
    {
        // Taken out as a whole, so the requests run without the lock and new ones collect for the
        // next step. If one throws, those after it in this set are gone.
        TCSLock oLock(m_pCvt->m_oCS);
        n = m_nTMsgs;
        m_nTMsgs.Clear();
    }
    // Handled before the connection test, since a reconnect is wanted most when the controller is
    // disconnected.
    if (n.Contains(TThreadMsg::tmReconnect))
        m_nFlags.Include(TThreadFlag::tfNeedReconnect);
    // Requests that find the controller disconnected are dropped, not kept for later.
    if (m_nConnectStatus != TConnectionStatus::csConnected)
        return;
    TCtrData oData(*this);
    if (n.Contains(TThreadMsg::tmReadInfoLines))
        ReadInfoLines();
    if (n.Contains(TThreadMsg::tmReadCntCvd19))
        oData.ReadCvd19Counts();
    if (n.Contains(TThreadMsg::tmOpenDoor))
        m_pCvt->SendOpenDoor(uint8_t(m_nAddress), n.Contains(TThreadMsg::tmOpenDoorExit));
    if (n.Contains(TThreadMsg::tmSetFireMode))
        oData.SetFireMode(n.Contains(TThreadMsg::tmSetFireModeOn));
    if (n.Contains(TThreadMsg::tmSetSecurityMode))
        oData.SetSecurityMode(n.Contains(TThreadMsg::tmSetSecurityModeOn));
    if (n.Contains(TThreadMsg::tmSetAlarmMode))
        oData.SetAlarmMode(n.Contains(TThreadMsg::tmSetAlarmModeOn));
    if (m_nCtrFlags.Contains(TCtrFlag::ctrfElectro)) {
        // The power change reads the state afterwards.
        if (n.Contains(TThreadMsg::tmSetEcPower))
            oData.SetEcPower(n.Contains(TThreadMsg::tmSetEcPowerOn));
        else if (n.Contains(TThreadMsg::tmGetEcState))
            oData.GetEcState();
    }
    if (n.Contains(TThreadMsg::tmSyncCtrClock))
        oData.SyncClock();
}

// The clock-and-pointer poll ----------------------------------------------------------------------

void TController::ReadRtc(TCtrClock& VTime, bool& VStopped, int16_t& VWrIdx, int16_t& VRdIdx, TKeyNum& VLastNum,
                          bool& VEmergOpen)
{
    uint16_t nWrAddr = 0, nRdAddr = 0;
    // A failed read becomes an exception, which ends in HandleError and a disconnect.
    if (!m_pCvt->TrySendReadRtcParameters(uint8_t(m_nAddress), m_nReadCmd, m_nCtrFlags, VTime, VStopped, nWrAddr,
                                          nRdAddr, VLastNum, &VEmergOpen))
        throw ECvtError(m_pCvt->LastError());
    const int32_t nMax = RingLength();
    // The controller gives memory addresses, which become ring indexes here. An address that does
    // not convert yields -1, independently of the other pointer. Each event spans 8 addresses, so
    // the log shows a ring of 1024 as 0x2000.
    int32_t nWr = -1, nRd = -1;
    if (!TCvtProto::TryEvAddrToIdx(nWrAddr, nMax, nWr))
        nWr = -1;
    if (!TCvtProto::TryEvAddrToIdx(nRdAddr, nMax, nRd))
        nRd = -1;
    VWrIdx = int16_t(nWr);
    VRdIdx = int16_t(nRd);
    if ((nWr == -1 || nRd == -1) && DebugLog().IsLoggable(TLogLevel::llWarning, TLogComponent::lcCtr))
        DebugLog().AddMsg(TLogMsgType::lmWarning, m_sLogObjName,
                          Format(QStringLiteral("Incorrect event pointers: W: 0x%.4X, R: 0x%.4X, Max: 0x%.4X (%d)"),
                                 {nWrAddr, nRdAddr, nMax * 8, nMax}));
}

// Shared by Connect and RtcAsk. Restarting the tick here makes the first poll after a connect wait
// a full period. The scan record is updated last because it is given the members, not the
// arguments.
void TController::ApplyRtc(const TCtrClock& ATime, bool AStopped, int16_t AWrIdx, int16_t ARdIdx,
                           const TKeyNum& ALastNum, bool AEmergOpen, bool AUpdateSCI)
{
    m_nRtcAskTick = GetTickCount();
    m_nFlags.Exclude(TThreadFlag::tfNeedRtcAsk);
    const TSystemTime rClock{
        uint16_t(ATime.nYear), uint16_t(ATime.nMonth),  uint16_t(ATime.nDayOfWeek), uint16_t(ATime.nDay),
        uint16_t(ATime.nHour), uint16_t(ATime.nMinute), uint16_t(ATime.nSecond),    0};
    TCtrData(*this).SetClock(rClock, AStopped, QDateTimeToDateTime(QDateTime::currentDateTime()));
    SetEventIdxs(AWrIdx, ARdIdx, true);
    SetLastKeyNum(ALastNum);
    UpdateOldEmergOpen(AEmergOpen, true);
    if (AUpdateSCI && m_pSCI != nullptr &&
        m_pCvt->SetScanCtrRtcInfo(m_pSCI, m_nEvWrIdx, m_nEvRdIdx, m_nClockDiff, false))
        m_fNotifySCI = true;
}

void TController::RtcAsk()
{
    TCtrClock rTime;
    bool fStopped = false, fEmerg = false;
    int16_t nWr = -1, nRd = -1;
    TKeyNum rLast;
    ReadRtc(rTime, fStopped, nWr, nRd, rLast, fEmerg);
    ApplyRtc(rTime, fStopped, nWr, nRd, rLast, fEmerg, true);
    // Repair is tried only in the periodic poll and only if the setting allows it. The record is
    // updated after it, so it gets the pointers as they stand then.
    if ((m_nEvWrIdx == -1 || m_nEvRdIdx == -1) && GetDevSettings().m_fFixEventPtrs)
        TCtrData(*this).CorrectEventIdxs();
    if (TScanCtrInfo* p = m_pCvt->GetScanCtrInfoByCtrId(m_nCtrId))
        m_pCvt->SetScanCtrRtcInfo(p, m_nEvWrIdx, m_nEvRdIdx, m_nClockDiff, true);
}

// Cached values ------------------------------------------------------------------------------------

bool TController::SetLastKeyNum(const TKeyNum& ANum)
{
    // The pattern of the cached values below: store under the lock, stop if nothing changed, then
    // notify without the lock and pass the change on to the scan record where there is one.
    if (!StoreLocked(m_rLastKeyNum, ANum))
        return false;
    Notify(TCtrNotification::ctrnLastKeyNum);
    return true;
}

bool TController::SetEventIdxs(int16_t AWrIdx, int16_t ARdIdx, bool AUpdateSCI)
{
    if (!TCtrData(*this).SetEventIdxs(AWrIdx, ARdIdx, AUpdateSCI))
        return false;
    if (AUpdateSCI && m_pSCI != nullptr && m_pCvt->SetScanCtrEventIdxs(m_pSCI, AWrIdx, ARdIdx, false))
        m_fNotifySCI = true;
    return true;
}

bool TController::UpdateCtrMode(TCtrMode AMode, bool AUpdateSCI)
{
    if (!StoreLocked(m_nCtrMode, AMode))
        return false;
    Notify(TCtrNotification::ctrnCtrModeChanged);
    if (AUpdateSCI && m_pSCI != nullptr && m_pCvt->SetScanCtrModeInfo(m_pSCI, AMode, false))
        m_fNotifySCI = true;
    return true;
}

bool TController::UpdateOldEmergOpen(bool AOn, bool AUpdateSCI)
{
    if (!StoreLocked(m_fOldEmergOpen, AOn))
        return false;
    Notify(TCtrNotification::ctrnOldEmergOpenChanged);
    if (AUpdateSCI && m_pSCI != nullptr && m_pCvt->SetScanCtrOldEmergOpenInfo(m_pSCI, AOn, false))
        m_fNotifySCI = true;
    return true;
}

bool TController::UpdateLockDoor(bool AOn, bool AUpdateSCI)
{
    if (!StoreLocked(m_fLockDoor, AOn))
        return false;
    Notify(TCtrNotification::ctrnLockDoorChanged);
    if (AUpdateSCI && m_pSCI != nullptr && m_pCvt->SetScanCtrLockDoorInfo(m_pSCI, AOn, false))
        m_fNotifySCI = true;
    return true;
}

bool TController::UpdateEcState(uint8_t AState, uint8_t AConfig, uint8_t ADelay, bool AUpdateSCI)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        // Stamped even when nothing changed, so it tells when the state was last received, not
        // when it last changed.
        m_dtEcStateTime = QDateTimeToDateTime(QDateTime::currentDateTime());
        if (m_nEcState == AState && m_nEcConfig == AConfig && m_nDelaySec == ADelay)
            return false;
        m_nEcState = AState;
        m_nEcConfig = AConfig;
        m_nDelaySec = ADelay;
    }
    Notify(TCtrNotification::ctrnEcStateChanged);
    // The record keeps only bit 0 of the state as power: 5 gives on, 4 gives off.
    if (AUpdateSCI && m_pSCI != nullptr && m_pCvt->SetScanCtrEcPowerInfo(m_pSCI, (AState & 1) != 0, false))
        m_fNotifySCI = true;
    return true;
}

// AData16 must point to at least 16 bytes. Null is not tested here, so the caller has to rule it
// out, as Connect does.
void TController::SetCvd19Counts(const uint8_t* AData16)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        if (std::equal(m_aCvd19Cnts.begin(), m_aCvd19Cnts.end(), AData16))
            return;
        std::copy(AData16, AData16 + 16, m_aCvd19Cnts.begin());
    }
    Notify(TCtrNotification::ctrnCntCvd19Changed);
}

// Information lines -------------------------------------------------------------------------------

void TController::ReadInfoLines()
{
    QString sText;
    const uint16_t nTivrel = TCvtProto::TivrelAddressFromCtrId(m_nCtrId);
    const bool fELock = TCvtProto::ELockFromModelCode(m_nModelCode);
    // Lines are numbered from 1; with a count of 0 or -1 the text stays empty. Each line gets its
    // own line end, which SetInfoLines relies on to find the last one.
    for (int32_t n = 1; n <= m_nInfoLines; ++n) {
        QString sLine;
        m_pCvt->SendGetCtrInfoLine(nTivrel, fELock, uint8_t(n), sLine);
        sText += sLine + QStringLiteral("\r\n");
    }
    SetInfoLines(sText);
    // Sent once, after the first complete read, even if there was no line to load.
    if (!m_nFlags.Contains(TThreadFlag::tfInfoLinesInit)) {
        m_nFlags.Include(TThreadFlag::tfInfoLinesInit);
        Notify(TCtrNotification::ctrnInfoLinesInit);
    }
}

void TController::SetInfoLines(const QString& AText)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        if (AText == m_sInfoLines)
            return;
        m_sInfoLines = AText;
        TDateTime dt = 0;
        // Finds the start of the last line by skipping the line end that closes the text. In
        // "A\r\nB\r\n" the search starts at index 4, finds the break at 2 and leaves "B\r\n" to
        // parse as the build date. The size test avoids a negative start, which QString counts
        // from the end. A single line has no earlier break, so its date stays 0.
        const qsizetype nLf = AText.size() >= 2 ? AText.lastIndexOf(QLatin1Char('\n'), AText.size() - 2) : -1;
        if (nLf >= 0 && !ParseCtrBuildDate(AText.mid(nLf + 1), dt))
            dt = 0;
        m_dtFwBuild = nLf >= 0 ? dt : 0;
    }
    Notify(TCtrNotification::ctrnInfoLinesChanged);
}
