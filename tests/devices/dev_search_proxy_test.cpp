// The device search's plain-text exchanges with network equipment, end to end over loopback TCP
// against a scripted peer: the channel through a proxy, the proxy's list of converters and the
// reboot of a network converter, also as application commands.

#include "DispatcherTestUtil.h"
#include "devices/uDevPort.h"
#include "devices/uDevSAppCmd.h"
#include "devices/uDevSearch.h"
#include "foundation/uAppSettings.h"
#include "platform/uEvent.h"
#include "storage/uDbDoc.h"
#include "support/TelnetPeer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <memory>
#include <optional>

namespace {

using TCmdKind = TDevSearchCmd::TCvtDtcCmdKind;

class DevSearchNet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        // Nothing to look for on serial ports or the network: only the commands run.
        m_oSettings.m_fCvtSearchOn = false;
        m_oSettings.m_nScanReaders = {};
        m_oSettings.m_nCvtConnectTO = 3000;
        m_oSettings.m_nCvtRequestTO = 3000;
        m_pSearch = std::make_unique<TDevSearch>(&m_oDoc, &m_oSettings);
        m_pSearch->SetEnabled(true);
    }
    void TearDown() override { m_pSearch.reset(); }

    // A short request time-out for the tests that wait for one to expire.
    void UseRequestTimeout(int32_t AMs)
    {
        m_pSearch->SetEnabled(false);
        m_oSettings.m_nCvtRequestTO = AMs;
        m_pSearch->SetEnabled(true);
    }

    TDbDoc m_oDoc;
    TAppSettings m_oSettings{false};
    std::unique_ptr<TDevSearch> m_pSearch;
};

// What an application command reported when it ended.
struct TDoneProbe
{
    int nCalls = 0;
    HRESULT hrStatus = E_PENDING;
    bool fHadSearchCmd = false;
    std::vector<int32_t> aProxySn;
};

// A command as the application object holds it: one reference, released by the test.
TDevSAppCmd* NewAppCmd(TDevSearch& ASearch, TDoneProbe& AProbe)
{
    auto* pCmd = new TDevSAppCmd(&ASearch);
    pCmd->AddRef();
    pCmd->FOnCmdDone = [&AProbe](TDevSAppCmd* ASender) {
        ++AProbe.nCalls;
        AProbe.hrStatus = ASender->m_hrStatus;
        AProbe.fHadSearchCmd = ASender->m_oCvtCmd != nullptr;
        if (ASender->m_oCvtCmd != nullptr)
            AProbe.aProxySn = ASender->m_oCvtCmd->m_oProxySn;
    };
    return pCmd;
}

bool PeerGot(TTelnetPeer& APeer, const QByteArray& AText)
{
    return PumpUntil([&] { return APeer.Data().size() >= AText.size(); }, kWaitBudgetMs) && APeer.Data() == AText;
}

// The peer for a converter's command interface, which always listens on TCP port 23; a loopback
// address of its own keeps tests apart. Empty when the port cannot be taken (not root).
std::unique_ptr<TTelnetPeer> RebootPeer(const char* AHost, const QByteArray& AGreeting)
{
    try {
        return std::make_unique<TTelnetPeer>(false, AGreeting, AHost, 23);
    } catch (const std::exception&) {
        return nullptr;
    }
}

TEST_F(DevSearchNet, ProxyListReadsTheHexadecimalSerialNumbersAfterTheFirstWord)
{
    TTelnetPeer oProxy(false);
    TDoneProbe oProbe;
    TDevSAppCmd* pCmd = NewAppCmd(*m_pSearch, oProbe);
    pCmd->StartGetProxySn(oProxy.Address(), 0xABCD);
    ASSERT_TRUE(PeerGot(oProxy, "LIST 0000ABCD")) << oProxy.Data().toStdString();
    oProxy.SendRaw("LIST 1A 2b x 3C");
    ASSERT_TRUE(PumpUntil([&] { return oProbe.nCalls > 0; }));
    EXPECT_EQ(oProbe.hrStatus, S_OK);
    EXPECT_TRUE(oProbe.fHadSearchCmd) << "the completion handler reads the results from the search command";
    EXPECT_EQ(oProbe.aProxySn, (std::vector<int32_t>{0x1A, 0x2B, 0x3C}));
    EXPECT_EQ(pCmd->m_oCvtCmd, nullptr);
    EXPECT_TRUE(oProxy.WaitClientClosed()) << "the proxy's connection is closed with the command";
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(oProbe.nCalls, 1);
    pCmd->ReleaseRef();
}

// The owner of the command may remove the search command from its completion handler too; the
// second removal must leave the (possibly freed) command alone.
TEST_F(DevSearchNet, CompletionHandlerThatAlsoRemovesTheSearchCommand)
{
    TTelnetPeer oProxy(false);
    TDoneProbe oProbe;
    TDevSAppCmd* pCmd = NewAppCmd(*m_pSearch, oProbe);
    pCmd->FOnCmdDone = [&oProbe, this](TDevSAppCmd* ASender) {
        ++oProbe.nCalls;
        oProbe.hrStatus = ASender->m_hrStatus;
        m_pSearch->RemoveAsyncCmd(ASender->m_oCvtCmd);
    };
    pCmd->StartGetProxySn(oProxy.Address(), 2);
    ASSERT_TRUE(PeerGot(oProxy, "LIST 00000002"));
    oProxy.SendRaw("LIST 9");
    ASSERT_TRUE(PumpUntil([&] { return oProbe.nCalls > 0; }));
    EXPECT_EQ(oProbe.hrStatus, S_OK);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(oProbe.nCalls, 1);
    pCmd->ReleaseRef();
}

TEST_F(DevSearchNet, ProxyListAnswersThatFail)
{
    struct TCase
    {
        const char* sAnswer;
        HRESULT hrExpected;
    };
    UseRequestTimeout(400);
    // Three bytes are not read yet and the time-out ends the wait; a text without a blank is not a list.
    for (const TCase& c : {TCase{"ab ", ZR_E_NOANSWER}, TCase{"ABCDEF", ZR_E_BADANSWER}, TCase{"", ZR_E_NOANSWER}}) {
        SCOPED_TRACE(c.sAnswer);
        TTelnetPeer oProxy(false);
        TDoneProbe oProbe;
        TDevSAppCmd* pCmd = NewAppCmd(*m_pSearch, oProbe);
        pCmd->StartGetProxySn(oProxy.Address(), 1);
        ASSERT_TRUE(PeerGot(oProxy, "LIST 00000001"));
        if (*c.sAnswer != '\0')
            oProxy.SendRaw(c.sAnswer);
        ASSERT_TRUE(PumpUntil([&] { return oProbe.nCalls > 0; }));
        EXPECT_EQ(oProbe.hrStatus, c.hrExpected);
        EXPECT_TRUE(oProbe.aProxySn.empty());
        pCmd->ReleaseRef();
    }
}

TEST_F(DevSearchNet, ProxyThatCannotBeReachedFails)
{
    uint16_t nFreePort;
    {
        TTelnetPeer oGone(false);
        nFreePort = oGone.Port();
    }
    TDoneProbe oProbe;
    TDevSAppCmd* pCmd = NewAppCmd(*m_pSearch, oProbe);
    pCmd->StartGetProxySn(QStringLiteral("127.0.0.1:%1").arg(nFreePort), 1);
    ASSERT_TRUE(PumpUntil([&] { return oProbe.nCalls > 0; }));
    // The refused connection is the port's own failure, which the command takes as its status.
    EXPECT_EQ(oProbe.hrStatus, ZR_E_CONNREFUSED);
    pCmd->ReleaseRef();
}

// The answer to "CONN" is compared on the exact bytes received.
TEST_F(DevSearchNet, ProxyChannelAnswers)
{
    struct TCase
    {
        const char* sAnswer;
        HRESULT hrExpected;
    };
    for (const TCase& c : {TCase{"OK", S_OK}, TCase{"OK\r\n", ZR_E_BADANSWER}, TCase{"BUSY", ZR_E_PORTACCESSDENIED},
                           TCase{"NONE", ZR_E_PORTNOTFOUND}, TCase{"WHAT", ZR_E_BADANSWER}}) {
        SCOPED_TRACE(c.sAnswer);
        TTelnetPeer oProxy(false);
        TEvent oDone;
        TDevSearchCmd* pCmd = m_pSearch->OpenPortAsync(
            TPortType::ptProxy, QStringLiteral("12@127.0.0.1:%1").arg(oProxy.Port()), 0x1F, &oDone);
        ASSERT_TRUE(oProxy.WaitData(18));
        EXPECT_EQ(oProxy.Data(), QByteArray("CONN 000C 0000001F"));
        oProxy.SendRaw(c.sAnswer);
        ASSERT_TRUE(oDone.Wait(kWaitBudgetMs));
        std::unique_ptr<TDevPort> oPort;
        {
            TCSLock oLock(m_pSearch->CS());
            EXPECT_EQ(pCmd->m_nStatus.load(), c.hrExpected);
            oPort = std::move(pCmd->m_oPort);
        }
        m_pSearch->RemoveAsyncCmd(pCmd);
        if (c.hrExpected == S_OK) {
            ASSERT_TRUE(oPort && oPort->IsOpened()) << "the open channel goes to the caller";
            EXPECT_EQ(oPort->FEvent, nullptr) << "the caller attaches its own events";
            oPort->Send("ping", 4);
            EXPECT_TRUE(oProxy.WaitData(22));
        } else {
            EXPECT_TRUE(!oPort || !oPort->IsOpened());
            EXPECT_TRUE(oProxy.WaitClientClosed());
        }
    }
}

TEST_F(DevSearchNet, ProxyChannelWithABadNameFails)
{
    TEvent oDone;
    TDevSearchCmd* pCmd = m_pSearch->OpenPortAsync(TPortType::ptProxy, QStringLiteral("x@"), 0, &oDone);
    ASSERT_TRUE(oDone.Wait(kWaitBudgetMs));
    EXPECT_EQ(pCmd->m_nStatus.load(), ZR_E_BADPORTNAME);
    m_pSearch->RemoveAsyncCmd(pCmd);
}

TEST_F(DevSearchNet, RebootSendsTheKeyAfterTheAuthPromptThenTheResetRequest)
{
    auto oCvt = RebootPeer("127.0.0.2", "login\r\nAUTH_KEY:");
    if (!oCvt)
        GTEST_SKIP() << "listening on TCP port 23 needs root";
    TDoneProbe oProbe;
    TDevSAppCmd* pCmd = NewAppCmd(*m_pSearch, oProbe);
    pCmd->StartRebootIP(QStringLiteral("127.0.0.2"), 0xBEEF);
    ASSERT_TRUE(PeerGot(*oCvt, "0000BEEF\r\n"));
    oCvt->SendRaw("\r\nOK\r\nCMD>");
    ASSERT_TRUE(PeerGot(*oCvt, "0000BEEF\r\nrst\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return oProbe.nCalls > 0; }));
    EXPECT_EQ(oProbe.hrStatus, S_OK);
    EXPECT_TRUE(oCvt->WaitClientClosed());
    pCmd->ReleaseRef();
}

TEST_F(DevSearchNet, RebootFailures)
{
    UseRequestTimeout(400);
    {
        SCOPED_TRACE("the command interface does not ask for the key first");
        auto oCvt = RebootPeer("127.0.0.3", "Welcome\r\n>");
        if (!oCvt)
            GTEST_SKIP() << "listening on TCP port 23 needs root";
        TDoneProbe oProbe;
        TDevSAppCmd* pCmd = NewAppCmd(*m_pSearch, oProbe);
        pCmd->StartRebootIP(QStringLiteral("127.0.0.3"), 1);
        ASSERT_TRUE(PumpUntil([&] { return oProbe.nCalls > 0; }));
        EXPECT_EQ(oProbe.hrStatus, ZR_E_BADANSWER);
        EXPECT_TRUE(oCvt->Data().isEmpty()) << "no key is sent to an interface that did not ask for it";
        pCmd->ReleaseRef();
    }
    {
        SCOPED_TRACE("no prompt after the key");
        auto oCvt = RebootPeer("127.0.0.4", "AUTH_KEY");
        ASSERT_TRUE(oCvt);
        TDoneProbe oProbe;
        TDevSAppCmd* pCmd = NewAppCmd(*m_pSearch, oProbe);
        pCmd->StartRebootIP(QStringLiteral("127.0.0.4"), 1);
        ASSERT_TRUE(PumpUntil([&] { return oProbe.nCalls > 0; }));
        EXPECT_EQ(oProbe.hrStatus, ZR_E_NOANSWER);
        EXPECT_EQ(oCvt->Data(), QByteArray("00000001\r\n"));
        pCmd->ReleaseRef();
    }
}

TEST_F(DevSearchNet, BreakingAPendingCommandEndsItOnceWithAbort)
{
    TTelnetPeer oProxy(false);
    TDoneProbe oProbe;
    TDevSAppCmd* pCmd = NewAppCmd(*m_pSearch, oProbe);
    pCmd->StartGetProxySn(oProxy.Address(), 7);
    ASSERT_TRUE(PeerGot(oProxy, "LIST 00000007"));
    pCmd->BreakCmd();
    EXPECT_EQ(oProbe.nCalls, 1);
    EXPECT_EQ(oProbe.hrStatus, E_ABORT);
    EXPECT_EQ(pCmd->m_hrStatus, E_ABORT);
    EXPECT_EQ(pCmd->m_oCvtCmd, nullptr);
    // The proxy answering now changes nothing: the search command is gone.
    oProxy.SendRaw("LIST 1 2");
    EXPECT_TRUE(oProxy.WaitClientClosed());
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(oProbe.nCalls, 1);
    pCmd->BreakCmd();
    EXPECT_EQ(oProbe.nCalls, 1);
    pCmd->ReleaseRef();
}

TEST_F(DevSearchNet, BreakingAfterTheSearchCommandEndedKeepsItsStatus)
{
    TTelnetPeer oProxy(false);
    TDoneProbe oProbe;
    TDevSAppCmd* pCmd = NewAppCmd(*m_pSearch, oProbe);
    pCmd->StartGetProxySn(oProxy.Address(), 7);
    ASSERT_TRUE(PeerGot(oProxy, "LIST 00000007"));
    oProxy.SendRaw("LIST 5");
    // The thread ends the command; its completion waits for the main loop, which does not run here.
    TDevSearchCmd* pSearchCmd = pCmd->m_oCvtCmd;
    const QDeadlineTimer oDeadline(kWaitBudgetMs);
    while (pSearchCmd->m_nStatus.load() == E_PENDING && !oDeadline.hasExpired())
        QThread::msleep(10);
    ASSERT_EQ(pSearchCmd->m_nStatus.load(), S_OK);
    pCmd->BreakCmd();
    EXPECT_EQ(oProbe.nCalls, 1);
    EXPECT_EQ(oProbe.hrStatus, S_OK);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(oProbe.nCalls, 1) << "the search's own completion does not follow";
    pCmd->ReleaseRef();
}

TEST_F(DevSearchNet, StatusIsPolledWhileRunningAndDestroyingAPendingCommandReportsNothing)
{
    TTelnetPeer oProxy(false);
    TDoneProbe oProbe;
    TDevSAppCmd* pCmd = NewAppCmd(*m_pSearch, oProbe);
    pCmd->StartGetProxySn(oProxy.Address(), 7);
    ASSERT_TRUE(PeerGot(oProxy, "LIST 00000007"));
    pCmd->m_fStatusChanged = false;
    pCmd->UpdateStatus();
    EXPECT_FALSE(pCmd->m_fStatusChanged);
    EXPECT_EQ(pCmd->m_hrStatus, E_PENDING);
    pCmd->ReleaseRef();
    EXPECT_TRUE(oProxy.WaitClientClosed()) << "the search command is removed with the application command";
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(oProbe.nCalls, 0);
}

} // namespace
