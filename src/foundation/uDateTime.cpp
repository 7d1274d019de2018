/*
 * Converts between calendar fields, Unix seconds, QDateTime and TDateTime, a double that counts
 * days from 1899-12-30 with the time of day as its fraction. Encoding checks the fields and builds
 * the double; decoding first splits it into whole days and milliseconds, then lets QDate work out
 * the calendar date. The current time comes from a replaceable provider, with the system clock as
 * the fallback.
 */
#include "uDateTime.h"

#include "uException.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <cstdint>

namespace {

// Added to a day count to get the Julian day QDate works with, and subtracted on the way back.
constexpr int64_t JulianDayOfEpoch = 2415019; // 1899-12-30

TNowProvider& NowProvider()
{
    // Created on first use, so it is ready even when called during another file's static
    // initialisation.
    static TNowProvider provider;
    return provider;
}

// The hours, minutes, seconds and milliseconds of a time of day given in milliseconds.
void TimeOfDayParts(int64_t nMSecs, int& nHour, int& nMin, int& nSec, int& nMSec)
{
    // 3723004 gives 1:02:03.004. The hour is not wrapped at 24, so the input must be less than one
    // day.
    nMSec = static_cast<int>(nMSecs % 1000);
    nSec = static_cast<int>(nMSecs / 1000 % 60);
    nMin = static_cast<int>(nMSecs / 60000 % 60);
    nHour = static_cast<int>(nMSecs / 3600000);
}

} // namespace

bool IsLeapYear(int nYear)
{
    // 2000 is a leap year, 1900 is not.
    return (nYear % 4 == 0) && ((nYear % 100 != 0) || (nYear % 400 == 0));
}

int DaysInAMonth(int nYear, int nMonth)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An invalid month yields 0 days instead of reading outside the table.
    if (nMonth < 1 || nMonth > 12)
        return 0;
    return nMonth == 2 && IsLeapYear(nYear) ? 29 : days[nMonth - 1];
}

bool TryEncodeDate(int nYear, int nMonth, int nDay, TDateTime& dt)
{
    // On failure dt stays untouched, which QDateTimeToDateTime relies on for its 0 result.
    if (nYear < 1 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > DaysInAMonth(nYear, nMonth))
        return false;
    dt = static_cast<double>(QDate(nYear, nMonth, nDay).toJulianDay() - JulianDayOfEpoch);
    return true;
}

bool TryEncodeTime(int nHour, int nMin, int nSec, int nMSec, TDateTime& dt)
{
    if (nHour < 0 || nHour > 23 || nMin < 0 || nMin > 59 || nSec < 0 || nSec > 59 || nMSec < 0 || nMSec > 999)
        return false;
    // The sum peaks at 86399999 and so fits an int. 06:00 becomes 21600000 / 86400000 = 0.25.
    dt = static_cast<double>(((nHour * 60 + nMin) * 60 + nSec) * 1000 + nMSec) / static_cast<double>(MSecsPerDay);
    return true;
}

bool TryEncodeDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nMSec, TDateTime& dt)
{
    TDateTime d = 0, t = 0;
    if (!TryEncodeDate(nYear, nMonth, nDay, d) || !TryEncodeTime(nHour, nMin, nSec, nMSec, t))
        return false;
    // Before the epoch the fraction still counts forward through the day, so it is subtracted:
    // 1899-12-29 06:00 is -1 - 0.25 = -1.25. Adding it would give -0.75, which belongs to another
    // day.
    dt = d < 0 ? d - t : d + t;
    return true;
}

TDateTime EncodeDate(int nYear, int nMonth, int nDay)
{
    TDateTime dt = 0;
    if (!TryEncodeDate(nYear, nMonth, nDay, dt))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return dt;
}

TDateTime EncodeTime(int nHour, int nMin, int nSec, int nMSec)
{
    TDateTime dt = 0;
    if (!TryEncodeTime(nHour, nMin, nSec, nMSec, dt))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return dt;
}

TDateTime EncodeDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nMSec)
{
    TDateTime dt = 0;
    if (!TryEncodeDateTime(nYear, nMonth, nDay, nHour, nMin, nSec, nMSec, dt))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return dt;
}

void DecodeDate(TDateTime dt, int& nYear, int& nMonth, int& nDay)
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(dt, nDays, nMSecs);
    QDate(QDate::fromJulianDay(nDays + JulianDayOfEpoch)).getDate(&nYear, &nMonth, &nDay);
}

void DecodeTime(TDateTime dt, int& nHour, int& nMin, int& nSec, int& nMSec)
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(dt, nDays, nMSecs);
    TimeOfDayParts(nMSecs, nHour, nMin, nSec, nMSec);
}

void DecodeDateTime(TDateTime dt, int& nYear, int& nMonth, int& nDay, int& nHour, int& nMin, int& nSec, int& nMSec)
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(dt, nDays, nMSecs);
    // Callers go through many times of one day (the events of a log): the day is decoded once.
    thread_local int64_t nLastDays = INT64_MIN;
    // Date of the day in nLastDays. Both are kept per thread, so threads share no cache and need
    // no lock; INT64_MIN makes the first call decode.
    thread_local int aLastDate[3] = {};
    if (nDays != nLastDays) {
        QDate::fromJulianDay(nDays + JulianDayOfEpoch).getDate(&aLastDate[0], &aLastDate[1], &aLastDate[2]);
        nLastDays = nDays;
    }
    nYear = aLastDate[0];
    nMonth = aLastDate[1];
    nDay = aLastDate[2];
    TimeOfDayParts(nMSecs, nHour, nMin, nSec, nMSec);
}

TDateTime TimeOf(TDateTime dt)
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(dt, nDays, nMSecs);
    // Built from the millisecond part, so the result carries no sign from a day before the epoch.
    return static_cast<double>(nMSecs) / static_cast<double>(MSecsPerDay);
}

int DayOfTheWeek(TDateTime dt)
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(dt, nDays, nMSecs);
    // QDate numbers the days 1 for Monday to 7 for Sunday.
    return QDate::fromJulianDay(nDays + JulianDayOfEpoch).dayOfWeek();
}

int64_t DateTimeToUnix(TDateTime dt)
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(dt, nDays, nMSecs);
    // No time zone shift is applied. Rounding may carry into the next day: 23:59:59.600 counts as
    // 86400 seconds.
    const int64_t nDaysFrom1970 = nDays - static_cast<int64_t>(UnixDateDelta);
    // Round half away from zero to whole seconds, as the stored dates are whole seconds.
    return nDaysFrom1970 * SecsPerDay + (nMSecs + 500) / 1000;
}

int64_t DateTimeToMilliseconds(TDateTime dt)
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(dt, nDays, nMSecs);
    // A linear count, unlike the double: day -1 with 21600000 ms gives -64800000, so differences
    // hold across the epoch.
    return nDays * MSecsPerDay + nMSecs;
}

TDateTime UnixToDateTime(int64_t nSeconds)
{
    // Rounds down for negative seconds, keeping nRest within 0 to 86399: -1 gives day -1 and rest
    // 86399, the last second of 1969.
    const int64_t nDays = nSeconds >= 0 ? nSeconds / SecsPerDay : -((-nSeconds + SecsPerDay - 1) / SecsPerDay);
    const int64_t nRest = nSeconds - nDays * SecsPerDay;
    const double day = static_cast<double>(nDays) + UnixDateDelta;
    const double time = static_cast<double>(nRest) / SecsPerDay;
    // Same sign rule as in TryEncodeDateTime.
    return day < 0 ? day - time : day + time;
}

QDateTime DateTimeToQDateTime(TDateTime dt)
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(dt, nDays, nMSecs);
    return QDateTime(QDate::fromJulianDay(nDays + JulianDayOfEpoch), QTime::fromMSecsSinceStartOfDay(int(nMSecs)));
}

TDateTime QDateTimeToDateTime(const QDateTime& qdt)
{
    if (!qdt.isValid())
        return 0;
    const QDate d = qdt.date();
    const QTime t = qdt.time();
    TDateTime dt = 0;
    // The result is ignored on purpose of the 0 default: a year outside 1 to 9999 returns 0, just
    // like an invalid input.
    TryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), dt);
    return dt;
}

TDateTime Now()
{
    // An empty provider means the system's local time.
    if (const auto& provider = NowProvider())
        return provider();
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return DateOf(Now());
}

TNowProvider SetNowProvider(TNowProvider provider)
{
    // The previous provider is handed back so that a caller can reinstate it later; passing an
    // empty one returns Now to the system clock.
    TNowProvider previous = std::move(NowProvider());
    NowProvider() = std::move(provider);
    return previous;
}
