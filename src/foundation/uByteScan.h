#pragma once

// Scanning bytes for a few characters eight at a time, for the line and field splitting of text
// files. Words are read with memcpy, so any alignment will do.

#include <bit>
#include <cstdint>
#include <cstring>

// The bytes equal to c among the eight at p, each marked by its high bit; exact for every byte (no
// borrow runs from one byte into the next).
inline uint64_t EqualBytes8(const char* p, char c)
{
    constexpr uint64_t nLow7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    const uint64_t x = v ^ (0x0101010101010101ull * uint8_t(c));
    return ~(((x & nLow7) + nLow7) | x) & ~nLow7;
}

// The first c in [p, e), or e.
inline const char* FindByte(const char* p, const char* e, char c)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (; e - p >= 8; p += 8)
            if (const uint64_t m = EqualBytes8(p, c))
                return p + std::countr_zero(m) / 8;
    }
    while (p < e && *p != c)
        ++p;
    return p;
}

// Whether [p, e) holds c1 or c2.
inline bool HasEitherByte(const char* p, const char* e, char c1, char c2)
{
    for (; e - p >= 8; p += 8)
        if (EqualBytes8(p, c1) | EqualBytes8(p, c2))
            return true;
    for (; p < e; ++p)
        if (*p == c1 || *p == c2)
            return true;
    return false;
}
