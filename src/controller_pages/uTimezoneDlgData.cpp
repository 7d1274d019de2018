/*
 * Turns the selected zones of one list into a single editable set of values and merges the edits
 * back into each zone. Load must run first: it copies the first selected zone into m_rTimeZone,
 * drops from m_nParams whatever the others disagree on, and starts m_nCurrParams from the result.
 * The setters then move parameters in and out of m_nCurrParams, and ApplyZone writes just those,
 * so an undecided value leaves each zone as it was. While editing, the interval lives in m_dtFrom
 * and m_dtTo, whose end minute belongs to the interval; Apply copies it into the hour and minute
 * fields.
 */
#include "controller_pages/uTimezoneDlgData.h"

#include "controller_work/uCtrTabWork.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFormat.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrInfo.h"

namespace {

constexpr int kTzDayMinutes = 1440;
// piEnabled .. piCtrMode and piDescription.
constexpr uint64_t kZoneParams = 0x27FF;

bool TzValidTime(int AHour, int AMinute)
{
    return AHour >= 0 && AHour < 24 && AMinute >= 0 && AMinute < 60;
}

} // namespace

// Drops the date part and the seconds: 09:30:45 on whatever day gives 570.
int TTimezoneDlgData::MinuteOf(TDateTime ATime)
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(ATime, nDays, nMSecs);
    return int(nMSecs / 60000);
}

// Wraps in both directions, so callers may pass sums that leave the day: 1500 becomes 01:00 and -1
// becomes 23:59. The second addition is needed because % keeps the sign of a negative operand in
// C++.
TDateTime TTimezoneDlgData::TimeOfMinute(int AMinute)
{
    return ((AMinute % kTzDayMinutes + kTzDayMinutes) % kTzDayMinutes) / double(kTzDayMinutes);
}

// Gives 0 for a null controller or a missing I/O record, which keeps the loops in Load and Apply
// from reaching ListZone at all.
int TTimezoneDlgData::ListZoneCount() const
{
    if (m_pCtrI == nullptr)
        return 0;
    if (m_nTzListId == TTzListId::TzListIdMode)
        return int(m_pCtrI->m_aModeTzs.size());
    return m_pCtrI->m_aIOs[size_t(m_nTzListId)] ? TCtrIO::TzCount : 0;
}

// Checks nothing itself: AIdx must be below ListZoneCount(), which also guarantees the pointers
// followed here.
TDbTimeZone* TTimezoneDlgData::ListZone(int AIdx) const
{
    if (m_nTzListId == TTzListId::TzListIdMode)
        return &m_pCtrI->m_aModeTzs[size_t(AIdx)];
    return &m_pCtrI->m_aIOs[size_t(m_nTzListId)]->m_aTimeZones[size_t(AIdx)];
}

// The first selected zone supplies the values and the full parameter set; each further one can
// just remove parameters. With no zone selected the set stays empty and Neutralise resets
// everything.
void TTimezoneDlgData::Load()
{
    m_fCtrMode = m_nTzListId == TTzListId::TzListIdMode;
    m_fAntiCovid =
        m_pCtrI != nullptr && m_pCtrI->HasFlag(TCtrFlag::ctrfAntiCovid) && m_nTzListId == TTzListId::TzListIdInOut;
    m_fWriteToCtrNow =
        g_pAppSettings != nullptr && g_pAppSettings->m_nAutoWriteCtr.Contains(TCtrParamKind::ctrpTimeZones);
    m_fWriteNowAvailable = m_pWork != nullptr && m_pWork->CtrEnabled();
    m_nTzCount = 0;
    m_nParams = {};
    for (int i = 0; i < ListZoneCount(); ++i) {
        if ((m_nTzMask >> i & 1) == 0)
            continue;
        const TDbTimeZone& z = *ListZone(i);
        // Counts the zone and tests for a later one in one step; the first falls through and
        // becomes the reference that CompareZone uses.
        if (++m_nTzCount > 1) {
            CompareZone(i, z);
            continue;
        }
        m_rTimeZone = z;
        m_nParams = TParamIds::FromBits(kZoneParams);
        if (m_fAntiCovid) {
            m_fCvdEnabled = (m_pCtrI->m_nMaxCvdEnables >> i & 1) != 0;
            m_nCvdMax = m_pCtrI->m_aMaxCvds[size_t(i)];
            m_nParams.Include(TParamId::piACvdEnabled).Include(TParamId::piACvdMax);
        }
    }
    m_nCurrParams = m_nParams;
    // Has to follow the loop, since CompareZone needs the first zone's real values until the last
    // zone is compared.
    Neutralise();
    // A stored time outside the clock, such as hour 24, is replaced by 09:00 for the begin and
    // 18:00 for the end. An undecided time was neutralised to 0:00, which is valid, so it shows as
    // 00:00.
    m_dtFrom = TzValidTime(m_rTimeZone.m_nBeginHour, m_rTimeZone.m_nBeginMinute)
                   ? TimeOfMinute(m_rTimeZone.m_nBeginHour * 60 + m_rTimeZone.m_nBeginMinute)
                   : TimeOfMinute(9 * 60);
    m_dtTo = TzValidTime(m_rTimeZone.m_nEndHour, m_rTimeZone.m_nEndMinute)
                 ? TimeOfMinute(m_rTimeZone.m_nEndHour * 60 + m_rTimeZone.m_nEndMinute)
                 : TimeOfMinute(18 * 60);
    m_fModified = false;
}

// Comparing with the first zone is enough: a parameter equal to it in each later zone is equal in
// all of them. Nothing is included here, so one difference settles the matter.
void TTimezoneDlgData::CompareZone(int AIdx, const TDbTimeZone& AZone)
{
    const TDbTimeZone& t = m_rTimeZone;
    const auto differs = [this](TParamId AParam, bool ADiffers) {
        if (ADiffers)
            m_nParams.Exclude(AParam);
    };
    differs(TParamId::piEnabled, AZone.m_fEnabled != t.m_fEnabled);
    // Each day is judged alone. Day bits 0x1F and 0x3F differ in bit 5, so just piSaturday becomes
    // undecided.
    for (int d = 0; d < 7; ++d)
        differs(DayParam(d), ((AZone.m_nDows ^ t.m_nDows) >> d & 1) != 0);
    differs(TParamId::piFrom, AZone.m_nBeginHour != t.m_nBeginHour || AZone.m_nBeginMinute != t.m_nBeginMinute);
    differs(TParamId::piTo, AZone.m_nEndHour != t.m_nEndHour || AZone.m_nEndMinute != t.m_nEndMinute);
    if (m_fCtrMode)
        differs(TParamId::piCtrMode, AZone.m_nCtrMode != t.m_nCtrMode);
    if (m_fAntiCovid) {
        differs(TParamId::piACvdEnabled, ((m_pCtrI->m_nMaxCvdEnables >> AIdx & 1) != 0) != m_fCvdEnabled);
        differs(TParamId::piACvdMax, m_pCtrI->m_aMaxCvds[size_t(AIdx)] != m_nCvdMax);
    }
    differs(TParamId::piDescription, AZone.m_sDescription != t.m_sDescription);
}

// Replaces values that belong to the first zone alone, so that they are not shown as if shared.
// The occupancy values are reset here too when the list has no limit, as their parameters were
// never included.
void TTimezoneDlgData::Neutralise()
{
    TDbTimeZone& t = m_rTimeZone;
    if (!IsCommon(TParamId::piEnabled))
        t.m_fEnabled = false;
    for (int d = 0; d < 7; ++d)
        if (!IsCommon(DayParam(d)))
            t.m_nDows = uint8_t(t.m_nDows & ~(1u << d));
    if (!IsCommon(TParamId::piFrom))
        t.m_nBeginHour = t.m_nBeginMinute = 0;
    if (!IsCommon(TParamId::piTo))
        t.m_nEndHour = t.m_nEndMinute = 0;
    if (!IsCommon(TParamId::piCtrMode))
        t.m_nCtrMode = TCtrMode(0);
    if (!IsCommon(TParamId::piACvdEnabled))
        m_fCvdEnabled = false;
    if (!IsCommon(TParamId::piACvdMax))
        m_nCvdMax = 65535;
    if (!IsCommon(TParamId::piDescription))
        t.m_sDescription.clear();
}

QString TTimezoneDlgData::Caption(const QString& ABaseCaption) const
{
    return ABaseCaption + QStringLiteral(" (") + Format(tr("%d pcs."), {m_nTzCount}) + QLatin1Char(')');
}

void TTimezoneDlgData::SetCurrent(TParamId AParam, bool AOn)
{
    if (AOn)
        m_nCurrParams.Include(AParam);
    else
        m_nCurrParams.Exclude(AParam);
}

void TTimezoneDlgData::SetParamChecked(TParamId AParam, bool AChecked)
{
    SetCurrent(AParam, AChecked);
    m_fModified = true;
}

// Without a value the parameter just leaves the current set and the stored value stays. AParam
// must be piEnabled, piACvdEnabled or a day, because the last branch takes its distance from
// piMonday as a bit number.
void TTimezoneDlgData::SetTriState(TParamId AParam, std::optional<bool> AValue)
{
    SetCurrent(AParam, AValue.has_value());
    if (!AValue)
        return;
    if (AParam == TParamId::piEnabled)
        m_rTimeZone.m_fEnabled = *AValue;
    else if (AParam == TParamId::piACvdEnabled)
        m_fCvdEnabled = *AValue;
    else {
        const int d = int(AParam) - int(TParamId::piMonday);
        m_rTimeZone.m_nDows = uint8_t(*AValue ? m_rTimeZone.m_nDows | 1u << d : m_rTimeZone.m_nDows & ~(1u << d));
    }
    m_fModified = true;
}

// The round trip through minutes strips the date and seconds a picker may deliver, leaving a pure
// time of day.
void TTimezoneDlgData::SetPickerTime(TParamId AParam, std::optional<TDateTime> ATime)
{
    SetCurrent(AParam, ATime.has_value());
    if (!ATime)
        return;
    (AParam == TParamId::piFrom ? m_dtFrom : m_dtTo) = TimeOfMinute(MinuteOf(*ATime));
    m_fModified = true;
}

// Makes all seven days current, also those on which the zones differed; 0x1F gives Monday to
// Friday.
void TTimezoneDlgData::SetDows(uint8_t ADows)
{
    for (int d = 0; d < 7; ++d)
        SetTriState(DayParam(d), (ADows >> d & 1) != 0);
}

// Modes up to cmNormal share item 0; a higher one sits at its value less one, and SetModeItem adds
// the one back, so item 3 is mode value 4.
int TTimezoneDlgData::ModeItem(TCtrMode AMode)
{
    return AMode > TCtrMode::cmNormal ? int(AMode) - 1 : 0;
}

void TTimezoneDlgData::SetModeItem(int AItem)
{
    // A combo box without a selection reports -1; the mode is then kept.
    if (AItem < 0)
        return;
    m_rTimeZone.m_nCtrMode = AItem == 0 ? TCtrMode::cmInactive : TCtrMode(AItem + 1);
    m_fModified = true;
}

// Both ends must be decided, because the clock can draw just one definite interval.
bool TTimezoneDlgData::ClockVisible() const
{
    return TimeEditable() && IsCurrent(TParamId::piFrom) && IsCurrent(TParamId::piTo);
}

int TTimezoneDlgData::ClockBegin() const
{
    return MinuteOf(m_dtFrom);
}

// The picker's end minute is included, hence the + 1. From 22:00 to 06:00: b is 1320, e is 361,
// raised to 1801, which gives 481. The result is never 0: 00:00 to 23:59 makes e equal to b and
// gives 1440.
int TTimezoneDlgData::ClockMinutes() const
{
    const int b = ClockBegin();
    int e = (MinuteOf(m_dtTo) + 1) % kTzDayMinutes;
    if (e <= b)
        e += kTzDayMinutes;
    return e - b;
}

// Converts the clock's length back to an included end minute: begin 540 with 60 minutes ends at
// 599, 09:59.
void TTimezoneDlgData::SetFromClock(int ABegin, int AMinutes)
{
    m_dtFrom = TimeOfMinute(ABegin);
    m_dtTo = TimeOfMinute(ABegin + AMinutes - 1);
    m_fModified = true;
}

void TTimezoneDlgData::SetWholeDay()
{
    m_dtFrom = TimeOfMinute(0);
    m_dtTo = TimeOfMinute(kTzDayMinutes - 1);
}

// Counts both end minutes: 09:00 to 18:00 is 541, and 22:00 to 06:00 is 360 + 1441 - 1320 = 481.
int TTimezoneDlgData::DayMinutes() const
{
    if (!TimeEditable())
        return 0;
    const int f = MinuteOf(m_dtFrom), t = MinuteOf(m_dtTo);
    if (f == t)
        return 1;
    return f < t ? t - f + 1 : t + kTzDayMinutes + 1 - f;
}

// The bit alone is not enough, since SetTriState leaves it set when a day becomes undecided.
int TTimezoneDlgData::WeekMinutes() const
{
    int nDays = 0;
    for (int d = 0; d < 7; ++d)
        if (IsCurrent(DayParam(d)) && (m_rTimeZone.m_nDows >> d & 1) != 0)
            ++nDays;
    return DayMinutes() * nDays;
}

QString TTimezoneDlgData::DayTotalText() const
{
    const int d = DayMinutes();
    return Format(tr("%d hours %d minutes"), {d / 60, d % 60});
}

// Five days of 541 minutes are 2705, shown as 1 day, 21 hours and 5 minutes.
QString TTimezoneDlgData::WeekTotalText() const
{
    const int w = WeekMinutes();
    return Format(tr("%d days %d hours %d minutes"), {w / kTzDayMinutes, w / 60 % 24, w % 60});
}

TTimezoneDlgData::TApplyResult TTimezoneDlgData::Apply()
{
    // Stored before the check below, so the choice is kept even when the result is arNoDays.
    if (g_pAppSettings != nullptr)
        g_pAppSettings->SetAutoWriteCtrFlag(TCtrParamKind::ctrpTimeZones, m_fWriteToCtrNow);
    // With several zones an empty day set may just mean undecided days, so the check covers a
    // single zone.
    if (m_nTzCount == 1 && m_rTimeZone.m_fEnabled && m_rTimeZone.m_nDows == 0)
        return TApplyResult::arNoDays;
    const int nFrom = MinuteOf(m_dtFrom), nTo = MinuteOf(m_dtTo);
    m_rTimeZone.m_nBeginHour = uint8_t(nFrom / 60);
    m_rTimeZone.m_nBeginMinute = uint8_t(nFrom % 60);
    m_rTimeZone.m_nEndHour = uint8_t(nTo / 60);
    m_rTimeZone.m_nEndMinute = uint8_t(nTo % 60);
    {
        // The block closes the document update before the device work starts. If a setter raises,
        // no writing is started and m_fModified keeps its value.
        TDocUpdateGuard oUpdate;
        for (int i = 0; i < ListZoneCount(); ++i)
            if ((m_nTzMask >> i & 1) != 0)
                ApplyZone(i);
    }
    // Load sets m_fWriteNowAvailable just for a non-null m_pWork, so the pointer is tested by it;
    // the connection is asked for now, as it may have changed since.
    if (m_fWriteToCtrNow && m_fWriteNowAvailable && m_pWork->IsCtrConnected())
        m_pWork->DoSyncTimeZones(true, m_nTzListId, m_nTzMask, false);
    m_fModified = false;
    return TApplyResult::arApplied;
}

void TTimezoneDlgData::ApplyZone(int AIdx)
{
    // Works on a copy of the zone's own record, because the setters take all values at once and
    // the undecided ones must go back unchanged.
    TDbTimeZone z = *ListZone(AIdx);
    const TDbTimeZone& t = m_rTimeZone;
    if (IsCurrent(TParamId::piEnabled))
        z.m_fEnabled = t.m_fEnabled;
    // Merges day by day: a zone with 0x60, given Monday to Friday while the weekend is undecided,
    // ends with 0x7F.
    for (int d = 0; d < 7; ++d)
        if (IsCurrent(DayParam(d)))
            z.m_nDows = uint8_t((z.m_nDows & ~(1u << d)) | (t.m_nDows & 1u << d));
    if (IsCurrent(TParamId::piFrom)) {
        z.m_nBeginHour = t.m_nBeginHour;
        z.m_nBeginMinute = t.m_nBeginMinute;
    }
    if (IsCurrent(TParamId::piTo)) {
        z.m_nEndHour = t.m_nEndHour;
        z.m_nEndMinute = t.m_nEndMinute;
    }
    if (m_fCtrMode) {
        if (IsCurrent(TParamId::piCtrMode))
            z.m_nCtrMode = t.m_nCtrMode;
        m_pCtrI->SetModeTz(AIdx, z.m_fEnabled, z.m_nBeginHour, z.m_nBeginMinute, z.m_nEndHour, z.m_nEndMinute,
                           z.m_nDows, z.m_nCtrMode, true, false);
    } else {
        m_pCtrI->SetTz(uint8_t(m_nTzListId), AIdx, z.m_fEnabled, z.m_nBeginHour, z.m_nBeginMinute, z.m_nEndHour,
                       z.m_nEndMinute, z.m_nDows, true, false);
    }
    if (m_fAntiCovid) {
        const bool fOldOn = (m_pCtrI->m_nMaxCvdEnables >> AIdx & 1) != 0;
        const uint16_t nOldMax = m_pCtrI->m_aMaxCvds[size_t(AIdx)];
        const bool fOn = IsCurrent(TParamId::piACvdEnabled) ? m_fCvdEnabled : fOldOn;
        const uint16_t nMax = IsCurrent(TParamId::piACvdMax) ? uint16_t(m_nCvdMax) : nOldMax;
        // The sync bit survives only if neither value changes; raising a limit from 50 to 60
        // passes false even when the bit was set.
        const bool fSync = fOn == fOldOn && nMax == nOldMax && (m_pCtrI->m_nMaxCvdSync >> AIdx & 1) != 0;
        m_pCtrI->SetMaxCvd(AIdx, fOn, nMax, fSync);
    }
    // The description is not among the arguments of the setters above, so it is written
    // separately.
    if (IsCurrent(TParamId::piDescription)) {
        if (m_fCtrMode)
            m_pCtrI->SetModeTzDescription(AIdx, t.m_sDescription);
        else
            m_pCtrI->SetTzDescription(uint8_t(m_nTzListId), AIdx, t.m_sDescription);
    }
}
