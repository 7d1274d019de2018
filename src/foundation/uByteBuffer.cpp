/*
 * Implements a byte buffer whose content length, m_nSize, moves independently of the storage
 * length, which is the capacity. SetData and Append bring content in: both size the buffer through
 * SetSize, which calls Grow only when the capacity is too small, and then copy the bytes. The
 * removing methods move the remainder down or just lower m_nSize, so they leave the storage length
 * alone. Failed range checks end in RangeError, which throws ERangeError.
 */
#include "foundation/uByteBuffer.h"

#include "foundation/uException.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

[[noreturn]] void RangeError()
{
    throw ERangeError(QStringLiteral("Range check error"));
}

void CheckCount(int32_t n)
{
    if (n < 0)
        RangeError();
}

} // namespace

TByteBuffer::TByteBuffer(int32_t ASize)
{
    SetSize(ASize);
}

TByteBuffer::TByteBuffer(const void* ABuffer, int32_t ASize)
{
    SetData(ABuffer, ASize);
}

TByteBuffer::TByteBuffer(const void* ABuffer, int32_t AStartIdx, int32_t ACount)
{
    // Only the start is checked here, and SetData rejects a negative count. A raw pointer carries
    // no length, so the caller must ensure that AStartIdx + ACount bytes exist.
    CheckCount(AStartIdx);
    SetData(static_cast<const uint8_t*>(ABuffer) + AStartIdx, ACount);
}

TByteBuffer::TByteBuffer(const QByteArray& ABytes)
{
    SetData(ABytes);
}

TByteBuffer::TByteBuffer(const QByteArray& ABytes, int32_t AStartIdx, int32_t ACount)
{
    if (AStartIdx < 0 || ACount < 0 || qsizetype(AStartIdx) + ACount > ABytes.size())
        RangeError();
    SetData(ABytes.constData() + AStartIdx, ACount);
}

void TByteBuffer::SetData(const void* ABuffer, int32_t ASize)
{
    CheckCount(ASize);
    // If the allocation in SetSize throws, the buffer is left empty.
    m_nSize = 0;
    SetSize(ASize);
    if (ASize > 0)
        std::memmove(m_aBytes.data(), ABuffer, size_t(ASize));
}

void TByteBuffer::Append(const void* AData, int32_t ASize)
{
    CheckCount(ASize);
    if (ASize == 0)
        return;
    // Subtracting from the maximum keeps the test itself from overflowing: at size 2147483600
    // there is room for 47 more bytes, so 100 raises the error.
    if (ASize > std::numeric_limits<int32_t>::max() - m_nSize)
        RangeError();
    const int32_t nOld = m_nSize;
    // AData may point into our own storage, which SetSize can move.
    if (ASize > Capacity() - nOld) {
        const QByteArray aCopy(static_cast<const char*>(AData), ASize);
        SetSize(nOld + ASize);
        std::memcpy(m_aBytes.data() + nOld, aCopy.constData(), size_t(ASize));
        return;
    }
    // The new size fits the capacity here, so the storage stays put and AData remains valid even
    // if it points into it.
    SetSize(nOld + ASize);
    std::memmove(m_aBytes.data() + nOld, AData, size_t(ASize));
}

void TByteBuffer::Append(uint8_t A)
{
    const int32_t nOld = m_nSize;
    SetSize(nOld + 1);
    m_aBytes[size_t(nOld)] = A;
}

void TByteBuffer::Remove(int32_t AStartIdx, int32_t ACount)
{
    CheckCount(AStartIdx);
    if (AStartIdx >= m_nSize || ACount <= 0)
        return;
    // With size 10, start 7 and count 5, nCount is 3 and nRest 0, so nothing moves and the size
    // becomes 7. With count 2, the byte at 9 moves to 7 and the size becomes 8.
    const int32_t nCount = std::min(ACount, m_nSize - AStartIdx);
    const int32_t nRest = m_nSize - AStartIdx - nCount;
    if (nRest > 0)
        std::memmove(m_aBytes.data() + AStartIdx, m_aBytes.data() + AStartIdx + nCount, size_t(nRest));
    m_nSize -= nCount;
}

void TByteBuffer::Remove(int32_t AStartIdx)
{
    CheckCount(AStartIdx);
    if (AStartIdx < m_nSize)
        m_nSize = AStartIdx;
}

void TByteBuffer::RemoveLeft(int32_t ACount)
{
    if (ACount <= 0)
        return;
    Remove(0, ACount);
}

QByteArray TByteBuffer::Copy(int32_t AStartIdx, int32_t ACount) const
{
    CheckCount(AStartIdx);
    const int32_t nCount = AStartIdx >= m_nSize ? 0 : std::min(m_nSize - AStartIdx, ACount);
    if (nCount <= 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(m_aBytes.data()) + AStartIdx, nCount);
}

QString TByteBuffer::ToString() const
{
    return ToString(0, m_nSize);
}

QString TByteBuffer::ToString(int32_t AStartIdx, int32_t ACount) const
{
    return QString::fromLatin1(Copy(AStartIdx, ACount));
}

int32_t TByteBuffer::Pos(uint8_t A, int32_t AStartIdx) const
{
    if (AStartIdx < 0)
        return -1;
    for (int32_t i = AStartIdx; i < m_nSize; ++i)
        if (m_aBytes[size_t(i)] == A)
            return i;
    return -1;
}

int32_t TByteBuffer::Pos(const char* A, int32_t AStartIdx) const
{
    if (AStartIdx < 0 || A == nullptr || *A == 0 || AStartIdx >= m_nSize)
        return -1;
    const size_t nLen = std::strlen(A);
    const uint8_t* pBegin = m_aBytes.data() + AStartIdx;
    const uint8_t* pEnd = m_aBytes.data() + m_nSize;
    const auto* pNeedle = reinterpret_cast<const uint8_t*>(A);
    const uint8_t* pFound = std::search(pBegin, pEnd, pNeedle, pNeedle + nLen);
    // The position counts from the start of the buffer, not from AStartIdx.
    return pFound == pEnd ? -1 : int32_t(pFound - m_aBytes.data());
}

uint8_t TByteBuffer::First() const
{
    if (m_nSize == 0)
        RangeError();
    return m_aBytes[0];
}

uint8_t TByteBuffer::Last() const
{
    if (m_nSize == 0)
        RangeError();
    return m_aBytes[size_t(m_nSize - 1)];
}

void TByteBuffer::SetSize(int32_t n)
{
    CheckCount(n);
    if (n == m_nSize)
        return;
    if (n > Capacity())
        Grow(n);
    // Growing within the capacity clears nothing: after Clear, SetSize(5) brings back the first
    // five bytes still in the storage.
    m_nSize = n;
}

void TByteBuffer::SetCapacity(int32_t n)
{
    CheckCount(n);
    m_aBytes.resize(size_t(n));
    if (m_nSize > n)
        m_nSize = n;
}

void TByteBuffer::Grow(int32_t n)
{
    const int32_t nCap = Capacity();
    int32_t nNew = n;
    // Growing by at least half keeps repeated appends cheap: from capacity 100, a request for 101
    // gives 150 and one for 400 gives 400. Where adding half would overflow, the storage gets
    // exactly n.
    if (nCap <= std::numeric_limits<int32_t>::max() - nCap / 2)
        nNew = std::max(n, nCap + nCap / 2);
    m_aBytes.resize(size_t(nNew));
}

uint8_t TByteBuffer::GetByte(int32_t pos) const
{
    if (pos < 0 || pos >= Capacity())
        RangeError();
    return m_aBytes[size_t(pos)];
}

void TByteBuffer::SetByte(int32_t pos, uint8_t value)
{
    if (pos < 0 || pos >= Capacity())
        RangeError();
    // Writing beyond the used size does not extend it; the byte joins the content only once the
    // size covers it.
    m_aBytes[size_t(pos)] = value;
}

bool TByteBuffer::Equals(const void* ABuffer, int32_t ASize) const
{
    if (ASize != m_nSize)
        return false;
    return m_nSize == 0 || std::memcmp(m_aBytes.data(), ABuffer, size_t(m_nSize)) == 0;
}

QByteArray TByteBuffer::ToBytes() const
{
    return Copy(0, m_nSize);
}

TByteBuffer operator+(const TByteBuffer& A, const TByteBuffer& B)
{
    TByteBuffer r;
    // Making room for both parts at once spares the two appends from growing the storage.
    r.SetCapacity(A.m_nSize + B.m_nSize);
    r.Append(A);
    r.Append(B);
    return r;
}

TByteBuffer operator+(const TByteBuffer& A, uint8_t B)
{
    TByteBuffer r = A;
    r.Append(B);
    return r;
}
