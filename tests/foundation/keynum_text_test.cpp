// Text forms of key numbers: writers, readers and their round trips.
#include "foundation/Zyb.Application.h"
#include "foundation/KeyNumBytes.h"
#include "foundation/uKeyNum.h"
#include "foundation/uKeyNumTextReaders.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <ostream>
#include <random>
#include <vector>

namespace {

using F = TKeyNumFormat;

// 0x00 00 00 4F 2A 91, least significant byte first.
const TKeyNum kSample = KeyNumBytes({0x91, 0x2A, 0x4F, 0x00, 0x00, 0x00});

// Builds a 6-byte number: two bytes for the number, one for the series, three for the facility,
// low byte first.
TKeyNum EmMarine(uint8_t ASeries, uint16_t ANumber, uint32_t AFacility)
{
    TKeyNum r;
    r.SetAsEmMarine(ASeries, ANumber, AFacility);
    return r;
}

// The bytes in use, lowest first. The flags are not included and are checked apart where they
// matter.
std::vector<uint8_t> NumBytes(const TKeyNum& k)
{
    return std::vector<uint8_t>(k.aDallas, k.aDallas + k.nLen);
}

} // namespace

TEST(KeyNumText, WritersGiveTheExactTexts)
{
    struct Case
    {
        TKeyNum key;
        F fmt;
        const char* text;
    };
    // The facility 0x001A2B has a leading zero byte, so the writer must print 00 and not drop it.
    const TKeyNum em = EmMarine(12, 34567, 0x001A2B);
    // Keypad codes store the digit 0 as the nibble A, and a nibble 0 means no digit. So {0x04,
    // 0x12}, read from the top as 1, 2, empty, 4, prints as 12_4, and {0x0A} prints as 0. In a
    // phone number the nibble 0 is the digit 0, and A to F print as underscores. Each half of a
    // dual number has three bytes, so its text has no facility, even in the format that otherwise
    // prints one.
    const Case cases[] = {
        {kSample, F::knfUndef, "0000004F2A91"},
        {kSample, F::knfDallas, "00 00 00 4F 2A 91"},
        {KeyNumBytes({0x39, 0x30, 0x0C}), F::knfDallas, "0C 30 39"},
        {em, F::knfEmMarine, "012,34567"},
        {em, F::knfEmMarineFa, "[00 1A 2B] 012,34567"},
        {EmMarine(255, 65535, 0xFFFFFF), F::knfEmMarineFa, "[FF FF FF] 255,65535"},
        {kSample, F::knfDecimal4, "0005188241"},
        {kSample, F::knfDecimalR4, "2435469056"},
        {KeyNumBytes({0x34, 0x12}), F::knfKeybCode, "1234"},
        {KeyNumBytes({0x0A}), F::knfKeybCode, "0"},
        {KeyNumBytes({0x04, 0x12}), F::knfKeybCode, "12_4"},
        {KeyNumBytes({0xAB, 0x01, 0x00, 0x00}), F::knfKeybCode, "10_"},
        {KeyNumBytes({0x67, 0x45, 0x23, 0x41, 0x04, 0x38}), F::knfPhone, "+380441234567"},
        {KeyNumBytes({0xFA, 0x00, 0x00, 0x00, 0x00, 0x00}), F::knfPhone, "+0000000000__"},
        {KeyNumBytes({0x01}), F::knfPhone, "+000000000001"},
        // A dual number: a keypad code and an Em-Marine number.
        {KeyNumBytes({0x34, 0x12, 0x00, 0x07, 0x87, 0x0C}, 3), F::knfEmMarine, "<1234>+(012,34567)"},
        {KeyNumBytes({0x34, 0x12, 0x00, 0x07, 0x87, 0x0C}, 3), F::knfEmMarineFa, "<1234>+(012,34567)"},
        {KeyNumBytes({0x07, 0x87, 0x0C, 0x34, 0x12, 0x00}, 5), F::knfEmMarine, "(012,34567)+<1234>"},
        {KeyNumBytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 1), F::knfDallas, "(03 02 01)+(06 05 04)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key.ToString(c.fmt), QString::fromLatin1(c.text)) << c.text;
}

TEST(KeyNumText, EmptyNumberPrintsEmptyExceptDirectDecimalWriters)
{
    const TKeyNum empty;
    for (int f = 0; f <= 7; ++f)
        EXPECT_TRUE(empty.ToString(static_cast<F>(f)).isEmpty()) << f;
    // A value that names no format gives an empty text as well.
    EXPECT_TRUE(empty.ToString(static_cast<F>(99)).isEmpty());
    EXPECT_EQ(empty.ToHexHL(), "");
    EXPECT_EQ(empty.ToDallasStr(), "");
    EXPECT_EQ(empty.ToEmMarineStr(), "");
    EXPECT_EQ(empty.ToEmMarineFaStr(), "");
    EXPECT_EQ(empty.ToKeybCodeStr(), "");
    EXPECT_EQ(empty.ToPhoneStr(), "");
    // The decimal writers called directly format the value 0 with ten digits, while ToString above
    // returns nothing for an empty number.
    EXPECT_EQ(empty.ToDecimal4Str(), "0000000000");
    EXPECT_EQ(empty.ToDecimalR4Str(), "0000000000");
}

TEST(KeyNumText, Decimal4UsesFourBytesAndSetsSix)
{
    TKeyNum k;
    // The largest value that four bytes hold. The number still gets the length 6, with zeros in
    // the last two bytes.
    k.SetAsDecimal4(4294967295u);
    EXPECT_EQ(k.nLen, 6);
    EXPECT_EQ(k.aDallas[4], 0);
    EXPECT_EQ(k.aDallas[5], 0);
    EXPECT_EQ(k.ToDecimal4Str(), "4294967295");
    // Bytes 5 and 6 are ignored.
    EXPECT_EQ(KeyNumBytes({1, 0, 0, 0, 0xAA, 0xBB}).ToDecimal4Str(), "0000000001");
    // A 3-byte number in reversed order: its bytes shifted up by 8.
    EXPECT_EQ(KeyNumBytes({0x12, 0x34, 0x56}).GetAsDecimalR4(), 0x12345600u);
    k.SetAsDecimalR4(0x12345678u);
    // The reversed form puts the highest byte of the value, 0x12, into aDallas[0].
    EXPECT_EQ(NumBytes(k), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0, 0}));
}

TEST(KeyNumText, ReadersAcceptTheirTexts)
{
    struct Case
    {
        F fmt;
        const char* text;
        std::vector<uint8_t> bytes;
        uint8_t flags;
    };
    // The bytes are written lowest first, so "0A 1B" gives 1B, 0A. A keypad code keeps its last
    // twelve digits: "1234567890123" loses the leading 1, and its 0 is stored as A. A phone number
    // instead keeps its first twelve digits and ignores what follows. In "12abc,345" the letters
    // before the comma are passed over, and 345 is 0x0159, stored as 59 01.
    const Case cases[] = {
        {F::knfDallas, "00 00 00 4F 2A 91", {0x91, 0x2A, 0x4F, 0, 0, 0}, 0},
        {F::knfDallas, "0A 1B", {0x1B, 0x0A}, 0},
        {F::knfDallas, "A 1B", {0x1B, 0x0A}, 0},
        {F::knfDallas, "0a1b", {0x1B, 0x0A}, 0},
        {F::knfDallas, "  0A  1B  ", {0x1B, 0x0A}, 0},
        {F::knfDallas, "", {}, 0},
        // Reading stops after 6 bytes: what stands before is ignored.
        {F::knfDallas, "zz 01 02 03 04 05 06", {6, 5, 4, 3, 2, 1}, 0},
        {F::knfEmMarine, "012,34567", {0x07, 0x87, 12, 0, 0, 0}, 0},
        {F::knfEmMarine, "12abc,345", {0x59, 0x01, 12, 0, 0, 0}, 0},
        {F::knfEmMarine, "255,65535", {0xFF, 0xFF, 0xFF, 0, 0, 0}, 0},
        {F::knfEmMarineFa, "[00 1A 2B] 012,34567", {0x07, 0x87, 12, 0x2B, 0x1A, 0x00}, 0},
        {F::knfEmMarineFa, "[1A2B] 012,34567", {0x07, 0x87, 12, 0x2B, 0x1A, 0x00}, 0},
        {F::knfEmMarineFa, "[A 1B] 1,2", {2, 0, 1, 0x1B, 0x0A, 0}, 0},
        {F::knfEmMarineFa, "[] 1,2", {2, 0, 1, 0, 0, 0}, 0},
        {F::knfEmMarineFa, "012,34567", {0x07, 0x87, 12, 0, 0, 0}, 0},
        {F::knfDecimal4, "0005188241", {0x91, 0x2A, 0x4F, 0, 0, 0}, 0},
        {F::knfDecimal4, "4294967295", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, 0},
        {F::knfDecimal4, "$FF", {0xFF, 0, 0, 0, 0, 0}, 0},
        {F::knfDecimal4, "  7", {7, 0, 0, 0, 0, 0}, 0},
        {F::knfDecimalR4, "2435469056", {0x91, 0x2A, 0x4F, 0, 0, 0}, 0},
        {F::knfKeybCode, "1234", {0x34, 0x12}, 0},
        {F::knfKeybCode, "0", {0x0A}, 0},
        {F::knfKeybCode, "01", {0xA1}, 0},
        {F::knfKeybCode, "123", {0x23, 0x01}, 0},
        {F::knfKeybCode, "1234567890123", {0x23, 0xA1, 0x89, 0x67, 0x45, 0x23}, 0},
        {F::knfPhone, "+380441234567", {0x67, 0x45, 0x23, 0x41, 0x04, 0x38}, 0},
        {F::knfPhone, "+38(044)123-45-67", {0x67, 0x45, 0x23, 0x41, 0x04, 0x38}, 0},
        {F::knfPhone, "3804412345678 and more", {0x67, 0x45, 0x23, 0x41, 0x04, 0x38}, 0},
        {F::knfPhone, "", {}, 0},
        // Dual numbers.
        {F::knfEmMarine, "<1234>+(012,34567)", {0x34, 0x12, 0x00, 0x07, 0x87, 0x0C}, 3},
        {F::knfEmMarine, "<12>+(012,34567)", {0x12, 0x00, 0x00, 0x07, 0x87, 0x0C}, 3},
        {F::knfEmMarineFa, "(012,34567)+<1234>", {0x07, 0x87, 0x0C, 0x34, 0x12, 0x00}, 5},
        {F::knfDallas, "(03 02 01)+(06 05 04)", {1, 2, 3, 4, 5, 6}, 1},
        {F::knfDallas, "<1>+<2>", {0x01, 0, 0, 0x02, 0, 0}, 7},
        // Only the low three bytes of each part are kept.
        {F::knfDallas, "(AA 03 02 01)+(06 05 04)", {1, 2, 3, 4, 5, 6}, 1},
    };
    for (const Case& c : cases) {
        // Starts from a 6-byte number, so that bytes left over from it would show when a shorter
        // text is read.
        TKeyNum k = kSample;
        ASSERT_TRUE(k.TryParseStr(QString::fromUtf8(c.text), c.fmt)) << c.text;
        EXPECT_EQ(NumBytes(k), c.bytes) << c.text;
        EXPECT_EQ(k.nNumFlags, c.flags) << c.text;
        // Bytes past the new length must be cleared.
        for (int i = k.nLen; i < TKeyNum::MaxLen; ++i)
            EXPECT_EQ(k.aDallas[i], 0) << c.text << " byte " << i + 1;
    }
}

// The Em-Marine reader reads "series,number" as the general scanner reads "%d,%d": blanks before a
// number, signs in its run, a comma searched forward, a run that is no 32-bit number read as 0.
TEST(KeyNumText, EmMarineReaderReadsAsTheGeneralScanner)
{
    // Chosen around the limits: 255 and 256 for the series, 65535 and 65536 for the number, and
    // values just beyond the 32-bit range, mixed with signs, blanks and letters.
    const char* const aPieces[] = {"0", "1", "12", "255", "256", "65535", "65536", "-1", "+7", "1-2", "--",
                                   "99999999999", "2147483648", "-2147483648", " ", "  ", ",", ",,", "x", "abc",
                                   "0012", "+", ";"};
    std::mt19937 rnd(7);
    for (int n = 0; n < 20000; ++n) {
        QString s;
        // One to five pieces are joined, which often gives texts with no comma or with several.
        const int nPieces = 1 + int(rnd() % 5);
        for (int i = 0; i < nPieces; ++i)
            s += QLatin1String(aPieces[rnd() % std::size(aPieces)]);
        int32_t nSeries = 0, nNumber = 0;
        // The scanner knows nothing of the Em-Marine limits, so they are added here: both fields
        // must be read, the series must fit 8 bits and the number 16 bits.
        const bool fScanned = ScanStr(s, QStringLiteral("%d,%d"), {&nSeries, &nNumber}) == 2 && nSeries >= 0 &&
                              nSeries <= 255 && nNumber >= 0 && nNumber <= 65535;
        TKeyNum k = kSample;
        ASSERT_EQ(k.TryParseStr(s, F::knfEmMarine), fScanned) << s.toStdString();
        if (fScanned) {
            EXPECT_EQ(k.GetEmSeries(), nSeries) << s.toStdString();
            EXPECT_EQ(k.GetEmNumber(), nNumber) << s.toStdString();
        } else {
            // A refused text must leave the earlier length and bytes in place.
            EXPECT_EQ(k.ToHexHL(), kSample.ToHexHL()) << s.toStdString();
        }
    }
}

TEST(KeyNumText, FailedReadLeavesTheNumberUnchanged)
{
    struct Case
    {
        F fmt;
        const char* text;
    };
    // Many rows lie one step outside what is accepted: 4294967296 is the first value that needs
    // more than 32 bits, 256 and 65536 the first beyond the series and the number. "12 " fails on
    // its trailing blank, while leading blanks are accepted. The last row has a single part
    // without a "+", so it is neither a plain nor a dual number.
    const Case cases[] = {
        {F::knfUndef, "0000004F2A91"}, // the JSON form is read by TryParseHexHL only
        {static_cast<F>(42), "01"},    // no such format
        {F::knfDallas, "0A B"},        // the high digit must directly precede the low one
        {F::knfDallas, "0G"},
        {F::knfDallas, "0A-1B"},
        {F::knfEmMarine, "012"},
        {F::knfEmMarine, "256,1"},
        {F::knfEmMarine, "1,65536"},
        {F::knfEmMarine, "-1,5"},
        {F::knfEmMarine, "012 34567"},
        {F::knfEmMarineFa, "[00 1A 2B] 012 34567"},
        {F::knfEmMarineFa, "[00 1A 2B] ,34567"},
        {F::knfEmMarineFa, "[00 1A 2B] 012,"},
        {F::knfEmMarineFa, "[00 1A 2B] 256,1"},
        {F::knfEmMarineFa, "[0A B] 1,2"},
        {F::knfEmMarineFa, "[GG] 1,2"},
        {F::knfDecimal4, ""},
        {F::knfDecimal4, "4294967296"},
        {F::knfDecimal4, "12 "},
        {F::knfDecimal4, "-1"},
        {F::knfDecimalR4, "abc"},
        {F::knfKeybCode, "12a"},
        {F::knfKeybCode, "1 2"},
        {F::knfPhone, "+38044123456"}, // 11 digits
        {F::knfPhone, "+380 441234567"},
        // Dual numbers.
        {F::knfEmMarine, "<12>+(345,678)"}, // series above 255
        {F::knfEmMarine, "<1+(012,34567)"}, // "+" too early
        {F::knfEmMarine, "<12>+"},
        {F::knfEmMarine, "<12>+()"},
        {F::knfEmMarine, "<1a>+(012,34567)"},
        {F::knfEmMarine, "(012,34567)"},
    };
    // Six different bytes and the flags 6, so a partial write of bytes, length or flags would be
    // seen.
    const TKeyNum original = KeyNumBytes({1, 2, 3, 4, 5, 6}, 6);
    for (const Case& c : cases) {
        TKeyNum k = original;
        TKeyNumFormat detected = F::knfPhone;
        EXPECT_FALSE(k.TryParseStr(QString::fromUtf8(c.text), c.fmt, &detected)) << c.text;
        EXPECT_EQ(k, original) << c.text;
        // The caller's variable is written on success alone and keeps its earlier value here.
        EXPECT_EQ(detected, F::knfPhone) << c.text;
    }
}

TEST(KeyNumText, DetectedFormat)
{
    TKeyNum k;
    TKeyNumFormat detected = F::knfUndef;
    ASSERT_TRUE(k.TryParseStr("012,34567", F::knfEmMarine, &detected));
    EXPECT_EQ(detected, F::knfEmMarine);
    ASSERT_TRUE(k.TryParseStr("<12>+<34>", F::knfEmMarine, &detected));
    // With keypad codes in both parts the asked format was not used for either, and the detected
    // one is the keypad code. One card part is enough to report the asked format, as the next read
    // shows.
    EXPECT_EQ(detected, F::knfKeybCode);
    ASSERT_TRUE(k.TryParseStr("<12>+(012,34567)", F::knfEmMarineFa, &detected));
    EXPECT_EQ(detected, F::knfEmMarineFa);
    // The third argument may be left out.
    EXPECT_TRUE(k.TryParseStr("<12>+(012,34567)", F::knfEmMarine));
    EXPECT_EQ(k.GetNumFlags(), (TKeyNumFlags{TKeyNumFlag::knfDual, TKeyNumFlag::knfKeybCode1}));
}

TEST(KeyNumText, HexHLReadsTheLastTwelveCharacters)
{
    TKeyNum k;
    ASSERT_TRUE(k.TryParseHexHL("0000004f2a91"));
    EXPECT_EQ(k, kSample);
    // Sixteen characters: the first four, XYFF, are skipped without a check, and 0000004F2A91 is
    // read.
    ASSERT_TRUE(k.TryParseHexHL("XYFF0000004F2A91"));
    EXPECT_EQ(k, kSample);
    // An odd count of digits is allowed. Pairs are formed from the right, BC and then A, which
    // becomes 0x0A.
    ASSERT_TRUE(k.TryParseHexHL("ABC"));
    EXPECT_EQ(NumBytes(k), (std::vector<uint8_t>{0xBC, 0x0A}));
    // An empty text is no error but gives the empty number.
    ASSERT_TRUE(k.TryParseHexHL(""));
    EXPECT_TRUE(k.IsEmpty());

    k = kSample;
    // Among its last twelve characters there are blanks, and this form accepts nothing but
    // hexadecimal digits.
    EXPECT_FALSE(k.TryParseHexHL("00 00 4F 2A 91"));
    EXPECT_FALSE(k.TryParseHexHL("0x4F"));
    EXPECT_EQ(k, kSample);
}

TEST(KeyNumText, RoundTripsKeepEveryNumberOfItsForm)
{
    // Includes numbers of three bytes and of one byte. Their texts have two digits for each byte,
    // so leading zeros carry the length, and {0, 0, 0} does not come back as the empty number.
    const TKeyNum keys[] = {
        kSample,
        KeyNumBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        KeyNumBytes({0x00, 0x00, 0x00}),
        KeyNumBytes({0x01}),
    };
    for (const TKeyNum& key : keys) {
        TKeyNum k;
        ASSERT_TRUE(k.TryParseHexHL(key.ToHexHL()));
        EXPECT_EQ(k, key) << key.ToHexHL().toStdString();
        ASSERT_TRUE(k.TryParseStr(key.ToDallasStr(), F::knfDallas));
        EXPECT_EQ(k, key) << key.ToDallasStr().toStdString();
    }
    for (uint32_t fa : {0u, 0x1A2Bu, 0xFFFFFFu}) {
        for (uint8_t series : {0, 12, 255}) {
            for (uint16_t number : {0, 34567, 65535}) {
                const TKeyNum key = EmMarine(series, number, fa);
                TKeyNum k;
                ASSERT_TRUE(k.TryParseStr(key.ToEmMarineFaStr(), F::knfEmMarineFa));
                EXPECT_EQ(k, key) << key.ToEmMarineFaStr().toStdString();
                ASSERT_TRUE(k.TryParseStr(key.ToEmMarineStr(), F::knfEmMarine));
                // The short form has no facility, so it is compared with a number whose facility
                // is 0 and not with the original key.
                EXPECT_EQ(k, EmMarine(series, number, 0));
            }
        }
    }
    // Both setters and both readers make 6-byte numbers, so the comparison can include the length.
    for (uint32_t v : {0u, 1u, 5188241u, 4294967295u}) {
        TKeyNum key;
        key.SetAsDecimal4(v);
        TKeyNum k;
        ASSERT_TRUE(k.TryParseStr(key.ToDecimal4Str(), F::knfDecimal4));
        EXPECT_EQ(k, key);
        key.SetAsDecimalR4(v);
        ASSERT_TRUE(k.TryParseStr(key.ToDecimalR4Str(), F::knfDecimalR4));
        EXPECT_EQ(k, key);
    }
    // "09" needs the separate nibble for the digit 0: stored as 0 it would count as empty and the
    // code would come back as 9. The last code has twelve digits and fills the six bytes.
    for (const char* code : {"1", "0", "1234", "09", "987654321012"}) {
        TKeyNum k;
        ASSERT_TRUE(k.TryParseStr(code, F::knfKeybCode));
        EXPECT_EQ(k.ToKeybCodeStr(), QString::fromLatin1(code));
    }
    // Twelve zeros are a number of six zero bytes, not an empty one, and must print in full.
    for (const char* phone : {"+380441234567", "+000000000000", "+999999999999"}) {
        TKeyNum k;
        ASSERT_TRUE(k.TryParseStr(phone, F::knfPhone));
        EXPECT_EQ(k.ToPhoneStr(), QString::fromLatin1(phone));
    }
    // Goes from text to number and back to text, with a code or a card number in either place.
    for (const char* dual : {"<1234>+(012,34567)", "(012,34567)+<0>", "<5>+<6>", "(000,00001)+(255,65535)"}) {
        TKeyNum k;
        ASSERT_TRUE(k.TryParseStr(dual, F::knfEmMarine));
        EXPECT_EQ(k.ToString(F::knfEmMarine), QString::fromLatin1(dual));
    }
}

TEST(CardNum, BytesCountAndText)
{
    TCardNum c;
    EXPECT_TRUE(c.IsEmpty());
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A card number holds at most 11 bytes, so the twelfth is dropped. The text starts with the
    // highest byte kept, 0B.
    c.SetUID(data, 12);
    EXPECT_EQ(c.nLen, 11);
    EXPECT_EQ(c.ToString(), "0B0A090807060504030201");
    c.SetUID(data, 2);
    EXPECT_EQ(c.ToString(), "0201");
    // A negative length gives an empty number instead of reading from the array.
    c.SetUID(data, -3);
    EXPECT_TRUE(c.IsEmpty());

    TCardNum a;
    a.SetEmMarine(12, 34567);
    // 34567 is 0x8707 and the series 12 is 0x0C: three bytes, printed from the highest down.
    EXPECT_EQ(a.ToString(), "0C8707");
    TCardNum b;
    b.SetUID(data, 3);
    // Both have three bytes, so the contents make the difference, not the length.
    EXPECT_NE(a, b);
    b.SetEmMarine(12, 34567);
    EXPECT_EQ(a, b);

    // A key number takes at most 6 of the card's bytes.
    c.SetUID(data, 8);
    const TKeyNum k(c);
    EXPECT_EQ(NumBytes(k), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    c.Clear();
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_TRUE(TKeyNum(c).IsEmpty());
}

// The hexadecimal, Dallas and Em-Marine-with-facility readers take the written form directly; whatever
// text that reader takes, the general reader must read to the same number.
namespace {

// What the two readers made of one text. The bytes of a reader count only if its flag is true.
struct TReadersOnText
{
    bool fDirect = false;
    bool fGeneral = false;
    std::vector<uint8_t> aDirect;
    std::vector<uint8_t> aGeneral;
};

std::vector<uint8_t> NumBytes(const KeyNumText::TNumBytes& ANum)
{
    return std::vector<uint8_t>(ANum.aBytes, ANum.aBytes + ANum.nCount);
}

// Joins series, number and facility into key bytes, so results of this form can be compared in the
// same way as those of the other two.
std::vector<uint8_t> PartBytes(const KeyNumText::TEmMarineParts& AParts)
{
    return NumBytes(EmMarine(AParts.nSeries, AParts.nNumber, AParts.nFacility));
}

// Runs the direct and the general reader on the same text. knfUndef stands for the plain
// hexadecimal form here, and a format other than it and knfEmMarineFa is read as Dallas, so the
// callers pass just these three.
TReadersOnText ReadBoth(F AFmt, const QString& AText)
{
    using namespace KeyNumText;
    TReadersOnText r;
    if (AFmt == F::knfEmMarineFa) {
        TEmMarineParts rDirect, rGeneral;
        r.fDirect = TryReadWrittenEmMarineFa(AText, rDirect);
        r.fGeneral = ReadEmMarineFaWithFacility(AText, rGeneral);
        r.aDirect = PartBytes(rDirect);
        r.aGeneral = PartBytes(rGeneral);
        return r;
    }
    TNumBytes rDirect, rGeneral;
    const bool fHex = AFmt == F::knfUndef;
    r.fDirect = fHex ? TryReadWrittenHexHL(AText, rDirect) : TryReadWrittenDallas(AText, rDirect);
    r.fGeneral = fHex ? ReadHexHL(AText, rGeneral) : ReadDallas(AText, rGeneral);
    r.aDirect = NumBytes(rDirect);
    r.aGeneral = NumBytes(rGeneral);
    return r;
}

// The check goes one way. The direct reader may refuse a text that the general one accepts, but
// what it does accept must be accepted by the general reader too, with the same bytes.
void ExpectDirectAgreesWithGeneral(F AFmt, const QString& AText)
{
    const TReadersOnText r = ReadBoth(AFmt, AText);
    if (!r.fDirect)
        return;
    EXPECT_TRUE(r.fGeneral) << static_cast<int>(AFmt) << " \"" << AText.toStdString() << '"';
    EXPECT_EQ(r.aDirect, r.aGeneral) << static_cast<int>(AFmt) << " \"" << AText.toStdString() << '"';
}

// A text with any characters, NUL included.
template <size_t N> QString Utf16(const char16_t (&AText)[N])
{
    // The length comes from the array, less the closing zero. A constructor that searches for the
    // end would stop at a NUL within the text.
    return QString::fromUtf16(AText, qsizetype(N - 1));
}

// Gives the text the writers produce for a key, with the hexadecimal form under knfUndef as in
// ReadBoth.
QString WrittenText(F AFmt, const TKeyNum& AKey)
{
    return AFmt == F::knfUndef ? AKey.ToHexHL() : AKey.ToString(AFmt);
}

} // namespace

TEST(KeyNumText, DirectReadersTakeEveryWrittenText)
{
    std::mt19937_64 rnd(11);
    for (int n = 0; n < 3000; ++n) {
        TKeyNum key(rnd());
        // Goes through the lengths 0 to 6 in turn, so shorter numbers are covered as well as full
        // ones.
        key.SetLength(n % (TKeyNum::MaxLen + 1));
        const bool fEmpty = key.IsEmpty();
        for (F fmt : {F::knfUndef, F::knfDallas, F::knfEmMarineFa}) {
            if (fEmpty && fmt != F::knfUndef)
                continue; // those forms write nothing for the empty number
            const QString s = WrittenText(fmt, key);
            const TReadersOnText r = ReadBoth(fmt, s);
            // Stricter than the agreement check: for a text from the writers a refusal by the
            // direct reader is itself a failure.
            ASSERT_TRUE(r.fDirect) << static_cast<int>(fmt) << " \"" << s.toStdString() << '"';
            ASSERT_TRUE(r.fGeneral) << s.toStdString();
            EXPECT_EQ(r.aDirect, r.aGeneral) << s.toStdString();
        }
    }
}

TEST(KeyNumText, DirectReadersAgreeWithTheGeneralOnes)
{
    // The third column pins down which texts the direct readers take, so a reader that becomes
    // more lenient is noticed even while the results still agree. "0A  1B" with two blanks is left
    // to the general reader, as are "A 1B" and a trailing blank. The character U+0141 has the low
    // byte 0x41, the code of A, so a reader that looked at 8 bits alone would take it by mistake.
    const struct
    {
        F fmt;
        QString text;
        bool fDirect; // whether the direct reader takes it
    } aCases[] = {
        {F::knfUndef, "", true},
        {F::knfUndef, "0", true},
        {F::knfUndef, "f", true},
        {F::knfUndef, "ABCDEFabcdef", true},
        {F::knfUndef, "ABCDEFabcdef0", false}, // longer texts: only the last twelve count
        {F::knfUndef, "0g", false},
        {F::knfUndef, " 0A", false},
        {F::knfUndef, "0x1F", false},
        {F::knfUndef, Utf16(u"\u0141\u0130"), false}, // low bytes of "A" and "0"
        {F::knfUndef, Utf16(u"\uFF11\uFF12"), false}, // full-width digits
        {F::knfUndef, Utf16(u"1\u00002"), false},
        {F::knfDallas, "0A", true},
        {F::knfDallas, "0a 1b", true},
        {F::knfDallas, "0A 1B 2C 3D 4E 5F", true},
        {F::knfDallas, "0A 1B 2C 3D 4E 5F 60", false},
        {F::knfDallas, "0A1B", false},
        {F::knfDallas, "0A  1B", false},
        {F::knfDallas, "0A 1B ", false},
        {F::knfDallas, " 0A 1B", false},
        {F::knfDallas, "A 1B", false},
        {F::knfDallas, "0A\t1B", false},
        {F::knfDallas, "0A-1B", false},
        {F::knfDallas, "ZZ 1B", false},
        {F::knfDallas, Utf16(u"0A \u0141B"), false},
        {F::knfEmMarineFa, "[00 1A 2B] 012,34567", true},
        {F::knfEmMarineFa, "[ff FF fF] 255,65535", true},
        {F::knfEmMarineFa, "[00 1A 2B] 256,00000", false},
        {F::knfEmMarineFa, "[00 1A 2B] 012,65536", false},
        {F::knfEmMarineFa, "[00 1A 2B] 012,99999", false},
        {F::knfEmMarineFa, "(00 1A 2B] 012,34567", false}, // the general reader skips the first character
        {F::knfEmMarineFa, "[00 1A 2B]x012,34567", false},
        {F::knfEmMarineFa, "[00 1A 2B] 012;34567", false},
        {F::knfEmMarineFa, "[00 1A 2B]  12,34567", false},
        {F::knfEmMarineFa, "[00 1A 2B] 012,3456 ", false},
        {F::knfEmMarineFa, "[00 1A 2B] 012,345678", false},
        {F::knfEmMarineFa, "[00 1A 2B] -12,34567", false},
        {F::knfEmMarineFa, "[00,1A 2B] 012,34567", false},
        {F::knfEmMarineFa, "[0G 1A 2B] 012,34567", false},
        {F::knfEmMarineFa, Utf16(u"[00 1A 2B] \uFF10 12,34567"), false},
        {F::knfEmMarineFa, Utf16(u"[00 1A 2B] 0\u013012,34567"), false},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(ReadBoth(c.fmt, c.text).fDirect, c.fDirect)
            << static_cast<int>(c.fmt) << " \"" << c.text.toStdString() << '"';
        ExpectDirectAgreesWithGeneral(c.fmt, c.text);
    }

    // Written texts with characters replaced, inserted or removed.
    const char16_t aPool[] = {u' ', u',', u']', u'[',  u'0',      u'9',      u'A',      u'f', u'G',
                              u'g', u'-', u'+', u'\t', u'\u0141', u'\u0130', u'\uFF10', u'\0'};
    std::mt19937_64 rnd(13);
    for (int n = 0; n < 20000; ++n) {
        TKeyNum key(rnd());
        // Lengths 1 to 6. The empty number is left out because two of the forms write nothing for
        // it.
        key.SetLength(1 + int(rnd() % TKeyNum::MaxLen));
        const F fmt = std::array{F::knfUndef, F::knfDallas, F::knfEmMarineFa}[rnd() % 3];
        QString s = WrittenText(fmt, key);
        // One or two edits keep the text close to the written form, where a direct reader is most
        // likely to accept something it should not.
        for (int nEdits = 1 + int(rnd() % 2); nEdits > 0; --nEdits) {
            // The position may equal the size. Inserting there appends; replacing and removing
            // have no character to work on and are skipped.
            const qsizetype i = qsizetype(rnd() % uint64_t(s.size() + 1));
            const QChar c(aPool[rnd() % std::size(aPool)]);
            switch (rnd() % 3) {
            case 0:
                if (i < s.size())
                    s[i] = c;
                break;
            case 1:
                s.insert(i, c);
                break;
            default:
                if (i < s.size())
                    s.remove(i, 1);
                break;
            }
        }
        ExpectDirectAgreesWithGeneral(fmt, s);
        // The helper uses EXPECT, which does not end the test, so the loop stops here after the
        // first text that fails.
        if (HasFailure())
            break;
    }
}
