// The controller object: requests from pages, their coalescing and dropping, connection through
// the scan record, counts and command titles.

#include "DispatcherTestUtil.h"

namespace {

using K = TController::TCmdKind;

int Count(const QString& AText, const QString& APart)
{
    return int(AText.count(APart));
}

// Requests posted while the controller is not connected are dropped, not kept for later; of two
// door openings posted before the thread serves them, the second one's direction counts, once.
TEST(Controller, RequestsDroppedWhileDisconnectedAndCoalesced)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fCtrSearch = false;
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtHandle* hCvt = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return hCvt->Connect(cb); }), S_OK);
    TCtrHandle* h = oRig.m_oDisp->CreateCtrHandle(hCvt->m_pCvt, MakeCtrId(0x24, 0x1234, 3), TCtrModel::ctrmQ7tNet,
                                                  nullptr, nullptr);
    TDispCtr* c = h->m_pCtr;
    c->StartOpenDoor(true);
    c->StartSetFireMode(true);
    // The thread serves the requests at its next step, finds the controller disconnected and drops them.
    ASSERT_TRUE(PumpUntil([&] {
        TCSLock oLock(c->m_pCvt->m_oCS);
        return c->m_nTMsgs.IsEmpty();
    }));
    ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Count(oRig.m_oEmu.Log(), QStringLiteral("ctr-cmd 7 ")), 0);
    EXPECT_EQ(Count(oRig.m_oEmu.Log(), QStringLiteral("ctr-cmd 18 ")), 0);

    {
        // Held lock: the thread cannot take the first request before the second replaces its argument.
        TCSLock oLock(c->m_pCvt->m_oCS);
        c->StartOpenDoor(true);
        c->StartOpenDoor(false);
    }
    ASSERT_TRUE(PumpUntil([&] { return Count(oRig.m_oEmu.Log(), QStringLiteral("ctr-cmd 7 ")) > 0; }));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Count(oRig.m_oEmu.Log(), QStringLiteral("ctr-cmd 7 ")), 1);
    EXPECT_EQ(Count(oRig.m_oEmu.Log(), QStringLiteral("ctr-cmd 7 00")), 1);
    oRig.m_oDisp->DestroyCtrHandle(h);
    oRig.m_oDisp->DestroyCvtHandle(hCvt);
}

// With the controller search on, a controller without a scan record is not tried again after a
// failed connection; without the search it is, every reconnect period.
TEST(Controller, NoReconnectWithoutScanRecordWhileSearching)
{
    for (const bool fSearch : {true, false}) {
        TDispRig oRig;
        TDispRig::TOptions o;
        o.fCtrSearch = fSearch;
        ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
        TCvtHandle* hCvt = oRig.OpenCvt();
        ASSERT_EQ(oRig.Run([&](auto cb) { return hCvt->Connect(cb); }), S_OK);
        int nChanges = 0;
        TCtrHandle* h = oRig.m_oDisp->CreateCtrHandle(
            hCvt->m_pCvt, MakeCtrId(0x24, 0x7777, 11), TCtrModel::ctrmQ7tNet,
            [&](TCtrHandle*, TCtrNotifs n) { nChanges += n.Contains(TCtrNotification::ctrnConnectChanged) ? 1 : 0; },
            nullptr);
        // Enabling asks for a connection at once; nobody answers for this serial number.
        h->m_pCtr->SetEnabled(true);
        // Connecting, then disconnected again when the request times out.
        ASSERT_TRUE(PumpUntil(
            [&] { return nChanges > 0 && h->m_pCtr->GetConnectionStatus() == TConnectionStatus::csDisconnected; }));
        PumpUntil([] { return false; }, 100);
        const int nAfterFirst = nChanges;
        if (fSearch) {
            // Three reconnect periods (1 s in these tests) in which nothing may happen.
            PumpUntil([] { return false; }, 3000);
            EXPECT_EQ(nChanges, nAfterFirst) << "searching";
        } else {
            EXPECT_TRUE(PumpUntil([&] { return nChanges > nAfterFirst; })) << "not searching";
        }
        EXPECT_FALSE(h->m_pCtr->GetConnected());
        oRig.m_oDisp->DestroyCtrHandle(h);
        oRig.m_oDisp->DestroyCvtHandle(hCvt);
    }
}

// The scan that finds an enabled controller hands it its record and its address.
TEST(Controller, ScanHandsTheRecordToTheController)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.aArgs = QStringList{QStringLiteral("--ctr"), QStringLiteral("9:0x2222")};
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtHandle* hCvt = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return hCvt->Connect(cb); }), S_OK);
    TCtrHandle* h = oRig.m_oDisp->CreateCtrHandle(hCvt->m_pCvt, MakeCtrId(0x24, 0x2222, 9), TCtrModel::ctrmQ7tNet,
                                                  nullptr, nullptr);
    ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
    hCvt->m_pCvt->StartRescanCtrs();
    EXPECT_TRUE(PumpUntil([&] {
        TCSLock oLock(h->m_pCvt->m_oCS);
        return h->m_pCtr->m_pSCI != nullptr;
    }));
    EXPECT_TRUE(h->m_pCtr->GetConnected());
    {
        TCSLock oLock(h->m_pCvt->m_oCS);
        EXPECT_EQ(h->m_pCtr->m_nAddress, 9);
        EXPECT_EQ(h->m_pCtr->m_pSCI->m_nSn, 0x2222);
    }
    oRig.m_oDisp->DestroyCtrHandle(h);
    oRig.m_oDisp->DestroyCvtHandle(hCvt);
}

TEST(Controller, EventCountAcrossTheRingEnd)
{
    TCvtThread oCvt;
    TController oCtr(&oCvt);
    EXPECT_EQ(oCtr.GetEventCount(), -1);
    {
        TCSLock oLock(oCvt.m_oCS);
        oCtr.m_nBankSize = 8192; // a ring of 1024 events
        oCtr.m_nEvWrIdx = 3;
        oCtr.m_nEvRdIdx = 10;
    }
    EXPECT_EQ(oCtr.GetEventCount(), 1017);
    {
        TCSLock oLock(oCvt.m_oCS);
        oCtr.m_nEvWrIdx = 10;
        oCtr.m_nEvRdIdx = 3;
    }
    EXPECT_EQ(oCtr.GetEventCount(), 7);
    EXPECT_EQ(oCtr.GetIOCount(), 1);
}

TEST(Controller, CommandTitles)
{
    struct TCase
    {
        K nKind;
        TCvtCmdArgs aArgs;
        const char* sTitle;
    } aCases[] = {
        {K::cReadCtrParams, TCtrParamsArgs{4, {}, S_OK}, "Reading lock times"},
        {K::cReadCtrParams, TCtrParamsArgs{6, {}, S_OK}, "Reading controller parameters"},
        {K::cWriteCtrParams, TCtrParamsArgs{2, {}, S_OK}, "Writing controller parameters"},
        {K::cWriteCtrParams, TCtrParamsArgs{512, {}, S_OK}, "Writing AntiCovid parameters"},
        {K::cOpenDoor, TOpenDoorArgs{false}, "Opening the door for entry"},
        {K::cOpenDoor, TOpenDoorArgs{true}, "Opening the door for exit"},
        {K::cSetEcPower, TOnOffArgs{true}, "Turning on the power"},
        {K::cSetEcPower, TOnOffArgs{false}, "Turning off the power"},
        {K::cConnect, {}, "Connection to the controller"},
    };
    for (const TCase& c : aCases)
        EXPECT_EQ(TController::CmdTitle(c.nKind, c.aArgs, 0, 0), QString::fromUtf8(c.sTitle)) << int(c.nKind);
    EXPECT_EQ(TController::CmdTitle(K(200), {}, 0, 0), QString());
}

} // namespace

namespace {

// The clock-and-pointer poll: every 500 ms with quick event polling whatever the period says; never
// with the period "never" and the option off.
TEST(Controller, QuickEventPollingOverridesTheClockPeriod)
{
    for (const bool fQuick : {false, true}) {
        TDispRig oRig;
        TDispRig::TOptions o;
        o.fCtrSearch = false;
        ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
        TDevSettings r = GetDevSettings();
        r.m_nRtcAskPeriod = INFINITE;
        SetDevSettings(r);
        TCvtHandle* hCvt = oRig.OpenCvt();
        ASSERT_EQ(oRig.Run([&](auto cb) { return hCvt->Connect(cb); }), S_OK);
        TCtrHandle* h = oRig.m_oDisp->CreateCtrHandle(hCvt->m_pCvt, MakeCtrId(0x24, 0x1234, 3), TCtrModel::ctrmQ7tNet,
                                                      nullptr, nullptr);
        {
            TCSLock oLock(h->m_pCvt->m_oCS);
            h->m_pCtr->m_fQuickEventPolling = fQuick;
        }
        ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
        // Reads of the clock block: bank 0, area 0xD0.
        const QString sClockRead = QStringLiteral(" 00d0");
        const int nAtConnect = int(oRig.m_oEmu.Log().count(sClockRead));
        const auto Polls = [&] { return int(oRig.m_oEmu.Log().count(sClockRead)) - nAtConnect; };
        QElapsedTimer oTime;
        oTime.start();
        if (fQuick) {
            EXPECT_TRUE(PumpUntil([&] { return Polls() >= 3; }));
            // Never more often than the period allows in the time that passed (one may have been
            // on its way when counting began).
            const int nPolls = Polls();
            EXPECT_LE(nPolls, oTime.elapsed() / 500 + 2);
        } else {
            PumpUntil([] { return false; }, 2300);
            EXPECT_EQ(Polls(), 0);
        }
        oRig.m_oDisp->DestroyCtrHandle(h);
        oRig.m_oDisp->DestroyCvtHandle(hCvt);
    }
}

} // namespace
