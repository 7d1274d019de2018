/*
 * Sets up a door's time zones and moves a single zone between the program's form and the
 * controller's form. The door constructor numbers the schedule zones through Init and fills the
 * two fixed zones directly. CopyTo, Assign and SameTimeZone share one rule: the days, times and
 * mode of a disabled zone carry no meaning, so they are neither copied nor compared.
 */
#include "model/uDbTypesCtrIO.h"

#include "foundation/uCtrTypes.h"

void TDbTimeZone::Init(TCtrInfo* ACtrI, uint8_t ABank, int8_t ATzIdx)
{
    m_pCtrInfo = ACtrI;
    m_nBank = ABank;
    m_nIdx = ATzIdx;
    m_nEndHour = 23;
    m_nEndMinute = 59;
    m_nCtrMode = TCtrMode::cmNormal;
}

void TDbTimeZone::CopyTo(TCtrTimeZone& VDest) const
{
    VDest.m_fEnabled = m_fEnabled;
    if (!m_fEnabled)
        return;
    VDest.m_nDows = m_nDows;
    VDest.m_nBegHour = m_nBeginHour;
    VDest.m_nBegMin = m_nBeginMinute;
    VDest.m_nEndHour = m_nEndHour;
    VDest.m_nEndMin = m_nEndMinute;
    VDest.m_nMode = m_nCtrMode;
}

void TDbTimeZone::Assign(const TCtrTimeZone& ASource)
{
    m_fEnabled = ASource.m_fEnabled;
    // The old days and times stay in place here, and SameTimeZone ignores them while the zone is
    // disabled.
    if (!m_fEnabled)
        return;
    m_nDows = ASource.m_nDows;
    m_nBeginHour = static_cast<uint8_t>(ASource.m_nBegHour);
    m_nBeginMinute = static_cast<uint8_t>(ASource.m_nBegMin);
    m_nEndHour = static_cast<uint8_t>(ASource.m_nEndHour);
    m_nEndMinute = static_cast<uint8_t>(ASource.m_nEndMin);
    m_nCtrMode = ASource.m_nMode;
}

bool TDbTimeZone::SameTimeZone(const TCtrTimeZone& A, bool AMode) const
{
    if (m_fEnabled != A.m_fEnabled)
        return false;
    if (!m_fEnabled)
        return true;
    return m_nDows == A.m_nDows && m_nBeginHour == A.m_nBegHour && m_nBeginMinute == A.m_nBegMin &&
           m_nEndHour == A.m_nEndHour && m_nEndMinute == A.m_nEndMin && (!AMode || m_nCtrMode == A.m_nMode);
}

TCtrIO::TCtrIO(TCtrInfo* ACtrI, uint8_t ABankIdx)
{
    for (int i = 0; i < TzCount; ++i)
        m_aTimeZones[static_cast<std::size_t>(i)].Init(ACtrI, ABankIdx, static_cast<int8_t>(i));
    // The fixed zones bypass Init: the never zone keeps 00:00 to 00:00, and both keep the mode
    // cmInactive.
    m_rNeverTimeZone.m_pCtrInfo = ACtrI;
    m_rNeverTimeZone.m_nBank = ABankIdx;
    m_rNeverTimeZone.m_nIdx = TDbTimeZone::NeverIdx;
    m_rEverTimeZone.m_pCtrInfo = ACtrI;
    m_rEverTimeZone.m_nBank = ABankIdx;
    m_rEverTimeZone.m_nIdx = TDbTimeZone::EverIdx;
    m_rEverTimeZone.m_nEndHour = 23;
    m_rEverTimeZone.m_nEndMinute = 59;
}
