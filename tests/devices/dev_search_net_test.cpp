// The device search on the network, end to end over loopback: converters that connect in to a
// listening port (identified, listed, lent to a converter thread), the UDP search (direct requests
// and broadcasts from a described set of adapters) and the network port records it marks present
// or absent. The adapter list is always the test's own, so no request leaves this computer.

#include "DevSearchTestUtil.h"
#include "support/EmuProcess.h"

#include "devices/uDevSearchUdp.h"
#include "foundation/uFileUtils.h"
#include "foundation/uNetUtils.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesCvtInfo.h"
#include "platform/uNetAdapters.h"
#include "support/FakeIgd.h"
#include "support/LogCapture.h"
#include "support/PtyPair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

constexpr uint32_t kLoopbackBroadcast = 0x7FFFFFFF; // 127.255.255.255

uint32_t Ip(const char* AText)
{
    uint32_t n = 0;
    TryStrToIp4(QString::fromLatin1(AText), n);
    return n;
}

TNetAdapter Adapter(const char* AName, std::vector<TNetAdapterAddr> AAddrs, bool AUp = true, bool ALoopback = false)
{
    return TNetAdapter{QString::fromLatin1(AName), AUp, ALoopback, !ALoopback, std::move(AAddrs)};
}

// Records the listener events as "Open <port> <status> <tries>" and "Close <port>", and the port
// events as "Insert|Remove|Ready <name>".
class TNetEventLog : public TDevSearchEvents
{
public:
    TNetEventLog()
    {
        OnOpenListener = [this](void*, uint16_t p, HRESULT s, int32_t t) {
            m_aLog << QStringLiteral("Open %1 %2 %3").arg(p).arg(static_cast<uint32_t>(s), 8, 16, QLatin1Char('0')).arg(t);
        };
        OnCloseListener = [this](void*, uint16_t p, HRESULT, int32_t) { m_aLog << QStringLiteral("Close %1").arg(p); };
        OnPortInsert = [this](void*, TPortType, const QString& n, bool) { m_aLog << QStringLiteral("Insert ") + n; };
        OnPortRemove = [this](void*, TPortType, const QString& n, bool) { m_aLog << QStringLiteral("Remove ") + n; };
        OnPortReady = [this](void*, TPortType, const QString& n, bool) { m_aLog << QStringLiteral("Ready ") + n; };
    }
    int Count(const QString& AEntry) const { return static_cast<int>(m_aLog.count(AEntry)); }

    QStringList m_aLog;
};

class DevSearchNetTest : public DevDocFixture
{
protected:
    void SetUp() override
    {
        DevDocFixture::SetUp();
        TestApp();
        m_pOldSettings = g_pAppSettings;
        g_pAppSettings = &m_oSettings;
        TAppSettings& s = m_oSettings;
        s.m_fCvtSearchOn = true;
        s.m_nCvtSearchTypes = {TCvtType::cvtIP};
        s.m_nScanReaders = {};
        s.m_aListenItems.clear();
        s.m_fForwardPorts = false;
        // Searches run when the test asks for them.
        s.m_nUdpScanPeriod = -1;
        s.m_nUdpRequestTO = 2000;
        s.m_nUdpTries = 2;
        s.m_nCvtRequestTO = 5000;
        s.m_nCvtConnectTO = 5000;
        s.m_nOpenListenerPeriod = 200;
        s.m_nAllClientTimeout = 300;
        SetAdapters({});
    }
    void TearDown() override
    {
        m_oEvents.SetMultiCaster(nullptr);
        m_oSearch.reset();
        SetNetAdapterSource({});
        TUPnP_PortMapTable::SetRootDescUrl(QString());
        g_pAppSettings = m_pOldSettings;
        DevDocFixture::TearDown();
    }

    static void SetAdapters(std::vector<TNetAdapter> AList)
    {
        SetNetAdapterSource([AList] { return AList; });
    }

    void Listen(uint16_t APort) { m_oSettings.m_aListenItems = {TListenItem{true, APort}}; }

    TDevSearch& Search(uint16_t AUdpPort = 9, uint32_t ABroadcast = kLoopbackBroadcast)
    {
        if (!m_oSearch) {
            m_oSearch = std::make_unique<TDevSearch>(m_pDoc.get(), &m_oSettings);
            m_oSearch->SetUdpTarget(AUdpPort, ABroadcast);
            m_oEvents.SetMultiCaster(m_oSearch.get());
            m_oSearch->SetEnabled(true);
        }
        return *m_oSearch;
    }

    TCvtPortInfo* Record(TPortType AType, const QString& AName) const { return m_pDoc->GetPortInfo(AType, AName); }
    bool Present(TPortType AType, const QString& AName) const
    {
        const TCvtPortInfo* p = Record(AType, AName);
        return p != nullptr && p->IsPresent();
    }
    bool KnownAbsent(TPortType AType, const QString& AName) const
    {
        const TCvtPortInfo* p = Record(AType, AName);
        return p != nullptr && p->HasState(TPortInfoState::pisPresentInit) && !p->HasState(TPortInfoState::pisPresent);
    }

    // A converter that connects to the listening port from loopback.
    static bool StartClient(TEmuProcess& AEmu, uint16_t APort, int ASerial, const QStringList& AExtra = {})
    {
        return AEmu.Start(QStringLiteral("portan"), QStringList{QStringLiteral("--connect"), QString::number(APort),
                                                                QStringLiteral("--telnet"), QStringLiteral("--model-name"),
                                                                QStringLiteral("Q814-IP"), QStringLiteral("--cvt-serial"),
                                                                QString::number(ASerial)} +
                                                        AExtra);
    }

    TAppSettings m_oSettings{false};
    TAppSettings* m_pOldSettings = nullptr;
    TNetEventLog m_oEvents;
    std::unique_ptr<TDevSearch> m_oSearch;
};

} // namespace

TEST(DevSearchUdp, LocalSubnetsApplyTheirNetmask)
{
    const std::vector<TNetAdapter> aAdapters = {
        Adapter("eth0", {{Ip("192.168.1.10"), Ip("255.255.255.0")}}),
        Adapter("eth1", {{Ip("10.0.0.5"), Ip("255.0.0.0")}}, false),
        Adapter("lo", {{Ip("127.0.0.1"), Ip("255.0.0.0")}}, true, true),
    };
    const std::pair<const char*, bool> aCases[] = {
        {"192.168.1.20", true},
        {"192.168.1.255", true},
        // Holds every bit of the subnet number 192.168.1.0, yet lies in another subnet.
        {"192.168.3.7", false},
        {"192.168.0.1", false},
        // The adapter of that subnet is down, and loopback never counts.
        {"10.1.2.3", false},
        {"127.0.0.1", false},
    };
    for (const auto& [sAddr, fLocal] : aCases)
        EXPECT_EQ(InLocalSubnet(Ip(sAddr), aAdapters), fLocal) << sAddr;
}

// A configured server host outside the local subnets is asked directly; its answer makes the
// converter and its port records, and a search it leaves unanswered in every try marks them absent.
TEST_F(DevSearchNetTest, DirectAnswerMarksTheServerPortPresentAndAWholeSilentSearchAbsent)
{
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"),
                           {QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--cvt-serial"),
                            QStringLiteral("12345"), QStringLiteral("--udp-l1-port"), QStringLiteral("25001"),
                            QStringLiteral("--udp-l1-conn"), QStringLiteral("10.0.0.9")}))
        << oEmu.Error().toStdString();
    const QString sName = QStringLiteral("127.0.0.1:25001");
    m_pDevs->NewPortInfo(TPortType::ptServer, sName, -1, false, false, false, -1, nullptr);
    // A broadcast round (to an address nobody answers on) comes first; the host lies outside the
    // adapter's subnet, so the direct round asks it.
    SetAdapters({Adapter("eth0", {{Ip("127.0.0.2"), Ip("255.255.255.255")}})});
    Search(static_cast<uint16_t>(oEmu.Endpoint().toUInt()), Ip("127.0.0.2"));

    ASSERT_TRUE(PumpUntil([&] { return Present(TPortType::ptServer, sName); })) << oEmu.Log().toStdString();
    const TCvtPortInfo* pPort = Record(TPortType::ptServer, sName);
    ASSERT_NE(pPort->m_pCvtInfo, nullptr);
    EXPECT_EQ(pPort->m_pCvtInfo->m_nModel, TCvtModel::CvtModelQ814IP);
    EXPECT_EQ(pPort->m_pCvtInfo->m_nSn, 12345);
    EXPECT_EQ(pPort->m_pCvtInfo->m_nLock, 1);
    uint32_t nVersion = 0;
    ASSERT_TRUE(TryStrToVersion(QStringLiteral("1.2.3"), nVersion));
    EXPECT_EQ(pPort->m_pCvtInfo->m_nFwVersion, nVersion);
    EXPECT_EQ(pPort->m_sRemoteIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(pPort->m_sBusy, QStringLiteral("10.0.0.9"));

    ASSERT_TRUE(oEmu.Command("udp-mute"));
    Search().Rescan(true, false);
    ASSERT_TRUE(PumpUntil([&] { return KnownAbsent(TPortType::ptServer, sName); })) << oEmu.Log().toStdString();
    // Dropped only after every try of the search went unanswered (the emulator's log of the last one
    // can reach us after the decision).
    EXPECT_TRUE(PumpUntil([&] { return oEmu.Log().count(QStringLiteral("muted")) >= m_oSettings.m_nUdpTries; }))
        << oEmu.Log().toStdString();
    EXPECT_TRUE(m_oEvents.m_aLog.contains(QStringLiteral("Remove ") + sName));
    // The converter itself stays in the document.
    EXPECT_NE(m_pDevs->GetCvtInfo(TCvtModel::CvtModelQ814IP, 12345), nullptr);
}

// A search asked for while the last one still waits on its direct request asks the host in every try
// before it calls the converter absent. Its broadcast round (to a socket that takes the request and says nothing)
// outlasts the last search's direct request, whose port has timed out by the direct round: a new one
// is opened for it.
TEST_F(DevSearchNetTest, ASearchAskedForDuringTheLastOnesDirectWaitAsksTheHostAgain)
{
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"), {QStringLiteral("--udp"), QStringLiteral("0"),
                                                      QStringLiteral("--cvt-serial"), QStringLiteral("12345")}))
        << oEmu.Error().toStdString();
    const auto nUdpPort = static_cast<uint16_t>(oEmu.Endpoint().toUInt());
    const int hSilent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(hSilent, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(Ip("127.0.0.2"));
    a.sin_port = htons(nUdpPort);
    ASSERT_EQ(::bind(hSilent, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0) << strerror(errno);
    const QString sName = QStringLiteral("127.0.0.1:25000");
    m_pDevs->NewPortInfo(TPortType::ptServer, sName, -1, false, false, false, -1, nullptr);
    // Six broadcast rounds, one from each address, take longer than a request's time-out.
    std::vector<TNetAdapterAddr> aAddrs;
    for (const char* sAddr : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"})
        aAddrs.push_back({Ip(sAddr), Ip("255.255.255.255")});
    SetAdapters({Adapter("eth0", aAddrs)});
    Search(nUdpPort, Ip("127.0.0.2"));
    ASSERT_TRUE(PumpUntil([&] { return Present(TPortType::ptServer, sName); })) << oEmu.Log().toStdString();

    ASSERT_TRUE(oEmu.Command("udp-mute"));
    Search().Rescan(true, false);
    ASSERT_TRUE(PumpUntil([&] { return KnownAbsent(TPortType::ptServer, sName); })) << oEmu.Log().toStdString();
    EXPECT_TRUE(PumpUntil([&] { return oEmu.Log().count(QStringLiteral("muted")) >= m_oSettings.m_nUdpTries; }))
        << oEmu.Log().toStdString();
    ::close(hSilent);
}

// Round 0 broadcasts from the first address of every working adapter, round 1 from the second;
// loopback and stopped adapters are left out. The answers come from the adapters' subnet.
TEST_F(DevSearchNetTest, BroadcastRoundsGoFromEveryAdapterAddress)
{
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"), {QStringLiteral("--udp"), QStringLiteral("0"),
                                                      QStringLiteral("--udp-bind"), QStringLiteral("127.255.255.255"),
                                                      QStringLiteral("--cvt-serial"), QStringLiteral("777")}))
        << oEmu.Error().toStdString();
    const TNetAdapterAddr rMask8{0, Ip("255.0.0.0")};
    SetAdapters({
        Adapter("eth0", {{Ip("127.0.0.2"), rMask8.m_nMask}, {Ip("127.0.0.3"), rMask8.m_nMask}}),
        Adapter("eth1", {{Ip("127.0.0.4"), rMask8.m_nMask}}),
        Adapter("lo", {{Ip("127.0.0.1"), rMask8.m_nMask}}, true, true),
        Adapter("eth2", {{Ip("127.0.0.5"), rMask8.m_nMask}}, false),
    });
    Search(static_cast<uint16_t>(oEmu.Endpoint().toUInt()));

    const QString sName = QStringLiteral("127.0.0.1:25000");
    ASSERT_TRUE(PumpUntil([&] { return Present(TPortType::ptServer, sName); })) << oEmu.Log().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return oEmu.Log().contains(QStringLiteral("from 127.0.0.3")); }))
        << oEmu.Log().toStdString();
    const QString sLog = oEmu.Log();
    const qsizetype nSecond = sLog.indexOf(QStringLiteral("from 127.0.0.3"));
    EXPECT_GE(sLog.indexOf(QStringLiteral("from 127.0.0.2")), 0);
    EXPECT_LT(sLog.indexOf(QStringLiteral("from 127.0.0.2")), nSecond);
    EXPECT_GE(sLog.indexOf(QStringLiteral("from 127.0.0.4")), 0);
    EXPECT_LT(sLog.indexOf(QStringLiteral("from 127.0.0.4")), nSecond);
    EXPECT_FALSE(sLog.contains(QStringLiteral("from 127.0.0.1 "))) << sLog.toStdString();
    EXPECT_FALSE(sLog.contains(QStringLiteral("from 127.0.0.5"))) << sLog.toStdString();
    EXPECT_EQ(Record(TPortType::ptServer, sName)->m_pCvtInfo->m_nSn, 777);
}

// An answer from outside the subnet that a broadcast went to was not asked for and is ignored.
TEST_F(DevSearchNetTest, AnswerFromAnAddressNotAskedIsIgnored)
{
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"), {QStringLiteral("--udp"), QStringLiteral("0"),
                                                      QStringLiteral("--udp-bind"), QStringLiteral("127.255.255.255")}))
        << oEmu.Error().toStdString();
    TLogCapture oLog;
    // The answer comes from 127.0.0.1, outside the adapter's one-address subnet.
    SetAdapters({Adapter("eth0", {{Ip("127.0.0.2"), Ip("255.255.255.255")}})});
    Search(static_cast<uint16_t>(oEmu.Endpoint().toUInt()));
    ASSERT_TRUE(PumpUntil([&] { return oLog.Text().count(QStringLiteral("Scan Complete")) >= 1; }));
    EXPECT_TRUE(oEmu.Log().contains(QStringLiteral("from 127.0.0.2"))) << oEmu.Log().toStdString();
    EXPECT_TRUE(oLog.Contains(QStringLiteral(">> Q814IP-SW:"))) << oLog.Text().toStdString();
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(m_pDevs->GetCvtInfo(TCvtModel::CvtModelQ814IP, 12345), nullptr);
    EXPECT_EQ(Record(TPortType::ptServer, QStringLiteral("127.0.0.1:25000")), nullptr);
}

// A converter that connects in is identified, listed under "%d@%d" and lent to a converter thread
// opened through the dispatcher, which talks to its controller; the connection comes back to the
// listener when the converter is closed and can be lent again.
TEST_F(DevSearchNetTest, ConverterConnectingInIsIdentifiedListedAndUsable)
{
    const uint16_t nPort = FreeTcpPort();
    Listen(nPort);
    Search();
    TEmuProcess oEmu;
    ASSERT_TRUE(StartClient(oEmu, nPort, 777, {QStringLiteral("--address"), QStringLiteral("3"),
                                               QStringLiteral("--serial"), QStringLiteral("4097")}))
        << oEmu.Error().toStdString();
    const QString sName = QStringLiteral("777@%1").arg(nPort);
    ASSERT_TRUE(PumpUntil([&] { return Present(TPortType::ptClient, sName); })) << oEmu.Log().toStdString();
    const TCvtPortInfo* pPort = Record(TPortType::ptClient, sName);
    ASSERT_NE(pPort->m_pCvtInfo, nullptr);
    EXPECT_EQ(pPort->m_pCvtInfo->m_nModel, TCvtModel::CvtModelQ814IP);
    EXPECT_EQ(pPort->m_sRemoteIP, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(m_oEvents.m_aLog.contains(QStringLiteral("Open %1 00000000 1").arg(nPort))) << m_oEvents.m_aLog.join(u'|').toStdString();
    EXPECT_TRUE(m_oEvents.m_aLog.contains(QStringLiteral("Insert ") + sName));

    TDispRig oRig;
    UseFastDevSettings();
    oRig.m_oDisp = std::make_unique<TDevDispatcher>();
    oRig.m_oDisp->m_fnPrepareCvt = [](TDispCvt* ACvt) {
        ACvt->SetParams(19200, 0, 0, false, 700, 0);
        ACvt->SetRequestTries(2);
        ACvt->SetPeriods(500, INFINITE);
        ACvt->SetCtrSearch(false);
        ACvt->SetEnabled(true);
    };
    const uint32_t nCtr = MakeCtrId(0x24, 0x1001, 3);
    for (int nRound = 0; nRound < 2; ++nRound) {
        TCvtHandle* hCvt = oRig.m_oDisp->CreateCvtHandle(TPortType::ptClient, sName, nullptr);
        ASSERT_EQ(oRig.Run([&](auto cb) { return hCvt->Connect(cb); }), S_OK) << oEmu.Log().toStdString();
        TCtrHandle* hCtr = oRig.m_oDisp->CreateCtrHandle(hCvt->m_pCvt, nCtr, TCtrModel::ctrmQ7tNet, nullptr, nullptr);
        ASSERT_EQ(oRig.Run([&](auto cb) { return hCtr->Connect(cb); }), S_OK);
        ASSERT_EQ(oRig.Run([&](auto cb) { return hCtr->OpenDoor(false, cb); }), S_OK);
        EXPECT_TRUE(PumpUntil([&] { return oEmu.Log().count(QStringLiteral("ctr-cmd 7 00")) > nRound; }, kWaitBudgetMs));
        oRig.m_oDisp->DestroyCtrHandle(hCtr);
        oRig.m_oDisp->DestroyCvtHandle(hCvt);
        // The connection is given back: both commands end and are freed.
        ASSERT_TRUE(PumpUntil([&] {
            TCSLock oLock(Search().CS());
            return Search().CmdCount() == 0;
        }));
    }
    oRig.m_oDisp.reset();
    // The converter was asked who it is once: its connection was lent, not made anew.
    EXPECT_EQ(oEmu.Log().count(QStringLiteral("connected from port")), 1) << oEmu.Log().toStdString();
    EXPECT_TRUE(Present(TPortType::ptClient, sName));
}

// A converter that connects again from its address is asked who it is before its connection is
// offered again; being the same converter, it is reported ready on its port.
TEST_F(DevSearchNetTest, ReconnectedConverterIsIdentifiedAgainAndReportedReady)
{
    TLogCapture oLog;
    const uint16_t nPort = FreeTcpPort();
    Listen(nPort);
    Search();
    TEmuProcess oEmu;
    ASSERT_TRUE(StartClient(oEmu, nPort, 777)) << oEmu.Error().toStdString();
    const QString sName = QStringLiteral("777@%1").arg(nPort);
    ASSERT_TRUE(PumpUntil([&] { return Present(TPortType::ptClient, sName); })) << oEmu.Log().toStdString();
    EXPECT_EQ(m_oEvents.Count(QStringLiteral("Ready ") + sName), 0);

    ASSERT_TRUE(oEmu.Command("reconnect"));
    ASSERT_TRUE(PumpUntil([&] { return m_oEvents.Count(QStringLiteral("Ready ") + sName) == 1; }))
        << oLog.Text().toStdString();
    EXPECT_EQ(oLog.Text().count(QStringLiteral("Client 127.0.0.1 identified")), 2) << oLog.Text().toStdString();
    EXPECT_TRUE(oLog.Contains(QStringLiteral("Client 127.0.0.1 is reconnected")));
    EXPECT_TRUE(Present(TPortType::ptClient, sName));
}

// A second converter connecting from the same address does not inherit the first one's identity:
// it is identified as itself, and the first one's port is no longer offered.
TEST_F(DevSearchNetTest, SecondConverterFromOneAddressIsIdentifiedAsItself)
{
    const uint16_t nPort = FreeTcpPort();
    Listen(nPort);
    Search();
    TEmuProcess oFirst;
    ASSERT_TRUE(StartClient(oFirst, nPort, 777)) << oFirst.Error().toStdString();
    const QString sFirst = QStringLiteral("777@%1").arg(nPort);
    const QString sSecond = QStringLiteral("888@%1").arg(nPort);
    ASSERT_TRUE(PumpUntil([&] { return Present(TPortType::ptClient, sFirst); })) << oFirst.Log().toStdString();

    TEmuProcess oSecond;
    ASSERT_TRUE(StartClient(oSecond, nPort, 888)) << oSecond.Error().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return Present(TPortType::ptClient, sSecond); })) << oSecond.Log().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return KnownAbsent(TPortType::ptClient, sFirst); }));
    EXPECT_EQ(Record(TPortType::ptClient, sSecond)->m_pCvtInfo->m_nSn, 888);
    EXPECT_EQ(m_oEvents.Count(QStringLiteral("Ready ") + sFirst), 0);
    EXPECT_EQ(m_oEvents.Count(QStringLiteral("Ready ") + sSecond), 0);
}

// A peer that connects and says nothing is dropped after the request time-out.
TEST_F(DevSearchNetTest, SilentPeerIsDroppedAfterTheRequestTimeout)
{
    m_oSettings.m_nCvtRequestTO = 300;
    TLogCapture oLog;
    const uint16_t nPort = FreeTcpPort();
    Listen(nPort);
    Search();
    ASSERT_TRUE(PumpUntil([&] { return m_oEvents.m_aLog.contains(QStringLiteral("Open %1 00000000 1").arg(nPort)); }));
    const int h = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(nPort);
    ASSERT_EQ(::connect(h, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    // The identification request arrives, then the program closes its side.
    QByteArray aIn;
    ASSERT_TRUE(PumpUntil([&] {
        char c[256];
        const ssize_t n = ::recv(h, c, sizeof(c), MSG_DONTWAIT);
        if (n > 0)
            aIn.append(c, n);
        return n == 0;
    }));
    ::close(h);
    EXPECT_TRUE(aIn.endsWith(QByteArray("\xC8\x0Di\x0D", 4))) << aIn.toHex().toStdString();
    EXPECT_TRUE(oLog.Contains(QStringLiteral("Timeout of the identification of the Client 127.0.0.1")));
    EXPECT_EQ(m_pDevs->GetCvtInfo(TCvtModel::CvtModelQ814IP, 12345), nullptr);
}

// A port that another program listens on is tried again and again, each attempt reported; once it
// is free the listener opens.
TEST_F(DevSearchNetTest, BusyListeningPortIsRetriedUntilItIsFree)
{
    const int hBusy = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(hBusy, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(hBusy, 1), 0);
    socklen_t n = sizeof(a);
    ::getsockname(hBusy, reinterpret_cast<sockaddr*>(&a), &n);
    const uint16_t nPort = ntohs(a.sin_port);
    Listen(nPort);
    Search();
    const QString sBusy = QStringLiteral("Open %1 80040202 ").arg(nPort);
    ASSERT_TRUE(PumpUntil([&] { return m_oEvents.m_aLog.contains(sBusy + QStringLiteral("2")); }))
        << m_oEvents.m_aLog.join(u'|').toStdString();
    EXPECT_TRUE(m_oEvents.m_aLog.contains(sBusy + QStringLiteral("1")));
    ::close(hBusy);
    ASSERT_TRUE(PumpUntil([&] {
        return std::any_of(m_oEvents.m_aLog.begin(), m_oEvents.m_aLog.end(), [&](const QString& s) {
            return s.startsWith(QStringLiteral("Open %1 00000000 ").arg(nPort));
        });
    })) << m_oEvents.m_aLog.join(u'|').toStdString();
}

// With port forwarding on, an open listener is mapped on the router under the program's name and
// the mapping is removed when forwarding is switched off.
TEST_F(DevSearchNetTest, ListenerIsMappedOnTheRouterWhileForwardingIsOn)
{
    FakeIgd oIgd;
    TUPnP_PortMapTable::SetRootDescUrl(oIgd.DescUrl());
    const uint16_t nPort = FreeTcpPort();
    Listen(nPort);
    m_oSettings.m_fForwardPorts = true;
    Search();
    if (!PumpUntil([&] { return !oIgd.Calls().empty(); }, 10000))
        GTEST_SKIP() << "miniupnpc is not installed";
    const std::string sAdd = oIgd.Calls().front();
    EXPECT_NE(sAdd.find("AddPortMapping"), std::string::npos);
    EXPECT_NE(sAdd.find("<NewExternalPort>" + std::to_string(nPort) + "</NewExternalPort>"), std::string::npos);
    EXPECT_NE(sAdd.find("<NewInternalPort>" + std::to_string(nPort) + "</NewInternalPort>"), std::string::npos);
    EXPECT_NE(sAdd.find("<NewProtocol>TCP</NewProtocol>"), std::string::npos);
    EXPECT_NE(sAdd.find("<NewPortMappingDescription>Brelvane/"), std::string::npos) << sAdd;

    {
        TUpdateGuard<TAppSettings> oUpd(m_oSettings);
        m_oSettings.m_fForwardPorts = false;
        m_oSettings.AddUpdateFlag(TAppSettings::TAppSetUFlag::asufCvtSearch);
    }
    ASSERT_TRUE(PumpUntil([&] {
        const auto a = oIgd.Calls();
        return std::any_of(a.begin(), a.end(),
                           [](const std::string& s) { return s.find("DeletePortMapping") != std::string::npos; });
    }));
}
