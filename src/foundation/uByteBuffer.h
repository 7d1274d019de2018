#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Growable byte buffer of the device side: protocols, ports and readers collect, cut and compare
// frames in it. The storage (m_aBytes, whose length is the capacity) is kept apart from the used
// size, so appending bytes one by one does not reallocate every time; shrinking never releases it.
//
// Positions are zero-based, counts are 32-bit signed. A copy of a buffer copies its storage.
// Reading or writing outside the storage, First/Last of an empty buffer and negative positions or
// sizes raise ERangeError instead of touching memory that is not the buffer's.
struct TByteBuffer
{
    std::vector<uint8_t> m_aBytes;
    int32_t m_nSize = 0;

    TByteBuffer() = default;
    // Size ASize; new capacity bytes are zero.
    explicit TByteBuffer(int32_t ASize);
    // Size ASize, content copied from ABuffer.
    TByteBuffer(const void* ABuffer, int32_t ASize);
    // Size ACount, content copied from ABuffer + AStartIdx.
    TByteBuffer(const void* ABuffer, int32_t AStartIdx, int32_t ACount);
    // The whole byte array.
    explicit TByteBuffer(const QByteArray& ABytes);
    // ACount bytes of the array from AStartIdx (the range must lie inside the array).
    TByteBuffer(const QByteArray& ABytes, int32_t AStartIdx, int32_t ACount);

    TByteBuffer& operator=(const QByteArray& ABytes)
    {
        SetData(ABytes.constData(), int32_t(ABytes.size()));
        return *this;
    }

    void SetData(const void* ABuffer, int32_t ASize);
    void SetData(const QByteArray& ABytes) { SetData(ABytes.constData(), int32_t(ABytes.size())); }

    void Append(const void* AData, int32_t ASize);
    void Append(uint8_t A);
    void Append(const QByteArray& AData) { Append(AData.constData(), int32_t(AData.size())); }
    void Append(const TByteBuffer& AData) { Append(AData.Data(), AData.m_nSize); }

    // Nothing when AStartIdx is not below the size or ACount is 0 or less; otherwise the ACount
    // bytes from AStartIdx are taken out (fewer when the content ends first) and the rest moves down.
    void Remove(int32_t AStartIdx, int32_t ACount);
    // Cuts the content to AStartIdx bytes when AStartIdx is below the size.
    void Remove(int32_t AStartIdx);
    // Nothing for ACount of 0 or less; otherwise the first ACount bytes are taken out (all when fewer).
    void RemoveLeft(int32_t ACount);
    // Size 0; the capacity stays.
    void Clear() { m_nSize = 0; }

    // min(size - AStartIdx, ACount) bytes from AStartIdx (empty when that is 0 or less).
    QByteArray Copy(int32_t AStartIdx, int32_t ACount) const;
    // One character per byte, the character code equal to the byte value.
    QString ToString() const;
    QString ToString(int32_t AStartIdx, int32_t ACount) const;

    // First position from AStartIdx holding the byte; -1 when none or AStartIdx is negative.
    int32_t Pos(uint8_t A, int32_t AStartIdx = 0) const;
    // First position from AStartIdx where the zero-terminated string's bytes occur; -1 when none,
    // when AStartIdx is negative or when the string is empty.
    int32_t Pos(const char* A, int32_t AStartIdx = 0) const;

    uint8_t First() const;
    uint8_t Last() const;
    bool IsEmpty() const { return m_nSize == 0; }

    int32_t Size() const { return m_nSize; }
    int32_t Capacity() const { return int32_t(m_aBytes.size()); }
    // Grows the storage when n exceeds the capacity; shrinking keeps the storage.
    void SetSize(int32_t n);
    // The storage length becomes n (the size is cut when it no longer fits).
    void SetCapacity(int32_t n);

    // Access anywhere in the storage (pos below the capacity), not only the used bytes.
    uint8_t GetByte(int32_t pos) const;
    void SetByte(int32_t pos, uint8_t value);
    uint8_t operator[](int32_t pos) const { return GetByte(pos); }

    // True when the sizes are equal and all used bytes are equal (the capacities do not matter).
    bool Equals(const TByteBuffer& A) const { return Equals(A.Data(), A.m_nSize); }
    bool Equals(const QByteArray& A) const { return Equals(A.constData(), int32_t(A.size())); }
    bool Equals(const void* ABuffer, int32_t ASize) const;

    // A copy of the used bytes (the byte array and the single-byte string forms).
    QByteArray ToBytes() const;
    // The storage (valid until the capacity changes); null when there is none.
    uint8_t* Data() { return m_aBytes.empty() ? nullptr : m_aBytes.data(); }
    const uint8_t* Data() const { return m_aBytes.empty() ? nullptr : m_aBytes.data(); }

private:
    void Grow(int32_t n);
};

inline bool operator==(const TByteBuffer& A, const TByteBuffer& B)
{
    return A.Equals(B);
}
inline bool operator!=(const TByteBuffer& A, const TByteBuffer& B)
{
    return !A.Equals(B);
}
TByteBuffer operator+(const TByteBuffer& A, const TByteBuffer& B);
TByteBuffer operator+(const TByteBuffer& A, uint8_t B);
