/*
 * Checks that calendar dates and times survive the trip into a TDateTime and back, where the whole
 * part counts days from 1899-12-30 and the fraction is the time of day. The cases gather around
 * that epoch, midnight and the end of 9999, where sign and rounding matter. The clock provider
 * outlives a single test, so the test that swaps it also puts it back. Trimming and comparing of
 * strings come last.
 */
#include "foundation/uDateTime.h"
#include "foundation/uException.h"
#include "foundation/uStrUtils.h"

#include <array>
#include <gtest/gtest.h>

TEST(DateTime, EncodesAndDecodesAroundTheEpoch)
{
    struct
    {
        int y, m, d;
        double days;
    } cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 29, -1}, {1970, 1, 1, 25569}, {2000, 2, 29, 36585}, {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0, d = 0;
        DecodeDate(c.days, y, m, d);
        // One number stands for the whole date: 2000-02-29 is 20000229 on both sides.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
    // Values outside the calendar raise an error instead of rolling over to 1 March or the next
    // midnight.
    EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, TimeFractionCountsForwardBeforeTheEpoch)
{
    // Day -1 with a quarter of a day is -1.25, not -0.75: the size of the fraction is the time,
    // whatever the sign.
    const TDateTime dt = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    EXPECT_DOUBLE_EQ(dt, -1.25);
    int h = 0, mi = 0, s = 0, ms = 0;
    DecodeTime(dt, h, mi, s, ms);
    EXPECT_EQ(h, 6);
    const TDateTime t = EncodeDateTime(2024, 5, 6, 23, 59, 59, 999);
    DecodeTime(t, h, mi, s, ms);
    EXPECT_EQ(h * 10000000 + mi * 100000 + s * 1000 + ms, 235959999);
}

TEST(DateTime, UnixSecondsRoundTripWithoutTimeZones)
{
    EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 1, 2, 3, 4, 5, 0)), 1704164645);
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(1969, 12, 31, 23, 59, 59, 0)), -1);
    // -86401 is 1969-12-30 23:59:59 and 253402300799 is 9999-12-31 23:59:59; the fraction of a day
    // must round back to the exact second.
    for (int64_t n : {int64_t(0), int64_t(1704164645), int64_t(-1), int64_t(-86401), int64_t(253402300799)})
        EXPECT_EQ(DateTimeToUnix(UnixToDateTime(n)), n);
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 1, 1)), 1);
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 1, 7)), 7);
}

// DecodeDateTime keeps the last day it decoded; times of alternating days, before and after the
// epoch and a millisecond short of midnight, must decode as the date and time decoders give them.
TEST(DateTime, DecodeDateTimeAgreesWithDateAndTimeApart)
{
    const TDateTime aTimes[] = {EncodeDateTime(2024, 3, 5, 9, 1, 2, 3),
                                EncodeDateTime(2024, 3, 5, 23, 59, 59, 999),
                                EncodeDateTime(2024, 3, 6, 0, 0, 0, 0),
                                EncodeDateTime(2024, 3, 5, 0, 0, 0, 1),
                                -1.25,
                                -1.75,
                                0.9999999999,
                                EncodeDateTime(1899, 12, 29, 12, 0, 0, 0),
                                EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)};
    // The second round meets the first time again after 9999-12-31, so the day kept from the last
    // call is a different one.
    for (int nRound = 0; nRound < 2; ++nRound) {
        for (const TDateTime dt : aTimes) {
            int y, mo, d, h, mi, s, ms, y2, mo2, d2, h2, mi2, s2, ms2;
            DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
            DecodeDate(dt, y2, mo2, d2);
            DecodeTime(dt, h2, mi2, s2, ms2);
            // The outer parentheses keep the macro from splitting its arguments at the commas
            // inside the braces.
            EXPECT_EQ((std::array{y, mo, d, h, mi, s, ms}), (std::array{y2, mo2, d2, h2, mi2, s2, ms2})) << dt;
        }
    }
}

TEST(DateTime, ClockCanBeReplaced)
{
    const TDateTime fixed = EncodeDateTime(2030, 6, 1, 12, 0, 0, 0);
    auto previous = SetNowProvider([fixed] { return fixed; });
    EXPECT_EQ(Now(), fixed);
    // Date() follows the replaced clock and drops the half day that noon adds.
    EXPECT_EQ(Date(), EncodeDate(2030, 6, 1));
    SetNowProvider(previous);
    EXPECT_NE(Now(), fixed);
}

TEST(StrUtils, TrimAndComparisons)
{
    EXPECT_EQ(Trim(QStringLiteral("\t\x01 a b \r\n")), QStringLiteral("a b"));
    // A no-break space lies above the plain space in code order and is not trimmed.
    EXPECT_EQ(Trim(QString(QChar(0x00A0)) + QStringLiteral("x")), QString(QChar(0x00A0)) + QStringLiteral("x"));
    EXPECT_EQ(TrimLeft(QStringLiteral("  x ")), QStringLiteral("x "));
    EXPECT_EQ(TrimRight(QStringLiteral("  x ")), QStringLiteral("  x"));
    EXPECT_TRUE(SameText(QStringLiteral("Com1"), QStringLiteral("COM1")));
    // SameText folds the case of ASCII letters only; AnsiSameText folds the umlaut as well.
    EXPECT_FALSE(SameText(QStringLiteral("Ä"), QStringLiteral("ä")));
    EXPECT_TRUE(AnsiSameText(QStringLiteral("Ä"), QStringLiteral("ä")));
    EXPECT_LT(CompareText(QStringLiteral("a"), QStringLiteral("B")), 0);
    // By character code "B" (66) comes before "a" (97), while CompareText above orders them as
    // letters.
    EXPECT_LT(CompareStr(QStringLiteral("B"), QStringLiteral("a")), 0);
    EXPECT_GT(CompareText(QStringLiteral("ab"), QStringLiteral("A")), 0);
}
