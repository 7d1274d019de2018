/*
 * Checks the free functions that read what a desk reader sends: its information text, its card
 * lines, and two kinds of binary frame that are also encoded here. The functions keep no state
 * between calls and return their results through reference arguments. Many tests therefore put
 * marker values into those arguments first, to see which are filled, cleared or left alone on
 * failure. Frame decoders report through TFrameStatus, where frNeedMore asks for more bytes and
 * the error values reject what has arrived.
 */
#include "devices/uRdProto.h"
#include "support/HexDump.h"

#include <gtest/gtest.h>

namespace {

// Takes nLen bytes only, so a wrong length shows up in the comparison as well as wrong bytes.
QByteArray Bytes(const TCardNum& ANum)
{
    return QByteArray(reinterpret_cast<const char*>(ANum.aUID), ANum.nLen);
}

struct TCard
{
    bool fOk = false;
    TCardType nType = TCardType::cTemic;
    TCardNum num;
};

// Parses one line with the number preset to the single byte 77 and the type to cTemic, so a caller
// can see what a refused line left unchanged.
TCard ParseCard(const char* ALine, TRdModel AModel = TRdModel::rmQ5Usb, uint32_t AFwVersion = 0,
                bool AZi100Mod = false)
{
    TCard r;
    r.num.SetUID(reinterpret_cast<const uint8_t*>("\x77"), 1);
    r.fOk = ParseRdCardText(QByteArray(ALine), AModel, AFwVersion, AZi100Mod, r.nType, r.num);
    return r;
}

TFrameStatus DecodeMif(const QByteArray& AFrame, uint8_t& VId, uint8_t& VStatus, QByteArray& VData)
{
    return DecodeMifFrame(reinterpret_cast<const uint8_t*>(AFrame.constData()), int32_t(AFrame.size()), VId, VStatus,
                          VData);
}

TFrameStatus DecodeRf73(const QByteArray& AFrame, uint8_t& VCmd, bool& VAck, QByteArray& VData)
{
    return DecodeRf73Frame(reinterpret_cast<const uint8_t*>(AFrame.constData()), int32_t(AFrame.size()), VCmd, VAck,
                           VData);
}

// The pointer is valid only as long as the array. With a temporary such as U(Hex("AA BB")) that
// means until the end of the full expression, so it may be passed to a call but not stored.
const uint8_t* U(const QByteArray& A)
{
    return reinterpret_cast<const uint8_t*>(A.constData());
}

} // namespace

TEST(RdInfo, ReaderInformationText)
{
    TRdModel model;
    int32_t sn;
    uint32_t version;
    TDateTime build;
    QString info;
    const QString text = QStringLiteral("Software version: 1.0\r\nS/N:12345 [20498]\r\nFirmware version: 2.3\r\n"
                                        "Build Dec 14 2026 08:39:05\r\n");
    ASSERT_TRUE(ParseRdInfo(text, model, sn, version, build, &info));
    EXPECT_EQ(model, TRdModel::rmQ5UsbMFI);
    EXPECT_EQ(sn, 12345);
    // Version 2.3 is kept with the major number in the low byte and the minor in the next: 0x0302.
    EXPECT_EQ(version, 0x0302u);
    EXPECT_DOUBLE_EQ(build, EncodeDateTime(2026, 12, 14, 8, 39, 5, 0));
    // The first line with its line break is 23 characters long, so the information starts at
    // "S/N".
    EXPECT_EQ(info, text.mid(23));
}

// A text with a serial number line is accepted even if the rest is missing or unreadable, and
// fields not found are reset. The serial number must follow the colon directly, so "S/N: 123"
// gives -1, as does a number too big for int32_t. The model code is hexadecimal, is looked for
// only up to the end of the line, and needs no closing bracket.
TEST(RdInfo, PartialTexts)
{
    struct Case
    {
        const char* text;
        int32_t sn;
        TRdModel model;
    };
    const Case cases[] = {
        {"S/N: 123 [301]", -1, TRdModel::rmQ5Usb},
        {"S/N:123 no bracket\r [301]", 123, TRdModel::rmModelUndef},
        {"S/N:9[FFFF]", 9, TRdModel::rmOstrelV},
        {"S/N:9[]", 9, TRdModel::rmModelUndef},
        {"S/N:9[xyz]", 9, TRdModel::rmModelUndef},
        {"S/N:9[821", 9, TRdModel::rmRf7305},
        {"S/N:99999999999", -1, TRdModel::rmModelUndef},
    };
    for (const Case& c : cases) {
        // Presets that no row expects back, so each field has to be written by the parser.
        TRdModel model = TRdModel::rmQ5Base;
        int32_t sn = 5;
        uint32_t version = 5;
        TDateTime build = 5;
        EXPECT_TRUE(ParseRdInfo(QString::fromLatin1(c.text), model, sn, version, build)) << c.text;
        EXPECT_EQ(sn, c.sn) << c.text;
        EXPECT_EQ(model, c.model) << c.text;
        EXPECT_EQ(version, 0u) << c.text;
        EXPECT_EQ(build, 0) << c.text;
    }
    TRdModel model = TRdModel::rmQ5Base;
    int32_t sn = 5;
    uint32_t version = 5;
    TDateTime build = 5;
    // Without a serial number line the text is refused. The serial number is already -1 by then,
    // but model and version keep their old values.
    EXPECT_FALSE(ParseRdInfo(QStringLiteral("Software version: 1\r"), model, sn, version, build));
    EXPECT_EQ(sn, -1);
    EXPECT_EQ(model, TRdModel::rmQ5Base);
    EXPECT_EQ(version, 5u);
}

TEST(RdInfo, ModelCodesAndCompleteness)
{
    EXPECT_EQ(RdModelByCode(0x302), TRdModel::rmQ5Ehr);
    EXPECT_EQ(RdModelByCode(0x802), TRdModel::rmOstrelV);
    EXPECT_EQ(RdModelByCode(0xFFFF), TRdModel::rmOstrelV);
    EXPECT_EQ(RdModelByCode(0x20498), TRdModel::rmQ5UsbMFI);
    EXPECT_EQ(RdModelByCode(0x304), TRdModel::rmModelUndef);

    // The text counts as complete when a Build line has its carriage return, or when "Software
    // version" stands behind a carriage return. A finished serial number line alone is not enough.
    const auto received = [](const char* s) { return RdInfoReceived(TByteBuffer(QByteArray(s))); };
    EXPECT_FALSE(received("Build Dec 1 2020"));
    EXPECT_TRUE(received("\rSoftware version: 1"));
    EXPECT_TRUE(received("Build\r"));
    EXPECT_FALSE(received("S/N:1\r"));
    EXPECT_FALSE(RdInfoReceived(nullptr, 0));
    EXPECT_EQ(RdSpeeds[0], 9600u);
    EXPECT_EQ(RdSpeeds[5], 230400u);
}

// The byte order depends on the kind of card, and for some kinds on the reader model or firmware
// version as well. Decimal numbers behind the bracket are stored low byte first: 345 is 0x0159 and
// becomes 59 01, followed by 12 as 0C.
TEST(RdCardText, NumbersByKind)
{
    struct Case
    {
        const char* line;
        TRdModel model;
        uint32_t version;
        bool zi100;
        TCardType type;
        const char* bytes;
    };
    // Dallas numbers are reversed and padded with zeros to six bytes; with 4C in front the closing
    // 01 is left out, with 4D it stays and comes first. HID digits keep their order from version
    // 106 on and are reversed at 105, always filling four bytes. A seven-byte Mifare number has
    // its last three bytes moved to the front, except on rmQ5UsbMFI. A subtype word such as "ul"
    // wins over the pair in parentheses; with neither the type is cCardUndef, yet the line is
    // accepted.
    const Case cases[] = {
        {"em-marine[0AB3] 12,345", TRdModel::rmQ5Usb, 0, false, TCardType::cEmMarine, "59 01 0C B3 0A"},
        {"em-marine[B3] 12,345", TRdModel::rmQ5Usb, 0, false, TCardType::cEmMarine, "59 01 0C B3 00"},
        {"came433[00] 1,2", TRdModel::rmQ5Usb, 0, false, TCardType::cCame433, "02 00 01"},
        {"cod433[1234] 5,678", TRdModel::rmQ5Usb, 0, false, TCardType::cCod433, "A6 02 05 34"},
        {"cod433[1234] 5,678", TRdModel::rmQ5Usb, 0, true, TCardType::cCod433, "A6 02 45 70"},
        // This reader exchanges the button codes itself (odd major version): with the setting on, nothing is done.
        {"cod433[1234] 5,678", TRdModel::rmQ5Ehr, 3, true, TCardType::cCod433, "A6 02 05 34"},
        {"cod433[1234] 5,678", TRdModel::rmQ5Ehr, 3, false, TCardType::cCod433, "A6 02 45 70"},
        {"cod433 fix[1234ABCD]", TRdModel::rmOstrelV, 9, false, TCardType::cCod433Fix, "FF FF FF CA"},
        {"dallas[4C11223344556601]", TRdModel::rmQ5Usb, 0, false, TCardType::cDallas, "66 55 44 33 22 11"},
        {"dallas[4D11223344556601]", TRdModel::rmQ5Usb, 0, false, TCardType::cDallas, "01 66 55 44 33 22"},
        {"dallas[112233]", TRdModel::rmQ5Usb, 0, false, TCardType::cDallas, "33 22 11 00 00 00"},
        {"hid[0A0B0C] 1,258", TRdModel::rmQ5Usb, 106, false, TCardType::cHID, "02 01 0A 0B 0C 00"},
        {"hid[0A0B0C] 1,258", TRdModel::rmQ5Usb, 105, false, TCardType::cHID, "02 01 0C 0B 0A 00"},
        {"hid[0102030405060708] 1,258", TRdModel::rmQ5Usb, 106, false, TCardType::cHID, "02 01 01 02 03 04"},
        {"icode[E004010203040506]", TRdModel::rmQ5Usb, 0, false, TCardType::cICode, "06 05 04 03 02 01 04 E0"},
        {"mifare[04112233445566] (44,08)", TRdModel::rmQ5Usb, 0, false, TCardType::cMifare1K,
         "44 55 66 04 11 22 33"},
        {"mifare[04112233445566] (44,08)", TRdModel::rmQ5UsbMFI, 0, false, TCardType::cMifare1K,
         "04 11 22 33 44 55 66"},
        {"Mifare[A1B2C3D4]  4K", TRdModel::rmQ5Usb, 0, false, TCardType::cMifare4K, "A1 B2 C3 D4"},
        {"mifare[A1B2C3D4] ul (44,08)", TRdModel::rmQ5Usb, 0, false, TCardType::cMifareUL, "A1 B2 C3 D4"},
        {"mifare[A1B2C3D4]", TRdModel::rmQ5Usb, 0, false, TCardType::cCardUndef, "A1 B2 C3 D4"},
    };
    for (const Case& c : cases) {
        // No row expects cTemic, so a type the parser didn't set fails the comparison.
        TCardType type = TCardType::cTemic;
        TCardNum num;
        ASSERT_TRUE(ParseRdCardText(QByteArray(c.line), c.model, c.version, c.zi100, type, num)) << c.line;
        EXPECT_EQ(type, c.type) << c.line;
        EXPECT_TRUE(SameBytes(Hex(c.bytes), Bytes(num))) << c.line;
    }
}

TEST(RdCardText, ZeroByteEndsTheLine)
{
    TCardType type = TCardType::cTemic;
    TCardNum num;
    // The explicit length keeps the bytes behind the zero in the array; without it the constructor
    // would stop at the zero and the test would prove nothing.
    ASSERT_TRUE(ParseRdCardText(QByteArray("Mifare[A1B2]\0 1k", 17), TRdModel::rmQ5Usb, 0, false, type, num));
    EXPECT_EQ(type, TCardType::cCardUndef); // the subtype word lies behind the zero
    EXPECT_TRUE(SameBytes(Hex("A1 B2"), Bytes(num)));
    EXPECT_FALSE(ParseRdCardText(QByteArray("icode\0[A1B2]", 12), TRdModel::rmQ5Usb, 0, false, type, num));
}

// Covers a missing or unclosed bracket, an unknown or absent kind, digits that are empty, too many
// or not hexadecimal, and missing decimal numbers. The parser may write the number only once the
// whole line has proved good, so the preset 77 has to survive.
TEST(RdCardText, RefusedLinesLeaveTheNumber)
{
    for (const char* line : {"em-marine", "foo[12]", "em-marine[0AB3 12,345", "icode[00112233445566778]",
                             "icode[zz]", "icode[]", "em-marine[0AB3]", "came433[00] 1", "hid[01]", "[01]"}) {
        const TCard r = ParseCard(line);
        EXPECT_FALSE(r.fOk) << line;
        EXPECT_TRUE(SameBytes(Hex("77"), Bytes(r.num))) << line;
    }
    // The type is known before the number fails.
    EXPECT_EQ(ParseCard("em-marine[0AB3]").nType, TCardType::cEmMarine);
    EXPECT_EQ(ParseCard("foo[12]").nType, TCardType::cTemic);
}

TEST(RdCardText, MifareTypeFromAtqaAndSak)
{
    struct Case
    {
        uint16_t atqa;
        uint8_t sak;
        TCardType type;
    };
    // SAK 0x20 doesn't decide the type by itself: the rows for it differ only in ATQA and give
    // four different types. A SAK outside the table, such as 0x0A, gives cCardUndef.
    const Case cases[] = {
        {0x0044, 0x0A, TCardType::cCardUndef},   {0x0004, 0x08, TCardType::cMifare1K},
        {0x0004, 0x09, TCardType::cMifareMini},  {0x0004, 0x28, TCardType::cSMXMifare1K},
        {0x0002, 0x18, TCardType::cMifare4K},    {0x0002, 0x19, TCardType::cMifare2K},
        {0x0002, 0x38, TCardType::cSMXMifare4K}, {0x0002, 0x10, TCardType::cMifarePlus2K},
        {0x0002, 0x11, TCardType::cMifarePlus4K}, {0x0044, 0x00, TCardType::cMifareUL},
        {0x0042, 0x20, TCardType::cMifarePlus4K}, {0x0044, 0x20, TCardType::cMifarePlus2K},
        {0x0344, 0x20, TCardType::cMifareDesfire}, {0x0048, 0x20, TCardType::cMifarePlus},
    };
    // The cast makes the SAK print as a number; a uint8_t would be written as a character.
    for (const Case& c : cases)
        EXPECT_EQ(MifCardTypeBySak(c.atqa, c.sak), c.type) << std::hex << c.atqa << " " << int(c.sak);
}

TEST(MifFrames, RequestAndReplies)
{
    QByteArray frame;
    // After the start byte 02 come the id, the length of the whole frame, the command and the
    // data. The sum covers everything before it and goes low byte first: 02 + 01 + 08 + 10 + AA +
    // BB = 0x0180, so 80 01.
    EncodeMifFrame(1, 0x10, U(Hex("AA BB")), 2, frame);
    EXPECT_TRUE(SameBytes(Hex("02 01 08 10 AA BB 80 01"), frame));
    EncodeMifFrame(0xFF, 0x23, nullptr, 0, frame);
    EXPECT_TRUE(SameBytes(Hex("02 FF 06 23 2A 01"), frame));

    uint8_t id = 0, status = 0x99;
    QByteArray data;
    // 02 05 09 22 55 01 02 + sum 0x8A 0x00
    EXPECT_EQ(DecodeMif(Hex("02 05 09 22 55 01 02 8A 00"), id, status, data), TFrameStatus::frOk);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(status, 0x55);
    EXPECT_TRUE(SameBytes(Hex("01 02"), data));

    // Six bytes hold no status: the variable keeps its value.
    status = 0x99;
    EXPECT_EQ(DecodeMif(Hex("02 07 06 22 31 00"), id, status, data), TFrameStatus::frOk);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(status, 0x99);
    EXPECT_TRUE(data.isEmpty());
}

TEST(MifFrames, ChecksOnReplies)
{
    uint8_t id = 0, status = 0;
    QByteArray data;
    // The field-reset reply is taken without its sum, any other is not.
    EXPECT_EQ(DecodeMif(Hex("02 05 07 23 55 00 00"), id, status, data), TFrameStatus::frOk);
    EXPECT_EQ(DecodeMif(Hex("02 05 07 22 55 00 00"), id, status, data), TFrameStatus::frBadChecksum);
    struct Case
    {
        const char* bytes;
        TFrameStatus status;
    };
    // A wrong first byte is malformed even in a frame that is too short or has a correct sum, so
    // waiting for more bytes can't repair it. A length of 9 with eight bytes present waits; with
    // ten bytes, or a length of 0, the frame is malformed.
    const Case cases[] = {
        {"", TFrameStatus::frNeedMore},
        {"02 05 09", TFrameStatus::frNeedMore},
        {"03 05 09", TFrameStatus::frMalformed},
        {"03 05 06 22 30 00", TFrameStatus::frMalformed},
        // The length byte promises more than arrived: nothing past the given bytes is read.
        {"02 05 09 22 55 01 02 8A", TFrameStatus::frNeedMore},
        {"02 05 FF 22 55 01 02 8A", TFrameStatus::frNeedMore},
        {"02 05 09 22 55 01 02 8A 00 02", TFrameStatus::frMalformed},
        {"02 05 00 22 55 01 02 8A 00", TFrameStatus::frMalformed},
    };
    for (const Case& c : cases) {
        // The marker shows that data is emptied on failure too, so old data can't pass for a
        // reply.
        data = "x";
        EXPECT_EQ(DecodeMif(Hex(c.bytes), id, status, data), c.status) << c.bytes;
        EXPECT_TRUE(data.isEmpty()) << c.bytes;
    }
}

// These escapes are not the Korvo ones: C0 becomes DB 01 here, not DB DC. When reading, DB with an
// unknown second byte is dropped together with that byte, and a lone DB at the end is dropped. So
// DB DB 01 22 gives 01 22: the first two bytes go as a pair, and 01 is then an ordinary byte.
TEST(Rf73Frames, EscapesBothWays)
{
    QByteArray out;
    Rf73Escape(U(Hex("C0 DB")), 2, out);
    EXPECT_TRUE(SameBytes(Hex("DB 01 DB DD"), out));

    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"DB 05", ""}, {"DB 01 DB DD", "C0 DB"}, {"11 DB", "11"}, {"DB DB 01 22", "01 22"}, {"DC 01", "DC 01"},
    };
    for (const Case& c : cases) {
        out = "x";
        Rf73Unescape(U(Hex(c.in)), int32_t(Hex(c.in).size()), out);
        EXPECT_TRUE(SameBytes(Hex("78") + Hex(c.out), out)) << c.in; // appended to what was there
    }
}

TEST(Rf73Frames, RequestAndReplies)
{
    QByteArray frame;
    // The check makes all bytes before the end byte sum to zero, with no seed: 61 + 0B + 64 + 03 =
    // D3, so 2D.
    EncodeRf73Frame(0x61, U(Hex("0B 64 03")), 3, frame);
    EXPECT_TRUE(SameBytes(Hex("61 0B 64 03 2D C0"), frame));
    // A check byte of C0 is escaped too.
    EncodeRf73Frame(0x40, U(Hex("00")), 1, frame);
    EXPECT_TRUE(SameBytes(Hex("40 00 DB 01 C0"), frame));

    uint8_t cmd = 0;
    bool ack = false;
    QByteArray data;
    // The second byte is the answer: AA sets the flag, 55 in the next reply clears it.
    EXPECT_EQ(DecodeRf73(Hex("61 AA 01 02 F2 C0"), cmd, ack, data), TFrameStatus::frOk);
    EXPECT_EQ(cmd, 0x61);
    EXPECT_TRUE(ack);
    EXPECT_TRUE(SameBytes(Hex("01 02"), data));

    EXPECT_EQ(DecodeRf73(Hex("02 55 A9 C0"), cmd, ack, data), TFrameStatus::frOk);
    EXPECT_EQ(cmd, 0x02);
    EXPECT_FALSE(ack);
    EXPECT_TRUE(data.isEmpty());

    // Escaped data are read unescaped; the sum is taken over the bytes as received.
    EXPECT_EQ(DecodeRf73(Hex("61 AA DB 01 19 C0"), cmd, ack, data), TFrameStatus::frOk);
    EXPECT_TRUE(SameBytes(Hex("C0"), data));

    struct Case
    {
        const char* bytes;
        TFrameStatus status;
    };
    // In the first row the check is one too high. Without C0 at the end the frame is only
    // unfinished, even if its sum is right. 00 00 sums to zero but has no room for command, answer
    // and check.
    const Case cases[] = {
        {"61 AA 01 02 F3 C0", TFrameStatus::frBadChecksum},
        {"", TFrameStatus::frNeedMore},
        {"61 AA 01 02 F2", TFrameStatus::frNeedMore},
        {"00 00 C0", TFrameStatus::frMalformed},
        {"DB 25 00 C0", TFrameStatus::frMalformed}, // sums to 0 but unescapes to a single byte
    };
    for (const Case& c : cases) {
        data = "x";
        EXPECT_EQ(DecodeRf73(Hex(c.bytes), cmd, ack, data), c.status) << c.bytes;
        EXPECT_TRUE(data.isEmpty()) << c.bytes;
    }
}

// Each proper prefix, the empty one included, has to ask for more instead of being rejected, or a
// reply arriving in pieces would be lost. The data contain C0 and DB on purpose: a MIF frame is
// measured by its length byte, while in an RF73 frame escaping leaves the final C0 as the only
// one.
TEST(DeskReaderFrames, EveryCutFrameIsIncomplete)
{
    QByteArray mif;
    EncodeMifFrame(9, 0x31, U(Hex("55 02 C0 DB 00")), 5, mif);
    QByteArray rf73;
    EncodeRf73Frame(0x61, U(Hex("AA C0 DB 01")), 4, rf73);
    for (qsizetype n = 0; n < mif.size(); ++n) {
        uint8_t id = 0, status = 0;
        QByteArray data;
        EXPECT_EQ(DecodeMifFrame(U(mif), int32_t(n), id, status, data), TFrameStatus::frNeedMore) << n;
    }
    for (qsizetype n = 0; n < rf73.size(); ++n) {
        uint8_t cmd = 0;
        bool ack = false;
        QByteArray data;
        EXPECT_EQ(DecodeRf73Frame(U(rf73), int32_t(n), cmd, ack, data), TFrameStatus::frNeedMore) << n;
    }
}
