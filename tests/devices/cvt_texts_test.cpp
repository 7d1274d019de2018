/*
 * Feeds fixed texts to the functions that read converter, UDP and proxy answers and compares the
 * typed fields that come out, with no device involved. The info text tests mostly go through one
 * helper that collects the parser's many outputs in a struct; the others call their function
 * directly. Two output rules are pinned down: the info text parser overwrites its outputs with
 * defaults even when it fails, while the proxy reply and build date parsers leave the caller's
 * value alone on failure. No test depends on another, but within a test the same variables are
 * often reused, so a later call must also replace what an earlier one left.
 */
#include "devices/uCvtTexts.h"
#include "foundation/uDateTime.h"

#include <gtest/gtest.h>

namespace {

// The starting values of the outputs differ from the parser's own defaults (-1, 0 or Undef), so a
// field that the parser forgets to reset shows up as a 7 or a real model instead of passing
// unnoticed.
struct TInfo
{
    bool fOk = false;
    TCvtModel nModel = TCvtModel::CvtModelQ814;
    int32_t nSn = 7;
    uint32_t nVersion = 7;
    TDateTime dtBuild = 7;
    TCvtMode nMode = TCvtMode::CvtModeTest;
    int32_t nInfoPos = -7;
    int64_t nKey = 7;
};

TInfo ParseInfo(const QString& AText)
{
    TInfo r;
    r.fOk = ParseCvtInfoText(AText, r.nModel, r.nSn, r.nVersion, r.dtBuild, r.nMode, &r.nInfoPos, &r.nKey);
    return r;
}

} // namespace

TEST(CvtInfoText, ThreeLinesOfAConverterInAdvancedMode)
{
    const TInfo r = ParseInfo(QStringLiteral("Q814-Vosk S/N:12345\r\nVersion 1.2 build 17 Dec 14 2026 08:39:05\r\n"
                                             "Current mode Advanced\r\n"));
    ASSERT_TRUE(r.fOk);
    EXPECT_EQ(r.nModel, TCvtModel::CvtModelQ814Vosk);
    EXPECT_EQ(r.nSn, 12345);
    // The major number sits in the low byte and the minor in the next one: "1.2" gives 1 + (2 <<
    // 8) = 0x0201.
    EXPECT_EQ(r.nVersion, 0x0201u);
    EXPECT_DOUBLE_EQ(r.dtBuild, EncodeDateTime(2026, 12, 14, 8, 39, 5, 0));
    EXPECT_EQ(r.nMode, TCvtMode::CvtModeAdvanced);
    EXPECT_EQ(r.nInfoPos, 0);
    EXPECT_EQ(r.nKey, -1);
}

TEST(CvtInfoText, ModelNameForms)
{
    struct Case
    {
        const char* text;
        TCvtModel model;
    };
    // The model name is what stands between the start of its line, or the \x02HJ prefix, and the
    // S/N tag. A name that is not known still counts as a successful parse with an undefined
    // model, because the serial number was found.
    const Case cases[] = {
        {"Q814-Vosk converter S/N:1", TCvtModel::CvtModelQ814Vosk},
        {"Q S/N:1", TCvtModel::CvtModelUndef},
        {"S/N:1", TCvtModel::CvtModelUndef},
        {"Ostrel-II WiFi S/N:1", TCvtModel::CvtModelOstrel2WiFi},
        {"q814-vosk S/N:1", TCvtModel::CvtModelUndef}, // case counts
        {"junk\nQ7T-WEB S/N:1", TCvtModel::CvtModelQ7tWeb},
        {"\x02HJ\r\nQ-7T WEB mini S/N:1", TCvtModel::CvtModelQ7tWebMini},
        {"\x02HJQ814-IP S/N:1", TCvtModel::CvtModelQ814IP},
    };
    for (const Case& c : cases) {
        const TInfo r = ParseInfo(QString::fromLatin1(c.text));
        EXPECT_TRUE(r.fOk) << c.text;
        EXPECT_EQ(r.nModel, c.model) << c.text;
        EXPECT_EQ(r.nSn, 1) << c.text;
    }
    // The position is where the model name begins: \x02, H and J fill indexes 0 to 2, and "junk"
    // with its line feed fills 0 to 4.
    EXPECT_EQ(ParseInfo(QStringLiteral("\x02HJQ814-IP S/N:1")).nInfoPos, 3);
    EXPECT_EQ(ParseInfo(QStringLiteral("junk\nQ7T-WEB S/N:1")).nInfoPos, 5);
}

TEST(CvtInfoText, ProxyLineCarriesTheKeyAndPointsToTheConverterLine)
{
    const QString text = QStringLiteral("S/N:77,Mode:Proxy,1A2B3C4D5E\r\nQ7T-WEB S/N:4321\r\nVersion 3.1\r\n"
                                        "Current mode Normal\r\n");
    const TInfo r = ParseInfo(text);
    ASSERT_TRUE(r.fOk);
    EXPECT_EQ(r.nSn, 77); // the proxy's number comes first and stays
    // The key is read as hexadecimal; its ten digits need more than 32 bits, hence the 64-bit
    // field.
    EXPECT_EQ(r.nKey, 0x1A2B3C4D5ELL);
    EXPECT_EQ(r.nModel, TCvtModel::CvtModelQ7tWeb);
    EXPECT_EQ(r.nInfoPos, text.indexOf(QStringLiteral("Q7T")));
    EXPECT_EQ(r.nVersion, 0x0103u);
    EXPECT_EQ(r.dtBuild, 0);
    EXPECT_EQ(r.nMode, TCvtMode::CvtModeNormal);

    // Without a key the serial number comes from the converter's own line.
    const TInfo r2 = ParseInfo(QStringLiteral("S/N:,Mode:Proxy\r\nQ814-WEB S/N:99\r\n"));
    ASSERT_TRUE(r2.fOk);
    EXPECT_EQ(r2.nSn, 99);
    EXPECT_EQ(r2.nKey, -1);
    EXPECT_EQ(r2.nModel, TCvtModel::CvtModelQ814Web);
}

TEST(CvtInfoText, AuthorisationKeyIsMaskedForTheLog)
{
    // The mask has one asterisk per key digit, so the text keeps its length, and it works the same
    // when the text ends right after the key.
    const std::pair<const char*, const char*> aCases[] = {
        {"S/N:77,Mode:Proxy,1A2B3C4D5E\r\nQ7T-WEB S/N:4321\r\n", "S/N:77,Mode:Proxy,**********\r\nQ7T-WEB S/N:4321\r\n"},
        {"S/N:77,Mode:Proxy,1A2B", "S/N:77,Mode:Proxy,****"},
        // No key on the proxy's line: a comma further on is not part of it.
        {"S/N:,Mode:Proxy\r\nA, B S/N:9\r\n", "S/N:,Mode:Proxy\r\nA, B S/N:9\r\n"},
        {"Q814-IP S/N:12345\r\nVersion 1.2\r\n", "Q814-IP S/N:12345\r\nVersion 1.2\r\n"},
    };
    for (const auto& [sIn, sOut] : aCases)
        EXPECT_EQ(MaskCvtInfoAuthKey(QByteArray(sIn)), QByteArray(sOut)) << sIn;
}

TEST(CvtInfoText, FailuresKeepTheDefaults)
{
    struct Case
    {
        const char* text;
        int32_t sn; // a proxy's own number is read before the second tag is missed
    };
    // A comma after the first number marks a proxy line, which must be followed by a second S/N
    // tag. The last two texts lack it, so they fail with 77 and 12 already stored; the first two
    // have no S/N tag at all and give -1.
    const Case cases[] = {{"", -1}, {"Q814-Vosk SN:1", -1}, {"S/N:77,Mode:x,FF\r\nno second tag", 77}, {"S/N:12,", 12}};
    for (const Case& c : cases) {
        const TInfo r = ParseInfo(QString::fromLatin1(c.text));
        EXPECT_FALSE(r.fOk) << c.text;
        EXPECT_EQ(r.nSn, c.sn) << c.text;
        EXPECT_EQ(r.nModel, TCvtModel::CvtModelUndef) << c.text;
        EXPECT_EQ(r.nVersion, 0u) << c.text;
        EXPECT_EQ(r.dtBuild, 0) << c.text;
        EXPECT_EQ(r.nMode, TCvtMode::CvtModeUndef) << c.text;
    }
}

TEST(CvtInfoText, FieldsThatDoNotReadKeepTheirDefaults)
{
    // A field that cannot be read does not fail the whole text. The number exceeds the int32_t
    // maximum of 2147483647, "12x" is followed by no date, and the mode name is unknown.
    const TInfo r = ParseInfo(QStringLiteral("Q814-Vosk S/N:99999999999 build 12x\rCurrent mode ??Strange\r"));
    ASSERT_TRUE(r.fOk);
    EXPECT_EQ(r.nSn, -1); // too big for a serial number
    EXPECT_EQ(r.dtBuild, 0);
    EXPECT_EQ(r.nMode, TCvtMode::CvtModeUndef);

    // The day may be padded with a second blank, and a number with a colon before the mode name is
    // skipped.
    const TInfo r2 = ParseInfo(QStringLiteral("Q814-Vosk S/N:5 build Jan  2 2020 01:02:03\rCurrent mode 1:Test"));
    EXPECT_DOUBLE_EQ(r2.dtBuild, EncodeDateTime(2020, 1, 2, 1, 2, 3, 0));
    EXPECT_EQ(r2.nMode, TCvtMode::CvtModeTest);
}

TEST(CvtInfoText, CompleteOnlyWithACarriageReturnAfterTheModeTag)
{
    const auto complete = [](const char* s) { return CvtInfoTextComplete(TByteBuffer(QByteArray(s))); };
    EXPECT_FALSE(complete(""));
    EXPECT_FALSE(complete("S/N:1\rVersion 1\r"));
    // A carriage return ahead of the mode tag does not count; one has to come after it, though the
    // mode name itself may be missing.
    EXPECT_FALSE(complete("\rCurrent mode Normal"));
    EXPECT_TRUE(complete("Current mode\r"));
    EXPECT_TRUE(complete("x\rCurrent mode Accept\r\n"));
    EXPECT_FALSE(CvtInfoTextComplete(nullptr, 0));
}

TEST(CvtNames, FullShortAndModeNames)
{
    EXPECT_EQ(CvtModelFromName(QStringLiteral("Ostrel VI NFC WiFi")), TCvtModel::CvtModelOstrel6NfcWiFi);
    // Names are compared whole: a trailing blank or a different letter case finds nothing. Full
    // and short names are also looked up separately, so a full name given as a short one is
    // undefined.
    EXPECT_EQ(CvtModelFromName(QStringLiteral("Q7T-WEB ")), TCvtModel::CvtModelUndef);
    EXPECT_EQ(CvtModelFromName(QString()), TCvtModel::CvtModelUndef);
    EXPECT_EQ(CvtModelFromShortName(QStringLiteral("O_VI_NFC_WF")), TCvtModel::CvtModelOstrel6NfcWiFi);
    EXPECT_EQ(CvtModelFromShortName(QStringLiteral("Q814IP")), TCvtModel::CvtModelQ814IP);
    EXPECT_EQ(CvtModelFromShortName(QStringLiteral("Q814-Vosk")), TCvtModel::CvtModelUndef);
    EXPECT_EQ(CvtModelFromShortName(QString()), TCvtModel::CvtModelUndef);
    EXPECT_EQ(CvtModeFromName(QStringLiteral("Accept")), TCvtMode::CvtModeAccept);
    EXPECT_EQ(CvtModeFromName(QStringLiteral("normal")), TCvtMode::CvtModeUndef);
}

TEST(UdpCvtAnswer, FieldsAfterTheSerialNumber)
{
    TCvtModel model;
    int32_t sn;
    uint32_t version;
    // Starting at 9 shows that a port absent from the answer is set to 0 rather than left as it
    // was.
    uint16_t port1 = 9, port2 = 9;
    QString conn1, conn2;
    int32_t lock;
    ASSERT_TRUE(ParseUdpCvtAnswer(QStringLiteral("Q7T-WEB-SW:3.1 SN123 L1_Port:1000 Lock:1"), model, sn, version,
                                  port1, port2, conn1, conn2, lock));
    EXPECT_EQ(model, TCvtModel::CvtModelQ7tWeb);
    EXPECT_EQ(sn, 123);
    EXPECT_EQ(version, 0x0103u);
    EXPECT_EQ(port1, 1000);
    EXPECT_EQ(port2, 0);
    EXPECT_EQ(lock, 1);

    // Fields may come in any order, with unknown words between them. A value runs up to the next
    // blank, so a colon inside it is kept. 70000 is above 65535 and "$10" is not decimal, so both
    // ports become 0, replacing the 1000 from the first call.
    ASSERT_TRUE(ParseUdpCvtAnswer(QStringLiteral("O_II_WF-SW:2 SN7  L2_Port:70000 L1_Conn:10.0.0.1:25 "
                                                 "L2_Conn:none junk Other:1 Lock:-1 L1_Port:$10"),
                                  model, sn, version, port1, port2, conn1, conn2, lock));
    EXPECT_EQ(model, TCvtModel::CvtModelOstrel2WiFi);
    EXPECT_EQ(port1, 0);
    EXPECT_EQ(port2, 0); // not port numbers
    EXPECT_EQ(conn1, QStringLiteral("10.0.0.1:25"));
    EXPECT_EQ(conn2, QStringLiteral("none"));
    EXPECT_EQ(lock, -1);
}

TEST(UdpCvtAnswer, ModelNameLookedUpAgainWithoutItsTail)
{
    TCvtModel model;
    int32_t sn;
    uint32_t version;
    uint16_t port1, port2;
    QString conn1, conn2;
    int32_t lock;
    // The tail is cut at the first dash: "Q7T-WEB-X" is retried as "Q7T", not as "Q7T-WEB", which
    // would have been found. "Q814IP-2" below becomes "Q814IP" and matches.
    ASSERT_TRUE(ParseUdpCvtAnswer(QStringLiteral("Q7T-WEB-X-SW:1 SN5 "), model, sn, version, port1, port2, conn1,
                                  conn2, lock));
    EXPECT_EQ(model, TCvtModel::CvtModelUndef); // "Q7T" is no short name
    ASSERT_TRUE(ParseUdpCvtAnswer(QStringLiteral("Q814IP-2-SW:1 SN5 "), model, sn, version, port1, port2, conn1,
                                  conn2, lock));
    EXPECT_EQ(model, TCvtModel::CvtModelQ814IP);
    // An empty model name and an empty number are still accepted; the number then reads as -1, as
    // does the negative one below.
    ASSERT_TRUE(ParseUdpCvtAnswer(QStringLiteral("-SW:1 SN "), model, sn, version, port1, port2, conn1, conn2,
                                  lock));
    EXPECT_EQ(model, TCvtModel::CvtModelUndef);
    EXPECT_EQ(sn, -1);
    ASSERT_TRUE(ParseUdpCvtAnswer(QStringLiteral("Q7T_WF-SW:1 SN-5 "), model, sn, version, port1, port2, conn1, conn2,
                                  lock));
    EXPECT_EQ(model, TCvtModel::CvtModelQ7tWiFi);
    EXPECT_EQ(sn, -1);

    // These lack, in turn, the -SW: tag, the SN tag, and the blank that must close the serial
    // number.
    for (const char* text : {"Q7T-WEB SN5 ", "Q7T-WEB-SW:1", "Q7T-WEB-SW:1 SN5"})
        EXPECT_FALSE(ParseUdpCvtAnswer(QString::fromLatin1(text), model, sn, version, port1, port2, conn1, conn2,
                                       lock))
            << text;
}

TEST(ProxyAnswers, SerialNumberList)
{
    // Filled beforehand to show that the list is emptied even when the answer is refused.
    std::vector<uint32_t> list{1, 2};
    EXPECT_FALSE(ParseProxySnList(QStringLiteral("SNLIST"), list));
    EXPECT_TRUE(list.empty());
    // Entries are hexadecimal and must fit 32 bits. "zz", "-1" and 100000000 (2 to the power 32)
    // are dropped without failing the answer, and the rest keep their order.
    ASSERT_TRUE(ParseProxySnList(QStringLiteral("LIST 1A2B zz FFFFFFFF  -1 100000000 0"), list));
    EXPECT_EQ(list, (std::vector<uint32_t>{0x1A2B, 0xFFFFFFFF, 0}));
    ASSERT_TRUE(ParseProxySnList(QStringLiteral("LIST "), list));
    EXPECT_TRUE(list.empty());
}

TEST(ProxyAnswers, ConnectionReplyIsComparedExactly)
{
    HRESULT r = 12345;
    EXPECT_TRUE(ParseProxyConnReply("OK", r));
    EXPECT_EQ(r, S_OK);
    EXPECT_TRUE(ParseProxyConnReply("BUSY", r));
    EXPECT_EQ(r, ZR_E_PORTACCESSDENIED);
    EXPECT_TRUE(ParseProxyConnReply("NONE", r));
    EXPECT_EQ(r, ZR_E_PORTNOTFOUND);
    // Set again because the calls above changed it; a reply that is not recognised must leave the
    // caller's result untouched.
    r = 12345;
    for (const char* s : {"busy", "OK\r", "", "NONE "})
        EXPECT_FALSE(ParseProxyConnReply(s, r)) << s;
    EXPECT_EQ(r, 12345);
}

TEST(CtrBuildDate, DateAfterBuild)
{
    TDateTime dt = 5;
    EXPECT_TRUE(ParseCtrBuildDate(QStringLiteral("Q7T v2 build 3: Mar  9 2021 10:11:12\rmore"), dt));
    EXPECT_DOUBLE_EQ(dt, EncodeDateTime(2021, 3, 9, 10, 11, 12, 0));
    dt = 5;
    // The value is checked once after the loop, which is enough: a write by any of the four
    // failing texts would still be visible there.
    for (const char* s : {"no date", "build 123", "build ", "build Xyz 1 2020 00:00:00"})
        EXPECT_FALSE(ParseCtrBuildDate(QString::fromLatin1(s), dt)) << s;
    EXPECT_EQ(dt, 5);
}
