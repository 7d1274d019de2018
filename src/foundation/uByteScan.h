#pragma once

// Scanning bytes for a few characters eight at a time (sixteen where SSE2 is there), for the line
// and field splitting of text files. Words are read with memcpy, so any alignment will do.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline uint64_t LoadBytes8(const char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The bytes equal to c among the eight of v, each marked by its high bit; exact for every byte (no
// borrow runs from one byte into the next).
inline uint64_t EqualBytes8(uint64_t v, char c)
{
    constexpr uint64_t nLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = v ^ (0x0101010101010101ull * uint8_t(c));
    return ~(((x & nLow7) + nLow7) | x) & ~nLow7;
}

inline uint64_t EqualBytes8(const char* p, char c)
{
    return EqualBytes8(LoadBytes8(p), c);
}

// The bytes of the word at p that lie before e (fewer than eight), marked as EqualBytes8 marks them.
inline uint64_t BytesBefore8(const char* p, const char* e)
{
    return (uint64_t(1) << (8 * (e - p))) - 1;
}

// The first c in [p, e), or e. The bytes up to eReadable (at e or beyond) may be read as well, so that
// the last bytes before e are read as one word.
inline const char* FindByte(const char* p, const char* e, char c, const char* eReadable = nullptr)
{
#if defined(__SSE2__)
    if (!eReadable)
        eReadable = e;
    if (eReadable - p >= 16) {
        const __m128i v = _mm_set1_epi8(c);
        for (; eReadable - p >= 16; p += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, v))))
                return std::min(p + std::countr_zero(m), e);
            if (e - p <= 16)
                return e;
        }
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; e - p >= 8; p += 8)
            if (const uint64_t m = EqualBytes8(p, c))
                return p + std::countr_zero(m) / 8;
        if (p < e && eReadable && eReadable - p >= 8) {
            const uint64_t m = EqualBytes8(p, c) & BytesBefore8(p, e);
            return m ? p + std::countr_zero(m) / 8 : e;
        }
    }
    while (p < e && *p != c)
        ++p;
    return p;
}

// Whether [p, e) holds c1 or c2; eReadable as for FindByte.
inline bool HasEitherByte(const char* p, const char* e, char c1, char c2, const char* eReadable = nullptr)
{
    for (; e - p >= 8; p += 8)
        if (EqualBytes8(p, c1) | EqualBytes8(p, c2))
            return true;
    if constexpr (std::endian::native == std::endian::little) {
        if (p < e && eReadable && eReadable - p >= 8) {
            const uint64_t v = LoadBytes8(p);
            return ((EqualBytes8(v, c1) | EqualBytes8(v, c2)) & BytesBefore8(p, e)) != 0;
        }
    }
    for (; p < e; ++p)
        if (*p == c1 || *p == c2)
            return true;
    return false;
}
