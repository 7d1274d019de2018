#pragma once

// The answer to reset of a smart card (ISO/IEC 7816-3): its interface bytes, historical bytes and
// check byte, and the card type that the historical bytes name when a contactless reader built the
// answer in the PC/SC form.

#include "foundation/uAppTypes.h"

#include <array>
#include <cstdint>
#include <map>

class TATRParser
{
public:
    enum class TAtrField : uint8_t
    {
        afAtrNone,
        afTS,
        afT0,
        afTA1, afTB1, afTC1, afTD1,
        afTA2, afTB2, afTC2, afTD2,
        afTA3, afTB3, afTC3, afTD3,
        afTA4, afTB4, afTC4, afTD4,
        afTA5, afTB5, afTC5, afTD5,
        afTA6, afTB6, afTC6, afTD6,
        afTA7, afTB7, afTC7, afTD7,
        afTCK
    };

    // One entry of the card-name table.
    struct TCardNameInfo
    {
        uint8_t nLen;
        uint8_t aName[9];
        TCardType nKeyType;
        int8_t nSL;
        int8_t nTypeX;
    };

    static constexpr int kMaxAtr = 33;
    static constexpr int kMaxHistorical = 15;

    // Parses ACount bytes (2 to 33); false when they are no answer to reset. The fields of an
    // earlier answer are cleared in any case.
    bool Load(const uint8_t* AData, int ACount);
    // The card type of the loaded answer (cCardUndef when it names none), with the security level
    // and the extra type code of the table (-1 each when none).
    TCardType GetKeyType(int8_t& VSL, int8_t& VTypeX) const;
    // The index of the card-name table entry with exactly these bytes, or -1.
    static int FindCardInfoByName(const uint8_t* ACardName, int ACnSize);
    static const TCardNameInfo& CardInfo(int AIndex);

    // The field's byte, or -1 when the answer has none.
    int Field(TAtrField AField) const;
    int HistoricalCount() const { return m_nHistricalCount; }
    const uint8_t* Historical() const { return m_aHistorical.data(); }

private:
    std::map<TAtrField, uint8_t> m_oFields;
    std::array<uint8_t, kMaxHistorical> m_aHistorical{};
    uint8_t m_nHistricalCount = 0;
};
