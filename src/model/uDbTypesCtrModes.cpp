// The controller record's reported states, connection and presence, and special settings.

#include "model/uDbTypesCtrInfo.h"

#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCtrTypes.h"
#include "model/uDbTypesCvt.h"
#include "model/uRecordWriteThrough.h"

// The new mode goes to the row and to the field through WriteThroughField, which gets the database
// write and the update flag as two separate steps.
bool TCtrInfo::SetCtrMode(TCtrMode AMode)
{
    return WriteThroughField(
        *this, m_nCtrMode, AMode, OpenedDb(), [&](TDb& db) { db.SetCtrMode(m_nDbRecId, AMode); },
        [&] { AddUpdateFlag(TCtrIUFlag::ciufCtrMode); });
}

// Sets a reported state made of two bits, one saying whether the state is known and one holding
// it. While AValid is false AOn is ignored: reporting "unknown" twice with different AOn values
// changes nothing the second time and returns false.
bool TCtrInfo::SetStatePair(TCtrIStateFlag AValidBit, TCtrIStateFlag AOnBit, bool AValid, bool AOn, TCtrIUFlag AFlag)
{
    if (AValid == HasState(AValidBit) && (!AValid || AOn == HasState(AOnBit)))
        return false;
    TCtrUpdateGuard upd(*this);
    if (AValid) {
        // The value is set before it is declared valid. Going invalid leaves the old value bit
        // standing, so it means nothing unless the valid bit is set too.
        SetState(AOnBit, AOn);
        SetState(AValidBit, true);
    } else {
        SetState(AValidBit, false);
    }
    AddUpdateFlag(AFlag);
    return true;
}

bool TCtrInfo::SetClockSync(bool AValid, bool AClockSync)
{
    return SetStatePair(TCtrIStateFlag::ctrisClockSyncValid, TCtrIStateFlag::ctrisClockSync, AValid, AClockSync,
                        TCtrIUFlag::ciufClockSync);
}

bool TCtrInfo::SetLockDoorMode(bool AValid, bool AOn)
{
    return SetStatePair(TCtrIStateFlag::ctrisLockDoorValid, TCtrIStateFlag::ctrisLockDoor, AValid, AOn,
                        TCtrIUFlag::ciufLockDoor);
}

// Shares its update flag with SetFireMode, so that flag alone does not tell which of the two
// states changed.
bool TCtrInfo::SetOldEmergOpenMode(bool AValid, bool AOn)
{
    return SetStatePair(TCtrIStateFlag::ctrisOldEmergOpenValid, TCtrIStateFlag::ctrisOldEmergOpen, AValid, AOn,
                        TCtrIUFlag::ciufEvacuation);
}

bool TCtrInfo::SetFireMode(bool AValid, bool AOn)
{
    return SetStatePair(TCtrIStateFlag::ctrisFireValid, TCtrIStateFlag::ctrisFireMode, AValid, AOn,
                        TCtrIUFlag::ciufEvacuation);
}

bool TCtrInfo::SetSecurityMode(bool AValid, bool AOn)
{
    return SetStatePair(TCtrIStateFlag::ctrisSecurityValid, TCtrIStateFlag::ctrisSecurityMode, AValid, AOn,
                        TCtrIUFlag::ciufSecurityMode);
}

bool TCtrInfo::SetAlarmMode(bool AValid, bool AOn)
{
    return SetStatePair(TCtrIStateFlag::ctrisAlarmModeValid, TCtrIStateFlag::ctrisAlarmMode, AValid, AOn,
                        TCtrIUFlag::ciufAlarmMode);
}

// Raises the same update flag as SetEcState.
bool TCtrInfo::SetEcPower(bool AValid, bool AOn)
{
    return SetStatePair(TCtrIStateFlag::ctrisEcPowerValid, TCtrIStateFlag::ctrisEcPower, AValid, AOn,
                        TCtrIUFlag::ciufEcState);
}

// Follows the rule of SetStatePair with a number in place of the second bit: the state is compared
// and stored only when AValid is true, and an invalid report keeps the last number.
bool TCtrInfo::SetEcState(bool AValid, uint8_t AState)
{
    const bool fValid = HasState(TCtrIStateFlag::ctrisEcStateValid);
    if (AValid == fValid && (!AValid || AState == m_nEcState))
        return false;
    TCtrUpdateGuard upd(*this);
    if (AValid)
        m_nEcState = AState;
    SetState(TCtrIStateFlag::ctrisEcStateValid, AValid);
    AddUpdateFlag(TCtrIUFlag::ciufEcState);
    return true;
}

// Both indexes are set together under one guard, so that one update covers the pair.
bool TCtrInfo::SetEventIdxs(int16_t AEvRdIdx, int16_t AEvWrIdx)
{
    if (AEvRdIdx == m_nEvRdIdx && AEvWrIdx == m_nEvWrIdx)
        return false;
    TCtrUpdateGuard upd(*this);
    m_nEvRdIdx = AEvRdIdx;
    m_nEvWrIdx = AEvWrIdx;
    AddUpdateFlag(TCtrIUFlag::ciufEventIdxs);
    return true;
}

// An index of -1 gives a count of -1, which callers must keep apart from 0. Otherwise the distance
// from read to write index is taken with m_nMaxEvents as the limit.
int16_t TCtrInfo::GetEventCount() const
{
    if (m_nEvRdIdx == -1 || m_nEvWrIdx == -1)
        return -1;
    return TCtrEventRange::Distance(m_nEvRdIdx, m_nEvWrIdx, static_cast<int16_t>(m_nMaxEvents));
}

// Equal readings still count as a change while the sensors flag is down. After
// ResetSensorsValidFlag the same four values therefore return true and raise the flag again.
bool TCtrInfo::SetExtAskInfo(uint8_t AState, uint8_t A12V, uint8_t ACR2032, uint8_t ATemperature)
{
    if (AState == m_nExtAskState && A12V == m_n12V && ACR2032 == m_nCR2032 && ATemperature == m_nTemperature &&
        HasState(TCtrIStateFlag::ctrisSensorsValid))
        return false;
    TCtrUpdateGuard upd(*this);
    m_nExtAskState = AState;
    m_n12V = A12V;
    m_nCR2032 = ACR2032;
    m_nTemperature = ATemperature;
    SetState(TCtrIStateFlag::ctrisSensorsValid, true);
    AddUpdateFlag(TCtrIUFlag::ciufExtAsk);
    return true;
}

// Only the valid flag falls; the last readings stay in their fields.
bool TCtrInfo::ResetSensorsValidFlag()
{
    if (!HasState(TCtrIStateFlag::ctrisSensorsValid))
        return false;
    TCtrUpdateGuard upd(*this);
    SetState(TCtrIStateFlag::ctrisSensorsValid, false);
    AddUpdateFlag(TCtrIUFlag::ciufExtAsk);
    return true;
}

// ---- connection and presence ---------------------------------------------------------------------

bool TCtrInfo::SetConnectionStatus(TConnectionStatus AStatus)
{
    if (AStatus == m_nConnectStatus)
        return false;
    // Connecting stamps the connection date, which the row keeps when the settings say so.
    const bool fConnected = AStatus == TConnectionStatus::csConnected;
    // The time is taken once, so the row and the field get the same moment. Any status other than
    // connected keeps the previous date.
    const TDateTime dtConnect = fConnected ? Now() : m_dtConnectDate;
    // The change test has been made above, hence the constant true. Without a new connection there
    // is no date to write, so no database is passed.
    return WriteThrough(
        *this, true, fConnected ? ConnectDateDb() : nullptr,
        [&](TDb& db) { db.SetCtrConnectDate(m_nDbRecId, dtConnect); },
        [&] {
            m_nConnectStatus = AStatus;
            m_dtConnectDate = dtConnect;
            AddUpdateFlag(TCtrIUFlag::ciufConnect);
            // What was known about the clock no longer holds once the controller is not connected.
            // Only the valid bit is cleared, as in SetStatePair.
            if (!fConnected && HasState(TCtrIStateFlag::ctrisClockSyncValid)) {
                SetState(TCtrIStateFlag::ctrisClockSyncValid, false);
                AddUpdateFlag(TCtrIUFlag::ciufClockSync);
            }
        });
}

bool TCtrInfo::SetConnectDate(TDateTime Value)
{
    return WriteThroughField(
        *this, m_dtConnectDate, Value, ConnectDateDb(), [&](TDb& db) { db.SetCtrConnectDate(m_nDbRecId, Value); },
        [&] { AddUpdateFlag(TCtrIUFlag::ciufConnect); });
}

// Gives the database for connection dates, or null when the settings do not ask for them to be
// saved; the date then changes in memory only.
TDb* TCtrInfo::ConnectDateDb() const
{
    return SaveConnectDates() ? OpenedDb() : nullptr;
}

// WriteOption gets the database setter and the record setter as member pointers, with the current
// value to compare against.
bool TCtrInfo::SetRestoreConnectFlag(bool Value)
{
    return WriteOption(RestoreConnect(), Value, &TDb::SetCtrRestoreConnectFlag, &TCtrInfo::SetRestoreConnect,
                       TCtrIUFlag::ciufConnect);
}

bool TCtrInfo::SetAutoConnectFlag(bool Value)
{
    return WriteThrough(
        *this, Value != AutoConnect(), OpenedDb(), [&](TDb& db) { db.SetCtrAutoConnectFlag(m_nDbRecId, Value); },
        [&] {
            SetAutoConnect(Value);
            // A changed setting also drops the mark of an earlier automatic connection.
            SetState(TCtrIStateFlag::ctrisAutoConnectOk, false);
            AddUpdateFlag(TCtrIUFlag::ciufConnect);
        });
}

// Kept in the state bits only, with no write to the database. The port, if there is one, is told
// after the bit has changed and so sees the new value.
bool TCtrInfo::SetActivateFlag(bool Value)
{
    if (Value == Activated())
        return false;
    TCtrUpdateGuard upd(*this);
    SetState(TCtrIStateFlag::ctrisActivated, Value);
    AddUpdateFlag(TCtrIUFlag::ciufActivated);
    if (m_pPort)
        m_pPort->CallCtrActivateFlagChanged(this);
    return true;
}

// The two bits are compared and set as a pair; a change in either one is enough for an update.
bool TCtrInfo::SetPresentFlag(bool APresentInit, bool APresent)
{
    if (APresentInit == HasState(TCtrIStateFlag::ctrisPresentInit) &&
        APresent == HasState(TCtrIStateFlag::ctrisPresent))
        return false;
    TCtrUpdateGuard upd(*this);
    // The whole state is copied before the first bit changes, because the port is given the old
    // state along with the controller and could not get it afterwards.
    const TCtrInfoState nOld = m_nState;
    SetState(TCtrIStateFlag::ctrisPresentInit, APresentInit);
    SetState(TCtrIStateFlag::ctrisPresent, APresent);
    AddUpdateFlag(TCtrIUFlag::ciufPresent);
    SetState(TCtrIStateFlag::ctrisAutoConnectOk, false);
    if (m_pPort)
        m_pPort->CallCtrPresentFlagChanged(this, nOld);
    return true;
}

// ---- special settings ----------------------------------------------------------------------------

bool TCtrInfo::SetFireParams(uint8_t ASrcFlags, uint8_t ATemp, bool ASync)
{
    // The three values are compared, written and stored as one group, so a change in one of them
    // writes all three. The security, APB and EC setters below work the same way.
    return WriteThrough(
        *this, ASrcFlags != m_nFireSrcFlags || ATemp != m_nFireTemp || ASync != m_fFireSync, OpenedDb(),
        [&](TDb& db) { db.SetCtrFireParams(m_nDbRecId, ASrcFlags, ATemp, ASync); },
        [&] {
            m_nFireSrcFlags = ASrcFlags;
            m_nFireTemp = ATemp;
            m_fFireSync = ASync;
            AddUpdateFlag(TCtrIUFlag::ciufFire);
        });
}

bool TCtrInfo::SetSecurityParams(uint8_t ASrcFlags, uint8_t AAlarmTime, bool ASync)
{
    return WriteThrough(
        *this, ASrcFlags != m_nSecSrcFlags || AAlarmTime != m_nSecAlarmTime || ASync != m_fSecSync, OpenedDb(),
        [&](TDb& db) { db.SetCtrSecurityParams(m_nDbRecId, ASrcFlags, AAlarmTime, ASync); },
        [&] {
            m_nSecSrcFlags = ASrcFlags;
            m_nSecAlarmTime = AAlarmTime;
            m_fSecSync = ASync;
            AddUpdateFlag(TCtrIUFlag::ciufSecurity);
        });
}

bool TCtrInfo::SetApbTime(bool AEnable, uint16_t ATime, bool ASync)
{
    // A change of ASync alone is also a change and is written, even when the time and the enable
    // flag are the same.
    return WriteThrough(
        *this, AEnable != m_fApbEnable || ATime != m_nApbTime || ASync != m_fApbSync, OpenedDb(),
        [&](TDb& db) { db.SetCtrApbTime(m_nDbRecId, AEnable, ATime, ASync); },
        [&] {
            m_fApbEnable = AEnable;
            m_nApbTime = ATime;
            m_fApbSync = ASync;
            AddUpdateFlag(TCtrIUFlag::ciufApbTime);
        });
}

bool TCtrInfo::SetEcParams(uint8_t AFlags, uint8_t ADelay, bool ASync)
{
    return WriteThrough(
        *this, AFlags != m_nEcFlags || ADelay != m_nEcDelay || ASync != m_fEcSync, OpenedDb(),
        [&](TDb& db) { db.SetCtrEcParams(m_nDbRecId, AFlags, ADelay, ASync); },
        [&] {
            m_nEcFlags = AFlags;
            m_nEcDelay = ADelay;
            m_fEcSync = ASync;
            AddUpdateFlag(TCtrIUFlag::ciufElectro);
        });
}

// Replaces the whole set: the limits, and two bytes with one enable bit and one sync bit for each
// limit.
bool TCtrInfo::SetMaxCvds(uint8_t AEnables, const TMaxCvdArray& AMaxCvds, uint8_t ASync)
{
    return WriteThrough(
        *this, AEnables != m_nMaxCvdEnables || AMaxCvds != m_aMaxCvds || ASync != m_nMaxCvdSync, OpenedDb(),
        [&](TDb& db) { db.SetCtrMaxCvds(m_nDbRecId, AEnables, AMaxCvds, ASync); },
        [&] {
            m_nMaxCvdEnables = AEnables;
            m_aMaxCvds = AMaxCvds;
            m_nMaxCvdSync = ASync;
            AddUpdateFlag(TCtrIUFlag::ciufMaxCvds);
        });
}

// Changes one limit by copying the current set, altering its entry and passing everything to
// SetMaxCvds, which does the comparing and writing. An index outside 0 to 7 returns false and
// changes nothing.
bool TCtrInfo::SetMaxCvd(int ATzIdx, bool AEnable, uint16_t AMax, bool ASync)
{
    if (ATzIdx < 0 || ATzIdx > 7)
        return false;
    // Index 2 gives bit 4: with enables 3, switching on gives 7, and switching off again gives 3.
    // The other limits keep their bits.
    const uint8_t nBit = static_cast<uint8_t>(1u << ATzIdx);
    const uint8_t nEnables =
        AEnable ? static_cast<uint8_t>(m_nMaxCvdEnables | nBit) : static_cast<uint8_t>(m_nMaxCvdEnables & ~nBit);
    TMaxCvdArray aMaxCvds = m_aMaxCvds;
    // The limit is stored even when AEnable is false, so a disabled entry can still hold a number.
    aMaxCvds[static_cast<std::size_t>(ATzIdx)] = AMax;
    const uint8_t nSync =
        ASync ? static_cast<uint8_t>(m_nMaxCvdSync | nBit) : static_cast<uint8_t>(m_nMaxCvdSync & ~nBit);
    return SetMaxCvds(nEnables, aMaxCvds, nSync);
}
