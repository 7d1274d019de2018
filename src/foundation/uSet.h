/*
 * Keeps a set of enumeration members in a std::bitset, one bit per ordinal. Changes and lookups go
 * through Index(), which turns a member into its bit position, and the operators combine whole
 * sets bit by bit. ToBits and FromBits carry the set to and from a plain integer for storage, so
 * the ordinals of a stored enumeration must keep their meaning.
 */
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

// A set of enumeration members, bit n standing for the member with ordinal n (as a Delphi set).
// N is the number of bits the set can hold; ToBits()/FromBits() give the stored form for N <= 64.
template <typename E, std::size_t N = 64>
class TSet
{
    static_assert(std::is_enum_v<E>, "TSet holds enumeration members");

public:
    constexpr TSet() = default;
    TSet(std::initializer_list<E> members)
    {
        for (E m : members)
            Include(m);
    }

    static TSet FromBits(uint64_t nBits)
    {
        static_assert(N <= 64, "the stored form is at most 64 bits");
        TSet s;
        // Bits from N upward are dropped: with N = 3, the value 13 (binary 1101) gives the members
        // 0 and 2.
        s.m_bits = std::bitset<N>(nBits);
        return s;
    }
    uint64_t ToBits() const
    {
        static_assert(N <= 64, "the stored form is at most 64 bits");
        return m_bits.to_ullong();
    }

    // The range test must come first, since bitset::test throws for a position of N or more; such
    // a member simply counts as absent.
    bool Contains(E m) const { return Index(m) < N && m_bits.test(Index(m)); }
    TSet& Include(E m)
    {
        if (Index(m) < N)
            m_bits.set(Index(m));
        return *this;
    }
    TSet& Exclude(E m)
    {
        if (Index(m) < N)
            m_bits.reset(Index(m));
        return *this;
    }
    void Clear() { m_bits.reset(); }
    bool IsEmpty() const { return m_bits.none(); }
    std::size_t Count() const { return m_bits.count(); }

    TSet operator+(const TSet& o) const { return TSet(m_bits | o.m_bits); }
    TSet operator-(const TSet& o) const { return TSet(m_bits & ~o.m_bits); }
    TSet operator*(const TSet& o) const { return TSet(m_bits & o.m_bits); }
    TSet& operator+=(const TSet& o)
    {
        m_bits |= o.m_bits;
        return *this;
    }
    TSet& operator-=(const TSet& o)
    {
        m_bits &= ~o.m_bits;
        return *this;
    }
    TSet& operator*=(const TSet& o)
    {
        m_bits &= o.m_bits;
        return *this;
    }
    TSet& operator+=(E m) { return Include(m); }
    TSet& operator-=(E m) { return Exclude(m); }
    bool operator==(const TSet& o) const { return m_bits == o.m_bits; }
    // True when every member of o is in this set (Delphi's >=).
    bool ContainsAll(const TSet& o) const { return (o.m_bits & ~m_bits).none(); }
    bool Intersects(const TSet& o) const { return (m_bits & o.m_bits).any(); }

    template <typename F>
    void ForEach(F&& f) const
    {
        // Runs in ascending order of the ordinals, whatever order the members were included in.
        for (std::size_t i = 0; i < N; ++i)
            if (m_bits.test(i))
                f(static_cast<E>(i));
    }

private:
    explicit TSet(const std::bitset<N>& bits) : m_bits(bits) {}
    // A negative ordinal wraps to a huge position, so the callers' single test against N rejects
    // it too.
    static std::size_t Index(E m) { return static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(m)); }

    std::bitset<N> m_bits;
};
