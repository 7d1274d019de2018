// Device commands as application commands: titles, completion once, breaking, destruction while
// pending, and the host's bookkeeping of references.

#include "DispatcherTestUtil.h"
#include "devices/uCvtAppCmd.h"

#include <QThread>

#include <memory>

namespace {

// A host that records completions and frees commands at their last release.
class TTestHost : public IZAppCmdHost
{
public:
    TTestHost() { TZAppCmd::SetHost(this); }
    ~TTestHost() override { TZAppCmd::SetHost(nullptr); }
    void CmdDone(TZAppCmd* ACmd) override
    {
        ++m_nDone;
        ACmd->ReleaseRef();
    }
    void _RemoveCmd(TZAppCmd* ACmd) override
    {
        ++m_nRemoved;
        delete ACmd;
    }
    int m_nDone = 0;
    int m_nRemoved = 0;
};

// A converter that is never connected: its commands stay queued until broken or the port is closed.
struct TIdleCvt
{
    TIdleCvt()
    {
        TestApp();
        d.m_fnPrepareCvt = [](TDispCvt* c) { c->SetEnabled(false); };
        h = d.CreateCvtHandle(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUidle"), nullptr);
    }
    ~TIdleCvt() { d.DestroyCvtHandle(h); }
    TDevDispatcher d;
    TCvtHandle* h = nullptr;
};

TEST(CvtAppCmd, BreakQueuedCommandCompletesOnceWithAbort)
{
    TTestHost oHost;
    // Controllers that never answer: the first command holds the queue while the second is broken.
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fCtrSearch = false;
    o.aArgs = QStringList{QStringLiteral("--no-answer")};
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    struct
    {
        TCvtHandle* h;
    } oCvt{oRig.OpenCvt()};
    oCvt.h->SyncCtrClock(3, MakeCtrId(0x24, -1, 3), nullptr);
    auto* pCmd = new TCvtAppCmd;
    int nCalls = 0;
    HRESULT nSeen = 0;
    pCmd->FOnCmdDone = [&](TCvtAppCmd* c) {
        ++nCalls;
        nSeen = c->m_hrStatus;
    };
    pCmd->AddRef(); // the application's reference (TApp.AddCmd)
    pCmd->AddRef(); // the page's
    pCmd->StartOpenDoor(oCvt.h, 44, true, MakeCtrId(0x24, -1, 44), TCtrModel::ctrmQ7tNet);
    ASSERT_NE(pCmd->m_oCvtCmd, nullptr);
    // The handle's typed door command: the bus address, the controller and the exit flag.
    const auto* pArgs = pCmd->m_oCvtCmd->ArgsIf<TCvtOpenDoorArgs>();
    ASSERT_NE(pArgs, nullptr);
    EXPECT_EQ(pArgs->rCtr.nAddress, 44);
    EXPECT_EQ(pArgs->rCtr.nCtrId, MakeCtrId(0x24, -1, 44));
    EXPECT_TRUE(pArgs->fExit);
    EXPECT_FALSE(pCmd->m_sCmdName.isEmpty());
    EXPECT_EQ(pCmd->GetStatusText(false), QStringLiteral("Executing \"%1\"...").arg(pCmd->m_sCmdName));
    pCmd->BreakCmd();
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(nSeen, E_ABORT);
    EXPECT_EQ(pCmd->m_oCvtCmd, nullptr);
    EXPECT_EQ(oHost.m_nDone, 1);
    // The dispatcher's later delivery of the broken command calls nobody.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(pCmd->m_nRefCount, 1);
    pCmd->ReleaseRef();
    EXPECT_EQ(oHost.m_nRemoved, 1);
    oRig.m_oDisp->DestroyCvtHandle(oCvt.h);
}

TEST(CvtAppCmd, DestroyedWhilePendingCallsNoCompletion)
{
    TTestHost oHost;
    TIdleCvt oCvt;
    int nCalls = 0;
    {
        auto* pCmd = new TCvtAppCmd;
        pCmd->FOnCmdDone = [&](TCvtAppCmd*) { ++nCalls; };
        pCmd->CvtSyncClock(oCvt.h, 3, MakeCtrId(0x24, -1, 3));
        pCmd->AddRef();
        pCmd->ReleaseRef(); // the last holder goes while the device command is queued
    }
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(nCalls, 0);
    EXPECT_EQ(oHost.m_nDone, 0);
    EXPECT_EQ(oHost.m_nRemoved, 1);
}

TEST(CvtAppCmd, DispatcherGoneWhilePendingCompletesOnceWithAbort)
{
    TTestHost oHost;
    TestApp();
    auto oDisp = std::make_unique<TDevDispatcher>();
    oDisp->m_fnPrepareCvt = [](TDispCvt* c) { c->SetEnabled(false); };
    TCvtHandle* h = oDisp->CreateCvtHandle(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUidle"), nullptr);
    auto* pCmd = new TCvtAppCmd;
    int nCalls = 0;
    HRESULT nSeen = 0;
    pCmd->FOnCmdDone = [&](TCvtAppCmd* c) {
        ++nCalls;
        nSeen = c->m_hrStatus;
    };
    pCmd->AddRef(); // the application's reference
    pCmd->AddRef(); // the holder's, which outlives the dispatcher
    pCmd->CvtSyncClock(h, 3, MakeCtrId(0x24, -1, 3));
    // The handle goes with the dispatcher, as at the program's end.
    oDisp.reset();
    EXPECT_EQ(nCalls, 1);
    // Aborted when still queued; on a loaded machine the thread may fail it on the missing port first.
    EXPECT_LT(nSeen, 0);
    EXPECT_NE(nSeen, E_PENDING);
    EXPECT_EQ(pCmd->m_oCvtCmd, nullptr);
    EXPECT_EQ(oHost.m_nDone, 1);
    pCmd->UpdateStatus();
    pCmd->ReleaseRef();
    EXPECT_EQ(oHost.m_nRemoved, 1);
}

TEST(CvtAppCmd, FirmwareTitleKeepsACallersName)
{
    TIdleCvt oCvt;
    TCvtAppCmd oCmd;
    oCmd.m_sCmdName = QStringLiteral("Update of door 5");
    const uint8_t aImage[4] = {1, 2, 3, 4};
    oCmd.StartSetCtrFirmware(oCvt.h, 0x240005, aImage, 4, QByteArray("info"));
    EXPECT_EQ(oCmd.m_sCmdName, QStringLiteral("Update of door 5"));
    EXPECT_EQ(oCmd.m_oCvtCmd->m_aData.size(), 4);
    ASSERT_NE(oCmd.m_oCvtCmd->ArgsIf<TCtrFirmwareArgs>(), nullptr);
    EXPECT_EQ(oCmd.m_oCvtCmd->ArgsIf<TCtrFirmwareArgs>()->sInfoText, QByteArray("info"));
}

// A controller command run to its end: status from the device command, completion once, progress.
TEST(CvtAppCmd, ControllerCommandCompletesThroughTheDispatcher)
{
    TTestHost oHost;
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fCtrSearch = false;
    o.aArgs = QStringList{QStringLiteral("--bank-size"), QStringLiteral("8192")};
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtHandle* hCvt = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return hCvt->Connect(cb); }), S_OK);
    TCtrHandle* h = oRig.m_oDisp->CreateCtrHandle(hCvt->m_pCvt, MakeCtrId(0x24, 0x1234, 3), TCtrModel::ctrmQ7tNet,
                                                  nullptr, nullptr);
    auto* pOpen = new TCvtAppCmd;
    pOpen->AddRef(); // the application's
    pOpen->AddRef(); // the page's
    pOpen->CtrOpen(h);
    EXPECT_EQ(pOpen->m_sCmdName, QStringLiteral("Connection to the controller"));
    ASSERT_TRUE(PumpUntil([&] { return pOpen->m_hrStatus != E_PENDING; }));
    EXPECT_EQ(pOpen->m_hrStatus, S_OK);
    EXPECT_EQ(oHost.m_nDone, 1);
    pOpen->ReleaseRef();
    EXPECT_EQ(oHost.m_nRemoved, 1);

    auto* pRead = new TCvtAppCmd;
    pRead->AddRef();
    pRead->AddRef();
    int nCalls = 0;
    int nSize = -1;
    pRead->FOnCmdDone = [&](TCvtAppCmd* c) {
        ++nCalls;
        // The device command is still there for the handler to read its results.
        nSize = int(c->m_oCvtCmd->m_aData.size());
    };
    pRead->StartReadCtrMemory(h, 1);
    ASSERT_TRUE(PumpUntil([&] {
        pRead->UpdateStatus();
        return pRead->m_hrStatus != E_PENDING;
    }));
    EXPECT_EQ(pRead->m_hrStatus, S_OK);
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(nSize, 8192);
    EXPECT_TRUE(
        pRead->GetStatusText(false).startsWith(QStringLiteral("Reading controller memory completed successfully.")));
    pRead->ReleaseRef();

    // Broken after the device command has ended but before its completion is delivered: the
    // command's own status stands, and the completion still comes only once.
    auto* pMode = new TCvtAppCmd;
    pMode->AddRef();
    pMode->AddRef();
    nCalls = 0;
    pMode->FOnCmdDone = [&](TCvtAppCmd*) { ++nCalls; };
    pMode->StartGetCtrMode(h);
    ASSERT_NE(pMode->m_oCvtCmd, nullptr);
    for (int i = 0; i < 2000 && pMode->m_oCvtCmd->Pending(); ++i)
        QThread::msleep(10); // no event loop here: the dispatcher cannot deliver yet
    ASSERT_FALSE(pMode->m_oCvtCmd->Pending());
    const HRESULT hrEnded = pMode->m_oCvtCmd->Status();
    pMode->BreakCmd();
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(pMode->m_hrStatus, hrEnded);
    EXPECT_NE(pMode->m_hrStatus, E_ABORT);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(nCalls, 1);
    pMode->ReleaseRef();

    oRig.m_oDisp->DestroyCtrHandle(h);
    oRig.m_oDisp->DestroyCvtHandle(hCvt);
}

} // namespace
