/*
 * Checks TAdvancedProto without a device: requests are built and their bytes compared, and
 * hand-made replies are run through the decoder. CvtPacket builds a reply packet and CvtLine packs
 * it into the line GrabPack reads; GrabPack leaves its outcome in the object, where the Decode
 * calls and CheckNack pick it up. Some tests fill those input fields directly instead. A packet
 * whose id is not that of the last request is not taken, so the tests that call GrabPack send a
 * request first.
 */
#include "devices/uAdvancedProto.h"
#include "foundation/uAppTypes.h"
#include "support/HexDump.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// A line as a converter sends it: channel, the packet packed with the lead character last, CR.
QByteArray CvtLine(uint8_t AChannel, QByteArray APacket)
{
    // Only whole groups of four can be packed. The zeros leave the sum as it is, and L, set
    // earlier, does not count them, so the receiver can cut them off.
    while (APacket.size() % 4)
        APacket.append(char(0));
    // The channel goes out as it is; only the packet bytes are packed.
    QByteArray line(1, char(AChannel));
    for (int i = 0; i < APacket.size(); i += 4) {
        uint8_t lead = 0;
        for (int j = 0; j < 4; ++j) {
            uint8_t b = uint8_t(APacket[i + j]);
            if (b & 0x80)
                lead |= uint8_t(1 << j);
            b &= 0x7F;
            // The top bit has moved to the lead, so b is below 0x80, and the XOR lifts 0x00-0x2F
            // above 0x7F. A data byte 0x0D goes out as 0xC7, so CR occurs only as the end of the
            // line.
            line.append(char(b < 0x30 ? b ^ 0xCA : b));
        }
        line.append(char(lead ^ 0xCA));
    }
    return line + QByteArray(1, '\r');
}

// A packet from the converter: L, selector, id, command, parameters, body; byte 0 makes the sum 0xFF.
QByteArray CvtPacket(uint8_t AChannel, uint8_t AId, uint8_t ACmd, uint32_t AParams, const QByteArray& ABody)
{
    // The short header drops p[6] and p[7], so on channel 29 only the low byte of AParams is sent.
    const int nHeader = AChannel == 29 ? 6 : 8;
    QByteArray p(8, 0);
    // L counts header and body in one byte, so the two together must stay within 255.
    p[1] = char(nHeader + ABody.size());
    p[3] = char(AId);
    p[4] = char(ACmd);
    p[5] = char(AParams);
    p[6] = char(AParams >> 8);
    p[7] = char(AParams >> 16);
    p = p.left(nHeader) + ABody;
    uint8_t sum = 0;
    for (int i = 1; i < p.size(); ++i)
        sum = uint8_t(sum + uint8_t(p[i]));
    p[0] = char(uint8_t(0xFF - sum));
    return p;
}

} // namespace

// The lead's bits run in opposite orders. Towards the converter, high bits in bytes 1 and 3 give 4
// + 1 = 5, sent first as 0xCF; from it, high bits in bytes 1, 2 and 3 give 2 + 4 + 8 = 0x0E, sent
// last as 0xC4.
TEST(AdvancedFrames, GroupPackingDiffersByDirection)
{
    const uint8_t bytes[4] = {0x0D, 0x80, 0x41, 0xFF};
    uint8_t chars[5];
    TAdvancedProto::PackGroupToCvt(bytes, chars);
    EXPECT_TRUE(SameBytes(Hex("CF C7 CA 41 7F"), QByteArray(reinterpret_cast<char*>(chars), 5)));

    const QByteArray received = Hex("C7 CA 41 7F C4");
    uint8_t unpacked[4];
    TAdvancedProto::UnpackGroupFromCvt(reinterpret_cast<const uint8_t*>(received.data()), unpacked);
    EXPECT_TRUE(SameBytes(Hex("0D 80 C1 FF"), QByteArray(reinterpret_cast<char*>(unpacked), 4)));
}

TEST(AdvancedFrames, RequestsEncodeToTheKnownLines)
{
    TAdvancedProto proto;
    proto.GetCtrs();
    EXPECT_EQ(proto.m_nOutPackId, 1);
    // Unpacked, this is F7 08 00 01 and four zeros: L is 8, the id 1, and F7 + 08 + 01 = 0x100, a
    // sum of zero in one byte.
    EXPECT_TRUE(SameBytes(Hex("20 C2 77 C2 CA CB CA CA CA CA CA 0D"), proto.m_rOutData.ToBytes()));

    // Command 7 with two data bytes: header size 6, so L = 8 and the data take bytes 6 and 7.
    const uint8_t data[2] = {0x01, 0x02};
    proto.CtrCmd(5, 7, data, 2);
    const QByteArray line = proto.m_rOutData.ToBytes();
    // Channel, two groups of five characters, and CR.
    ASSERT_EQ(line.size(), 12);
    EXPECT_EQ(uint8_t(line[0]), 31);
    uint8_t packet[8];
    for (int g = 0; g < 2; ++g) {
        // Undo the PC-side packing: lead first, bit 3 for the first byte.
        const uint8_t* c = reinterpret_cast<const uint8_t*>(line.constData()) + 1 + g * 5;
        const uint8_t lead = c[0] ^ 0xCA;
        for (int i = 0; i < 4; ++i)
            packet[g * 4 + i] =
                uint8_t((c[1 + i] > 0x7F ? c[1 + i] ^ 0xCA : c[1 + i]) | ((lead & (8 >> i)) ? 0x80 : 0));
    }
    EXPECT_EQ(packet[1], 8);
    // The second request of the same object, so the id has moved on from 1 to 2.
    EXPECT_EQ(packet[3], 2);
    EXPECT_EQ(packet[4], 7);
    EXPECT_EQ(packet[5], 5);
    EXPECT_EQ(packet[6], 1);
    EXPECT_EQ(packet[7], 2);
    uint8_t sum = 0;
    for (uint8_t b : packet)
        sum = uint8_t(sum + b);
    // Requests sum to 0x00, while replies sum to 0xFF.
    EXPECT_EQ(sum, 0);
}

// Each case runs on a fresh object whose single request has id 1, which is why the reply with id 9
// is stale. Address 0x85 is address 5 with the top bit set: it reports a missing controller, yet
// the body is still delivered.
TEST(AdvancedFrames, RepliesErrorsAndOtherChannels)
{
    struct TCase
    {
        const char* sName;
        QByteArray line;
        bool bGrabbed;
        HRESULT nError;
        QByteArray body;
    };
    const QByteArray body = Hex("55 01 02");
    QByteArray badSum = CvtPacket(31, 1, 3, 5, body);
    badSum[0] = char(uint8_t(badSum[0]) + 1); // now sums to 0x00
    const TCase cases[] = {
        {"reply", CvtLine(31, CvtPacket(31, 1, 3, 5, body)), true, S_OK, body},
        {"unknown controller", CvtLine(31, CvtPacket(31, 1, 3, 0x85, body)), true, ZR_E_CTRNOTFOUND, body},
        {"bad sum", CvtLine(31, badSum), true, ZR_E_BADANSWER, QByteArray()},
        {"HC", QByteArray("\x02HC\r"), true, ZR_E_CTRNOTFOUND, QByteArray()},
        {"HJ", QByteArray("\x02HJ\r"), true, ZR_E_CVTUNSUPPORTED, QByteArray()},
        {"H alone", QByteArray("\x02H\r"), true, ZR_E_CVTERROR, QByteArray()},
        {"text", QByteArray("\nLhello\r"), true, S_OK, QByteArray("hello")},
        {"other channel", QByteArray("\x05xyz\r"), true, S_OK, QByteArray()},
        {"stale reply", CvtLine(31, CvtPacket(31, 9, 3, 5, body)), false, S_OK, body},
        {"empty line", QByteArray("\r"), false, S_OK, QByteArray()},
        {"no CR yet", CvtLine(31, CvtPacket(31, 1, 3, 5, body)).chopped(1), false, S_OK, QByteArray()},
    };
    for (const TCase& c : cases) {
        TAdvancedProto proto;
        proto.CtrCmd(5, 3, nullptr, 0);
        // Shows that a grabbed line without a body empties the field rather than leaving the old
        // bytes for the caller.
        proto.m_rInBody.SetData(Hex("99 99")); // a previous reply's body
        TByteBuffer in(c.line);
        EXPECT_EQ(proto.GrabPack(in, true), c.bGrabbed) << c.sName;
        // For a line that is not taken, the error and body columns of the table are not checked.
        if (!c.bGrabbed)
            continue;
        EXPECT_EQ(proto.m_nCvtError, c.nError) << c.sName;
        EXPECT_TRUE(SameBytes(c.body, proto.m_rInBody.ToBytes())) << c.sName;
    }
}

TEST(AdvancedFrames, AcknowledgementAndControllerList)
{
    TAdvancedProto proto;
    proto.GetCtrs();
    QByteArray bits(13, 0);
    // One bit per address, lowest bit first: 0x08 is bit 3 of byte 0.
    bits[0] = char(0x08); // address 3
    TByteBuffer in(CvtLine(32, CvtPacket(32, 1, 0, 0, bits)));
    ASSERT_TRUE(proto.GrabPack(in, true));
    TAdvancedProto::TCtrBits found{};
    ASSERT_TRUE(proto.DecodeGetCtrs(found));
    EXPECT_EQ(found[0], 0x08);
    proto.m_rInBody.SetData(Hex("55"));
    EXPECT_FALSE(proto.CheckNack());
    proto.m_rInBody.SetData(Hex("AA"));
    EXPECT_TRUE(proto.CheckNack());
    // An empty body counts as a refusal, just as 0xAA does.
    proto.m_rInBody.Clear();
    EXPECT_TRUE(proto.CheckNack());
}

TEST(AdvancedFrames, InformationLineText)
{
    TAdvancedProto proto;
    // The length is given because the text holds zeros, at which a plain C string would end. The
    // leading 0x01 is not part of the decoded line.
    proto.m_rInBody.SetData(QByteArray("\x01Line 1\0\0", 9));
    QString line;
    EXPECT_TRUE(proto.DecodeCtrLine(line, TCvtModel::CvtModelQ7tWeb));
    EXPECT_EQ(line, QStringLiteral("Line 1"));
    // The last byte is left out of the text even though it is a printable character.
    proto.m_rInBody.SetData(QByteArray("\x01Line 2X"));
    EXPECT_TRUE(proto.DecodeCtrLine(line, TCvtModel::CvtModelQ814IP));
    EXPECT_EQ(line, QStringLiteral("Line 2"));
}

TEST(AdvancedFrames, ControllerInformation)
{
    TAdvancedProto proto;
    uint8_t model = 0;
    uint32_t sn = 0, bank = 0;
    uint16_t fw = 0, wr = 0, rd = 0;
    TPassPointType ppt = TPassPointType::pptUndef;
    TCtrFlags init, flags;
    // The low byte is the address, 5; the upper 16 bits are the serial number, 0x1234. The second
    // decode below relies on this value too.
    proto.m_nInParams = 0x123405;
    proto.m_rInBody.SetData(Hex("24 49 03 00 00 01 00 00 20"));
    ASSERT_TRUE(proto.DecodeCtrInfo(model, sn, fw, bank, ppt, init, flags, wr, rd));
    EXPECT_EQ(model, 0x24);
    EXPECT_EQ(sn, 0x1234u);
    EXPECT_EQ(bank, 32768u);
    EXPECT_EQ(fw, 3);
    EXPECT_EQ(wr, 0x0100);
    EXPECT_EQ(rd, 0x0020);
    EXPECT_EQ(ppt, TPassPointType::pptDoor);
    EXPECT_EQ(flags, (TCtrFlags{TCtrFlag::ctrfWiegand, TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfOldEmergOpen,
                                TCtrFlag::ctrfElectro}));
    EXPECT_FALSE(init.Contains(TCtrFlag::ctrfJoin));

    // Feature byte, pass point and the long serial number of a model that has one.
    proto.m_rInBody.SetData(Hex("28 00 01 00 00 00 08 00 10 00 05 08 02 07 00"));
    ASSERT_TRUE(proto.DecodeCtrInfo(model, sn, fw, bank, ppt, init, flags, wr, rd));
    EXPECT_EQ(bank, 16384u);
    EXPECT_TRUE(flags.Contains(TCtrFlag::ctrfJoin));
    EXPECT_TRUE(flags.Contains(TCtrFlag::ctrfModes));
    EXPECT_TRUE(flags.Contains(TCtrFlag::ctrfConfig));
    EXPECT_TRUE(init.Contains(TCtrFlag::ctrfBigTime));
    EXPECT_EQ(ppt, TPassPointType::pptTurnstile);
    // The body adds the high word 7, and the model code counts millions: 4660 + 458752 + 40000000
    // = 40463412.
    EXPECT_EQ(sn, 0x1234u + 7u * 65536u + 0x28u * 1000000u);

    // The first reply cut from nine bytes to seven: a body too short is refused.
    proto.m_rInBody.SetData(Hex("24 49 03 00 00 01 00"));
    EXPECT_FALSE(proto.DecodeCtrInfo(model, sn, fw, bank, ppt, init, flags, wr, rd));
}

TEST(AdvancedFrames, RequestsRepliesAndBadSumsReachTheLog)
{
    TLogCapture log;
    TAdvancedProto proto;
    const uint8_t data[3] = {0x0A, 0x0B, 0x0C};
    // L is 8 + 3 = 11, padded to 12. The log gives this unpacked length, not the 17 characters of
    // the line.
    proto.CtrCmd(5, 9, data, 3); // header size 8: all three data bytes follow the head
    EXPECT_TRUE(log.Contains(QStringLiteral("< (12) 1F "))) << log.Text().toStdString();

    QByteArray badSum = CvtPacket(31, 1, 9, 5, Hex("55"));
    badSum[0] = char(uint8_t(badSum[0]) + 1); // the packet now sums to 0x00
    TByteBuffer in(CvtLine(31, badSum));
    ASSERT_TRUE(proto.GrabPack(in, true));
    EXPECT_EQ(proto.m_nCvtError, ZR_E_BADANSWER);
    EXPECT_TRUE(log.Contains(QStringLiteral("Bad CS (00 <> 0xff)."))) << log.Text().toStdString();

    // A good reply: the unpacked length (three groups, 12 bytes) plus one, then the channel.
    TByteBuffer good(CvtLine(31, CvtPacket(31, 1, 9, 5, Hex("55"))));
    // The same id 1 is accepted again with no new request: a reply with a bad sum does not use up
    // the request.
    ASSERT_TRUE(proto.GrabPack(good, true));
    EXPECT_TRUE(log.Contains(QStringLiteral("> (13) 1F "))) << log.Text().toStdString();
}
