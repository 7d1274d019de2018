// The controller scan of a converter thread: polling bus addresses, the advanced converter's list
// and the halving search over serial-number ranges; lost controllers, address reassignment and the
// scan records' setters. Everything here runs on the converter thread; record fields are written
// under the lock.

#include "devices/uConverter.h"

#include "devices/uAdvancedProto.h"

#include "devices/uCvtProto.h"
#include "devices/uDevSettings.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uDateTime.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFileUtils.h"
#include "foundation/uFormat.h"
#include "platform/uTick.h"

#include <QDateTime>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The clock difference of a controller whose clock does not form a valid date: never synced.
constexpr int64_t kClockDiffInvalid = INT64_MIN;
// A controller reporting this bank size is recorded by PollScanStep without being asked for model
// and serial number.
constexpr uint32_t kBankSizeOldCtr = 0x8000;

bool LogSearch(TLogLevel ALevel)
{
    return DebugLog().IsLoggable(ALevel, TLogComponent::lcCtrSearch);
}

} // namespace

// Adds the features that follow from model and firmware to the flags the controller reported. It
// sets flags and clears none, so VFlags must start from the reported value.
void TCvtThread::_CorrectCtrFlags(uint8_t AModelCode, uint16_t AFwVersion, TCtrFlags& VInitFlags, TCtrFlags& VFlags)
{
    if (TCvtProto::SupportCtrOldEmergOpen(AModelCode, AFwVersion))
        VFlags.Include(TCtrFlag::ctrfOldEmergOpen);
    if (TCvtProto::SupportCtrConfig(AModelCode))
        VFlags.Include(TCtrFlag::ctrfConfig);
    if (TCvtProto::SupportCtrElectro(AModelCode, AFwVersion))
        VFlags.Include(TCtrFlag::ctrfElectro);
    if (AModelCode == 0x2F)
        VFlags.Include(TCtrFlag::ctrfTwoBanks);
    // The four flags enter the mask whether or not they were set above. An unset one therefore
    // counts as determined, not as unknown.
    VInitFlags +=
        TCtrFlags{TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfElectro, TCtrFlag::ctrfOldEmergOpen, TCtrFlag::ctrfConfig};
}

// Record setters ------------------------------------------------------------------------------------

bool TCvtThread::SetScanCtrInfo(TScanCtrInfo* AInfo, TCtrModel AModel, uint8_t AModelCode, uint8_t AAddress,
                                int32_t ASn, uint16_t AFwVersion, uint32_t ABankSize, TPassPointType APassPoint,
                                TCtrFlags AInitCtrFlags, TCtrFlags ACtrFlags, bool ANotify)
{
    // Works on a snapshot so that comparing and logging happen without the lock. Records are
    // written on this thread, so the snapshot cannot go stale in between.
    TScanCtrInfo r;
    {
        TCSLock oLock(m_oCS);
        r = *AInfo;
    }
    // Returns false before logging or writing when nothing differs. A scan that finds the same
    // controllers again thus causes no notifications.
    if (r.m_nModel == AModel && r.m_nModelCode == AModelCode && r.m_nAddress == AAddress && r.m_nSn == ASn &&
        r.m_nFwVersion == AFwVersion && r.m_nBankSize == ABankSize && r.m_nPassPoint == APassPoint &&
        r.m_nInitCtrFlags == AInitCtrFlags && r.m_nCtrFlags == ACtrFlags)
        return false;
    if (LogSearch(TLogLevel::llDebug)) {
        const QString sModel = CtrModelToStrEx(AModel, AModelCode);
        if (r.m_nAddress != AAddress)
            AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("! Controller address changed: #%d -> #%d, %s, S/n %d"),
                                               {r.m_nAddress, AAddress, sModel, ASn}));
        if (r.m_nFwVersion != AFwVersion)
            AddLog(TLogMsgType::lmInfo,
                   Format(QStringLiteral("! Controller firmware version changed: #%d, %s, S/n %d, FW %s -> %s"),
                          {AAddress, sModel, ASn, VersionToStr(r.m_nFwVersion), VersionToStr(AFwVersion)}));
        if (r.m_nBankSize != ABankSize)
            AddLog(TLogMsgType::lmInfo,
                   Format(QStringLiteral("! Controller bank size changed: #%d, %s, S/n %d, BankSize %d -> %d"),
                          {AAddress, sModel, ASn, r.m_nBankSize, ABankSize}));
        if (r.m_nCtrFlags != ACtrFlags || r.m_nInitCtrFlags != AInitCtrFlags)
            AddLog(TLogMsgType::lmInfo,
                   Format(QStringLiteral("! Controller flags changed: #%d, %s, S/n %d, Flags 0x%.2x (mask: 0x%.2x) -> "
                                         "0x%.2X (mask: 0x%.2x)"),
                          {AAddress, sModel, ASn, CtrFlagsToInt(r.m_nCtrFlags), CtrFlagsToInt(r.m_nInitCtrFlags),
                           CtrFlagsToInt(ACtrFlags), CtrFlagsToInt(AInitCtrFlags)}));
    }
    // The address is not among the fields written below, because SetCtrAddressInfo is in charge of
    // it. The id comes from the snapshot, taken before the other fields change.
    if (r.m_nAddress != AAddress)
        SetCtrAddressInfo(r.CtrId(), AAddress, false);
    {
        TCSLock oLock(m_oCS);
        AInfo->m_nModel = AModel;
        AInfo->m_nModelCode = AModelCode;
        AInfo->m_nSn = ASn;
        AInfo->m_nFwVersion = AFwVersion;
        AInfo->m_nBankSize = ABankSize;
        AInfo->m_nPassPoint = APassPoint;
        AInfo->m_nInitCtrFlags = AInitCtrFlags;
        AInfo->m_nCtrFlags = ACtrFlags;
    }
    if (ANotify)
        Notify(TCvtNotification::cvtnScanCtrsChanged);
    return true;
}

// Finds the record by id or adds it, and returns true when the record is new or differs. Notifying
// is left to the caller, who can first add further changes, such as event indexes or the clock,
// and then report them together.
bool TCvtThread::SetScanCtrInfoById(uint32_t ACtrId, TCtrModel AModel, uint8_t AModelCode, uint8_t AAddress,
                                    int32_t ASn, uint16_t AFwVersion, uint32_t ABankSize, TPassPointType APassPoint,
                                    TCtrFlags AInitCtrFlags, TCtrFlags ACtrFlags, TScanCtrInfo*& VInfo, bool& VNew)
{
    VInfo = GetScanCtrInfoByCtrId(ACtrId);
    VNew = VInfo == nullptr;
    if (VNew) {
        VInfo = AddScanCtrInfo(ACtrId, AModel, AModelCode, AAddress, ASn, AFwVersion, ABankSize, APassPoint,
                               AInitCtrFlags, ACtrFlags, false);
        return true;
    }
    return SetScanCtrInfo(VInfo, AModel, AModelCode, AAddress, ASn, AFwVersion, ABankSize, APassPoint, AInitCtrFlags,
                          ACtrFlags, false);
}

// A moved write index means that the controller has logged new events, so states read earlier may
// no longer hold. Their valid flags are dropped while the values stay in the record. A record with
// an attached controller is left alone.
void TCvtThread::_ScanCtrEventWrIdxChanged(TScanCtrInfo* AInfo)
{
    if (FindAttachedCtr(AInfo->CtrId()) != nullptr)
        return;
    // With an advanced converter and a controller that supports the extended request, these states
    // are refreshed by SetScanCtrExtAskInfo, so they are kept.
    const bool fKeep = AdvancedMode() && AInfo->m_nCtrFlags.Contains(TCtrFlag::ctrfExtAsk);
    TCSLock oLock(m_oCS);
    if (!fKeep)
        AInfo->m_nFlags -= TSCIFlags{TSCIFlag::scifCtrModeValid, TSCIFlag::scifLockDoorValid, TSCIFlag::scifFireValid,
                                     TSCIFlag::scifSecurityValid, TSCIFlag::scifSensorsValid};
    // The extended answer does not supply alarm and lock power states, so these two lose their
    // validity in either case.
    AInfo->m_nFlags -= TSCIFlags{TSCIFlag::scifAlarmValid, TSCIFlag::scifEcPowerValid};
}

// Stores the event indexes, where -1 stands for an address that could not be converted. Returns
// whether something changed.
bool TCvtThread::SetScanCtrEventIdxs(TScanCtrInfo* AInfo, int16_t AWrIdx, int16_t ARdIdx, bool ANotify)
{
    int16_t nWr, nRd;
    {
        TCSLock oLock(m_oCS);
        nWr = AInfo->m_nWrEvIdx;
        nRd = AInfo->m_nRdEvIdx;
    }
    if (nWr == AWrIdx && nRd == ARdIdx)
        return false;
    // Must run before the new index is stored only in the sense of the comparison above; it takes
    // the lock itself and is therefore called between the two locked blocks.
    if (nWr != AWrIdx)
        _ScanCtrEventWrIdxChanged(AInfo);
    {
        TCSLock oLock(m_oCS);
        AInfo->m_nWrEvIdx = AWrIdx;
        AInfo->m_nRdEvIdx = ARdIdx;
    }
    if (ANotify)
        Notify(TCvtNotification::cvtnScanCtrsChanged);
    return true;
}

// Takes over the result of a clock read: event indexes and the difference in seconds, which is
// positive when the controller is ahead. The return value covers the indexes and the synced state,
// not each second of drift.
bool TCvtThread::SetScanCtrRtcInfo(TScanCtrInfo* AInfo, int16_t AWrIdx, int16_t ARdIdx, int64_t ASecDiff, bool ANotify)
{
    const int64_t nSync = GetDevSettings().m_nSyncClockSec;
    // The invalid marker is tested first because INT64_MIN has no positive counterpart and must
    // not reach llabs. With a limit of 5, differences from -5 to 5 count as synced.
    const bool fSynced = ASecDiff != kClockDiffInvalid && std::llabs(ASecDiff) <= nSync;
    int16_t nWr;
    {
        TCSLock oLock(m_oCS);
        // The tick is stamped before the early return. An unchanged controller would otherwise
        // look overdue and be asked again at once.
        AInfo->m_nRtcAskTick = GetTickCount();
        nWr = AInfo->m_nWrEvIdx;
        if (nWr == AWrIdx && AInfo->m_nRdEvIdx == ARdIdx && AInfo->m_nFlags.Contains(TSCIFlag::scifClockSyncValid) &&
            AInfo->m_nFlags.Contains(TSCIFlag::scifClockSync) == fSynced)
            return false;
    }
    if (nWr != AWrIdx)
        _ScanCtrEventWrIdxChanged(AInfo);
    {
        TCSLock oLock(m_oCS);
        AInfo->m_nWrEvIdx = AWrIdx;
        AInfo->m_nRdEvIdx = ARdIdx;
        // The field holds 8 bits, so the difference is clamped: 500 seconds are stored as 127 and
        // -500 as -128. An invalid clock leaves the old value in place and is recorded below as
        // known and not synced.
        if (ASecDiff != kClockDiffInvalid)
            AInfo->m_nSecDiff = int8_t(std::clamp<int64_t>(ASecDiff, INT8_MIN, INT8_MAX));
        if (fSynced)
            AInfo->m_nFlags.Include(TSCIFlag::scifClockSync);
        else
            AInfo->m_nFlags.Exclude(TSCIFlag::scifClockSync);
        AInfo->m_nFlags.Include(TSCIFlag::scifClockSyncValid);
    }
    if (ANotify)
        Notify(TCvtNotification::cvtnScanCtrsChanged);
    return true;
}

// Merges one extended answer into the record, group by group. A group counts as changed if its
// value differs or was not valid before, so the first answer is reported even when it matches the
// default values.
bool TCvtThread::SetScanCtrExtAskInfo(TScanCtrInfo* AInfo, TCtrMode AMode, int8_t ASecDiff, uint8_t A12V,
                                      uint8_t ATemperature, uint8_t ACR2032, uint8_t AState, bool ANotify)
{
    const bool fSynced = std::abs(int(ASecDiff)) <= GetDevSettings().m_nSyncClockSec;
    bool fChanged = false;
    {
        TCSLock oLock(m_oCS);
        TSCIFlags& f = AInfo->m_nFlags;
        if (AInfo->m_nSecDiff != ASecDiff || f.Contains(TSCIFlag::scifClockSync) != fSynced ||
            !f.Contains(TSCIFlag::scifClockSyncValid)) {
            AInfo->m_nSecDiff = ASecDiff;
            if (fSynced)
                f.Include(TSCIFlag::scifClockSync);
            else
                f.Exclude(TSCIFlag::scifClockSync);
            f.Include(TSCIFlag::scifClockSyncValid);
            fChanged = true;
        }
        if (AInfo->m_nCtrMode != AMode || !f.Contains(TSCIFlag::scifCtrModeValid)) {
            AInfo->m_nCtrMode = AMode;
            f.Include(TSCIFlag::scifCtrModeValid);
            fChanged = true;
        }
        // State byte: bit 2 door locked, bit 7 emergency release (old command), bit 6 fire, bit 3 security.
        const struct
        {
            int nBit;
            TSCIFlag nValid, nValue;
        } aBits[] = {{2, TSCIFlag::scifLockDoorValid, TSCIFlag::scifLockDoor},
                     {7, TSCIFlag::scifOldEmergOpenValid, TSCIFlag::scifOldEmergOpen},
                     {6, TSCIFlag::scifFireValid, TSCIFlag::scifFire},
                     {3, TSCIFlag::scifSecurityValid, TSCIFlag::scifSecurity}};
        // For AState 0x44, bits 6 and 2 are set: fire and door lock become on, while security and
        // emergency release become off, and all four become valid.
        for (const auto& b : aBits) {
            const bool fOn = (AState >> b.nBit & 1) != 0;
            if (f.Contains(b.nValid) && f.Contains(b.nValue) == fOn)
                continue;
            f.Include(b.nValid);
            if (fOn)
                f.Include(b.nValue);
            else
                f.Exclude(b.nValue);
            fChanged = true;
        }
        // The raw state byte is stored with the sensor values. A change in a bit that the table
        // does not cover is therefore reported too.
        if (AInfo->m_n12V != A12V || AInfo->m_nCR2032 != ACR2032 || AInfo->m_nTemperature != ATemperature ||
            AInfo->m_nExtAskState != AState || !f.Contains(TSCIFlag::scifSensorsValid)) {
            AInfo->m_n12V = A12V;
            AInfo->m_nCR2032 = ACR2032;
            AInfo->m_nTemperature = ATemperature;
            AInfo->m_nExtAskState = AState;
            f.Include(TSCIFlag::scifSensorsValid);
            fChanged = true;
        }
        // Stamped after unchanged answers as well, since it marks when the controller was last
        // asked and not when it last changed.
        AInfo->m_nExtAskTick = GetTickCount();
    }
    if (fChanged && ANotify)
        Notify(TCvtNotification::cvtnScanCtrsChanged);
    return fChanged;
}

// The extended answer gives only the seconds of the controller's clock, so the difference is known
// modulo one minute. The previous difference decides which of the candidates is meant.
int8_t TCvtThread::ClockSecToDiff(uint8_t ACtrSec, int8_t APrevDiff)
{
    const int nNowSec = QTime::currentTime().second();
    int nDiff = int8_t(uint8_t(ACtrSec - nNowSec));
    // With the controller at 2, the computer at 58 and a previous difference of 0, the raw result
    // is -56; it is more than 30 away, so 60 is added and the difference is 4. The opposite wrap,
    // 58 against 2, gives 56 and becomes -4.
    if (std::abs(nDiff - APrevDiff) > 30)
        nDiff += nDiff < 0 ? 60 : -60;
    return int8_t(nDiff);
}

// Acts when a controller gets disconnected. Nobody updates its states through the attached object
// from then on, so those the scan cannot refresh itself lose their valid flags.
void TCvtThread::OnCtrConnectChange(TBController* ACtr)
{
    if (ACtr->m_nConnectStatus != TConnectionStatus::csDisconnected)
        return;
    TScanCtrInfo* p = GetScanCtrInfoByCtrId(ACtr->CtrId());
    if (p == nullptr)
        return;
    const bool fAdv = AdvancedMode();
    bool fChanged = false;
    {
        TCSLock oLock(m_oCS);
        const bool fExt = p->m_nCtrFlags.Contains(TCtrFlag::ctrfExtAsk);
        // The walk over an advanced converter's list does not read the clock for the record.
        // Without the extended request, nothing there would renew the clock state and the
        // emergency state.
        if (fAdv && !fExt) {
            p->m_nFlags -= TSCIFlags{TSCIFlag::scifClockSyncValid, TSCIFlag::scifOldEmergOpenValid};
            fChanged = true;
        }
        const TSCIFlags nStates{TSCIFlag::scifCtrModeValid,  TSCIFlag::scifLockDoorValid, TSCIFlag::scifFireValid,
                                TSCIFlag::scifSecurityValid, TSCIFlag::scifAlarmValid,    TSCIFlag::scifEcPowerValid,
                                TSCIFlag::scifSensorsValid};
        // States are kept when the extended request can go on refreshing them. Otherwise a
        // notification is due only if at least one of them was still valid.
        if ((!fAdv || !fExt) && !(p->m_nFlags * nStates).IsEmpty()) {
            p->m_nFlags -= nStates;
            fChanged = true;
        }
    }
    if (fChanged)
        Notify(TCvtNotification::cvtnScanCtrsChanged);
}

// Scanning ---------------------------------------------------------------------------------------

void TCvtThread::ScanStep()
{
    try {
        if (m_nScanCtrsMode == TScanCtrsMode::scmIdle) {
            SetFlag(TThreadFlag::ftNeedScanCtrs, false);
            SetFlag(TThreadFlag::tfNeedCtrAsk, false);
            m_nScanCtrsTick = GetTickCount();
            Notify(TCvtNotification::cvtnScanCtrsBegin);
            const TDevSettings rSet = GetDevSettings();
            QString sMode;
            {
                TCSLock oLock(m_oCS);
                // The converter mode is decided first. Range search needs one of the two Q814
                // models and a scan method of auto or fast; all other cases poll address by
                // address.
                if (m_rCvtInfo.nMode == TCvtMode::CvtModeAdvanced) {
                    m_nScanCtrsMode = TScanCtrsMode::scmAdvScan;
                    sMode = QStringLiteral("AdvScan");
                } else if ((m_rCvtInfo.nModel == TCvtModel::CvtModelQ814 ||
                            m_rCvtInfo.nModel == TCvtModel::CvtModelQ814Vosk) &&
                           (m_nCtrScanMethod == TCtrScanMethod::ctrsmAuto ||
                            m_nCtrScanMethod == TCtrScanMethod::ctrsmFast)) {
                    m_nScanCtrsMode = TScanCtrsMode::scmRangeScan;
                    sMode = QStringLiteral("RangeScan");
                } else {
                    m_nScanCtrsMode = TScanCtrsMode::scmPoolAddrs;
                    sMode = QStringLiteral("PoolAddrs");
                }
                // Every known record starts out marked as deleted, and finding the controller
                // clears the mark. What is still marked when the scan completes is lost.
                for (auto& [nId, oInfo] : m_oScanCtrMap)
                    oInfo->m_fDeleted = true;
                m_nScanCtrAddr = 0;
                m_nScanMinAddr = rSet.m_fReassignAddr1 ? 2 : 1;
                // The end is exclusive: with 31 the last polled address is 30, with 255 it is 254.
                // A minimum of 2 makes a controller on address 1 a candidate for a new address.
                m_nScanEndAddr = rSet.m_fExCtrScan ? 255 : 31;
                m_pReassignSCI = nullptr;
            }
            if (LogSearch(TLogLevel::llDebug))
                AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Start scanning controllers (%s)"), {sMode}));
        }
        switch (m_nScanCtrsMode) {
        case TScanCtrsMode::scmPoolAddrs:
            PollScanStep();
            break;
        case TScanCtrsMode::scmAdvScan:
            AdvScanStep();
            break;
        case TScanCtrsMode::scmRangeScan:
            _DoRangeScanCtrs();
            break;
        default:
            break;
        }
    } catch (...) {
        // The scan must return to idle before the exception goes on; otherwise the next step would
        // continue a scan that was broken off. No records are removed here, since an unfinished
        // scan proves no controller lost.
        EndScan(true);
        throw;
    }
}

// Closes a scan and starts the delay until the next one. If the scan is already idle it does
// nothing, so the end is not announced twice.
void TCvtThread::EndScan(bool AAfterError)
{
    {
        TCSLock oLock(m_oCS);
        if (m_nScanCtrsMode == TScanCtrsMode::scmIdle)
            return;
        m_nScanCtrsMode = TScanCtrsMode::scmIdle;
        m_nScanCtrsTick = GetTickCount();
        StartDelay(m_nCtrScanPeriod);
    }
    if (!AAfterError) {
        // Cleared only after a complete scan. After an error the request for a full scan stays and
        // applies to the next one.
        SetFlag(TThreadFlag::tfFullScanCtrs, false);
        // The init notification goes out once, at the first scan that ends without an error. The
        // flag then suppresses it for later scans.
        if (!HasFlag(TThreadFlag::tfScanCtrsInit)) {
            SetFlag(TThreadFlag::tfScanCtrsInit, true);
            Notify(TCvtNotification::cvtnScanCtrsInit);
        }
    }
    if (LogSearch(TLogLevel::llDebug))
        AddLog(TLogMsgType::lmInfo, AAfterError ? QStringLiteral("End of controller scanning (after error)")
                                                : QStringLiteral("End of controller scanning"));
    Notify(TCvtNotification::cvtnScanCtrsEnd);
}

// Reads clock and event pointers of one controller into its record. False means that the
// controller did not answer, and VChanged is then left as it was.
bool TCvtThread::ReadScanCtrRtc(TScanCtrInfo* AInfo, bool ANotify, bool& VChanged)
{
    uint8_t nAddr, nModelCode;
    TCtrFlags nFlags;
    uint32_t nBankSize;
    {
        TCSLock oLock(m_oCS);
        nAddr = AInfo->m_nAddress;
        nModelCode = AInfo->m_nModelCode;
        nFlags = AInfo->m_nCtrFlags;
        nBankSize = AInfo->m_nBankSize;
    }
    TCtrClock rTime;
    bool fStopped = false;
    uint16_t nWrAddr = 0, nRdAddr = 0;
    TKeyNum rLast;
    if (!TrySendReadRtcParameters(nAddr, TCvtProto::ReadCmdFromModelCode(nModelCode), nFlags, rTime, fStopped, nWrAddr,
                                  nRdAddr, rLast))
        return false;
    TDateTime dt = 0;
    int64_t nDiff = kClockDiffInvalid;
    // A date that cannot be encoded keeps the invalid marker. Date values count days, so the
    // factor 86400 turns the difference into seconds: 0.5 days become 43200.
    if (TryEncodeDateTime(rTime.nYear, rTime.nMonth, rTime.nDay, rTime.nHour, rTime.nMinute, rTime.nSecond, 0, dt))
        nDiff = std::llround((dt - QDateTimeToDateTime(QDateTime::currentDateTime())) * 86400.0);
    // An event takes 8 bytes, so a bank of 0x8000 bytes holds 4096 of them. The limit goes into
    // the address conversion, and an address that fails it is stored as -1.
    const int32_t nMax = int32_t(nBankSize / 8);
    int32_t nWr = -1, nRd = -1;
    if (nMax <= 0 || !TCvtProto::TryEvAddrToIdx(nWrAddr, nMax, nWr))
        nWr = -1;
    if (nMax <= 0 || !TCvtProto::TryEvAddrToIdx(nRdAddr, nMax, nRd))
        nRd = -1;
    VChanged = SetScanCtrRtcInfo(AInfo, int16_t(nWr), int16_t(nRd), nDiff, ANotify);
    return true;
}

// Handles one address per call and leaves the thread free for other work in between. It identifies
// or confirms the controller there, reads its clock when due, or gives a silent address to a
// controller that needs one.
void TCvtThread::PollScanStep()
{
    const TDevSettings rSet = GetDevSettings();
    const uint8_t nAddr = uint8_t(m_nScanCtrAddr);
    TScanCtrInfo* pInfo = GetScanCtrInfoByAddr(nAddr);
    bool fFound = false;
    TCtrModel nModel = TCtrModel::ctrModelUndef;
    uint8_t nModelCode = 0;
    int32_t nSn = -1;
    uint16_t nFw = 0;
    uint32_t nBankSize = 0;
    TPassPointType nPassPoint = TPassPointType::pptUndef;
    TCtrFlags nMask, nFlags;
    // An address that already has a record is not asked again except in a full scan; its values
    // then come from the record in the branch below. Address 0 is not asked at all.
    if (nAddr != 0 && (pInfo == nullptr || HasFlag(TThreadFlag::tfFullScanCtrs))) {
        if (TrySendGetCtrVersion(nAddr, rSet.m_nCtrScanTO,
                                 pInfo != nullptr ? rSet.m_nCtrScanTries2 : rSet.m_nCtrScanTries, nBankSize, nFlags,
                                 nPassPoint)) {
            if (nBankSize == kBankSizeOldCtr) {
                // An old controller that tells nothing more.
                nModel = TCtrModel::ctrmPortan4000;
                nModelCode = 1;
                fFound = true;
            } else {
                uint32_t nSn32 = 0;
                uint8_t nLines = 0;
                bool fBoot = false;
                bool fOk = false;
                // The same address may hold a network controller or an electronic lock, and each
                // needs its own form of the request. The second form is tried if the first brought
                // no answer, and a device type that is switched off is skipped.
                if (m_nScanDevs.Contains(TCvtScanDevice::csdNetController))
                    fOk = TrySendNormGetCtrInfo(nAddr, false, nModelCode, nSn32, nFw, nLines, fBoot);
                if (!fOk && m_nScanDevs.Contains(TCvtScanDevice::csdELock))
                    fOk = TrySendNormGetCtrInfo(nAddr, true, nModelCode, nSn32, nFw, nLines, fBoot);
                if (fOk) {
                    nSn = int32_t(nSn32);
                    nModel = CtrModelCodeToModel(nModelCode, nBankSize);
                    // The answer to the version request gives the basic flags. The default mask
                    // says which of them were determined that way, and the correction adds those
                    // derived from model and firmware.
                    nMask = TCvtThread::DefaultInitCtrFlags();
                    _CorrectCtrFlags(nModelCode, nFw, nMask, nFlags);
                    fFound = true;
                }
            }
        }
    } else if (pInfo != nullptr) {
        TCSLock oLock(m_oCS);
        nModel = pInfo->m_nModel;
        nModelCode = pInfo->m_nModelCode;
        nSn = pInfo->m_nSn;
        nFw = pInfo->m_nFwVersion;
        nBankSize = pInfo->m_nBankSize;
        nPassPoint = pInfo->m_nPassPoint;
        nMask = pInfo->m_nInitCtrFlags;
        nFlags = pInfo->m_nCtrFlags;
        fFound = true;
    }
    if (fFound) {
        uint32_t nId = 0;
        // When no id can be formed with the serial number, the id is built from model code and
        // address, with -1 for the serial number.
        if (!TryMakeCtrId(nModelCode, nSn, nAddr, nId))
            nId = MakeCtrId(nModelCode, -1, nAddr);
        TScanCtrInfo* p = nullptr;
        bool fNew = false;
        // For a controller taken from its own record, the same values are passed back in, so this
        // reports no change.
        bool fChanged =
            SetScanCtrInfoById(nId, nModel, nModelCode, nAddr, nSn, nFw, nBankSize, nPassPoint, nMask, nFlags, p, fNew);
        if (rSet.m_nRtcAskPeriod != INFINITE) {
            SetFlag(TThreadFlag::tfNeedCtrAsk, true);
            uint32_t nTick;
            {
                TCSLock oLock(m_oCS);
                nTick = p->m_nRtcAskTick;
            }
            const uint32_t e = TickDiff(nTick, GetTickCount());
            // A new controller is asked at once, a known one when the period is over. With a
            // period of 5000 ms and 2000 ms elapsed, the delay is the remaining 3000 ms.
            if (fNew || e >= rSet.m_nRtcAskPeriod) {
                StartDelay(rSet.m_nRtcAskPeriod);
                bool fRtc = false;
                if (ReadScanCtrRtc(p, false, fRtc))
                    fChanged = fChanged || fRtc;
            } else {
                StartDelay(rSet.m_nRtcAskPeriod - e);
            }
        }
        // Model data and clock data are reported together, after both have been stored. The
        // attached controller then learns of the record as well.
        if (fChanged || fNew) {
            Notify(TCvtNotification::cvtnScanCtrsChanged);
            PassScanCtrInfoToCtr(p, fNew);
        }
        TCSLock oLock(m_oCS);
        p->m_fDeleted = false;
        // Remembers the first controller found outside the permitted address range. The next
        // silent address within the range is given to it.
        if (m_pReassignSCI == nullptr && (p->m_nAddress < m_nScanMinAddr || p->m_nAddress >= m_nScanEndAddr))
            m_pReassignSCI = p;
    } else if (nAddr != 0 && rSet.m_fReassignAddrs && m_pReassignSCI != nullptr && nAddr >= m_nScanMinAddr) {
        // Nobody answers here: move the waiting controller to this free address.
        TScanCtrInfo* p = m_pReassignSCI;
        uint32_t nId;
        uint8_t nOld, nMc;
        int32_t nPSn;
        {
            TCSLock oLock(m_oCS);
            nId = p->CtrId();
            nOld = p->m_nAddress;
            nMc = p->m_nModelCode;
            nPSn = p->m_nSn;
        }
        // Without a serial number the old bus address is the only way to reach the controller, so
        // its memory is rewritten there. Otherwise the low 16 bits of the serial number select it.
        if (nPSn == -1)
            SendSetCtrAddr(nOld, nAddr, nMc);
        else
            SendSetCtrAddrByTivrelAddr(uint16_t(nPSn), TCvtProto::ELockFromModelCode(nMc), nAddr);
        SetCtrAddressInfo(nId, nAddr, true);
        TCSLock oLock(m_oCS);
        m_pReassignSCI = nullptr;
        // Looks for the next controller to move among those already found in this scan; records
        // still marked as deleted have not answered yet.
        for (TScanCtrInfo* q : m_aScanCtrs)
            if (!q->m_fDeleted && (q->m_nAddress < m_nScanMinAddr || q->m_nAddress >= m_nScanEndAddr)) {
                m_pReassignSCI = q;
                break;
            }
    }
    bool fEnd;
    {
        TCSLock oLock(m_oCS);
        // Advances the address even if nobody answered, and the scan ends when the exclusive limit
        // is reached.
        ++m_nScanCtrAddr;
        fEnd = m_nScanCtrAddr >= m_nScanEndAddr;
    }
    if (!fEnd) {
        StartDelay(0);
        return;
    }
    // Lost records go first. This frees their addresses for the reassignment and clears
    // m_pReassignSCI if it points to one of them.
    RemoveLostCtrs();
    if (m_pReassignSCI != nullptr && rSet.m_fReassignAddrs)
        _ReassignScanCtrs();
    EndScan(false);
}

// Gets in one request what polling collects in several: identity, flags with their mask, and the
// event addresses. Silence and "not found" give false, other failures are raised.
bool TCvtThread::TrySendAdvGetCtrInfo(uint8_t AAddress, uint8_t& VModelCode, uint32_t& VSn, uint16_t& VFwVersion,
                                      uint32_t& VBankSize, TPassPointType& VPassPoint, TCtrFlags& VInitCtrFlags,
                                      TCtrFlags& VCtrFlags, uint16_t& VWrEvAddr, uint16_t& VRdEvAddr)
{
    auto* pAdv = dynamic_cast<TAdvancedProto*>(m_oProt.get());
    if (pAdv == nullptr) {
        m_nLastError = ZR_E_CVTMODE;
        throw ECvtError(m_nLastError);
    }
    pAdv->GetCtrInfo(AAddress, false);
    if (!SendRequest()) {
        if (m_nLastError == ZR_E_CTRNOTFOUND || m_nLastError == ZR_E_NOANSWER)
            return false;
        throw ECvtError(m_nLastError);
    }
    if (!pAdv->DecodeCtrInfo(VModelCode, VSn, VFwVersion, VBankSize, VPassPoint, VInitCtrFlags, VCtrFlags, VWrEvAddr,
                             VRdEvAddr)) {
        m_nLastError = ZR_E_BADANSWER;
        throw ECvtError(m_nLastError);
    }
    return true;
}

// Reads the converter's list of controllers and brings the record of each listed one up to date.
// Marking records beforehand and removing the lost ones afterwards is the caller's part. AFirst
// permits the check of the event addresses.
void TCvtThread::AdvWalkCtrs(bool AFirst)
{
    std::array<uint8_t, 13> aBits{};
    SendAdvGetCtrs(aBits);
    // Bit n of byte k stands for bus address 8 k + n.
    for (int nAddr = 0; nAddr < 13 * 8; ++nAddr) {
        if ((aBits[size_t(nAddr / 8)] >> (nAddr % 8) & 1) == 0)
            continue;
        uint8_t nModelCode = 0;
        uint32_t nSn = 0, nBankSize = 0;
        uint16_t nFw = 0, nWrAddr = 0, nRdAddr = 0;
        TPassPointType nPassPoint = TPassPointType::pptUndef;
        TCtrFlags nMask, nFlags;
        if (!TrySendAdvGetCtrInfo(uint8_t(nAddr), nModelCode, nSn, nFw, nBankSize, nPassPoint, nMask, nFlags, nWrAddr,
                                  nRdAddr))
            continue;
        uint32_t nId = 0;
        if (!TryMakeCtrId(nModelCode, int32_t(nSn), uint8_t(nAddr), nId))
            nId = MakeCtrId(nModelCode, -1, uint8_t(nAddr));
        TScanCtrInfo* p = nullptr;
        bool fNew = false;
        bool fChanged = SetScanCtrInfoById(nId, CtrModelCodeToModel(nModelCode, nBankSize), nModelCode, uint8_t(nAddr),
                                           int32_t(nSn), nFw, nBankSize, nPassPoint, nMask, nFlags, p, fNew);
        // Finds out whether the event addresses in the converter's info answer can be relied on: 0
        // is undecided, 1 usable, 255 unusable. The first controller that allows a decision
        // settles it for the others too.
        if (AFirst && m_nAdv00EvValid == 0) {
            // Events are 8 bytes long, so a true event address is a multiple of 8. A value such as
            // 0x0013 settles the matter without a further request.
            if ((nWrAddr & 7) != 0 || (nRdAddr & 7) != 0) {
                m_nAdv00EvValid = 255;
            } else {
                TCtrClock rTime;
                bool fStopped = false;
                uint16_t nWr2 = 0, nRd2 = 0;
                TKeyNum rLast;
                // The addresses are compared with those read from the controller itself. If it
                // does not answer, the state stays undecided and the next controller is tried.
                if (TrySendReadRtcParameters(uint8_t(nAddr), TCvtProto::ReadCmdFromModelCode(nModelCode), nFlags, rTime,
                                             fStopped, nWr2, nRd2, rLast))
                    m_nAdv00EvValid = nWr2 == nWrAddr && nRd2 == nRdAddr ? 1 : 255;
            }
        }
        if (m_nAdv00EvValid == 1) {
            // The call stands before fChanged in the expression on purpose: the other way round,
            // the short-circuit would skip storing the indexes whenever something else had already
            // changed.
            fChanged = SetScanCtrEventIdxs(p, int16_t(TCvtProto::EvAddrToIdxDef(nWrAddr, -1)),
                                           int16_t(TCvtProto::EvAddrToIdxDef(nRdAddr, -1)), false) ||
                       fChanged;
        }
        if (fChanged || fNew) {
            Notify(TCvtNotification::cvtnScanCtrsChanged);
            PassScanCtrInfoToCtr(p, fNew);
        }
        TCSLock oLock(m_oCS);
        p->m_fDeleted = false;
    }
}

void TCvtThread::AdvScanStep()
{
    AdvWalkCtrs(false);
    RemoveLostCtrs();
    EndScan(false);
}

// A complete walk outside ScanStep, with its own marking of the records. It sends no begin or end
// notifications and removes vanished records without the loss message.
void TCvtThread::_AdvScanCtrs()
{
    {
        TCSLock oLock(m_oCS);
        for (auto& [nId, oInfo] : m_oScanCtrMap)
            oInfo->m_fDeleted = true;
    }
    AdvWalkCtrs(true);
    RemoveScanCtrs(false);
}

void TCvtThread::RemoveLostCtrs()
{
    RemoveScanCtrs(true);
}

// Frees the records that are still marked as deleted. ALost tells a real loss from a quiet
// removal: it enables the log message and is handed on to the attached controller.
void TCvtThread::RemoveScanCtrs(bool ALost)
{
    // The records are collected first, because logging and the attached controller's callback must
    // run without the lock and erasing would disturb the loop over the map.
    std::vector<std::pair<uint32_t, TScanCtrInfo*>> aLost;
    {
        TCSLock oLock(m_oCS);
        for (auto& [nId, oInfo] : m_oScanCtrMap)
            if (oInfo->m_fDeleted)
                aLost.emplace_back(nId, oInfo.get());
    }
    if (aLost.empty())
        return;
    for (auto& [nId, p] : aLost) {
        if (ALost && LogSearch(TLogLevel::llInfo))
            AddLog(TLogMsgType::lmInfo,
                   Format(QStringLiteral("Lost controller: #%d, %s, S/n %d"),
                          {p->m_nAddress, CtrModelToStrEx(p->m_nModel, p->m_nModelCode), p->m_nSn}));
        // The attached controller lets go of the record before it is freed.
        if (TBController* pCtr = FindAttachedCtr(nId))
            pCtr->ClearScanCtrInfo(ALost);
        TCSLock oLock(m_oCS);
        // Both m_pReassignSCI and m_aScanCtrs hold bare pointers to the record, so they are
        // cleared before the map, which owns it, destroys it.
        if (m_pReassignSCI == p)
            m_pReassignSCI = nullptr;
        m_aScanCtrs.erase(std::remove(m_aScanCtrs.begin(), m_aScanCtrs.end(), p), m_aScanCtrs.end());
        m_oScanCtrMap.erase(nId);
    }
    ReindexScanCtrs();
    Notify(TCvtNotification::cvtnScanCtrsChanged);
}

// Resolves what is left after the scan: controllers outside the address range and those sharing an
// address. Returns true if at least one was moved.
bool TCvtThread::_ReassignScanCtrs()
{
    std::vector<std::pair<uint32_t, uint8_t>> aAll; // id, address
    int32_t nMin, nEnd;
    {
        TCSLock oLock(m_oCS);
        for (auto& [nId, oInfo] : m_oScanCtrMap)
            aAll.emplace_back(nId, oInfo->m_nAddress);
        nMin = m_nScanMinAddr;
        nEnd = m_nScanEndAddr;
        m_pReassignSCI = nullptr;
    }
    // Sorting by address puts controllers with the same address next to each other, which the
    // comparison with nPrev relies on.
    std::stable_sort(aAll.begin(), aAll.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<bool> aUsed(256, false);
    for (const auto& [nId, nAddr] : aAll)
        aUsed[nAddr] = true;
    int32_t nCand = nMin;
    int32_t nPrev = -1;
    bool fAny = false;
    for (const auto& [nId, nAddr] : aAll) {
        // The first holder of a permitted address keeps it. With a range from 2 and controllers on
        // 1, 5 and 5, the one on 1 moves to 2, the first 5 stays and the second moves to 3.
        if (nAddr >= nMin && nAddr < nEnd && nAddr != nPrev) {
            nPrev = nAddr;
            continue;
        }
        // Never an address that any scanned controller holds.
        while (nCand < nEnd && aUsed[size_t(nCand)])
            ++nCand;
        // No free address is left, so the remaining controllers keep the ones they have.
        if (nCand >= nEnd)
            break;
        // Model code and serial address are recovered from the id. The bus address would not do
        // here, because two controllers may be listening on it.
        const uint8_t nMc = CtrIdToModelCode(nId);
        SendSetCtrAddrByTivrelAddr(TCvtProto::TivrelAddressFromCtrId(nId), TCvtProto::ELockFromModelCode(nMc),
                                   uint8_t(nCand));
        SetCtrAddressInfo(nId, uint8_t(nCand), true);
        aUsed[size_t(nCand)] = true;
        ++nCand;
        fAny = true;
    }
    return fAny;
}

// Reads the clocks that are due between scans. A period of INFINITE switches this off and clears
// the flag that asks for it.
void TCvtThread::AskCtrs()
{
    const TDevSettings rSet = GetDevSettings();
    if (rSet.m_nRtcAskPeriod == INFINITE) {
        SetFlag(TThreadFlag::tfNeedCtrAsk, false);
        return;
    }
    // The pointers remain usable after the lock is released, because records are removed on this
    // same thread.
    std::vector<TScanCtrInfo*> aAll;
    {
        TCSLock oLock(m_oCS);
        for (auto& [nId, oInfo] : m_oScanCtrMap)
            aAll.push_back(oInfo.get());
    }
    for (TScanCtrInfo* p : aAll) {
        uint32_t nTick;
        {
            TCSLock oLock(m_oCS);
            nTick = p->m_nRtcAskTick;
        }
        const uint32_t e = TickDiff(nTick, GetTickCount());
        if (e < rSet.m_nRtcAskPeriod) {
            StartDelay(rSet.m_nRtcAskPeriod - e);
            continue;
        }
        bool fChanged = false;
        // Here the record setter notifies by itself, unlike in PollScanStep, as there is nothing
        // else to combine the change with.
        if (ReadScanCtrRtc(p, true, fChanged)) {
            if (fChanged)
                PassScanCtrInfoToCtr(p, false);
            StartDelay(rSet.m_nRtcAskPeriod);
        }
    }
}

// The flags that count as determined once a controller has answered the version request. Those
// that depend on model and firmware are missing here and are added to the mask by
// _CorrectCtrFlags.
TCtrFlags TCvtThread::DefaultInitCtrFlags()
{
    return {TCtrFlag::ctrfWiegand, TCtrFlag::ctrfJoin,     TCtrFlag::ctrfX2,
            TCtrFlag::ctrfModes,   TCtrFlag::ctrfDualZone, TCtrFlag::ctrfExtAsk,
            TCtrFlag::ctrfAPB,     TCtrFlag::ctrfBigTime,  TCtrFlag::ctrfDualCard};
}
