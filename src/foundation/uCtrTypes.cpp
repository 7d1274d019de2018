/*
 * Copies and compares the settings records of door controllers, and turns an event record into a
 * mode number or a log line. Where a record has an enabled flag, that flag governs the rest:
 * copying from a disabled source leaves the target's old values in place, and the comparisons
 * ignore such leftovers. Copying and comparing both pass over the sync mode and status, so two
 * records can count as the same while their sync states differ.
 */
#include "foundation/uCtrTypes.h"

#include "foundation/uFormat.h"

void TCtrKey::Assign(const TCtrKey& ASource)
{
    m_fEnabled = ASource.m_fEnabled;
    if (m_fEnabled) {
        m_rKeyNum = ASource.m_rKeyNum;
        m_nKeyType = ASource.m_nKeyType;
        m_nKeyFlags = ASource.m_nKeyFlags;
        m_nAccess = ASource.m_nAccess;
    }
}

bool TCtrKey::SameKey(const TCtrKey& A) const
{
    if (m_fEnabled != A.m_fEnabled)
        return false;
    return !m_fEnabled || (m_rKeyNum == A.m_rKeyNum && m_nKeyType == A.m_nKeyType &&
                           m_nKeyFlags == A.m_nKeyFlags && m_nAccess == A.m_nAccess);
}

void TCtrTimeZone::Assign(const TCtrTimeZone& ASource)
{
    m_fEnabled = ASource.m_fEnabled;
    if (m_fEnabled) {
        m_nDows = ASource.m_nDows;
        m_nBegHour = ASource.m_nBegHour;
        m_nBegMin = ASource.m_nBegMin;
        m_nEndHour = ASource.m_nEndHour;
        m_nEndMin = ASource.m_nEndMin;
        m_nMode = ASource.m_nMode;
    }
}

// With AMode false, zones with equal days and times match even if their modes differ.
bool TCtrTimeZone::SameTimeZone(const TCtrTimeZone& A, bool AMode) const
{
    if (m_fEnabled != A.m_fEnabled)
        return false;
    if (!m_fEnabled)
        return true;
    return m_nDows == A.m_nDows && m_nBegHour == A.m_nBegHour && m_nBegMin == A.m_nBegMin &&
           m_nEndHour == A.m_nEndHour && m_nEndMin == A.m_nEndMin && (!AMode || m_nMode == A.m_nMode);
}

void TApbTimeConfig::Assign(const TApbTimeConfig& ASource)
{
    m_fEnabled = ASource.m_fEnabled;
    if (m_fEnabled)
        m_nMinutes = ASource.m_nMinutes;
}

bool TApbTimeConfig::SameConfig(const TApbTimeConfig& A) const
{
    // Two disabled records holding 5 and 10 minutes are the same; enabled ones with those values
    // are not.
    return m_fEnabled == A.m_fEnabled && (!m_fEnabled || m_nMinutes == A.m_nMinutes);
}

void TCvd19Max::Assign(const TCvd19Max& ASource)
{
    m_fEnabled = ASource.m_fEnabled;
    if (m_fEnabled)
        m_nLimit = ASource.m_nLimit;
}

void TSecurityConfig::Assign(uint8_t ASrcFlags, uint8_t AAlarmTime)
{
    m_nSrcFlags = ASrcFlags;
    m_nAlarmTime = AAlarmTime;
}

bool TSecurityConfig::SameConfig(uint8_t ASrcFlags, uint8_t AAlarmTime) const
{
    return m_nSrcFlags == ASrcFlags && m_nAlarmTime == AAlarmTime;
}

void TFireConfig::Assign(uint8_t ASrcFlags, uint8_t ALimitTemp)
{
    m_nSrcFlags = ASrcFlags;
    m_nLimitTemp = ALimitTemp;
}

bool TFireConfig::SameConfig(uint8_t ASrcFlags, uint8_t ALimitTemp) const
{
    return m_nSrcFlags == ASrcFlags && m_nLimitTemp == ALimitTemp;
}

void TElectroConfig::Assign(const TElectroConfig& ASource)
{
    m_nPowerConfig = ASource.m_nPowerConfig;
    m_nPowerDelay = ASource.m_nPowerDelay;
}

bool TElectroConfig::SameConfig(const TElectroConfig& A) const
{
    return m_nPowerConfig == A.m_nPowerConfig && m_nPowerDelay == A.m_nPowerDelay;
}

uint8_t TCtrEvent::GetMode() const
{
    // The mode's position in the flags byte depends on the event code: bits 0-1 for 0x25, bits 4-5
    // for 0x40 and 0x41. With code 0x40, flags 0x20 give mode 2.
    switch (m_aRaw[0]) {
    case 0x25:
        return m_aRaw[1] & 3;
    case 0x40:
    case 0x41:
        return (m_aRaw[1] >> 4) & 3;
    default:
        return 0;
    }
}

// Restores the member defaults, so the key index and bank return to -1 rather than 0.
void TCtrEvent::Clear()
{
    *this = TCtrEvent();
}

QString TCtrEvent::EventToLogStr() const
{
    // Raw bytes are printed in decimal, subtype before flags, so code 0x25 shows as T37.
    QString s = Format(QStringLiteral("T%d ST%d F%d M%d"), {m_aRaw[0], m_aRaw[2], m_aRaw[1], GetMode()});
    if (m_dtDateTime != 0) {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
        DecodeDateTime(m_dtDateTime, y, mo, d, h, mi, se, ms);
        s += Format(QStringLiteral(" %.2d.%.2d.%.4d %.2d:%.2d:%.2d"), {d, mo, y, h, mi, se});
    }
    if (GetDirect() == TPassageDirection::pdIn)
        s += QStringLiteral(" In");
    else if (GetDirect() == TPassageDirection::pdOut)
        s += QStringLiteral(" Out");
    // Index 0 is a real key position, so only -1 suppresses the key part.
    if (m_nKeyIdx != -1)
        s += Format(QStringLiteral(" Key[%d,%d]"), {m_nKeyBankN, m_nKeyIdx});
    return s;
}
