// The connection page's dispatcher listener without the page: a converter on the device emulator's
// pseudo-terminal, opened through the dispatcher by someone else, is written into the document as it
// connects (its record made from what it reports), the page's two callbacks hear of it once each, and
// its port reads closed when the last handle goes.

#include "main_window/connection_page/uConnectPgDispEvents.h"

#include "ConnDocTestUtil.h"
#include "devices/DispatcherTestUtil.h"

#include <gtest/gtest.h>

namespace {

class ConnDispListener : public ConnDocTest
{
};

TEST_F(ConnDispListener, AConverterOpenedElsewhereIsRecordedAsItConnects)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fCtrSearch = false;
    o.aArgs = QStringList{QStringLiteral("--address"), QStringLiteral("3"), QStringLiteral("--serial"),
                          QStringLiteral("4097")};
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtPortInfo* pPort = m_pDoc->AddOrUpdateCvt(oRig.PortType(), oRig.PortName(), TCvtModel::CvtModelUndef, 19200,
                                                 false, TCvtFwType::cvtfwUnknown, -1, false);
    ASSERT_NE(pPort, nullptr);

    TConnDevHandles oHs([&] { return oRig.m_oDisp.get(); }, nullptr, nullptr);
    TConnDispListener oListener(oRig.m_oDisp.get(), oHs);
    int nConnected = 0;
    int nUpdated = 0;
    TCvtInfo* pSeen = nullptr;
    oListener.OnCvtConnected = [&](TDispCvt* ACvt) {
        ++nConnected;
        EXPECT_EQ(ACvt->PortName(), oRig.PortName());
        pSeen = pPort->m_pCvtInfo;
    };
    oListener.OnCvtConnectedUpdated = [&](TDispCvt*) {
        ++nUpdated;
        EXPECT_EQ(nConnected, 1) << "after the record";
    };

    TCvtHandle* pH = oRig.OpenCvt();
    ASSERT_NE(pH, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pPort->m_nConnectStatus == TConnectionStatus::csConnected; }));
    ASSERT_TRUE(PumpUntil([&] { return nUpdated == 1; }));
    EXPECT_EQ(nConnected, 1);
    ASSERT_NE(pPort->m_pCvtInfo, nullptr);
    EXPECT_EQ(pSeen, pPort->m_pCvtInfo) << "the record is written before the page hears of it";
    EXPECT_NE(pPort->m_pCvtInfo->m_nModel, TCvtModel::CvtModelUndef);
    EXPECT_EQ(pPort->m_pCvtInfo->m_nSn, 12345);
    EXPECT_TRUE(pPort->m_pCvtInfo->Activated());

    oRig.m_oDisp->DestroyCvtHandle(pH);
    EXPECT_TRUE(PumpUntil([&] { return pPort->m_nConnectStatus != TConnectionStatus::csConnected; }));
    EXPECT_EQ(nConnected, 1);
}

} // namespace
