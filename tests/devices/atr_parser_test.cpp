// The answer to reset: which byte strings are answers at all, and the card types that contactless
// readers report in the historical bytes.

#include "devices/uATRParser.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

struct TAtrCase
{
    const char* sName;
    const char* sAtr;
    bool fLoads;
    TCardType nType;
    int8_t nSL;
    int8_t nTypeX;
};

class AtrCases : public ::testing::TestWithParam<TAtrCase>
{
};

} // namespace

TEST_P(AtrCases, LoadAndCardType)
{
    const TAtrCase& c = GetParam();
    const QByteArray a = QByteArray::fromHex(c.sAtr);
    TATRParser p;
    ASSERT_EQ(p.Load(reinterpret_cast<const uint8_t*>(a.constData()), static_cast<int>(a.size())), c.fLoads);
    int8_t nSL = 0, nTypeX = 0;
    EXPECT_EQ(p.GetKeyType(nSL, nTypeX), c.nType);
    EXPECT_EQ(nSL, c.nSL);
    EXPECT_EQ(nTypeX, c.nTypeX);
}

INSTANTIATE_TEST_SUITE_P(
    Atr, AtrCases,
    ::testing::Values(
        TAtrCase{"PcscRidNames1K", "3B8F8001804F0CA000000306030001000000006A", true, TCardType::cMifare1K, -1, -1},
        TAtrCase{"PcscRidNamesPlus2KSL2", "3B8F8001804F0CA000000306030038000000006A", true, TCardType::cMifarePlus2K,
                 2, -1},
        TAtrCase{"PcscRidUnknownName", "3B8F8001804F0CA0000003060300FF000000006A", true, TCardType::cCardUndef, -1,
                 -1},
        TAtrCase{"PlusByHistoricalBytes", "3B878001C1052F2F01BCD6A9", true, TCardType::cMifarePlus4K, -1, 1},
        TAtrCase{"Jcop", "3B888001" "4A434F5033503630" "00", true, TCardType::cSMXMifare4K, -1, -1},
        TAtrCase{"DesfireWithoutCheckByte", "3B81800180", true, TCardType::cMifareDesfire, -1, -1},
        // The PC/SC form needs TD1 = 80 and TD2 = 01; a contact card's answer names no type.
        TAtrCase{"ContactCard", "3B02145001", true, TCardType::cCardUndef, -1, -1},
        TAtrCase{"InverseConvention", "3F8F8001804F0CA000000306030001000000006A", true, TCardType::cCardUndef, -1,
                 -1},
        TAtrCase{"NoHistoricalBytes", "3B80800100", true, TCardType::cCardUndef, -1, -1},
        TAtrCase{"OneByte", "3B", false, TCardType::cCardUndef, -1, -1},
        TAtrCase{"ThirtyFourBytes", "3B8F8001804F0CA000000306030001000000006A00000000000000000000000000000000", false,
                 TCardType::cCardUndef, -1, -1},
        TAtrCase{"BadTS", "3C8F8001804F0CA000000306030001000000006A", false, TCardType::cCardUndef, -1, -1},
        TAtrCase{"InterfaceBytePastTheEnd", "3B80", false, TCardType::cCardUndef, -1, -1},
        TAtrCase{"HistoricalBytesCutShort", "3B8F8001804F0C", false, TCardType::cCardUndef, -1, -1}),
    [](const ::testing::TestParamInfo<TAtrCase>& i) { return std::string(i.param.sName); });

TEST(AtrParser, InterfaceHistoricalAndCheckBytes)
{
    // TA1, TB1, TC1 and TD1, then TA2 and TD2, then TA3 alone; 2 historical bytes and TCK.
    const QByteArray a = QByteArray::fromHex("3BF2961122913311" "44" "0001" "55");
    TATRParser p;
    ASSERT_TRUE(p.Load(reinterpret_cast<const uint8_t*>(a.constData()), static_cast<int>(a.size())));
    EXPECT_EQ(p.Field(TATRParser::TAtrField::afTA1), 0x96);
    EXPECT_EQ(p.Field(TATRParser::TAtrField::afTB1), 0x11);
    EXPECT_EQ(p.Field(TATRParser::TAtrField::afTC1), 0x22);
    EXPECT_EQ(p.Field(TATRParser::TAtrField::afTD1), 0x91);
    EXPECT_EQ(p.Field(TATRParser::TAtrField::afTA2), 0x33);
    EXPECT_EQ(p.Field(TATRParser::TAtrField::afTB2), -1);
    EXPECT_EQ(p.Field(TATRParser::TAtrField::afTD2), 0x11);
    EXPECT_EQ(p.Field(TATRParser::TAtrField::afTA3), 0x44);
    EXPECT_EQ(p.Field(TATRParser::TAtrField::afTD3), -1);
    EXPECT_EQ(p.Field(TATRParser::TAtrField::afTCK), 0x55);
    ASSERT_EQ(p.HistoricalCount(), 2);
    EXPECT_EQ(p.Historical()[1], 0x01);

    // A reload forgets the earlier answer's fields, also when the new one is refused.
    EXPECT_FALSE(p.Load(reinterpret_cast<const uint8_t*>(a.constData()), 1));
    EXPECT_EQ(p.Field(TATRParser::TAtrField::afTA1), -1);
    EXPECT_EQ(p.HistoricalCount(), 0);
}

TEST(AtrParser, CardNameTable)
{
    const uint8_t aPlus[] = {0x00, 0x37};
    const int nIdx = TATRParser::FindCardInfoByName(aPlus, 2);
    ASSERT_GE(nIdx, 0);
    EXPECT_EQ(TATRParser::CardInfo(nIdx).nKeyType, TCardType::cMifarePlus4K);
    EXPECT_EQ(TATRParser::CardInfo(nIdx).nSL, 1);
    // Same bytes, other length; and names of 10 bytes or more are never in the table.
    EXPECT_EQ(TATRParser::FindCardInfoByName(aPlus, 1), -1);
    const uint8_t aLong[10] = {'J', 'C', 'O', 'P', '3', 'P', '6', '0', 0, 0};
    EXPECT_EQ(TATRParser::FindCardInfoByName(aLong, 10), -1);
    EXPECT_GE(TATRParser::FindCardInfoByName(aLong, 8), 0);
}
