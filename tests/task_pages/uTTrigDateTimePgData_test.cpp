// The date-and-time trigger page's rules without a screen: the start values, the preview of the next
// ten run times (from today, "..." after ten, no final ", " when the times run out), the day-mode
// hints, the grids' menu masks and toggles, and what saving writes (only the chosen mode's values,
// the month mask in period mode too, the last time a day before the next time) and reads back.

#include "task_pages/uTTrigDateTimePgData.h"

#include <QColor>
#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Seconds and milliseconds are zero, and without an hour the result is midnight, so At(2026, 5, 4)
// used as the current time lies before a run at 08:00 that day.
TDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0)
{
    return EncodeDateTime(AYear, AMonth, ADay, AHour, AMinute, 0, 0);
}

// Formats through the default locale, so the expected texts follow the machine's date format and
// not a fixed one.
QString ShortDate(int AYear, int AMonth, int ADay)
{
    return QLocale().toString(QDate(AYear, AMonth, ADay), QLocale::ShortFormat);
}

TEST(TTrigDateTimePgData, ATriggerWithoutRepetitionOpensWithEveryDayWeekAndMonthSet)
{
    TDateTimeTaskTrigger t;
    t.m_dtDateTime = At(2026, 5, 4, 9);
    // This start differs from the trigger's, so the check of m_dtStartTime can pass only if Load
    // replaces it.
    TTTrigDateTimePgData d(At(2030, 1, 1));
    d.Load(t);
    EXPECT_EQ(d.m_dtStartTime, t.m_dtDateTime);
    EXPECT_FALSE(d.m_fRepeat);
    EXPECT_EQ(d.m_nRepeatMode, TDtRepeatMode::dtrmByDays);
    EXPECT_EQ(d.m_nByDaysMode, TByDaysMode::bdmInterval);
    EXPECT_EQ(d.m_nDaysInterval, 1u);
    // Bit 0 stands for the first cell of a grid, and the start value has one bit for each cell in
    // use: 7 weekdays give 127, 31 days 0x7FFFFFFF, 6 weeks of a month 63, 53 weeks of a year
    // 0x1FFFFFFFFFFFFF and 12 months 4095.
    EXPECT_EQ(d.m_nDows, 127u);
    EXPECT_EQ(d.m_nDoms, 0x7FFFFFFFu);
    EXPECT_EQ(d.m_nWoms, 63u);
    EXPECT_EQ(d.m_nWoys, 0x1FFFFFFFFFFFFFull);
    EXPECT_EQ(d.m_nMoys, 4095u);
    EXPECT_EQ(d.m_nMonthDayMode, TDtDayMode::dtdmDayInMonth);
}

TEST(TTrigDateTimePgData, ADailyTriggerStartedInThePastPreviewsTenDatesFromToday)
{
    // Mode and interval keep their start values, by days and 1, so turning repetition on is enough
    // for a daily run at 08:00.
    TTTrigDateTimePgData d(At(2020, 3, 1, 8));
    d.m_fRepeat = true;
    // 08:00 today has passed at noon: the list starts tomorrow.
    QStringList a;
    for (int i = 0; i < 10; ++i)
        a << QLocale().toString(QDate(2026, 5, 5).addDays(i), QLocale::ShortFormat);
    EXPECT_EQ(d.Preview(At(2026, 5, 4, 12)), "Next time: " + a.join(", ") + ", ...");
    // Before 08:00 today is the first.
    EXPECT_TRUE(d.Preview(At(2026, 5, 4, 7)).startsWith("Next time: " + ShortDate(2026, 5, 4) + ", "));

    // Mondays and Fridays only.
    d.m_nByDaysMode = TByDaysMode::bdmDaysOfWeek;
    // Bits 0 and 4; bit 0 is Monday, so bit 4 is Friday.
    d.m_nDows = 0x11;
    // "Next time: " is 11 characters long, so mid(11) leaves the bare list; ten dates and the
    // closing "..." make 11 parts.
    const QStringList aWeekly = d.Preview(At(2026, 5, 4, 12)).mid(11).split(", ");
    ASSERT_EQ(aWeekly.size(), 11);
    EXPECT_EQ(aWeekly.first(), ShortDate(2026, 5, 8)) << "Friday; Monday the 4th has passed";
    EXPECT_EQ(aWeekly[1], ShortDate(2026, 5, 11));
    EXPECT_EQ(aWeekly.last(), "...");
}

TEST(TTrigDateTimePgData, APreviewThatRunsOutEndsWithoutTheSeparatorAndAnEmptyOneSaysNone)
{
    TTTrigDateTimePgData d(At(2026, 6, 1, 10));
    d.m_fRepeat = true;
    d.m_nRepeatMode = TDtRepeatMode::dtrmByYears;
    // The list begins one interval after the start, at 3026, although 1 June 2026 is still ahead
    // of the given time. After 9026 the next step would be 10026, past year 9999, so seven dates
    // come out and no "..." follows.
    d.m_nYearsInterval = 1000;
    QStringList a;
    for (int y = 3026; y <= 9026; y += 1000)
        a << ShortDate(y, 6, 1);
    EXPECT_EQ(d.Preview(At(2026, 5, 4)), "Next time: " + a.join(", "));
    d.m_nRepeatMode = TDtRepeatMode::dtrmByDays;
    d.m_nByDaysMode = TByDaysMode::bdmDaysOfWeek;
    // With no weekday set no date can match, so the search for a next time has to give up instead
    // of running on.
    d.m_nDows = 0;
    EXPECT_EQ(d.Preview(At(2026, 5, 4)), "Next time: none");
    // The longest period leaves the calendar at once: no run time ahead, and the label says so.
    d.m_nRepeatMode = TDtRepeatMode::dtrmByYears;
    // The largest signed 32-bit value: 2026 plus this no longer fits a signed 32-bit integer, so
    // the row also covers overflow in the year arithmetic.
    d.m_nYearsInterval = 2147483647;
    EXPECT_EQ(d.Preview(At(2026, 5, 4)), "Next time: none");
}

TEST(TTrigDateTimePgData, DayModeHintsFollowTheStartDate)
{
    const QString sSun = QLocale().dayName(7, QLocale::ShortFormat);
    // The counts start at 1. From the end of the month the day is 31 - 25 + 1 = 7, from the end of
    // the year 365 - 25 + 1 = 341. The forward weekday count goes by blocks of seven days: (25 -
    // 1) / 7 + 1 = 4. An undefined mode gives an empty hint.
    const struct
    {
        TDtDayMode mode;
        QString hint;
    } cases[] = {
        {TDtDayMode::dtdmDayInMonth, "25 day"},  {TDtDayMode::dtdmDayInMonthR, "7 day"},
        {TDtDayMode::dtdmDowInMonth, "4 " + sSun}, {TDtDayMode::dtdmDowInMonthR, "2 " + sSun},
        {TDtDayMode::dtdmDayInYear, "25 day"},   {TDtDayMode::dtdmDayInYearR, "341 day"},
        {TDtDayMode::dtdmDowInYear, "4 " + sSun}, {TDtDayMode::dtdmDowInYearR, "49 " + sSun},
        {TDtDayMode::dtdmUndef, ""},
    };
    // 25 January 2026 is a Sunday in the fourth block of seven days of a month of five blocks.
    for (const auto& c : cases)
        EXPECT_EQ(TTTrigDateTimePgData::DayModeHint(At(2026, 1, 25, 9), c.mode), c.hint) << int(c.mode);
}

TEST(TTrigDateTimePgData, TheMenuSetsTheCurrentGridsMaskAndCellsToggleWithinTheUsedOnes)
{
    const struct
    {
        TDtRepeatMode mode;
        // The ordinal of the sub-mode, where 0 is the period; it is cast to the enum that belongs
        // to the repeat mode.
        int sub;
        // Day and year periods have no grid, so the menu must do nothing there. The month period
        // does have one, because its month mask is saved as well.
        bool hasGrid;
        TDtGrid grid;
        // Cells 2, 4, 6 and so on are bits 1, 3, 5, cut at the grid's size: the 31 days end at day
        // 30, the 53 weeks at week 52, the 12 months at December.
        uint64_t even;
    } cases[] = {
        {TDtRepeatMode::dtrmByDays, 0, false, TDtGrid::Dows, 0},
        {TDtRepeatMode::dtrmByDays, 1, true, TDtGrid::Dows, 0x2A},
        {TDtRepeatMode::dtrmByDays, 2, true, TDtGrid::Doms, 0x2AAAAAAA},
        {TDtRepeatMode::dtrmByWeeks, 1, true, TDtGrid::Woms, 0x2A},
        {TDtRepeatMode::dtrmByWeeks, 2, true, TDtGrid::Woys, 0xAAAAAAAAAAAAAull},
        {TDtRepeatMode::dtrmByMonths, 0, true, TDtGrid::Months, 0xAAA},
        {TDtRepeatMode::dtrmByYears, 0, false, TDtGrid::Dows, 0},
    };
    for (const auto& c : cases) {
        TTTrigDateTimePgData d;
        d.m_nRepeatMode = c.mode;
        // The same ordinal goes into all three sub-modes; the two that do not belong to the
        // current repeat mode must not affect which grid the menu finds.
        d.m_nByDaysMode = TByDaysMode(c.sub);
        d.m_nByWeeksMode = TByWeeksMode(c.sub);
        d.m_nByMonthsMode = TByMonthsMode(c.sub);
        const TTTrigDateTimePgData before = d;
        // The result tells whether a mask changed. All cells are set at first, so CheckEven
        // changes the mask once, a second call finds it equal, and UncheckAll then takes it to 0.
        EXPECT_EQ(d.ApplyMenu(TDtMaskItem::CheckEven), c.hasGrid) << int(c.mode) << "/" << c.sub;
        if (c.hasGrid) {
            EXPECT_EQ(d.Mask(c.grid), c.even);
            EXPECT_FALSE(d.ApplyMenu(TDtMaskItem::CheckEven)) << "the same mask again changes nothing";
            EXPECT_TRUE(d.ApplyMenu(TDtMaskItem::UncheckAll));
            EXPECT_EQ(d.Mask(c.grid), 0u);
        } else
            for (int g = 0; g < DtGridCount; ++g)
                EXPECT_EQ(d.Mask(TDtGrid(g)), before.Mask(TDtGrid(g)));
    }
    // 53 is odd, so the last week belongs to this mask: bits 0, 2 and so on up to 52.
    EXPECT_EQ(TTTrigDateTimePgData::MenuMask(TDtGrid::Woys, TDtMaskItem::CheckOdd), 0x15555555555555ull);

    TTTrigDateTimePgData d;
    // Cleared so that toggled cells show as set bits. The rectangle below is row 4, seven columns
    // wide, cells 28 to 34; cells 28 to 30 hold days 29 to 31, which gives 0x70000000.
    d.m_nDoms = 0;
    // Space over the whole last row of the days of the month: 29 to 31 only.
    EXPECT_TRUE(d.ToggleRect(TDtGrid::Doms, QRect(0, 4, 7, 1)));
    EXPECT_EQ(d.m_nDoms, 0x70000000u);
    // Cells count from 0, so day 31 is cell 30 and cell 31 is the first one without a day.
    EXPECT_FALSE(d.ToggleCell(TDtGrid::Doms, 31)) << "an unused cell";
    EXPECT_FALSE(d.ToggleRect(TDtGrid::Woys, QRect(3, 5, 7, 1))) << "only unused cells";
    // Cell 11 is December; taking its bit, 2048, from 4095 leaves 2047.
    EXPECT_TRUE(d.ToggleCell(TDtGrid::Months, 11));
    EXPECT_EQ(d.m_nMoys, 2047u);
    EXPECT_EQ(TTTrigDateTimePgData::CellTexts(TDtGrid::Dows).first(), QLocale().dayName(1, QLocale::ShortFormat));
    EXPECT_EQ(TTTrigDateTimePgData::CellTexts(TDtGrid::Woys).size(), 53);
}

TEST(TTrigDateTimePgData, SavingWritesOnlyTheChosenModeAndTheNextTime)
{
    TDateTimeTaskTrigger t;
    // Leftovers in the trigger: month mode writes m_nItems, so 0x123 has to disappear, while
    // m_fFromEnd has to survive.
    t.m_nItems = 0x123;
    t.m_fFromEnd = true;
    TTTrigDateTimePgData d(At(2026, 5, 1, 8));
    d.m_fRepeat = true;
    d.m_nRepeatMode = TDtRepeatMode::dtrmByMonths;
    d.m_nMonthsInterval = 2;
    // Bits 4 to 7, which are May to August.
    d.m_nMoys = 0x0F0;
    d.m_nMonthDayMode = TDtDayMode::dtdmDowInMonth;
    // This mask belongs to the weekday sub-mode of day mode, so Save must not write it; the
    // trigger read back below therefore gives 127 again.
    d.m_nDows = 1;
    d.Save(t, At(2026, 5, 4, 12));
    EXPECT_EQ(t.m_nRepeatMode, TDtRepeatMode::dtrmByMonths);
    EXPECT_EQ(t.m_nRepeatSubMode, 0);
    EXPECT_EQ(t.m_nInterval, 2u);
    EXPECT_EQ(t.m_nItems, 0x0F0u) << "the month mask is stored in period mode too";
    EXPECT_TRUE(t.m_fFromEnd) << "not a field of month mode: kept";
    EXPECT_EQ(t.m_nDayMode, TDtDayMode::dtdmDowInMonth);
    EXPECT_NE(t.m_dtNextTime, 0);
    // A TDateTime counts days, so 1.0 is 24 hours.
    EXPECT_EQ(t.m_dtLastTime, t.m_dtNextTime - 1.0);

    // Read back, every mode's own values come again; switching modes loses none.
    TTTrigDateTimePgData r;
    r.Load(t);
    EXPECT_TRUE(r.m_fRepeat);
    EXPECT_EQ(r.m_nMoys, 0x0F0u) << "the months saved in period mode are read back";
    EXPECT_EQ(r.m_nMonthsInterval, 2u);
    EXPECT_EQ(r.m_nMonthDayMode, TDtDayMode::dtdmDowInMonth);
    EXPECT_EQ(r.m_nDows, 127u) << "the other modes keep their start values";

    // No repetition: only the mode changes, and a start in the past has no next time.
    d.m_fRepeat = false;
    d.Save(t, At(2026, 5, 4, 12));
    EXPECT_EQ(t.m_nRepeatMode, TDtRepeatMode::dtrmNoRepeat);
    EXPECT_EQ(t.m_nInterval, 2u);
    // The start, 1 May, lies before the given 4 May. Here 0 means no time, and the last time must
    // then be 0 as well, not a day before it.
    EXPECT_EQ(t.m_dtNextTime, 0);
    EXPECT_EQ(t.m_dtLastTime, 0);
}

// Opening a saved trigger and saving it again unchanged writes the same trigger, in every mode and
// sub-mode: nothing the page stored is lost on the way back.
TEST(TTrigDateTimePgData, ReopeningASavedTriggerAndSavingAgainKeepsEveryStoredValue)
{
    struct TCase
    {
        const char* m_sName;
        // A plain function pointer, so the lambdas below can capture nothing and reach the page
        // data through their parameter.
        void (*m_fnSet)(TTTrigDateTimePgData&);
    };
    const TCase aCases[] = {
        {"months by period", [](TTTrigDateTimePgData& d) {
             d.m_nRepeatMode = TDtRepeatMode::dtrmByMonths;
             d.m_nMonthsInterval = 3;
             // January, March, September and November; the period sub-mode saves this mask too, so
             // it has to come back.
             d.m_nMoys = 0x505;
             d.m_nMonthDayMode = TDtDayMode::dtdmDowInMonthR;
         }},
        {"months of the year", [](TTTrigDateTimePgData& d) {
             d.m_nRepeatMode = TDtRepeatMode::dtrmByMonths;
             d.m_nByMonthsMode = TByMonthsMode::bmmMonthsOfYear;
             d.m_nMoys = 0x0A1;
             d.m_nMonthDayMode = TDtDayMode::dtdmDayInMonthR;
         }},
        {"days by period", [](TTTrigDateTimePgData& d) {
             d.m_nDaysInterval = 5;
             d.m_nDoms = 0x1234;
             d.m_fDomReverse = true;
         }},
        {"days of the week", [](TTTrigDateTimePgData& d) {
             d.m_nByDaysMode = TByDaysMode::bdmDaysOfWeek;
             d.m_nDows = 0x22;
         }},
        {"days of the month", [](TTTrigDateTimePgData& d) {
             d.m_nByDaysMode = TByDaysMode::bdmDaysOfMonth;
             // Days 1 and 31, the two ends of the mask.
             d.m_nDoms = 0x40000001;
             d.m_fDomReverse = true;
         }},
        {"weeks by period", [](TTTrigDateTimePgData& d) {
             d.m_nRepeatMode = TDtRepeatMode::dtrmByWeeks;
             d.m_nWeeksInterval = 2;
             d.m_nWoys = 0x10000000000003ull;
             d.m_fWoyReverse = true;
         }},
        {"weeks of the month", [](TTTrigDateTimePgData& d) {
             d.m_nRepeatMode = TDtRepeatMode::dtrmByWeeks;
             d.m_nByWeeksMode = TByWeeksMode::bwmWeeksOfMonth;
             d.m_nWoms = 0x12;
             d.m_fWomReverse = true;
         }},
        {"weeks of the year", [](TTTrigDateTimePgData& d) {
             d.m_nRepeatMode = TDtRepeatMode::dtrmByWeeks;
             d.m_nByWeeksMode = TByWeeksMode::bwmWeeksOfYear;
             // Weeks 5 to 8 and week 53. The last is bit 52, so this mask would lose a week if it
             // passed through 32 bits.
             d.m_nWoys = 0x100000000000F0ull;
         }},
        {"years", [](TTTrigDateTimePgData& d) {
             d.m_nRepeatMode = TDtRepeatMode::dtrmByYears;
             d.m_nYearsInterval = 4;
             d.m_nYearDayMode = TDtDayMode::dtdmDowInYearR;
         }},
    };
    // Both saves get the same current time; with a running clock their next times could differ.
    const TDateTime dtNow = At(2026, 5, 4, 12);
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.m_sName);
        TTTrigDateTimePgData d(At(2026, 5, 1, 8));
        // Set before the row's function runs, so the rows choose just the mode; those that name no
        // repeat mode rely on the start value, by days.
        d.m_fRepeat = true;
        c.m_fnSet(d);
        TDateTimeTaskTrigger tFirst;
        d.Save(tFirst, dtNow);

        TTTrigDateTimePgData r(At(2030, 1, 1));
        r.Load(tFirst);
        // A fresh trigger, so no value can be left over from the first save. A field that the mode
        // does not write keeps the same default in both triggers and still compares equal.
        TDateTimeTaskTrigger tSecond;
        r.Save(tSecond, dtNow);

        EXPECT_EQ(tSecond.m_dtDateTime, tFirst.m_dtDateTime);
        EXPECT_EQ(tSecond.m_nRepeatMode, tFirst.m_nRepeatMode);
        EXPECT_EQ(tSecond.m_nRepeatSubMode, tFirst.m_nRepeatSubMode);
        EXPECT_EQ(tSecond.m_nInterval, tFirst.m_nInterval);
        EXPECT_EQ(tSecond.m_nItems, tFirst.m_nItems);
        EXPECT_EQ(tSecond.m_fFromEnd, tFirst.m_fFromEnd);
        EXPECT_EQ(tSecond.m_nDayMode, tFirst.m_nDayMode);
        EXPECT_EQ(tSecond.m_dtNextTime, tFirst.m_dtNextTime);
        EXPECT_EQ(tSecond.m_dtLastTime, tFirst.m_dtLastTime);
    }
}

TEST(TTrigDateTimePgData, TheCursorCellIsShadedLighter)
{
    const uint32_t nShaded = ShadeRgb(0x00BFFF, 19);
    EXPECT_NE(nShaded, 0x00BFFFu);
    EXPECT_GT(QColor::fromRgb(QRgb(nShaded)).lightness(), QColor::fromRgb(QRgb(0x00BFFF)).lightness());
    // White cannot get lighter, so shading has to stop at 0xFF in each channel and not wrap round.
    EXPECT_EQ(ShadeRgb(0xFFFFFF, 19), 0xFFFFFFu);
}

} // namespace
