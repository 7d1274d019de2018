// The controller scan against the emulator with several controllers on one bus: polling the bus
// addresses, serial-number range scans, the fallback from a range scan to polling, lost
// controllers and readdressing.

#include "DispatcherTestUtil.h"

#include <map>

namespace {

using TN = TCvtThread::TCvtNotification;

// Address -> serial number of every record in the converter's table.
std::map<int, int> ScanTable(TDispCvt* ACvt)
{
    std::map<int, int> m;
    TCSLock oLock(ACvt->m_oCS);
    for (int a = 0; a < 256; ++a)
        if (TScanCtrInfo* p = ACvt->GetScanCtrInfoByAddr(a))
            m[a] = p->m_nSn;
    return m;
}

// Starts a full scan and runs the main loop until it has ended.
bool ScanOnce(TDispRig& ARig, TCvtHandle* AH, int AMs = kWaitBudgetMs)
{
    bool fEnded = false;
    AH->OnCvtMessage = [&](TCvtHandle*, TCvtNotifs n) {
        if (n.Contains(TN::cvtnScanCtrsEnd))
            fEnded = true;
    };
    AH->m_pCvt->StartRescanCtrs();
    const bool f = PumpUntil([&] { return fEnded; }, AMs);
    AH->OnCvtMessage = nullptr;
    (void)ARig;
    return f;
}

// Full scans one after another until the converter's table passes ATableHolds; false when the budget
// ran out first. On a loaded machine the emulator's answer to a range question or a poll may come
// after the scan's time-out, and that scan rightly misses the controller; the next one finds it.
bool ScanUntil(TDispRig& ARig, TCvtHandle* AH, const std::function<bool(const std::map<int, int>&)>& ATableHolds)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kWaitBudgetMs) {
        if (!ScanOnce(ARig, AH, int(kWaitBudgetMs - t.elapsed())))
            return false;
        if (ATableHolds(ScanTable(AH->m_pCvt)))
            return true;
    }
    return false;
}

bool ScanUntilTableIs(TDispRig& ARig, TCvtHandle* AH, const std::map<int, int>& AWant)
{
    return ScanUntil(ARig, AH, [&](const std::map<int, int>& ATable) { return ATable == AWant; });
}

const QStringList kFiveCtrs{QStringLiteral("--address"), QStringLiteral("3"),         QStringLiteral("--serial"),
                            QStringLiteral("4097"),      QStringLiteral("--ctr"),     QStringLiteral("7:0x1002"),
                            QStringLiteral("--ctr"),     QStringLiteral("12:0x2003"), QStringLiteral("--ctr"),
                            QStringLiteral("20:0x3004"), QStringLiteral("--ctr"),     QStringLiteral("30:0x7005")};
const std::map<int, int> kFiveTable{{3, 0x1001}, {7, 0x1002}, {12, 0x2003}, {20, 0x3004}, {30, 0x7005}};

class CtrScan : public ::testing::TestWithParam<bool>
{
};

// Polling the addresses 1 to 30 finds exactly the five controllers, with their serial numbers.
TEST_P(CtrScan, PollingThirtyAddressesFindsTheFivePresent)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fTcp = GetParam();
    o.aArgs = kFiveCtrs;
    o.aArgs << QStringLiteral("--model-name") << QStringLiteral("Q814-IP");
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtHandle* h = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
    ASSERT_TRUE(ScanOnce(oRig, h));
    EXPECT_EQ(ScanTable(h->m_pCvt), kFiveTable);
    EXPECT_TRUE(h->m_pCvt->ScanCtrsInit());
    oRig.m_oDisp->DestroyCvtHandle(h);
}

// The range scan of a Q814 converter finds the same controllers by their serial numbers.
TEST_P(CtrScan, RangeScanFindsControllersBySerialNumber)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fTcp = GetParam();
    o.aArgs = kFiveCtrs;
    o.nScanMethod = TCtrScanMethod::ctrsmFast;
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtHandle* h = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
    EXPECT_TRUE(ScanUntilTableIs(oRig, h, kFiveTable)) << ::testing::PrintToString(ScanTable(h->m_pCvt));
    EXPECT_TRUE(oRig.m_oEmu.Log().contains(QStringLiteral("scan-range")));
    oRig.m_oDisp->DestroyCvtHandle(h);
}

INSTANTIATE_TEST_SUITE_P(PtyAndTcp, CtrScan, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Tcp" : "Pty"; });

// Only e-locks on the bus while network controllers are asked for: the range scan finds nothing;
// the automatic method then polls the addresses within the same scan, the fast one ends.
TEST(CtrScanFallback, AutoFallsBackToPollingFastDoesNot)
{
    for (const TCtrScanMethod nMethod : {TCtrScanMethod::ctrsmAuto, TCtrScanMethod::ctrsmFast}) {
        TDispRig oRig;
        TDispRig::TOptions o;
        o.aArgs = QStringList{QStringLiteral("--address"), QStringLiteral("4"),     QStringLiteral("--model-code"),
                              QStringLiteral("48"),        QStringLiteral("--ctr"), QStringLiteral("9:0x4444:0x30")};
        o.nScanMethod = nMethod;
        ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
        TCvtHandle* h = oRig.OpenCvt();
        ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
        ASSERT_TRUE(ScanOnce(oRig, h));
        const auto m = ScanTable(h->m_pCvt);
        if (nMethod == TCtrScanMethod::ctrsmAuto)
            EXPECT_EQ(m, (std::map<int, int>{{4, 0x1234}, {9, 0x4444}})) << "auto";
        else
            EXPECT_TRUE(m.empty()) << "fast";
        oRig.m_oDisp->DestroyCvtHandle(h);
    }
}

// Two controllers on one address: the range scan finds both by serial number; the second moves to
// the lowest address from the minimum that no scanned controller holds.
TEST(CtrScanReassign, TwoOnOneAddressGetFreeAddresses)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.aArgs = QStringList{QStringLiteral("--address"), QStringLiteral("1"),       QStringLiteral("--serial"),
                          QStringLiteral("257"),       QStringLiteral("--ctr"),   QStringLiteral("1:0x0202"),
                          QStringLiteral("--ctr"),     QStringLiteral("2:0x0303")};
    o.nScanMethod = TCtrScanMethod::ctrsmFast;
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtHandle* h = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
    ASSERT_TRUE(ScanOnce(oRig, h));
    const auto m = ScanTable(h->m_pCvt);
    // Address 1 keeps its first holder, address 2 is taken: the second holder of 1 moves to 3.
    EXPECT_EQ(m, (std::map<int, int>{{1, 0x0101}, {2, 0x0303}, {3, 0x0202}}));
    // The move changed no address id (both have serial numbers): no id message.
    TChangeCtrIdMsg r;
    EXPECT_FALSE(h->m_pCvt->GetNextChgAddrMsg(r));
    // A second scan finds them where they are now, all answering on their own.
    ASSERT_TRUE(ScanOnce(oRig, h));
    EXPECT_EQ(ScanTable(h->m_pCvt), m);
    oRig.m_oDisp->DestroyCvtHandle(h);
}

// A controller that disappears from the bus is lost at the end of the next scan.
TEST(CtrScanLost, ControllerGoneIsRemoved)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.aArgs = QStringList{QStringLiteral("--ctr"), QStringLiteral("5:0x5555")};
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtHandle* h = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
    ASSERT_TRUE(ScanOnce(oRig, h));
    EXPECT_EQ(ScanTable(h->m_pCvt).size(), 2u);
    // Move the controller at 5 away behind the program's back: 5 no longer answers.
    ASSERT_EQ(
        oRig.Run([&](auto cb) { return h->SetCtrAddress(MakeCtrId(0x24, 0x5555, 5), TCtrModel::ctrmQ7tNet, 40, cb); }),
        S_OK);
    ASSERT_TRUE(ScanOnce(oRig, h));
    const auto m = ScanTable(h->m_pCvt);
    EXPECT_EQ(m.count(5), 0u);
    oRig.m_oDisp->DestroyCvtHandle(h);
}

} // namespace

namespace {

// With address 1 reserved, polling moves a controller found there to the first free address.
TEST(CtrScanReassign, AddressOneMovesToAFreeAddressWhilePolling)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.aArgs = QStringList{QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("--ctr"),
                          QStringLiteral("2:0x2222")};
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TDevSettings r = GetDevSettings();
    r.m_fReassignAddr1 = true;
    SetDevSettings(r);
    TCvtHandle* h = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
    ASSERT_TRUE(ScanOnce(oRig, h));
    EXPECT_EQ(ScanTable(h->m_pCvt), (std::map<int, int>{{2, 0x2222}, {3, 0x1234}}));
    oRig.m_oDisp->DestroyCvtHandle(h);
}

} // namespace

namespace {

// A known controller is not asked for its version again by the periodic scan; a full scan asks it.
TEST(CtrScanFull, KnownControllerAskedAgainOnlyByAFullScan)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtHandle* h = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
    const std::map<int, int> kKnown{{3, 0x1234}};
    ASSERT_TRUE(ScanUntilTableIs(oRig, h, kKnown));
    // The controller answered the scan's last version request, so the emulator has logged every one.
    const QString sVersion = QStringLiteral("ctr-cmd 9 ");
    const auto nVersionAsks = [&] { return int(oRig.m_oEmu.Log().count(sVersion)); };
    const int nAfterFull = nVersionAsks();
    EXPECT_GE(nAfterFull, 1);
    // Periodic scans from now on: they keep the known controller without asking for its version.
    int nEnds = 0;
    h->OnCvtMessage = [&](TCvtHandle*, TCvtNotifs n) { nEnds += n.Contains(TN::cvtnScanCtrsEnd) ? 1 : 0; };
    h->m_pCvt->SetPeriods(INFINITE, 300);
    h->m_pCvt->UpdateThread();
    ASSERT_TRUE(PumpUntil([&] { return nEnds >= 2; }));
    h->OnCvtMessage = nullptr;
    EXPECT_EQ(nVersionAsks(), nAfterFull);
    EXPECT_EQ(ScanTable(h->m_pCvt), kKnown);
    // A full scan asks it again. One asked for while a periodic scan still runs ends with that scan, and
    // the emulator may log a request after the scan gave up on its answer: scan until it is asked.
    h->m_pCvt->SetPeriods(INFINITE, INFINITE);
    QElapsedTimer t;
    t.start();
    while (nVersionAsks() == nAfterFull && t.elapsed() < kWaitBudgetMs)
        ASSERT_TRUE(ScanOnce(oRig, h));
    EXPECT_GT(nVersionAsks(), nAfterFull);
    oRig.m_oDisp->DestroyCvtHandle(h);
}

} // namespace

namespace {

// The range scan asks a Vosk concentrator for the controllers behind it; a busy concentrator adds
// none of them.
TEST(CtrScanVosk, ConcentratorListsItsControllersUnlessBusy)
{
    for (const bool fBusy : {false, true}) {
        TDispRig oRig;
        TDispRig::TOptions o;
        o.aArgs = QStringList{QStringLiteral("--ctr"),    QStringLiteral("5:0x0500:0x27"), QStringLiteral("--vosk-ctr"),
                              QStringLiteral("8:0x0801"), QStringLiteral("--vosk-ctr"),    QStringLiteral("9:0x0902")};
        if (fBusy)
            o.aArgs << QStringLiteral("--vosk-busy");
        o.nScanMethod = TCtrScanMethod::ctrsmFast;
        ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
        TCvtHandle* h = oRig.OpenCvt();
        ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
        if (fBusy) {
            // A scan that found the concentrator has asked it for its list.
            ASSERT_TRUE(ScanUntil(oRig, h, [](const auto& ATable) { return ATable.count(3) + ATable.count(5) == 2; }));
            EXPECT_EQ(ScanTable(h->m_pCvt), (std::map<int, int>{{3, 0x1234}, {5, 0x0500}})) << "busy";
        } else {
            EXPECT_TRUE(
                ScanUntilTableIs(oRig, h, {{3, 0x1234}, {5, 0x0500}, {8, 0x0801}, {9, 0x0902}}))
                << ::testing::PrintToString(ScanTable(h->m_pCvt));
        }
        oRig.m_oDisp->DestroyCvtHandle(h);
    }
}

} // namespace

namespace {

// The extended status readings of a scan record: state bits with their valid bits, sensors once.
TEST(ScanRecord, ExtAskReadingsAndClockDifference)
{
    UseFastDevSettings();
    TCvtThread oCvt;
    TScanCtrInfo* p = oCvt.AddScanCtrInfo(MakeCtrId(0x24, 0x1234, 3), TCtrModel::ctrmQ7tNet, 0x24, 3, 0x1234, 0x0305,
                                          16384, TPassPointType::pptDoor, {}, {}, false);
    // Door locked (bit 2) and fire (bit 6); clock 5 s apart, within the 60 s of the settings.
    EXPECT_TRUE(oCvt.SetScanCtrExtAskInfo(p, TCtrMode::cmBlock, 5, 120, 30, 90, 0x44, false));
    EXPECT_TRUE(p->m_nFlags.Contains(TSCIFlag::scifLockDoor));
    EXPECT_TRUE(p->m_nFlags.Contains(TSCIFlag::scifFire));
    EXPECT_FALSE(p->m_nFlags.Contains(TSCIFlag::scifSecurity));
    EXPECT_TRUE(p->m_nFlags.Contains(TSCIFlag::scifSecurityValid));
    EXPECT_TRUE(p->m_nFlags.Contains(TSCIFlag::scifClockSync));
    EXPECT_TRUE(p->m_nFlags.Contains(TSCIFlag::scifSensorsValid));
    EXPECT_EQ(p->m_nCtrMode, TCtrMode::cmBlock);
    EXPECT_FALSE(oCvt.SetScanCtrExtAskInfo(p, TCtrMode::cmBlock, 5, 120, 30, 90, 0x44, false));
    EXPECT_TRUE(oCvt.SetScanCtrExtAskInfo(p, TCtrMode::cmBlock, 100, 120, 30, 90, 0x44, false));
    EXPECT_FALSE(p->m_nFlags.Contains(TSCIFlag::scifClockSync));
    // The clock-read difference: a controller clock that is no date is never synced.
    EXPECT_TRUE(oCvt.SetScanCtrRtcInfo(p, 4, 2, 3, false));
    EXPECT_TRUE(p->m_nFlags.Contains(TSCIFlag::scifClockSync));
    EXPECT_TRUE(oCvt.SetScanCtrRtcInfo(p, 4, 2, INT64_MIN, false));
    EXPECT_FALSE(p->m_nFlags.Contains(TSCIFlag::scifClockSync));
    EXPECT_EQ(p->m_nWrEvIdx, 4);
    EXPECT_FALSE(oCvt.SetScanCtrRtcInfo(p, 4, 2, INT64_MIN, false));
}

} // namespace
