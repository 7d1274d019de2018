#pragma once

#include <QDateTime>
#include <cmath>
#include <cstdint>
#include <functional>

// A date and time as days since 1899-12-30 00:00 with the time of day as the fraction, local time,
// no time-zone conversion. 0 means "no date". Before the epoch the fraction still counts forward:
// -1.25 is 1899-12-29 06:00.
using TDateTime = double;

constexpr double UnixDateDelta = 25569.0; // 1970-01-01 as a TDateTime
constexpr int64_t MSecsPerDay = 86400000;
constexpr int SecsPerDay = 86400;

bool IsLeapYear(int nYear);
int DaysInAMonth(int nYear, int nMonth);

bool TryEncodeDate(int nYear, int nMonth, int nDay, TDateTime& dt);
bool TryEncodeTime(int nHour, int nMin, int nSec, int nMSec, TDateTime& dt);
bool TryEncodeDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nMSec, TDateTime& dt);
// The Encode functions throw EConvertError for an invalid date or time.
TDateTime EncodeDate(int nYear, int nMonth, int nDay);
TDateTime EncodeTime(int nHour, int nMin, int nSec, int nMSec);
TDateTime EncodeDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nMSec);

// Splits dt into whole days and milliseconds of the day, rounding to the millisecond.
inline void SplitDateTime(TDateTime dt, int64_t& nDays, int64_t& nMSecs)
{
    double whole = std::trunc(dt);
    nDays = static_cast<int64_t>(whole);
    // Rounded half away from zero as llround rounds, without the library call: the milliseconds of a
    // day are far below 2^52, so their fraction is exact.
    const double rMSecs = std::fabs(dt - whole) * static_cast<double>(MSecsPerDay);
    nMSecs = static_cast<int64_t>(rMSecs);
    if (rMSecs - static_cast<double>(nMSecs) >= 0.5)
        ++nMSecs;
    if (nMSecs >= MSecsPerDay) {
        nMSecs -= MSecsPerDay;
        nDays += dt < 0 ? -1 : 1;
    }
}

void DecodeDate(TDateTime dt, int& nYear, int& nMonth, int& nDay);
void DecodeTime(TDateTime dt, int& nHour, int& nMin, int& nSec, int& nMSec);
void DecodeDateTime(TDateTime dt, int& nYear, int& nMonth, int& nDay, int& nHour, int& nMin, int& nSec, int& nMSec);

inline TDateTime DateOf(TDateTime dt)
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(dt, nDays, nMSecs);
    return static_cast<double>(nDays);
}
TDateTime TimeOf(TDateTime dt);
// 1 = Monday .. 7 = Sunday.
int DayOfTheWeek(TDateTime dt);

// Whole seconds between 1970-01-01 00:00 and dt, both read as the same local clock.
int64_t DateTimeToUnix(TDateTime dt);
TDateTime UnixToDateTime(int64_t nSeconds);
// Milliseconds since 1899-12-30 00:00 on a linear scale (dt taken to the millisecond).
int64_t DateTimeToMilliseconds(TDateTime dt);

QDateTime DateTimeToQDateTime(TDateTime dt);
TDateTime QDateTimeToDateTime(const QDateTime& qdt);

// The current local date and time. Tests replace the clock with SetNowProvider.
TDateTime Now();
TDateTime Date();
using TNowProvider = std::function<TDateTime()>;
// Installs a clock (an empty function restores the system clock); returns the previous one.
TNowProvider SetNowProvider(TNowProvider provider);
