/*
 * Checks the controller protocol layer without a device: command builders, reply decoders and
 * static helpers. A builder called on a TPortanProto leaves its finished frame in m_rOutData,
 * which is compared with literal bytes. For decoders the tests put a reply body straight into
 * m_rInBody and read the values back through reference parameters. One object serves several
 * decodes in a test, so the body has to be set before the decode that uses it.
 */
#include "devices/uCvtProto.h"
#include "devices/uPortanProto.h"
#include "foundation/uKeyNum.h"
#include "support/HexDump.h"

#include <gtest/gtest.h>

namespace {

// Sets a Portan reply body directly: the decoders read only m_rInBody.
void SetBody(TCvtProto& AProto, const char* AHex)
{
    AProto.m_rInBody.SetData(Hex(AHex));
}

} // namespace

// Compares whole frames, so framing and check byte are covered along with the data. In the
// controller commands the byte before the closing F5 is the XOR of opcode and data, without the 01
// 03 in front: the memory read gives 02^01^A0^08^01^02 = A8. Offsets there go high byte first,
// while the programming frames send 0x0102 as 02 01.
TEST(CtrCommands, BuildersSendTheirOpcodeAndData)
{
    struct TCase
    {
        const char* sName;
        std::function<void(TCvtProto&)> build;
        const char* sFrame;
    };
    const TCase cases[] = {
        {"alarm off sends 2", [](TCvtProto& p) { p.SetAlarmMode(3, false); }, "FA 01 03 14 02 16 F5"},
        {"alarm on sends 3", [](TCvtProto& p) { p.SetAlarmMode(3, true); }, "FA 01 03 14 03 17 F5"},
        {"security on sends 1", [](TCvtProto& p) { p.SetSecurityMode(3, true); }, "FA 01 03 14 01 15 F5"},
        {"mode block sends 1", [](TCvtProto& p) { p.SetCtrMode(3, TCtrMode::cmBlock); }, "FA 01 03 16 01 17 F5"},
        {"open exit door", [](TCvtProto& p) { p.OpenDoor(3, true); }, "FA 01 03 07 01 06 F5"},
        {"memory read", [](TCvtProto& p) { p.CtrRead(3, 2, 1, 0xA0, 0x0102, 8); },
         "FA 01 03 02 01 A0 08 01 02 A8 F5"},
        {"key top address", [](TCvtProto& p) { p.ReadKeyTopAddr(3, 4, 1); }, "FA 01 03 04 01 A0 02 00 BE 19 F5"},
        {"event pointers", [](TCvtProto& p) { p.WriteEventAddrs(3, 3, 0x1234, 0x0010); },
         "FA 01 03 03 00 D0 04 00 08 12 34 00 10 E9 F5"},
        {"programming start", [](TCvtProto& p) { p.StartCtrProg(0x0102); }, "FA 20 02 01 FE 50 52 4F 47 FF 02 F5"},
        {"programming data", [](TCvtProto& p) {
             const uint8_t d[2] = {0xAB, 0xCD};
             // Three address bytes go out, low byte first: 0x12345678 becomes 78 56 34 and the top
             // byte 12 is dropped.
             p.ProgData(0x0102, 0x12345678, d, 2);
         }, "FA 20 02 01 FE 01 78 56 34 02 AB CD 80 F5"},
    };
    for (const TCase& c : cases) {
        TPortanProto proto;
        c.build(proto);
        EXPECT_TRUE(SameBytes(Hex(c.sFrame), proto.m_rOutData.ToBytes())) << c.sName;
    }
}

TEST(CtrCommands, LockTimesInBothForms)
{
    TPortanProto proto;
    proto.WriteLockTimes(3, 3, 0, 300, 20, 10, true);
    const QByteArray frame = proto.m_rOutData.ToBytes();
    // Long form: three little-endian words, 0x55 and the CRC of bytes 0-6.
    const QByteArray record = Hex("2C 01 14 00 0A 00 55");
    const uint8_t crc = Crc8Dallas(reinterpret_cast<const uint8_t*>(record.data()));
    SetBody(proto, "");
    proto.m_rInBody.SetData(record + QByteArray(1, char(crc)));
    uint16_t open = 0, close = 0, ctlOpen = 0;
    bool big = false;
    ASSERT_TRUE(proto.DecodeReadLockTimes(TCtrFlags{TCtrFlag::ctrfBigTime}, open, close, ctlOpen, big));
    EXPECT_TRUE(big);
    EXPECT_EQ(open, 300);
    EXPECT_EQ(close, 20);
    EXPECT_EQ(ctlOpen, 10);
    EXPECT_TRUE(frame.contains(record));

    // A wrong check byte falls back to the short form.
    proto.m_rInBody.SetData(record + QByteArray(1, char(crc ^ 1)));
    // With crc ^ 1 the eighth byte no longer matches, so the same body is taken as single bytes:
    // 2C, 01 and 14 become the three times, and big is cleared although ctrfBigTime is set.
    ASSERT_TRUE(proto.DecodeReadLockTimes(TCtrFlags{TCtrFlag::ctrfBigTime}, open, close, ctlOpen, big));
    EXPECT_FALSE(big);
    EXPECT_EQ(open, 0x2C);
    EXPECT_EQ(close, 0x01);
    EXPECT_EQ(ctlOpen, 0x14);
    SetBody(proto, "01 02 03 04 05 06 07");
    EXPECT_FALSE(proto.DecodeReadLockTimes(TCtrFlags{}, open, close, ctlOpen, big));
}

TEST(CtrCommands, VersionModeAndStatusDecoders)
{
    TPortanProto proto;
    uint32_t bankSize = 0;
    TCtrFlags flags;
    TPassPointType ppt = TPassPointType::pptUndef;
    SetBody(proto, "20 10 00 00");
    ASSERT_TRUE(proto.DecodeGetCtrVersion(bankSize, flags, ppt));
    EXPECT_EQ(bankSize, 16384u);
    EXPECT_EQ(flags, TCtrFlags{TCtrFlag::ctrfWiegand});
    EXPECT_EQ(ppt, TPassPointType::pptDoor);
    SetBody(proto, "10 01 08 00 02");
    ASSERT_TRUE(proto.DecodeGetCtrVersion(bankSize, flags, ppt));
    EXPECT_EQ(flags, (TCtrFlags{TCtrFlag::ctrfWiegand, TCtrFlag::ctrfDualZone}));
    EXPECT_EQ(ppt, TPassPointType::pptTurnstile);
    SetBody(proto, "10 01 08");
    // A three-byte body is refused, while the four bytes of the first case are enough.
    EXPECT_FALSE(proto.DecodeGetCtrVersion(bankSize, flags, ppt));

    TCtrMode mode = TCtrMode::cmInactive;
    uint8_t act = 0;
    SetBody(proto, "F2");
    ASSERT_TRUE(proto.DecodeGetCtrMode(mode, act));
    EXPECT_EQ(mode, TCtrMode::cmFree);
    EXPECT_EQ(act, 0xF0);

    uint8_t second = 0, v12 = 0, temp = 0, cr = 0, state = 0;
    SetBody(proto, "05 2A 20 77 19 30");
    // The leading 05 counts the bytes that follow. They come in the order second, state, v12,
    // temp, cr, which differs from the order of the parameters.
    ASSERT_TRUE(proto.DecodeExtAsk(mode, second, v12, temp, cr, state));
    EXPECT_EQ(second, 0x2A);
    EXPECT_EQ(state, 0x20);
    EXPECT_EQ(mode, TCtrMode::cmFree);
    EXPECT_EQ(v12, 0x77);
    EXPECT_EQ(temp, 0x19);
    EXPECT_EQ(cr, 0x30);
    // A count one past the body: what the body holds, never a byte beyond it.
    SetBody(proto, "05 2A 20 77 19");
    ASSERT_TRUE(proto.DecodeExtAsk(mode, second, v12, temp, cr, state));
    EXPECT_EQ(cr, 0);
    SetBody(proto, "06 2A 20 77 19");
    EXPECT_FALSE(proto.DecodeExtAsk(mode, second, v12, temp, cr, state));
}

TEST(CtrCommands, ClockAndPointersBlock)
{
    TPortanProto proto;
    // 12:34:56, Wednesday, 24.12.(20)25, write pointer 0x0100, read pointer 0x0020, no key, no emergency flag
    SetBody(proto, "56 34 12 03 24 12 25 00 01 00 00 20 55 55 55 55 55 55");
    TCtrClock clock;
    bool stopped = true;
    uint16_t wr = 0, rd = 0;
    TKeyNum last;
    last.SetData(reinterpret_cast<const uint8_t*>("\x01\x02"), 2);
    bool emerg = true;
    // last and emerg start as a two-byte key and true, so the empty key and the false checked
    // below must come from the decoder. Time digits are BCD, the pointers are high byte first, and
    // six 55 bytes mean no key.
    ASSERT_TRUE(proto.DecodeReadRtcParameters(false, clock, stopped, wr, rd, last, &emerg));
    EXPECT_FALSE(stopped);
    EXPECT_EQ(clock.nHour * 10000 + clock.nMinute * 100 + clock.nSecond, 123456);
    EXPECT_EQ(clock.nDay, 24);
    EXPECT_EQ(clock.nMonth, 12);
    EXPECT_EQ(clock.nYear, 2025);
    EXPECT_EQ(clock.nDayOfWeek, 3);
    EXPECT_EQ(wr, 0x0100);
    EXPECT_EQ(rd, 0x0020);
    EXPECT_EQ(last.GetLength(), 0);
    EXPECT_FALSE(emerg);

    // Wiegand readers store the last key most significant byte first.
    SetBody(proto, "D6 34 12 03 24 12 25 00 01 00 00 20 00 00 00 4F 2A 91 00 00 00 73");
    // D6 is 56 with the top bit set, and that bit reports the stopped clock. The key bytes 00 00
    // 00 4F 2A 91 are turned round, so 91 lands in aDallas[0].
    ASSERT_TRUE(proto.DecodeReadRtcParameters(true, clock, stopped, wr, rd, last, &emerg));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(emerg);
    EXPECT_EQ(last.GetLength(), 6);
    EXPECT_EQ(last.aDallas[0], 0x91);
    EXPECT_EQ(last.aDallas[2], 0x4F);
}

TEST(CtrCommands, StaticHelpers)
{
    // Two-digit years resolve to at most 50 years ahead of the given year: 76 is 2076, exactly 50
    // after 2026, while 77 would be 51 ahead and becomes 1977.
    EXPECT_EQ(TCvtProto::DecodeCtrYear(99, 2026), 1999);
    EXPECT_EQ(TCvtProto::DecodeCtrYear(30, 2026), 2030);
    EXPECT_EQ(TCvtProto::DecodeCtrYear(76, 2026), 2076);
    EXPECT_EQ(TCvtProto::DecodeCtrYear(77, 2026), 1977);
    EXPECT_EQ(TCvtProto::Bin2Bcd(59), 0x59);
    EXPECT_EQ(TCvtProto::Bcd2Bin(0x59), 59);

    int32_t idx = -5;
    // Key records start at address 192 and are 8 bytes long, so 0xC8 = 200 gives (200 - 192) / 8 =
    // 1. 201 is off the record grid and 100 lies below the first record. Address 0 yields the
    // limit, 1000.
    EXPECT_TRUE(TCvtProto::TryKeyAddrToIdx(0, 1000, 8, idx));
    EXPECT_EQ(idx, 1000);
    EXPECT_FALSE(TCvtProto::TryKeyAddrToIdx(201, 1000, 8, idx));
    EXPECT_FALSE(TCvtProto::TryKeyAddrToIdx(100, 1000, 8, idx));
    EXPECT_TRUE(TCvtProto::TryKeyAddrToIdx(0xC8, 1000, 8, idx));
    EXPECT_EQ(idx, 1);
    EXPECT_TRUE(TCvtProto::TryEvAddrToIdx(0x18, 10, idx));
    EXPECT_EQ(idx, 3);
    EXPECT_EQ(TCvtProto::EvAddrToIdxDef(0x19, -1), -1);

    uint8_t r = 0, w = 0;
    TCvtProto::RWCmdFromModelCode(0x21, r, w);
    EXPECT_EQ(r * 10 + w, 45);
    TCvtProto::RWCmdFromModelCode(0x24, r, w);
    EXPECT_EQ(r * 10 + w, 23);

    uint8_t keyFlags = 0xFF;
    TCvtProto::EncodeKeyFlags(keyFlags, TKeyType::ktSimple, false, false, false);
    EXPECT_EQ(keyFlags, 0xC1);
    TCvtProto::EncodeKeyFlags(keyFlags, TKeyType::ktUndef, true, true, true);
    EXPECT_EQ(keyFlags, 0xFF);

    EXPECT_TRUE(TCvtProto::SupportCtrOldEmergOpen(0x24, 0x0503));
    EXPECT_TRUE(TCvtProto::SupportCtrOldEmergOpen(0x25, 0x0502));
    EXPECT_FALSE(TCvtProto::SupportCtrOldEmergOpen(0x25, 0x0402));
    EXPECT_EQ(TCvtProto::GetCtrPassPointFromCode(0x17), TPassPointType::pptAutoControl);
    EXPECT_EQ(TCvtProto::GetCtrPassPointFromCode(0x05), TPassPointType::pptUndef);
    EXPECT_EQ(TCvtProto::CtrPassPointToCode(TPassPointType::pptUndef), 1);
    EXPECT_EQ(TCvtProto::CtrPassPointToCode(TPassPointType::pptMotorTwoRelays), 0x14);

    TCtrEventRange range;
    // Counts forward through the ring's end: 5 to 9 are five steps' worth and 0 to 1 two more.
    // Likewise 8 + 4 = 12 wraps to 2 below.
    EXPECT_EQ(TCtrEventRange::Distance(5, 2, 10), 7);
    EXPECT_EQ(TCtrEventRange::GetPrevIdx(0, 10), 9);
    range.nIdx = 8;
    range.nCount = 4;
    EXPECT_EQ(range.GetEndIdx(10), 2);
}

TEST(CtrCommands, ScanRangeStepping)
{
    uint16_t beg = 0, end = 0;
    TCvtProto::InitScanRangeAddrs(beg, end);
    TCvtProto::GetNextScanRangeAddr(0, beg, end);
    EXPECT_EQ(beg, 0);
    EXPECT_EQ(end, 0x3FFF);
    TCvtProto::GetNextScanRangeAddr(8, beg, end);
    EXPECT_EQ(beg, 0x4000);
    EXPECT_EQ(end, 0xFFFF);
    beg = end = 0x10;
    // The next range starts one past the old end, 0x11, and its end lies 8 further on, at 0x19.
    TCvtProto::GetNextScanRangeAddr(8, beg, end);
    EXPECT_EQ(beg, 0x11);
    EXPECT_EQ(end, 0x19);
}
