// Key-number accessors, orderings, the key base class, the import record, the key index and the 1-Wire CRC.
#include "foundation/uBKey.h"
#include "foundation/uKeyFormat.h"
#include "foundation/KeyNumBytes.h"
#include "foundation/uKeyNum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

// Copies just the nLen bytes in use, lowest byte first, so a comparison covers the length and the
// bytes but neither the flags nor what lies past the length.
std::vector<uint8_t> NumBytes(const TKeyNum& k)
{
    return std::vector<uint8_t>(k.aDallas, k.aDallas + k.nLen);
}

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its direction and not on its
// size.
int Sign(int n)
{
    return (n > 0) - (n < 0);
}

} // namespace

TEST(KeyNum, LengthAndParts)
{
    TKeyNum k = KeyNumBytes({1, 2, 3, 4, 5, 6}, 1);
    // aDallas[0] is the least significant byte, so the bytes 1 to 6 read as 0x060504030201, and
    // the upper three alone as 0x060504.
    EXPECT_EQ(k.GetAsUInt64(), 0x060504030201u);
    EXPECT_EQ(k.GetHiNumber(), 0x060504u);

    TKeyNum part;
    k.GetLoNumber(part);
    EXPECT_EQ(NumBytes(part), (std::vector<uint8_t>{1, 2, 3}));
    // The flag 1 of the whole number is not handed on to the part.
    EXPECT_EQ(part.nNumFlags, 0);
    k.GetHiNumber(part);
    EXPECT_EQ(NumBytes(part), (std::vector<uint8_t>{4, 5, 6}));

    // A 3-byte number has no upper half: the part taken from it is empty, even though the variable
    // still held the bytes 4, 5, 6 from the call before.
    const TKeyNum shortKey = KeyNumBytes({7, 8, 9});
    shortKey.GetHiNumber(part);
    EXPECT_TRUE(part.IsEmpty());
    EXPECT_EQ(shortKey.GetHiNumber(), 0u);
    KeyNumBytes({7, 8}).GetLoNumber(part);
    EXPECT_EQ(NumBytes(part), (std::vector<uint8_t>{7, 8}));

    // Setting a part raises the length and keeps the flags.
    TKeyNum d = KeyNumBytes({0xAA}, 4);
    // The low part takes three bytes, so 0xEE is dropped, and the length grows from 1 to 3.
    d.SetLoNumber(KeyNumBytes({1, 2, 3, 0xEE}));
    EXPECT_EQ(NumBytes(d), (std::vector<uint8_t>{1, 2, 3}));
    // The high part has two bytes but the number becomes six long; the place left over is filled
    // with 0.
    d.SetHiNumber(KeyNumBytes({4, 5}));
    EXPECT_EQ(NumBytes(d), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(d.nNumFlags, 4);

    // Shortening must also clear the bytes it drops. The growth back to 6 below shows this: the
    // bytes 3 to 6 do not come back, zeros stand in their place.
    k.SetLength(2);
    EXPECT_EQ(k, KeyNumBytes({1, 2}, 1));
    // A length outside 0..6 cannot be set.
    k.SetLength(9);
    EXPECT_EQ(k.nLen, 6);
    EXPECT_EQ(NumBytes(k), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0}));
    // A negative length ends as 0, while 9 ended as 6: each goes to the nearer limit.
    k.SetLength(-1);
    EXPECT_TRUE(k.IsEmpty());

    const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    k.SetData(eight, 8);
    EXPECT_EQ(k.nLen, 6);
    // Six bytes are kept out of eight. The two highest, 0xFF and 0xEE, are lost, and 0x88 lands in
    // aDallas[0].
    k.SetAsUInt64(0xFFEEDDCCBBAA9988u);
    EXPECT_EQ(NumBytes(k), (std::vector<uint8_t>{0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD}));
    // A number made from an integer has length 6 however small the value is, so it differs from a
    // number of two bytes with the same value.
    EXPECT_EQ(TKeyNum(0x0102u).nLen, 6);
}

TEST(KeyNum, FlagsAndEquality)
{
    TKeyNum k = KeyNumBytes({1, 2, 3});
    // Dual is the bit with value 1 and the second keypad code the bit with value 4, which gives
    // the 5 expected further down.
    k.SetDual(true);
    EXPECT_TRUE(k.IsDual());
    k.SetNumFlag(TKeyNumFlag::knfKeybCode2, true);
    EXPECT_TRUE(k.IsSecondKeybCode());
    EXPECT_FALSE(k.IsFirstKeybCode());
    k.SetNumFlag(8, true); // no such flag bit
    EXPECT_EQ(k.nNumFlags, 5);
    // Operator == takes the flags into account, SameNumbers leaves them out. Code that looks up a
    // card number must choose between the two with care.
    EXPECT_NE(k, KeyNumBytes({1, 2, 3}));
    EXPECT_TRUE(k.SameNumbers(KeyNumBytes({1, 2, 3})));
    EXPECT_EQ(TKeyNum::NumFlagsToUInt(k.GetNumFlags()), 5u);
    // Of the eight bits set in 0xFF, the three known flags are taken over and the rest dropped.
    EXPECT_EQ(TKeyNum::UIntToNumFlags(0xFF),
              (TKeyNumFlags{TKeyNumFlag::knfDual, TKeyNumFlag::knfKeybCode1, TKeyNumFlag::knfKeybCode2}));
    k.SetNumFlags({});
    EXPECT_EQ(k, KeyNumBytes({1, 2, 3}));
}

TEST(KeyNum, StoredFormRefusesALengthAboveSix)
{
    const TKeyNum k = KeyNumBytes({0x91, 0x2A, 0x4F, 0, 0, 0}, 3);
    const uint64_t nData = k.GetData();
    // Layout of the stored value from the lowest byte up: the length 06, the six number bytes 91
    // 2A 4F 00 00 00, then the flags 03 in the top byte.
    EXPECT_EQ(nData, 0x030000004F2A9106u);
    bool fOk = false;
    EXPECT_EQ(TKeyNum::FromData(nData, &fOk), k);
    EXPECT_TRUE(fOk);

    // The low byte is the length, here 7, 9, 255 and 128. A signed reading would turn the last two
    // into negative lengths, which must be refused as well.
    for (uint64_t bad : std::vector<uint64_t>{0x07, 0x0000000102030409, 0xFF, 0x80}) {
        // Starts from a filled number, so that a refused value which had already changed some
        // field would show in the comparison.
        TKeyNum r = k;
        EXPECT_FALSE(r.TrySetData(bad)) << std::hex << bad;
        EXPECT_EQ(r, k);
        TKeyNum::FromData(bad, &fOk);
        EXPECT_FALSE(fOk);
    }
    // Stray bytes beyond the length are not part of the number.
    TKeyNum r;
    // From the low byte up: length 02, then 01 and 02 as the number, and 03 CC BB AA as stray
    // bytes.
    ASSERT_TRUE(r.TrySetData(0x00AABBCC03020102u));
    EXPECT_EQ(r, KeyNumBytes({1, 2}));
}

TEST(KeyNum, EmMarineAndDecimalViews)
{
    TKeyNum k;
    // The facility holds 24 bits, so the 0xAB at the top is cut off. The number 34567 is 0x8707
    // and goes into the first two bytes as 07 87, the series 12 into the third.
    k.SetAsEmMarine(12, 34567, 0xAB1A2B3Cu);
    EXPECT_EQ(k.nLen, 6);
    EXPECT_EQ(k.GetEmSeries(), 12);
    EXPECT_EQ(k.GetEmNumber(), 34567);
    EXPECT_EQ(k._GetEmFacility(), 0x1A2B3Cu);
    // Replaces the last three bytes, low byte first, and leaves the series and the number as they
    // were.
    k._SetEmFacility(0x010203);
    EXPECT_EQ(NumBytes(k), (std::vector<uint8_t>{0x07, 0x87, 12, 3, 2, 1}));
    // Takes the first four bytes with aDallas[0] lowest: 07 87 0C 03 gives 0x030C8707.
    EXPECT_EQ(k.GetAsDecimal4(), 0x030C8707u);
    EXPECT_EQ(KeyNumBytes({1, 2}).GetAsDecimal4(), 0x0201u);
    // In the reversed view aDallas[0] is the highest of four bytes, and bytes past the length
    // count as 0.
    EXPECT_EQ(KeyNumBytes({1, 2}).GetAsDecimalR4(), 0x01020000u);
}

TEST(KeyNum, SimilarAndSameNumbers)
{
    const TKeyNum short3 = KeyNumBytes({1, 2, 3});
    const TKeyNum long6 = KeyNumBytes({1, 2, 3, 4, 5, 6}, 1);
    EXPECT_TRUE(short3.Similar(long6));
    EXPECT_TRUE(long6.Similar(short3));
    EXPECT_FALSE(short3.SameNumbers(long6));
    EXPECT_TRUE(long6.SameNumbers(KeyNumBytes({1, 2, 3, 4, 5, 6})));
    // The flags do not matter here either: one side has the flag 1, the other has none.
    EXPECT_TRUE(long6.Similar(KeyNumBytes({1, 2, 3, 4, 5, 6})));
    // Only a 3-byte number matches the longer number it is the low part of.
    EXPECT_FALSE(KeyNumBytes({1, 2, 3, 4}).Similar(long6));
    EXPECT_FALSE(KeyNumBytes({1, 2}).Similar(short3));
    EXPECT_FALSE(KeyNumBytes({1, 2, 4}).Similar(long6));
}

TEST(KeyNum, PerFormatOrderings)
{
    struct Case
    {
        // The comparer under test. The orderings are static functions of one signature, so a plain
        // function pointer can hold each of them.
        int (*cmp)(const TKeyNum&, const TKeyNum&);
        TKeyNum a;
        TKeyNum b;
        int sign;
    };
    // In the first Dallas row the third byte decides, 1 against 2, although the lowest byte 0xFF
    // is larger. In the third row the missing fourth byte of 9, 9, 9 counts as 0 and loses to 1.
    // In the keypad rows {0xB1} equals {0x01}, because the nibble B is no digit and counts as 0.
    const Case cases[] = {
        // Dallas: from the highest byte of the longer number down, then the length.
        {TKeyNum::_CompareDallas, KeyNumBytes({0xFF, 0, 1}), KeyNumBytes({0, 0, 2}), -1},
        {TKeyNum::_CompareDallas, KeyNumBytes({1, 2, 3}), KeyNumBytes({1, 2, 3, 0}), -1},
        {TKeyNum::_CompareDallas, KeyNumBytes({1, 2, 3, 1}), KeyNumBytes({9, 9, 9}), 1},
        {TKeyNum::_CompareDallas, KeyNumBytes({1, 2, 3}, 1), KeyNumBytes({1, 2, 3}), 0},
        // Em-Marine: series, number, then the facility bytes both have, then the length.
        {TKeyNum::_CompareEmMarine, KeyNumBytes({0xFF, 0xFF, 1, 9, 9, 9}), KeyNumBytes({0, 0, 2, 0, 0, 0}), -1},
        {TKeyNum::_CompareEmMarine, KeyNumBytes({0x02, 0x01, 1}), KeyNumBytes({0x01, 0x02, 1}), -1},
        {TKeyNum::_CompareEmMarine, KeyNumBytes({1, 1, 1, 0, 0, 2}), KeyNumBytes({1, 1, 1, 9, 9, 1}), 1},
        {TKeyNum::_CompareEmMarine, KeyNumBytes({1, 1, 1}), KeyNumBytes({1, 1, 1, 0, 0, 0}), -1},
        {TKeyNum::_CompareDecimal4, KeyNumBytes({0, 0, 0, 0x80}), KeyNumBytes({0xFF, 0xFF, 0xFF, 0x7F}), 1},
        {TKeyNum::_CompareDecimalR4, KeyNumBytes({0x80}), KeyNumBytes({0x7F, 0xFF, 0xFF, 0xFF}), 1},
        // Keypad codes and phones: nibbles from the top, "0" (10) above 9, empty nibbles as 0.
        {TKeyNum::_CompareKeybCodeOrPhone, KeyNumBytes({0x34, 0x12}), KeyNumBytes({0x35, 0x12}), -1},
        {TKeyNum::_CompareKeybCodeOrPhone, KeyNumBytes({0x0A}), KeyNumBytes({0x09}), 1},
        {TKeyNum::_CompareKeybCodeOrPhone, KeyNumBytes({0xB1}), KeyNumBytes({0x01}), 0},
        {TKeyNum::_CompareKeybCodeOrPhone, KeyNumBytes({0x99}), KeyNumBytes({0x11, 0x11}), -1},
        {TKeyNum::_CompareKeybCodeOrPhone, TKeyNum(), TKeyNum(), 0},
    };
    // Both directions are checked: with the arguments swapped the sign must turn round, or sorting
    // with the comparer would give no stable meaning.
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(c.cmp(c.a, c.b)), c.sign) << c.a.ToHexHL().toStdString() << " " << c.b.ToHexHL().toStdString();
        EXPECT_EQ(Sign(c.cmp(c.b, c.a)), -c.sign);
    }
}

TEST(KeyNum, CompareOrdersDualNumbersAfterSimpleOnes)
{
    // Its digits are larger than those in the dual numbers below, so the result can come from
    // nothing but the dual flag.
    TKeyNum simple = KeyNumBytes({0x99, 0x99, 0x99, 0x99, 0x99, 0x99});
    TKeyNum dualKeyb; // <1>+(...)
    ASSERT_TRUE(dualKeyb.TryParseStr("<1>+(000,00001)", TKeyNumFormat::knfEmMarine));
    TKeyNum dualCard; // (...)+(...)
    ASSERT_TRUE(dualCard.TryParseStr("(000,00001)+(000,00001)", TKeyNumFormat::knfEmMarine));
    TKeyNum dualKeyb2;
    ASSERT_TRUE(dualKeyb2.TryParseStr("<2>+(000,00001)", TKeyNumFormat::knfEmMarine));
    TKeyNum dualKeyb2b;
    ASSERT_TRUE(dualKeyb2b.TryParseStr("<2>+<1>", TKeyNumFormat::knfEmMarine));

    EXPECT_LT(simple.Compare(dualCard, nullptr), 0);
    EXPECT_GT(dualCard.Compare(simple, nullptr), 0);
    // A first part that is a card number comes before a keypad code.
    EXPECT_LT(dualCard.Compare(dualKeyb, nullptr), 0);
    EXPECT_LT(dualKeyb.Compare(dualKeyb2, nullptr), 0);
    // Equal first parts: the second parts decide, a card number before a keypad code.
    EXPECT_LT(dualKeyb2.Compare(dualKeyb2b, nullptr), 0);
    EXPECT_EQ(dualKeyb2.Compare(dualKeyb2, nullptr), 0);

    // The comparer handed out for a null format must agree with Compare called with nullptr.
    const TKeyNumComparer cmp = TKeyNum::GetComparer(nullptr);
    EXPECT_LT(cmp(simple, dualCard), 0);
}

TEST(KeyNum, CompareWithAFormatComparesTheTexts)
{
    TKeyFormat fmt;
    fmt.m_sName = "Em-Marine";
    fmt.m_sFPattern6 = "%.3u,%.5u";
    fmt.m_sFParams6 = "b2 w01";
    // The numbers 11 and 9 are chosen because the two ways of comparing disagree on them. As texts
    // 000,00011 comes after 000,00009. As keypad codes the lowest bytes are 0x0B and 0x09, B
    // counts as 0, and so 11 comes first.
    TKeyNum a;
    a.SetAsEmMarine(0, 11, 0);
    TKeyNum b;
    b.SetAsEmMarine(0, 9, 0);
    EXPECT_EQ(a.FormatNumDef(&fmt, QString()), "000,00011");
    EXPECT_GT(a.Compare(b, &fmt), 0);
    EXPECT_LT(b.Compare(a, &fmt), 0);
    const TKeyNumComparer cmp = TKeyNum::GetComparer(&fmt);
    EXPECT_GT(cmp(a, b), 0);
    // Without a format the numbers are compared as keypad codes, where the nibble 11 holds no digit.
    EXPECT_LT(a.Compare(b, nullptr), 0);
    EXPECT_LT(TKeyNum::GetKeybCodeOrPhoneComparer()(a, b), 0);
}

TEST(KeyNum, Crc8Dallas)
{
    const uint8_t zeros[7] = {};
    EXPECT_EQ(Crc8Dallas(zeros), 0);
    // A 1-Wire ROM code: family 02, serial 00000001B81C, CRC A2.
    const uint8_t rom[7] = {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(Crc8Dallas(rom), 0xA2);
    // Begins as zeros, so a byte that the fill skipped would fail the check.
    uint8_t block[16] = {};
    FillBytesFF(block);
    EXPECT_TRUE(std::all_of(std::begin(block), std::end(block), [](uint8_t b) { return b == 0xFF; }));
}

TEST(BKey, DualReplacesTheWholeFlagByte)
{
    TBKey k(KeyNumBytes({1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(k.Short());
    k.SetDual(true);
    // SetDual(true) writes 3: the dual bit together with the bit for a keypad code in the first
    // part.
    EXPECT_EQ(k.m_rKeyNum.nNumFlags, 3);
    EXPECT_TRUE(k.Dual());
    // With 5 the key is dual already, so SetDual(true) has nothing to change and must not turn the
    // 5 into a 3.
    k.m_rKeyNum.nNumFlags = 5;
    k.SetDual(true); // unchanged value: the flags stay
    EXPECT_EQ(k.m_rKeyNum.nNumFlags, 5);
    // Going back to a simple number clears the keypad bits along with the dual bit.
    k.SetDual(false);
    EXPECT_EQ(k.m_rKeyNum.nNumFlags, 0);
    EXPECT_TRUE(TBKey(KeyNumBytes({1, 2, 3})).Short());
}

TEST(DKeyData, ClearGivesAnEmptySimpleKeyWithoutCells)
{
    // The listed fields get values other than the cleared ones first, so a field that Clear leaves
    // out is noticed.
    TDKeyData d;
    d.m_aKeyNum = KeyNumBytes({1});
    d.m_nKeyType = TKeyType::ktMaster;
    d.m_nKeyFlags1 = 7;
    d.m_aBanks[1] = {5, true, 3};
    d.m_sUserName = "a";
    d.m_sComment = "b";
    d.m_sPhoto = "c";
    d.Clear();
    EXPECT_TRUE(d.m_aKeyNum.IsEmpty());
    EXPECT_EQ(d.m_nKeyType, TKeyType::ktSimple);
    EXPECT_EQ(d.m_nKeyFlags1, 0u);
    // Checks the whole array, though just bank 1 was changed. Cell -1 marks a bank without a cell;
    // 0 would not do for that, if cells count from zero.
    for (const auto& b : d.m_aBanks) {
        EXPECT_EQ(b.nCell, -1);
        EXPECT_FALSE(b.fBlocked);
        EXPECT_EQ(b.nAccess, 255);
    }
    EXPECT_TRUE(d.m_sUserName.isEmpty() && d.m_sComment.isEmpty() && d.m_sPhoto.isEmpty());
}

namespace {

// A key type derived from TBKey, as the index is a template over the key type and reads the number
// through m_rKeyNum.
struct TTestKey : TBKey
{
    explicit TTestKey(const TKeyNum& n, int id = 0) : TBKey(n), m_nId(id) {}
    int m_nId;
};

// Holds the keys and an index over them. The index works on plain pointers, so m_oKeys owns the
// objects; unique_ptr keeps their addresses fixed while the vector grows.
class KeyMapTest : public ::testing::Test
{
protected:
    // Creates a key, inserts it at its place in the order and returns the pointer, which the tests
    // compare to tell keys with equal numbers apart.
    TTestKey* Add(std::vector<uint8_t> bytes, uint8_t flags = 0)
    {
        m_oKeys.push_back(std::make_unique<TTestKey>(KeyNumBytes(std::move(bytes), flags), static_cast<int>(m_oKeys.size())));
        m_oMap.Insert(m_oKeys.back().get());
        return m_oKeys.back().get();
    }
    // Compares neighbours and lets equal ones pass. An empty index or one with a single key counts
    // as sorted.
    bool Sorted() const
    {
        for (int i = 1; i < m_oMap.Count(); ++i)
            if (CompareKeyNumIndexOrder(m_oMap[i - 1]->m_rKeyNum, m_oMap[i]->m_rKeyNum) > 0)
                return false;
        return true;
    }

    // Declared before the index, so it is destroyed after it and the pointers in the index stay
    // valid to the end.
    std::vector<std::unique_ptr<TTestKey>> m_oKeys;
    TNumToKeyMap<TTestKey> m_oMap;
};

} // namespace

TEST(KeyMapOrder, LowByteFirstThenLength)
{
    // The first byte decides, 1 before 2. The Dallas ordering would put these two the other way
    // round, as it starts at the highest byte.
    EXPECT_LT(CompareKeyNumIndexOrder(KeyNumBytes({1, 9}), KeyNumBytes({2, 0})), 0);
    EXPECT_LT(CompareKeyNumIndexOrder(KeyNumBytes({1, 2, 3}), KeyNumBytes({1, 2, 3, 0, 0, 0})), 0);
    EXPECT_LT(CompareKeyNumIndexOrder(KeyNumBytes({0xFE}), KeyNumBytes({0xFF})), 0);
    EXPECT_EQ(CompareKeyNumIndexOrder(KeyNumBytes({1, 2}, 1), KeyNumBytes({1, 2}, 6)), 0);
    EXPECT_EQ(CompareKeyNumIndexOrder(TKeyNum(), TKeyNum()), 0);
}

TEST_F(KeyMapTest, FindGivesTheFirstEqualOrTheInsertionPoint)
{
    // Put in out of order on purpose. The index then holds {1,2,3}, {1,2,3,4,5,6}, {5,0,0}, {9} at
    // the places 0 to 3.
    Add({5, 0, 0});
    Add({1, 2, 3, 4, 5, 6});
    Add({1, 2, 3});
    Add({9});
    ASSERT_TRUE(Sorted());
    int idx = -1;
    EXPECT_TRUE(m_oMap.Find(KeyNumBytes({1, 2, 3}, 7), idx));
    EXPECT_EQ(idx, 0);
    EXPECT_TRUE(m_oMap.Find(KeyNumBytes({1, 2, 3, 4, 5, 6}), idx));
    EXPECT_EQ(idx, 1);
    // The number is absent, and place 2 is where it would go: after the number beginning 1, 2, 3
    // and before {5,0,0}. For 0xFF the place is 4, equal to Count, so it must not be used to read
    // an element.
    EXPECT_FALSE(m_oMap.Find(KeyNumBytes({1, 2, 4}), idx));
    EXPECT_EQ(idx, 2);
    EXPECT_FALSE(m_oMap.Find(KeyNumBytes({0xFF}), idx));
    EXPECT_EQ(idx, 4);
    EXPECT_FALSE(TNumToKeyMap<TTestKey>().Find(KeyNumBytes({1}), idx));
    EXPECT_EQ(idx, 0);

    // A key with an equal number goes before the others.
    TTestKey* pNew = Add({1, 2, 3});
    EXPECT_EQ(m_oMap[0], pNew);
}

TEST_F(KeyMapTest, FindRangeHoldsOnlyKeysEqualInAllEightBytes)
{
    TTestKey* a = Add({1, 2, 3});
    TTestKey* b = Add({1, 2, 3});
    TTestKey* c = Add({1, 2, 3}, 1);
    Add({1, 2, 3, 4});
    // Insertion puts a key before the keys of an equal number: the order is c, b, a.
    ASSERT_EQ(m_oMap[0], c);
    ASSERT_EQ(m_oMap[1], b);
    int lo = -1;
    int hi = -1;
    // A following key that differs only in its flags ends the range.
    ASSERT_TRUE(m_oMap.FindRange(KeyNumBytes({1, 2, 3}, 1), lo, hi));
    // Both ends belong to the range, so lo equal to hi means one key.
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    // The range begins at the first key equal in all 8 bytes, not at a key of the same number with other flags.
    ASSERT_TRUE(m_oMap.FindRange(KeyNumBytes({1, 2, 3}), lo, hi));
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
    // The number exists, but not with the flags 2. The range is then empty with hi below lo, and a
    // loop from lo to hi does not run.
    EXPECT_FALSE(m_oMap.FindRange(KeyNumBytes({1, 2, 3}, 2), lo, hi));
    EXPECT_LT(hi, lo);
    EXPECT_FALSE(m_oMap.FindRange(KeyNumBytes({1, 2, 4}), lo, hi));
    EXPECT_EQ(lo, 4);
    EXPECT_LT(hi, lo);
    (void)a;
}

TEST_F(KeyMapTest, FindSimilarRangeJoinsShortAndLongNumbers)
{
    Add({1, 2, 2, 9, 9, 9});
    TTestKey* s = Add({1, 2, 3});
    TTestKey* l1 = Add({1, 2, 3, 4, 5, 6}, 1);
    TTestKey* l2 = Add({1, 2, 3, 7, 0, 0});
    Add({1, 2, 4});
    Add({2, 2, 3});
    ASSERT_TRUE(Sorted());

    // Collects the keys from lo to hi, both included. When nothing is found the list stays empty
    // and lo and hi are not used.
    const auto range = [&](const TKeyNum& n, int& found) {
        int lo = -1;
        int hi = -1;
        std::vector<TTestKey*> r;
        if (m_oMap.FindSimilarRange(n, found, lo, hi))
            for (int i = lo; i <= hi; ++i)
                r.push_back(m_oMap[i]);
        return r;
    };
    int found = -1;
    // A short number read from a card finds itself and the full numbers.
    EXPECT_EQ(range(KeyNumBytes({1, 2, 3}), found), (std::vector<TTestKey*>{s, l1, l2}));
    EXPECT_EQ(m_oMap[found], s);
    // A full number finds the short one too, whatever its flags.
    EXPECT_EQ(range(KeyNumBytes({1, 2, 3, 4, 5, 6}), found), (std::vector<TTestKey*>{s, l1, l2}));
    // When the same full number is present, found points at it and not at the start of the range.
    EXPECT_EQ(m_oMap[found], l1);
    // A number that is not there but shares the low three bytes.
    EXPECT_EQ(range(KeyNumBytes({1, 2, 3, 5}), found), (std::vector<TTestKey*>{s, l1, l2}));
    // The place where {1,2,3,5} would be inserted: after l1, whose fourth byte is 4, and before
    // l2, where it is 7.
    EXPECT_EQ(found, 3);
    EXPECT_TRUE(range(KeyNumBytes({1, 2, 5}), found).empty());
    EXPECT_TRUE(range(KeyNumBytes({0xFF}), found).empty());
}

TEST_F(KeyMapTest, SortAddRangeAndRemove)
{
    std::vector<std::unique_ptr<TTestKey>> keys;
    // The numbers repeat after 33 keys: keys 0 and 33 both get {0,0,1}, with the flags 0 and 1.
    // The sort and the lookups thus meet equal numbers.
    for (int i = 0; i < 50; ++i)
        keys.push_back(std::make_unique<TTestKey>(KeyNumBytes({uint8_t(i * 37 % 11), uint8_t(i % 3), 1}, uint8_t(i % 2)), i));
    std::vector<TTestKey*> ptrs;
    for (auto& k : keys)
        ptrs.push_back(k.get());
    // The keys are handed over unsorted; the order is checked after Sort.
    m_oMap.AddRange(ptrs);
    m_oMap.Sort();
    EXPECT_EQ(m_oMap.Count(), 50);
    EXPECT_TRUE(Sorted());
    for (auto* p : ptrs) {
        // Must return the place of this very pointer, not of another key with an equal number.
        const int idx = m_oMap.IndexOf(p);
        ASSERT_GE(idx, 0);
        EXPECT_EQ(m_oMap[idx], p);
    }
    // A key whose number changed is still found and taken out.
    keys[7]->m_rKeyNum = KeyNumBytes({0xEE});
    // The key still stands where its old number {6,1,1} put it, so a search by the new number
    // alone would look in the wrong place.
    EXPECT_GE(m_oMap.Remove(keys[7].get()), 0);
    EXPECT_EQ(m_oMap.IndexOf(keys[7].get()), -1);
    EXPECT_EQ(m_oMap.Remove(keys[7].get()), -1);
    EXPECT_EQ(m_oMap.Count(), 49);
    m_oMap.Clear();
    EXPECT_EQ(m_oMap.Count(), 0);
}

TEST(KeyMapOrder, TheSortKeyOrdersAsTheComparison)
{
    // Every length, bytes from a small alphabet so that equal starts are common, and numbers with bytes
    // left past their length, which neither order may look at.
    std::vector<TKeyNum> aNums;
    // A fixed seed, so a failing pair appears again on the next run.
    std::mt19937 rng(7);
    const uint8_t aAlphabet[] = {0, 1, 2, 0x80, 0xFF};
    // i % 7 runs through the lengths 0 to 6.
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> a(static_cast<size_t>(i % 7));
        for (uint8_t& b : a)
            b = aAlphabet[rng() % 5];
        aNums.push_back(KeyNumBytes(a, static_cast<uint8_t>(rng() % 3)));
    }
    // The 9 lies past the length 2, so this number must rank equal to {1,2}. In the number added
    // after it the 9 lies within the length and does count.
    TKeyNum oStale = KeyNumBytes({1, 2});
    oStale.aDallas[4] = 9;
    aNums.push_back(oStale);
    aNums.push_back(KeyNumBytes({1, 2, 0, 0, 0, 9}));
    for (const TKeyNum& a : aNums)
        for (const TKeyNum& b : aNums) {
            uint64_t nA = 0;
            uint64_t nB = 0;
            ASSERT_TRUE(TryKeyNumIndexOrderKey(a, nA));
            ASSERT_TRUE(TryKeyNumIndexOrderKey(b, nB));
            // One unsigned comparison of the two keys must give the same sign as the byte-by-byte
            // comparison, for all pairs, a number with itself included.
            ASSERT_EQ(Sign(CompareKeyNumIndexOrder(a, b)), (nA > nB) - (nA < nB))
                << ::testing::PrintToString(NumBytes(a)) << " " << ::testing::PrintToString(NumBytes(b));
        }
    // The lengths 7 and -1 lie just outside 0 to 6 and get no sort key, so a caller must check the
    // result before using n.
    TKeyNum oBad;
    oBad.nLen = 7;
    uint64_t n = 0;
    EXPECT_FALSE(TryKeyNumIndexOrderKey(oBad, n));
    oBad.nLen = -1;
    EXPECT_FALSE(TryKeyNumIndexOrderKey(oBad, n));
}

TEST_F(KeyMapTest, SortKeepsKeysOfEqualNumbersInTheirOrder)
{
    // Many keys per number, with flags that the order ignores; then the same with one key whose length is
    // out of range, which the order can still compare.
    for (const bool fBadLength : {false, true}) {
        std::vector<std::unique_ptr<TTestKey>> keys;
        // i % 5 with i % 2 makes 10 different numbers with 20 keys each.
        for (int i = 0; i < 200; ++i)
            keys.push_back(
                std::make_unique<TTestKey>(KeyNumBytes({uint8_t(i % 5), uint8_t(i % 2)}, uint8_t(i % 4)), i));
        if (fBadLength)
            keys[17]->m_rKeyNum.nLen = 9;
        std::vector<TTestKey*> ptrs;
        for (auto& k : keys)
            ptrs.push_back(k.get());
        TNumToKeyMap<TTestKey> oMap;
        oMap.AddRange(ptrs);
        oMap.Sort();
        // The reference result: a stable sort of the same starting order with the same comparison.
        // As pointers are compared, two keys of equal number that changed places would fail the
        // test.
        std::stable_sort(ptrs.begin(), ptrs.end(), [](const TTestKey* a, const TTestKey* b) {
            return CompareKeyNumIndexOrder(a->m_rKeyNum, b->m_rKeyNum) < 0;
        });
        ASSERT_EQ(oMap.Count(), 200);
        for (int i = 0; i < oMap.Count(); ++i)
            ASSERT_EQ(oMap[i], ptrs[static_cast<size_t>(i)]) << "at " << i << (fBadLength ? " with a bad length" : "");
    }
}

TEST(DeleteFacKeyAt, RemovesOneElement)
{
    std::vector<int> v{1, 2, 3, 4};
    DeleteFacKeyAt(v, 1);
    EXPECT_EQ(v, (std::vector<int>{1, 3, 4}));
    // Index 2 is now the last element, where nothing is left to move up.
    DeleteFacKeyAt(v, 2);
    EXPECT_EQ(v, (std::vector<int>{1, 3}));
}
