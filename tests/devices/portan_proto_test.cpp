/*
 * Checks how the Portan and Korvo frame classes build requests and take replies apart, using fixed
 * bytes and no device. An encoding call leaves its frame in m_rOutData and its identifier in
 * m_nOutPackId; GrabPack then removes frames from an input buffer and fills the m_nIn and
 * m_rInBody fields. With a request encoded first and true as its second argument, GrabPack looks
 * for the reply to that request; with false it takes the first good frame. TKorvoProto is used
 * through a TPortanProto pointer, so both run through the same calls.
 */
#include "devices/uPortanProto.h"
#include "support/HexDump.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray Out(const TCvtProto& AProto)
{
    return AProto.m_rOutData.ToBytes();
}

TByteBuffer Input(const char* AHex)
{
    return TByteBuffer(Hex(AHex));
}

} // namespace

TEST(PortanFrames, RequestsEncodeToTheKnownBytes)
{
    TPortanProto proto;
    // Between FA and F5 stand type 01, address 03, command 09 and the check byte. In a request the
    // check is the XOR from the third content byte on, so here it is just 09.
    proto.CtrCmd(3, 9, nullptr, 0);
    EXPECT_TRUE(SameBytes(Hex("FA 01 03 09 09 F5"), Out(proto)));

    const uint8_t end = 0xF5;
    // F5 would end the frame early, so it is sent as FF 02. The check is taken before escaping: 09
    // ^ F5 = FC.
    proto.CtrCmd(3, 9, &end, 1);
    EXPECT_TRUE(SameBytes(Hex("FA 01 03 09 FF 02 FC F5"), Out(proto)));

    const uint8_t one = 1;
    // A two-byte address travels low byte first, and its high byte falls under the check: 12 ^ 07
    // ^ 01 = 14. The packet identifier holds the address in its high word and the command in its
    // low word.
    proto.CtrCmdByTivrelAddr(0x1234, 7, &one, 1);
    EXPECT_TRUE(SameBytes(Hex("FA 20 34 12 07 01 14 F5"), Out(proto)));
    EXPECT_EQ(proto.m_nOutPackId, 0x12340007u);

    // The escape byte itself is escaped too: FF becomes FF 03.
    proto.GetCtrInfo(5, true);
    EXPECT_TRUE(SameBytes(Hex("FA 30 05 FF 03 FD 00 02 F5"), Out(proto)));

    // The bounds follow command FC low byte first, 01 00 and FF 7F, with the FF escaped.
    proto.ScanRange(0x0001, 0x7FFF, false);
    EXPECT_TRUE(SameBytes(Hex("FA 20 00 00 FC 01 00 FF 03 7F 7D F5"), Out(proto)));
}

TEST(PortanFrames, RefusalIsAGrabbedReplyThatCheckNackReports)
{
    TPortanProto proto;
    proto.CtrCmd(5, 0x16, nullptr, 0);
    // 55 in the command's place marks a refusal, AA is the expected code and 16 the refused
    // command. m_nInCmd gets 16, not 55, which lets the refusal pair with its request. The body is
    // left with the check byte ED alone.
    TByteBuffer in = Input("FA 00 00 01 05 55 AA 16 ED F5");
    ASSERT_TRUE(proto.GrabPack(in, true));
    EXPECT_TRUE(proto.CheckNack());
    EXPECT_EQ(proto.m_nInCmd, 0x16);
    EXPECT_TRUE(SameBytes(Hex("ED"), proto.m_rInBody.ToBytes()));
    EXPECT_TRUE(in.IsEmpty());
}

TEST(PortanFrames, RefusalWithAnOddCodeSkipsTheCodeAndOneMoreByte)
{
    TPortanProto proto;
    proto.CtrCmd(5, 0x16, nullptr, 0);
    // 55 then 01 (not AA): 01 and the byte after it are skipped, 16 is the refused command.
    TByteBuffer in = Input("FA 00 00 01 05 55 01 99 16 DF F5");
    ASSERT_TRUE(proto.GrabPack(in, true));
    EXPECT_TRUE(proto.CheckNack());
    EXPECT_EQ(proto.m_nInCmd, 0x16);
}

TEST(PortanFrames, ResponseGrabPicksTheMatchingFrameAndKeepsTheRest)
{
    // The check byte of a reply covers its type and address too.
    // Reply to address 3, command 9 with body 01 02, after a stale reply from address 4.
    const char* stale = "FA 00 00 01 04 09 0C F5";
    const char* match = "FA 00 00 01 03 09 01 02 08 F5";
    {
        TPortanProto proto;
        proto.CtrCmd(3, 9, nullptr, 0);
        TByteBuffer in(Hex(stale) + Hex(match));
        // Asking for the matching reply discards the stale frame on the way. Its identifier would
        // be 0x00040009, the request's is 0x00030009.
        ASSERT_TRUE(proto.GrabPack(in, true));
        EXPECT_EQ(proto.m_nInPackId, 0x00030009u);
        EXPECT_TRUE(SameBytes(Hex("01 02 08"), proto.m_rInBody.ToBytes()));
        EXPECT_TRUE(in.IsEmpty());
    }
    {
        TPortanProto proto;
        proto.CtrCmd(3, 9, nullptr, 0);
        TByteBuffer in(Hex(stale) + Hex(match));
        // Without matching, the first good frame is taken, and the one behind it stays in the
        // buffer for the next call.
        ASSERT_TRUE(proto.GrabPack(in, false));
        EXPECT_EQ(proto.m_nInPackId, 0x00040009u);
        EXPECT_TRUE(SameBytes(Hex(match), in.ToBytes()));
    }
}

// Complete but damaged frames are removed from the buffer, while a frame without its end byte
// stays until more arrives. A bad frame must not stop the search, or a good reply behind it would
// be lost.
TEST(PortanFrames, DamagedAndPartialInput)
{
    struct TCase
    {
        const char* sInput;
        bool bGrabbed;
        const char* sLeft; // what stays in the input buffer
    };
    const TCase cases[] = {
        {"", false, ""},
        {"FA 00 00 01 03 09", false, "FA 00 00 01 03 09"},                        // partial frame waits
        {"11 22 FA 00 00 01 03 09 0B F5", true, ""},                              // garbage before the start
        {"FA 00 00 01 03 09 08 F5", false, ""},                                   // bad check byte
        {"FA 00 00 01 03 FF F5", false, ""},                                      // escape at the end
        {"FA 00 00 01 03 FF 07 09 F5", false, ""},                                // bad escape code
        {"FA 00 00 01 F5", false, ""},                                            // too short
        {"FA 00 00 20 03 23 F5", false, ""},                                      // header past the end (check ok)
        {"FA 00 00 01 03 09 08 F5 FA 00 00 01 03 09 0B F5 FA 00", true, "FA 00"}, // bad, good, partial
        {"FA 77 FA 00 00 01 03 09 0B F5", true, ""}, // a stray start byte in noise ahead of a good reply
    };
    for (const TCase& c : cases) {
        TPortanProto proto;
        proto.CtrCmd(3, 9, nullptr, 0);
        TByteBuffer in = Input(c.sInput);
        EXPECT_EQ(proto.GrabPack(in, true), c.bGrabbed) << c.sInput;
        EXPECT_TRUE(SameBytes(Hex(c.sLeft), in.ToBytes())) << c.sInput;
    }
}

TEST(PortanFrames, DecodeFrameReportsWhatWentWrong)
{
    TPortanProto proto;
    // DecodeFrame gets the content without FA and F5. The check of this one is 01 ^ 03 ^ 09 = 0B.
    const QByteArray ok = Hex("00 00 01 03 09 0B");
    const QByteArray badCheck = Hex("00 00 01 03 09 07");
    const QByteArray badEscape = Hex("00 00 01 03 FF 09 09");
    EXPECT_EQ(proto.DecodeFrame(reinterpret_cast<const uint8_t*>(ok.data()), ok.size()), TFrameStatus::frOk);
    EXPECT_EQ(proto.DecodeFrame(reinterpret_cast<const uint8_t*>(badCheck.data()), badCheck.size()),
              TFrameStatus::frBadChecksum);
    EXPECT_EQ(proto.DecodeFrame(reinterpret_cast<const uint8_t*>(badEscape.data()), badEscape.size()),
              TFrameStatus::frMalformed);
}

TEST(KorvoFrames, RequestsEncodeWithSpeedCodeAndSum)
{
    TKorvoProto proto;
    proto.SetSpeed(115200);
    proto.CtrCmd(3, 9, nullptr, 0);
    // Korvo has no start byte: the check comes first and C0 ends the frame. The speed code sits in
    // the top three bits of the type, 01 + 3 * 32 = 61, and the check brings the sum with seed 55
    // to zero: 55 + 61 + 03 + 09 = C2, so 3E.
    EXPECT_TRUE(SameBytes(Hex("3E 61 03 09 C0"), Out(proto)));

    proto.SetSpeed(57600);
    EXPECT_EQ(proto.m_nEncodeSpeed, 6);
    const uint8_t data[2] = {0xC0, 0xDB};
    // Type 0x20 doesn't fit the five bits below the speed code, so it is sent as 0x10, hence the -
    // 16. C0 goes out as DB DC and DB as DB DD, after the sum is taken.
    proto.CtrCmdByTivrelAddr(0x0102, 7, data, 2);
    // type 0x20 + 6 * 32 - 16 = 0xD0; check = -(0x55 + D0 + 02 + 01 + 07 + C0 + DB)
    const uint8_t check = uint8_t(0 - (0x55 + 0xD0 + 0x02 + 0x01 + 0x07 + 0xC0 + 0xDB));
    QByteArray expected = QByteArray(1, char(check)) + Hex("D0 02 01 07 DB DC DB DD C0");
    EXPECT_TRUE(SameBytes(expected, Out(proto)));
}

TEST(KorvoFrames, RepliesDecodeTypeAddressAndRefusals)
{
    // Builds a reply around the content, with seed AA where requests use 55. It doesn't escape, so
    // neither the content nor the resulting check may be C0 or DB.
    auto frame = [](QByteArray AContent) {
        uint8_t sum = 0xAA;
        for (char c : AContent)
            sum = uint8_t(sum + uint8_t(c));
        return QByteArray(1, char(uint8_t(0 - sum))) + AContent + QByteArray(1, char(0xC0));
    };
    {
        // Type byte 0x70: speed 3, low five bits 0x10, read back as type 0x20 with a two-byte address.
        TKorvoProto proto;
        TByteBuffer in(frame(Hex("70 34 12 FD 01 02")));
        ASSERT_TRUE(proto.GrabPack(in, true));
        EXPECT_EQ(proto.m_nInRcvr, 0x20);
        EXPECT_EQ(proto.m_nInPackId, 0x123400FDu);
        // Unlike a Portan body this one has no check byte, as Korvo puts the check at the front.
        EXPECT_TRUE(SameBytes(Hex("01 02"), proto.m_rInBody.ToBytes()));
        EXPECT_FALSE(proto.CheckNack());
    }
    {
        TKorvoProto proto;
        // Here the refused command 16 follows the code 01 directly; no further byte is skipped as
        // in the Portan refusal.
        TByteBuffer in(frame(Hex("61 03 55 01 16 00")));
        ASSERT_TRUE(proto.GrabPack(in, true));
        EXPECT_TRUE(proto.CheckNack());
        EXPECT_EQ(proto.m_nInCmd, 0x16);
    }
    {
        // A bad sum is dropped; garbage before an end byte becomes one failing frame.
        TKorvoProto proto;
        QByteArray bad = frame(Hex("61 03 09 01 02"));
        // Flipping one bit of the check makes the sum differ from zero for certain.
        bad[0] = char(bad[0] ^ 1);
        TByteBuffer in(bad + Hex("11 22 C0"));
        EXPECT_FALSE(proto.GrabPack(in, true));
        EXPECT_TRUE(in.IsEmpty());
    }
    {
        TKorvoProto proto;
        TByteBuffer in(Hex("12 61 03 09"));
        // Without a C0 nothing can be judged yet, so all four bytes stay.
        EXPECT_FALSE(proto.GrabPack(in, true));
        EXPECT_EQ(in.Size(), 4);
    }
}

// Each damaged frame is dropped with its own line in the debug log; good frames are logged both ways.
TEST(PortanFrames, FaultsAndFramesReachTheLogWithTheirTexts)
{
    struct TCase
    {
        bool bKorvo;
        const char* sInput;
        // The numbers come from the frame. Type 20 needs two leading bytes, type, two address
        // bytes and command, six in all, and five arrived: (5/6). Portan prints the check byte it
        // received, Korvo the sum that should have been zero: AA + 12 + 61 + 03 + 09 + 01 + 02
        // gives 2C.
        const char* sLine;
    };
    const TCase cases[] = {
        {false, "FA 00 00 01 03 09 08 F5", "Bad CS (08)."},
        {false, "FA 00 00 01 03 FF F5", "Wrong package size."},
        {false, "FA 00 00 01 03 FF 07 09 F5", "Bytestaffing error (07)."},
        {false, "FA 00 00 01 F5", "Package size is too small (3 < 5)."},
        {false, "FA 00 00 20 03 23 F5", "Package size is too small (5/6)."},
        {true, "4A 70 34 12 55 01 C0", "Package size is too small (6/7)."},
        {false, "FA 00 00 01 05 55 01 99 16 DF F5", "Ctr #5 Nack."},
        {false, "FA 00 00 01 05 55 01 99 16 DF F5", "Incorrect Nack code (0x01, not 0xAA)."},
        {false, "FA 00 00 01 03 09 0B F5", "> 01 #3 09 (1) "},
        {true, "12 61 03 09 C0", "Package size is too small (4 < 6)."},
        {true, "12 61 03 09 01 02 C0", "Bad CS (2C <> 0)"},
        {true, "00 61 03 DB C0", "Wrong package size."},
        {true, "00 61 03 DB 07 09 C0", "Bytestaffing error (07)."},
    };
    for (const TCase& c : cases) {
        // A new capture for each case, so a line logged by an earlier case can't satisfy this one.
        TLogCapture log;
        std::unique_ptr<TPortanProto> proto =
            c.bKorvo ? std::make_unique<TKorvoProto>() : std::make_unique<TPortanProto>();
        proto->CtrCmd(c.bKorvo ? 3 : 5, c.bKorvo ? 9 : 0x16, nullptr, 0);
        TByteBuffer in = Input(c.sInput);
        // The result is ignored, as only the log matters. Matching is off because the good Portan
        // frame comes from address 3 while the request went to 5.
        proto->GrabPack(in, false);
        EXPECT_TRUE(log.Contains(QString::fromLatin1(c.sLine))) << c.sInput << "\n" << log.Text().toStdString();
    }
    TLogCapture log;
    TPortanProto portan;
    const uint8_t data[2] = {0xF5, 0x01};
    portan.CtrCmdByTivrelAddr(0x1234, 7, data, 2);
    TKorvoProto korvo;
    korvo.CtrCmd(3, 9, nullptr, 0);
    // The log shows the address in decimal, 0x1234 = 4660, and counts data bytes before escaping:
    // F5 takes two bytes on the line but the count stays 2.
    EXPECT_TRUE(log.Contains(QStringLiteral("< 20 #4660 07 (2) "))) << log.Text().toStdString();
    EXPECT_TRUE(log.Contains(QStringLiteral("< 01 #3 09 (0) "))) << log.Text().toStdString();
}
