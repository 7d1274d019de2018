#pragma once

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// A resizable array of bits kept as bytes (bit i in byte i / 8, bit i % 8), so that its stored form is
// its memory. New bits are clear.
class TBits
{
public:
    int Size() const { return m_nSize; }
    // Bits beyond the new size are dropped; new ones are clear.
    void SetSize(int ASize)
    {
        if (ASize < 0)
            ASize = 0;
        m_aBytes.resize(static_cast<std::size_t>(ByteSizeOf(ASize)), 0);
        m_nSize = ASize;
        ClearTail();
    }
    // False for a bit outside the array.
    bool Get(int AIdx) const
    {
        return AIdx >= 0 && AIdx < m_nSize && (m_aBytes[static_cast<std::size_t>(AIdx / 8)] >> (AIdx % 8)) & 1;
    }
    // A bit outside the array is ignored.
    void Set(int AIdx, bool AValue)
    {
        if (AIdx < 0 || AIdx >= m_nSize)
            return;
        uint8_t& b = m_aBytes[static_cast<std::size_t>(AIdx / 8)];
        b = AValue ? static_cast<uint8_t>(b | (1u << (AIdx % 8))) : static_cast<uint8_t>(b & ~(1u << (AIdx % 8)));
    }
    // Delphi-style access: Bit reads false outside the array; SetBit grows it to hold the index.
    bool Bit(int AIdx) const { return Get(AIdx); }
    void SetBit(int AIdx, bool AValue)
    {
        if (AIdx < 0)
            return;
        if (AIdx >= m_nSize)
            SetSize(AIdx + 1);
        Set(AIdx, AValue);
    }
    // The index of the first clear bit, or Size() when all are set.
    int OpenBit() const
    {
        for (int i = 0; i < m_nSize; ++i)
            if (!Get(i))
                return i;
        return m_nSize;
    }
    void ClearAll() { std::fill(m_aBytes.begin(), m_aBytes.end(), uint8_t(0)); }
    // True when all bits are set (an empty array included).
    bool AllSet() const
    {
        for (int i = 0; i < m_nSize / 8; ++i)
            if (m_aBytes[static_cast<std::size_t>(i)] != 0xFF)
                return false;
        for (int i = m_nSize / 8 * 8; i < m_nSize; ++i)
            if (!Get(i))
                return false;
        return true;
    }

    static int ByteSizeOf(int ABits) { return (ABits + 7) / 8; }
    int ByteSize() const { return static_cast<int>(m_aBytes.size()); }
    const uint8_t* Data() const { return m_aBytes.data(); }
    uint8_t* Data() { return m_aBytes.data(); }
    // Copies at most ByteSize() bytes of ABuf; bits beyond Size() stay clear. Returns the bytes taken.
    int LoadFromBuf(const uint8_t* ABuf, int ACount)
    {
        const int n = std::max(0, std::min(ACount, ByteSize()));
        if (n > 0)
            std::memcpy(m_aBytes.data(), ABuf, static_cast<std::size_t>(n));
        ClearTail();
        return n;
    }

private:
    // Clears the bits of the last byte that lie beyond Size().
    void ClearTail()
    {
        if (m_nSize % 8 != 0)
            m_aBytes[static_cast<std::size_t>(m_nSize / 8)] &= static_cast<uint8_t>((1u << (m_nSize % 8)) - 1);
    }

    std::vector<uint8_t> m_aBytes;
    int m_nSize = 0;
};
