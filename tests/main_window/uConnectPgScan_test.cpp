// The connection page merging a real controller scan into the document: the device emulator on a
// pseudo-terminal with five controllers, scanned by a converter thread of the dispatcher; each report
// of changed scan results is merged as the page does it, and the page's tables follow the document.

#include "main_window/connection_page/ConnectPg.h"
#include "main_window/connection_page/uConnectPgScan.h"

#include "ConnDocTestUtil.h"
#include "devices/DispatcherTestUtil.h"
#include "ui_kit/uKitLook.h"

#include <gtest/gtest.h>

namespace {

using TN = TCvtThread::TCvtNotification;

const QStringList kFiveCtrs{QStringLiteral("--address"), QStringLiteral("3"),         QStringLiteral("--serial"),
                            QStringLiteral("4097"),      QStringLiteral("--ctr"),     QStringLiteral("7:0x1002"),
                            QStringLiteral("--ctr"),     QStringLiteral("12:0x2003"), QStringLiteral("--ctr"),
                            QStringLiteral("20:0x3004"), QStringLiteral("--ctr"),     QStringLiteral("30:0x7005")};

class ConnectPgScan : public ConnDocTest
{
protected:
    void TearDown() override
    {
        if (m_pPage)
            m_pDoc->RemoveNotifyHandler(&m_oForward);
        m_pPage.reset();
        ConnDocTest::TearDown();
    }
    void OpenPage()
    {
        m_pPage = std::make_unique<TfmConnectPg>();
        m_pPage->Init({});
        m_pPage->OnTabOpen(false);
        m_oForward.pPage = m_pPage.get();
        m_pDoc->AddNotifyHandler<&TDocToPage<TfmConnectPg>::OnDoc>(&m_oForward);
    }
    std::unique_ptr<TfmConnectPg> m_pPage;
    TDocToPage<TfmConnectPg> m_oForward;
};

TEST_F(ConnectPgScan, TheScanCreatesTheFiveAndAMissingOneTurnsGreyOnlyAfterTheFirstScan)
{
    m_oSettings.m_nDevFilterFlags = {};
    m_oSettings.m_nCtrFilterFlags = {};
    TDispRig oRig;
    TDispRig::TOptions o;
    o.aArgs = kFiveCtrs;
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtPortInfo* pPort = m_pDoc->AddOrUpdateCvt(oRig.PortType(), oRig.PortName(), TCvtModel::CvtModelQ814, 19200,
                                                 false, TCvtFwType::cvtfwUnknown, -1, false);
    ASSERT_NE(pPort, nullptr);
    // A controller the document remembers on this port but the bus does not have.
    TCtrInfo* pGone = NewCtr(pPort, 0x6006, QStringLiteral("gone"), false);
    OpenPage();

    bool fEnded = false;
    int nMerges = 0;
    bool fGreyTooEarly = false;
    TCvtHandle* h = oRig.OpenCvt();
    h->OnCvtMessage = [&](TCvtHandle* AH, TCvtThread::TCvtNotifs n) {
        if (n.Contains(TN::cvtnScanCtrsChanged) || n.Contains(TN::cvtnScanCtrsEnd)) {
            MergeCtrScan(*AH->m_pCvt);
            ++nMerges;
            // Asked after the merge: the first scan, still running once the merge is over, was
            // running all through it (the converter thread may end it while the merge runs).
            const bool fInit = AH->m_pCvt->ScanCtrsInit();
            if (!fInit && pGone->HasState(TCtrIStateFlag::ctrisPresentInit))
                fGreyTooEarly = true;
        }
        if (n.Contains(TN::cvtnScanCtrsEnd))
            fEnded = true;
    };
    ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
    h->m_pCvt->StartRescanCtrs();
    ASSERT_TRUE(PumpUntil([&] { return fEnded; }));
    ASSERT_TRUE(h->m_pCvt->ScanCtrsInit());
    // The scan's end: one more merge with the first scan over.
    EXPECT_GT(nMerges, 1);
    EXPECT_FALSE(fGreyTooEarly);
    MergeCtrScan(*h->m_pCvt);

    // The five controllers of the bus are on the port, present; the remembered one is missing.
    ASSERT_EQ(pPort->CtrCount(), 6);
    std::vector<int> aAddrs;
    for (const auto& p : pPort->m_oCtrs)
        if (p.get() != pGone) {
            EXPECT_TRUE(p->IsPresent()) << p->m_nAddress;
            aAddrs.push_back(p->m_nAddress);
        }
    std::sort(aAddrs.begin(), aAddrs.end());
    EXPECT_EQ(aAddrs, (std::vector<int>{3, 7, 12, 20, 30}));
    EXPECT_TRUE(pGone->HasState(TCtrIStateFlag::ctrisPresentInit));
    EXPECT_FALSE(pGone->IsPresent());

    // The page's tables show them: the missing one grey in the controller table.
    EXPECT_EQ(m_pPage->DevViewData().GetCount(), 7); // the converter and its six controllers
    TCtrViewData& rCtrs = m_pPage->CtrViewData();
    ASSERT_EQ(rCtrs.GetCount(), 6);
    for (int i = 0; i < rCtrs.GetCount(); ++i) {
        const TCtrViewData::TViewItem& r = rCtrs.RetrieveItem(i);
        EXPECT_EQ(r.m_nTextColor, rCtrs.GetCtrInfo(i) == pGone ? clGrayText : kPresentTextColor) << i;
    }

    // A controller of the bus that the document keeps on another port comes back to this one.
    TCvtPortInfo* pOther = m_pDoc->AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("/dev/ttyS9"),
                                                  TCvtModel::CvtModelQ814, 19200, false, TCvtFwType::cvtfwUnknown,
                                                  -1, false);
    TCtrInfo* pMoved = pPort->m_oCtrs.front().get() == pGone ? pPort->m_oCtrs.back().get()
                                                              : pPort->m_oCtrs.front().get();
    pMoved->SetPort(pOther);
    EXPECT_EQ(pMoved->m_pPort, pOther);
    EXPECT_TRUE(MergeCtrScan(*h->m_pCvt));
    EXPECT_EQ(pMoved->m_pPort, pPort);
    // Nothing new: the merge reports no change.
    EXPECT_FALSE(MergeCtrScan(*h->m_pCvt));
    h->OnCvtMessage = nullptr;
    oRig.m_oDisp->DestroyCvtHandle(h);
}

TEST_F(ConnectPgScan, AThreadOfAPortTheDocumentDoesNotHoldChangesNothing)
{
    TCvtThread oThread;
    oThread.Setup(TPortType::ptComPort, QStringLiteral("/dev/ttyS77"), nullptr, TCvtModel::CvtModelUndef);
    TCvtPortInfo* pPort = m_pDoc->AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("/dev/ttyS4"),
                                                 TCvtModel::CvtModelQ814, 19200, false, TCvtFwType::cvtfwUnknown, -1,
                                                 false);
    TCtrInfo* pCtr = NewCtr(pPort, 5, QStringLiteral("kept"));
    EXPECT_FALSE(MergeCtrScan(oThread));
    EXPECT_TRUE(pCtr->IsPresent());
    // The port's own thread with nothing found yet and no scan over: the presence opens, nothing greys.
    TCvtThread oOwn;
    oOwn.Setup(TPortType::ptComPort, QStringLiteral("/dev/ttyS4"), nullptr, TCvtModel::CvtModelUndef);
    EXPECT_TRUE(MergeCtrScan(oOwn));
    EXPECT_FALSE(pCtr->HasState(TCtrIStateFlag::ctrisPresentInit));
    EXPECT_FALSE(pCtr->HasState(TCtrIStateFlag::ctrisMarked));
}

} // namespace
