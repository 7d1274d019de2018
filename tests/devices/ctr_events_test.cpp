/*
 * Checks how an eight-byte controller record becomes a TCtrEvent. Raw packs the bytes into one
 * integer, DecodeCtrEvent turns that into type, direction, key position, key number and date, and
 * the tests read the fields or the log line. The records carry no year, so tests that expect one
 * pin the clock through TClockAt before decoding.
 */
#include "devices/uCvtProto.h"
#include "foundation/uCtrTypes.h"

#include <gtest/gtest.h>

namespace {

// The first byte lands in the lowest bits: {4, 0, 0xC8} gives 0xC80004. Eight bytes is the limit,
// as a ninth would shift a 64-bit value by 64, which is undefined.
uint64_t Raw(std::initializer_list<uint8_t> ABytes)
{
    uint64_t v = 0;
    int i = 0;
    for (uint8_t b : ABytes)
        v |= uint64_t(b) << (8 * i++);
    return v;
}

// Runs the test body with the PC's clock set to the given local date and time.
struct TClockAt
{
    // Kept for the destructor; without the restore the fixed time would leak into later tests.
    TNowProvider previous;
    explicit TClockAt(TDateTime AAt) { previous = SetNowProvider([AAt] { return AAt; }); }
    ~TClockAt() { SetNowProvider(previous); }
};

} // namespace

TEST(CtrEvents, TypesDirectionsAndKeyAddresses)
{
    struct TCase
    {
        const char* sName;
        uint64_t raw;
        TCtrFlags flags;
        TCtrEventType type;
        TPassageDirection direct;
        int bank, index;
    };
    // Byte 0 is the event code, byte 2 the key address. Code 11 is a button event at address 0 but
    // a key event at 0xC8. Keys lie 8 addresses apart, so 0xC8 is key 1; with ctrfX2 they lie 4
    // apart and 0xC4 is key 1. With ctrfJoin an entry event can name bank 1, here through 0xC9.
    const TCase cases[] = {
        {"button door block out", Raw({11, 0, 0, 1, 1, 0, 0, 0}), {}, TCtrEventType::ceButtonDoorBlock,
         TPassageDirection::pdOut, 0, -1},
        {"key door block out", Raw({11, 0x00, 0xC8, 1, 1, 0, 0, 0}), {}, TCtrEventType::ceKeyDoorBlock,
         TPassageDirection::pdOut, 1, 1},
        {"joined banks", Raw({4, 0x00, 0xC9, 1, 1, 0, 0, 0}), {TCtrFlag::ctrfJoin}, TCtrEventType::ceKeyOpen,
         TPassageDirection::pdIn, 1, 1},
        {"short keys", Raw({4, 0x00, 0xC4, 1, 1, 0, 0, 0}), {TCtrFlag::ctrfX2}, TCtrEventType::ceKeyOpen,
         TPassageDirection::pdIn, 0, 1},
        {"power back", Raw({21, 1, 0, 1, 1, 0, 0, 0}), {}, TCtrEventType::cePowerAppered, TPassageDirection::pdUndef,
         -1, -1},
        {"unknown", Raw({42, 0, 0, 1, 1, 0, 0, 0}), {}, TCtrEventType::ceUnknown, TPassageDirection::pdUndef, -1, -1},
    };
    for (const TCase& c : cases) {
        TCtrEvent ev;
        ev = TCvtProto::DecodeCtrEvent(c.raw, c.flags, false, false);
        EXPECT_EQ(ev.m_nEvType, c.type) << c.sName;
        EXPECT_EQ(ev.GetDirect(), c.direct) << c.sName;
        EXPECT_EQ(ev.m_nKeyBankN, c.bank) << c.sName;
        EXPECT_EQ(ev.m_nKeyIdx, c.index) << c.sName;
    }
    TCtrEvent ev;
    ev = TCvtProto::DecodeCtrEvent(Raw({4, 0x00, 0xC8, 1, 1, 0, 0, 0}), {}, false, true);
    EXPECT_EQ(ev.GetDirect(), TPassageDirection::pdOut) << "inverted readers swap key events";
    ev = TCvtProto::DecodeCtrEvent(Raw({5, 0x00, 0xC8, 1, 1, 0, 0, 0}), {}, true, false);
    EXPECT_EQ(ev.GetDirect(), TPassageDirection::pdIn) << "one reader is always entry";
    EXPECT_EQ(ev.m_nKeyBankN, 1) << "the bank follows the raw direction";
}

TEST(CtrEvents, YearComesFromTheClockWithOneMonthTolerance)
{
    TClockAt at(EncodeDateTime(2026, 1, 5, 10, 0, 0, 0));
    struct TCase
    {
        uint8_t month, day;
        int year;
    };
    // Month and day are packed decimal, 0x12 being December. Seen from 5 January 2026, 20 January
    // is 15 days ahead and stays in 2026, while 10 February is 36 days ahead and falls back to
    // 2025.
    const TCase cases[] = {{0x12, 0x31, 2025}, {0x01, 0x20, 2026}, {0x02, 0x10, 2025}, {0x01, 0x05, 2026}};
    for (const TCase& c : cases) {
        TCtrEvent ev;
        ev = TCvtProto::DecodeCtrEvent(Raw({0, 0, 0, c.month, c.day, 0x08, 0x30, 0x15}), {}, false, false);
        int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        DecodeDateTime(ev.m_dtDateTime, y, m, d, h, mi, s, ms);
        EXPECT_EQ(y, c.year) << int(c.month) << "/" << int(c.day);
        EXPECT_EQ(h * 10000 + mi * 100 + s, 83015);
    }
    TCtrEvent bad;
    bad = TCvtProto::DecodeCtrEvent(Raw({0, 0, 0, 0x02, 0x30, 0x08, 0x30, 0x15}), {}, false, false);
    EXPECT_EQ(bad.m_dtDateTime, 0) << "30 February keeps no date";
    EXPECT_EQ(bad.m_nEvType, TCtrEventType::ceButtonOpen);
    TCtrEvent badTime;
    badTime = TCvtProto::DecodeCtrEvent(Raw({0, 0, 0, 0x01, 0x02, 0x25, 0x30, 0x15}), {}, false, false);
    EXPECT_EQ(badTime.m_dtDateTime, EncodeDate(2026, 1, 2)) << "a bad time keeps the date alone";
}

TEST(CtrEvents, KeyNumberEventsAndLogText)
{
    TCtrEvent ev;
    // With code 85 the key number starts at byte 2, in place of the address and date.
    ev = TCvtProto::DecodeCtrEvent(Raw({85, 0, 0x91, 0x2A, 0x4F, 0, 0, 0}), {}, false, false);
    EXPECT_EQ(ev.m_nEvType, TCtrEventType::ceKeyNumber);
    EXPECT_TRUE(ev.m_rKey.m_fEnabled);
    EXPECT_EQ(ev.m_rKey.m_rKeyNum.aDallas[0], 0x91);
    EXPECT_EQ(ev.m_dtDateTime, 0);
    ev = TCvtProto::DecodeCtrEvent(Raw({85, 0, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}), {}, false, false);
    EXPECT_FALSE(ev.m_rKey.m_fEnabled);

    TClockAt at(EncodeDateTime(2026, 3, 5, 10, 0, 0, 0));
    // T is byte 0 in decimal (0x25 is 37), ST is byte 2 and F is byte 1. The record holds month
    // before day, the log prints day first.
    ev = TCvtProto::DecodeCtrEvent(Raw({0x25, 0x02, 7, 0x03, 0x04, 0x05, 0x06, 0x07}), {}, false, false);
    EXPECT_EQ(ev.GetMode(), 2);
    EXPECT_EQ(ev.EventToLogStr(), QStringLiteral("T37 ST7 F2 M2 04.03.2026 05:06:07"));
    ev = TCvtProto::DecodeCtrEvent(Raw({5, 0x00, 0xD0, 0x03, 0x04, 0x05, 0x06, 0x07}), {}, false, false);
    EXPECT_EQ(ev.EventToLogStr(), QStringLiteral("T5 ST208 F0 M0 04.03.2026 05:06:07 Out Key[1,2]"));
}
