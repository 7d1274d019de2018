// The device search's thread end to end: probes of pseudo-terminals and loopback TCP ports against
// the device emulator (a converter, a desktop card reader, a device that never answers), the event
// slots of serial probes, and the open and close commands other threads use.

#include "DevSearchThreadTestUtil.h"
#include "devices/uCvtTexts.h"
#include "devices/uDevPort.h"
#include "devices/uRdProto.h"
#include "platform/uEvent.h"
#include "support/FakeSysfs.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

namespace {

// Probe tests queue a port in a TProbeRig, wait for its TProbeResult by port name, and compare it
// with the expected kind, serial number and status, in one table also with the bytes the emulator
// received. Command tests start a TDevSearch through the fixture's Enable(), then hand it open and
// close commands and wait on an event before reading the outcome. The far end is an emulator
// process, a bare pseudo-terminal that the test answers by hand, or a listener that leaves
// connections hanging. Timeouts and try counts are tuned per test, because several expectations
// depend on which limit is reached first.
constexpr char kReaderText[] = "S/N:777 [20498]\r\nFirmware version: 1.4\r\nBuild Dec 14 2026 08:39:05\r\n";

// A loopback listener that never accepts, with its backlog filled, so that a further connection
// attempt is left unanswered. Invalid when the system completes such connections anyway.
class TBlackHole
{
public:
    // Any early return leaves m_fValid false, so a failed setup looks the same as a system that
    // accepts the extra connection. The port is bound as 0 and read back with getsockname, so
    // parallel runs do not collide.
    TBlackHole()
    {
        m_hListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof(a);
        if (m_hListen < 0 || bind(m_hListen, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(m_hListen, 0) != 0 ||
            getsockname(m_hListen, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        // Must be set before the first Connect(), which takes its target port from here.
        m_nPort = ntohs(a.sin_port);
        // Linux still queues a connection with a backlog of 0, so one filler would not be enough;
        // four leave a margin.
        for (int i = 0; i < 4; ++i)
            Connect();
        // Gives the fillers time to settle in the queue, otherwise the check below could take a
        // place that is still free.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The check: one more attempt must stay unanswered.
        const int h = Connect();
        pollfd p{h, POLLOUT, 0};
        // A connecting socket turns writable when it succeeds and also reports when it is refused.
        // Only a return of 0, meaning 500 ms with no event at all, shows that the attempt hangs.
        m_fValid = poll(&p, 1, 500) == 0;
    }
    ~TBlackHole()
    {
        for (int h : m_aClients)
            ::close(h);
        if (m_hListen >= 0)
            ::close(m_hListen);
    }
    bool IsValid() const { return m_fValid; }
    QString Name() const { return QStringLiteral("127.0.0.1:%1").arg(m_nPort); }

private:
    // Non-blocking, so an attempt that hangs does not stall the constructor. The result of connect
    // is dropped because "in progress" is the expected outcome; the socket is kept in m_aClients
    // for the destructor to close.
    int Connect()
    {
        const int h = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_nPort);
        (void)::connect(h, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        m_aClients.push_back(h);
        return h;
    }

    int m_hListen = -1;
    uint16_t m_nPort = 0;
    bool m_fValid = false;
    std::vector<int> m_aClients;
};

TEST(DevSearchProbe, SerialPortAnswers)
{
    struct TCase
    {
        const char* sTitle;
        QString sFamily;
        QStringList aArgs;
        // Passed to Probe(); when true the port is asked only with reader requests, which the byte
        // count of the muted reader case confirms.
        bool fDeskReader;
        HRESULT nStatus;
        TCvtModel nCvtModel;
        TRdModel nRdModel;
        int32_t nSn;
        // Reader requests are 1 byte, converter requests 4.
        int nBytesIn;
    };
    // With two tries, a converter of unknown kind costs 2 one-byte reader requests and one 4-byte
    // converter request, 6 bytes in all. A muted one costs 2 + 2 * 4 = 10, and a reader that
    // answers at once costs 1.
    const TCase aCases[] = {
        {"unknown kind: asked as a reader twice, then found as a converter",
         "portan",
         {},
         false,
         S_OK,
         CvtModelFromName(QStringLiteral("Q814-Vosk")),
         TRdModel::rmModelUndef,
         12345,
         2 + 4},
        {"unknown kind: a reader answers the first request",
         "deskreader",
         {},
         false,
         S_OK,
         TCvtModel::CvtModelUndef,
         RdModelByCode(0x20498),
         4321,
         1},
        {"desktop reader that never answers: asked only as a reader",
         "deskreader",
         {"--mute"},
         true,
         ZR_E_NOANSWER,
         TCvtModel::CvtModelUndef,
         TRdModel::rmModelUndef,
         -1,
         2},
        {"unknown kind that never answers: both requests twice",
         "portan",
         {"--mute"},
         false,
         ZR_E_NOANSWER,
         TCvtModel::CvtModelUndef,
         TRdModel::rmModelUndef,
         -1,
         2 + 2 * 4},
    };
    // The byte counts in the table are worked out for exactly two tries, and the limit holds for
    // reader and converter requests alike. Changing it means recomputing nBytesIn.
    TProbeRig oRig([](TAppSettings& s) { s.m_nCvtRequestTries = 2; });
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sTitle);
        // A fresh emulator for each case, so its log holds only the bytes of this probe.
        TEmuProcess oEmu;
        ASSERT_TRUE(oEmu.Start(c.sFamily, c.aArgs)) << oEmu.Error().toStdString();
        oRig.Probe(TPortType::ptComPort, oEmu.Endpoint(), c.fDeskReader);
        const std::optional<TProbeResult> r = oRig.WaitDone(oEmu.Endpoint());
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->nStatus, c.nStatus) << ReturnCodeToText(r->nStatus).toStdString();
        EXPECT_EQ(r->nCvtModel, c.nCvtModel);
        EXPECT_EQ(r->nRdModel, c.nRdModel);
        EXPECT_EQ(r->nSn, c.nSn);
        EXPECT_FALSE(oRig.Running(oEmu.Endpoint()));
        // Stopped before the log is read, so the count can no longer change.
        oEmu.Stop();
        EXPECT_EQ(EmuBytesIn(oEmu.Log()), c.nBytesIn) << oEmu.Log().toStdString();
    }
}

TEST(DevSearchProbe, ConverterAnswerCarriesVersionAndInformationLines)
{
    TProbeRig oRig;
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"), {QStringLiteral("--cvt-version"), QStringLiteral("3.7")}));
    oRig.Probe(TPortType::ptComPort, oEmu.Endpoint());
    const std::optional<TProbeResult> r = oRig.WaitDone(oEmu.Endpoint());
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->nStatus, S_OK);
    // The major number sits in the low byte and the minor in the high byte: "3.7" gives 0x03 |
    // 0x07 << 8 = 0x0703.
    EXPECT_EQ(r->nFwVersion, 0x0703u);
    EXPECT_TRUE(r->sInfo.contains(QStringLiteral("Current mode"))) << r->sInfo.toStdString();
}

TEST(DevSearchProbe, NetworkPortOfUnknownKindIsAskedAsAConverterAfterTheReaderRequest)
{
    TProbeRig oRig;
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"),
                           {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--telnet")}));
    // In TCP mode the endpoint is only the port number, so the host is put in front. The same full
    // name must be used for Probe() and WaitDone(), as results are looked up by it.
    const QString sName = QStringLiteral("127.0.0.1:") + oEmu.Endpoint();
    oRig.Probe(TPortType::ptServer, sName);
    const std::optional<TProbeResult> r = oRig.WaitDone(sName);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->nStatus, S_OK) << ReturnCodeToText(r->nStatus).toStdString();
    EXPECT_EQ(r->nSn, 12345);
}

TEST(DevSearchProbe, NetworkConnectionThatNeverComesUp)
{
    TBlackHole oHole;
    if (!oHole.IsValid())
        GTEST_SKIP() << "this system completes connections beyond a full backlog";
    {
        SCOPED_TRACE("no connect limit: the probe stays pending");
        TProbeRig oRig([](TAppSettings& s) { s.m_nCvtConnectTO = -1; });
        oRig.Probe(TPortType::ptServer, oHole.Name());
        // Waits until the probe has really started; without this the check after the pause could
        // not tell a pending probe from one not yet picked up.
        ASSERT_TRUE(WaitFor([&] { return oRig.Running(oHole.Name()); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The block then ends with the probe still pending, so destroying the rig also exercises
        // shutdown during an unfinished connection.
        EXPECT_TRUE(oRig.Running(oHole.Name()));
        EXPECT_FALSE(oRig.Done(oHole.Name()).has_value());
    }
    {
        SCOPED_TRACE("a connect limit ends the probe without a retry");
        TProbeRig oRig([](TAppSettings& s) {
            s.m_nCvtConnectTO = 300;
            s.m_nCvtRequestTries = 3;
        });
        oRig.Probe(TPortType::ptServer, oHole.Name());
        const std::optional<TProbeResult> r = oRig.WaitDone(oHole.Name());
        ASSERT_TRUE(r.has_value());
        // No request can go out before a connection stands, so the outcome is "not connected" and
        // not "no answer", whatever number of request tries is set.
        EXPECT_EQ(r->nStatus, ZR_E_CVTNOTCONNECTED);
    }
}

// Twenty serial probes hold event slots; the others wait, and each slot given back lets one start.
TEST(DevSearchProbe, SerialProbesBeyondTheEventSlotsWaitForAFreeSlot)
{
    constexpr int kPorts = 25;
    // Two minutes keeps unanswered probes in their slots for the whole test. With a short limit
    // they would time out, free slots by themselves and let waiting probes start early.
    TProbeRig oRig([](TAppSettings& s) { s.m_nCvtRequestTO = 120000; });
    // Held by pointer so that the raw addresses collected below stay valid while the vector grows.
    std::vector<std::unique_ptr<TTestPty>> aPtys;
    for (int i = 0; i < kPorts; ++i) {
        aPtys.push_back(std::make_unique<TTestPty>());
        ASSERT_TRUE(aPtys.back()->IsValid());
        oRig.Probe(TPortType::ptComPort, aPtys.back()->Name());
    }
    // A terminal counts as asked once it has received anything, which shows that its probe got a
    // slot. Answered terminals stay in the count, so the total only grows.
    const auto asked = [&] {
        std::vector<TTestPty*> a;
        for (auto& p : aPtys)
            if (!p->Received().isEmpty())
                a.push_back(p.get());
        return a;
    };
    ASSERT_TRUE(WaitFor([&] { return asked().size() == TDevSearchThread::kMaxComSlots; })) << asked().size();
    // WaitFor returns the moment the count reaches the limit; this pause gives a probe that
    // wrongly ignores the limit time to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(asked().size(), size_t(TDevSearchThread::kMaxComSlots)) << "a probe started without a slot";

    std::vector<TTestPty*> aAnswered;
    // Each round answers one probe and expects exactly one more to start: with 20 slots, i = 20
    // brings the count to 21, and i = 24 brings it to all 25.
    for (int i = TDevSearchThread::kMaxComSlots; i < kPorts; ++i) {
        SCOPED_TRACE(i);
        // The snapshot must outlive the whole round, because the iterator found below points into
        // it.
        const std::vector<TTestPty*> aAsked = asked();
        // Picks a terminal whose probe is still waiting for an answer and so still holds a slot;
        // one answered earlier would free nothing.
        const auto it = std::find_if(aAsked.begin(), aAsked.end(), [&](TTestPty* p) {
            return std::find(aAnswered.begin(), aAnswered.end(), p) == aAnswered.end();
        });
        ASSERT_NE(it, aAsked.end());
        (*it)->Send(QByteArray(kReaderText));
        aAnswered.push_back(*it);
        const std::optional<TProbeResult> r = oRig.WaitDone((*it)->Name());
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->nStatus, S_OK);
        // Taken from "S/N:777" in kReaderText.
        EXPECT_EQ(r->nSn, 777);
        EXPECT_TRUE(WaitFor([&] { return asked().size() == size_t(i + 1); })) << asked().size();
    }
}

// Commands of other threads, served by the thread of an enabled search object.
class DevSearchCmds : public ::testing::Test
{
protected:
    void SetUp() override { TestApp(); }
    // The search object holds the addresses of the document and settings, so it goes first, while
    // both still exist.
    void TearDown() override { m_pSearch.reset(); }

    // ATune runs after the quick defaults and before the search object is built, so its values win
    // and are in place when the thread starts. Tests that need made-up ports pass their own system
    // and device roots.
    void Enable(const std::function<void(TAppSettings&)>& ATune = {}, const QString& ASysRoot = QStringLiteral("/sys"),
                const QString& ADevRoot = QStringLiteral("/dev"))
    {
        UseQuickSearchSettings(m_oSettings);
        if (ATune)
            ATune(m_oSettings);
        m_pSearch = std::make_unique<TDevSearch>(&m_oDoc, &m_oSettings, ASysRoot, ADevRoot);
        m_pSearch->SetEnabled(true);
    }

    // Runs an open-port command to its end as a converter thread does; on success VPort takes the port.
    HRESULT Open(TPortType AType, const QString& AName, std::unique_ptr<TDevPort>& VPort)
    {
        // The command keeps the address of this local event, so the command has to be removed
        // before the function returns, on the timeout path too.
        TEvent oDone;
        TDevSearchCmd* pCmd = m_pSearch->OpenPortAsync(AType, AName, 0, &oDone);
        const bool fEnded = oDone.Wait(kWaitBudgetMs);
        const HRESULT nStatus = pCmd->m_nStatus.load();
        // The port is taken only after the event has fired; after a timeout the search thread may
        // still be working on it. It must also be moved out before the command is removed.
        if (fEnded && Succeeded(nStatus))
            VPort = std::move(pCmd->m_oPort);
        m_pSearch->RemoveAsyncCmd(pCmd);
        // E_PENDING stands for a command that did not end within the budget, which keeps a timeout
        // apart from a status set by the thread.
        return fEnded ? nStatus : E_PENDING;
    }

    // Ownership of the port passes to the command, so the caller's pointer is empty afterwards
    // whatever status comes back.
    HRESULT Close(TPortType AType, const QString& AName, std::unique_ptr<TDevPort> APort)
    {
        TEvent oDone;
        TDevSearchCmd* pCmd = m_pSearch->ClosePortAsync(AType, AName, std::move(APort), &oDone);
        const bool fEnded = oDone.Wait(kWaitBudgetMs);
        const HRESULT nStatus = pCmd->m_nStatus.load();
        m_pSearch->RemoveAsyncCmd(pCmd);
        return fEnded ? nStatus : E_PENDING;
    }

    TDbDoc m_oDoc;
    TAppSettings m_oSettings{false};
    std::unique_ptr<TDevSearch> m_pSearch;
};

// Asks the converter behind a port taken from a command who it is, with events of the test's own.
QString AskConverter(TDevPort& APort)
{
    static constexpr uint8_t aRequest[] = {0xC8, 0x0D, 0x69, 0x0D};
    TEvent oEvent;
    // One event serves all three roles, so a single wait wakes for any of them; the loop then runs
    // every processing step without asking which one fired.
    APort.SetEvents(&oEvent, &oEvent, &oEvent);
    APort.SetConfig(230400, 2, 0x0D);
    APort.Send(aRequest, sizeof(aRequest));
    // The 50 ms wait only paces the loop, and unsent bytes are pushed on before reading. The
    // result is ignored on purpose: after 20 seconds the partial text is returned and the caller's
    // check on it fails.
    WaitFor(
        [&] {
            oEvent.Wait(50);
            if (APort.IsSending())
                APort.ProcessSendEvent();
            APort.ProcessEvents();
            APort.Receive();
            return CvtInfoTextComplete(APort.m_rIn);
        },
        20000);
    const QString sText = QString::fromLatin1(reinterpret_cast<const char*>(APort.m_rIn.Data()), APort.m_rIn.Size());
    // Detaches the local event before it goes out of scope; the port lives on and would otherwise
    // keep pointers to a destroyed object.
    APort.SetEvents(nullptr, nullptr, nullptr);
    return sText;
}

TEST_F(DevSearchCmds, OpenedPortWorksForTheCallerAndGoesBackClosed)
{
    Enable();
    for (const bool fTcp : {false, true}) {
        SCOPED_TRACE(fTcp ? "loopback TCP" : "pseudo-terminal");
        TEmuProcess oEmu;
        const QStringList aArgs =
            fTcp ? QStringList{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--telnet")}
                 : QStringList{};
        ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"), aArgs)) << oEmu.Error().toStdString();
        const TPortType nType = fTcp ? TPortType::ptServer : TPortType::ptComPort;
        const QString sName = fTcp ? QStringLiteral("127.0.0.1:") + oEmu.Endpoint() : oEmu.Endpoint();
        // The second round uses the same name against the same emulator, so it passes only if the
        // close command really released the port.
        for (int nRound = 0; nRound < 2; ++nRound) {
            SCOPED_TRACE(nRound == 0 ? "first opening" : "opened again after the close");
            std::unique_ptr<TDevPort> oPort;
            ASSERT_EQ(Open(nType, sName, oPort), S_OK);
            ASSERT_TRUE(oPort);
            EXPECT_TRUE(oPort->IsOpened());
            EXPECT_EQ(oPort->FEvent, nullptr) << "the caller attaches its own events";
            EXPECT_TRUE(AskConverter(*oPort).contains(QStringLiteral("S/N:12345")));
            EXPECT_EQ(Close(nType, sName, std::move(oPort)), S_OK);
        }
    }
}

TEST_F(DevSearchCmds, OpenFailures)
{
    struct TCase
    {
        TPortType nType;
        const char* sName;
        HRESULT nStatus;
    };
    const TCase aCases[] = {
        // No listening port exists, so no converter that connected in is ever found.
        {TPortType::ptClient, "12@4000", ZR_E_CVTNOTCONNECTED},
        {TPortType::ptClient, "12@", ZR_E_BADPORTNAME},
        {TPortType::ptProxy, "12@", ZR_E_BADPORTNAME},
        {TPortType::ptComPort, "/dev/brelv-no-such-tty", ZR_E_PORTNOTFOUND},
    };
    Enable();
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sName);
        std::unique_ptr<TDevPort> oPort;
        EXPECT_EQ(Open(c.nType, QString::fromLatin1(c.sName), oPort), c.nStatus);
        // Open() fills the pointer only on success, so a failed command must leave it empty.
        EXPECT_FALSE(oPort);
    }
}

// A converter thread asking for a port while the search probes it gets the probe's open port when
// the probe ends, also when no device answered; the probe is then not tried again.
TEST_F(DevSearchCmds, OpenCommandForAProbedPortTakesTheProbesPort)
{
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("deskreader"), {QStringLiteral("--mute")})) << oEmu.Error().toStdString();
    TFakeSysfs oFs;
    // The made-up USB port leads to the emulator's pseudo-terminal, so the search finds and probes
    // it by its own scan, with no Probe() call.
    ASSERT_TRUE(oFs.AddUsbPort(QStringLiteral("ttyUSB0"), 0x0403, 0x6001, std::nullopt, oEmu.Endpoint()));
    Enable(
        [](TAppSettings& s) {
            s.m_fCvtSearchOn = true;
            s.m_nCvtSearchTypes = {TCvtType::cvtUSB};
            // Long enough that the open command always comes before a second try.
            s.m_nCvtRequestTO = 8000;
            // A second try has to be allowed, otherwise the single request counted at the end
            // would prove nothing about the retry being dropped.
            s.m_nCvtRequestTries = 2;
        },
        oFs.SysRoot(), oFs.DevRoot());
    // The probe's port is open once its first request arrived.
    ASSERT_TRUE(WaitFor([&] { return oEmu.Log().contains(QStringLiteral("mute:")); }))
        << oEmu.Log().toStdString();
    std::unique_ptr<TDevPort> oPort;
    // The name must be the path under the made-up device root, the one the search itself uses, for
    // the command to meet the running probe. The call may block until the 8-second request limit
    // ends that probe.
    ASSERT_EQ(Open(TPortType::ptComPort, oFs.PortName(QStringLiteral("ttyUSB0")), oPort), S_OK);
    ASSERT_TRUE(oPort);
    EXPECT_TRUE(oPort->IsOpened());
    EXPECT_EQ(oPort->FEvent, nullptr);
    oPort.reset();
    oEmu.Stop();
    // A reader request is 1 byte, so a second try would have made this 2, and a converter request
    // would have added 4.
    EXPECT_EQ(EmuBytesIn(oEmu.Log()), 1) << "one reader request, no retry: " << oEmu.Log().toStdString();
}

} // namespace
