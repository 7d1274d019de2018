// Controller modes, power control, security and fire configuration, anti-passback and occupancy.

#include "devices/uCtrData.h"
#include "devices/uCvtProto.h"
#include "foundation/uDebugLog.h"
#include "platform/uTick.h"

#include <array>

namespace {

// Sets or clears one bit of a cached state byte and leaves the other seven alone. Clearing bit 3
// of 0x48 gives 0x40. Callers hold the converter lock, since this is a read-modify-write.
void SetBit(uint8_t& V, int ABit, bool AOn)
{
    V = AOn ? uint8_t(V | (1u << ABit)) : uint8_t(V & ~(1u << ABit));
}

// Byte offset of the sixteen one-byte counters in the occupancy area; the eight two-byte limits
// fill bytes 0 to 15 before them.
constexpr uint16_t kOccupancyCounts = 16;

} // namespace

// Records a security mode that is already known; nothing is sent to the controller here. The
// return value says whether the mode changed, and an unchanged mode ends the call before any
// notification, so repeated polls stay quiet.
bool TCtrData::UpdateSecurityMode(bool AOn, bool AUpdateSCI)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        if (m_oCtr.m_fSecurityMode == AOn)
            return false;
        m_oCtr.m_fSecurityMode = AOn;
        // The same fact sits in two raw bytes as well: bit 3 of the general state and bit 0 of the
        // security state. They must follow the flag, because SetAlarmMode tests the raw security
        // byte and ApplyExtAsk compares the raw general one.
        SetBit(m_oCtr.m_nCtrState, 3, AOn);
        SetBit(m_oCtr.m_nSecurityState, 0, AOn);
    }
    // The lock taken above is released before listeners are told, so this method does not hold it
    // while their code runs.
    m_oCtr.Notify(TCtrNotification::ctrnSecurityModeChanged);
    // The notify flag is raised only when the scan record exists and its setter returns true.
    if (AUpdateSCI && m_oCtr.m_pSCI != nullptr && m_pCvt->SetScanCtrSecurityModeInfo(m_oCtr.m_pSCI, AOn, false))
        m_oCtr.m_fNotifySCI = true;
    return true;
}

// Works like UpdateSecurityMode, but the alarm has a bit in the security state byte only, so the
// general state byte stays untouched.
bool TCtrData::UpdateAlarmMode(bool AOn, bool AUpdateSCI)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        if (m_oCtr.m_fAlarmMode == AOn)
            return false;
        m_oCtr.m_fAlarmMode = AOn;
        SetBit(m_oCtr.m_nSecurityState, 1, AOn);
    }
    m_oCtr.Notify(TCtrNotification::ctrnAlarmModeChanged);
    if (AUpdateSCI && m_oCtr.m_pSCI != nullptr && m_pCvt->SetScanCtrAlarmModeInfo(m_oCtr.m_pSCI, AOn, false))
        m_oCtr.m_fNotifySCI = true;
    return true;
}

// Works like UpdateSecurityMode, with bit 6 of the general state byte and bit 0 of the fire state
// byte as the raw copies.
bool TCtrData::UpdateFireMode(bool AOn, bool AUpdateSCI)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        if (m_oCtr.m_fFireMode == AOn)
            return false;
        m_oCtr.m_fFireMode = AOn;
        SetBit(m_oCtr.m_nCtrState, 6, AOn);
        SetBit(m_oCtr.m_nFireState, 0, AOn);
    }
    m_oCtr.Notify(TCtrNotification::ctrnFireModeChanged);
    if (AUpdateSCI && m_oCtr.m_pSCI != nullptr && m_pCvt->SetScanCtrFireModeInfo(m_oCtr.m_pSCI, AOn, false))
        m_oCtr.m_fNotifySCI = true;
    return true;
}

// The command goes out before the cached mode changes, so if sending throws, the cache keeps the
// old mode and nobody is notified.
void TCtrData::SetFireMode(bool AOn)
{
    m_pCvt->SendSetFireMode(Addr(), AOn);
    UpdateFireMode(AOn, true);
}

void TCtrData::SetSecurityMode(bool AOn)
{
    m_pCvt->SendSetSecurityMode(Addr(), AOn);
    UpdateSecurityMode(AOn, true);
    // Switching security off ends the alarm too, so the cached alarm is cleared without a separate
    // alarm command.
    if (!AOn)
        UpdateAlarmMode(false, true);
}

void TCtrData::SetAlarmMode(bool AOn)
{
    m_pCvt->SendSetAlarmMode(Addr(), AOn);
    // Switching off is recorded unconditionally. Switching on depends on the last security byte:
    // with 0x01 and the state initialised it is recorded, with 0x00 the command is still sent but
    // the cached alarm mode stays as it was.
    bool fRecord = !AOn;
    if (AOn) {
        TCSLock oLock(m_pCvt->m_oCS);
        // An alarm switched on while security is off or unknown does not take.
        fRecord = m_oCtr.m_fFireSecurityInit && (m_oCtr.m_nSecurityState & 1) != 0;
    }
    if (fRecord)
        UpdateAlarmMode(AOn, true);
}

void TCtrData::SetEcPower(bool AOn)
{
    m_pCvt->SendSetEcPower(Addr(), AOn);
    // The resulting state is read back from the controller rather than assumed from AOn.
    GetEcState();
}

void TCtrData::GetEcState()
{
    uint8_t nState = 0, nConfig = 0, nDelay = 0;
    m_pCvt->SendGetEcState(Addr(), nState, nConfig, nDelay);
    m_oCtr.UpdateEcState(nState, nConfig, nDelay, true);
}

// Polls the extended state once and feeds it to ApplyExtAsk. A failed exchange becomes an
// ECvtError carrying the converter's last error, and the cached values stay as they were.
void TCtrData::ExtAsk()
{
    TCtrMode nMode = TCtrMode::cmInactive;
    uint8_t nSec = 0, n12V = 0, nTemp = 0, nBat = 0, nState = 0;
    if (!m_pCvt->TrySendAdvExtAsk(Addr(), nMode, nSec, n12V, nTemp, nBat, nState))
        throw ECvtError(m_pCvt->LastError());
    // The reply carries only a seconds value, so the clock difference is worked out with the
    // previous difference as a second input. This has to happen before ApplyExtAsk overwrites that
    // previous value.
    const int8_t nDiff = TCvtThread::ClockSecToDiff(nSec, m_oCtr.m_nSecDiff);
    ApplyExtAsk(nMode, nDiff, n12V, nTemp, nBat, nState, true);
}

// Spreads one poll result over the cached modes and then over the raw readings. The return value
// reports changes of mode and state flags: a new temperature alone raises the notification and
// updates the scan record, yet the call returns false.
bool TCtrData::ApplyExtAsk(TCtrMode AMode, int64_t AClockDiff, uint8_t A12V, uint8_t ATemperature, uint8_t ACR2032,
                           uint8_t AState, bool AUpdateSCI)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        // The poll time is stamped and the request flag dropped even when the reply turns out to
        // bring nothing new.
        m_oCtr.m_nExtAskTick = GetTickCount();
        m_oCtr.m_nFlags.Exclude(TController::TThreadFlag::tfNeedExtAsk);
    }
    bool fChanged = m_oCtr.UpdateCtrMode(AMode, true);
    // Each call stands to the left of the || so that it runs even when an earlier one reported a
    // change. With fChanged first, short-circuiting would skip the remaining updates. For AState
    // 0x48, security and fire go on while the 0x04 and 0x80 flags go off.
    fChanged = m_oCtr.UpdateLockDoor((AState & 0x04) != 0, true) || fChanged;
    fChanged = UpdateSecurityMode((AState & 0x08) != 0, true) || fChanged;
    fChanged = UpdateFireMode((AState & 0x40) != 0, true) || fChanged;
    fChanged = m_oCtr.UpdateOldEmergOpen((AState & 0x80) != 0, true) || fChanged;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        // The flag updates above may already have altered bits of m_nCtrState, so fChanged is
        // tested as well as the raw byte. The clock difference is compared after narrowing to
        // int8_t, the form in which it is stored.
        if (!fChanged && m_oCtr.m_nSecDiff == int8_t(AClockDiff) && m_oCtr.m_n12V == A12V &&
            m_oCtr.m_nTemperature == ATemperature && m_oCtr.m_nCR2032 == ACR2032 && m_oCtr.m_nCtrState == AState)
            return false;
        m_oCtr.m_nSecDiff = int8_t(AClockDiff);
        m_oCtr.m_n12V = A12V;
        m_oCtr.m_nTemperature = ATemperature;
        m_oCtr.m_nCR2032 = ACR2032;
        m_oCtr.m_nCtrState = AState;
    }
    m_oCtr.Notify(TCtrNotification::ctrnExtAskChanged);
    if (AUpdateSCI && m_oCtr.m_pSCI != nullptr &&
        m_pCvt->SetScanCtrExtAskInfo(m_oCtr.m_pSCI, AMode, int8_t(AClockDiff), A12V, ATemperature, ACR2032, AState,
                                     false))
        m_oCtr.m_fNotifySCI = true;
    return fChanged;
}

// Reads fire and security parameters in two exchanges, then stores both results under one lock so
// that other threads see them together. The mode updates come last, as they take the lock and
// notify on their own.
void TCtrData::CheckFireSecurity()
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        // The request is dropped before the exchanges, so one raised while they run is kept for
        // the next pass.
        m_oCtr.m_nFlags.Exclude(TController::TThreadFlag::tfNeedCheckFS);
    }
    uint8_t nFSrc = 0, nLimit = 0, nFState = 0, nFTemp = 0, nSSrc = 0, nAlarmTime = 0, nSState = 0;
    m_pCvt->SendGetFireParams(Addr(), nFSrc, nLimit, nFState, nFTemp);
    m_pCvt->SendGetSecurityParams(Addr(), nSSrc, nAlarmTime, nSState);
    {
        TCSLock oLock(m_pCvt->m_oCS);
        m_oCtr.m_nSecurityState = nSState;
        m_oCtr.m_nFireState = nFState;
        m_oCtr.m_nFireTemp = nFTemp;
        // From here on SetAlarmMode may trust the cached security byte when it decides whether an
        // alarm takes.
        m_oCtr.m_fFireSecurityInit = true;
        TFireConfig& f = m_oCtr.m_rFire;
        // A pending read accepts whatever the controller holds. A pending write is settled only if
        // the controller already holds the wanted values: with a wanted limit of 60, reading 60
        // confirms it and reading 70 leaves it pending, with the wanted values kept.
        if (f.m_nSyncStatus == TCtrSyncStatus::ssPending &&
            (f.m_nSyncMode == TCtrSyncMode::smRead || f.SameConfig(nFSrc, nLimit))) {
            f.Assign(nFSrc, nLimit);
            f.m_nSyncStatus = TCtrSyncStatus::ssSucc;
        }
        TSecurityConfig& s = m_oCtr.m_rSecurity;
        if (s.m_nSyncStatus == TCtrSyncStatus::ssPending &&
            (s.m_nSyncMode == TCtrSyncMode::smRead || s.SameConfig(nSSrc, nAlarmTime))) {
            s.Assign(nSSrc, nAlarmTime);
            s.m_nSyncStatus = TCtrSyncStatus::ssSucc;
        }
    }
    UpdateFireMode((nFState & 1) != 0, true);
    // Bit 0 of the security state is the security mode and bit 1 the alarm, so a state of 3
    // switches both on.
    UpdateSecurityMode((nSState & 1) != 0, true);
    UpdateAlarmMode((nSState & 2) != 0, true);
}

namespace {

// Applies a value pair read from the controller to a cached configuration. An item that is not
// pending is left alone, so a plain refresh cannot overwrite it, and a pending write is confirmed
// only by equal values. The caller holds the lock.
template <typename TConfig> void SettleRead(TConfig& V, uint8_t A, uint8_t B)
{
    if (V.m_nSyncStatus == TCtrSyncStatus::ssPending && (V.m_nSyncMode == TCtrSyncMode::smRead || V.SameConfig(A, B))) {
        V.Assign(A, B);
        V.m_nSyncStatus = TCtrSyncStatus::ssSucc;
    }
}

// Confirms a write by comparing the cache with the copy that was sent. If the configuration was
// changed during the exchange the two differ, and the item stays pending so that the newer values
// are still to be written. The caller holds the lock.
template <typename TConfig> void SettleWritten(TConfig& V, const TConfig& ACopy)
{
    if (V.m_nSyncStatus == TCtrSyncStatus::ssPending && V.SameConfig(ACopy))
        V.m_nSyncStatus = TCtrSyncStatus::ssSucc;
}

} // namespace

void TCtrData::ReadSecurityParams()
{
    uint8_t nSrc = 0, nTime = 0, nState = 0;
    m_pCvt->SendGetSecurityParams(Addr(), nSrc, nTime, nState);
    {
        TCSLock oLock(m_pCvt->m_oCS);
        // The live state arrives in the same reply as the configuration and is stored even if the
        // configuration is not pending.
        m_oCtr.m_nSecurityState = nState;
        SettleRead(m_oCtr.m_rSecurity, nSrc, nTime);
    }
    UpdateSecurityMode((nState & 1) != 0, true);
    UpdateAlarmMode((nState & 2) != 0, true);
}

void TCtrData::WriteSecurityParams()
{
    TSecurityConfig r;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        // The values are copied under the lock and sent without it, so other threads are not held
        // up by the exchange. The copy later tells SettleWritten what was really sent.
        r = m_oCtr.m_rSecurity;
    }
    uint8_t nState = 0;
    m_pCvt->SendSetSecurityParams(Addr(), r.m_nSrcFlags, r.m_nAlarmTime, nState);
    {
        TCSLock oLock(m_pCvt->m_oCS);
        m_oCtr.m_nSecurityState = nState;
        SettleWritten(m_oCtr.m_rSecurity, r);
    }
    // The write reply carries the current state too, so the modes are brought up to date without
    // another read.
    UpdateSecurityMode((nState & 1) != 0, true);
    UpdateAlarmMode((nState & 2) != 0, true);
}

void TCtrData::ReadFireParams()
{
    uint8_t nSrc = 0, nLimit = 0, nState = 0, nTemp = 0;
    m_pCvt->SendGetFireParams(Addr(), nSrc, nLimit, nState, nTemp);
    {
        TCSLock oLock(m_pCvt->m_oCS);
        m_oCtr.m_nFireState = nState;
        m_oCtr.m_nFireTemp = nTemp;
        // The order matches TFireConfig: source flags first, then the temperature limit.
        SettleRead(m_oCtr.m_rFire, nSrc, nLimit);
    }
    UpdateFireMode((nState & 1) != 0, true);
}

void TCtrData::WriteFireParams()
{
    TFireConfig r;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        r = m_oCtr.m_rFire;
    }
    uint8_t nState = 0, nTemp = 0;
    m_pCvt->SendSetFireParams(Addr(), r.m_nSrcFlags, r.m_nLimitTemp, nState, nTemp);
    {
        TCSLock oLock(m_pCvt->m_oCS);
        m_oCtr.m_nFireState = nState;
        m_oCtr.m_nFireTemp = nTemp;
        // As with security, only values still equal to the sent copy count as written.
        SettleWritten(m_oCtr.m_rFire, r);
    }
    UpdateFireMode((nState & 1) != 0, true);
}

// One eight-byte record in bank 0 holds both a time zone and the power settings, so both are
// decoded from the same read.
void TCtrData::ReadEcBlock(TCtrTimeZone& VZone, TElectroConfig& VConfig)
{
    const uint8_t* p = nullptr;
    m_pCvt->SendCtrRead(Addr(), m_oCtr.m_nReadCmd, 0, CtrMem::AreaBank, CtrRec::EcRecordOffset, 8, p);
    // Resetting first keeps old contents of the caller's object out of the fields the decoder does
    // not fill.
    VConfig = TElectroConfig();
    DecodeEcRecord(p, VZone, VConfig.m_nPowerConfig, VConfig.m_nPowerDelay);
}

// Writes the whole shared record, so the caller has to supply a valid time zone even when only the
// power settings changed.
void TCtrData::WriteEcBlock(const TCtrTimeZone& AZone, const TElectroConfig& AConfig)
{
    uint8_t a[8];
    EncodeEcRecord(AZone, AConfig.m_nPowerConfig, AConfig.m_nPowerDelay, a);
    m_pCvt->SendCtrWrite(Addr(), m_oCtr.m_nWriteCmd, 0, CtrMem::AreaBank, CtrRec::EcRecordOffset, a, 8);
}

void TCtrData::ReadEcParams()
{
    TCtrTimeZone rZone;
    TElectroConfig rRead;
    ReadEcBlock(rZone, rRead);
    TCSLock oLock(m_pCvt->m_oCS);
    // Zone 6 of bank 0 is the cached side of the zone in the shared record. The zone and the power
    // settings have separate sync marks, so this one read can settle either, both or neither.
    TCtrTimeZone& z = m_oCtr.m_aBanks[0].m_aTimeZones[6];
    if (z.m_nSyncStatus == TCtrSyncStatus::ssPending &&
        (z.m_nSyncMode == TCtrSyncMode::smRead || z.SameTimeZone(rZone, false))) {
        z.Assign(rZone);
        z.m_nSyncStatus = TCtrSyncStatus::ssSucc;
    }
    TElectroConfig& e = m_oCtr.m_rElConfig;
    if (e.m_nSyncStatus == TCtrSyncStatus::ssPending &&
        (e.m_nSyncMode == TCtrSyncMode::smRead || e.SameConfig(rRead))) {
        e.Assign(rRead);
        e.m_nSyncStatus = TCtrSyncStatus::ssSucc;
    }
}

void TCtrData::WriteEcParams()
{
    TElectroConfig rEc;
    TCtrTimeZone rZone;
    bool fZone;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        rEc = m_oCtr.m_rElConfig;
        const TCtrTimeZone& z = m_oCtr.m_aBanks[0].m_aTimeZones[6];
        // The mode alone decides here, not the status: a zone set for writing is taken from the
        // cache even if its write was confirmed earlier.
        fZone = z.m_nSyncMode == TCtrSyncMode::smWrite;
        if (fZone)
            rZone.Assign(z);
    }
    // The cached zone may not match the controller when it was not set for writing. The real one
    // is fetched first, because writing the record would otherwise replace it with stale data.
    if (!fZone)
        ReadTzBlock(0, 6, 1, &rZone); // written back unchanged
    WriteEcBlock(rZone, rEc);
    TCSLock oLock(m_pCvt->m_oCS);
    TCtrTimeZone& z = m_oCtr.m_aBanks[0].m_aTimeZones[6];
    // The zone travelled with the power settings, so its own pending mark can be settled too,
    // provided it still equals what was sent.
    if (z.m_nSyncStatus == TCtrSyncStatus::ssPending && z.SameTimeZone(rZone, false))
        z.m_nSyncStatus = TCtrSyncStatus::ssSucc;
    SettleWritten(m_oCtr.m_rElConfig, rEc);
}

void TCtrData::ReadApbTime()
{
    const uint8_t* p = nullptr;
    m_pCvt->SendCtrRead(Addr(), m_oCtr.m_nReadCmd, 0, CtrMem::AreaBank, CtrMem::ApbTimeOffset, 8, p);
    TApbTimeConfig rRead;
    DecodeApbTime(p, rRead);
    TCSLock oLock(m_pCvt->m_oCS);
    TApbTimeConfig& a = m_oCtr.m_rApbTime;
    // Same rule as SettleRead, written out because this configuration is compared and assigned as
    // a whole object, not as two bytes.
    if (a.m_nSyncStatus == TCtrSyncStatus::ssPending &&
        (a.m_nSyncMode == TCtrSyncMode::smRead || a.SameConfig(rRead))) {
        a.Assign(rRead);
        a.m_nSyncStatus = TCtrSyncStatus::ssSucc;
    }
}

void TCtrData::WriteApbTime()
{
    TApbTimeConfig r;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        r = m_oCtr.m_rApbTime;
    }
    uint8_t a[8];
    EncodeApbTime(r, a);
    m_pCvt->SendCtrWrite(Addr(), m_oCtr.m_nWriteCmd, 0, CtrMem::AreaBank, CtrMem::ApbTimeOffset, a, 8);
    TCSLock oLock(m_pCvt->m_oCS);
    SettleWritten(m_oCtr.m_rApbTime, r);
}

namespace {

// Two disabled limits count as equal whatever number is stored, since a disabled one is sent as
// zero. A disabled slot that still remembers 50 therefore matches a zero read from the controller.
bool SameLimit(const TCvd19Max& A, bool AEnabled, uint16_t ALimit)
{
    return A.m_fEnabled == AEnabled && (!AEnabled || A.m_nLimit == ALimit);
}

} // namespace

void TCtrData::ReadCvd19Maxs()
{
    const uint8_t* p = nullptr;
    m_pCvt->SendCtrRead(Addr(), m_oCtr.m_nReadCmd, 0, CtrMem::AreaOccupancy, 0, 32, p);
    std::array<uint8_t, 16> aCounts{};
    // The counters are copied out of the reply now and handed on after the lock block, so that
    // SetCvd19Counts is called without this lock.
    std::copy(p + kOccupancyCounts, p + 32, aCounts.begin());
    {
        TCSLock oLock(m_pCvt->m_oCS);
        for (size_t i = 0; i < 8; ++i) {
            TCvd19Max& m = m_oCtr.m_aCvd19Maxs[i];
            // Limits are stored low byte first, and zero means disabled. Bytes 0x2C, 0x01 give
            // 0x012C, a limit of 300.
            const uint16_t nLimit = uint16_t(p[2 * i] | (p[2 * i + 1] << 8));
            if (m.m_nSyncStatus == TCtrSyncStatus::ssPending &&
                (m.m_nSyncMode == TCtrSyncMode::smRead || SameLimit(m, nLimit != 0, nLimit))) {
                m.m_fEnabled = nLimit != 0;
                m.m_nLimit = nLimit;
                m.m_nSyncStatus = TCtrSyncStatus::ssSucc;
            }
        }
    }
    m_oCtr.SetCvd19Counts(aCounts.data());
}

// Writes ACount neighbouring limits in one exchange. The range must stay within the eight slots:
// neither the cache index nor the 16-byte buffer is checked here.
void TCtrData::WriteCvd19Maxs(int AFirst, int ACount)
{
    std::array<uint8_t, 16> a{};
    {
        TCSLock oLock(m_pCvt->m_oCS);
        for (int i = 0; i < ACount; ++i) {
            const TCvd19Max& m = m_oCtr.m_aCvd19Maxs[size_t(AFirst + i)];
            const uint16_t n = m.m_fEnabled ? m.m_nLimit : 0;
            a[size_t(2 * i)] = uint8_t(n & 0xFF);
            a[size_t(2 * i + 1)] = uint8_t(n >> 8);
        }
    }
    // Each limit takes two bytes, so AFirst 2 with ACount 3 writes six bytes at offset 4. The
    // counters from byte 16 on are not touched.
    m_pCvt->SendCtrWrite(Addr(), m_oCtr.m_nWriteCmd, 0, CtrMem::AreaOccupancy, uint16_t(AFirst * 2), a.data(),
                         uint8_t(ACount * 2));
    TCSLock oLock(m_pCvt->m_oCS);
    for (int i = 0; i < ACount; ++i) {
        TCvd19Max& m = m_oCtr.m_aCvd19Maxs[size_t(AFirst + i)];
        // The sent value is rebuilt from the buffer, so a limit edited during the exchange no
        // longer matches and stays pending.
        const uint16_t n = uint16_t(a[size_t(2 * i)] | (a[size_t(2 * i + 1)] << 8));
        if (m.m_nSyncStatus == TCtrSyncStatus::ssPending && SameLimit(m, n != 0, n))
            m.m_nSyncStatus = TCtrSyncStatus::ssSucc;
    }
}

void TCtrData::ReadCvd19Counts()
{
    const uint8_t* p = nullptr;
    try {
        // A false result or a null buffer leaves the cached counters as they are.
        if (m_pCvt->TrySendCtrRead(Addr(), m_oCtr.m_nReadCmd, 0, CtrMem::AreaOccupancy, kOccupancyCounts, 16, p) &&
            p != nullptr)
            m_oCtr.SetCvd19Counts(p);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        // The counters are polled again; a failed poll is not an error.
    }
}
