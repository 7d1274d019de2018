// The answer to reset and the card types that contactless readers report in it.

#include "devices/uATRParser.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kTsDirect = 0x3B;
constexpr uint8_t kTsInverse = 0x3F;
// Matches the groups in TAtrField; an eighth would run into afTCK.
constexpr int kMaxInterfaceGroups = 7;
// One more than aName can hold, so longer names are refused before any comparison.
constexpr int kNotInTableLen = 10;

// Ordered by length, then by bytes.
constexpr TATRParser::TCardNameInfo kCardNames[] = {
    {1, {0x80}, TCardType::cMifareDesfire, -1, -1},
    {2, {0x00, 0x01}, TCardType::cMifare1K, -1, -1},
    {2, {0x00, 0x02}, TCardType::cMifare4K, -1, -1},
    {2, {0x00, 0x03}, TCardType::cMifareUL, -1, -1},
    {2, {0x00, 0x26}, TCardType::cMifareMini, -1, -1},
    {2, {0x00, 0x36}, TCardType::cMifarePlus2K, 1, -1},
    {2, {0x00, 0x37}, TCardType::cMifarePlus4K, 1, -1},
    {2, {0x00, 0x38}, TCardType::cMifarePlus2K, 2, -1},
    {2, {0x00, 0x39}, TCardType::cMifarePlus4K, 2, -1},
    {2, {0x00, 0x3A}, TCardType::cMifareUL, -1, -1},
    {7, {0xC1, 0x05, 0x2F, 0x2F, 0x01, 0xBC, 0xD6}, TCardType::cMifarePlus4K, -1, 1},
    {8, {'J', 'C', 'O', 'P', '3', 'P', '6', '0'}, TCardType::cSMXMifare4K, -1, -1},
};

// The PC/SC registered application provider in the historical bytes of a contactless card.
constexpr uint8_t kPcscRid[] = {0xA0, 0x00, 0x00, 0x03, 0x06};

// Relies on the enumerators standing in unbroken TA, TB, TC, TD order: group 2, kind 3 gives afTA1
// + 4 + 3, which is afTD2.
TATRParser::TAtrField InterfaceField(int AGroup, int AKind)
{
    return static_cast<TATRParser::TAtrField>(static_cast<int>(TATRParser::TAtrField::afTA1) + (AGroup - 1) * 4 + AKind);
}

} // namespace

// Fields read before a failure stay stored, so they count only after a true result.
bool TATRParser::Load(const uint8_t* AData, int ACount)
{
    m_oFields.clear();
    m_nHistricalCount = 0;
    if (ACount < 2 || ACount > kMaxAtr)
        return false;
    if (AData[0] != kTsDirect && AData[0] != kTsInverse)
        return false;
    m_oFields[TAtrField::afTS] = AData[0];
    m_oFields[TAtrField::afT0] = AData[1];
    // The low half of T0 is the number of historical bytes, at most 15, which fits m_aHistorical.
    const int nK = AData[1] & 0x0F;
    int nPos = 2;
    uint8_t nY = AData[1];
    for (int i = 1; i <= kMaxInterfaceGroups; ++i) {
        for (int nKind = 0; nKind < 4; ++nKind) {
            // The high half announces TA, TB, TC and TD from bit 4 upwards; 0x80 means TD alone.
            if ((nY & (0x10 << nKind)) == 0)
                continue;
            if (nPos >= ACount)
                return false;
            m_oFields[InterfaceField(i, nKind)] = AData[nPos++];
        }
        if ((nY & 0x80) == 0)
            break;
        // Bit 0x80 was set, so TD has just been stored; its high half announces the next group.
        nY = m_oFields[InterfaceField(i, 3)];
    }
    if (nPos + nK > ACount)
        return false;
    std::copy(AData + nPos, AData + nPos + nK, m_aHistorical.begin());
    m_nHistricalCount = static_cast<uint8_t>(nK);
    nPos += nK;
    if (ACount - nPos == 1)
        m_oFields[TAtrField::afTCK] = AData[nPos];
    return true;
}

int TATRParser::Field(TAtrField AField) const
{
    const auto it = m_oFields.find(AField);
    return it == m_oFields.end() ? -1 : it->second;
}

TCardType TATRParser::GetKeyType(int8_t& VSL, int8_t& VTypeX) const
{
    VSL = -1;
    VTypeX = -1;
    // Matches answers beginning 3B 8n 80 01, where n is the historical count.
    const bool fContactless = Field(TAtrField::afTS) == kTsDirect && (Field(TAtrField::afT0) & 0xF0) == 0x80
                              && Field(TAtrField::afTD1) == 0x80 && Field(TAtrField::afTD2) == 0x01;
    if (!fContactless || m_nHistricalCount == 0)
        return TCardType::cCardUndef;
    const uint8_t* pName = m_aHistorical.data();
    int nNameLen = m_nHistricalCount;
    // Bytes 3 to 7 hold the provider and 9 to 10 the card name, hence at least 11 bytes. A name of
    // 00 01 gives cMifare1K. Otherwise all historical bytes form the name, so a lone 0x80 gives
    // cMifareDesfire.
    if (m_nHistricalCount >= 11 && m_aHistorical[0] == 0x80 && m_aHistorical[1] == 0x4F
        && std::memcmp(&m_aHistorical[3], kPcscRid, sizeof(kPcscRid)) == 0) {
        pName = &m_aHistorical[9];
        nNameLen = 2;
    }
    const int nIdx = FindCardInfoByName(pName, nNameLen);
    if (nIdx < 0)
        return TCardType::cCardUndef;
    VSL = kCardNames[nIdx].nSL;
    VTypeX = kCardNames[nIdx].nTypeX;
    return kCardNames[nIdx].nKeyType;
}

int TATRParser::FindCardInfoByName(const uint8_t* ACardName, int ACnSize)
{
    if (ACnSize < 0 || ACnSize >= kNotInTableLen)
        return -1;
    for (int i = 0; i < static_cast<int>(std::size(kCardNames)); ++i) {
        // Lengths are compared first, so a shorter name never matches the start of a longer one.
        if (kCardNames[i].nLen == ACnSize && std::memcmp(kCardNames[i].aName, ACardName, ACnSize) == 0)
            return i;
    }
    return -1;
}

// The index is not checked; pass only a non-negative result of FindCardInfoByName.
const TATRParser::TCardNameInfo& TATRParser::CardInfo(int AIndex)
{
    return kCardNames[AIndex];
}
