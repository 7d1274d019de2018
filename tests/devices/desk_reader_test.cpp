// The desk-reader thread against the device emulator playing a desktop reader of each protocol on
// a pseudo-terminal: the reader is asked who it is, configured, and its cards arrive on the main
// thread through the messages the callbacks post, with the numbers and types the reader reports.

#include "DispatcherTestUtil.h"
#include "devices/uConverterPortOpener.h"
#include "devices/uDeskReaderThread.h"
#include "devices/uRdProto.h"
#include "platform/uMessageWindow.h"
#include "support/HexDump.h"

#include <gtest/gtest.h>

#include <QThread>

namespace {

constexpr uintptr_t kConnectChanged = 4;
constexpr uintptr_t kCardPresented = 5;

// A reader thread whose callbacks post to a window of the test, as the main window's do.
class TReaderRig
{
public:
    TReaderRig()
        : m_oWnd([this](TMessage& m) {
              if (m.Msg == WM_USER + 3) {
                  m_aKinds.push_back(m.WParam);
                  m_aOnMain.push_back(QThread::currentThread() == TestApp().thread());
              }
          })
    {
        TestApp();
    }
    ~TReaderRig()
    {
        m_oReader.reset();
        m_oEmu.Stop();
    }

    bool Start(const QStringList& AArgs, int32_t AKnownSn = -1, TRdModel AKnownModel = TRdModel::rmModelUndef)
    {
        if (!m_oEmu.Start(QStringLiteral("deskreader"), AArgs))
            return false;
        m_oReader = std::make_unique<TDeskReaderThread>(
            TPortType::ptComPort, m_oEmu.Endpoint(), false, TDeskReaderThread::PostTo(m_oWnd.Handle(), kConnectChanged),
            TDeskReaderThread::PostTo(m_oWnd.Handle(), kCardPresented), AKnownModel, AKnownSn, 0, 0,
            TDeskReaderThread::TOptions{}, nullptr);
        return true;
    }

    TConnectionStatus Status(bool* VAfterError = nullptr) const
    {
        TConnectionStatus n;
        bool f;
        m_oReader->GetConnectionState(n, f);
        if (VAfterError != nullptr)
            *VAfterError = f;
        return n;
    }
    bool Connected() const { return Status() == TConnectionStatus::csConnected; }
    int Count(uintptr_t AKind) const { return static_cast<int>(std::count(m_aKinds.begin(), m_aKinds.end(), AKind)); }
    void Card(TCardType& VType, TCardNum& VNum, bool& VPresent) const { m_oReader->GetCardInfo(VType, VNum, VPresent); }
    bool Present() const
    {
        TCardType t;
        TCardNum n;
        bool f;
        Card(t, n, f);
        return f;
    }

    TEmuProcess m_oEmu;
    TMessageWindow m_oWnd;
    std::unique_ptr<TDeskReaderThread> m_oReader;
    std::vector<uintptr_t> m_aKinds;
    std::vector<bool> m_aOnMain;
};

struct TProtoCase
{
    const char* sName;
    QStringList aArgs;
    TRdModel nModel;
    TCardType nType;
    QByteArray aNum;
    // Whether the card on the reader at connection time is reported.
    bool fReportedAtConnect;
};

class DeskReaderProto : public ::testing::TestWithParam<TProtoCase>
{
};

TCardNum CardNum(const QByteArray& ABytes)
{
    TCardNum r;
    r.SetUID(reinterpret_cast<const uint8_t*>(ABytes.constData()), static_cast<int>(ABytes.size()));
    return r;
}

} // namespace

TEST_P(DeskReaderProto, CardsArriveOnTheMainThreadWithTheirNumbersAndTypes)
{
    const TProtoCase& c = GetParam();
    TReaderRig oRig;
    ASSERT_TRUE(oRig.Start(c.aArgs)) << oRig.m_oEmu.Error().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return oRig.Connected() && oRig.Present(); })) << oRig.m_oEmu.Log().toStdString();
    TRdModel nModel;
    int32_t nSn;
    uint32_t nFw;
    TDateTime dtBuild;
    oRig.m_oReader->GetReaderInfo(nModel, nSn, nFw, dtBuild);
    EXPECT_EQ(nModel, c.nModel);
    EXPECT_EQ(nSn, 4321);
    EXPECT_TRUE(PumpUntil([&] { return oRig.Count(kConnectChanged) >= 2; }));

    TCardType nType;
    TCardNum rNum;
    bool fPresent;
    oRig.Card(nType, rNum, fPresent);
    EXPECT_EQ(nType, c.nType);
    EXPECT_TRUE(rNum == CardNum(c.aNum)) << rNum.ToString().toStdString();
    if (c.fReportedAtConnect)
        EXPECT_TRUE(PumpUntil([&] { return oRig.Count(kCardPresented) == 1; }));
    else
        EXPECT_EQ(oRig.Count(kCardPresented), 0);
    const int nBefore = oRig.Count(kCardPresented);

    // Taken away: recorded as no card, not reported; put back: reported again.
    ASSERT_TRUE(oRig.m_oEmu.Command("card-off"));
    ASSERT_TRUE(PumpUntil([&] { return !oRig.Present(); })) << oRig.m_oEmu.Log().toStdString();
    EXPECT_EQ(oRig.Count(kCardPresented), nBefore);
    ASSERT_TRUE(oRig.m_oEmu.Command("card-on"));
    ASSERT_TRUE(PumpUntil([&] { return oRig.Count(kCardPresented) == nBefore + 1; })) << oRig.m_oEmu.Log().toStdString();
    oRig.Card(nType, rNum, fPresent);
    EXPECT_TRUE(fPresent);
    EXPECT_EQ(nType, c.nType);
    EXPECT_TRUE(rNum == CardNum(c.aNum));
    EXPECT_TRUE(std::all_of(oRig.m_aOnMain.begin(), oRig.m_aOnMain.end(), [](bool f) { return f; }));
}

namespace {

// The text reader's number is what the text protocol makes of its line.
QByteArray AsciiNum(const char* ALine)
{
    TCardType t;
    TCardNum n;
    ParseRdCardText(QByteArray(ALine), TRdModel::rmQ5Usb, 0, true, t, n);
    return QByteArray(reinterpret_cast<const char*>(n.aUID), n.nLen);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Protocols, DeskReaderProto,
    ::testing::Values(
        TProtoCase{"Text", {QStringLiteral("--rd-code"), QStringLiteral("0x301"), QStringLiteral("--rd-proto"),
                            QStringLiteral("ascii")},
                   TRdModel::rmQ5Usb, TCardType::cEmMarine, AsciiNum("Em-Marine[0102] 161,45763"), false},
        TProtoCase{"Stx", {QStringLiteral("--rd-code"), QStringLiteral("0x811"), QStringLiteral("--rd-proto"),
                           QStringLiteral("mif")},
                   TRdModel::rmQ5UsbMf, TCardType::cMifare1K, Hex("04A1B2C3"), true},
        TProtoCase{"C0", {QStringLiteral("--rd-code"), QStringLiteral("0x821"), QStringLiteral("--rd-proto"),
                          QStringLiteral("rf73")},
                   TRdModel::rmRf7305, TCardType::cEmMarine, Hex("0102A1B2C3"), true}),
    [](const auto& AInfo) { return std::string(AInfo.param.sName); });

// A card of undetermined type is told apart by authenticating block 0x91: "no such block" (13) is a
// 1K card, "wrong key" (8) a 4K card.
TEST(DeskReaderMif, ClassicCardSizeFromTheAuthenticationOfBlock0x91)
{
    const std::pair<const char*, TCardType> aCases[] = {{"13", TCardType::cMifare1K}, {"8", TCardType::cMifare4K}};
    for (const auto& [sStatus, nType] : aCases) {
        TReaderRig oRig;
        ASSERT_TRUE(oRig.Start({QStringLiteral("--rd-code"), QStringLiteral("0x811"), QStringLiteral("--rd-proto"),
                                QStringLiteral("mif"), QStringLiteral("--rd-sak"), QStringLiteral("0x02"),
                                QStringLiteral("--rd-rats-status"), QStringLiteral("9"),
                                QStringLiteral("--rd-auth-status"), QString::fromLatin1(sStatus)}))
            << oRig.m_oEmu.Error().toStdString();
        ASSERT_TRUE(PumpUntil([&] { return oRig.Present(); })) << oRig.m_oEmu.Log().toStdString();
        TCardType t;
        TCardNum n;
        bool f;
        oRig.Card(t, n, f);
        EXPECT_EQ(t, nType) << sStatus;
        EXPECT_TRUE(oRig.m_oEmu.Log().contains(QStringLiteral("mif-cmd 0x50 0291ffffffffffff")))
            << oRig.m_oEmu.Log().toStdString();
    }
}

// A reader that never answers who it is ends disconnected, not after an error, and is tried again
// only when the device search reports its port ready.
TEST(DeskReader, SilentReaderWaitsForItsPortToBeReportedAgain)
{
    TReaderRig oRig;
    ASSERT_TRUE(oRig.Start({QStringLiteral("--mute")})) << oRig.m_oEmu.Error().toStdString();
    const auto Asked = [&] { return oRig.m_oEmu.Log().count(QStringLiteral("mute: left")); };
    ASSERT_TRUE(PumpUntil([&] { return Asked() == 3 && oRig.Count(kConnectChanged) >= 2; }))
        << oRig.m_oEmu.Log().toStdString();
    bool fAfterError = true;
    EXPECT_EQ(oRig.Status(&fAfterError), TConnectionStatus::csDisconnected);
    EXPECT_FALSE(fAfterError);
    // Another port's readiness changes nothing; its own starts the next attempt.
    oRig.m_oReader->DoPortReady(TPortType::ptComPort, QStringLiteral("/dev/null"));
    oRig.m_oReader->DoPortReady(TPortType::ptComPort, oRig.m_oEmu.Endpoint());
    ASSERT_TRUE(PumpUntil([&] { return Asked() == 6; })) << oRig.m_oEmu.Log().toStdString();
    EXPECT_EQ(Asked(), 6);
}
