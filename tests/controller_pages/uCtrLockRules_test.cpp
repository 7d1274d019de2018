// The lock page's rules: seconds to tenths by rounding, the values a write sends, the ranges in the
// hints and the column title.

#include "controller_pages/uCtrLockRules.h"

#include <gtest/gtest.h>

namespace {

TEST(CtrLockRules, SecondsBecomeRoundedTenths)
{
    // Adding 0.1 eight times gives 0.7999999999999999, as 0.1 has no exact binary form. Cutting
    // off the tenths would give 7, and rounding gives the expected 8.
    double eightSteps = 0;
    for (int i = 0; i < 8; ++i)
        eightSteps += 0.1;
    ASSERT_LT(eightSteps, 0.8) << "the sum of eight steps lies below 0.8";
    const struct
    {
        double fSeconds;
        uint16_t nTenths;
    } cases[] = {{eightSteps, 8}, {0.0, 0}, {0.04, 0}, {0.06, 1}, {3.0, 30}, {25.5, 255},
                 {6553.5, 65535}, {9999.9, 65535}, {-1.0, 0}};
    // Rounding takes 0.04 s to 0 and 0.06 s to 1. Results stay within 0 to 65535, so 9999.9 s is
    // capped and -1 s becomes 0.
    for (const auto& c : cases)
        EXPECT_EQ(LockSecondsToTenths(c.fSeconds), c.nTenths) << c.fSeconds;
}

// The lower limit of 1 holds for the first time only: the others may be 0. The upper limit is 255,
// or 65535 when big time is both set and supported. Without support the flag is cleared and 1000
// becomes 255.
TEST(CtrLockRules, WhatAWriteSends)
{
    const struct
    {
        const char* sCase;
        TLockTimes rDoor;
        bool fSupport;
        TLockTimes rSent;
    } cases[] = {
        {"open 0 becomes 0.1 s", {false, {0, 5, 7}}, true, {false, {1, 5, 7}}},
        {"capped at 25.5 s", {false, {300, 256, 255}}, true, {false, {255, 255, 255}}},
        {"big time kept with support", {true, {300, 65535, 0}}, true, {true, {300, 65535, 0}}},
        {"big time dropped without support", {true, {300, 0, 1000}}, false, {false, {255, 0, 255}}},
    };
    for (const auto& c : cases) {
        const TLockTimes r = LockTimesToWrite(c.rDoor, c.fSupport);
        EXPECT_EQ(r.fBigTime, c.rSent.fBigTime) << c.sCase;
        EXPECT_EQ(r.aTimes, c.rSent.aTimes) << c.sCase;
    }
}

TEST(CtrLockRules, HintsNameTheRangeAndTheTitleTheDoors)
{
    EXPECT_TRUE(LockTimeHint(0, false).startsWith(
        QStringLiteral("Time of lock release (from 0.1 to 25.5 sec)|The period when trigger voltage")));
    // Only the first time starts at 0.1, matching the limit applied on writing.
    EXPECT_TRUE(LockTimeHint(1, true).startsWith(QStringLiteral("Time of closed door control (from 0.0 to 6553.5 sec)|")));
    const QString sMax = LockTimeHint(2, false);
    EXPECT_TRUE(sMax.contains(QStringLiteral("\r\nIf after this period the door was not closed, the event \"door left "
                                             "open\" is fixed.\r\n")));
    EXPECT_TRUE(sMax.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(LockColumnTitle(true), QStringLiteral("In"));
    EXPECT_EQ(LockColumnTitle(false), QStringLiteral("In & Out"));
}

} // namespace
