// The controller tab's synchronisation of the record with the controller: lock times, time zones, key
// cells and occupancy limits prepared from the live controller object's items, one parameter command
// per group carrying them, and the record brought up to date from the items its completion carries
// back as the controller confirmed them.
//
// An item the controller confirmed keeps its mode and status until it is prepared again, so the done
// handler of a command that served only some items of a group applies only those (the item bits it
// was started with): otherwise a value read long ago would overwrite what the operator has changed in
// the record since. A done handler holds the record's bracket with the document's: the record's
// observers are called once, and never under the converter's lock.
#include "controller_work/uCtrKeyMerge.h"
#include "controller_work/uCtrKeySync.h"
#include "controller_work/uCtrTabWork.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrInfo.h"

#include <algorithm>
#include <span>

namespace {

constexpr uint32_t kSyncRemoveMark = dkmDelete;
constexpr uint32_t kLockTimeUnitMs = 100;
// Item bits of a lock-time command: bit 3 d + j for lock time j of door d.
constexpr uint32_t kAllItems = ~0u;
uint32_t LockTimeBit(int ADoor, int AIdx)
{
    return 1u << (3 * ADoor + AIdx);
}
// Item bits of a time-zone command: bit 7 s + z for zone z of schedule s, bits 14 and 15 the mode zones.
uint32_t ZoneBit(TTzListId AList, int AIdx)
{
    switch (AList) {
    case TTzListId::TzListIdOut:
        return 1u << (7 + AIdx);
    case TTzListId::TzListIdMode:
        return 1u << (14 + AIdx);
    default:
        return 1u << AIdx;
    }
}

constexpr uint32_t SyncGroupBit(TCtrParamKind AKind)
{
    return ParamGroupBit(AKind);
}
constexpr uint32_t kLockTimesGroup = SyncGroupBit(TCtrParamKind::ctrpLockTimes);
constexpr uint32_t kTimeZonesGroup = SyncGroupBit(TCtrParamKind::ctrpTimeZones);
constexpr uint32_t kKeysGroup = SyncGroupBit(TCtrParamKind::ctrpKeys);
constexpr uint32_t kCvd19Group = SyncGroupBit(TCtrParamKind::ctrpCvd19Maxs);

template <class T> void MarkItemPending(T& AItem, TCtrSyncMode AMode)
{
    AItem.m_nSyncMode = AMode;
    AItem.m_nSyncStatus = TCtrSyncStatus::ssPending;
}

TCtrSyncMode ItemSyncMode(bool ASave)
{
    return ASave ? TCtrSyncMode::smWrite : TCtrSyncMode::smRead;
}

template <class T> bool Confirmed(const T& AItem)
{
    return AItem.m_nSyncStatus == TCtrSyncStatus::ssSucc && AItem.m_nSyncMode != TCtrSyncMode::smNone;
}

// The zones of one list in the controller object: a door's schedule or the two mode zones.
std::span<TCtrTimeZone> ListZones(TCtrParamItems& AItems, TTzListId AList)
{
    switch (AList) {
    case TTzListId::TzListIdOut:
        return AItems.aBanks[1].m_aTimeZones;
    case TTzListId::TzListIdMode:
        return AItems.aModeTZs;
    default:
        return AItems.aBanks[0].m_aTimeZones;
    }
}

std::array<std::vector<TCtrKey>, 2> KeyCellsOf(const TCtrParamItems& AItems)
{
    return {AItems.aBanks[0].m_aKeys, AItems.aBanks[1].m_aKeys};
}

const TDbTimeZone* RecordZone(const TCtrInfo& ACtrI, TTzListId AList, int AIdx)
{
    if (AList == TTzListId::TzListIdMode)
        return &ACtrI.m_aModeTzs[size_t(AIdx)];
    const TCtrIO* pIO = ACtrI.m_aIOs[AList == TTzListId::TzListIdOut ? 1 : 0].get();
    return pIO != nullptr ? &pIO->m_aTimeZones[size_t(AIdx)] : nullptr;
}

bool RecordZoneSync(const TCtrInfo& ACtrI, TTzListId AList, int AIdx)
{
    if (AList == TTzListId::TzListIdMode)
        return (ACtrI.m_nModeTzSync >> AIdx & 1) != 0;
    const TCtrIO* pIO = ACtrI.m_aIOs[AList == TTzListId::TzListIdOut ? 1 : 0].get();
    return pIO != nullptr && (pIO->m_nTzSync >> AIdx & 1) != 0;
}

// Writing copies the record's zone into the item; reading only marks it.
void PrepareZone(TCtrTimeZone& AItem, const TDbTimeZone* AZone, bool ASave)
{
    if (ASave && AZone != nullptr)
        AZone->CopyTo(AItem);
    MarkItemPending(AItem, ItemSyncMode(ASave));
}

void StoreZone(TCtrInfo& ACtrI, int ASchedule, int AIdx, const TDbTimeZone& A, bool ASync)
{
    ACtrI.SetTz(uint8_t(ASchedule), AIdx, A.m_fEnabled, A.m_nBeginHour, A.m_nBeginMinute, A.m_nEndHour, A.m_nEndMinute,
                A.m_nDows, false, ASync);
}

void StoreModeZone(TCtrInfo& ACtrI, int AIdx, const TDbTimeZone& A)
{
    ACtrI.SetModeTz(AIdx, A.m_fEnabled, A.m_nBeginHour, A.m_nBeginMinute, A.m_nEndHour, A.m_nEndMinute, A.m_nDows,
                    A.m_nCtrMode, false, true);
}

// A confirmed zone into the record: a read takes the controller's values, a write counts when the
// record still holds what was written.
template <class FStore> void ApplyZone(const TCtrTimeZone& AItem, const TDbTimeZone& ARecord, bool AMode, FStore AStore)
{
    if (!Confirmed(AItem))
        return;
    if (AItem.m_nSyncMode == TCtrSyncMode::smRead) {
        TDbTimeZone t = ARecord;
        t.Assign(AItem);
        AStore(t);
    } else if (ARecord.SameTimeZone(AItem, AMode)) {
        AStore(ARecord);
    }
}

// The end of every key step, also of one that raised: the removal marks go and the record's key sync
// flag is recomputed.
void FinishKeyStep(TCtrInfo& ACtrI)
{
    ACtrI.m_oCardsDump->m_oKeys.ModifyAllKeyFlags(0, kSyncRemoveMark);
    ACtrI.UpdateCardsSyncFlag();
}

} // namespace

// ---- starters ------------------------------------------------------------------------------------------

TCvtAppCmd* TCtrTabWork::StartParamsCmd(bool AWrite, uint32_t AGroups, TCmdDone AOnCmdDone, bool ASkipSuccMsg,
                                        const TCtrParamItems* AItems)
{
    return Live().StartParams(AWrite, AGroups, AItems, std::move(AOnCmdDone), ASkipSuccMsg);
}

TCvtAppCmd* TCtrTabWork::StartHandleParamsCmd(bool AWrite, uint32_t AGroups, const TCtrParamItems* AItems,
                                              TCmdDone AOnCmdDone, bool ASkipSuccMsg)
{
    return StartCmd(
        [&](TCvtAppCmd* C) {
            TCtrParamItems rItems = AItems != nullptr ? *AItems : Link().ParamItems(AGroups);
            if (AWrite)
                C->StartWriteCtrParams(m_oCtrH, AGroups, std::move(rItems));
            else
                C->StartReadCtrParams(m_oCtrH, AGroups, std::move(rItems));
        },
        std::move(AOnCmdDone), ASkipSuccMsg);
}

void TCtrTabWork::SyncLockTimes(bool AWrite)
{
    StartSyncLockTimes(AWrite, kAllItems);
}

void TCtrTabWork::StartSyncLockTimes(bool AWrite, uint32_t AItems, const TCtrParamItems* AValues)
{
    StartParamsCmd(
        AWrite, SyncGroupBit(TCtrParamKind::ctrpLockTimes),
        [this, AItems](TCvtAppCmd* C) { SyncLockTimesDone(C, AItems); }, true, AValues);
}

void TCtrTabWork::SyncTimeZones(bool AWrite)
{
    StartSyncTimeZones(AWrite, kAllItems);
}

void TCtrTabWork::StartSyncTimeZones(bool AWrite, uint32_t AItems, const TCtrParamItems* AValues)
{
    StartParamsCmd(
        AWrite, SyncGroupBit(TCtrParamKind::ctrpTimeZones),
        [this, AItems](TCvtAppCmd* C) { SyncTimeZonesDone(C, AItems); }, true, AValues);
}

void TCtrTabWork::SyncKeys(bool AWrite, const TCtrParamItems* AItems)
{
    if (m_oCtrH == nullptr)
        return;
    // The cells travel with the command; what is stored as out of step first is what it carries.
    const TCtrParamItems rItems = AItems != nullptr ? *AItems : Link().ParamItems(kKeysGroup);
    if (AWrite)
        StoreKeyCellsToWrite(*m_pCtrI, KeyCellsOf(rItems));
    StartParamsCmd(
        AWrite, kKeysGroup, [this, AWrite](TCvtAppCmd* C) { SyncKeysDone(C, AWrite); }, true, &rItems);
}

TCvtAppCmd* TCtrTabWork::SyncMaxCvd19(bool AWrite, const TCtrParamItems* AItems)
{
    const TCtrParamItems rItems = AItems != nullptr ? *AItems : Live().ParamItems(kCvd19Group);
    // The handler applies the limits this command serves, those prepared for it (bit z for slot z).
    const TCtrSyncMode nMode = ItemSyncMode(AWrite);
    uint32_t nSlots = 0;
    for (size_t z = 0; z < rItems.aCvd19Maxs.size(); ++z) {
        const TCvd19MaxEntry& e = rItems.aCvd19Maxs[z];
        if (e.m_nSyncMode == nMode && e.m_nSyncStatus == TCtrSyncStatus::ssPending)
            nSlots |= 1u << z;
    }
    return StartParamsCmd(
        AWrite, kCvd19Group, [this, nSlots](TCvtAppCmd* C) { SyncMaxCvd19Done(C, nSlots); }, false, &rItems);
}

void TCtrTabWork::SyncSecurityParams(bool AWrite, TCmdDone AOnCmdDone, const TCtrParamItems* AItems)
{
    StartParamsCmd(AWrite, SyncGroupBit(TCtrParamKind::ctrpSecurity), std::move(AOnCmdDone), false, AItems);
}

void TCtrTabWork::SyncFireParams(bool AWrite, TCmdDone AOnCmdDone, const TCtrParamItems* AItems)
{
    StartParamsCmd(AWrite, SyncGroupBit(TCtrParamKind::ctrpFire), std::move(AOnCmdDone), false, AItems);
}

void TCtrTabWork::SyncApbTime(bool AWrite, TCmdDone AOnCmdDone, const TCtrParamItems* AItems)
{
    StartParamsCmd(AWrite, SyncGroupBit(TCtrParamKind::ctrpApbTime), std::move(AOnCmdDone), false, AItems);
}

void TCtrTabWork::SyncElParams(bool AWrite, TCmdDone AOnCmdDone, const TCtrParamItems* AItems)
{
    StartParamsCmd(AWrite, SyncGroupBit(TCtrParamKind::ctrpEC), std::move(AOnCmdDone), false, AItems);
}

void TCtrTabWork::SyncClock()
{
    StartCmd([this](TCvtAppCmd* C) { C->StartSyncClock(m_oCtrH); }, nullptr, true);
}

// ---- lock times ------------------------------------------------------------------------------------------

void TCtrTabWork::SetLockDoorMode(bool AValue)
{
    if (!CtrEnabled())
        return;
    uint32_t nItems = 0;
    TCtrParamItems rItems = Live().ParamItems(kLockTimesGroup);
    for (int d = 0; d < m_pCtrI->LockIOCount(); ++d) {
        const TCtrIO* pIO = m_pCtrI->m_aIOs[size_t(d)].get();
        std::array<TCtrLockTime, 3>& aTimes = rItems.aBanks[size_t(d)].m_aLockTimes;
        const uint32_t nOpen = pIO != nullptr ? pIO->m_aLTimes[0] * kLockTimeUnitMs : 0;
        aTimes[0].m_nValue = AValue ? 0 : std::max(nOpen, kLockTimeUnitMs);
        MarkItemPending(aTimes[0], TCtrSyncMode::smWrite);
        nItems |= LockTimeBit(d, 0);
    }
    StartSyncLockTimes(true, nItems, &rItems);
}

void TCtrTabWork::ToggleLockDoorMode()
{
    if (!CtrEnabled())
        return;
    SetLockDoorMode(!Live().Status().fLockDoor);
}

void TCtrTabWork::DoSyncLockTimes(bool ASave)
{
    if (!CtrEnabled())
        return;
    const ICtrLive& rLive = Live();
    const bool fLockDoor = rLive.Status().fLockDoor;
    TCtrParamItems rItems = rLive.ParamItems(kLockTimesGroup);
    for (int d = 0; d < m_pCtrI->LockIOCount(); ++d) {
        TCtrBank& rBank = rItems.aBanks[size_t(d)];
        const TCtrIO* pIO = m_pCtrI->m_aIOs[size_t(d)].get();
        if (ASave && pIO != nullptr) {
            for (size_t j = 0; j < 3; ++j)
                rBank.m_aLockTimes[j].m_nValue = pIO->m_aLTimes[j] * kLockTimeUnitMs;
            // A locked door stays locked.
            if (fLockDoor)
                rBank.m_aLockTimes[0].m_nValue = 0;
            rBank.m_fBigTime = pIO->m_fBigTime;
        }
        for (TCtrLockTime& t : rBank.m_aLockTimes)
            MarkItemPending(t, ItemSyncMode(ASave));
    }
    StartSyncLockTimes(ASave, kAllItems, &rItems);
}

void TCtrTabWork::SyncLockTimesDone(TCvtAppCmd* ACmd, uint32_t AItems)
{
    const TCtrParamItems* pDone = TakeParamsDone(ACmd);
    if (pDone == nullptr)
        return;
    TDocUpdateGuard oDocUpdate;
    TCtrUpdateGuard oCtrUpdate(*m_pCtrI);
    ApplyLockTimes(*pDone, AItems);
}

void TCtrTabWork::ApplyLockTimes(const TCtrParamItems& ADone, uint32_t AItems)
{
    const std::array<TCtrBank, 2>& aBanks = ADone.aBanks;
    for (int d = 0; d < m_pCtrI->LockIOCount(); ++d) {
        const TCtrIO* pIO = m_pCtrI->m_aIOs[size_t(d)].get();
        const std::array<TCtrLockTime, 3>& aItems = aBanks[size_t(d)].m_aLockTimes;
        auto fnApplied = [&](int j) { return (AItems & LockTimeBit(d, j)) != 0 && Confirmed(aItems[size_t(j)]); };
        // A door the controller confirmed nothing of keeps its big-time flag too.
        if (pIO == nullptr || !(fnApplied(0) || fnApplied(1) || fnApplied(2)))
            continue;
        std::array<uint16_t, 3> aTimes = pIO->m_aLTimes;
        uint8_t nSync = pIO->m_nLTimeSync;
        for (size_t j = 0; j < 3; ++j) {
            const TCtrLockTime& t = aItems[j];
            if (!fnApplied(int(j)))
                continue;
            const uint32_t nTenths = t.m_nValue / kLockTimeUnitMs;
            // An open time of 0 is the locked door, which keeps the stored time.
            if (j == 0 && nTenths == 0)
                nSync |= 1;
            else if (t.m_nSyncMode == TCtrSyncMode::smRead) {
                aTimes[j] = uint16_t(std::min<uint32_t>(nTenths, 0xFFFF));
                nSync |= uint8_t(1u << j);
            } else if (nTenths == aTimes[j]) {
                nSync |= uint8_t(1u << j);
            }
        }
        m_pCtrI->SetLockTimes(uint8_t(d), aBanks[size_t(d)].m_fBigTime, aTimes[0], aTimes[1], aTimes[2], nSync, false);
    }
}

// ---- time zones ------------------------------------------------------------------------------------------

void TCtrTabWork::DoSyncTimeZones(bool ASave)
{
    if (!CtrEnabled())
        return;
    TCtrParamItems rItems = Live().ParamItems(kTimeZonesGroup);
    for (int s = 0; s < m_pCtrI->ScheduleIOCount(); ++s) {
        const TCtrIO* pIO = m_pCtrI->m_aIOs[size_t(s)].get();
        for (int z = 0; z < TCtrIO::TzCount; ++z)
            PrepareZone(rItems.aBanks[size_t(s)].m_aTimeZones[size_t(z)],
                        pIO != nullptr ? &pIO->m_aTimeZones[size_t(z)] : nullptr, ASave);
    }
    if (m_pCtrI->ModesSupport())
        for (int z = 0; z < 2; ++z)
            PrepareZone(rItems.aModeTZs[size_t(z)], &m_pCtrI->m_aModeTzs[size_t(z)], ASave);
    StartSyncTimeZones(ASave, kAllItems, &rItems);
}

bool TCtrTabWork::DoSyncTimeZones(bool ASave, TTzListId AList, uint32_t ATzMask, bool AForce)
{
    if (!CtrEnabled())
        return false;
    uint32_t nItems = 0;
    TCtrParamItems rItems = Live().ParamItems(kTimeZonesGroup);
    const std::span<TCtrTimeZone> aZones = ListZones(rItems, AList);
    for (int z = 0; z < int(aZones.size()); ++z) {
        if ((ATzMask >> z & 1) == 0 || (!AForce && RecordZoneSync(*m_pCtrI, AList, z)))
            continue;
        PrepareZone(aZones[size_t(z)], RecordZone(*m_pCtrI, AList, z), ASave);
        nItems |= ZoneBit(AList, z);
    }
    if (nItems == 0)
        return false;
    StartSyncTimeZones(ASave, nItems, &rItems);
    return true;
}

void TCtrTabWork::SyncTimeZonesDone(TCvtAppCmd* ACmd, uint32_t AItems)
{
    const TCtrParamItems* pDone = TakeParamsDone(ACmd);
    if (pDone == nullptr)
        return;
    TDocUpdateGuard oDocUpdate;
    TCtrUpdateGuard oCtrUpdate(*m_pCtrI);
    ApplyTimeZones(*pDone, AItems);
}

void TCtrTabWork::ApplyTimeZones(const TCtrParamItems& ADone, uint32_t AItems)
{
    const bool fModes = Link().Has(TCtrFlag::ctrfModes);
    const TCtrParamItems& rItems = ADone;
    std::array<std::array<TCtrTimeZone, 7>, 2> aZones;
    for (size_t d = 0; d < aZones.size(); ++d)
        aZones[d] = rItems.aBanks[d].m_aTimeZones;
    const std::array<TCtrTimeZone, 2>& aModeZones = rItems.aModeTZs;
    for (int s = 0; s < m_pCtrI->ScheduleIOCount(); ++s) {
        const TCtrIO* pIO = m_pCtrI->m_aIOs[size_t(s)].get();
        if (pIO == nullptr)
            continue;
        for (int z = 0; z < TCtrIO::TzCount; ++z)
            if ((AItems & ZoneBit(s == 0 ? TTzListId::TzListIdInOut : TTzListId::TzListIdOut, z)) != 0)
                ApplyZone(aZones[size_t(s)][size_t(z)], pIO->m_aTimeZones[size_t(z)], false,
                          [&](const TDbTimeZone& t) { StoreZone(*m_pCtrI, s, z, t, true); });
    }
    if (!fModes)
        return;
    for (int z = 0; z < 2; ++z)
        if ((AItems & ZoneBit(TTzListId::TzListIdMode, z)) != 0)
            ApplyZone(aModeZones[size_t(z)], m_pCtrI->m_aModeTzs[size_t(z)], true,
                      [&](const TDbTimeZone& t) { StoreModeZone(*m_pCtrI, z, t); });
}

// ---- keys --------------------------------------------------------------------------------------------------

bool TCtrTabWork::DoSyncKeys(bool ASave, bool AForce, uint32_t AWithFlag)
{
    // Unlike the other preparations the key memory must be open too.
    if (!CtrEnabled() || !m_pCtrI->m_oCardsDump)
        return false;
    // Keys waiting for a cell get one first; the record changes outside the converter's lock.
    if (ASave && m_pCtrI->m_oCardsDump->m_fNeedAutoCell)
        m_pCtrI->DoAutoSetKeyCell();
    TCtrParamItems rItems = Link().ParamItems(kKeysGroup);
    const int nPrepared = PrepareKeyCells(*m_pCtrI, rItems.aBanks, rItems.aKeyTopIdxs, rItems.nBankMaxKeys,
                                          TKeySyncChoice{ASave, AForce, AWithFlag});
    if (nPrepared == 0)
        return false;
    SyncKeys(ASave, &rItems);
    return true;
}

void TCtrTabWork::SyncKeysDone(TCvtAppCmd* ACmd, bool AWrite)
{
    const TCtrParamItems* pDone = TakeParamsDone(ACmd);
    if (pDone == nullptr || !m_pCtrI->m_oCardsDump)
        return;
    TDocUpdateGuard oDocUpdate;
    TCtrUpdateGuard oCtrUpdate(*m_pCtrI);
    if (AWrite) {
        const std::array<std::vector<TCtrKey>, 2> aCells = KeyCellsOf(*pDone);
        try {
            MarkWrittenKeyCells(*m_pCtrI, aCells);
            StoreWrittenKeyCells(*m_pCtrI, aCells);
        } catch (...) {
            FinishKeyStep(*m_pCtrI);
            throw;
        }
        FinishKeyStep(*m_pCtrI);
        return;
    }
    const TCtrReadKeys oRead = TakeReadKeyCells(*pDone, Link().Flags());
    // The merge ends its step itself.
    TKeyMergeOptions o;
    o.fKeepNumFlags = true;
    o.fRemovedOutOfStep = false;
    o.fLog = false;
    MergeReadKeys(*m_pCtrI, oRead, o);
}

// ---- occupancy limits ------------------------------------------------------------------------------------

void TCtrTabWork::SyncMaxCvd19Done(TCvtAppCmd* ACmd, uint32_t ASlots)
{
    const TCtrParamItems* pDone = TakeParamsDone(ACmd);
    if (pDone == nullptr)
        return;
    TDocUpdateGuard oDocUpdate;
    TCtrUpdateGuard oCtrUpdate(*m_pCtrI);
    std::array<TCvd19MaxEntry, 8> aMaxs = pDone->aCvd19Maxs;
    for (int z = 0; z < int(aMaxs.size()); ++z) {
        TCvd19MaxEntry& e = aMaxs[size_t(z)];
        if ((ASlots >> z & 1) == 0 || e.m_nSyncStatus != TCtrSyncStatus::ssSucc)
            continue;
        const bool fEnabled = (m_pCtrI->m_nMaxCvdEnables >> z & 1) != 0;
        const uint16_t nMax = m_pCtrI->m_aMaxCvds[size_t(z)];
        if (e.m_nSyncMode == TCtrSyncMode::smRead) {
            // A zone without a limit keeps the record's maximum.
            if (!e.m_fEnabled)
                e.m_nLimit = nMax;
            m_pCtrI->SetMaxCvd(z, e.m_fEnabled, e.m_nLimit, true);
        } else if (e.m_nSyncMode == TCtrSyncMode::smWrite && e.m_fEnabled == fEnabled &&
                   (!e.m_fEnabled || e.m_nLimit == nMax)) {
            m_pCtrI->SetMaxCvd(z, fEnabled, nMax, true);
        }
    }
}
