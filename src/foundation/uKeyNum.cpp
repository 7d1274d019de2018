/*
 * Converts key and card numbers between their raw bytes and integers, halves, flags and
 * hexadecimal text, and adds a block fill and a CRC. Setters that replace a whole key number go
 * through Clear first, except TrySetData, which zeroes the unused bytes itself; the setters for
 * one half or the facility change bytes in place and keep the flags. GetData packs length, bytes
 * and flags into the value that key number equality compares, so a stray byte beyond the length
 * would make equal numbers differ.
 */
#include "foundation/uKeyNum.h"

#include <algorithm>
#include <cstring>

// --- TCardNum ---

void TCardNum::Clear()
{
    nLen = 0;
    std::memset(aUID, 0, sizeof(aUID));
}

void TCardNum::SetUID(const uint8_t* AData, int ACount)
{
    // Bytes beyond the new count keep their old content here, which is why operator== compares
    // only the counted bytes.
    const int nCount = std::clamp(ACount, 0, MaxLen);
    nLen = static_cast<uint8_t>(nCount);
    if (nCount > 0)
        std::memcpy(aUID, AData, static_cast<size_t>(nCount));
}

void TCardNum::SetEmMarine(uint8_t ASeries, uint16_t ANumber)
{
    aUID[0] = static_cast<uint8_t>(ANumber);
    aUID[1] = static_cast<uint8_t>(ANumber >> 8);
    aUID[2] = ASeries;
    nLen = 3;
}

QString TCardNum::ToString() const
{
    static const char hex[] = "0123456789ABCDEF";
    const int nCount = std::min<int>(nLen, MaxLen);
    QString s(nCount * 2, Qt::Uninitialized);
    QChar* p = s.data();
    // Exactly nCount * 2 characters are written, filling the uninitialized string: bytes 07 87 0C
    // give "0C8707".
    for (int i = nCount - 1; i >= 0; --i) {
        *p++ = QLatin1Char(hex[aUID[i] >> 4]);
        *p++ = QLatin1Char(hex[aUID[i] & 0x0F]);
    }
    return s;
}

bool TCardNum::operator==(const TCardNum& b) const
{
    const int nCount = std::min<int>(nLen, MaxLen);
    return nLen == b.nLen && std::memcmp(aUID, b.aUID, static_cast<size_t>(nCount)) == 0;
}

// --- TKeyNum accessors ---

void TKeyNum::Clear()
{
    nLen = 0;
    std::memset(aDallas, 0, sizeof(aDallas));
    nNumFlags = 0;
}

void TKeyNum::SetLength(int AValue)
{
    const int nNewLen = std::clamp(AValue, 0, MaxLen);
    nLen = static_cast<int8_t>(nNewLen);
    // Shortening from 6 to 3 and lengthening again therefore brings back zeros, not the old bytes.
    for (int i = nNewLen; i < MaxLen; ++i)
        aDallas[i] = 0;
}

void TKeyNum::SetNumFlag(TKeyNumFlag AFlag, bool ASet)
{
    SetNumFlag(static_cast<int>(AFlag), ASet);
}

void TKeyNum::SetNumFlag(int AFlag, bool ASet)
{
    // Bits 3 to 7 are accepted and stored although NumFlagsToUInt masks them out; they still count
    // in operator==.
    if (AFlag < 0 || AFlag > 7)
        return;
    const uint8_t nBit = static_cast<uint8_t>(1u << AFlag);
    if (ASet)
        nNumFlags |= nBit;
    else
        nNumFlags &= static_cast<uint8_t>(~nBit);
}

uint32_t TKeyNum::NumFlagsToUInt(TKeyNumFlags AFlags)
{
    return static_cast<uint32_t>(AFlags.ToBits() & 7u);
}

TKeyNumFlags TKeyNum::UIntToNumFlags(uint32_t AValue)
{
    return TKeyNumFlags::FromBits(AValue & 7u);
}

void TKeyNum::SetData(const uint8_t* AData, int ACount)
{
    // This wipes the bytes and flags before the copy, so AData must not point into this number's
    // own aDallas.
    Clear();
    const int nCount = std::clamp(ACount, 0, MaxLen);
    nLen = static_cast<int8_t>(nCount);
    if (nCount > 0)
        std::memcpy(aDallas, AData, static_cast<size_t>(nCount));
}

void TKeyNum::SetCardNum(const TCardNum& ANum)
{
    // A card number longer than 6 bytes keeps only its first 6.
    SetData(ANum.aUID, std::min<int>(ANum.nLen, MaxLen));
}

uint64_t TKeyNum::GetData() const
{
    // The cast to unsigned keeps a negative length from spreading its sign over the other seven
    // bytes. Series 12, number 34567 with length 6 and no facility or flags packs to 0x0C870706.
    uint64_t n = static_cast<uint8_t>(nLen);
    for (int i = 0; i < MaxLen; ++i)
        n |= static_cast<uint64_t>(aDallas[i]) << (8 * (i + 1));
    n |= static_cast<uint64_t>(nNumFlags) << 56;
    return n;
}

bool TKeyNum::TrySetData(uint64_t AData)
{
    // Read as signed, a low byte of 0xFF becomes -1 and is refused below, before any field is
    // written.
    const int nStoredLen = static_cast<int8_t>(AData & 0xFF);
    if (nStoredLen < 0 || nStoredLen > MaxLen)
        return false;
    nLen = static_cast<int8_t>(nStoredLen);
    for (int i = 0; i < MaxLen; ++i)
        aDallas[i] = i < nStoredLen ? static_cast<uint8_t>(AData >> (8 * (i + 1))) : 0;
    nNumFlags = static_cast<uint8_t>(AData >> 56);
    return true;
}

TKeyNum TKeyNum::FromData(uint64_t AData, bool* VOk)
{
    // When the value is refused, r stays the empty number it starts as.
    TKeyNum r;
    const bool fOk = r.TrySetData(AData);
    if (VOk)
        *VOk = fOk;
    return r;
}

uint64_t TKeyNum::GetAsUInt64() const
{
    uint64_t n = 0;
    // Starting at the highest counted byte makes aDallas[0] the lowest: 07 87 0C with length 3
    // gives 0x0C8707, or 820999.
    for (int i = std::min<int>(nLen, MaxLen) - 1; i >= 0; --i)
        n = (n << 8) | aDallas[i];
    return n;
}

void TKeyNum::SetAsUInt64(uint64_t AValue)
{
    Clear();
    for (int i = 0; i < MaxLen; ++i)
        aDallas[i] = static_cast<uint8_t>(AValue >> (8 * i));
    nLen = MaxLen;
}

void TKeyNum::GetLoNumber(TKeyNum& VNum) const
{
    VNum.SetData(aDallas, std::min<int>(nLen, 3));
}

void TKeyNum::GetHiNumber(TKeyNum& VNum) const
{
    // With 3 bytes or fewer the count is zero or negative, which SetData turns into the empty
    // number; with 5 bytes it copies 2.
    VNum.SetData(aDallas + 3, std::min<int>(nLen, MaxLen) - 3);
}

uint32_t TKeyNum::GetHiNumber() const
{
    uint32_t n = 0;
    for (int i = std::min<int>(nLen, MaxLen) - 1; i >= 3; --i)
        n = (n << 8) | aDallas[i];
    return n;
}

void TKeyNum::SetLoNumber(const TKeyNum& ANum)
{
    // All three bytes are taken whatever ANum's length is; a shorter ANum supplies zeros from its
    // unused bytes.
    std::memcpy(aDallas, ANum.aDallas, 3);
    if (nLen < 3)
        nLen = 3;
}

void TKeyNum::SetHiNumber(const TKeyNum& ANum)
{
    std::memcpy(aDallas + 3, ANum.aDallas, 3);
    if (nLen < MaxLen)
        nLen = MaxLen;
}

void TKeyNum::SetAsEmMarine(uint8_t ASeries, uint16_t ANumber, uint32_t AFacility)
{
    Clear();
    aDallas[0] = static_cast<uint8_t>(ANumber);
    aDallas[1] = static_cast<uint8_t>(ANumber >> 8);
    aDallas[2] = ASeries;
    _SetEmFacility(AFacility);
    // The length is 6 even when the facility is 0, so IsShort is false for the result.
    nLen = MaxLen;
}

uint32_t TKeyNum::_GetEmFacility() const
{
    return aDallas[3] | (aDallas[4] << 8) | (static_cast<uint32_t>(aDallas[5]) << 16);
}

void TKeyNum::_SetEmFacility(uint32_t AValue)
{
    // The top byte of AValue is dropped, and nLen is left for the caller to set.
    aDallas[3] = static_cast<uint8_t>(AValue);
    aDallas[4] = static_cast<uint8_t>(AValue >> 8);
    aDallas[5] = static_cast<uint8_t>(AValue >> 16);
}

uint32_t TKeyNum::GetAsDecimal4() const
{
    uint32_t n = 0;
    for (int i = std::min<int>(nLen, 4) - 1; i >= 0; --i)
        n = (n << 8) | aDallas[i];
    return n;
}

void TKeyNum::SetAsDecimal4(uint32_t AValue)
{
    Clear();
    for (int i = 0; i < 4; ++i)
        aDallas[i] = static_cast<uint8_t>(AValue >> (8 * i));
    nLen = MaxLen;
}

uint32_t TKeyNum::GetAsDecimalR4() const
{
    uint32_t n = 0;
    const int nCount = std::min<int>(nLen, 4);
    // Byte 1 goes to the top even in a short number: 07 87 0C with length 3 gives 0x07870C00.
    for (int i = 0; i < nCount; ++i)
        n |= static_cast<uint32_t>(aDallas[i]) << (24 - 8 * i);
    return n;
}

void TKeyNum::SetAsDecimalR4(uint32_t AValue)
{
    Clear();
    for (int i = 0; i < 4; ++i)
        aDallas[i] = static_cast<uint8_t>(AValue >> (24 - 8 * i));
    nLen = MaxLen;
}

bool TKeyNum::Similar(const TKeyNum& b) const
{
    if (SameNumbers(b))
        return true;
    // Two 3-byte numbers were already settled by SameNumbers, so a match here means one has 3
    // bytes and the other more.
    return std::min(nLen, b.nLen) == 3 && std::memcmp(aDallas, b.aDallas, 3) == 0;
}

bool TKeyNum::SameNumbers(const TKeyNum& b) const
{
    return nLen == b.nLen &&
           std::memcmp(aDallas, b.aDallas, static_cast<size_t>(std::clamp<int>(nLen, 0, MaxLen))) == 0;
}

// --- free helpers ---

void FillBytesFF(uint8_t* AData)
{
    std::memset(AData, 0xFF, 16);
}

uint8_t Crc8Dallas(const uint8_t* AData)
{
    uint8_t crc = 0;
    for (int i = 0; i < 7; ++i) {
        uint8_t b = AData[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Bits enter lowest first, as the reflected polynomial requires. A byte 0x01 on crc 0
            // gives 0x8C after its first bit and 0x5E after all eight.
            if ((crc ^ b) & 1)
                crc = static_cast<uint8_t>((crc >> 1) ^ 0x8C);
            else
                crc = static_cast<uint8_t>(crc >> 1);
            b >>= 1;
        }
    }
    return crc;
}
