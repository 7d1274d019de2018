// The controller tab's device work on a real document against the device emulator on a
// pseudo-terminal: connecting stores what the controller reported, the keys read after a connect make
// the key memory equal to the emulator's banks in one-bank, entry/exit and joined modes, a failed
// connect reports its status once, the command list keeps exactly the commands whose handler is
// attached (a command a handler starts while the device objects go ends too), a read of an event range
// fills the ring, and the upload after a connect in automatic-exit mode logs exactly the events the log
// lacks, reporting its status (also without a log position, and when the controller is gone); the
// groups read after a connect that a converter in its normal mode cannot carry (fire, security) are
// reported not read, and only what was read is reported done.

#include "CtrTabWorkFixture.h"
#include "support/EvLogPositions.h"

#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrFlags.h"

#include <QRegularExpression>

#include <map>
#include <vector>

namespace {

// The key memory after the keys were read: per bank, the number of the key in each cell.
std::map<int, uint64_t> CellNumbers(const TCtrInfo& ACtrI, int ABank)
{
    std::map<int, uint64_t> m;
    for (const auto& p : ACtrI.m_oCardsDump->m_oKeys)
        if (p->m_aBanks[size_t(ABank)].m_nCell >= 0)
            m[p->m_aBanks[size_t(ABank)].m_nCell] = p->m_rKeyNum.GetAsUInt64();
    return m;
}

class CtrTabWork : public CtrTabWorkFixture
{
protected:
    // The emulator's controller with a ring of 1,024 events (bank size 8,192): six unread events from
    // slot 1,021 on, across the ring's end (the controller's read pointer 1,021, its write pointer 3),
    // and the record's own event log in the documents folder, at position ALogPos.
    TCtrInfo* StartWithEventLog(int32_t ALogPos)
    {
        m_oSettings.m_sDocDir = Path(QStringLiteral("docs"));
        m_oSettings.m_chCsvSep = QLatin1Char(';');
        m_pApp->UpdateDirPaths();
        TCtrInfo* pCtrI =
            StartEmulator({QStringLiteral("--bank-size"), QStringLiteral("8192"), QStringLiteral("--events"),
                           QStringLiteral("6"), QStringLiteral("--events-at"), QStringLiteral("1021")});
        pCtrI->SetEvLogParams(true, true, QStringLiteral("log"), 0, TEvLogSplitMode::elsNone, nullptr, -1);
        pCtrI->InitCurrentEventLog();
        pCtrI->SetEvLogIdx(ALogPos);
        return pCtrI;
    }
    static std::vector<int32_t> Logged(TCtrInfo& ACtrI)
    {
        return LoggedPositions(ACtrI.GetRealLogDirPath(false) + QStringLiteral("/ZOZI.csv"));
    }
    // Connects in automatic-exit mode and waits for the result of the automatic processing.
    void ConnectForUpload()
    {
        m_pWork->Hooks.AutoAppExit = [] { return true; };
        m_pWork->DoCtrConnect();
        ASSERT_TRUE(PumpUntil([&] { return m_nAutoDone > 0 && m_pWork->CmdCount() == 0; }))
            << m_oEmu.Log().toStdString();
    }

    // With keys in the settings' reread groups, connecting makes the key memory hold the banks' keys.
    void ExpectKeysEqualBanks(const QStringList& AArgs, int ABanks, bool AJoin);
    // The controller object's event read pointer once a connect with these options has ended.
    int16_t ReadIdxAfterConnect(bool AEventLog, bool AMonitor);
    // Connects with the groups AAsk read after connecting, through a converter of AFamily, to a
    // controller with the fire and security settings; the program messages of the reads must be
    // ASaidFailed (each 'Failed to execute "<title>": <reason>') and, when not empty, ASaidDone as
    // the one read reported done.
    void ExpectRereadReports(const QString& AFamily, TCtrParamKinds AAsk, const QStringList& ASaidFailed,
                             const QString& ASaidDone);
};

TEST_F(CtrTabWork, ConnectingStoresWhatTheControllerReported)
{
    TCtrInfo* pCtrI = StartEmulator({QStringLiteral("--features"), QStringLiteral("0x24")});
    EXPECT_EQ(m_pWork->CtrH(), nullptr);
    // Nothing to start without a handle, and no request leaves.
    m_pWork->SetCtrMode(TCtrMode::cmBlock);
    m_pWork->DoOpenDoor(false);
    EXPECT_EQ(m_pApp->m_oDevDispatcher->CvtCount(), 0);

    ASSERT_TRUE(m_pWork->DoCtrConnect());
    ASSERT_NE(m_pWork->CtrH(), nullptr);
    EXPECT_TRUE(m_pWork->CanCtrCmd());
    EXPECT_EQ(m_pWork->CmdCount(), 1) << "the connect command carries its handler";
    EXPECT_EQ(m_pWork->FindCmdByKind(TController::TCmdKind::cConnect), 0);
    // Connecting again while connecting starts nothing.
    EXPECT_TRUE(m_pWork->DoCtrConnect());
    EXPECT_EQ(m_pWork->CmdCount(), 1);
    ASSERT_TRUE(PumpUntil([&] { return m_pWork->CmdCount() == 0; })) << m_oEmu.Log().toStdString();
    EXPECT_EQ(pCtrI->m_nAddress, 3);
    EXPECT_EQ(pCtrI->m_nBankSize, 16384u);
    EXPECT_TRUE(pCtrI->HasFlag(TCtrFlag::ctrfExtAsk));
    EXPECT_NE(pCtrI->m_nFwVersion, 0u);
    EXPECT_EQ(m_pWork->AutoProcessRes(), TCtrTabWork::kAutoProcessPending) << "a connect alone decides nothing";
    EXPECT_EQ(m_nAutoDone, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_pWork->IsCtrConnected(); }));

    // A mode reaches the emulator, and the disconnect switches the object off but keeps the handle.
    int nOff = 0;
    m_pWork->Hooks.CtrSwitchedOff = [&] { ++nOff; };
    m_pWork->SetCtrMode(TCtrMode::cmFree);
    ASSERT_TRUE(PumpUntil([&] { return m_pWork->CmdCount() == 0 && m_oEmu.Log().contains("ctr-cmd 22 0"); }))
        << m_oEmu.Log().toStdString();
    m_pWork->DoCtrDisconnect();
    EXPECT_EQ(nOff, 1);
    EXPECT_FALSE(m_pWork->CanCtrCmd());
    EXPECT_NE(m_pWork->CtrH(), nullptr);
    EXPECT_FALSE(m_pWork->CtrEnabled());
    m_pWork->DoCtrDisconnect();
    EXPECT_EQ(nOff, 1) << "nothing to switch off twice";
    // Connecting again skips the handle steps and connects the same object.
    TCtrHandle* pH = m_pWork->CtrH();
    m_pWork->DoCtrConnect();
    EXPECT_EQ(m_pWork->CtrH(), pH);
    EXPECT_TRUE(m_pWork->CanCtrCmd());
    ASSERT_TRUE(PumpUntil([&] { return m_pWork->IsCtrConnected(); }));
    EXPECT_TRUE(m_pWork->ReleaseHandle());
    EXPECT_FALSE(m_pWork->ReleaseHandle());
}

TEST_F(CtrTabWork, ATabFindingItsControllerOpenHasAHandleButNoCommandsUntilItConnects)
{
    TCtrInfo* pCtrI = StartEmulator(
        {QStringLiteral("--events"), QStringLiteral("4"), QStringLiteral("--events-at"), QStringLiteral("2")});
    // Nothing open on the port: the tab stays without a handle.
    m_pWork->AttachIfOpened();
    EXPECT_EQ(m_pWork->CtrH(), nullptr);
    // Another holder opens and switches on the controller object (as the connection page does).
    TDevDispatcher& rDisp = *m_pApp->m_oDevDispatcher;
    TCvtHandle* pCvtH = rDisp.CreateCvtHandle(TPortType::ptComPort, m_oEmu.Endpoint(), nullptr);
    TCtrHandle* pOther = rDisp.CreateCtrHandle(pCvtH->m_pCvt, pCtrI->Id(), pCtrI->Model(), nullptr, nullptr);
    pCvtH->m_pCvt->SetEnabled(true);
    pOther->m_pCtr->SetEnabled(true);
    m_pWork->AttachIfOpened();
    ASSERT_NE(m_pWork->CtrH(), nullptr);
    EXPECT_FALSE(m_pWork->CanCtrCmd());
    // The object is on already: connecting starts nothing and leaves the commands off...
    EXPECT_TRUE(m_pWork->DoCtrConnect());
    EXPECT_EQ(m_pWork->CmdCount(), 0);
    EXPECT_FALSE(m_pWork->CanCtrCmd());
    // ...until the handle reports the connection.
    ASSERT_TRUE(PumpUntil([&] { return m_pWork->CanCtrCmd(); })) << m_oEmu.Log().toStdString();
    m_pWork->ReleaseHandle();
    rDisp.DestroyCtrHandle(pOther);
    rDisp.DestroyCvtHandle(pCvtH);
}

// The event read pointer after the first connect: with the event log where the controller's own
// read pointer stands (the log has no position yet), with only the monitor at its write pointer. The
// emulator's four unread events start at ring index 2.
int16_t CtrTabWork::ReadIdxAfterConnect(bool AEventLog, bool AMonitor)
{
    TCtrInfo* pCtrI = StartEmulator(
        {QStringLiteral("--events"), QStringLiteral("4"), QStringLiteral("--events-at"), QStringLiteral("2")});
    pCtrI->EnableEventLog(AEventLog);
    pCtrI->EnableEventMonitor(AMonitor);
    m_pWork->DoCtrConnect();
    EXPECT_TRUE(PumpUntil([&] { return m_pWork->CmdCount() == 0; })) << m_oEmu.Log().toStdString();
    TCSLock oLock(m_pWork->CtrH()->m_pCvt->m_oCS);
    return m_pWork->GetCtr()->m_nEvReadIdx;
}

TEST_F(CtrTabWork, WithTheEventLogTheFirstConnectReadsFromTheControllersReadPointer)
{
    // The controller object may have fetched the four events since (the pointer then moved on to 6).
    const int16_t nReadIdx = ReadIdxAfterConnect(true, true);
    EXPECT_TRUE(nReadIdx >= 2 && nReadIdx <= 6) << nReadIdx;
    EXPECT_EQ(m_pWork->CtrInfo()->m_nEvLogIdx, 2) << "the log takes its position from the controller";
}

TEST_F(CtrTabWork, TheOptionsMoveTheEventReadPointerLater)
{
    EXPECT_EQ(ReadIdxAfterConnect(false, false), -1) << "neither option: no fetching";
    TCtrInfo* pCtrI = m_pWork->CtrInfo();
    auto fnReadIdx = [&] {
        TCSLock oLock(m_pWork->CtrH()->m_pCvt->m_oCS);
        return m_pWork->GetCtr()->m_nEvReadIdx;
    };
    pCtrI->EnableEventMonitor(true);
    m_pWork->UpdateCtrEvReadIdx();
    EXPECT_EQ(fnReadIdx(), 6) << "the monitor: from the write pointer on";
    pCtrI->EnableEventLog(true);
    m_pWork->UpdateCtrEvReadIdx();
    EXPECT_EQ(pCtrI->m_nEvLogIdx, 2) << "the log: where the controller's own read pointer stands";
    EXPECT_GE(fnReadIdx(), 2);
    pCtrI->EnableEventMonitor(false);
    pCtrI->EnableEventLog(false);
    m_pWork->UpdateCtrEvReadIdx();
    EXPECT_EQ(fnReadIdx(), -1);
}

TEST_F(CtrTabWork, WithOnlyTheMonitorTheFirstConnectReadsFromTheWritePointer)
{
    EXPECT_EQ(ReadIdxAfterConnect(false, true), 6);
    EXPECT_EQ(m_pWork->CtrInfo()->m_nEvLogIdx, -1);
}

TEST_F(CtrTabWork, AFailedConnectReportsItsStatusOnce)
{
    StartEmulator({QStringLiteral("--mute")});
    m_pWork->DoCtrConnect();
    ASSERT_TRUE(PumpUntil([&] { return m_nAutoDone > 0; })) << m_oEmu.Log().toStdString();
    EXPECT_LT(m_pWork->AutoProcessRes(), 0);
    EXPECT_EQ(m_pWork->CmdCount(), 0);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(m_nAutoDone, 1);
}

void CtrTabWork::ExpectKeysEqualBanks(const QStringList& AArgs, int ABanks, bool AJoin)
{
    const int nKeys = 7;
    m_oSettings.m_nCtrRACParams = {TCtrParamKind::ctrpKeys, TCtrParamKind::ctrpLockTimes};
    // The bus converters' controllers with model code 0x2F have two banks.
    const QStringList aTwo{QStringLiteral("--two-banks")};
    TCtrInfo* pCtrI = StartEmulator(QStringList{QStringLiteral("--keys"), QString::number(nKeys)} + AArgs +
                                        (ABanks == 2 ? aTwo : QStringList()),
                                    ABanks == 2 ? 0x2F : 0x24);
    pCtrI->OpenCardsDump();
    // A key the controller does not hold goes; one it holds in another cell moves.
    pCtrI->AddKey(TKeyNum(0x777777ull), TKeyType::ktSimple, 0, 1);
    const int32_t nMoved = pCtrI->AddKey(TKeyNum(0x5A0002ull), TKeyType::ktSimple, 0, 1);
    pCtrI->SetKeyBankParams(pCtrI->m_oCardsDump->m_oKeys[nMoved], 0, ckmCell, 40, false, 255);
    m_pWork->DoCtrConnect();
    ASSERT_TRUE(PumpUntil([&] { return m_pWork->CmdCount() == 0 && pCtrI->m_fCardsSync; }))
        << m_oEmu.Log().toStdString();
    ASSERT_EQ(pCtrI->KeyBankCount(), ABanks) << CtrFlagsToInt(pCtrI->m_nCtrFlags);
    EXPECT_EQ(pCtrI->m_oCardsDump->m_oKeys.Count(), AJoin ? 2 * nKeys : nKeys);
    for (int b = 0; b < ABanks; ++b) {
        const uint64_t nFirst = AJoin && b == 1 ? 0x5A0000 + nKeys : 0x5A0000;
        std::map<int, uint64_t> mWanted;
        for (int k = 0; k < nKeys; ++k)
            mWanted[k] = nFirst + uint64_t(k);
        EXPECT_EQ(CellNumbers(*pCtrI, b), mWanted) << "bank " << b;
    }
    for (const auto& p : pCtrI->m_oCardsDump->m_oKeys) {
        const bool fBlocked = (p->m_rKeyNum.GetAsUInt64() - 0x5A0000) % 5 == 4;
        const int nBank = AJoin ? p->GetJoinBankN() : 0;
        EXPECT_EQ(p->m_aBanks[size_t(nBank)].m_fBlocked, fBlocked) << p->m_rKeyNum.GetAsUInt64();
        EXPECT_NE(p->m_dtCreateDate, 0) << "a key the memory did not know gets its creation date";
    }
    // Lock times came along: the emulator's open time of 3 s.
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_aLTimes[0], 30);
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nLTimeSync, 7);
    pCtrI->CloseCardsDump(false);
}

void CtrTabWork::ExpectRereadReports(const QString& AFamily, TCtrParamKinds AAsk, const QStringList& ASaidFailed,
                                     const QString& ASaidDone)
{
    m_oSettings.m_nCtrRACParams = AAsk;
    // Feature bits: extended status and questions (fire and security settings).
    TCtrInfo* pCtrI = StartEmulator({QStringLiteral("--features"), QStringLiteral("0x64")}, 0x24, AFamily);
    ConnectAndSettle();
    ASSERT_TRUE(pCtrI->HasFlag(TCtrFlag::ctrfExtAsk));
    QStringList aFailed, aDone;
    for (const TAppCmdMsg& m : m_pApp->m_oAppMsgs) {
        if (!m.m_sText.contains(QStringLiteral("Reading")))
            continue;
        if (m.m_nType == TLogMsgType::lmError)
            aFailed << m.m_sText;
        else if (m.m_sText.contains(QStringLiteral("completed successfully")))
            aDone << m.m_sText.left(m.m_sText.indexOf(QStringLiteral(" completed")));
    }
    QStringList aWanted;
    for (const QString& sTitle : ASaidFailed)
        aWanted << QStringLiteral("Failed to execute \"%1\": The command is not supported in the current converter mode")
                       .arg(sTitle);
    EXPECT_EQ(aFailed, aWanted);
    EXPECT_EQ(aDone, ASaidDone.isEmpty() ? QStringList() : QStringList{ASaidDone});
    // What was reported not read never went to the controller; what was read did.
    const QRegularExpression reFireOrSecurity(QStringLiteral("ctr-cmd (19|21) "));
    EXPECT_EQ(m_oEmu.Log().contains(reFireOrSecurity), ASaidFailed.isEmpty()) << m_oEmu.Log().toStdString();
    if (AAsk.Contains(TCtrParamKind::ctrpLockTimes)) {
        EXPECT_EQ(pCtrI->m_aIOs[0]->m_aLTimes[0], 30);
        EXPECT_EQ(pCtrI->m_aIOs[0]->m_nLTimeSync, 7);
    }
}

TEST_F(CtrTabWork, AfterAConnectFireAndSecurityAreReportedNotReadThroughAConverterInItsNormalMode)
{
    ExpectRereadReports(QStringLiteral("portan"), {TCtrParamKind::ctrpFire},
                        {QStringLiteral("Reading fire mode parameters")}, QString());
}

TEST_F(CtrTabWork, AfterAConnectTheOtherGroupsAreReadAndReportedAloneThroughAConverterInItsNormalMode)
{
    ExpectRereadReports(QStringLiteral("portan"),
                        {TCtrParamKind::ctrpLockTimes, TCtrParamKind::ctrpSecurity, TCtrParamKind::ctrpFire},
                        {QStringLiteral("Reading security mode parameters"), QStringLiteral("Reading fire mode parameters")},
                        QStringLiteral("Reading lock times"));
}

TEST_F(CtrTabWork, AfterAConnectFireAndSecurityAreReadThroughAConverterInItsAdvancedMode)
{
    ExpectRereadReports(QStringLiteral("advanced"),
                        {TCtrParamKind::ctrpLockTimes, TCtrParamKind::ctrpSecurity, TCtrParamKind::ctrpFire}, {},
                        QStringLiteral("Reading controller parameters"));
}

TEST_F(CtrTabWork, KeysReadAfterAConnectMakeTheKeyMemoryEqualToOneBank)
{
    ExpectKeysEqualBanks({}, 1, false);
}

TEST_F(CtrTabWork, KeysReadAfterAConnectMakeTheKeyMemoryEqualToEntryAndExitBanks)
{
    ExpectKeysEqualBanks({}, 2, false);
}

TEST_F(CtrTabWork, KeysReadAfterAConnectMakeTheKeyMemoryEqualToJoinedBanks)
{
    ExpectKeysEqualBanks({QStringLiteral("--features"), QStringLiteral("1")}, 2, true);
}

TEST_F(CtrTabWork, TheCommandListHoldsOneReferencePerHandledCommand)
{
    TCtrInfo* pCtrI = StartEmulator({});
    (void)pCtrI;
    m_pWork->DoCtrConnect();
    ASSERT_TRUE(PumpUntil([&] { return m_pWork->CmdCount() == 0; }));
    int nDone = 0;
    HRESULT nStatus = S_OK;
    auto fnDone = [&](TCvtAppCmd* ACmd) {
        ++nDone;
        nStatus = ACmd->m_hrStatus;
        EXPECT_GE(m_pWork->RemoveCmdHandler(ACmd), 0);
    };
    // Two commands queued: breaking by kind ends the later of that kind at once, and its handler ran.
    m_pWork->ReadCtrConfig(fnDone);
    m_pWork->ReadInfoLines(fnDone, true);
    ASSERT_EQ(m_pWork->CmdCount(), 2);
    TCvtAppCmd* pInfo = m_pWork->Cmd(1);
    EXPECT_EQ(pInfo->m_nRefCount, 2) << "the application's and the list's";
    EXPECT_TRUE(m_pWork->BreakCmdByKind(TController::TCmdKind::cGetInfoLines));
    EXPECT_EQ(nDone, 1);
    EXPECT_EQ(nStatus, E_ABORT);
    EXPECT_EQ(m_pWork->CmdCount(), 1);
    EXPECT_FALSE(m_pWork->BreakCmdByKind(TController::TCmdKind::cGetInfoLines));
    m_pWork->BreakAllCmds();
    EXPECT_EQ(nDone, 2);
    EXPECT_EQ(m_pWork->CmdCount(), 0);
    // A handler that raises still leaves the list when everything is broken.
    m_pWork->ReadCtrConfig([](TCvtAppCmd*) { throw std::runtime_error("page failed"); });
    EXPECT_THROW(m_pWork->BreakAllCmds(), std::runtime_error);
    EXPECT_EQ(m_pWork->CmdCount(), 0);
}

// At the main window's close the device objects go before the tabs. A handler that starts another
// command when its own ends (as a page reading the next range does) gets that one ended as well, so
// the tab's teardown finds none still following a freed device command.
TEST_F(CtrTabWork, ACommandStartedWhileTheDispatcherGoesEndsBeforeTheTab)
{
    StartEmulator({QStringLiteral("--bank-size"), QStringLiteral("8192"), QStringLiteral("--events"),
                   QStringLiteral("64")});
    ConnectAndSettle();
    std::vector<HRESULT> aDone;
    const auto fnNextDone = [&](TCvtAppCmd* ACmd) {
        aDone.push_back(ACmd->m_hrStatus);
        m_pWork->RemoveCmdHandler(ACmd);
    };
    m_pWork->ReadEvents(0, 32, false, [&](TCvtAppCmd* ACmd) {
        aDone.push_back(ACmd->m_hrStatus);
        m_pWork->RemoveCmdHandler(ACmd);
        m_pWork->ReadEvents(32, 32, false, fnNextDone);
    });
    m_pApp->m_oDevDispatcher.reset();
    ASSERT_EQ(aDone.size(), 2u) << "both reads ended";
    EXPECT_TRUE(aDone[0] == S_OK || aDone[0] == E_ABORT) << aDone[0];
    EXPECT_EQ(aDone[1], E_ABORT);
    EXPECT_EQ(m_pWork->CmdCount(), 0);
    m_pWork.reset();
}

// ---- events -----------------------------------------------------------------------------------------

TEST_F(CtrTabWork, TheUploadAfterAConnectLogsExactlyTheMissingEventsAcrossTheRingsEnd)
{
    // Slots 1,021 and 1,022 are in the log already.
    TCtrInfo* pCtrI = StartWithEventLog(1023);
    ASSERT_NO_FATAL_FAILURE(ConnectForUpload());
    EXPECT_EQ(m_pWork->AutoProcessRes(), S_OK);
    EXPECT_EQ(m_nAutoDone, 1);
    EXPECT_EQ(Logged(*pCtrI), (std::vector<int32_t>{1023, 0, 1, 2}));
    EXPECT_EQ(pCtrI->m_nEvLogIdx, 3);
    // Nothing lags now: the next upload asks for no events and still reports.
    m_pWork->StartUploadLogEvents();
    ASSERT_TRUE(PumpUntil([&] { return m_nAutoDone == 2; }));
    EXPECT_EQ(m_pWork->AutoProcessRes(), S_OK);
    EXPECT_EQ(Logged(*pCtrI).size(), 4u);
}

TEST_F(CtrTabWork, AConnectInAutomaticExitModeWithTheLogOffReportsSuccessWithoutReading)
{
    TCtrInfo* pCtrI = StartWithEventLog(1023);
    pCtrI->EnableEventLog(false);
    ASSERT_NO_FATAL_FAILURE(ConnectForUpload());
    EXPECT_EQ(m_nAutoDone, 1);
    EXPECT_EQ(m_pWork->AutoProcessRes(), S_OK);
    EXPECT_TRUE(Logged(*pCtrI).empty());
    EXPECT_EQ(pCtrI->m_nEvLogIdx, 1023);
}

TEST_F(CtrTabWork, TheUploadWithoutALogPositionReportsSuccessWithoutReading)
{
    TCtrInfo* pCtrI = StartWithEventLog(-1);
    pCtrI->EnableEventLog(false);
    m_pWork->DoCtrConnect();
    ASSERT_TRUE(PumpUntil([&] { return m_pWork->CmdCount() == 0; }));
    pCtrI->EnableEventLog(true);
    ASSERT_EQ(pCtrI->m_nEvLogIdx, -1);
    m_pWork->StartUploadLogEvents();
    EXPECT_EQ(m_pWork->CmdCount(), 0) << "no read started";
    EXPECT_EQ(m_nAutoDone, 1);
    EXPECT_EQ(m_pWork->AutoProcessRes(), S_OK);
}

TEST_F(CtrTabWork, AnUploadThatFailsReportsItsStatus)
{
    TCtrInfo* pCtrI = StartWithEventLog(1023);
    pCtrI->EnableEventLog(false);
    m_pWork->DoCtrConnect();
    ASSERT_TRUE(PumpUntil([&] { return m_pWork->CmdCount() == 0 && m_pWork->IsCtrConnected(); }));
    pCtrI->EnableEventLog(true);
    m_oEmu.Stop();
    m_pWork->StartUploadLogEvents();
    ASSERT_TRUE(PumpUntil([&] { return m_nAutoDone > 0; }));
    EXPECT_LT(m_pWork->AutoProcessRes(), 0);
    EXPECT_EQ(m_pWork->CmdCount(), 0);
    EXPECT_TRUE(Logged(*pCtrI).empty());
    EXPECT_EQ(pCtrI->m_nEvLogIdx, 1023) << "the log keeps its position for the next try";
}

TEST_F(CtrTabWork, ReadingARangeFillsTheRingAndMayMoveTheControllersReadPointer)
{
    StartWithEventLog(-1)->EnableEventLog(false);
    m_pWork->DoCtrConnect();
    ASSERT_TRUE(PumpUntil([&] { return m_pWork->CmdCount() == 0; }));
    HRESULT nStatus = E_PENDING;
    auto fnDone = [&](TCvtAppCmd* ACmd) {
        nStatus = ACmd->m_hrStatus;
        m_pWork->RemoveCmdHandler(ACmd);
    };
    m_pWork->ReadEvents(1022, 4, true, fnDone);
    ASSERT_EQ(m_pWork->FindCmdByKind(TController::TCmdKind::cReadEvents), 0);
    EXPECT_TRUE(m_pWork->Cmd(0)->m_fSkipSuccMsg);
    ASSERT_TRUE(PumpUntil([&] { return nStatus != E_PENDING; })) << m_oEmu.Log().toStdString();
    EXPECT_EQ(nStatus, S_OK);
    EXPECT_EQ(m_pWork->CmdCount(), 0);
    TCSLock oLock(m_pWork->CtrH()->m_pCvt->m_oCS);
    const TDispCtr& rCtr = *m_pWork->GetCtr();
    ASSERT_EQ(rCtr.m_aEvents.size(), 1024u);
    for (int i : {1022, 1023, 0, 1})
        EXPECT_TRUE(rCtr.m_aEvents[size_t(i)].GetValid()) << i;
    EXPECT_FALSE(rCtr.m_aEvents[2].GetValid()) << "past the range";
    EXPECT_EQ(rCtr.m_nEvRdIdx, 2) << "the controller's own read pointer moved past the range";
}

} // namespace
