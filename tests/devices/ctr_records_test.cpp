/*
 * Checks the byte layouts of controller records by encoding structures into raw buffers and
 * comparing them with hand-written bytes, then decoding such bytes and comparing the fields. Keys,
 * time zones, power control and anti-passback times each go both ways; lock times and debug texts
 * are converted one way only. The key tests share the small builders in the unnamed namespace,
 * while the other tests fill their structures in place. No state passes between tests, but within
 * a test a buffer or result object is often reused on purpose, so the order of its steps matters.
 */
#include "devices/uCtrRecords.h"
#include "foundation/uKeyNum.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

TKeyNum Num(std::initializer_list<uint8_t> ABytes, bool ADual = false)
{
    TKeyNum n;
    std::vector<uint8_t> a(ABytes);
    n.SetData(a.data(), int(a.size()));
    n.SetDual(ADual);
    return n;
}

// AFlags goes in raw, even where it contradicts AType or the number, so that a test can see which
// flag bits the encoder replaces.
TCtrKey Key(const TKeyNum& ANum, TKeyType AType, uint8_t AAccess, uint8_t AFlags = 0)
{
    TCtrKey k;
    k.m_fEnabled = true;
    k.m_rKeyNum = ANum;
    k.m_nKeyType = AType;
    k.m_nAccess = AAccess;
    k.m_nKeyFlags = AFlags;
    return k;
}

TBytes Encode(const TCtrKey& AKey, int ASize, bool AWiegand)
{
    // The 0xEE filler occurs in no expected record, so a byte that the encoder leaves unwritten
    // shows up as a mismatch.
    TBytes a(size_t(ASize), 0xEE);
    EncodeCtrKey(AKey, ASize, AWiegand, a.data());
    return a;
}

} // namespace

TEST(CtrRecords, KeyRecordsWritten)
{
    struct TCase
    {
        const char* sName;
        TCtrKey key;
        int nSize;
        bool fWiegand;
        TBytes bytes;
    };
    const TKeyNum n6 = Num({0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    const TKeyNum n3 = Num({0xA1, 0xB2, 0xC3});
    const TKeyNum nDual = Num({1, 2, 3, 4, 5, 6}, true);
    // In an eight-byte record, byte 6 carries the flags: bit 2 for a dual number, bits 3-4 for the
    // type, bit 5 for a short number. These bits come from the key itself, the rest from
    // m_nKeyFlags: 0xFF loses 0x3C, leaving 0xC3, and the undefined type adds 0x18, giving 0xDB. A
    // four-byte record has room only for three number bytes and the access byte.
    const TCase cases[] = {
        {"empty 8", TCtrKey(), 8, false, TBytes(8, 0x55)},
        {"empty 4", TCtrKey(), 4, true, TBytes(4, 0x55)},
        {"six bytes, simple, always",
         Key(n6, TKeyType::ktSimple, 255),
         8,
         false,
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00, 0xFF}},
        {"short number sets bit 5, blocking",
         Key(n3, TKeyType::ktBlocking, 0x05),
         8,
         false,
         {0xA1, 0xB2, 0xC3, 0, 0, 0, 0x28, 0x05}},
        {"short Wiegand number keeps bit 5 clear",
         Key(n3, TKeyType::ktBlocking, 0x05),
         8,
         true,
         {0, 0, 0, 0xC3, 0xB2, 0xA1, 0x08, 0x05}},
        {"dual Wiegand: high part first", Key(nDual, TKeyType::ktMaster, 1), 8, true, {6, 5, 4, 3, 2, 1, 0x14, 1}},
        {"flag bits 2-5 rebuilt, others kept",
         Key(n6, TKeyType::ktUndef, 0, 0xFF),
         8,
         false,
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xDB, 0}},
        {"four bytes", Key(n3, TKeyType::ktSimple, 3), 4, false, {0xA1, 0xB2, 0xC3, 3}},
        {"four bytes Wiegand", Key(n3, TKeyType::ktSimple, 3), 4, true, {0xC3, 0xB2, 0xA1, 3}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Encode(c.key, c.nSize, c.fWiegand), c.bytes) << c.sName;
}

TEST(CtrRecords, KeyRecordsRead)
{
    struct TCase
    {
        const char* sName;
        TBytes bytes;
        bool fWiegand;
        bool fEnabled;
        TKeyNum num;
        TKeyType type;
        uint8_t flags, access;
    };
    // Flag 0x28 has type bits 01 and bit 5 set, so the number ends after three bytes and the 9s
    // are ignored. In Wiegand records the missing dual bit alone shortens the number, even with
    // bit 5 clear. A four-byte record has no flag byte, yet the decoder reports 0x20 for its short
    // number.
    const TCase cases[] = {
        {"empty", TBytes(8, 0x55), false, false, TKeyNum(), TKeyType::ktUndef, 0, 0},
        {"flag 0x28: blocking and short",
         {1, 2, 3, 9, 9, 9, 0x28, 7},
         false,
         true,
         Num({1, 2, 3}),
         TKeyType::ktBlocking,
         0x28,
         7},
        {"type code 0 is simple, 3 undefined",
         {1, 2, 3, 4, 5, 6, 0x18, 0},
         false,
         true,
         Num({1, 2, 3, 4, 5, 6}),
         TKeyType::ktUndef,
         0x18,
         0},
        {"Wiegand not dual: bytes 5, 4, 3",
         {9, 9, 9, 0xC3, 0xB2, 0xA1, 0x00, 1},
         true,
         true,
         Num({0xA1, 0xB2, 0xC3}),
         TKeyType::ktSimple,
         0,
         1},
        {"Wiegand dual",
         {6, 5, 4, 3, 2, 1, 0x14, 1},
         true,
         true,
         Num({1, 2, 3, 4, 5, 6}, true),
         TKeyType::ktMaster,
         0x14,
         1},
        {"four bytes", {0xA1, 0xB2, 0xC3, 3}, false, true, Num({0xA1, 0xB2, 0xC3}), TKeyType::ktSimple, 0x20, 3},
    };
    for (const TCase& c : cases) {
        TCtrKey k;
        // Starts from another status so that the ssUndef check below passes only if the decoder
        // resets the field, for an empty record too.
        k.m_nSyncStatus = TCtrSyncStatus::ssPending;
        DecodeCtrKey(c.bytes.data(), int(c.bytes.size()), c.fWiegand, k);
        EXPECT_EQ(k.m_fEnabled, c.fEnabled) << c.sName;
        EXPECT_EQ(k.m_rKeyNum, c.num) << c.sName;
        EXPECT_EQ(k.m_nKeyType, c.type) << c.sName;
        EXPECT_EQ(k.m_nKeyFlags, c.flags) << c.sName;
        EXPECT_EQ(k.m_nAccess, c.access) << c.sName;
        EXPECT_EQ(k.m_nSyncStatus, TCtrSyncStatus::ssUndef) << c.sName;
    }
}

TEST(CtrRecords, KeysSurviveTheirRecord)
{
    const TCtrKey keys[] = {Key(Num({1, 2, 3, 4, 5, 6}), TKeyType::ktMaster, 0x7F),
                            Key(Num({1, 2, 3}), TKeyType::ktBlocking, 0, 0x22),
                            Key(Num({1, 2, 3, 4, 5, 6}, true), TKeyType::ktSimple, 255)};
    for (bool fWiegand : {false, true})
        for (const TCtrKey& k : keys) {
            const TBytes a = Encode(k, 8, fWiegand);
            TCtrKey r;
            DecodeCtrKey(a.data(), 8, fWiegand, r);
            // A Wiegand record holds three bytes of a number that is not dual.
            TKeyNum rExpected = k.m_rKeyNum;
            // The number 1 to 6 comes back from a Wiegand record as 1, 2, 3; a dual number keeps
            // all six bytes and must not be cut.
            if (fWiegand && !rExpected.IsDual())
                rExpected.SetLength(3);
            EXPECT_EQ(r.m_rKeyNum, rExpected) << fWiegand;
            EXPECT_EQ(r.m_nKeyType, k.m_nKeyType);
            // Compares records instead of flag fields, because those may rightly differ: the
            // master key starts with flags 0 but is read back with its type bits, 0x10. This also
            // covers the access byte.
            EXPECT_EQ(Encode(r, 8, fWiegand), a);
        }
}

TEST(CtrRecords, TimeZones)
{
    TCtrTimeZone z;
    z.m_fEnabled = true;
    z.m_nDows = 0x1F;
    z.m_nBegHour = 8;
    z.m_nBegMin = 30;
    z.m_nEndHour = 17;
    z.m_nEndMin = 45;
    struct TCase
    {
        TCtrMode mode;
        uint8_t byte5;
        TCtrMode back;
    };
    // The mode does not always survive: cmNormal and cmInactive both write 0, and 0 reads back as
    // cmInactive.
    const TCase cases[] = {{TCtrMode::cmInactive, 0, TCtrMode::cmInactive},
                           {TCtrMode::cmNormal, 0, TCtrMode::cmInactive},
                           {TCtrMode::cmBlock, 1, TCtrMode::cmBlock},
                           {TCtrMode::cmFree, 2, TCtrMode::cmFree},
                           {TCtrMode::cmWait, 3, TCtrMode::cmWait}};
    for (const TCase& c : cases) {
        z.m_nMode = c.mode;
        std::array<uint8_t, 8> a{};
        EncodeTimeZone(z, a.data());
        // Hours and minutes are stored as binary-coded decimal, so 30 minutes becomes 0x30 and not
        // 0x1E.
        EXPECT_EQ(a, (std::array<uint8_t, 8>{0x1F, 0x08, 0x30, 0x17, 0x45, c.byte5, 0, 0}));
        TCtrTimeZone r;
        DecodeTimeZone(a.data(), r);
        EXPECT_EQ(r.m_nMode, c.back);
        // Must hold for cmNormal as well, which came back as cmInactive, so with false the
        // comparison has to leave the mode out.
        EXPECT_TRUE(r.SameTimeZone(z, false));
    }
    // A mode byte of 7, outside the known 0 to 3, must read as cmInactive without spoiling the
    // times: 0x23 and 0x59 still give 23 and 59.
    const uint8_t aOdd[8] = {0x01, 0x23, 0x59, 0x00, 0x00, 7, 0, 0};
    TCtrTimeZone r;
    DecodeTimeZone(aOdd, r);
    EXPECT_EQ(r.m_nMode, TCtrMode::cmInactive);
    EXPECT_EQ(r.m_nBegHour, 23);
    EXPECT_EQ(r.m_nBegMin, 59);

    z.m_fEnabled = false;
    std::array<uint8_t, 8> a;
    // Prefilled so that all eight zeros expected of a disabled zone have to be written by the
    // encoder.
    a.fill(0xEE);
    EncodeTimeZone(z, a.data());
    EXPECT_EQ(a, (std::array<uint8_t, 8>{}));
    // No weekday bit is set, so the zone reads as disabled although its hours are 8 and 17.
    const uint8_t aOff[8] = {0, 0x08, 0, 0x17, 0, 0, 0, 0};
    DecodeTimeZone(aOff, r);
    EXPECT_FALSE(r.m_fEnabled);
}

TEST(CtrRecords, PowerControlRecord)
{
    TCtrTimeZone z;
    z.m_fEnabled = true;
    z.m_nDows = 0x60;
    // The zone runs past midnight, from 22 to 6; an end hour below the start hour must pass
    // through unchanged.
    z.m_nBegHour = 22;
    z.m_nEndHour = 6;
    z.m_nMode = TCtrMode::cmWait;
    std::array<uint8_t, 8> a{};
    // Bytes 0 to 4 are laid out as in a time zone record, but byte 5 holds the configuration
    // instead of the mode. That is why cmWait is lost and cmInactive is expected after decoding.
    EncodeEcRecord(z, 0x03, 10, a.data());
    EXPECT_EQ(a[5], 0x03);
    EXPECT_EQ(a[6], 10);
    EXPECT_EQ(a[7], Crc8Dallas(a.data()));
    EXPECT_EQ(a[1], 0x22);
    TCtrTimeZone r;
    uint8_t nConfig = 0, nDelay = 0;
    DecodeEcRecord(a.data(), r, nConfig, nDelay);
    EXPECT_EQ(nConfig, 3);
    EXPECT_EQ(nDelay, 10);
    EXPECT_EQ(r.m_nMode, TCtrMode::cmInactive);
    EXPECT_TRUE(r.SameTimeZone(z, false));
    // A wrong check byte: configuration and delay 0, the zone still taken.
    a[7] ^= 1;
    // nConfig and nDelay still hold 3 and 10 from the decode above, so the decoder has to clear
    // them itself.
    DecodeEcRecord(a.data(), r, nConfig, nDelay);
    EXPECT_EQ(nConfig, 0);
    EXPECT_EQ(nDelay, 0);
    EXPECT_TRUE(r.SameTimeZone(z, false));
    // A disabled zone writes zero times.
    z.m_fEnabled = false;
    // The buffer still holds the enabled zone's record, so the zeros in bytes 0 to 4 must be
    // written over it.
    EncodeEcRecord(z, 1, 2, a.data());
    EXPECT_EQ((std::array<uint8_t, 5>{a[0], a[1], a[2], a[3], a[4]}), (std::array<uint8_t, 5>{}));
}

TEST(CtrRecords, AntiPassbackRecord)
{
    TApbTimeConfig c;
    std::array<uint8_t, 8> a{};
    // A disabled configuration fills the whole record with 0xFF, leaving no separate check byte.
    EncodeApbTime(c, a.data());
    EXPECT_EQ(a, (std::array<uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    TApbTimeConfig r;
    DecodeApbTime(a.data(), r);
    EXPECT_FALSE(r.m_fEnabled);

    c.m_fEnabled = true;
    c.m_nMinutes = 30;
    EncodeApbTime(c, a.data());
    // The 30 minutes go into byte 0 as plain binary, 0x1E, unlike the decimal coding of zone
    // times; the check byte is computed over these seven bytes.
    const uint8_t aHead[7] = {0x1E, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(a, (std::array<uint8_t, 8>{0x1E, 0, 0, 0, 0, 0, 0, Crc8Dallas(aHead)}));
    DecodeApbTime(a.data(), r);
    EXPECT_TRUE(r.m_fEnabled);
    EXPECT_EQ(r.m_nMinutes, 30);
    a[7] ^= 0x80;
    // A wrong check byte switches the setting off but must not clear the minutes, which r already
    // holds as 30 from the decode before.
    DecodeApbTime(a.data(), r);
    EXPECT_FALSE(r.m_fEnabled);
    EXPECT_EQ(r.m_nMinutes, 30);
}

TEST(CtrRecords, LockTimesToTheController)
{
    // The value is divided by 100 and cut, not rounded, so 150 gives 1. Anything from 1 to 99 is
    // raised to 1 so that it does not turn into 0, which is kept for a true zero. 6553600 would
    // give 65536, one more than 16 bits hold, and stays at 65535.
    const std::pair<uint32_t, uint16_t> cases[] = {{0, 0},   {1, 1},   {50, 1},          {99, 1},         {100, 1},
                                                   {150, 1}, {300, 3}, {6553500, 65535}, {6553600, 65535}};
    for (auto [v, e] : cases)
        EXPECT_EQ(LockTimeToCtr(v), e) << v;
}

TEST(CtrRecords, DebugTexts)
{
    EXPECT_EQ(AccessToStr(0), QStringLiteral("never"));
    EXPECT_EQ(AccessToStr(255), QStringLiteral("ever"));
    // Bit 0 stands for position 1, so 0x05 shows 1 and 3. Only 0 and 255 become words; 0x7F, with
    // all seven positions set, is still spelled out.
    EXPECT_EQ(AccessToStr(0x05), QStringLiteral("1-3----"));
    EXPECT_EQ(AccessToStr(0x7F), QStringLiteral("1234567"));
    // Bits 1, 2 and 5 appear as F, D and S; the type bit 0x08 gets no letter, and without letters
    // the braces are dropped.
    EXPECT_EQ(KeyFlagsToStr(0x24), QStringLiteral("0x24 {DS}"));
    EXPECT_EQ(KeyFlagsToStr(0x08), QStringLiteral("0x08"));
    EXPECT_EQ(KeyFlagsToStr(0x26), QStringLiteral("0x26 {FDS}"));
    EXPECT_EQ(DowsToStr(0x1F), QStringLiteral("mtwtf--"));
    // Bit 0 is Monday and bit 6 Sunday, so 0x41 marks both ends of the week.
    EXPECT_EQ(DowsToStr(0x41), QStringLiteral("m-----s"));
    EXPECT_EQ(KeyTypeLetter(TKeyType::ktMaster), QStringLiteral("M"));
    EXPECT_EQ(KeyTypeLetter(TKeyType::ktUndef), QString());
}
