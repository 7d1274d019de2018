#include "devices/uDevPortCom.h"
#include "platform/uEvent.h"
#include "support/HexDump.h"
#include "support/LogCapture.h"
#include "support/PtyPair.h"
#include "support/WaitBudget.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <atomic>
#include <thread>

namespace {

// A serial port on one end of a socat pseudo-terminal pair, with the three events its owner
// would give it; the test plays the device on the far end.
class DevComPort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oPair.IsReady()) << "socat did not create the pseudo-terminals";
        m_oPort.FPortName = m_oPair.Near();
        m_oPort.FLogComponent = TLogComponent::lcCvt;
        m_oPort.SetEvents(&m_eRx, &m_eSend, &m_eReceive);
        m_oPair.FarFd();
    }

    // Index of the event that fired within nMs (0 rx, 1 send, 2 receive), -1 for none.
    int Wait(int nMs) { return WaitForEvents({&m_eRx, &m_eSend, &m_eReceive}, nMs); }
    QByteArray In() const { return m_oPort.m_rIn.ToBytes(); }

    TLogCapture m_oLog;
    TSocatPtyPair m_oPair;
    TEvent m_eRx, m_eSend, m_eReceive;
    TDevComPort m_oPort;
};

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

} // namespace

TEST_F(DevComPort, OpensWithItsConfigurationAndWakesOnTheFrameEnd)
{
    m_oPort.SetConfig(230400, 0, 0x0D);
    ASSERT_TRUE(m_oPort.TryOpen());
    EXPECT_TRUE(m_oPort.IsOpened());
    EXPECT_TRUE(m_oLog.Contains("Port configuration set: 230400,N81,none, EvtChar: 0x0D"));
    EXPECT_TRUE(m_oLog.Contains("Port is open"));

    m_oPair.WriteFar("abc");
    EXPECT_EQ(Wait(150), -1); // no frame end yet
    m_oPair.WriteFar("de\r");
    EXPECT_EQ(Wait(kWaitBudgetMs), 0);
    m_oPort.ProcessEvents();
    EXPECT_EQ(m_oPort.GetInCount(), 6);
    EXPECT_TRUE(m_oPort.Receive());
    EXPECT_TRUE(SameBytes("abcde\r", In()));
    EXPECT_FALSE(m_oPort.Receive());
    EXPECT_TRUE(m_oLog.Contains(">> (6) abcde\\r"));

    m_oPort.RemoveFromIn(3);
    EXPECT_TRUE(SameBytes("de\r", In()));
}

TEST_F(DevComPort, SendsEveryByteUnchanged)
{
    ASSERT_TRUE(m_oPort.TryOpen());
    m_oPort.FLogHex = true;
    const QByteArray aFrame = Hex("FA 01 FF 11 13 0D 0A 00 F5");
    m_oPort.Send(aFrame.constData(), aFrame.size());
    EXPECT_FALSE(m_oPort.IsSending());
    EXPECT_TRUE(SameBytes(aFrame, m_oPair.ReadFar(aFrame.size())));
    EXPECT_TRUE(m_oLog.Contains("<< (9) FA01FF11 130D0A00 F5"));
}

TEST_F(DevComPort, NewFrameEndTakesEffectOnAnOpenPort)
{
    m_oPort.SetConfig(9600, 0, 0x0D);
    ASSERT_TRUE(m_oPort.TryOpen());
    m_oPair.WriteFar("x");
    EXPECT_EQ(Wait(150), -1);
    // The same character changes nothing.
    m_oPort.SetConfig(9600, 0, 0x0D);
    m_oPair.WriteFar("y");
    EXPECT_EQ(Wait(150), -1);
    // Any byte now ends a frame.
    m_oPort.SetConfig(9600, 0, 0);
    EXPECT_EQ(m_oPort.FEventChar, 0);
    m_oPair.WriteFar("z");
    EXPECT_EQ(Wait(kWaitBudgetMs), 0);
    m_oPort.Receive();
    EXPECT_TRUE(SameBytes("xyz", In()));
    // 0xF5 ends Portan frames.
    m_oPort.SetConfig(0, 2, 0xF5);
    m_oPair.WriteFar(Hex("FA 01"));
    EXPECT_EQ(Wait(150), -1);
    m_oPair.WriteFar(Hex("F5"));
    EXPECT_EQ(Wait(kWaitBudgetMs), 0);
    // A rate of 0 leaves the device's rate alone and is stored, so the next opening keeps it too.
    EXPECT_EQ(m_oPort.m_nBaud, 0u);
    EXPECT_TRUE(m_oLog.Contains("Port configuration set: 9600,N82,none, EvtChar: 0xF5"));
}

TEST_F(DevComPort, HeldPortIsBusyAndMissingPortIsNotFound)
{
    ASSERT_TRUE(m_oPort.TryOpen());
    TDevComPort oOther;
    oOther.FPortName = m_oPair.Near();
    EXPECT_FALSE(oOther.TryOpen());
    EXPECT_FALSE(oOther.IsOpened());
    EXPECT_TRUE(m_oLog.Contains("Port is busy"));
    m_oPort.Close();
    EXPECT_TRUE(m_oLog.Contains("Port is closed"));
    EXPECT_TRUE(oOther.TryOpen());

    TDevComPort oMissing;
    oMissing.FPortName = QStringLiteral("/dev/ttyBrelvNoSuchPort");
    int nSys = 0;
    EXPECT_EQ(ErrorOf([&] { oMissing.TryOpen(); }, &nSys), ZR_E_PORTNOTFOUND);
    EXPECT_EQ(nSys, ENOENT);
    try {
        oMissing.TryOpen();
    } catch (const EDevPortError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Port error (code 0x80040201, system error 2)."));
    }
}

TEST_F(DevComPort, NotASerialDeviceFailsTheSetUp)
{
    TDevComPort oPort;
    oPort.FPortName = QStringLiteral("/dev/null");
    EXPECT_EQ(ErrorOf([&] { oPort.TryOpen(); }), ZR_E_PORTSETUP);
    EXPECT_FALSE(oPort.IsOpened());
    EXPECT_TRUE(m_oLog.Contains("SetCommState error #25:"));
}

TEST_F(DevComPort, UnpluggingWakesTheOwnerAndReportsNoConnection)
{
    ASSERT_TRUE(m_oPort.TryOpen());
    m_oPair.WriteFar("last\r");
    ASSERT_EQ(Wait(kWaitBudgetMs), 0);
    m_oPair.Unplug();
    int nSys = 0;
    // The bytes that came before the unplugging are handed over, then the loss is reported.
    HRESULT hr = ErrorOf([&] { m_oPort.Receive(); }, &nSys);
    if (hr == S_OK) {
        EXPECT_EQ(Wait(kWaitBudgetMs), 0);
        hr = ErrorOf([&] { m_oPort.ProcessEvents(); }, &nSys);
    }
    EXPECT_EQ(hr, ZR_E_CVTNOTCONNECTED);
    EXPECT_EQ(nSys, EIO);
    EXPECT_TRUE(m_oPort.IsDown());
    EXPECT_TRUE(SameBytes("last\r", In()));
    m_oPort.Close();
    EXPECT_FALSE(m_oPort.IsOpened());
    EXPECT_FALSE(m_oPort.IsDown());
}

TEST_F(DevComPort, UnpluggingDuringAReadRaises)
{
    ASSERT_TRUE(m_oPort.TryOpen());
    m_oPair.Unplug();
    int nSys = 0;
    // Without waiting on the events: the read itself finds the device gone.
    HRESULT hr = S_OK;
    const QDeadlineTimer oDeadline(kWaitBudgetMs);
    while (hr == S_OK && !oDeadline.hasExpired()) {
        hr = ErrorOf([&] { m_oPort.Receive(); }, &nSys);
        if (hr == S_OK)
            usleep(10000);
    }
    EXPECT_EQ(hr, ZR_E_CVTNOTCONNECTED);
    EXPECT_EQ(nSys, EIO);
    EXPECT_TRUE(m_oPort.IsDown());
}

TEST_F(DevComPort, PendingWriteGoesOnInOrderAndSurvivesClearingTheInput)
{
    ASSERT_TRUE(m_oPort.TryOpen());
    // Input first: while the far end does not read, socat cannot pass anything the other way.
    m_oPair.WriteFar("in");
    bool fGot = false;
    for (int i = 0; i < 700 && !fGot; ++i)
        fGot = m_oPort.Receive() || (m_eRx.Wait(30) && m_oPort.Receive());
    ASSERT_TRUE(fGot);
    // More than the pseudo-terminals buffer while nobody reads the far end.
    QByteArray aBig(256 * 1024, '\0');
    for (int i = 0; i < aBig.size(); ++i)
        aBig[i] = char(i * 7 + i / 256);
    m_oPort.Send(aBig.constData(), aBig.size());
    ASSERT_TRUE(m_oPort.IsSending());
    m_oPort.Clear(true, false);
    EXPECT_TRUE(m_oLog.Contains("Port cleared (in)"));
    EXPECT_TRUE(m_oPort.m_rIn.IsEmpty());
    EXPECT_TRUE(m_oPort.IsSending()); // the write and its bytes stay
    m_oPort.Send("tail", 4);          // queued behind the pending bytes

    // The port may be done long before socat has passed everything on: read until all is there.
    QByteArray aGot;
    QElapsedTimer oTime;
    oTime.start();
    while (aGot.size() < aBig.size() + 4 && oTime.elapsed() < 20000) {
        aGot += m_oPair.ReadFar(aBig.size() + 4 - aGot.size(), 50);
        while (m_oPort.IsSending() && Wait(0) == 1)
            m_oPort.ProcessSendEvent();
    }
    EXPECT_FALSE(m_oPort.IsSending());
    ASSERT_EQ(aGot.size(), aBig.size() + 4);
    EXPECT_TRUE(aGot.startsWith(aBig));
    EXPECT_TRUE(aGot.endsWith("tail"));
}

TEST_F(DevComPort, ClearingTheOutputDropsWhatIsNotSent)
{
    ASSERT_TRUE(m_oPort.TryOpen());
    QByteArray aBig(256 * 1024, 'a');
    m_oPort.Send(aBig.constData(), aBig.size());
    ASSERT_TRUE(m_oPort.IsSending());
    m_oPort.Clear(false, true);
    EXPECT_FALSE(m_oPort.IsSending());
    EXPECT_TRUE(m_oLog.Contains("Port cleared (out)"));
    m_oPort.Clear(true, true);
    EXPECT_TRUE(m_oLog.Contains("Port cleared (in out)"));
    const QByteArray aGot = m_oPair.ReadFar(aBig.size(), 300);
    EXPECT_LT(aGot.size(), aBig.size());
    EXPECT_TRUE(aGot.count('a') == aGot.size());
}

TEST_F(DevComPort, ClosingDropsBytesNotYetSent)
{
    ASSERT_TRUE(m_oPort.TryOpen());
    QByteArray aBig(256 * 1024, 'a');
    m_oPort.Send(aBig.constData(), aBig.size());
    ASSERT_TRUE(m_oPort.IsSending());
    m_oPort.Close();
    m_oPair.ReadFar(aBig.size(), 300); // room in the line for the next session
    ASSERT_TRUE(m_oPort.TryOpen());
    m_oPort.Send("new", 3);
    // What the first session had already put in the line may still come first, however slowly; the
    // rest of its write never comes.
    QByteArray aGot;
    QElapsedTimer oTime;
    oTime.start();
    while (!aGot.endsWith("new") && oTime.elapsed() < 20000) {
        aGot += m_oPair.ReadFar(aBig.size() + 3, 50);
        while (m_oPort.IsSending() && Wait(0) == 1)
            m_oPort.ProcessSendEvent();
    }
    ASSERT_TRUE(aGot.endsWith("new"));
    aGot.chop(3);
    EXPECT_EQ(aGot.count('a'), aGot.size());
    EXPECT_LT(aGot.size(), aBig.size());
}

TEST_F(DevComPort, RatesTheDevicesUse)
{
    ASSERT_TRUE(m_oPort.TryOpen());
    for (uint32_t nBaud : {9600u, 19200u, 57600u, 115200u, 230400u, 256000u}) {
        m_oPort.SetConfig(nBaud, 0, 0);
        EXPECT_EQ(m_oPort.m_nBaud, nBaud);
        EXPECT_TRUE(m_oLog.Contains(QStringLiteral("Port configuration set: %1,N81,none, EvtChar: 0x00").arg(nBaud)));
        EXPECT_TRUE(m_oPort.CanSetBaud(nBaud));
    }
    m_oPort.SetConfig(0, 2, 0);
    EXPECT_TRUE(m_oLog.Contains("Port configuration set: 256000,N82,none"));
    m_oPort.Close();
    EXPECT_FALSE(m_oPort.CanSetBaud(230400)); // nothing to ask while closed
}

TEST_F(DevComPort, AttachAndDetach)
{
    ASSERT_TRUE(m_oPort.TryOpen());
    m_oPort.SetConfig(115200, 0, 0x0D);
    const int h = m_oPort.Detach();
    EXPECT_FALSE(m_oPort.IsOpened());
    ASSERT_GE(h, 0);

    TDevComPort oOther;
    oOther.SetConfig(57600, 0, 0x0D);
    oOther.SetEvents(&m_eRx, &m_eSend, &m_eReceive);
    oOther.Attach(h);
    EXPECT_TRUE(oOther.IsOpened());
    EXPECT_TRUE(m_oLog.Contains("Port configuration set: 57600,N81,none, EvtChar: 0x0D"));
    m_oPair.WriteFar("ok\r");
    EXPECT_EQ(Wait(kWaitBudgetMs), 0);
    EXPECT_TRUE(oOther.Receive());
    EXPECT_TRUE(SameBytes("ok\r", oOther.m_rIn.ToBytes()));
}

TEST_F(DevComPort, HandedToAnotherThreadThePortNoLongerWakesTheFirst)
{
    // The opening thread waits on its own event set, as the device search does; the port then
    // passes to a second owner, which gives it its events before anything else.
    TEvent eSearch, eStop(true);
    std::atomic<int> nSearchWakes{0};
    m_oPort.SetEvents(&eSearch, nullptr, nullptr);
    ASSERT_TRUE(m_oPort.TryOpen());
    std::thread oSearch([&] {
        for (;;) {
            const int i = WaitForEvents({&eStop, &eSearch}, INFINITE);
            if (i == 0)
                break;
            ++nSearchWakes;
        }
    });
    m_oPair.WriteFar("a");
    const QDeadlineTimer oDeadline(kWaitBudgetMs);
    while (nSearchWakes == 0 && !oDeadline.hasExpired())
        usleep(10000);
    ASSERT_EQ(nSearchWakes.load(), 1);

    m_oPort.SetEvents(&m_eRx, &m_eSend, &m_eReceive);
    m_oPair.WriteFar("b");
    ASSERT_EQ(Wait(kWaitBudgetMs), 0);
    EXPECT_TRUE(m_oPort.Receive());
    EXPECT_TRUE(SameBytes("ab", In()));
    usleep(50000);
    eStop.Set();
    oSearch.join();
    EXPECT_EQ(nSearchWakes.load(), 1);
}

TEST(DevComPortNames, ComNamesOpenTheMatchingDevice)
{
    const struct
    {
        const char* sName;
        const char* sPath;
    } aCases[] = {{"COM1", "/dev/ttyS0"},
                  {"com12", "/dev/ttyS11"},
                  {"COM0", "COM0"},
                  {"COM", "COM"},
                  {"COM3x", "COM3x"},
                  {"/dev/ttyUSB0", "/dev/ttyUSB0"},
                  {"/dev/ttyACM1", "/dev/ttyACM1"}};
    for (const auto& c : aCases)
        EXPECT_EQ(TDevComPort::DevicePath(c.sName), QString::fromLatin1(c.sPath)) << c.sName;

    TDevComPort::SetDeviceNameMap(
        [](const QString& s) { return s == QStringLiteral("COM3") ? QStringLiteral("/dev/ttyUSB0") : QString(); });
    EXPECT_EQ(TDevComPort::DevicePath("COM3"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(TDevComPort::DevicePath("COM4"), QStringLiteral("/dev/ttyS3"));
    TDevComPort::SetDeviceNameMap(nullptr);
    EXPECT_EQ(TDevComPort::DevicePath("COM3"), QStringLiteral("/dev/ttyS2"));
}
