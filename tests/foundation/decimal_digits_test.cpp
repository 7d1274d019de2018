// Decimal digits written straight into a buffer: the count of digits changes at every power of ten,
// which is where a count worked out from the bit width goes wrong; each number reads as std::to_chars
// writes it.
#include "foundation/uDecimalDigits.h"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <string>
#include <vector>

namespace {

template <typename T> std::string Expected(T n)
{
    char a[24];
    return std::string(a, std::to_chars(a, a + sizeof a, n).ptr);
}

template <typename T> std::string Written(T n)
{
    // The bytes after the digits are left as they were.
    std::string s(24, '#');
    char* const pEnd = WriteDecimalDigits(n, s.data());
    EXPECT_EQ(s.substr(size_t(pEnd - s.data())), std::string(size_t(s.data() + 24 - pEnd), '#')) << n;
    s.resize(size_t(pEnd - s.data()));
    return s;
}

} // namespace

TEST(DecimalDigits, EveryCountOfDigitsAndItsEdges)
{
    std::vector<uint64_t> aNumbers{0, 1, 9, 42, std::numeric_limits<uint64_t>::max()};
    for (uint64_t p = 10;; p *= 10) {
        aNumbers.insert(aNumbers.end(), {p - 1, p, p + 1, p / 2 * 3});
        if (p > std::numeric_limits<uint64_t>::max() / 10)
            break;
    }
    // Numbers just below and at each power of two, whose bit width changes there.
    for (int nBit = 1; nBit < 64; ++nBit)
        aNumbers.insert(aNumbers.end(), {(uint64_t(1) << nBit) - 1, uint64_t(1) << nBit});
    for (const uint64_t n : aNumbers) {
        EXPECT_EQ(Written(n), Expected(n));
        EXPECT_EQ(DecimalDigitCount(n), int(Expected(n).size())) << n;
    }
}

TEST(DecimalDigits, SignedNumbers)
{
    for (const int64_t n : {int64_t(0), int64_t(-1), int64_t(-10), int64_t(-99), int64_t(123456789012),
                            std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()})
        EXPECT_EQ(Written(n), Expected(n));
}
