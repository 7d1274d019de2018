// Next run times of date-time triggers.
#include "uTaskTriggers.h"

#include <QDate>
#include <cmath>

namespace {

// The last year a run time may fall in. It also ends the searches by month and year when no later
// date fits.
constexpr int MaxYear = 9999;

QDate CalendarDate(TDateTime dt)
{
    return DateTimeToQDateTime(dt).date();
}

// dt's date with the time of day of ATime; 0 when the date is past the last year.
TDateTime At(const QDate& ADate, TDateTime ATime)
{
    if (!ADate.isValid() || ADate.year() > MaxYear)
        return 0;
    return QDateTimeToDateTime(QDateTime(ADate, QTime(0, 0))) + TimeOf(ATime);
}

// A TDateTime counts days in floating point; whole milliseconds make comparisons immune to
// rounding noise. Half a day gives 43200000.
int64_t Ms(TDateTime dt)
{
    return std::llround(dt * double(MSecsPerDay));
}

// The range test comes before the shift, since shifting a 64-bit value by a negative count or by
// 64 and more is undefined.
bool Bit(uint64_t AItems, int ABit)
{
    return ABit >= 0 && ABit < 64 && (AItems >> ABit) & 1;
}

// The ANth (1-based) weekday AWeekday (1 Monday .. 7 Sunday) of a month; invalid when there is none.
QDate NthWeekdayOfMonth(int AYear, int AMonth, int AWeekday, int AN)
{
    if (AN < 1)
        return {};
    const QDate first(AYear, AMonth, 1);
    // The first term finds the weekday's first date, the second adds whole weeks. In a month that
    // starts on Wednesday (3), the second Monday (1) is 1 + (1 - 3 + 7) % 7 + 7 = 13.
    const int day = 1 + (AWeekday - first.dayOfWeek() + 7) % 7 + 7 * (AN - 1);
    return day <= first.daysInMonth() ? QDate(AYear, AMonth, day) : QDate();
}

// How often weekday AWeekday occurs in a month (4 or 5).
int OccurrencesInMonth(const QDate& AAnyDayOfMonth, int AWeekday)
{
    const QDate first(AAnyDayOfMonth.year(), AAnyDayOfMonth.month(), 1);
    const int firstDay = 1 + (AWeekday - first.dayOfWeek() + 7) % 7;
    // With 30 days and the first occurrence on the 2nd, 28 / 7 + 1 = 5; with the first on the 3rd,
    // 27 / 7 + 1 = 4.
    return (first.daysInMonth() - firstDay) / 7 + 1;
}

// How often weekday AWeekday occurs in a year (52 or 53).
int OccurrencesInYear(int AYear, int AWeekday)
{
    const int L = QDate(AYear, 1, 1).daysInYear();
    const int h = QDate(AYear, 1, 1).dayOfWeek();
    // The number of days from the weekday's first occurrence to the year's end, both included. In
    // a 365-day year that starts on Monday it is 365 for Monday, giving 53, and 364 for Tuesday,
    // giving 52.
    const int Lp = h == AWeekday ? L : (AWeekday > h ? L + h - AWeekday : L + h - AWeekday - 7);
    return (Lp - 1) / 7 + 1;
}

// The week of the month a day belongs to: the month that holds its week's Thursday, and the week's
// number in that month.
struct TMonthWeek
{
    QDate thursday;
    int nWeek;
};

TMonthWeek MonthWeekOf(const QDate& ADay)
{
    // The ISO rule for weeks of a year, applied to months. If the 1st is a Friday, its Thursday is
    // the day before, so the day belongs to the last week of the previous month.
    const QDate thursday = ADay.addDays(4 - ADay.dayOfWeek());
    return {thursday, (thursday.day() - 1) / 7 + 1};
}

// Counts the month's Thursdays, as each week belongs to the month of its Thursday. Callers must
// therefore pass that Thursday and not the day itself, which can lie in the neighbouring month.
int WeeksInMonth(const QDate& AAnyDayOfMonth)
{
    const int dim = AAnyDayOfMonth.daysInMonth();
    const QDate first(AAnyDayOfMonth.year(), AAnyDayOfMonth.month(), 1);
    const int firstThursday = 1 + (4 - first.dayOfWeek() + 7) % 7;
    return (dim - firstThursday) / 7 + 1;
}

int IsoWeeksInYear(int AYear)
{
    // 28 December lies in the last ISO week of its year, so its week number is the count, 52 or
    // 53.
    return QDate(AYear, 12, 28).weekNumber();
}

} // namespace

// Works out m_dtNextTime from the last run, with 0 for no further run. A last time of 0 means that
// there was none, and an ACurrent of 0 turns off the skipping of past times.
void TDateTimeTaskTrigger::UpdateNextTime(TDateTime ACurrent)
{
    switch (m_nRepeatMode) {
    case TDtRepeatMode::dtrmNoRepeat:
        // A single run is due only if it has not happened yet and its time is not past; a time
        // equal to the current one still counts.
        if (m_dtLastTime == 0 && (ACurrent == 0 || Ms(m_dtDateTime) >= Ms(ACurrent)))
            m_dtNextTime = m_dtDateTime;
        else
            m_dtNextTime = 0;
        return;
    case TDtRepeatMode::dtrmByDays:
    case TDtRepeatMode::dtrmByWeeks:
    case TDtRepeatMode::dtrmByMonths:
    case TDtRepeatMode::dtrmByYears:
        break;
    default:
        // An unknown mode leaves the next time unchanged.
        return;
    }
    auto calc = [this](TDateTime ARef) {
        switch (m_nRepeatMode) {
        case TDtRepeatMode::dtrmByDays:
            return CalcNextTimeByDays(ARef);
        case TDtRepeatMode::dtrmByWeeks:
            return CalcNextTimeByWeeks(ARef);
        case TDtRepeatMode::dtrmByMonths:
            return CalcNextTimeByMonths(ARef);
        default:
            // Stands for dtrmByYears, as the switch above lets only the four repeating modes
            // through.
            return CalcNextTimeByYears(ARef);
        }
    };
    TDateTime candidate = calc(m_dtLastTime);
    // Steps over missed runs one by one until a candidate is no more than 1 ms behind the current
    // time. A candidate of 0 ends the loop too and means that nothing follows.
    while (ACurrent != 0 && candidate != 0 && Ms(ACurrent) - Ms(candidate) > 1) {
        const TDateTime next = calc(candidate);
        // A calculation that cannot move on would otherwise never end.
        if (next != 0 && Ms(next) <= Ms(candidate))
            break;
        candidate = next;
    }
    m_dtNextTime = candidate;
}

TDateTime TDateTimeTaskTrigger::CalcNextTimeByDays(TDateTime AReference) const
{
    // With a last run the search starts on the next day, so the same day is not found twice;
    // without one the start date itself can match.
    const QDate base = AReference == 0 ? CalendarDate(m_dtDateTime) : CalendarDate(AReference).addDays(1);
    switch (TByDaysMode(m_nRepeatSubMode)) {
    case TByDaysMode::bdmInterval:
        if (m_nInterval == 0)
            return 0;
        // The interval counts from the day of the last run: 3 days after a run on the 10th is the
        // 13th. The time of day comes from the trigger's start.
        return AReference == 0 ? m_dtDateTime : At(CalendarDate(AReference).addDays(m_nInterval), m_dtDateTime);
    case TByDaysMode::bdmDaysOfWeek:
        if ((m_nItems & 0x7F) == 0)
            return 0;
        // Seven days in a row hold each weekday once, so a non-empty mask finds its day; bit 0 is
        // Monday.
        for (int i = 0; i < 7; ++i) {
            const QDate d = base.addDays(i);
            if (Bit(m_nItems, d.dayOfWeek() - 1))
                return At(d, m_dtDateTime);
        }
        return 0;
    case TByDaysMode::bdmDaysOfMonth: {
        if ((m_nItems & 0x7FFFFFFF) == 0)
            return 0;
        QDate d = base;
        // Three months are enough even for a day that short months lack: with only the 30th chosen
        // and a base of 31 January, January and February give nothing and March does.
        for (int month = 0; month < 3; ++month) {
            const int dim = d.daysInMonth();
            // Bit 0 is the 1st, or the last day when counting from the end: in a 30-day month day
            // 30 gives 30 - 30 = 0.
            for (int day = d.day(); day <= dim; ++day)
                if (Bit(m_nItems, m_fFromEnd ? dim - day : day - 1))
                    return At(QDate(d.year(), d.month(), day), m_dtDateTime);
            // Later months are searched from their 1st; only the first pass starts in mid-month.
            d = QDate(d.year(), d.month(), 1).addMonths(1);
        }
        return 0;
    }
    }
    return 0;
}

TDateTime TDateTimeTaskTrigger::CalcNextTimeByWeeks(TDateTime AReference) const
{
    // A step of whole weeks keeps the weekday, and so do all later moves of base, so a run falls
    // on the start's weekday.
    QDate base = AReference == 0 ? CalendarDate(m_dtDateTime) : CalendarDate(AReference).addDays(7);
    switch (TByWeeksMode(m_nRepeatSubMode)) {
    case TByWeeksMode::bwmInterval:
        if (m_nInterval == 0)
            return 0;
        // The product is taken in 64 bits, so a large interval cannot wrap; a date past the last
        // year becomes 0 in At.
        return AReference == 0 ? m_dtDateTime
                               : At(CalendarDate(AReference).addDays(int64_t(7) * m_nInterval), m_dtDateTime);
    case TByWeeksMode::bwmWeeksOfMonth:
        if ((m_nItems & 0x3F) == 0)
            return 0;
        for (int month = 0; month < 6; ++month) {
            const TMonthWeek mw = MonthWeekOf(base);
            const int weeks = WeeksInMonth(mw.thursday);
            // Counted from the end, bit 0 is the last week: in a month of 5 weeks, week 4 tests
            // bit 1.
            for (int j = mw.nWeek; j <= weeks; ++j)
                if (Bit(m_nItems, m_fFromEnd ? weeks - j : j - 1))
                    return At(base.addDays(7 * (j - mw.nWeek)), m_dtDateTime);
            // Moves to the same weekday in week 1 of the next month: from week 4 of 5 that is 7 *
            // 2 = 14 days.
            base = base.addDays(7 * (weeks - mw.nWeek + 1));
        }
        return 0;
    case TByWeeksMode::bwmWeeksOfYear:
        // Week 53 may be the only one chosen, and ISO years that have it can lie seven years
        // apart. An empty mask is not tested beforehand and ends in the 0 below.
        for (int year = 0; year < 7; ++year) {
            int isoYear = 0;
            // The ISO year can differ from the calendar year around New Year, and the week count
            // must be that of the ISO year.
            const int week = base.weekNumber(&isoYear);
            const int weeks = IsoWeeksInYear(isoYear);
            for (int j = week; j <= weeks; ++j)
                if (Bit(m_nItems, m_fFromEnd ? weeks - j : j - 1))
                    return At(base.addDays(7 * (j - week)), m_dtDateTime);
            base = base.addDays(7 * (weeks - week + 1));
        }
        return 0;
    }
    return 0;
}

TDateTime TDateTimeTaskTrigger::CalcNextTimeByMonths(TDateTime AReference) const
{
    const QDate start = CalendarDate(m_dtDateTime);
    // The next candidate month after a reference (invalid when there is none).
    auto nextMonth = [&](const QDate& ARef, bool ANever) -> QDate {
        switch (TByMonthsMode(m_nRepeatSubMode)) {
        case TByMonthsMode::bmmInterval:
            if (m_nInterval == 0)
                return {};
            // 120000 months are 10000 years, which already passes the last year, so the cap
            // changes no result and keeps the value within int. addMonths may shorten the day, as
            // from 31 January to the end of February, so callers use only the year and month of
            // the candidate.
            return ANever ? start : ARef.addMonths(int(std::min<uint32_t>(m_nInterval, 120000)));
        case TByMonthsMode::bmmMonthsOfYear: {
            if ((m_nItems & 0xFFF) == 0)
                return {};
            const QDate base = ANever ? start : ARef.addMonths(1);
            // Twelve months in a row hold each month once, the base month included.
            for (int i = 0; i < 12; ++i)
                if (Bit(m_nItems, base.addMonths(i).month() - 1))
                    return base.addMonths(i);
            return {};
        }
        }
        return {};
    };
    const bool bFromEnd = m_nDayMode == TDtDayMode::dtdmDayInMonthR || m_nDayMode == TDtDayMode::dtdmDowInMonthR;
    QDate ref = AReference == 0 ? QDate() : CalendarDate(AReference);
    bool bNever = AReference == 0;
    switch (m_nDayMode) {
    case TDtDayMode::dtdmDayInMonth:
    case TDtDayMode::dtdmDayInMonthR: {
        // From the end, d is 1 for the last day: the 30th of a 31-day month gives 2.
        const int d = bFromEnd ? start.daysInMonth() - start.day() + 1 : start.day();
        for (;;) {
            const QDate cand = nextMonth(ref, bNever);
            if (!cand.isValid() || cand.year() > MaxYear)
                return 0;
            const int dim = cand.daysInMonth();
            // Turns the count from the end back into a date: d = 2 is the 29th in a 30-day month.
            // A month too short gives 0, which the next test rejects.
            const int day = bFromEnd ? (dim < d ? 0 : dim - d + 1) : d;
            if (day >= 1 && day <= dim)
                return At(QDate(cand.year(), cand.month(), day), m_dtDateTime);
            // A month without the day is skipped, not shortened: a monthly trigger started on the
            // 31st passes over April. Clearing bNever makes nextMonth move on instead of offering
            // the start month again.
            ref = cand;
            bNever = false;
        }
    }
    case TDtDayMode::dtdmDowInMonth:
    case TDtDayMode::dtdmDowInMonthR: {
        const int w = start.dayOfWeek();
        // Counted from the end, n is 1 for the last occurrence of the weekday in its month.
        int n = (start.day() - 1) / 7 + 1;
        if (bFromEnd)
            n = OccurrencesInMonth(start, w) - n + 1;
        for (;;) {
            const QDate cand = nextMonth(ref, bNever);
            if (!cand.isValid() || cand.year() > MaxYear)
                return 0;
            int occ = n;
            if (bFromEnd) {
                const int c = OccurrencesInMonth(cand, w);
                // Back to a count from the month's beginning: n = 2 among 4 occurrences is the
                // third. With too few occurrences the 0 makes NthWeekdayOfMonth return an invalid
                // date.
                occ = c < n ? 0 : c - n + 1;
            }
            const QDate day = NthWeekdayOfMonth(cand.year(), cand.month(), w, occ);
            if (day.isValid())
                return At(day, m_dtDateTime);
            ref = cand;
            bNever = false;
        }
    }
    default:
        return 0;
    }
}

TDateTime TDateTimeTaskTrigger::CalcNextTimeByYears(TDateTime AReference) const
{
    if (m_nInterval == 0)
        return 0;
    const QDate start = CalendarDate(m_dtDateTime);
    const QDate ref = AReference == 0 ? start : CalendarDate(AReference);
    const int M = start.month();
    const int w = start.dayOfWeek();
    // Years without the wanted day are passed over: a start on 29 February 2024 with an interval
    // of 1 leads to 2028. The 64-bit counter cannot wrap when a large interval is added.
    for (int64_t y = int64_t(ref.year()) + m_nInterval; y <= MaxYear; y += m_nInterval) {
        const int Y = int(y);
        QDate found;
        switch (m_nDayMode) {
        case TDtDayMode::dtdmDayInMonth:
        case TDtDayMode::dtdmDayInMonthR: {
            const int dim = QDate(Y, M, 1).daysInMonth();
            int day = start.day();
            if (m_nDayMode == TDtDayMode::dtdmDayInMonthR) {
                const int d = start.daysInMonth() - start.day() + 1;
                // From the end, 29 February is day 1, so a common year gives 28 - 1 + 1 = 28 and
                // is not skipped.
                day = dim < d ? 0 : dim - d + 1;
            }
            if (day >= 1 && day <= dim)
                found = QDate(Y, M, day);
            break;
        }
        case TDtDayMode::dtdmDowInMonth:
        case TDtDayMode::dtdmDowInMonthR: {
            int n = (start.day() - 1) / 7 + 1;
            if (m_nDayMode == TDtDayMode::dtdmDowInMonthR) {
                n = OccurrencesInMonth(start, w) - n + 1;
                const int c = OccurrencesInMonth(QDate(Y, M, 1), w);
                n = c < n ? 0 : c - n + 1;
            }
            found = NthWeekdayOfMonth(Y, M, w, n);
            break;
        }
        case TDtDayMode::dtdmDayInYear:
        case TDtDayMode::dtdmDayInYearR: {
            const int L = QDate(Y, 1, 1).daysInYear();
            // The day's number in the year shifts with leap years: day 60 is 29 February in a leap
            // year and 1 March in another.
            int k = start.dayOfYear();
            if (m_nDayMode == TDtDayMode::dtdmDayInYearR) {
                const int kr = start.daysInYear() - k + 1;
                // Only a count of 366 from the end, 1 January of a leap year, fails to fit a
                // common year and gives 0.
                k = L < kr ? 0 : L - kr + 1;
            }
            if (k >= 1 && k <= L)
                found = QDate(Y, 1, 1).addDays(k - 1);
            break;
        }
        case TDtDayMode::dtdmDowInYear:
        case TDtDayMode::dtdmDowInYearR: {
            const int L = QDate(Y, 1, 1).daysInYear();
            const int h = QDate(Y, 1, 1).dayOfWeek();
            int n = (start.dayOfYear() - 1) / 7 + 1;
            if (m_nDayMode == TDtDayMode::dtdmDowInYearR) {
                n = OccurrencesInYear(start.year(), w) - n + 1;
                const int c = OccurrencesInYear(Y, w);
                n = c < n ? 0 : c - n + 1;
            }
            if (n >= 1) {
                // The day of the year of the nth weekday w when 1 January is weekday h; the 7 is
                // added when w comes earlier in the week than h. For h = 3, w = 1 and n = 2 it is
                // 1 + 14 - 3 - 6 + 7 = 13.
                const int k = w + 7 * n - h - 6 + (w < h ? 7 : 0);
                // A 53rd occurrence can fall past the year's end; the year is then skipped.
                if (k >= 1 && k <= L)
                    found = QDate(Y, 1, 1).addDays(k - 1);
            }
            break;
        }
        default:
            return 0;
        }
        if (found.isValid())
            return At(found, m_dtDateTime);
    }
    return 0;
}
