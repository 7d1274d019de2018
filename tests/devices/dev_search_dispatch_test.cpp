// Converters opened through the dispatcher while the device search runs: the converter thread's
// port is opened and handed back by the search thread, as in the running program.

#include "DispatcherTestUtil.h"
#include "devices/uDevSearch.h"
#include "foundation/uAppSettings.h"
#include "storage/uDbDoc.h"

namespace {

const uint32_t kCtr = MakeCtrId(0x24, 0x1001, 3);

class DevSearchDispatch : public ::testing::TestWithParam<bool>
{
};

TEST_P(DevSearchDispatch, ConverterPortComesFromTheSearchAndGoesBackToIt)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fTcp = GetParam();
    o.fCtrSearch = false;
    o.aArgs = QStringList{QStringLiteral("--address"), QStringLiteral("3"), QStringLiteral("--serial"),
                          QStringLiteral("4097")};
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));

    TDbDoc oDoc;
    TAppSettings oSettings(false);
    // Only the commands run: nothing is searched on serial ports or the network.
    oSettings.m_fCvtSearchOn = false;
    oSettings.m_nScanReaders = {};
    oSettings.m_nCvtConnectTO = 3000;
    TDevSearch oSearch(&oDoc, &oSettings);
    oSearch.SetEnabled(true);
    ASSERT_EQ(&DevPortOpener(), static_cast<IDevPortOpener*>(&oSearch));

    TCvtHandle* hCvt = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return hCvt->Connect(cb); }), S_OK);
    TCtrHandle* hCtr = oRig.m_oDisp->CreateCtrHandle(hCvt->m_pCvt, kCtr, TCtrModel::ctrmQ7tNet, nullptr, nullptr);
    ASSERT_EQ(oRig.Run([&](auto cb) { return hCtr->Connect(cb); }), S_OK);
    ASSERT_EQ(oRig.Run([&](auto cb) { return hCtr->OpenDoor(false, cb); }), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return oRig.m_oEmu.Log().contains(QStringLiteral("ctr-cmd 7 00")); }));

    // Closing the converter hands its port back through a close command of the search; the
    // search's command list is empty once both commands have been removed.
    oRig.m_oDisp->DestroyCtrHandle(hCtr);
    oRig.m_oDisp->DestroyCvtHandle(hCvt);
    oRig.m_oDisp.reset();
    // A TCP port's close waits for the peer: the emulator is still there to answer it.
    EXPECT_TRUE(PumpUntil(
        [&] {
            TCSLock oLock(oSearch.CS());
            return oSearch.CmdCount() == 0;
        },
        10000));
    oSearch.SetEnabled(false);
    EXPECT_NE(&DevPortOpener(), static_cast<IDevPortOpener*>(&oSearch));
}

// A converter thread left with a search that has stopped fails to connect instead of waiting for a
// port that no thread will ever open.
TEST(DevSearchDispatchStopped, ConverterFailsToConnectWhenTheSearchHasStopped)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fCtrSearch = false;
    // Switched off, the converter connects only when asked: not before the search has stopped.
    o.fEnabled = false;
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TDbDoc oDoc;
    TAppSettings oSettings(false);
    oSettings.m_fCvtSearchOn = false;
    oSettings.m_nScanReaders = {};
    TDevSearch oSearch(&oDoc, &oSettings);
    oSearch.SetEnabled(true);
    TCvtHandle* hCvt = oRig.OpenCvt();
    oSearch.SetEnabled(false);
    const HRESULT hr = oRig.Run([&](auto cb) { return hCvt->Connect(cb); });
    EXPECT_LT(hr, 0);
    EXPECT_NE(hr, E_PENDING);
    oRig.m_oDisp->DestroyCvtHandle(hCvt);
}

INSTANTIATE_TEST_SUITE_P(PtyAndTcp, DevSearchDispatch, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Tcp" : "Pty"; });

} // namespace
