// The controller record's door operations: lock times, schedule zones and mode zones. They change the
// fields first and then write the database (a failed write leaves the new values in memory).

#include "model/uDbTypesCtrInfo.h"

#include "database/uDb.h"
#include "model/uDbCtrRows.h"

namespace {

// Changes a controller's lock times and time zones in memory, raises the matching update flag and
// writes the change to the database if one is open. Lock times go out through StoreLockTimes, and
// single zones through StoreTz. Each door keeps its sync states as bits of one byte, and the two
// mode zones share another byte on the record. The setters that take an index or bank return false
// when it is out of range. When a write throws, the single-zone setters put the old values back,
// while the lock-time setters keep the new ones.
bool SetBit(uint8_t& VBits, int ABit, bool AValue)
{
    const uint8_t nOld = VBits;
    VBits = AValue ? static_cast<uint8_t>(VBits | (1u << ABit)) : static_cast<uint8_t>(VBits & ~(1u << ABit));
    return nOld != VBits;
}

bool GetBit(uint8_t ABits, int ABit)
{
    return (ABits >> ABit) & 1;
}

// Compares the schedule fields only. The description, the mode and the sync bit are outside it, so
// callers that change those compare them separately.
bool ZoneDiffers(const TDbTimeZone& z, bool AEnable, uint8_t ABeginHour, uint8_t ABeginMinute, uint8_t AEndHour,
                 uint8_t AEndMinute, uint8_t ADows)
{
    return z.m_fEnabled != AEnable || z.m_nBeginHour != ABeginHour || z.m_nBeginMinute != ABeginMinute ||
           z.m_nEndHour != AEndHour || z.m_nEndMinute != AEndMinute || z.m_nDows != ADows;
}

// Sets the same six fields that ZoneDiffers compares. The two have to stay in step, or a change to
// a field would go unnoticed and unwritten.
void StoreZone(TDbTimeZone& z, bool AEnable, uint8_t ABeginHour, uint8_t ABeginMinute, uint8_t AEndHour,
               uint8_t AEndMinute, uint8_t ADows)
{
    z.m_fEnabled = AEnable;
    z.m_nBeginHour = ABeginHour;
    z.m_nBeginMinute = ABeginMinute;
    z.m_nEndHour = AEndHour;
    z.m_nEndMinute = AEndMinute;
    z.m_nDows = ADows;
}

} // namespace

// A record id of 0 means the door has no row yet. StoreLockTimes addresses the row by that id, so
// the row has to exist before the times are written. The caller must have checked that the bank
// has a door object.
void TCtrInfo::EnsureIORow(TDb& ADb, uint8_t ABank)
{
    TCtrIO& io = *m_aIOs[ABank];
    if (io.m_nDbRecId == 0)
        TDbCtrRows::UpdateCtrIO(ADb, m_nDbRecId, ABank, io);
}

// Writes all three times, the big-time flag and the sync bits together, whichever of them changed.
// With no open database it returns quietly and the change lives in memory only.
void TCtrInfo::StoreLockTimes(uint8_t ABank)
{
    TDb* pDb = OpenedDb();
    if (!pDb)
        return;
    EnsureIORow(*pDb, ABank);
    const TCtrIO& io = *m_aIOs[ABank];
    pDb->SetCtrLockTimes(io.m_nDbRecId, io.m_fBigTime, io.m_aLTimes[0], io.m_aLTimes[1], io.m_aLTimes[2],
                         io.m_nLTimeSync);
}

// UpdateCtrTz takes a non-const zone, hence the cast. Callers pass the record's own zone and not a
// copy, and that zone is not a const object.
void TCtrInfo::StoreTz(const TDbTimeZone& ATz)
{
    if (TDb* pDb = OpenedDb())
        TDbCtrRows::UpdateCtrTz(*pDb, const_cast<TDbTimeZone&>(ATz));
}

// Finds the sync bit from the zone's own bank and index. Door zones use their index as the bit
// number in their door's byte, while mode zones carry the indexes 7 and 8 and map to bits 0 and 1
// of the record's byte. An unknown index or a missing door gives false.
bool TCtrInfo::GetTzSync(const TDbTimeZone& ATz) const
{
    if (ATz.m_nIdx >= 0 && ATz.m_nIdx < TCtrIO::TzCount) {
        const TCtrIO* pIO = ATz.m_nBank < 2 ? m_aIOs[ATz.m_nBank].get() : nullptr;
        return pIO && GetBit(pIO->m_nTzSync, ATz.m_nIdx);
    }
    if (ATz.m_nIdx == 7 || ATz.m_nIdx == 8)
        return GetBit(m_nModeTzSync, ATz.m_nIdx - 7);
    return false;
}

// Sets everything about a door's lock times in one step and one write. Returns false, with nothing
// written, when neither the times, the flag nor the sync bits differ.
bool TCtrInfo::SetLockTimes(uint8_t ABank, bool ABigTime, uint16_t AOpen, uint16_t ALet, uint16_t AMax, uint8_t ASync,
                            bool AAutoResetSync)
{
    if (ABank > 1 || !m_aIOs[ABank])
        return false;
    TCtrIO& io = *m_aIOs[ABank];
    // One bit for each time that changed: 1 for open, 2 for let, 4 for max. A switch of the
    // big-time flag counts as a change of all three.
    uint8_t c = 0;
    if (ABigTime != io.m_fBigTime)
        c = 7;
    else
        c = static_cast<uint8_t>((AOpen != io.m_aLTimes[0] ? 1 : 0) | (ALet != io.m_aLTimes[1] ? 2 : 0) |
                                 (AMax != io.m_aLTimes[2] ? 4 : 0));
    if (c == 0 && ASync == io.m_nLTimeSync)
        return false;
    TCtrUpdateGuard upd(*this);
    io.m_fBigTime = ABigTime;
    io.m_aLTimes = {AOpen, ALet, AMax};
    // With automatic reset, a changed time loses its sync bit whatever ASync says. If ASync is 7
    // and only the open time changed, c is 1 and 6 is stored.
    io.m_nLTimeSync = AAutoResetSync ? static_cast<uint8_t>(ASync & ~c) : ASync;
    AddUpdateFlag(TCtrIUFlag::ciufLockTime);
    StoreLockTimes(ABank);
    return true;
}

// Changes one time, with AIdx 0 for open, 1 for let and 2 for max. An equal time returns early and
// so leaves the sync bit as it was; otherwise only the bit of this time is cleared.
bool TCtrInfo::SetLockTime(uint8_t ABank, int AIdx, uint16_t ATime, bool AAutoResetSync)
{
    if (ABank > 1 || !m_aIOs[ABank] || AIdx < 0 || AIdx > 2)
        return false;
    TCtrIO& io = *m_aIOs[ABank];
    if (io.m_aLTimes[static_cast<std::size_t>(AIdx)] == ATime)
        return false;
    TCtrUpdateGuard upd(*this);
    io.m_aLTimes[static_cast<std::size_t>(AIdx)] = ATime;
    if (AAutoResetSync)
        SetBit(io.m_nLTimeSync, AIdx, false);
    AddUpdateFlag(TCtrIUFlag::ciufLockTime);
    StoreLockTimes(ABank);
    return true;
}

// Changes the sync bit of one time and leaves the time itself alone. The whole set is still
// written, since StoreLockTimes has no narrower form.
bool TCtrInfo::SetLockTimeSync(uint8_t ABank, int AIdx, bool ASync)
{
    if (ABank > 1 || !m_aIOs[ABank] || AIdx < 0 || AIdx > 2)
        return false;
    TCtrIO& io = *m_aIOs[ABank];
    if (GetBit(io.m_nLTimeSync, AIdx) == ASync)
        return false;
    TCtrUpdateGuard upd(*this);
    SetBit(io.m_nLTimeSync, AIdx, ASync);
    AddUpdateFlag(TCtrIUFlag::ciufLockTime);
    StoreLockTimes(ABank);
    return true;
}

// Sets a door zone's schedule and its sync bit. With AAutoSetSync the bit is cleared when the
// schedule changes and ASync is ignored; without it the bit becomes ASync, even for an unchanged
// schedule.
bool TCtrInfo::SetTz(uint8_t ABank, int AIdx, bool AEnable, uint8_t ABeginHour, uint8_t ABeginMinute, uint8_t AEndHour,
                     uint8_t AEndMinute, uint8_t ADows, bool AAutoSetSync, bool ASync)
{
    if (ABank > 1 || !m_aIOs[ABank] || AIdx < 0 || AIdx >= TCtrIO::TzCount)
        return false;
    TCtrIO& io = *m_aIOs[ABank];
    TDbTimeZone& z = io.m_aTimeZones[static_cast<std::size_t>(AIdx)];
    const bool fChanged = ZoneDiffers(z, AEnable, ABeginHour, ABeginMinute, AEndHour, AEndMinute, ADows);
    // With an explicit sync value, a call that changes neither the schedule nor the bit ends here
    // without a write.
    if (!fChanged && !AAutoSetSync && GetBit(io.m_nTzSync, AIdx) == ASync)
        return false;
    TCtrUpdateGuard upd(*this);
    // The row is written from the changed zone (its sync bit included): a refused write puts both back.
    const TDbTimeZone rOld = z;
    const uint8_t nOldSync = io.m_nTzSync;
    if (fChanged)
        StoreZone(z, AEnable, ABeginHour, ABeginMinute, AEndHour, AEndMinute, ADows);
    if (!AAutoSetSync)
        SetBit(io.m_nTzSync, AIdx, ASync);
    else if (fChanged)
        SetBit(io.m_nTzSync, AIdx, false);
    try {
        StoreTz(z);
    } catch (...) {
        z = rOld;
        io.m_nTzSync = nOldSync;
        throw;
    }
    // Raised after the write, so this line is not reached when the write throws.
    AddUpdateFlag(TCtrIUFlag::ciufTimeZone);
    return true;
}

// Changes the text only: the sync bit is not touched, so a new description does not mark the zone
// as out of step with the controller.
bool TCtrInfo::SetTzDescription(uint8_t ABank, int AIdx, const QString& ADescription)
{
    if (ABank > 1 || !m_aIOs[ABank] || AIdx < 0 || AIdx >= TCtrIO::TzCount)
        return false;
    TDbTimeZone& z = m_aIOs[ABank]->m_aTimeZones[static_cast<std::size_t>(AIdx)];
    if (z.m_sDescription == ADescription)
        return false;
    TCtrUpdateGuard upd(*this);
    const QString sOld = z.m_sDescription;
    z.m_sDescription = ADescription;
    try {
        StoreTz(z);
    } catch (...) {
        z.m_sDescription = sOld;
        throw;
    }
    AddUpdateFlag(TCtrIUFlag::ciufTimeZone);
    return true;
}

// The counterpart of SetTz for the two mode zones, with the same sync rules. The zones and their
// sync byte belong to the record itself, so there is no bank to check.
bool TCtrInfo::SetModeTz(int AIdx, bool AEnable, uint8_t ABeginHour, uint8_t ABeginMinute, uint8_t AEndHour,
                         uint8_t AEndMinute, uint8_t ADows, TCtrMode ACtrMode, bool AAutoSetSync, bool ASync)
{
    if (AIdx < 0 || AIdx > 1)
        return false;
    TDbTimeZone& z = m_aModeTzs[static_cast<std::size_t>(AIdx)];
    // ZoneDiffers does not look at the mode, so it is compared here; a change of mode alone also
    // counts as a change and clears the bit under automatic handling.
    const bool fChanged =
        ZoneDiffers(z, AEnable, ABeginHour, ABeginMinute, AEndHour, AEndMinute, ADows) || z.m_nCtrMode != ACtrMode;
    if (!fChanged && !AAutoSetSync && GetBit(m_nModeTzSync, AIdx) == ASync)
        return false;
    TCtrUpdateGuard upd(*this);
    const TDbTimeZone rOld = z;
    const uint8_t nOldSync = m_nModeTzSync;
    if (fChanged) {
        StoreZone(z, AEnable, ABeginHour, ABeginMinute, AEndHour, AEndMinute, ADows);
        z.m_nCtrMode = ACtrMode;
    }
    if (!AAutoSetSync)
        SetBit(m_nModeTzSync, AIdx, ASync);
    else if (fChanged)
        SetBit(m_nModeTzSync, AIdx, false);
    try {
        StoreTz(z);
    } catch (...) {
        z = rOld;
        m_nModeTzSync = nOldSync;
        throw;
    }
    AddUpdateFlag(TCtrIUFlag::ciufTimeZone);
    return true;
}

bool TCtrInfo::SetModeTzDescription(int AIdx, const QString& ADescription)
{
    if (AIdx < 0 || AIdx > 1)
        return false;
    TDbTimeZone& z = m_aModeTzs[static_cast<std::size_t>(AIdx)];
    if (z.m_sDescription == ADescription)
        return false;
    TCtrUpdateGuard upd(*this);
    const QString sOld = z.m_sDescription;
    z.m_sDescription = ADescription;
    try {
        StoreTz(z);
    } catch (...) {
        z.m_sDescription = sOld;
        throw;
    }
    AddUpdateFlag(TCtrIUFlag::ciufTimeZone);
    return true;
}

namespace {

// Enables or disables a run of zones inside one database transaction (when the database is open).
template <class FBit>
bool EnableZones(TCtrInfo& ACtrI, TDbTimeZone* AZones, int ACount, bool AEnable, bool AAutoResetSync, FBit&& ASyncBit)
{
    TCtrUpdateGuard upd(ACtrI);
    TDb* pDb = TCtrInfo::OpenedDb();
    TDbTransactionPtr pTrans = pDb ? pDb->BeginTransaction() : nullptr;
    bool fResult = false;
    for (int i = 0; i < ACount; ++i) {
        TDbTimeZone& z = AZones[i];
        // Zones already in the wanted state are skipped, so they keep their sync bit and cause no
        // write.
        if (z.m_fEnabled == AEnable)
            continue;
        z.m_fEnabled = AEnable;
        // This has to come before the write below, which reads the bit back through GetTzSync.
        // That lookup goes by the zone's own bank and index, so they must agree with its place in
        // the array.
        if (AAutoResetSync)
            ASyncBit(i, false);
        ACtrI.AddUpdateFlag(TCtrIUFlag::ciufTimeZone);
        fResult = true;
        if (pDb) {
            // A zone with a row gets a narrow update of the two flags; one without a row is
            // written whole.
            if (z.m_nDbRecId != 0)
                pDb->SetCtrTzEnableFlag(z.m_nDbRecId, AEnable, ACtrI.GetTzSync(z));
            else
                TDbCtrRows::UpdateCtrTz(*pDb, z);
        }
    }
    if (pDb)
        pDb->EndTransaction(pTrans, true);
    // True when at least one zone was switched.
    return fResult;
}

} // namespace

// Switches all zones of one door. The lambda gives EnableZones access to that door's sync byte,
// where the position in the array is the bit number.
bool TCtrInfo::EnableAllTz(uint8_t ABank, bool AEnable, bool AAutoResetSync)
{
    if (ABank > 1 || !m_aIOs[ABank])
        return false;
    TCtrIO& io = *m_aIOs[ABank];
    return EnableZones(*this, io.m_aTimeZones.data(), TCtrIO::TzCount, AEnable, AAutoResetSync,
                       [&io](int i, bool v) { SetBit(io.m_nTzSync, i, v); });
}

// Positions 0 and 1 are the same bits that GetTzSync derives from the indexes 7 and 8.
bool TCtrInfo::EnableAllModeTz(bool AEnable, bool AAutoResetSync)
{
    return EnableZones(*this, m_aModeTzs.data(), 2, AEnable, AAutoResetSync,
                       [this](int i, bool v) { SetBit(m_nModeTzSync, i, v); });
}
