/*
 * Checks how a date-time trigger works out its next run, and how triggers are created, cloned and
 * compared. Each row of the main table fills a fresh trigger with a repeat rule, a start, a last
 * run and a current time; UpdateNextTime then sets m_dtNextTime, which is compared as text. A time
 * of 0 stands for none, in the input as in the result. The rows use real calendar dates, so leap
 * years, month lengths and ISO weeks decide many of them.
 */
#include "model/uTaskTriggers.h"

#include <gtest/gtest.h>

namespace {

// Seconds and milliseconds are 0, so nothing is lost when Text prints to the minute.
TDateTime Dt(int y, int m, int d, int h = 0, int mi = 0)
{
    return EncodeDateTime(y, m, d, h, mi, 0, 0);
}

std::string Text(TDateTime dt)
{
    // 0 means that there is no further run; formatted like the others it would look like a real
    // date.
    if (dt == 0)
        return "none";
    return DateTimeToQDateTime(dt).toString(QStringLiteral("yyyy-MM-dd hh:mm")).toStdString();
}

struct TCase
{
    const char* sName;
    TDtRepeatMode mode;
    // Picks the variant within the mode. By days: 0 is every interval, 1 chosen weekdays, 2 chosen
    // days of the month. By weeks: 0 is every interval, 1 chosen weeks of the month, 2 chosen ISO
    // weeks of the year. By months: 0 is every interval, 1 chosen months.
    uint8_t subMode;
    // The by-days row with interval 0 expects "none": adding nothing to a run would never get past
    // the current time.
    uint32_t interval;
    // A set of choices, the first one in bit 0: 0b10001 is Monday and Friday, 0b1000001 January
    // and July, bit 30 the 31st. ISO week 53 is bit 52, which needs more than 32 bits. An empty
    // set where a choice is needed gives no next run.
    uint64_t items;
    // Turns the count round: bit 0 is then the last day or week and bit 1 the second-last. With
    // 0b10 February 2024, which has 29 days, gives the 28th.
    bool fromEnd;
    // Tells which feature of the start date repeats in the month and year modes; the values ending
    // in R count from the end. 13 September 2023 is day 256 of its year, and in the leap year 2024
    // that day is 12 September. 22 March 2024 is the second-last Friday, so April gives the 19th,
    // its third Friday.
    TDtDayMode dayMode;
    // The start also supplies the time of day and, in the week modes, the weekday: from Wednesday
    // 15 May 2024 the first week of June gives Wednesday the 5th. A last run of 0 means that the
    // trigger has not run yet.
    TDateTime start, last, current;
    // The yearly rows expect a date after the start even without a last run. With a start on 10
    // December 2024 and the current time at 1 December, the expected run is in 2025.
    const char* sExpected;
};

} // namespace

TEST(DateTimeTrigger, NextRunTimes)
{
    using R = TDtRepeatMode;
    using D = TDtDayMode;
    // "every 3 days" counts on from the last run on 16 May: 19, 22 and 25 May at 08:00 lie before
    // the current time, 25 May 12:00, so 28 May is next. "every 3 years on 29 February" passes
    // over 2027, 2030 and 2033, which lack that day, and reaches 2036. The rows for weeks of the
    // month fit a week belonging to the month of its Thursday: 29 April to 5 May 2024 is May's
    // first week, 27 May to 2 June its fifth.
    const TCase cases[] = {
        {"every 3 days", R::dtrmByDays, 0, 3, 0, false, D::dtdmDayInMonth, Dt(2024, 5, 10, 8), Dt(2024, 5, 16, 8),
         Dt(2024, 5, 25, 12), "2024-05-28 08:00"},
        {"Monday and Friday", R::dtrmByDays, 1, 1, 0b10001, false, D::dtdmDayInMonth, Dt(2024, 5, 1, 9), 0, 0,
         "2024-05-03 09:00"},
        {"day 31 from 1 April", R::dtrmByDays, 2, 1, uint64_t(1) << 30, false, D::dtdmDayInMonth, Dt(2024, 4, 1, 7), 0,
         0, "2024-05-31 07:00"},
        {"last day of month", R::dtrmByDays, 2, 1, 1, true, D::dtdmDayInMonth, Dt(2024, 2, 3, 7), 0, 0,
         "2024-02-29 07:00"},
        {"no days chosen", R::dtrmByDays, 1, 1, 0, false, D::dtdmDayInMonth, Dt(2024, 2, 3, 7), 0, 0, "none"},
        {"interval 0", R::dtrmByDays, 0, 0, 0, false, D::dtdmDayInMonth, Dt(2024, 2, 3, 7), 0, 0, "none"},
        {"monthly 31st skips short months", R::dtrmByMonths, 0, 1, 0, false, D::dtdmDayInMonth, Dt(2024, 1, 31, 6), 0,
         Dt(2024, 2, 1), "2024-03-31 06:00"},
        {"monthly 31st after March", R::dtrmByMonths, 0, 1, 0, false, D::dtdmDayInMonth, Dt(2024, 1, 31, 6),
         Dt(2024, 3, 31, 6), Dt(2024, 4, 1), "2024-05-31 06:00"},
        {"monthly last day", R::dtrmByMonths, 0, 1, 0, false, D::dtdmDayInMonthR, Dt(2024, 1, 31, 6),
         Dt(2024, 1, 31, 6), Dt(2024, 2, 1), "2024-02-29 06:00"},
        {"second Tuesday of Jan and Jul", R::dtrmByMonths, 1, 1, 0b1000001, false, D::dtdmDowInMonth,
         Dt(2024, 1, 9, 10), Dt(2024, 1, 9, 10), Dt(2024, 1, 10), "2024-07-09 10:00"},
        {"yearly 29 February", R::dtrmByYears, 0, 1, 0, false, D::dtdmDayInMonth, Dt(2024, 2, 29, 12), 0, 0,
         "2028-02-29 12:00"},
        {"yearly from 10 December", R::dtrmByYears, 0, 1, 0, false, D::dtdmDayInMonth, Dt(2024, 12, 10, 12), 0,
         Dt(2024, 12, 1), "2025-12-10 12:00"},
        {"yearly 256th day", R::dtrmByYears, 0, 1, 0, false, D::dtdmDayInYear, Dt(2023, 9, 13, 12), 0, 0,
         "2024-09-12 12:00"},
        {"yearly last Monday of year", R::dtrmByYears, 0, 1, 0, false, D::dtdmDowInYearR, Dt(2023, 12, 25, 8), 0, 0,
         "2024-12-30 08:00"},
        // Counted from the end, the last weekday of a month or year stays the last one, whether the
        // month has four or five of them.
        {"last Friday of each month", R::dtrmByMonths, 0, 1, 0, false, D::dtdmDowInMonthR, Dt(2024, 1, 26, 8),
         Dt(2024, 2, 23, 8), Dt(2024, 2, 24), "2024-03-29 08:00"},
        {"second-last Friday of each month", R::dtrmByMonths, 0, 1, 0, false, D::dtdmDowInMonthR, Dt(2024, 3, 22, 8), 0,
         Dt(2024, 3, 23), "2024-04-19 08:00"},
        {"yearly last Friday of March", R::dtrmByYears, 0, 1, 0, false, D::dtdmDowInMonthR, Dt(2024, 3, 29, 8), 0, 0,
         "2025-03-28 08:00"},
        {"yearly first Monday of year", R::dtrmByYears, 0, 1, 0, false, D::dtdmDowInYear, Dt(2023, 1, 2, 8), 0, 0,
         "2024-01-01 08:00"},
        {"yearly beyond 9999", R::dtrmByYears, 0, 1, 0, false, D::dtdmDayInMonth, Dt(9999, 3, 1, 8), 0, 0, "none"},
        {"last ISO week of year", R::dtrmByWeeks, 2, 1, 1, true, D::dtdmDayInMonth, Dt(2024, 1, 3, 9), 0, 0,
         "2024-12-25 09:00"},
        {"ISO week 53 only", R::dtrmByWeeks, 2, 1, uint64_t(1) << 52, false, D::dtdmDayInMonth, Dt(2024, 1, 3, 9), 0, 0,
         "2026-12-30 09:00"},
        {"first week of month", R::dtrmByWeeks, 1, 1, 1, false, D::dtdmDayInMonth, Dt(2024, 5, 15, 9), 0, 0,
         "2024-06-05 09:00"},
        {"last week of month", R::dtrmByWeeks, 1, 1, 1, true, D::dtdmDayInMonth, Dt(2024, 5, 1, 9), 0, 0,
         "2024-05-29 09:00"},
        {"every 2 weeks", R::dtrmByWeeks, 0, 2, 0, false, D::dtdmDayInMonth, Dt(2024, 5, 1, 9), Dt(2024, 5, 15, 9), 0,
         "2024-05-29 09:00"},
        {"second-last day of month", R::dtrmByDays, 2, 1, 2, true, D::dtdmDayInMonth, Dt(2024, 2, 1, 7), 0, 0,
         "2024-02-28 07:00"},
        // A clamped candidate month (30 April) is the reference for the next one: 30 July, then day 31.
        {"every 3 months on the 31st", R::dtrmByMonths, 0, 3, 0, false, D::dtdmDayInMonth, Dt(2024, 1, 31, 6),
         Dt(2024, 1, 31, 6), Dt(2024, 2, 1), "2024-07-31 06:00"},
        {"last day of February and August", R::dtrmByMonths, 1, 1, 0b10000010, false, D::dtdmDayInMonthR,
         Dt(2023, 2, 28, 8), Dt(2023, 2, 28, 8), 0, "2023-08-31 08:00"},
        {"monthly beyond 9999", R::dtrmByMonths, 0, 1, 0, false, D::dtdmDayInMonth, Dt(9999, 12, 15, 8),
         Dt(9999, 12, 15, 8), 0, "none"},
        {"every 3 years on 29 February", R::dtrmByYears, 0, 3, 0, false, D::dtdmDayInMonth, Dt(2024, 2, 29, 12), 0, 0,
         "2036-02-29 12:00"},
        {"yearly second Sunday of May", R::dtrmByYears, 0, 1, 0, false, D::dtdmDowInMonth, Dt(2024, 5, 12, 10), 0, 0,
         "2025-05-11 10:00"},
        {"yearly last day of year", R::dtrmByYears, 0, 1, 0, false, D::dtdmDayInYearR, Dt(2023, 12, 31, 8), 0, 0,
         "2024-12-31 08:00"},
        // June and July 2024 have four weeks (29 July to 4 August is August's first week).
        {"fifth week of month", R::dtrmByWeeks, 1, 1, 0b10000, false, D::dtdmDayInMonth, Dt(2024, 5, 30, 9),
         Dt(2024, 5, 30, 9), 0, "2024-08-29 09:00"},
        {"last ISO week of a 53-week year", R::dtrmByWeeks, 2, 1, 1, true, D::dtdmDayInMonth, Dt(2026, 1, 7, 9), 0, 0,
         "2026-12-30 09:00"},
        // A start in the first ISO week of the next year is week 1; after it, the next week 1 is a year on.
        {"ISO week 1 across the year's end", R::dtrmByWeeks, 2, 1, 1, false, D::dtdmDayInMonth, Dt(2024, 12, 30, 9), 0,
         0, "2024-12-30 09:00"},
        {"ISO week 1 after a run", R::dtrmByWeeks, 2, 1, 1, false, D::dtdmDayInMonth, Dt(2024, 12, 30, 9),
         Dt(2024, 12, 30, 9), 0, "2025-12-29 09:00"},
        // May 2024 has five weeks; the second-last is 20 to 26 May.
        {"second-last week of month", R::dtrmByWeeks, 1, 1, 0b10, true, D::dtdmDayInMonth, Dt(2024, 5, 1, 9), 0, 0,
         "2024-05-22 09:00"},
        {"last and second-last day after a run", R::dtrmByDays, 2, 1, 0b11, true, D::dtdmDayInMonth, Dt(2024, 4, 30, 7),
         Dt(2024, 4, 30, 7), 0, "2024-05-30 07:00"},
        {"Monday and Friday after a Friday", R::dtrmByDays, 1, 1, 0b10001, false, D::dtdmDayInMonth, Dt(2024, 5, 1, 9),
         Dt(2024, 5, 3, 9), 0, "2024-05-06 09:00"},
        {"daily, past runs skipped", R::dtrmByDays, 0, 1, 0, false, D::dtdmDayInMonth, Dt(2024, 5, 1, 9), 0,
         Dt(2024, 5, 10, 12), "2024-05-11 09:00"},
        // The 30th in February only: no year has it, so the search gives up at 9999.
        {"30 February never comes", R::dtrmByMonths, 1, 1, 0b10, false, D::dtdmDayInMonth, Dt(2024, 1, 30, 6), 0, 0,
         "none"},
        {"yearly second-last day of year", R::dtrmByYears, 0, 1, 0, false, D::dtdmDayInYearR, Dt(2024, 12, 30, 8), 0, 0,
         "2025-12-30 08:00"},
        {"yearly second Monday of year", R::dtrmByYears, 0, 1, 0, false, D::dtdmDowInYear, Dt(2024, 1, 8, 8), 0, 0,
         "2025-01-13 08:00"},
        {"once, in the past", R::dtrmNoRepeat, 0, 1, 0, false, D::dtdmDayInMonth, Dt(2024, 5, 1, 9), 0, Dt(2024, 5, 2),
         "none"},
        {"once, ahead", R::dtrmNoRepeat, 0, 1, 0, false, D::dtdmDayInMonth, Dt(2024, 5, 3, 9), 0, Dt(2024, 5, 2),
         "2024-05-03 09:00"},
        {"once, already run", R::dtrmNoRepeat, 0, 1, 0, false, D::dtdmDayInMonth, Dt(2024, 5, 3, 9), Dt(2024, 5, 3, 9),
         0, "none"},
    };
    for (const TCase& c : cases) {
        // A new trigger for each row keeps the next time of one row from passing for the result of
        // another.
        TDateTimeTaskTrigger t;
        t.m_nRepeatMode = c.mode;
        t.m_nRepeatSubMode = c.subMode;
        t.m_nInterval = c.interval;
        t.m_nItems = c.items;
        t.m_fFromEnd = c.fromEnd;
        t.m_nDayMode = c.dayMode;
        t.m_dtDateTime = c.start;
        t.m_dtLastTime = c.last;
        // Must follow the assignments above, because the next time is worked out from those
        // fields.
        t.UpdateNextTime(c.current);
        EXPECT_EQ(Text(t.m_dtNextTime), c.sExpected) << c.sName;
    }
}

// A monthly rule needs the day mode to know what to take from the start date. Without one the next
// time must be 0, although the repeat mode and the start are valid.
TEST(DateTimeTrigger, UndefinedDayModeNeverRuns)
{
    TDateTimeTaskTrigger t;
    t.m_nRepeatMode = TDtRepeatMode::dtrmByMonths;
    t.m_nDayMode = TDtDayMode::dtdmUndef;
    t.m_dtDateTime = Dt(2024, 5, 1, 9);
    t.UpdateNextTime(0);
    EXPECT_EQ(t.m_dtNextTime, 0);
}

// Cloning copies more than comparison looks at: the next time goes into the clone, but a different
// next time does not make two triggers differ.
TEST(TaskTriggers, CloneAndCompare)
{
    auto ev = NewTaskTrigger(TTaskTriggerType::tttCtrEvent);
    // The factory returns the base type, so the cast also checks that the type value led to the
    // right class.
    auto* e = dynamic_cast<TCtrEventTaskTrigger*>(ev.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_nDirectMask, 3);
    EXPECT_EQ(e->m_nSelType, TCtrTaskTrigger::TCtrSelType::cstAllCtrs);
    e->m_nEvents = 0x30;
    e->m_sUsername = QStringLiteral("Ann");
    auto clone = ev->CloneTaskTrigger();
    EXPECT_TRUE(clone->SameTaskTrigger(*ev));
    // Changing the original after cloning shows that the clone keeps its own string. The names
    // differ only in case, so the comparison is case-sensitive.
    e->m_sUsername = QStringLiteral("ann");
    EXPECT_FALSE(clone->SameTaskTrigger(*ev));

    auto dt = NewTaskTrigger(TTaskTriggerType::tttDateTime);
    auto* d = dynamic_cast<TDateTimeTaskTrigger*>(dt.get());
    d->m_dtNextTime = 5;
    auto dclone = dt->CloneTaskTrigger();
    EXPECT_EQ(dynamic_cast<TDateTimeTaskTrigger*>(dclone.get())->m_dtNextTime, 5);
    // The clone still has 5, so the two now differ in nothing but the next time.
    d->m_dtNextTime = 6;
    EXPECT_TRUE(dclone->SameTaskTrigger(*dt)) << "next and last times are not compared";
    EXPECT_FALSE(dclone->SameTaskTrigger(*ev));
    // An undefined type yields no object, so a caller has to check the result before using it.
    EXPECT_EQ(NewTaskTrigger(TTaskTriggerType::tttUndef), nullptr);
}
