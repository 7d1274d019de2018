// The converter thread's table of controllers on its bus: records, lookups and the setters that the
// converter-level commands and the controller scan use.

#include "devices/uConverterScanInfo.h"

#include "devices/uConverter.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFileUtils.h"
#include "foundation/uFormat.h"
#include "platform/uTick.h"

#include <algorithm>

// The serial number is tried first. When TryMakeCtrId refuses the combination, the id is made with
// serial -1, so it rests on model code and address alone. Such an id changes with the address,
// which is why SetCtrAddressInfo has to re-key the maps.
uint32_t TScanCtrInfo::CtrId() const
{
    uint32_t nId = 0;
    if (!TryMakeCtrId(m_nModelCode, m_nSn, m_nAddress, nId))
        nId = MakeCtrId(m_nModelCode, -1, m_nAddress);
    return nId;
}

// Binary search, which works only while m_aScanCtrs stays sorted by address with one record per
// address. AddScanCtrInfo and ReindexScanCtrs keep it so. An address outside the byte range simply
// finds nothing and gives null.
TScanCtrInfo* TCvtThread::GetScanCtrInfoByAddr(int32_t AAddress)
{
    TCSLock oLock(m_oCS);
    const auto it = std::lower_bound(m_aScanCtrs.begin(), m_aScanCtrs.end(), AAddress,
                                     [](const TScanCtrInfo* p, int32_t a) { return p->m_nAddress < a; });
    return it != m_aScanCtrs.end() && (*it)->m_nAddress == AAddress ? *it : nullptr;
}

// The map owns the record and the caller gets a bare pointer, with the lock already released. The
// pointer lasts only as long as the record's map entry.
TScanCtrInfo* TCvtThread::GetScanCtrInfoByCtrId(uint32_t ACtrId)
{
    TCSLock oLock(m_oCS);
    const auto it = m_oScanCtrMap.find(ACtrId);
    return it != m_oScanCtrMap.end() ? it->second.get() : nullptr;
}

// Fills the record before taking the lock, then enters it in both containers: m_oScanCtrMap owns
// it by id, m_aScanCtrs points to it by address. The notice goes out only when both are up to
// date.
TScanCtrInfo* TCvtThread::AddScanCtrInfo(uint32_t ACtrId, TCtrModel AModel, uint8_t AModelCode, uint8_t AAddress,
                                         int32_t ASn, uint16_t AFwVersion, uint32_t ABankSize,
                                         TPassPointType APassPoint, TCtrFlags AInitCtrFlags, TCtrFlags ACtrFlags,
                                         bool ANotify)
{
    auto oInfo = std::make_unique<TScanCtrInfo>();
    // Taken before the move below, after which oInfo no longer holds the record.
    TScanCtrInfo* p = oInfo.get();
    p->m_nModel = AModel;
    p->m_nModelCode = AModelCode;
    p->m_nAddress = AAddress;
    p->m_nSn = ASn;
    p->m_nFwVersion = AFwVersion;
    p->m_nBankSize = ABankSize;
    p->m_nPassPoint = APassPoint;
    p->m_nInitCtrFlags = AInitCtrFlags;
    p->m_nCtrFlags = ACtrFlags;
    {
        TCSLock oLock(m_oCS);
        // An id already in the table throws before the address list is touched, so the list never
        // points to the rejected record, which is destroyed.
        if (!m_oScanCtrMap.emplace(ACtrId, std::move(oInfo)).second)
            throw Exception(Format(QStringLiteral("Controller %s is in the scan table twice"), {CtrIdToStr(ACtrId)}));
        // Inserting at the lower bound keeps the order: with addresses 2 and 5 listed, a record at
        // 3 goes before 5. If 3 is already taken, the new record stays in the map only, reachable
        // by id but not by address, until ReindexScanCtrs finds the address free.
        const auto it = std::lower_bound(m_aScanCtrs.begin(), m_aScanCtrs.end(), int32_t(AAddress),
                                         [](const TScanCtrInfo* q, int32_t a) { return q->m_nAddress < a; });
        if (it == m_aScanCtrs.end() || (*it)->m_nAddress != AAddress)
            m_aScanCtrs.insert(it, p);
    }
    if (DebugLog().IsLoggable(TLogLevel::llInfo, TLogComponent::lcCtrSearch))
        AddLog(TLogMsgType::lmInfo,
               Format(QStringLiteral("Controller found: #%d, %s, S/n %d, FW %s, Flags 0x%.2X (mask: 0x%.2X), BankSize "
                                     "%d, %s"),
                      {AAddress, CtrModelToStrEx(AModel, AModelCode), ASn, VersionToStr(AFwVersion),
                       CtrFlagsToInt(ACtrFlags), CtrFlagsToInt(AInitCtrFlags), ABankSize,
                       PassPointTypeToStr(APassPoint)}));
    if (ANotify)
        Notify(TCvtNotification::cvtnScanCtrsChanged);
    return p;
}

// Each state is a pair of flags: AValid says the state is known, AValue holds it. The first report
// of "off" therefore counts as a change, since AValid was not yet set; the same report again
// returns false. The result does not depend on ANotify, so a caller can pass false and notify by
// itself.
bool TCvtThread::SetScanCtrFlag(TScanCtrInfo* AInfo, TSCIFlag AValid, TSCIFlag AValue, bool AOn, bool ANotify)
{
    {
        TCSLock oLock(m_oCS);
        if (AInfo->m_nFlags.Contains(AValid) && AInfo->m_nFlags.Contains(AValue) == AOn)
            return false;
        AInfo->m_nFlags.Include(AValid);
        if (AOn)
            AInfo->m_nFlags.Include(AValue);
        else
            AInfo->m_nFlags.Exclude(AValue);
    }
    if (ANotify)
        Notify(TCvtNotification::cvtnScanCtrsChanged);
    return true;
}

// This setter and the five below differ only in the flag pair they hand to SetScanCtrFlag. Both
// flags must belong to the same state, or one state would be marked known with another's value.
bool TCvtThread::SetScanCtrLockDoorInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify)
{
    return SetScanCtrFlag(AInfo, TSCIFlag::scifLockDoorValid, TSCIFlag::scifLockDoor, AOn, ANotify);
}

bool TCvtThread::SetScanCtrOldEmergOpenInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify)
{
    return SetScanCtrFlag(AInfo, TSCIFlag::scifOldEmergOpenValid, TSCIFlag::scifOldEmergOpen, AOn, ANotify);
}

bool TCvtThread::SetScanCtrFireModeInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify)
{
    return SetScanCtrFlag(AInfo, TSCIFlag::scifFireValid, TSCIFlag::scifFire, AOn, ANotify);
}

bool TCvtThread::SetScanCtrSecurityModeInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify)
{
    return SetScanCtrFlag(AInfo, TSCIFlag::scifSecurityValid, TSCIFlag::scifSecurity, AOn, ANotify);
}

bool TCvtThread::SetScanCtrAlarmModeInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify)
{
    return SetScanCtrFlag(AInfo, TSCIFlag::scifAlarmValid, TSCIFlag::scifAlarm, AOn, ANotify);
}

bool TCvtThread::SetScanCtrEcPowerInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify)
{
    return SetScanCtrFlag(AInfo, TSCIFlag::scifEcPowerValid, TSCIFlag::scifEcPower, AOn, ANotify);
}

// The valid flag is tested along with the value because a new record already holds cmInactive.
// Comparing modes alone would miss a first report of that mode.
bool TCvtThread::SetScanCtrModeInfo(TScanCtrInfo* AInfo, TCtrMode AMode, bool ANotify)
{
    {
        TCSLock oLock(m_oCS);
        if (AInfo->m_nFlags.Contains(TSCIFlag::scifCtrModeValid) && AInfo->m_nCtrMode == AMode)
            return false;
        AInfo->m_nCtrMode = AMode;
        AInfo->m_nFlags.Include(TSCIFlag::scifCtrModeValid);
    }
    if (ANotify)
        Notify(TCvtNotification::cvtnScanCtrsChanged);
    return true;
}

// Rebuilds the address list after an address has changed. Say A is listed at 3, B at 5, and C,
// also at 3, is left out. When A moves to 7, the result is C, B, A: C takes the freed address.
// Pointers in the old list are dereferenced, so they must still be alive.
void TCvtThread::ReindexScanCtrs()
{
    TCSLock oLock(m_oCS);
    // Records that hold their address keep it; a record whose address another holds stays out.
    std::vector<TScanCtrInfo*> aAll;
    for (TScanCtrInfo* p : m_aScanCtrs)
        aAll.push_back(p);
    for (auto& [nId, oInfo] : m_oScanCtrMap)
        if (std::find(aAll.begin(), aAll.end(), oInfo.get()) == aAll.end())
            aAll.push_back(oInfo.get());
    // The sort must be stable: listed records were put in first, and at an equal address they have
    // to stay ahead of unlisted ones.
    std::stable_sort(aAll.begin(), aAll.end(),
                     [](const TScanCtrInfo* a, const TScanCtrInfo* b) { return a->m_nAddress < b->m_nAddress; });
    m_aScanCtrs.clear();
    // Equal addresses are now neighbours, so comparing with the last kept record is enough to let
    // in one per address.
    for (TScanCtrInfo* p : aAll)
        if (m_aScanCtrs.empty() || m_aScanCtrs.back()->m_nAddress != p->m_nAddress)
            m_aScanCtrs.push_back(p);
}

// Returns false only for an address-based id that already carries the new address. Otherwise it
// returns true, even if no record was found or its address was already right.
bool TCvtThread::SetCtrAddressInfo(uint32_t ACtrId, uint8_t ANewAddress, bool ANotify)
{
    const int32_t nSn = CtrIdToSn(ACtrId);
    if (nSn == -1 && CtrIdToAddr(ACtrId) == ANewAddress)
        return false;
    uint32_t nNewId = ACtrId;
    // Without a serial number the address is part of the id, so a new address means a new id.
    if (nSn == -1)
        nNewId = MakeCtrId(CtrIdToModelCode(ACtrId), -1, ANewAddress);
    bool fChanged = false;
    TBController* pCtr = nullptr;
    {
        TCSLock oLock(m_oCS);
        if (nNewId != ACtrId) {
            if (auto it = m_oScanCtrMap.find(ACtrId); it != m_oScanCtrMap.end()) {
                // The record is moved out first because erasing the entry would destroy it. The
                // object itself stays in place, so its pointer in m_aScanCtrs remains good.
                std::unique_ptr<TScanCtrInfo> oInfo = std::move(it->second);
                m_oScanCtrMap.erase(it);
                m_oScanCtrMap[nNewId] = std::move(oInfo);
            }
            if (auto it = m_oCtrMap.find(ACtrId); it != m_oCtrMap.end()) {
                TBController* p = it->second;
                m_oCtrMap.erase(it);
                m_oCtrMap[nNewId] = p;
            }
        }
        if (auto it = m_oScanCtrMap.find(nNewId); it != m_oScanCtrMap.end() && it->second->m_nAddress != ANewAddress) {
            it->second->m_nAddress = ANewAddress;
            // Needs the new address already stored, since it sorts by it. It takes m_oCS again
            // while it is held here, so the lock must allow re-entry by the same thread.
            ReindexScanCtrs();
            fChanged = true;
        }
        if (auto it = m_oCtrMap.find(nNewId); it != m_oCtrMap.end())
            pCtr = it->second;
    }
    if (pCtr != nullptr)
        pCtr->SetAddress(ANewAddress);
    if (nNewId != ACtrId)
        SendCtrIdChangedMsg(ACtrId, nNewId);
    if (ANotify && fChanged)
        Notify(TCvtNotification::cvtnScanCtrsChanged);
    return true;
}

// The id pair is queued before the notice goes out, so whoever reacts to the notice finds it
// there.
void TCvtThread::SendCtrIdChangedMsg(uint32_t AOldId, uint32_t ANewId)
{
    {
        TCSLock oLock(m_oCS);
        m_oChgAdrMsgs.push_back({AOldId, ANewId});
    }
    Notify(TCvtNotification::cvtnCtrIdChanged);
}

void TCvtThread::NotifyScanCtrInfoChanged(TScanCtrInfo*, bool)
{
    Notify(TCvtNotification::cvtnScanCtrsChanged);
}

// Looks the record up by identity to get the key it is stored under, which is also the key of an
// attached controller. If the record is not in the table or no controller is attached, nothing
// happens.
void TCvtThread::PassScanCtrInfoToCtr(TScanCtrInfo* AInfo, bool ANew)
{
    TBController* pCtr = nullptr;
    {
        TCSLock oLock(m_oCS);
        for (auto& [nId, oInfo] : m_oScanCtrMap) {
            if (oInfo.get() != AInfo)
                continue;
            if (auto it = m_oCtrMap.find(nId); it != m_oCtrMap.end())
                pCtr = it->second;
            break;
        }
    }
    if (pCtr != nullptr)
        pCtr->SetScanCtrInfo(AInfo, ANew);
}

TBController* TCvtThread::FindAttachedCtr(uint32_t ACtrId)
{
    TCSLock oLock(m_oCS);
    const auto it = m_oCtrMap.find(ACtrId);
    return it != m_oCtrMap.end() ? it->second : nullptr;
}
