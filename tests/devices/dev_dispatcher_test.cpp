// The device dispatcher end to end: converters and controllers opened through handles, commands
// completed and notifications delivered on the main thread, events to the last listener first,
// handles released during delivery, converters closed with their controllers open.

#include "DispatcherTestUtil.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"

#include <QElapsedTimer>

#include <string>
#include <vector>

namespace {

using TN = TCvtThread::TCvtNotification;

const QStringList kTwoCtrs{QStringLiteral("--address"),   QStringLiteral("3"),     QStringLiteral("--serial"),
                           QStringLiteral("4097"),        QStringLiteral("--ctr"), QStringLiteral("6:0x1002"),
                           QStringLiteral("--bank-size"), QStringLiteral("8192")};
const uint32_t kCtrA = MakeCtrId(0x24, 0x1001, 3);
const uint32_t kCtrB = MakeCtrId(0x24, 0x1002, 6);

// Records the dispatcher's events as text, with the listener's name.
class TRecorder : public TDevDispatcherEvents
{
public:
    TRecorder(std::string AName, std::vector<std::string>& ALog) : m_sName(std::move(AName)), m_rLog(ALog)
    {
        OnOpenCvt = [this](TDevDispatcher*, TDispCvt*, TCvtNotifs) { Add("OpenCvt"); };
        OnCloseCvt = [this](TDevDispatcher*, TDispCvt*, TCvtNotifs) { Add("CloseCvt"); };
        OnOpenCtr = [this](TDevDispatcher*, TDispCtr* c, TCtrNotifs) { Add("OpenCtr " + Id(c)); };
        OnCloseCtr = [this](TDevDispatcher*, TDispCtr* c, TCtrNotifs) { Add("CloseCtr " + Id(c)); };
    }

private:
    static std::string Id(TDispCtr* c) { return std::to_string(c->m_nCtrId & 0xFFFF); }
    void Add(const std::string& s) { m_rLog.push_back(m_sName + ":" + s); }
    std::string m_sName;
    std::vector<std::string>& m_rLog;
};

class DevDispatcher : public ::testing::TestWithParam<bool>
{
};

// Two controllers behind one converter: connect, read memory, switch a mode and open a door
// through controller handles; then the converter closes with both controllers open, telling each
// controller's close before the converter's, to the last registered listener first.
TEST_P(DevDispatcher, ControllersThroughHandlesAndCloseWithControllersOpen)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fTcp = GetParam();
    o.fCtrSearch = false;
    o.aArgs = kTwoCtrs;
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    std::vector<std::string> aLog;
    TRecorder oA("A", aLog), oB("B", aLog);
    oA.SetMultiCaster(oRig.m_oDisp.get());
    oB.SetMultiCaster(oRig.m_oDisp.get());

    TCvtHandle* hCvt = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return hCvt->Connect(cb); }), S_OK);
    TCtrNotifs nSeenA;
    int nCvtMsgsOnCtrH = 0;
    TCtrHandle* hA = oRig.m_oDisp->CreateCtrHandle(
        hCvt->m_pCvt, kCtrA, TCtrModel::ctrmQ7tNet, [&](TCtrHandle*, TCtrNotifs n) { nSeenA += n; },
        [&](TCvtHandle*, TCvtNotifs) { ++nCvtMsgsOnCtrH; });
    TCtrHandle* hB = oRig.m_oDisp->CreateCtrHandle(hCvt->m_pCvt, kCtrB, TCtrModel::ctrmQ7tNet, nullptr, nullptr);
    EXPECT_TRUE(oRig.m_oDisp->IsCtrOpened(hCvt->m_pCvt, kCtrA));

    ASSERT_EQ(oRig.Run([&](auto cb) { return hA->Connect(cb); }), S_OK);
    ASSERT_EQ(oRig.Run([&](auto cb) { return hB->Connect(cb); }), S_OK);
    EXPECT_TRUE(hA->m_pCtr->GetConnected());
    {
        TCSLock oLock(hA->m_pCvt->m_oCS);
        EXPECT_EQ(hB->m_pCtr->m_nAddress, 6);
        EXPECT_EQ(hA->m_pCtr->m_nBankSize, 8192u);
        EXPECT_EQ(hA->m_pCtr->m_nModelCode, 0x24);
        // The emulator answers the occupancy counters: the feature is found by the probe.
        EXPECT_TRUE(hA->m_pCtr->m_nCtrFlags.Contains(TCtrFlag::ctrfAntiCovid));
        EXPECT_TRUE(hA->m_pCtr->m_nInitCtrFlags.Contains(TCtrFlag::ctrfAntiCovid));
    }
    // Controller notifications reach its handle; so do the converter's.
    EXPECT_TRUE(PumpUntil([&] { return nSeenA.Contains(TCtrNotification::ctrnConnectChanged); }));
    EXPECT_TRUE(nSeenA.Contains(TCtrNotification::ctrnCtrInfoChanged));
    EXPECT_GT(nCvtMsgsOnCtrH, 0);

    // Bank 0 and the event memory; the second bank is ignored on a one-bank controller.
    ASSERT_EQ(oRig.Run([&](auto cb) { return hB->ReadCtrMemory(7, cb); }), S_OK);
    ASSERT_EQ(oRig.m_aLastData.size(), 2 * 8192);
    EXPECT_EQ(uint8_t(oRig.m_aLastData[0]), 30); // the open time of the lock
    EXPECT_EQ(uint8_t(oRig.m_aLastData[100]), 0x55);
    EXPECT_EQ(uint8_t(oRig.m_aLastData[8192 + 100]), 0x55);

    // The emulated controllers report neither modes nor power control: those commands end at once.
    EXPECT_EQ(oRig.Run([&](auto cb) { return hA->SetCtrMode(TCtrMode::cmBlock, cb); }),
              TController::ZR_E_CTRNOTSUPPORTED);
    EXPECT_EQ(oRig.Run([&](auto cb) { return hA->GetCtrMode(cb); }), TController::ZR_E_CTRNOTSUPPORTED);
    ASSERT_EQ(oRig.Run([&](auto cb) { return hB->OpenDoor(true, cb); }), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return oRig.m_oEmu.Log().contains(QStringLiteral("ctr-cmd 7 01")); }));
    EXPECT_EQ(oRig.Run([&](auto cb) { return hB->GetEcState(cb); }), TController::ZR_E_CTRNOTSUPPORTED);
    // Another controller's address is busy.
    EXPECT_EQ(oRig.Run([&](auto cb) { return hA->SetAddress(6, cb); }), TController::ZR_E_CTRADDRBUSY);
    EXPECT_EQ(oRig.Run([&](auto cb) { return hA->SetAddress(3, cb); }), S_OK);

    // Write the open time of the lock through the handle, the value travelling with the command, then
    // read all three back: each completion carries what the controller confirmed or reported.
    const uint32_t nLockTimes = ParamGroupBit(TCtrParamKind::ctrpLockTimes);
    TCtrParamItems rWrite;
    TCtrLockTime& rOpen = rWrite.aBanks[0].m_aLockTimes[0];
    rOpen.m_nValue = 7000;
    rOpen.m_nSyncMode = TCtrSyncMode::smWrite;
    rOpen.m_nSyncStatus = TCtrSyncStatus::ssPending;
    ASSERT_EQ(oRig.Run([&](auto cb) { return hA->WriteCtrParams(nLockTimes, rWrite, cb); }), S_OK);
    ASSERT_TRUE(oRig.m_oLastParams && oRig.m_oLastParams->oItems);
    EXPECT_EQ(oRig.m_oLastParams->oItems->aBanks[0].m_aLockTimes[0].m_nSyncStatus, TCtrSyncStatus::ssSucc);
    EXPECT_EQ(oRig.m_oLastParams->nPassedOver, S_OK);
    EXPECT_EQ(oRig.m_oEmu.Memory(0, 0xA0, 0, 1), QByteArray(1, char(70))) << "7000 ms in tenths of a second";
    TCtrParamItems rRead;
    for (TCtrLockTime& t : rRead.aBanks[0].m_aLockTimes) {
        t.m_nSyncMode = TCtrSyncMode::smRead;
        t.m_nSyncStatus = TCtrSyncStatus::ssPending;
    }
    ASSERT_EQ(oRig.Run([&](auto cb) { return hA->ReadCtrParams(nLockTimes, rRead, cb); }), S_OK);
    ASSERT_TRUE(oRig.m_oLastParams && oRig.m_oLastParams->oItems);
    for (const TCtrLockTime& t : oRig.m_oLastParams->oItems->aBanks[0].m_aLockTimes)
        EXPECT_EQ(t.m_nSyncStatus, TCtrSyncStatus::ssSucc);
    EXPECT_EQ(oRig.m_oLastParams->oItems->aBanks[0].m_aLockTimes[0].m_nValue, 7000u);
    // The other controller's memory is untouched.
    ASSERT_EQ(oRig.Run([&](auto cb) { return hB->ReadCtrMemory(1, cb); }), S_OK);
    EXPECT_EQ(uint8_t(oRig.m_aLastData[0]), 30);

    aLog.clear();
    TCvtHandle* hCvtCopy = hCvt;
    oRig.m_oDisp->DestroyCvtHandle(hCvt);
    EXPECT_EQ(hCvt, nullptr);
    EXPECT_TRUE(oRig.m_oDisp->IsCvtOpened(oRig.PortType(), oRig.PortName()));
    (void)hCvtCopy;
    oRig.m_oDisp->DestroyCtrHandle(hB);
    // The converter stays while a controller handle holds it.
    EXPECT_EQ(aLog, (std::vector<std::string>{"B:CloseCtr 4098", "A:CloseCtr 4098"}));
    aLog.clear();
    oRig.m_oDisp->DestroyCtrHandle(hA);
    EXPECT_EQ(aLog, (std::vector<std::string>{"B:CloseCtr 4097", "A:CloseCtr 4097", "B:CloseCvt", "A:CloseCvt"}));
    EXPECT_FALSE(oRig.m_oDisp->IsCvtOpened(oRig.PortType(), oRig.PortName()));
    EXPECT_EQ(oRig.m_oDisp->CvtCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(PtyAndTcp, DevDispatcher, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Tcp" : "Pty"; });

// A command's completion runs before the handles' callbacks of the same delivery, and the command
// is freed right after.
TEST(DevDispatcherOrder, CompletionBeforeHandleCallbacks)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fCtrSearch = false;
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    std::vector<std::string> aOrder;
    bool fDone = false;
    TCvtHandle* h = oRig.OpenCvt([&](TCvtHandle*, TCvtNotifs n) {
        if (n.Contains(TN::cvtnCmdDone))
            aOrder.push_back("handle");
    });
    h->Connect([&](TDDCvtCmd*) {
        aOrder.push_back("done");
        fDone = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return fDone && aOrder.size() >= 2; }));
    EXPECT_EQ(aOrder[0], "done");
    EXPECT_EQ(aOrder[1], "handle");
    oRig.m_oDisp->DestroyCvtHandle(h);
}

// A callback that raises loses only its own delivery: the completion raised, and the handle's
// callback of the same batch still arrives.
TEST(DevDispatcherOrder, ARaisingCallbackDoesNotDropTheRestOfTheBatch)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fCtrSearch = false;
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    bool fRaised = false, fHandle = false;
    TCvtHandle* h = oRig.OpenCvt([&](TCvtHandle*, TCvtNotifs n) {
        if (n.Contains(TN::cvtnCmdDone))
            fHandle = true;
    });
    h->Connect([&](TDDCvtCmd*) {
        fRaised = true;
        throw std::runtime_error("a page failed");
    });
    ASSERT_TRUE(PumpUntil([&] { return fRaised && fHandle; }));
    oRig.m_oDisp->DestroyCvtHandle(h);
}

// Releasing the last handle from inside its own callback frees it at once; the converter closes
// when the delivery has ended.
TEST(DevDispatcherRelease, LastHandleReleasedDuringDelivery)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fCtrSearch = false;
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    bool fOpenInside = false, fReleased = false;
    TDevDispatcher& d = *oRig.m_oDisp;
    TCvtHandle* h = nullptr;
    h = oRig.OpenCvt([&](TCvtHandle* AH, TCvtNotifs) {
        if (fReleased)
            return;
        TCvtHandle* p = AH;
        d.DestroyCvtHandle(p);
        fReleased = true;
        fOpenInside = d.IsCvtOpened(oRig.PortType(), oRig.PortName());
    });
    h->Connect(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return fReleased; }));
    EXPECT_TRUE(fOpenInside);
    EXPECT_FALSE(d.IsCvtOpened(oRig.PortType(), oRig.PortName()));
}

// Ports whose names differ in letter case are two converters; a closed converter's slot is reused
// and the new converter posts with its message number.
TEST(DevDispatcherSlots, CaseSensitiveNamesAndSlotReuse)
{
    TestApp();
    TDevDispatcher d;
    d.m_fnPrepareCvt = [](TDispCvt* c) { c->SetEnabled(false); };
    TCvtHandle* a = d.CreateCvtHandle(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUa"), nullptr);
    TCvtHandle* b = d.CreateCvtHandle(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUA"), nullptr);
    TCvtHandle* a2 = d.CreateCvtHandle(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUa"), nullptr);
    EXPECT_EQ(d.CvtCount(), 2);
    EXPECT_EQ(a->m_pCvt, a2->m_pCvt);
    EXPECT_NE(a->m_pCvt, b->m_pCvt);
    EXPECT_EQ(a->m_pCvt->m_nSlotIdx, 0);
    EXPECT_EQ(b->m_pCvt->m_nSlotIdx, 1);
    d.DestroyCvtHandle(a);
    EXPECT_EQ(d.CvtCount(), 2);
    d.DestroyCvtHandle(a2);
    EXPECT_EQ(d.CvtCount(), 1);
    TCvtHandle* c = d.CreateCvtHandle(TPortType::ptServer, QStringLiteral("127.0.0.1:1"), nullptr);
    EXPECT_EQ(c->m_pCvt->m_nSlotIdx, 0);
    // The new owner of slot 0 reports through message 1025.
    int nMsgs = 0;
    c->OnCvtMessage = [&](TCvtHandle*, TCvtNotifs) { ++nMsgs; };
    c->m_pCvt->Notify(TN::cvtnCvtInfoChanged);
    EXPECT_TRUE(PumpUntil([&] { return nMsgs == 1; }));
    d.DestroyCvtHandle(c);
    d.DestroyCvtHandle(b);
    TCvtHandle* pNone = nullptr;
    d.DestroyCvtHandle(pNone);
    EXPECT_EQ(d.CvtCount(), 0);
}

// A completion delivered while the dispatcher goes may start another command, on its own converter or
// on one whose commands were completed before: that command ends with E_ABORT and is completed too,
// none is freed without its completion.
TEST(DevDispatcherTeardown, CommandsStartedByCompletionsAreCompletedToo)
{
    TestApp();
    struct TCase
    {
        const char* sName;
        bool fOtherCvt;
    };
    for (const TCase& c : {TCase{"its own converter", false}, TCase{"a converter completed before", true}}) {
        SCOPED_TRACE(c.sName);
        auto oDisp = std::make_unique<TDevDispatcher>();
        oDisp->m_fnPrepareCvt = [](TDispCvt* ACvt) { ACvt->SetEnabled(false); };
        TCvtHandle* a = oDisp->CreateCvtHandle(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUa"), nullptr);
        // The converters go in the reverse order of their names: this one's commands are completed first.
        TCvtHandle* b = oDisp->CreateCvtHandle(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUb"), nullptr);
        TCvtHandle* pNext = c.fOtherCvt ? b : a;
        std::vector<std::string> aDone;
        a->Connect([&](TDDCvtCmd*) {
            aDone.push_back("first");
            pNext->Connect([&](TDDCvtCmd* ACmd) {
                aDone.push_back(ACmd->Status() == E_ABORT ? "next aborted" : "next ended otherwise");
            });
        });
        oDisp.reset();
        EXPECT_EQ(aDone, (std::vector<std::string>{"first", "next aborted"}));
    }
}

// A controller object opened through a handle takes its options from the document's record of it:
// the one-reader option only on the model that has it, the event-log position only with the log on.
TEST(DevDispatcherSettings, ControllerOptionsComeFromTheDocumentRecord)
{
    TestApp();
    TDbDoc oDoc;
    TDbDoc* pOldDoc = g_pDbDoc;
    g_pDbDoc = &oDoc;
    const uint32_t nIdA = MakeCtrId(0x24, 0x2001, 3), nIdB = MakeCtrId(0x24, 0x2002, 4),
                   nIdC = MakeCtrId(0x24, 0x2003, 5);
    TCtrInfo oA(nullptr), oB(nullptr);
    oA.m_nId = nIdA;
    oA.m_nModel = TCtrModel::ctrmOstrel2Net;
    oA.SetOneReader(true);
    oA.SetInvertReaders(true);
    oA.SetAutoSyncClock(true);
    oA.SetQuickEvent(true);
    oA.SetEventLog(true);
    oA.m_nEvLogIdx = 37;
    oB.m_nId = nIdB;
    oB.m_nModel = TCtrModel::ctrmQ7tNet;
    oB.SetOneReader(true);
    oB.m_nEvLogIdx = 5;
    oDoc.m_oCtrMap.insert(nIdA, &oA);
    oDoc.m_oCtrMap.insert(nIdB, &oB);
    {
        TDevDispatcher d;
        d.m_fnPrepareCvt = [](TDispCvt* c) { c->SetEnabled(false); };
        TCvtHandle* hCvt = d.CreateCvtHandle(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUopts"), nullptr);
        TCtrHandle* hA = d.CreateCtrHandle(hCvt->m_pCvt, nIdA, TCtrModel::ctrmOstrel2Net, nullptr, nullptr);
        TCtrHandle* hB = d.CreateCtrHandle(hCvt->m_pCvt, nIdB, TCtrModel::ctrmQ7tNet, nullptr, nullptr);
        TCtrHandle* hC = d.CreateCtrHandle(hCvt->m_pCvt, nIdC, TCtrModel::ctrmQ7tNet, nullptr, nullptr);
        {
            TCSLock oLock(hCvt->m_pCvt->m_oCS);
            const TDispCtr* a = hA->m_pCtr;
            EXPECT_TRUE(a->m_fOneReader);
            EXPECT_TRUE(a->m_fInvertReaders);
            EXPECT_TRUE(a->m_fAutoSyncClock);
            EXPECT_TRUE(a->m_fQuickEventPolling);
            EXPECT_EQ(a->m_nEvReadIdx, 37);
            const TDispCtr* b = hB->m_pCtr;
            EXPECT_FALSE(b->m_fOneReader);
            EXPECT_FALSE(b->m_fInvertReaders);
            EXPECT_FALSE(b->m_fAutoSyncClock);
            EXPECT_FALSE(b->m_fQuickEventPolling);
            EXPECT_EQ(b->m_nEvReadIdx, -1);
            // No record: the defaults stand.
            EXPECT_FALSE(hC->m_pCtr->m_fQuickEventPolling);
            EXPECT_EQ(hC->m_pCtr->m_nEvReadIdx, -1);
        }
        d.DestroyCtrHandle(hC);
        d.DestroyCtrHandle(hB);
        d.DestroyCtrHandle(hA);
        d.DestroyCvtHandle(hCvt);
    }
    oDoc.m_oCtrMap.clear();
    g_pDbDoc = pOldDoc;
}

// A converter thread starts with the speed stored for its own port, though the converter has no
// current port until it connects: the first connect is made at the port's speed, and the document
// settling the current port afterwards changes nothing (a changed speed would reconnect every
// controller behind it and drop what they were doing).
TEST(DevDispatcherSettings, AConverterStartsAtItsOwnPortsStoredSpeed)
{
    TestApp();
    TDbDoc oDoc;
    TDbDoc* pOldDoc = g_pDbDoc;
    g_pDbDoc = &oDoc;
    const QString sPort = QStringLiteral("/dev/ttyEMUspeed");
    TCvtInfo* pCvtI = oDoc.Devs().NewCvtInfo(TCvtModel::CvtModelQ814, 4321, QStringLiteral("Pty"), QString(), false,
                                             false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0,
                                             TCvtMode::CvtModeUndef, TCvtScanDevices{}, TCtrScanMethod::ctrsmAuto);
    oDoc.Devs().NewPortInfo(TPortType::ptComPort, sPort, 38400, false, false, false, -1, pCvtI);
    ASSERT_EQ(pCvtI->m_pCurrentPort, nullptr) << "the case at hand: no current port before a connect";
    {
        TDevDispatcher d;
        d.m_fnPrepareCvt = [](TDispCvt* c) { c->SetEnabled(false); };
        TCvtHandle* h = d.CreateCvtHandle(TPortType::ptComPort, sPort, nullptr);
        const auto speed = [&] {
            uint32_t nSpeed = 0, nKey = 0, nTO = 0, nCheck = 0;
            bool fNormal = false;
            TCtrScanMethod nMethod{};
            TCvtScanDevices nDevs;
            h->m_pCvt->GetParams(nSpeed, nKey, fNormal, nMethod, nDevs, nTO, nCheck);
            return nSpeed;
        };
        EXPECT_EQ(speed(), 38400u);
        d.UpdateCvtsSettings();
        EXPECT_EQ(speed(), 38400u);
        d.DestroyCvtHandle(h);
    }
    g_pDbDoc = pOldDoc;
}

// Releasing a controller while a long command of it runs does not hold the main thread: the
// command is broken and completes with E_ABORT.
TEST(DevDispatcherDetach, ReleaseDuringLongCommandReturnsPromptly)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fCtrSearch = false;
    o.aArgs = QStringList{QStringLiteral("--bank-size"), QStringLiteral("65536"), QStringLiteral("--split")};
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtHandle* hCvt = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return hCvt->Connect(cb); }), S_OK);
    TCtrHandle* h = oRig.m_oDisp->CreateCtrHandle(hCvt->m_pCvt, MakeCtrId(0x24, 0x1234, 3), TCtrModel::ctrmQ7tNet,
                                                  nullptr, nullptr);
    ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
    HRESULT nResult = E_PENDING;
    int nCalls = 0;
    int32_t nDoneAt = -1, nTotal = -1;
    TDDCvtCmd* pCmd = h->ReadCtrMemory(7, [&](TDDCvtCmd* c) {
        nResult = c->Status();
        nDoneAt = c->m_nCurrent.load();
        nTotal = c->m_nTotal.load();
        ++nCalls;
    });
    ASSERT_TRUE(PumpUntil([&] { return pCmd->m_nCurrent.load() > 0; }));
    oRig.m_oDisp->DestroyCtrHandle(h);
    // Completed by the release itself, part-way through the memory rather than after reading it all.
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(nResult, E_ABORT);
    EXPECT_LT(nDoneAt, nTotal);
    EXPECT_FALSE(oRig.m_oDisp->IsCtrOpened(hCvt->m_pCvt, MakeCtrId(0x24, 0x1234, 3)));
    oRig.m_oDisp->DestroyCvtHandle(hCvt);
}

} // namespace
