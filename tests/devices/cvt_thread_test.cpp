// The converter thread end to end against the device emulator, over a pseudo-terminal and over
// loopback TCP: connecting in each mode, the command queue and its statuses, breaking a command,
// losing the port, detaching controllers, and completion handled on the Qt main thread.

#include "CvtThreadTestUtil.h"

#include "devices/uConverterPortOpener.h"
#include "devices/uPortanProto.h"
#include "platform/uMessageWindow.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

using TN = TCvtThread::TCvtNotification;

// Reads the controller's clock block through whatever protocol the thread chose.
HRESULT ReadClock(TCvtThread& t)
{
    const uint8_t* p = nullptr;
    t.SendCtrRead(3, TCvtProto::ReadCmdFromModelCode(0x24), 0, CtrMem::AreaClock, 0, 7, p);
    return p != nullptr ? S_OK : E_FAIL;
}

struct TConnectCase
{
    const char* sName;
    const char* sFamily;
    bool fTcp;
    TCvtModel nForce;
    bool fUseNormalMode;
    TCvtMode nMode;
    TCvtModel nModel;
    int32_t nSn;
    bool fReadAfter; // the emulator understands the frames the thread then speaks
};

class CvtConnect : public ::testing::TestWithParam<TConnectCase>
{
};

TEST_P(CvtConnect, DetectsModeAndSpeaksItsFrames)
{
    const TConnectCase& c = GetParam();
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.sFamily = QString::fromLatin1(c.sFamily);
    o.fTcp = c.fTcp;
    o.nForceModel = c.nForce;
    o.fUseNormalMode = c.fUseNormalMode;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected()) << oRig.Emu().Log().toStdString();
    const TCvtThread::TCvtInfoRec r = oRig.Cvt().GetCvtInfo();
    EXPECT_EQ(r.nMode, c.nMode);
    EXPECT_EQ(r.nModel, c.nModel);
    EXPECT_EQ(r.nSn, c.nSn);
    EXPECT_EQ(oRig.Cvt().AdvancedMode(), c.nMode == TCvtMode::CvtModeAdvanced);
    EXPECT_TRUE(oRig.Cvt().ConnectInit());
    const TCvtThread::TCvtNotifs n = oRig.Cvt().GetNotifications();
    EXPECT_TRUE(n.Contains(TN::cvtnConnectChanged));
    EXPECT_TRUE(n.Contains(TN::cvtnCvtInfoChanged));
    if (c.nSn >= 0) {
        EXPECT_EQ(r.nFwVersion, 0x0201u); // "Version 1.2"
        EXPECT_TRUE(r.sLines.isEmpty() || r.sLines.contains(QStringLiteral("Version")));
    }
    if (c.fReadAfter) {
        EXPECT_EQ(oRig.RunFn(ReadClock), S_OK) << oRig.Emu().Log().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CvtConnect,
    ::testing::Values(TConnectCase{"PortanPty", "portan", false, TCvtModel::CvtModelUndef, false,
                                   TCvtMode::CvtModeNormal, TCvtModel::CvtModelQ814Vosk, 12345, true},
                      TConnectCase{"AdvancedPty", "advanced", false, TCvtModel::CvtModelUndef, false,
                                   TCvtMode::CvtModeAdvanced, TCvtModel::CvtModelQ814Vosk, 12345, true},
                      TConnectCase{"PortanTcp", "portan", true, TCvtModel::CvtModelUndef, false,
                                   TCvtMode::CvtModeNormal, TCvtModel::CvtModelQ814Vosk, 12345, true},
                      TConnectCase{"AdvancedTcp", "advanced", true, TCvtModel::CvtModelUndef, false,
                                   TCvtMode::CvtModeAdvanced, TCvtModel::CvtModelQ814Vosk, 12345, true},
                      // Normal mode is asked for only where the converter is reached over the network.
                      TConnectCase{"UseNormalModeTcp", "advanced", true, TCvtModel::CvtModelUndef, true,
                                   TCvtMode::CvtModeNormal, TCvtModel::CvtModelQ814Vosk, 12345, false},
                      TConnectCase{"UseNormalModePty", "advanced", false, TCvtModel::CvtModelUndef, true,
                                   TCvtMode::CvtModeAdvanced, TCvtModel::CvtModelQ814Vosk, 12345, true},
                      // Forced models are never asked who they are.
                      TConnectCase{"ForcedKorvo", "korvo", false, TCvtModel::CvtModelKorvo, false,
                                   TCvtMode::CvtModeNormal, TCvtModel::CvtModelKorvo, -1, true},
                      TConnectCase{"ForcedQ814", "portan", false, TCvtModel::CvtModelQ814, false,
                                   TCvtMode::CvtModeNormal, TCvtModel::CvtModelQ814, -1, true}),
    [](const ::testing::TestParamInfo<TConnectCase>& i) { return std::string(i.param.sName); });

TEST(CvtThread, InfoTextWithoutLineEndFailsWithNoAnswerAndLeavesNoPort)
{
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.aArgs << QStringLiteral("--info-broken");
    o.nRequestTO = 300;
    o.fEnabled = false;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    oRig.Run();
    EXPECT_EQ(oRig.Result(oRig.Add(CvtCmdKind::Connect)), ZR_E_NOANSWER);
    bool fAfterError = false;
    EXPECT_EQ(oRig.Cvt().GetConnectionStatus(&fAfterError), TConnectionStatus::csDisconnected);
    // The port was closed: a second attempt opens it again and fails the same way, not "busy".
    EXPECT_EQ(oRig.Result(oRig.Add(CvtCmdKind::Connect)), ZR_E_NOANSWER);
}

TEST(CvtThread, QueuedCommandsArePendingThenEndWithTheirResults)
{
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.fEnabled = false;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    TCvtCmd* pConnect = oRig.Add(CvtCmdKind::Connect);
    TCvtCmd* pUnknown = oRig.Add(99);
    TCvtCmd* pFirmware = oRig.Add(CvtCmdKind::UpdateCvtFw);
    EXPECT_EQ(pConnect->Status(), E_PENDING);
    EXPECT_TRUE(pUnknown->Pending());
    EXPECT_EQ(oRig.Cvt().ExtractDoneCmd(), nullptr);
    EXPECT_EQ(pConnect->GetCmdPendingStr(),
              QStringLiteral("Executing Connection to the converter \"%1\"...").arg(oRig.Cvt().PortName()));
    oRig.Run();
    auto oConnect = oRig.Take(pConnect);
    auto oUnknown = oRig.Take(pUnknown);
    auto oFirmware = oRig.Take(pFirmware);
    ASSERT_TRUE(oConnect && oUnknown && oFirmware);
    EXPECT_EQ(oConnect->Status(), S_OK);
    EXPECT_EQ(oUnknown->Status(), E_NOTIMPL);
    EXPECT_TRUE(oUnknown->GetCmdTitle().isEmpty());
    // The emulator is a converter in normal mode, which takes no firmware.
    EXPECT_EQ(oFirmware->Status(), ZR_E_CVTMODE);
    // A converter-level command connects even while the thread is disabled.
    EXPECT_EQ(oRig.Cvt().GetConnectionStatus(), TConnectionStatus::csConnected);
    EXPECT_EQ(oUnknown->GetCmdFailedStr(false),
              QStringLiteral("Failed to execute \"\": ") + ReturnCodeToText(E_NOTIMPL));
    EXPECT_EQ(oConnect->GetCmdSuccessStr(),
              QStringLiteral("Connection to the converter \"%1\" completed successfully.").arg(oRig.Cvt().PortName()));
}

TEST(CvtThread, BreakingARunningCommandAbandonsItsRequest)
{
    TLogCapture oLog;
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.aArgs << QStringLiteral("--no-answer");
    o.nRequestTO = 3000;
    o.nTries = 3;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    TCvtCmd* pLong = oRig.AddFn([](TCvtThread& t) {
        t.SetCurrCmdStatusText(QStringLiteral("reading"));
        return ReadClock(t);
    });
    TCvtCmd* pNext = oRig.Add(CvtCmdKind::Connect);
    ASSERT_TRUE(WaitFor([&] { return oRig.Cvt().GetCmdStatusText(pLong) == QLatin1String("reading"); }));
    EXPECT_EQ(pLong->GetCmdStatusText(), QStringLiteral("reading"));
    const int nBefore = oRig.m_nNotifies.load();
    oRig.Cvt().GetNotifications();
    pLong->BreakCmd();
    EXPECT_EQ(pLong->Status(), E_ABORT);
    EXPECT_GT(oRig.m_nNotifies.load(), nBefore);
    // The request would go on for 9 s; the break ends it at its next wait.
    auto oLong = oRig.Take(pLong);
    ASSERT_TRUE(oLong);
    EXPECT_EQ(oLong->Status(), E_ABORT);
    EXPECT_EQ(oRig.Result(pNext), S_OK);
    EXPECT_FALSE(oLog.Contains(QStringLiteral("Command execution error")));
    // Breaking a finished command changes nothing and notifies nothing.
    oRig.Cvt().GetNotifications();
    const int nAfter = oRig.m_nNotifies.load();
    oLong->m_pCvt->BreakCmd(oLong.get());
    EXPECT_EQ(oLong->Status(), E_ABORT);
    EXPECT_EQ(oRig.m_nNotifies.load(), nAfter);
}

struct TPullCase
{
    const char* sName;
    bool fTcp;
    HRESULT nReopen; // what the next connection attempt ends with
};

class CvtPortPulled : public ::testing::TestWithParam<TPullCase>
{
};

TEST_P(CvtPortPulled, DisconnectsAfterAnErrorAndCommandsFail)
{
    const TPullCase& c = GetParam();
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.fTcp = c.fTcp;
    o.fLinkedPort = true;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    oRig.PullPort();
    bool fAfterError = false;
    EXPECT_TRUE(
        WaitFor([&] { return oRig.Cvt().GetConnectionStatus(&fAfterError) == TConnectionStatus::csDisconnected; }));
    EXPECT_TRUE(fAfterError);
    EXPECT_EQ(oRig.Result(oRig.Add(CvtCmdKind::SyncClock, TCvtSyncClockArgs{{3, MakeCtrId(0x24, -1, 3)}})), c.nReopen);
    EXPECT_EQ(oRig.Cvt().GetConnectionStatus(), TConnectionStatus::csDisconnected);
}

INSTANTIATE_TEST_SUITE_P(Transports, CvtPortPulled,
                         ::testing::Values(TPullCase{"Pty", false, ZR_E_PORTNOTFOUND},
                                           TPullCase{"Tcp", true, ZR_E_CONNREFUSED}),
                         [](const ::testing::TestParamInfo<TPullCase>& i) { return std::string(i.param.sName); });

TEST(CvtThread, DetachingAControllerBreaksItsLongCommand)
{
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.aArgs << QStringLiteral("--no-answer");
    o.nRequestTO = 30000;
    o.nTries = 3;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    oRig.Cvt().AttachCtr(oRig.m_oCtr.get());
    ASSERT_TRUE(WaitFor([&] { return oRig.m_oCtr->m_nSteps.load() > 0; }));
    EXPECT_EQ(oRig.Cvt().AttachCtrCount(), 1);
    TCvtCmd* pLong = oRig.AddFn([](TCvtThread& t) {
        t.SetCurrCmdStatusText(QStringLiteral("reading"));
        return ReadClock(t);
    });
    ASSERT_TRUE(WaitFor([&] { return oRig.Cvt().GetCmdStatusText(pLong) == QLatin1String("reading"); }));
    const auto t0 = std::chrono::steady_clock::now();
    oRig.m_oCtr->SetDetachFlag();
    oRig.Cvt().DetachCtrWithFlag();
    // Far below the request's time-out, which a detach that waited for the answer would take.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(oRig.Cvt().AttachCtrCount(), 0);
    EXPECT_EQ(oRig.m_oCtr->m_nDisconnects.load(), 1);
    EXPECT_EQ(oRig.Result(pLong), E_ABORT);
    // The thread steps it no more.
    const int nSteps = oRig.m_oCtr->m_nSteps.load();
    EXPECT_EQ(oRig.Result(oRig.Add(CvtCmdKind::Connect)), S_OK);
    EXPECT_EQ(oRig.m_oCtr->m_nSteps.load(), nSteps);
}

TEST(CvtThread, DetachWhileStepping)
{
    TCvtRig oRig;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare({}));
    std::atomic<bool> fInStep{false};
    std::atomic<bool> fRelease{false};
    oRig.m_oCtr->m_fnStep = [&] {
        fInStep = true;
        while (!fRelease.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    oRig.Cvt().AttachCtr(oRig.m_oCtr.get());
    ASSERT_TRUE(WaitFor([&] { return fInStep.load(); }));
    oRig.m_oCtr->SetDetachFlag();
    std::atomic<bool> fReturned{false};
    std::thread oCaller([&] {
        oRig.Cvt().DetachCtrWithFlag();
        fReturned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The step is still running: the detach waits for the next pass of the loop.
    EXPECT_FALSE(fReturned.load());
    oRig.m_oCtr->m_fnStep = nullptr;
    fRelease = true;
    oCaller.join();
    EXPECT_TRUE(fReturned.load());
    EXPECT_EQ(oRig.Cvt().AttachCtrCount(), 0);
}

// Where the thread calls into an attached controller while it serves thread messages (a request's
// wait does): in the walk that tells every controller of a new connection status, and in the walk
// that steps them.
struct TCallCase
{
    const char* sName;
    bool fConnectWalk;
};

class CvtDetachDuringCall : public ::testing::TestWithParam<TCallCase>
{
};

// The controller's owner frees it as soon as the detach is done: a detach served from inside a
// call on that controller must not be done before the call has returned.
TEST_P(CvtDetachDuringCall, WaitsUntilTheCallHasReturned)
{
    TCvtRig oRig;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare({}));
    TTestCtr& rCtr = *oRig.m_oCtr;
    std::atomic<bool> fArmed{false};
    std::atomic<bool> fInCall{false};
    std::atomic<bool> fDetached{false};
    std::atomic<bool> fDetachedInsideCall{false};
    const auto fnCall = [&] {
        if (!fArmed.exchange(false))
            return;
        fInCall = true;
        // Serves messages the way a request's wait does, until the detach is done or clearly waits.
        const auto tFlagEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBudgetMs);
        while (!rCtr.DetachFlag() && std::chrono::steady_clock::now() < tFlagEnd)
            rCtr.Cvt()->_Delay(10);
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!fDetached.load() && std::chrono::steady_clock::now() < tEnd)
            rCtr.Cvt()->_Delay(10);
        fDetachedInsideCall = fDetached.load();
        fInCall = false;
    };
    if (GetParam().fConnectWalk)
        rCtr.m_fnConnect = fnCall;
    else
        rCtr.m_fnStep = fnCall;
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    oRig.Cvt().AttachCtr(&rCtr);
    ASSERT_TRUE(WaitFor([&] { return rCtr.m_nSteps.load() > 0; }));
    fArmed = true;
    if (GetParam().fConnectWalk)
        oRig.Cvt().StartReconnect();
    else
        oRig.Cvt().UpdateThread();
    ASSERT_TRUE(WaitFor([&] { return fInCall.load(); }));
    rCtr.SetDetachFlag();
    bool fInCallWhenDone = true;
    std::thread oCaller([&] {
        if (oRig.Cvt().DetachCtrWithFlag(kWaitBudgetMs)) {
            fInCallWhenDone = fInCall.load();
            fDetached = true;
        }
    });
    oCaller.join();
    EXPECT_TRUE(fDetached.load());
    EXPECT_FALSE(fInCallWhenDone);
    EXPECT_TRUE(WaitFor([&] { return !fInCall.load(); }));
    EXPECT_FALSE(fDetachedInsideCall.load());
    EXPECT_EQ(oRig.Cvt().AttachCtrCount(), 0);
    EXPECT_EQ(rCtr.m_nDisconnects.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Calls, CvtDetachDuringCall,
                         ::testing::Values(TCallCase{"ConnectWalk", true}, TCallCase{"StepWalk", false}),
                         [](const ::testing::TestParamInfo<TCallCase>& i) { return std::string(i.param.sName); });

TEST(CvtThread, StopBreaksEveryPendingCommand)
{
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.aArgs << QStringLiteral("--no-answer");
    o.nRequestTO = 30000;
    o.nTries = 3;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    TCvtCmd* p1 = oRig.AddFn(ReadClock);
    TCvtCmd* p2 = oRig.AddFn(ReadClock);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t0 = std::chrono::steady_clock::now();
    oRig.Cvt().Stop(true);
    // Far below the first request's time-out, which a stop that waited for the answer would take.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(p1->Status(), E_ABORT);
    EXPECT_EQ(p2->Status(), E_ABORT);
    EXPECT_EQ(oRig.Take(p1)->Status(), E_ABORT);
}

TEST(CvtThread, NotificationsAreCoalescedUntilTaken)
{
    TCvtThread oCvt;
    int nCalls = 0;
    oCvt.Setup(
        TPortType::ptComPort, QStringLiteral("/dev/null"), [&](TCvtThread*) { ++nCalls; }, TCvtModel::CvtModelUndef);
    oCvt.Notify(TN::cvtnCmdDone);
    oCvt.Notify(TN::cvtnCmdDone);
    oCvt.Notify(TN::cvtnCmdDone);
    EXPECT_EQ(nCalls, 1);
    oCvt.Notify(TN::cvtnConnectChanged);
    EXPECT_EQ(nCalls, 2);
    const TCvtThread::TCvtNotifs n = oCvt.GetNotifications();
    EXPECT_TRUE(n.Contains(TN::cvtnCmdDone));
    EXPECT_TRUE(n.Contains(TN::cvtnConnectChanged));
    EXPECT_TRUE(oCvt.GetNotifications().IsEmpty());
    oCvt.Notify(TN::cvtnCmdDone);
    EXPECT_EQ(nCalls, 3);
    // Breaking every command of an empty queue notifies nothing.
    oCvt.GetNotifications();
    oCvt.BreakAllCmds();
    EXPECT_EQ(nCalls, 3);
}

// The dispatcher's road: the thread posts to a window on the main thread, where the finished
// commands are taken out and their results handled.
TEST(CvtThread, CommandsCompleteOnTheMainThread)
{
    int argc = 1;
    char sArg0[] = "test";
    char* argv[] = {sArg0, nullptr};
    QCoreApplication oApp(argc, argv);
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.fTcp = true;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));

    const std::thread::id nMainId = std::this_thread::get_id();
    std::vector<HRESULT> aResults;
    bool fAllOnMain = true;
    int nMessages = 0;
    QEventLoop oLoop;
    TMessageWindow oWnd([&](TMessage& m) {
        if (m.Msg != WM_USER + 1)
            return;
        ++nMessages;
        fAllOnMain = fAllOnMain && std::this_thread::get_id() == nMainId;
        if (!oRig.Cvt().GetNotifications().Contains(TN::cvtnCmdDone))
            return;
        while (auto oCmd = oRig.Cvt().ExtractDoneCmd())
            aResults.push_back(oCmd->Status());
        if (aResults.size() == 6)
            oLoop.quit();
    });
    oRig.Cvt().Setup(TPortType::ptServer, oRig.Cvt().PortName(), TCvtThread::MakePostNotify(oWnd.Handle(), WM_USER + 1),
                     TCvtModel::CvtModelUndef);
    oRig.Run();
    for (int i = 0; i < 5; ++i)
        oRig.Add(CvtCmdKind::SyncClock, TCvtSyncClockArgs{{3, MakeCtrId(0x24, -1, 3)}});
    oRig.Add(42);
    // Parameters may change while the thread works; the time-out alone asks for no reconnection.
    oRig.Cvt().SetParams(19200, 0, 0, false, 1500, 0);
    oRig.Cvt().SetRequestTries(3);
    QTimer::singleShot(15000, &oLoop, &QEventLoop::quit);
    oLoop.exec();
    ASSERT_EQ(aResults.size(), 6u) << oRig.Emu().Log().toStdString();
    EXPECT_TRUE(fAllOnMain);
    EXPECT_EQ(std::count(aResults.begin(), aResults.end(), S_OK), 5);
    EXPECT_EQ(std::count(aResults.begin(), aResults.end(), E_NOTIMPL), 1);
    EXPECT_GE(nMessages, 1);
}

} // namespace

namespace {

TEST(CvtThread, RunningCommandIsNeverTakenOutEvenWhenBroken)
{
    TCvtRig oRig;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare({}));
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    std::atomic<bool> fRelease{false};
    TCvtCmd* p = oRig.AddFn([&](TCvtThread& t) {
        t.SetCurrCmdStatusText(QStringLiteral("busy"));
        // Work that does not wait on the thread's events, so the break cannot cut it short.
        while (!fRelease.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return S_OK;
    });
    ASSERT_TRUE(WaitFor([&] { return oRig.Cvt().GetCmdStatusText(p) == QLatin1String("busy"); }));
    oRig.Cvt().BreakCmd(p);
    EXPECT_EQ(p->Status(), E_ABORT);
    EXPECT_EQ(oRig.Cvt().ExtractDoneCmd(), nullptr);
    fRelease = true;
    // A broken command keeps E_ABORT although its work succeeded.
    EXPECT_EQ(oRig.Result(p), E_ABORT);
}

TEST(CvtThread, ReconnectsByItselfAfterTheConnectPeriod)
{
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.fTcp = true;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    const QString sPort = oRig.Emu().Endpoint();
    oRig.Cvt().SetPeriods(200, INFINITE);
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    oRig.Emu().Stop();
    bool fAfterError = false;
    ASSERT_TRUE(
        WaitFor([&] { return oRig.Cvt().GetConnectionStatus(&fAfterError) == TConnectionStatus::csDisconnected; }));
    EXPECT_TRUE(fAfterError);
    // The converter comes back on the same port; the thread finds it without being asked.
    ASSERT_TRUE(
        oRig.Emu().Start(QStringLiteral("portan"), {QStringLiteral("--tcp"), sPort, QStringLiteral("--telnet")}))
        << oRig.Emu().Error().toStdString();
    EXPECT_TRUE(oRig.WaitConnected());
    // Switching the thread off disconnects it and forgets the error.
    oRig.Cvt().SetEnabled(false);
    EXPECT_TRUE(WaitFor([&] {
        return oRig.Cvt().GetConnectionStatus(&fAfterError) == TConnectionStatus::csDisconnected && !fAfterError;
    }));
}

TEST(CvtCmdTitles, ConverterLevelKinds)
{
    const uint32_t nId = MakeCtrId(0x24, -1, 3);
    const struct
    {
        uint8_t nKind;
        TCvtCmdArgs aArgs;
        const char* sTitle;
    } aCases[] = {
        {CvtCmdKind::Connect, {}, "Connection to the converter \"COM3\""},
        {CvtCmdKind::UpdateCvtFw, {}, "Update converter firmware"},
        {CvtCmdKind::OpenDoor, TCvtOpenDoorArgs{{5, 0}, true, TCtrModel::ctrModelUndef},
         "Opening the door for exit (#5)"},
        {CvtCmdKind::OpenDoor, TCvtOpenDoorArgs{{5, 0}, false, TCtrModel::ctrModelUndef},
         "Opening the door for entry (#5)"},
        {CvtCmdKind::LockDoor, TLockDoorArgs{{4, nId}, {0, 30}}, "Activating the \"Door lock\" mode (#4)"},
        {CvtCmdKind::LockDoor, TLockDoorArgs{{4, nId}, {30, 0}}, "Deactivating \"Door lock\" mode (#4)"},
        {CvtCmdKind::FireMode, TCtrSwitchArgs{{2, nId}, true}, "Activating the \"Fire\" mode (#2)"},
        {CvtCmdKind::Evacuation, TCtrSwitchArgs{{2, nId}, false}, "Deactivating the evacuation mode (#2)"},
        {CvtCmdKind::EcPower, TCtrSwitchArgs{{2, nId}, false}, "Turning off the power (#2)"},
        {CvtCmdKind::CtrMode, TCvtCtrModeArgs{{2, nId}, TCtrMode::cmFree},
         "Setting the controller's \"Free\" mode (#2)"},
        {CvtCmdKind::SyncClock, TCvtSyncClockArgs{{7, nId}}, "Clock synchronization (#7)"},
        {CvtCmdKind::UpdateCtrFw, TCtrFirmwareArgs{nId, {}}, "Update controller firmware"},
        {CvtCmdKind::OldEmergOpen, TCtrSwitchArgs{{2, nId}, true},
         "Activating the \"Emergency door release\" mode (old command) (#2)"},
        {CvtCmdKind::OldEmergOpen, TCtrSwitchArgs{{2, nId}, false},
         "Deactivating the \"Emergency door release\" mode (old command) (#2)"},
        {CvtCmdKind::FireMode, TCtrSwitchArgs{{2, nId}, false}, "Deactivating the \"Fire\" mode (#2)"},
        {CvtCmdKind::Evacuation, TCtrSwitchArgs{{2, nId}, true}, "Activating evacuation mode (#2)"},
        {CvtCmdKind::SecurityMode, TCtrSwitchArgs{{3, nId}, true}, "Activating the \"Security\" mode (#3)"},
        {CvtCmdKind::SecurityMode, TCtrSwitchArgs{{3, nId}, false}, "Deactivating the \"Security\" mode (#3)"},
        {CvtCmdKind::AlarmMode, TCtrSwitchArgs{{3, nId}, true}, "Activating the \"Alarm\" mode (#3)"},
        {CvtCmdKind::AlarmMode, TCtrSwitchArgs{{3, nId}, false}, "Deactivating the \"Alarm\" mode (#3)"},
        {CvtCmdKind::EcPower, TCtrSwitchArgs{{2, nId}, true}, "Turning on the power (#2)"},
        {CvtCmdKind::CtrMode, TCvtCtrModeArgs{{2, nId}, TCtrMode::cmInactive},
         "Setting the controller's \"Inactive\" mode (#2)"},
        {CvtCmdKind::CtrMode, TCvtCtrModeArgs{{2, nId}, TCtrMode::cmNormal},
         "Setting the controller's \"Normal\" mode (#2)"},
        {CvtCmdKind::CtrMode, TCvtCtrModeArgs{{2, nId}, TCtrMode::cmBlock},
         "Setting the controller's \"Block\" mode (#2)"},
        {CvtCmdKind::CtrMode, TCvtCtrModeArgs{{2, nId}, TCtrMode::cmWait},
         "Setting the controller's \"Wait\" mode (#2)"},
        {99, {}, ""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(TCvtCmd::CvtCmdTitle(c.nKind, c.aArgs, QStringLiteral("COM3")), QString::fromUtf8(c.sTitle))
            << int(c.nKind);
    // The network address: the new address and the controller's display name from its id and model.
    const uint32_t nSnId = MakeCtrId(0x24, 4321, 0);
    EXPECT_EQ(TCvtCmd::CvtCmdTitle(CvtCmdKind::SetCtrAddr, TSetCtrAddressArgs{nSnId, TCtrModel::ctrmQ7tNet, 9},
                                   QStringLiteral("COM3")),
              QStringLiteral("Setting the network address 9 (%1)")
                  .arg(CtrIdModelToDisplayName(nSnId, TCtrModel::ctrmQ7tNet)));
}

// Exposes the thread's pending messages.
class TCvtProbe : public TCvtThread
{
public:
    TThreadMsgs PendingMsgs()
    {
        TCSLock oLock(m_oCS);
        return m_nTMsgs;
    }
};

TEST(CvtThread, SettersPostAMessageOnlyForAChangeAndOnlyOnce)
{
    using TM = TCvtThread::TThreadMsg;
    TCvtProbe oCvt;
    oCvt.Setup(TPortType::ptComPort, QStringLiteral("/dev/null"), nullptr, TCvtModel::CvtModelUndef);
    oCvt.SetEnabled(false);
    oCvt.SetCtrSearch(true);
    oCvt.SetCtrScanParam(TCtrScanMethod::ctrsmAuto, {TCvtScanDevice::csdNetController, TCvtScanDevice::csdELock});
    EXPECT_TRUE(oCvt.PendingMsgs().IsEmpty());
    // Scan parameters of a disabled thread are stored without a rescan; the time-out alone asks for nothing.
    oCvt.SetCtrScanParam(TCtrScanMethod::ctrsmFast, {TCvtScanDevice::csdNetController});
    oCvt.SetParams(19200, 0, 0, false, 1500, 0);
    EXPECT_TRUE(oCvt.PendingMsgs().IsEmpty());
    oCvt.SetEnabled(true);
    EXPECT_EQ(oCvt.PendingMsgs(), TCvtThread::TThreadMsgs{TM::tmReconnect});
    oCvt.SetParams(57600, 0, 0, false, 1500, 0);
    oCvt.StartRescanCtrs();
    oCvt.StartRescanCtrs();
    EXPECT_EQ(oCvt.PendingMsgs(), (TCvtThread::TThreadMsgs{TM::tmReconnect, TM::tmScanCtrs}));
}

// Counts the ports a converter thread opens: one for each connect.
class TOpenCountingOpener : public TDirectPortOpener
{
public:
    TPortOpenCmd* OpenPortAsync(TPortType APortType, const QString& APortName, uint32_t AProxyAuthKey,
                                TEvent* hEvent) override
    {
        ++m_nOpens;
        return TDirectPortOpener::OpenPortAsync(APortType, APortName, AProxyAuthKey, hEvent);
    }

    std::atomic<int> m_nOpens{0};
};

struct TReconnectingSetterCase
{
    const char* sName;
    bool fEnabledBefore;
    std::function<void(TCvtThread&)> fnSet;
};

// A setter whose change asks for a reconnect, while the thread connects on its own having seen the
// change already: that connect takes the request along, and the converter connects once.
TEST(CvtThread, AConnectThatSeesANewSettingTakesItsReconnectRequestAlong)
{
    const TReconnectingSetterCase aCases[] = {
        {"switched on", false, [](TCvtThread& ACvt) { ACvt.SetEnabled(true); }},
        {"another speed", true, [](TCvtThread& ACvt) { ACvt.SetParams(57600, 0, 0, false, 1000, 0); }},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.sName);
        TOpenCountingOpener oOpener; // outlives the thread, which closes its port through it
        TCvtRig oRig;
        TCvtRig::TOptions o;
        o.fEnabled = c.fEnabledBefore;
        ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
        oRig.Cvt().SetPortOpener(&oOpener);
        // A request posted apart from its change: the thread starts and connects in between.
        bool fStarted = false;
        oRig.Cvt().m_fnBeforePost = [&](TCvtThread::TThreadMsg AMsg) {
            if (AMsg != TCvtThread::TThreadMsg::tmReconnect || fStarted)
                return;
            fStarted = true;
            oRig.Run();
            EXPECT_TRUE(oRig.WaitConnected());
        };
        c.fnSet(oRig.Cvt());
        oRig.Run();
        ASSERT_TRUE(oRig.WaitConnected());
        // The thread reconnects before it runs a command asked for after the request.
        EXPECT_EQ(oRig.RunFn([](TCvtThread&) { return S_OK; }), S_OK);
        EXPECT_EQ(oOpener.m_nOpens.load(), 1);
    }
}

TEST(CvtThread, WithoutAConnectPeriodALostConverterWaitsToBeAsked)
{
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.fTcp = true;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    const QString sPort = oRig.Emu().Endpoint();
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    auto lose = [&] {
        oRig.Emu().Stop();
        ASSERT_TRUE(WaitFor([&] { return oRig.Cvt().GetConnectionStatus() == TConnectionStatus::csDisconnected; }));
        ASSERT_TRUE(
            oRig.Emu().Start(QStringLiteral("portan"), {QStringLiteral("--tcp"), sPort, QStringLiteral("--telnet")}))
            << oRig.Emu().Error().toStdString();
    };
    lose();
    // The converter is back, yet no attempt is made by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(oRig.Cvt().GetConnectionStatus(), TConnectionStatus::csDisconnected);
    oRig.Cvt().StartReconnect();
    EXPECT_TRUE(oRig.WaitConnected());
    // A converter-level command connects as well.
    lose();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(oRig.Cvt().GetConnectionStatus(), TConnectionStatus::csDisconnected);
    EXPECT_EQ(oRig.Result(oRig.Add(CvtCmdKind::Connect)), S_OK);
    EXPECT_EQ(oRig.Cvt().GetConnectionStatus(), TConnectionStatus::csConnected);
}

} // namespace

namespace {

// A TCP port's close waits up to 10 s for the peer to close too; an ending thread does not.
TEST(CvtThread, StoppingDoesNotWaitForAPeerThatKeepsTheConnection)
{
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.fTcp = true;
    o.aArgs << QStringLiteral("--keep-open");
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    const auto t0 = std::chrono::steady_clock::now();
    oRig.Cvt().Stop(true);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(9));
}

} // namespace
