/*
 * Exercises TDevTcpPort, a byte port over TCP that either speaks Telnet, asking the far end for a
 * baud rate, or passes bytes raw. Name splitting, the rate request and the Telnet decoder are
 * checked without a connection; the fixture tests use real loopback sockets. There the port
 * signals a shared event, and the test plays the owner: it waits on the event, calls
 * ProcessEvents, and calls Receive to move input into m_rIn. Port failures arrive as exceptions,
 * which ErrorOf turns back into codes that can be compared. The last test runs the port against a
 * real ser2net on a pseudo-terminal.
 */
#include "devices/uDevPortTcp.h"
#include "platform/uEvent.h"
#include "platform/uSerialDevice.h"
#include "support/HexDump.h"
#include "support/LogCapture.h"
#include "support/PtyPair.h"
#include "support/TelnetPeer.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <netinet/tcp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Turns a thrown port error into its code, with S_OK meaning that nothing was thrown. pSysError is
// written only on an error, so a caller that expects 0 there must preset another value to tell the
// two apart.
HRESULT ErrorOf(const std::function<void()>& f, int* pSysError = nullptr)
{
    try {
        f();
    } catch (const EDevPortError& e) {
        if (pSysError)
            *pSysError = e.m_nSysError;
        return e.m_nError;
    }
    return S_OK;
}

// Drives a port as its owner does: waits on the main event and lets the port handle it, until the
// condition holds or nMs pass. Port errors propagate.
bool Pump(TDevTcpPort& oPort, TEvent& e, const std::function<bool()>& fDone, int nMs = kWaitBudgetMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    // The condition is tested before the deadline, so one that already holds succeeds without
    // waiting. It runs on every pass and may do work itself, as ReceiveUntil's does.
    while (!fDone()) {
        if (std::chrono::steady_clock::now() > tEnd)
            return false;
        // The wait is cut into 20 ms slices so that a condition depending on the peer or another
        // process is looked at again even when the port raises no event.
        if (e.Wait(20))
            oPort.ProcessEvents();
    }
    return true;
}

// Exposes the Telnet decoder, which needs no connection.
class TNvtProbe : public TDevTcpPort
{
public:
    using TDevTcpPort::TDevTcpPort;
    QByteArray Feed(const QByteArray& a)
    {
        // Only the collected output is cleared. The decoder's own state stays, so a sequence begun
        // in one Feed can be finished by the next.
        m_rIn.Clear();
        _AddInData(reinterpret_cast<const uint8_t*>(a.constData()), static_cast<int32_t>(a.size()));
        return m_rIn.ToBytes();
    }
};

// Each port under test must be given m_e, because the helpers wait on that event. The ports are
// locals of the test bodies and so are destroyed before the event they point to.
class DevTcpPort : public ::testing::Test
{
protected:
    // Opens oPort to the peer and waits until it is connected.
    void Connect(TDevTcpPort& oPort, TTelnetPeer& oPeer)
    {
        oPort.FPortName = oPeer.Address();
        ASSERT_TRUE(oPort.TryOpen());
        ASSERT_TRUE(oPeer.WaitClient());
        // TryOpen may return with the connection still in progress, so the port's events are
        // pumped until it is settled.
        ASSERT_TRUE(Pump(oPort, m_e, [&] { return !oPort.IsConnecting(); }));
    }
    bool ReceiveUntil(TDevTcpPort& oPort, int nBytes, int nMs = kWaitBudgetMs)
    {
        // Receive is called inside the condition, so input is read before the first wait and after
        // every wake. nBytes is compared with all that m_rIn holds: a second call in the same test
        // must count the bytes of the first. Telnet commands are stripped before this point and do
        // not count.
        return Pump(
            oPort, m_e,
            [&] {
                oPort.Receive();
                return oPort.m_rIn.Size() >= nBytes;
            },
            nMs);
    }

    TLogCapture m_oLog;
    TEvent m_e;
};

} // namespace

TEST(DevTcpPortNames, SplitAtTheLastColon)
{
    // Only the last colon separates the service, so fe80::1:4001 gives host fe80::1 and service
    // 4001. Square brackets around a host are removed. An empty host, a missing or empty service
    // and a number above 65535 are refused.
    const struct
    {
        const char* sName;
        bool fOk;
        const char* sHost;
        const char* sService;
    } aCases[] = {
        {"10.0.0.5:4001", true, "10.0.0.5", "4001"},
        {"fe80::1:4001", true, "fe80::1", "4001"},
        {"[::1]:4001", true, "::1", "4001"},
        {"converter.local:1000", true, "converter.local", "1000"},
        {":4001", false, "", ""},
        {"10.0.0.5", false, "", ""},
        {"10.0.0.5:", false, "", ""},
        {"10.0.0.5:65536", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : aCases) {
        QString sHost, sService;
        EXPECT_EQ(TDevTcpPort::SplitPortName(c.sName, sHost, sService), c.fOk) << c.sName;
        // After a refusal the two output strings are not checked, so callers should not rely on
        // them.
        if (c.fOk) {
            EXPECT_EQ(sHost, QString::fromLatin1(c.sHost)) << c.sName;
            EXPECT_EQ(sService, QString::fromLatin1(c.sService)) << c.sName;
        }
    }
}

TEST(DevTcpPortNvt, BaudRequestBytes)
{
    // The rate travels as four bytes, highest first, between FF FA 2C 01 and FF F0: 57600 is
    // 0x0000E100, giving 00 00 E1 00.
    EXPECT_TRUE(SameBytes(Hex("FF FA 2C 01 00 00 E1 00 FF F0"), TDevTcpPort::BaudRequest(57600)));
    // 16777215 is 0x00FFFFFF. Each of its three FF bytes must be doubled, or the receiver would
    // take one for the start of a command, so the four rate bytes become seven.
    EXPECT_TRUE(SameBytes(Hex("FF FA 2C 01 00 FF FF FF FF FF FF FF F0"), TDevTcpPort::BaudRequest(16777215)));
    EXPECT_TRUE(SameBytes(Hex("FF FA 2C 01 00 03 E8 00 FF F0"), TDevTcpPort::BaudRequest(256000)));
}

TEST(DevTcpPortNvt, TelnetCommandsAreStrippedWhole)
{
    // The 41 and 42 around each sequence show that exactly the command is removed and no
    // neighbouring byte. The last case holds no command: a carriage return followed by a zero byte
    // passes unchanged.
    const struct
    {
        const char* sIn;
        const char* sOut;
    } aCases[] = {
        {"41 FF FF 42", "41 FF 42"},
        {"41 FF FB 2C 42", "41 42"}, // negotiation with its option byte
        {"41 FF FD 00 FF FE 01 FF FC 03 42", "41 42"},
        {"41 FF FA 2C 65 FF F0 42", "41 42"},
        {"41 FF FA 2C 65 00 00 FF FF 00 FF F0 42", "41 42"}, // doubled 0xFF inside a subnegotiation
        {"41 FF F1 42", "41 42"},                            // NOP
        {"0D 00 0A", "0D 00 0A"},
    };
    for (const auto& c : aCases) {
        // A new probe for each case keeps an unfinished sequence from spilling into the next one.
        TNvtProbe oPort;
        EXPECT_TRUE(SameBytes(Hex(c.sOut), oPort.Feed(Hex(c.sIn)))) << c.sIn;
    }
    // Sequences split between two receives.
    const struct
    {
        const char* sFirst;
        const char* sSecond;
        const char* sOut;
    } aSplits[] = {
        {"41 FF", "FF 42", "41 FF 42"},          {"41 FF", "FB 2C 42", "41 42"},
        {"41 FF FB", "2C 42", "41 42"},          {"41 FF FA 2C", "65 FF F0 42", "41 42"},
        {"41 FF FA 2C 65 FF", "F0 42", "41 42"},
    };
    // Both halves go through the same probe. The cuts fall after the escape, after the command
    // byte, inside a subnegotiation and between its closing FF and F0, so each of these positions
    // must be remembered between receives.
    for (const auto& c : aSplits) {
        TNvtProbe oPort;
        const QByteArray a = oPort.Feed(Hex(c.sFirst));
        const QByteArray b = oPort.Feed(Hex(c.sSecond));
        EXPECT_TRUE(SameBytes(Hex(c.sOut), a + b)) << c.sFirst << " | " << c.sSecond;
    }
    // Without Telnet framing every byte is data.
    TNvtProbe oRaw(nullptr, false);
    EXPECT_TRUE(SameBytes(Hex("41 FF FB 2C FF FF 42"), oRaw.Feed(Hex("41 FF FB 2C FF FF 42"))));
}

TEST(DevTcpPortNvt, FrameEndSetsTheEvent)
{
    TEvent e;
    TNvtProbe oPort(&e);
    // The frame end is looked for in decoded data. No socket is open here, so the event can only
    // have been set by the decoder itself.
    oPort.FEventChar = 0x0D;
    oPort.Feed("abc");
    EXPECT_FALSE(e.IsSet());
    oPort.Feed(Hex("FF FB 0D")); // a 0x0D inside a negotiation is no frame end
    EXPECT_FALSE(e.IsSet());
    oPort.Feed("d\r");
    EXPECT_TRUE(e.IsSet());
}

TEST_F(DevTcpPort, BadNamesUnknownHostsAndRefusedConnections)
{
    TDevTcpPort oPort(&m_e);
    for (const char* sName : {":4001", "10.0.0.5", "127.0.0.1:99999"}) {
        oPort.FPortName = sName;
        EXPECT_EQ(ErrorOf([&] { oPort.TryOpen(); }), ZR_E_BADPORTNAME) << sName;
        EXPECT_FALSE(oPort.IsOpened());
    }
    // The .invalid domain is reserved and never resolves, so the name is well formed but the host
    // cannot be found.
    oPort.FPortName = QStringLiteral("no-such-host.invalid:4001");
    EXPECT_EQ(ErrorOf([&] { oPort.TryOpen(); }), ZR_E_PORTNOTFOUND);

    // Nobody listens: refused at once or by the connection event.
    oPort.FPortName = QStringLiteral("127.0.0.1:%1").arg(FreeTcpPort());
    int nSys = 0;
    HRESULT hr = ErrorOf([&] { oPort.TryOpen(); }, &nSys);
    // S_OK means that the attempt is still under way. The refusal then comes out of ProcessEvents,
    // through Pump, and leaves the port down but still open until Close. When TryOpen itself
    // throws, there is nothing to close. Both paths must report the same two codes.
    if (hr == S_OK) {
        EXPECT_TRUE(oPort.IsConnecting());
        hr = ErrorOf([&] { Pump(oPort, m_e, [&] { return !oPort.IsConnecting(); }); }, &nSys);
        EXPECT_TRUE(oPort.IsDown());
        oPort.Close();
    }
    EXPECT_EQ(hr, ZR_E_CONNREFUSED);
    EXPECT_EQ(nSys, ECONNREFUSED);
    EXPECT_FALSE(oPort.IsOpened());
}

TEST_F(DevTcpPort, ConnectsSetsTheRateAndKeepsTheConnectionAlive)
{
    TTelnetPeer oPeer;
    TDevTcpPort oPort(&m_e);
    oPort.FLogHex = true;
    // The rate is set before there is a connection; the port keeps it and sends the request once
    // connected.
    oPort.SetConfig(57600, 0, 0x0D);
    Connect(oPort, oPeer);
    ASSERT_TRUE(oPeer.WaitBaudRates(1));
    EXPECT_EQ(oPeer.BaudRates(), std::vector<uint32_t>{57600});
    EXPECT_TRUE(SameBytes(Hex("FF FA 2C 01 00 00 E1 00 FF F0"), oPeer.Raw()));
    EXPECT_TRUE(m_oLog.Contains("<< (10) FFFA2C01 0000E100 FFF0"));
    EXPECT_TRUE(m_oLog.Contains("Port is open"));

    // The same rate sends nothing; another one is asked for.
    oPort.SetConfig(57600, 0, 0x0D);
    oPort.SetConfig(230400, 0, 0x0D);
    ASSERT_TRUE(oPeer.WaitBaudRates(2));
    oPort.SetConfig(230400, 0, 0x0D);
    // A request that should not be sent cannot be waited for, so a wrong one is given 50 ms to
    // arrive before the list is compared.
    usleep(50000);
    EXPECT_EQ(oPeer.BaudRates(), (std::vector<uint32_t>{57600, 230400}));
    EXPECT_TRUE(oPeer.Errors().empty());

    // The peer's answers to the requests are stripped.
    oPeer.SendRaw("ok\r");
    ASSERT_TRUE(ReceiveUntil(oPort, 3));
    EXPECT_TRUE(SameBytes("ok\r", oPort.m_rIn.ToBytes()));

    int nOn = 0, nIdle = 0, nIntvl = 0;
    socklen_t n = sizeof(int);
    // Detach hands the descriptor over to the test, which can then query its options and must
    // close it. The expected values are a first probe after 60 idle seconds and further ones 10
    // seconds apart.
    const int h = oPort.Detach();
    getsockopt(h, SOL_SOCKET, SO_KEEPALIVE, &nOn, &n);
    getsockopt(h, IPPROTO_TCP, TCP_KEEPIDLE, &nIdle, &n);
    getsockopt(h, IPPROTO_TCP, TCP_KEEPINTVL, &nIntvl, &n);
    EXPECT_EQ(nOn, 1);
    EXPECT_EQ(nIdle, 60);
    EXPECT_EQ(nIntvl, 10);
    close(h);
}

TEST_F(DevTcpPort, TelnetDoublesEscapesButLogsTheDataAsGiven)
{
    TTelnetPeer oPeer;
    TDevTcpPort oPort(&m_e);
    oPort.FLogHex = true;
    Connect(oPort, oPeer);
    oPort.Send(Hex("01 FF 02").constData(), 3);
    // WaitData counts decoded bytes: the three data bytes cross the wire as four, because FF is
    // doubled. The log shows the three that were passed to Send.
    ASSERT_TRUE(oPeer.WaitData(3));
    EXPECT_TRUE(SameBytes(Hex("01 FF FF 02"), oPeer.Raw()));
    EXPECT_TRUE(m_oLog.Contains("<< (3) 01FF02"));
    EXPECT_TRUE(oPeer.BaudRates().empty()); // rate 0: nothing to configure

    // A server's opening negotiation followed by data, with a split escape.
    oPeer.SendRaw(Hex("FF FB 03 FF FD 03 FF FB 01 FF FE 01 FF FD 00 FF FB 00 FF FD 2C 41 FF"));
    // The final FF of the first packet is half of a doubled escape and cannot be delivered yet, so
    // only 41 arrives. The FF that opens the second packet completes it, making four bytes in all.
    ASSERT_TRUE(ReceiveUntil(oPort, 1));
    oPeer.SendRaw(Hex("FF 42 0D"));
    ASSERT_TRUE(ReceiveUntil(oPort, 4));
    EXPECT_TRUE(SameBytes(Hex("41 FF 42 0D"), oPort.m_rIn.ToBytes()));
    EXPECT_TRUE(m_oLog.Contains(">> (1) 41"));
}

TEST_F(DevTcpPort, RawTcpPassesEveryByte)
{
    TTelnetPeer oPeer(false);
    TDevTcpPort oPort(&m_e, false);
    oPort.SetConfig(57600, 0, 0x3E);
    Connect(oPort, oPeer);
    // The frame contains FF FB 2C, which a Telnet port would double when sending and strip when
    // receiving. Here it must pass untouched both ways.
    const QByteArray aFrame = Hex("FA 01 FF FB 2C F5");
    oPort.Send(aFrame.constData(), aFrame.size());
    ASSERT_TRUE(oPeer.WaitData(aFrame.size()));
    // Changing the rate on a live connection would send a request in Telnet mode; a raw port has
    // no means to ask and stays silent.
    oPort.SetConfig(115200, 0, 0x3E);
    usleep(50000);
    EXPECT_TRUE(SameBytes(aFrame, oPeer.Raw())); // no doubling, no rate request
    oPeer.SendRaw(Hex("FF FB 2C FF FF 3E"));
    ASSERT_TRUE(ReceiveUntil(oPort, 6));
    EXPECT_TRUE(SameBytes(Hex("FF FB 2C FF FF 3E"), oPort.m_rIn.ToBytes()));
}

TEST_F(DevTcpPort, FrameEndWakesTheOwnerOnlyWhenComplete)
{
    TTelnetPeer oPeer;
    TDevTcpPort oPort(&m_e);
    oPort.SetConfig(0, 0, 0x0D);
    Connect(oPort, oPeer);
    oPeer.SendRaw("S/N: 1234");
    // The event is waited on directly instead of through Pump, so that each single wake can be
    // checked.
    ASSERT_TRUE(m_e.Wait(kWaitBudgetMs)); // data arrived
    oPort.ProcessEvents();
    EXPECT_EQ(oPort.GetInCount(), 9);
    // The nine bytes have not been read, yet the port does not wake its owner again for them; only
    // new input does.
    EXPECT_FALSE(m_e.Wait(100)); // nothing more yet
    oPeer.SendRaw("\r");
    ASSERT_TRUE(m_e.Wait(kWaitBudgetMs));
    EXPECT_TRUE(oPort.Receive());
    EXPECT_TRUE(SameBytes("S/N: 1234\r", oPort.m_rIn.ToBytes()));
    // The port set the event itself on the frame end: the owner wakes once more, finds nothing.
    if (m_e.Wait(0)) {
        EXPECT_FALSE(oPort.Receive());
    }
}

TEST_F(DevTcpPort, PeerCloseComesAfterItsLastBytes)
{
    TTelnetPeer oPeer;
    TDevTcpPort oPort(&m_e);
    Connect(oPort, oPeer);
    oPeer.SendRaw("bye\r");
    // The pause lets the data reach the port before the close, so both are pending when the port
    // next looks.
    usleep(50000);
    oPeer.CloseClient();
    // Preset to -1 so that the 0 expected below proves the error was raised and carried no system
    // code, as fits an orderly close.
    int nSys = -1;
    HRESULT hr = ErrorOf(
        [&] {
            // The condition never holds, so only the port's exception can end the pump before its
            // time limit. Receive runs on each pass to collect the last bytes before the loss is
            // reported.
            Pump(oPort, m_e, [&] {
                oPort.Receive();
                return false;
            });
        },
        &nSys);
    EXPECT_EQ(hr, ZR_E_CVTNOTCONNECTED);
    EXPECT_EQ(nSys, 0);
    EXPECT_TRUE(oPort.IsDown());
    EXPECT_TRUE(SameBytes("bye\r", oPort.m_rIn.ToBytes()));
    oPort.Close(); // down: no drain, at once
    EXPECT_FALSE(oPort.IsOpened());
    EXPECT_TRUE(m_oLog.Contains("Port is closed"));
}

TEST_F(DevTcpPort, PeerResetIsNoConnection)
{
    TTelnetPeer oPeer;
    TDevTcpPort oPort(&m_e);
    Connect(oPort, oPeer);
    oPeer.CloseClient(true);
    int nSys = 0;
    // Nothing is read here, so the error must surface from ProcessEvents alone. The port code is
    // the same as for an orderly close; only the system code tells a reset apart.
    HRESULT hr = ErrorOf([&] { Pump(oPort, m_e, [] { return false; }); }, &nSys);
    EXPECT_EQ(hr, ZR_E_CVTNOTCONNECTED);
    EXPECT_EQ(nSys, ECONNRESET);
    EXPECT_TRUE(oPort.IsDown());
    EXPECT_TRUE(m_oLog.Contains(QStringLiteral("Error %1").arg(ECONNRESET)));
}

TEST_F(DevTcpPort, SendingBacksUpAndResumesInOrder)
{
    TTelnetPeer oPeer(false);
    TDevTcpPort oPort(&m_e, false);
    Connect(oPort, oPeer);
    oPeer.SetReading(false);
    // 8 MiB is meant to be more than the socket buffers take while the peer is not reading, so
    // part of it must wait inside the port. Send must return all the same, since the peer resumes
    // only later in this thread.
    QByteArray aBig(8 * 1024 * 1024, '\0');
    // A period of 251 does not line up with power-of-two block sizes: offset 4096 holds 80, not 0.
    // A lost, repeated or swapped block therefore shows in the comparison.
    for (int i = 0; i < aBig.size(); ++i)
        aBig[i] = char(i % 251);
    oPort.Send(aBig.constData(), aBig.size());
    ASSERT_TRUE(oPort.IsSending());
    // Sent while older data is still queued, so it has to line up behind it rather than go
    // straight to the socket.
    oPort.Send("tail", 4);
    oPeer.SetReading(true);
    ASSERT_TRUE(Pump(
        oPort, m_e, [&] { return !oPort.IsSending(); }, kWaitBudgetMs));
    // An empty send queue says only that the port has passed its data on; the peer may still be
    // reading it.
    ASSERT_TRUE(oPeer.WaitData(aBig.size() + 4));
    const QByteArray aGot = oPeer.Data();
    EXPECT_EQ(aGot.size(), aBig.size() + 4);
    EXPECT_TRUE(aGot.startsWith(aBig));
    EXPECT_TRUE(aGot.endsWith("tail"));
}

TEST_F(DevTcpPort, ClosingShutsDownAndDrains)
{
    TTelnetPeer oPeer;
    TDevTcpPort oPort(&m_e);
    Connect(oPort, oPeer);
    oPort.Send("last", 4);
    oPeer.SendRaw("unread");
    // Clears the input only. The output is left alone, so "last" must still reach the peer.
    oPort.Clear(true, false);
    EXPECT_TRUE(m_oLog.Contains("Port cleared (in)"));
    oPort.Close(); // the peer closes once it sees our end of data
    EXPECT_FALSE(oPort.IsOpened());
    EXPECT_TRUE(oPeer.WaitClientClosed());
    EXPECT_TRUE(SameBytes("last", oPeer.Data()));
}

TEST_F(DevTcpPort, AttachAdoptsAConnectedSocket)
{
    TTelnetPeer oPeer;
    const int h = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(oPeer.Port());
    ASSERT_EQ(::connect(h, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_TRUE(oPeer.WaitClient());

    TDevTcpPort oPort(&m_e);
    // This name is not of the host:port form. Attaching a connected socket does not need one that
    // TryOpen could use.
    oPort.FPortName = QStringLiteral("1234@25000");
    oPort.SetConfig(230400, 0, 0x0D);
    // The configuration comes first, so the port already knows the rate when it takes the socket
    // over. Since the socket is connected, the port is never in the connecting state and the
    // request goes out without TryOpen.
    oPort.Attach(h);
    oPort.PrepareSocket();
    EXPECT_TRUE(oPort.IsOpened());
    EXPECT_FALSE(oPort.IsConnecting());
    ASSERT_TRUE(oPeer.WaitBaudRates(1));
    EXPECT_EQ(oPeer.BaudRates(), std::vector<uint32_t>{230400});
    oPeer.SendRaw("i\r");
    ASSERT_TRUE(ReceiveUntil(oPort, 2));
    // The very same descriptor comes back, and with it the duty to close it.
    EXPECT_EQ(oPort.Detach(), h);
    EXPECT_FALSE(oPort.IsOpened());
    close(h);
}

TEST_F(DevTcpPort, ConnectionThatNeverCompletesStaysConnecting)
{
    // A listener whose queue is full drops further connection requests, so the attempt hangs
    // until its owner gives up.
    const int hListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(hListen, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(listen(hListen, 0), 0);
    socklen_t nLen = sizeof(a);
    // Binding to port 0 let the system choose a free port; its number is read back here for the
    // connections below.
    getsockname(hListen, reinterpret_cast<sockaddr*>(&a), &nLen);
    std::vector<int> aFill;
    for (int i = 0; i < 4; ++i) {
        // The sockets are non-blocking because those beyond the queue's room would otherwise hang
        // the test. Their results are ignored, and they stay open to the end so that the queue
        // remains full.
        const int h = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(h, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        aFill.push_back(h);
    }
    usleep(100000);

    TDevTcpPort oPort(&m_e);
    oPort.FPortName = QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port));
    oPort.SetConfig(57600, 0, 0);
    ASSERT_TRUE(oPort.TryOpen());
    EXPECT_TRUE(oPort.IsConnecting());
    oPort.Send("early", 5); // held until connected
    // Running out of time is the expected result: the port sets no time limit of its own within
    // these 300 ms and raises no error.
    EXPECT_FALSE(Pump(
        oPort, m_e, [&] { return !oPort.IsConnecting(); }, 300));
    EXPECT_TRUE(oPort.IsConnecting());
    const auto t = std::chrono::steady_clock::now();
    oPort.Close();
    // No drain of a connection never made: a drain would wait its full 10 s for the peer.
    EXPECT_LT(std::chrono::steady_clock::now() - t, std::chrono::seconds(9));
    EXPECT_FALSE(oPort.IsOpened());
    for (int h : aFill)
        close(h);
    close(hListen);
}

TEST_F(DevTcpPort, Ser2netChangesThePseudoTerminalRate)
{
    TSocatPtyPair oPair;
    ASSERT_TRUE(oPair.IsReady());
    // ser2net starts the near end at 9600, a rate the test never asks for, so both rates seen
    // later must come from the port's requests.
    TSer2net oSer2net(oPair.Near(), 9600);
    ASSERT_TRUE(oSer2net.IsReady()) << "ser2net did not start";

    TDevTcpPort oPort(&m_e);
    oPort.FPortName = oSer2net.Address();
    oPort.SetConfig(57600, 0, 0x0D);
    ASSERT_TRUE(oPort.TryOpen());
    ASSERT_TRUE(Pump(oPort, m_e, [&] { return !oPort.IsConnecting(); }));

    // Line settings belong to the terminal device and not to one descriptor, so a second open sees
    // the rate that ser2net has set. O_NOCTTY keeps the device from becoming this process's
    // controlling terminal. A failed open gives 0, which matches no expected rate, so the caller's
    // Pump simply tries again.
    auto RateOfNear = [&]() -> uint32_t {
        TSerialDevice oDev;
        // Read the rate off the device ser2net holds, without taking it from ser2net.
        const int h = open(QFile::encodeName(oPair.Near()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (h < 0)
            return 0;
        oDev.Attach(h);
        uint32_t nBaud = 0;
        oDev.GetBaud(nBaud);
        return nBaud;
    };
    EXPECT_TRUE(Pump(oPort, m_e, [&] { return RateOfNear() == 57600; }));
    oPort.SetConfig(115200, 0, 0x0D);
    EXPECT_TRUE(Pump(oPort, m_e, [&] { return RateOfNear() == 115200; }));

    // Data both ways, 0xFF included; ser2net's negotiation and answers never reach the input.
    oPort.Send(Hex("01 FF 02 0D").constData(), 4);
    // The far end reads a single FF: the port doubled it for Telnet and ser2net undid that before
    // writing to the terminal.
    EXPECT_TRUE(SameBytes(Hex("01 FF 02 0D"), oPair.ReadFar(4)));
    oPair.WriteFar(Hex("6F 6B FF 0D"));
    ASSERT_TRUE(ReceiveUntil(oPort, 4));
    EXPECT_TRUE(SameBytes(Hex("6F 6B FF 0D"), oPort.m_rIn.ToBytes()));
    oPort.Close();
}
