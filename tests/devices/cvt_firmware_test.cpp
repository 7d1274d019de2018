// Firmware updates through the converter thread against the device emulator on a pseudo-terminal
// or a loopback TCP port: a controller in boot mode takes the payload block by block and its info
// line, a converter's serial bootloader takes its blocks and final section, a network converter in
// advanced mode takes numbered blocks on its own channel and is connected again after its restart;
// every request outside the image is refused before anything of it is sent, and an update cut off
// in the middle reports failure.

#include "CvtThreadTestUtil.h"
#include "support/LittleEndian.h"

#include <QRandomGenerator>

namespace {

constexpr uint32_t kCtrSerial = 0x1234;

QByteArray RandomBytes(int ACount, quint32 ASeed)
{
    QRandomGenerator g(ASeed);
    QByteArray r(ACount, '\0');
    for (char& c : r)
        c = char(g.bounded(256));
    return r;
}

// A controller image: some leading bytes, then the payload of ALen bytes whose last 4 hold ALen.
QByteArray CtrImage(int ALen, QByteArray* VPayload = nullptr)
{
    QByteArray aPayload = RandomBytes(ALen, 7);
    PutLE32(aPayload, ALen - 4, uint32_t(ALen));
    if (VPayload != nullptr)
        *VPayload = aPayload;
    return RandomBytes(37, 8) + aPayload;
}

class CvtFirmware : public ::testing::Test
{
protected:
    void Start(const QString& AFamily, const QStringList& AArgs, bool ATcp = false)
    {
        m_sDump = m_oDir.filePath(QStringLiteral("received.bin"));
        TCvtRig::TOptions o;
        o.sFamily = AFamily;
        o.fTcp = ATcp;
        o.aArgs = AArgs + QStringList{QStringLiteral("--fw-dump"), m_sDump};
        ASSERT_NO_FATAL_FAILURE(m_oRig.Prepare(o));
        m_oRig.Run();
        ASSERT_TRUE(m_oRig.WaitConnected()) << m_oRig.m_oEmu.Log().toStdString();
    }

    TCvtCmd* AddUpdate(uint8_t AKind, const QByteArray& AImage, const QByteArray& AInfoLine = {})
    {
        auto oCmd = std::make_unique<TCvtCmd>();
        oCmd->m_nCmdKind = AKind;
        oCmd->m_oArgs = TCtrFirmwareArgs{MakeCtrId(0x24, kCtrSerial, 3), AInfoLine};
        oCmd->m_aData = AImage;
        TCvtCmd* p = oCmd.get();
        m_oRig.Cvt().AddCmd(std::move(oCmd));
        return p;
    }

    QByteArray Received() const
    {
        QFile f(m_sDump);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_oDir;
    QString m_sDump;
    TCvtRig m_oRig;
};

} // namespace

TEST_F(CvtFirmware, ControllerTakesThePayloadAndTheInfoLineThenRunsTheNewFirmware)
{
    QByteArray aPayload;
    const QByteArray aImage = CtrImage(300, &aPayload);
    // Busy answers before the blocks never use up the failure budget.
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("portan"), {QStringLiteral("--fw-payload"), QStringLiteral("300"),
                                                             QStringLiteral("--fw-busy"), QStringLiteral("5")}));
    TCvtCmd* p = AddUpdate(CvtCmdKind::UpdateCtrFw, aImage, "Q7T v4.1");
    auto o = m_oRig.Take(p);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Status(), S_OK) << ReturnCodeToText(o->Status()).toStdString() << m_oRig.m_oEmu.Log().toStdString();
    EXPECT_EQ(Received(), aPayload + "|Q7T v4.1");
    EXPECT_EQ(o->m_nTotal.load(), 302);
    EXPECT_EQ(o->m_nCurrent.load(), 302);
}

struct TCtrFailCase
{
    const char* sName;
    QStringList aEmuArgs;
    int nImageLen; // 0: the image below
    QByteArray aImage;
    HRESULT nResult;
    bool fBooted; // whether the controller got as far as boot mode
};

class CvtFirmwareCtrFails : public CvtFirmware, public ::testing::WithParamInterface<TCtrFailCase>
{
};

TEST_P(CvtFirmwareCtrFails, EndsWithTheCodeAndSendsNothingOutsideTheImage)
{
    const TCtrFailCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("portan"), c.aEmuArgs));
    const QByteArray aImage = c.nImageLen > 0 ? CtrImage(c.nImageLen) : c.aImage;
    auto o = m_oRig.Take(AddUpdate(CvtCmdKind::UpdateCtrFw, aImage, "line"));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Status(), c.nResult) << ReturnCodeToText(o->Status()).toStdString();
    EXPECT_EQ(m_oRig.m_oEmu.Log().contains(QStringLiteral("controller boot mode")), c.fBooted);
    EXPECT_TRUE(Received().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Fails, CvtFirmwareCtrFails,
    ::testing::Values(
        TCtrFailCase{"ControllerRefusesTheImage", {"--fw-payload", "200", "--fw-result", "3"}, 200, {},
                     ZR_E_FW_TOOLARGE, true},
        TCtrFailCase{"UnknownResultCode", {"--fw-payload", "200", "--fw-result", "9"}, 200, {}, ZR_E_FW_OTHER, true},
        // The controller asks for a block past the payload's end: nothing of it is sent.
        TCtrFailCase{"BlockOutsideThePayload", {"--fw-payload", "200", "--fw-bad-block"}, 200, {}, ZR_E_FW_SIZE,
                     true},
        TCtrFailCase{"ShorterThanItsTrailer", {"--fw-payload", "200"}, 0, QByteArray("abc"), ZR_E_FW_BADIMAGE,
                     false},
        TCtrFailCase{"TrailerLongerThanTheImage", {"--fw-payload", "200"}, 0, QByteArray::fromHex("0011223344FFFF0000"),
                     ZR_E_FW_SIZE, false}),
    [](const ::testing::TestParamInfo<TCtrFailCase>& i) { return std::string(i.param.sName); });

TEST_F(CvtFirmware, ControllerUpdateCutOffInTheMiddleFails)
{
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("portan"), {QStringLiteral("--fw-payload"), QStringLiteral("600"),
                                                             QStringLiteral("--fw-cut-after"), QStringLiteral("3")}));
    auto o = m_oRig.Take(AddUpdate(CvtCmdKind::UpdateCtrFw, CtrImage(600), "line"));
    ASSERT_TRUE(o);
    EXPECT_NE(o->Status(), S_OK);
    EXPECT_NE(o->Status(), E_PENDING);
    EXPECT_LT(o->m_nCurrent.load(), o->m_nTotal.load());
    EXPECT_TRUE(m_oRig.m_oEmu.Log().contains(QStringLiteral("line cut after firmware block 3")));
}

namespace {

// A converter image: leading bytes, then A = ABlocks x ASize bytes of blocks, whose last 8 bytes are
// the lengths B (the final section, which lies before them) and A.
QByteArray CvtImage(int ABlocks, int ASize, int AFinal, QByteArray& VExpected)
{
    const int nA = ABlocks * ASize;
    QByteArray a = RandomBytes(50, 3) + RandomBytes(nA, 4);
    PutLE32(a, a.size() - 8, uint32_t(AFinal));
    PutLE32(a, a.size() - 4, uint32_t(nA));
    VExpected = a.right(nA) + a.mid(a.size() - 8 - AFinal, AFinal);
    return a;
}

} // namespace

TEST_F(CvtFirmware, ConverterBootloaderTakesEveryBlockAndTheConverterComesBack)
{
    QByteArray aExpected;
    // The blocks hold bytes that must be escaped on the line.
    QByteArray aImage = CvtImage(4, 64, 16, aExpected);
    aImage[60] = char(0xC0);
    aImage[61] = char(0xDB);
    aExpected = aImage.right(256) + aImage.mid(aImage.size() - 8 - 16, 16);
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("advanced"), {QStringLiteral("--boot-blocks"), QStringLiteral("4"),
                                                               QStringLiteral("--boot-size"), QStringLiteral("64"),
                                                               QStringLiteral("--boot-final"), QStringLiteral("16")}));
    auto o = m_oRig.Take(AddUpdate(CvtCmdKind::UpdateCvtFw, aImage));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Status(), S_OK) << ReturnCodeToText(o->Status()).toStdString() << m_oRig.m_oEmu.Log().toStdString();
    EXPECT_EQ(Received().toHex().toStdString(), aExpected.toHex().toStdString());
    EXPECT_TRUE(m_oRig.WaitConnected());
}

TEST_F(CvtFirmware, ConverterBootloaderRequestsThatCannotBeServedAreRefused)
{
    QByteArray aExpected;
    // Five blocks asked of an image that holds four: the fifth would reach past its end.
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("advanced"), {QStringLiteral("--boot-blocks"), QStringLiteral("5"),
                                                               QStringLiteral("--boot-size"), QStringLiteral("64")}));
    auto o = m_oRig.Take(AddUpdate(CvtCmdKind::UpdateCvtFw, CvtImage(4, 64, 16, aExpected)));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Status(), ZR_E_FW_BADIMAGE);
    EXPECT_TRUE(Received().isEmpty());
}

TEST_F(CvtFirmware, ConverterBootloaderAskingForNoNumberIsABadAnswer)
{
    QByteArray aExpected;
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("advanced"), {QStringLiteral("--boot-blocks"), QStringLiteral("2"),
                                                               QStringLiteral("--boot-bad-ask")}));
    auto o = m_oRig.Take(AddUpdate(CvtCmdKind::UpdateCvtFw, CvtImage(2, 64, 16, aExpected)));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Status(), ZR_E_BADANSWER);
}

TEST_F(CvtFirmware, ConverterInNormalModeRefusesAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("portan"), {QStringLiteral("--boot-blocks"), QStringLiteral("2")}));
    QByteArray aExpected;
    auto o = m_oRig.Take(AddUpdate(CvtCmdKind::UpdateCvtFw, CvtImage(2, 64, 16, aExpected)));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Status(), ZR_E_CVTMODE);
    EXPECT_FALSE(m_oRig.m_oEmu.Log().contains(QStringLiteral("converter bootloader")));
}

struct TNetFirmwareCase
{
    const char* sName;
    int nSize;
    const char* sEmuArg; // an extra switch of the emulator, or null
    bool fCompletes;
    HRESULT nFailure; // when it does not complete: the result, or S_OK for any failure
};

class NetCvtFirmware : public CvtFirmware, public ::testing::WithParamInterface<TNetFirmwareCase>
{
};

// A network converter in advanced mode over TCP. A finished update restarts the converter, which is
// connected again after 10 seconds.
TEST_P(NetCvtFirmware, BlocksOnTheConverterChannel)
{
    const TNetFirmwareCase& c = GetParam();
    QStringList aArgs{QStringLiteral("--model-name"), QStringLiteral("Q814-IP"), QStringLiteral("--net-fw")};
    if (c.sEmuArg != nullptr)
        aArgs << QString::fromLatin1(c.sEmuArg);
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("advanced"), aArgs, true));
    const QByteArray aImage = RandomBytes(c.nSize, 11);
    auto o = m_oRig.Take(AddUpdate(CvtCmdKind::UpdateCvtFw, aImage));
    ASSERT_TRUE(o);
    const std::string sResult = ReturnCodeToText(o->Status()).toStdString() + m_oRig.m_oEmu.Log().toStdString();
    EXPECT_EQ(o->m_nTotal.load(), c.nSize);
    if (c.fCompletes) {
        EXPECT_EQ(o->Status(), S_OK) << sResult;
        EXPECT_EQ(o->m_nCurrent.load(), c.nSize);
        EXPECT_EQ(Received().toHex().toStdString(), aImage.toHex().toStdString());
        EXPECT_TRUE(m_oRig.WaitConnected());
        return;
    }
    if (c.nFailure == S_OK)
        EXPECT_TRUE(Failed(o->Status())) << sResult;
    else
        EXPECT_EQ(o->Status(), c.nFailure) << sResult;
    EXPECT_LT(o->m_nCurrent.load(), c.nSize);
    // The converter never saw the end of the update.
    EXPECT_TRUE(Received().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetCvtFirmware,
    ::testing::Values(TNetFirmwareCase{"LastBlockShort", 3 * 128 + 50, nullptr, true, S_OK},
                      // An empty block follows the last whole one.
                      TNetFirmwareCase{"WholeBlocks", 2 * 128, nullptr, true, S_OK},
                      TNetFirmwareCase{"CutOff", 5 * 128, "--fw-cut-after=2", false, S_OK},
                      // Block 0 would begin before the image.
                      TNetFirmwareCase{"BlockZero", 5 * 128, "--net-fw-ask-zero", false, ZR_E_FW_BADIMAGE}),
    [](const ::testing::TestParamInfo<TNetFirmwareCase>& AInfo) { return std::string(AInfo.param.sName); });
