/*
 * Checks that a TSet keeps each member as the bit of its ordinal and that union, difference and
 * intersection work on those bits.
 */
#include "foundation/uSet.h"

#include <gtest/gtest.h>

namespace {
enum class TColour : uint8_t { cUndef, cRed, cGreen, cBlue };
using TColours = TSet<TColour, 8>;
} // namespace

TEST(Set, MembersAreBitsByOrdinal)
{
    TColours s{TColour::cRed, TColour::cBlue};
    // cRed is 1 and cBlue is 3, so bits 1 and 3 are set: 2 + 8 = 10.
    EXPECT_EQ(s.ToBits(), 0b1010u);
    EXPECT_TRUE(s.Contains(TColour::cBlue));
    EXPECT_FALSE(s.Contains(TColour::cGreen));
    EXPECT_EQ(TColours::FromBits(0b0110), (TColours{TColour::cRed, TColour::cGreen}));
    EXPECT_EQ((s + TColours{TColour::cGreen}).ToBits(), 0b1110u);
    EXPECT_EQ((s - TColours{TColour::cRed}).ToBits(), 0b1000u);
    EXPECT_EQ((s * TColours{TColour::cRed, TColour::cGreen}).ToBits(), 0b0010u);
    EXPECT_TRUE(s.ContainsAll(TColours{TColour::cRed}));
    EXPECT_FALSE(s.ContainsAll(TColours{TColour::cRed, TColour::cGreen}));
    // Bits beyond the set's width are dropped, not wrapped onto other members.
    EXPECT_EQ(TColours::FromBits(0x1FF).Count(), 8u);
}
