#pragma once

// Whole numbers written as decimal ASCII digits straight into a buffer, for writers that put many
// numbers into lines of text: the count of digits is worked out from the number's bit width rather
// than digit by digit, and the digits are written in pairs.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// The digits of the numbers 0 to 99, two characters each.
inline constexpr char DecimalDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of n (1 for 0).
inline int DecimalDigitCount(uint64_t n)
{
    static constexpr std::array<uint64_t, 20> aPowers = [] {
        std::array<uint64_t, 20> a{};
        uint64_t v = 1;
        for (uint64_t& p : a) {
            p = v;
            v *= 10;
        }
        return a;
    }();
    // 1233 / 4096 is just above log10(2): t is the count of digits or one less.
    const int t = (static_cast<int>(std::bit_width(n | 1)) * 1233) >> 12;
    const int nDigits = t + (n >= aPowers[size_t(t)] ? 1 : 0);
    return nDigits == 0 ? 1 : nDigits;
}

// Writes the digits of n at p (room for 20) and returns their end.
inline char* WriteDecimalDigits(uint64_t n, char* p)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Up to eight digits (most key numbers and counts): the four pairs of the number's eight
        // places are made side by side rather than one after the other, and the leading zeros
        // shifted off before they are stored.
        if (n < 100000000) {
            const auto m = static_cast<uint32_t>(n);
            const uint32_t nHigh = m / 10000, nLow = m % 10000;
            // The pairs are joined in a register: stored apart and read back as one word, they would
            // wait for the stores to reach memory.
            auto Pair = [](uint32_t k) {
                uint16_t w;
                std::memcpy(&w, DecimalDigitPairs + 2 * k, sizeof w);
                return uint64_t(w);
            };
            uint64_t v = Pair(nHigh / 100) | Pair(nHigh % 100) << 16 | Pair(nLow / 100) << 32 | Pair(nLow % 100) << 48;
            // Compared rather than looked up: numbers written one after another mostly have as
            // many digits as the one before, so the branches are foreseen.
            const int nDigits = m < 10000 ? (m < 100 ? (m < 10 ? 1 : 2) : (m < 1000 ? 3 : 4))
                                          : (m < 1000000 ? (m < 100000 ? 5 : 6) : (m < 10000000 ? 7 : 8));
            v >>= 8 * (8 - nDigits);
            // Two stores that overlap in the middle, so that nothing after the digits is touched.
            if (nDigits >= 4) {
                const auto nFirst = static_cast<uint32_t>(v), nLast = static_cast<uint32_t>(v >> 8 * (nDigits - 4));
                std::memcpy(p, &nFirst, 4);
                std::memcpy(p + nDigits - 4, &nLast, 4);
            } else if (nDigits >= 2) {
                const auto nFirst = static_cast<uint16_t>(v), nLast = static_cast<uint16_t>(v >> 8 * (nDigits - 2));
                std::memcpy(p, &nFirst, 2);
                std::memcpy(p + nDigits - 2, &nLast, 2);
            } else {
                *p = static_cast<char>(v);
            }
            return p + nDigits;
        }
    }
    char* const pEnd = p + DecimalDigitCount(n);
    char* q = pEnd;
    while (n > UINT32_MAX) {
        q -= 2;
        std::memcpy(q, DecimalDigitPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    // The rest in 32 bits, whose division by 100 is a shorter multiplication.
    auto m = static_cast<uint32_t>(n);
    while (m >= 100) {
        q -= 2;
        std::memcpy(q, DecimalDigitPairs + 2 * (m % 100), 2);
        m /= 100;
    }
    if (m >= 10) {
        std::memcpy(q - 2, DecimalDigitPairs + 2 * m, 2);
    } else {
        q[-1] = char('0' + m);
    }
    return pEnd;
}

// The same for a signed number (room for 20).
inline char* WriteDecimalDigits(int64_t n, char* p)
{
    if (n >= 0)
        return WriteDecimalDigits(uint64_t(n), p);
    *p = '-';
    return WriteDecimalDigits(0 - uint64_t(n), p + 1);
}
