// The connection page's device work without the page: a converter port on the device emulator's
// pseudo-terminal opened with its connect command (the record made from what the converter reports,
// the tab and the focus asked for, the controller search switched on) and closed again; the automatic
// connection opening a port once per change of its presence and closing a held port that went away;
// clearing the lists letting go of the handles before the records; deleting device-tree objects and
// controller-table rows taken from the view data; and the automatic upload ending the run when nothing
// is left to read.

#include "main_window/connection_page/uConnectPgDevWork.h"

#include "ConnDocTestUtil.h"
#include "app/uApp.h"
#include "devices/DispatcherTestUtil.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "ui_kit/uDocTabData.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A host without a window that hands out the rig's dispatcher and records what the work asks of it.
class TWorkHost : public TDetachedPageHost
{
public:
    TDevDispatcher* Dispatcher() const override { return m_pDisp; }
    bool AutoAppExit() const override { return m_fAutoExit; }
    void SetAutoAppExit(bool AValue) override { m_fAutoExit = AValue; }
    void PostAutoExit() override { ++m_nExits; }
    void OpenConverterTab(TCvtInfo* ACvtI, bool) override { m_aCvtTabs.push_back(ACvtI); }

    TDevDispatcher* m_pDisp = nullptr;
    bool m_fAutoExit = false;
    int m_nExits = 0;
    std::vector<TCvtInfo*> m_aCvtTabs;
};

class ConnDevWork : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        TestApp();
        m_pOldApp = g_pApp;
        g_pApp = &m_oApp;
    }
    void TearDown() override
    {
        g_pApp = m_pOldApp;
        ConnDocTest::TearDown();
    }
    // The emulator's converter (address 3, serial 4097) with its controller at address 7; its thread
    // switched on when made (AEnabled) or left for the work to switch on.
    void StartRig(bool AEnabled)
    {
        TDispRig::TOptions o;
        o.fCtrSearch = false;
        o.fEnabled = AEnabled;
        o.aArgs = QStringList{QStringLiteral("--address"), QStringLiteral("3"),     QStringLiteral("--serial"),
                              QStringLiteral("4097"),      QStringLiteral("--ctr"), QStringLiteral("7:0x1002")};
        ASSERT_NO_FATAL_FAILURE(m_oRig.Start(o));
        m_oHost.m_pDisp = m_oRig.m_oDisp.get();
    }
    TCvtPortInfo* NewRigPort()
    {
        return m_pDoc->AddOrUpdateCvt(m_oRig.PortType(), m_oRig.PortName(), TCvtModel::CvtModelUndef, 19200, false,
                                      TCvtFwType::cvtfwUnknown, -1, false);
    }
    bool Held(TConnDevWork& AWork) const
    {
        return AWork.Handles().CvtByPort(m_oRig.PortType(), m_oRig.PortName(), false) != nullptr;
    }

    TApp m_oApp;
    TApp* m_pOldApp = nullptr;
    TDispRig m_oRig;
    TWorkHost m_oHost;
};

// The thread is on before the work opens the port (as the new-converter dialog leaves it): the work
// still sends its connect command, whose end records the converter and opens its tab.
TEST_F(ConnDevWork, APortOpenedByTheOperatorConnectsAndClosesAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartRig(true));
    m_oSettings.m_fAutoOpenCvtPage = true;
    m_oSettings.m_fNoCtrScanWhileOpen = false;
    TCvtPortInfo* pPort = NewRigPort();
    ASSERT_NE(pPort, nullptr);

    TConnDevWork oWork(m_oHost);
    oWork.Listen();
    int nStatus = 0;
    std::vector<bool> aFocus;
    oWork.OnStatusChanged = [&] { ++nStatus; };
    oWork.OnCvtConnectedFocus = [&](bool AOpenDone) { aFocus.push_back(AOpenDone); };

    TConnCvtH* pCvtH = oWork.OpenCvtPort(pPort, true, false, true);
    ASSERT_NE(pCvtH, nullptr);
    EXPECT_TRUE(pPort->RestoreConnect()) << "the operator's open is kept for the next start";
    EXPECT_EQ(oWork.OpenCvtPort(pPort, true, false, true), pCvtH) << "a held port is not opened twice";
    EXPECT_EQ(oWork.Handles().Count(), 1);

    ASSERT_TRUE(PumpUntil([&] { return !m_oHost.m_aCvtTabs.empty(); }, kWaitBudgetMs));
    TCvtInfo* pCvtI = pPort->m_pCvtInfo;
    ASSERT_NE(pCvtI, nullptr);
    EXPECT_EQ(m_oHost.m_aCvtTabs, std::vector<TCvtInfo*>{pCvtI}) << "the tab of the converter it connected";
    EXPECT_NE(pCvtI->m_nModel, TCvtModel::CvtModelUndef);
    EXPECT_EQ(pCvtI->m_nSn, 12345);
    EXPECT_TRUE(pPort->Activated());
    EXPECT_EQ(aFocus, std::vector<bool>{true});
    EXPECT_TRUE(pCvtH->Cvt()->CtrSearch()) << "the controller search is on once it connected";
    EXPECT_GT(nStatus, 0);

    const int nStatusBefore = nStatus;
    EXPECT_TRUE(oWork.ClosePort(pPort, false, false));
    EXPECT_EQ(oWork.Handles().Count(), 0);
    EXPECT_FALSE(pPort->Activated());
    EXPECT_FALSE(pPort->RestoreConnect()) << "the operator's close is kept as well";
    EXPECT_GT(nStatus, nStatusBefore);
    EXPECT_TRUE(oWork.ClosePort(pPort, false, false)) << "closing what is not held does nothing";
    EXPECT_TRUE(PumpUntil([&] { return !m_oRig.m_oDisp->IsCvtOpened(m_oRig.PortType(), m_oRig.PortName()); }));
}

TEST_F(ConnDevWork, AutomaticConnectionActsOncePerPresenceChange)
{
    ASSERT_NO_FATAL_FAILURE(StartRig(false));
    m_oSettings.m_fCvtRestoreConnect = true;
    TCvtInfo* pCvtI = NewCvt(QStringLiteral("rig"), TCvtModel::CvtModelQ814, 12345, {m_oRig.PortName()});
    TCvtPortInfo* pPort = pCvtI->CurrentPort();
    ASSERT_NE(pPort, nullptr);
    pCvtI->SetRestoreConnectFlag(true);
    pCvtI->SetAutoConnectFlag(true);
    pPort->SetPresentFlag(true, true, true);

    TConnDevWork oWork(m_oHost);
    oWork.CheckCvtAutoConnect();
    ASSERT_TRUE(Held(oWork)) << "a present converter marked for reconnection is opened";
    EXPECT_TRUE(oWork.Handles().At(0)->Cvt()->Enabled()) << "switched on by the work";
    oWork.ClosePort(pPort, true, true);
    ASSERT_FALSE(Held(oWork));
    oWork.CheckCvtAutoConnect();
    EXPECT_FALSE(Held(oWork)) << "not again while its presence has not changed";

    // Gone: the held port is let go once its presence is known to have changed.
    oWork.OpenCvtPort(pPort, false, true, false);
    ASSERT_TRUE(Held(oWork));
    pPort->SetPresentFlag(true, false, true);
    pCvtI->SetAutoConnectOk(false);
    oWork.CheckCvtAutoConnect();
    EXPECT_FALSE(Held(oWork));
}

TEST_F(ConnDevWork, ClearingTheListsLetsGoOfTheHandlesFirst)
{
    ASSERT_NO_FATAL_FAILURE(StartRig(true));
    TCvtInfo* pCvtI = NewCvt(QStringLiteral("bus"), TCvtModel::CvtModelQ814, 12345, {m_oRig.PortName()});
    TCvtPortInfo* pPort = pCvtI->CurrentPort();
    ASSERT_NE(pPort, nullptr);
    TCtrInfo* pCtrI = NewCtr(pPort, 0x1002, QStringLiteral("near"));
    pCtrI->m_nAddress = 7;
    const uint32_t nCtrId = pCtrI->Id();

    TConnDevWork oWork(m_oHost);
    TConnCvtH* pCvtH = oWork.OpenCvtPort(pPort, false, true, false);
    ASSERT_NE(pCvtH, nullptr);
    ASSERT_NE(oWork.Handles().OpenCtr(pCvtH, pCtrI), nullptr);
    ASSERT_TRUE(pCtrI->IsPresent());
    EXPECT_TRUE(oWork.RefreshCtrs());
    EXPECT_FALSE(pCtrI->IsPresent()) << "its presence is open again until the held port is rescanned";

    oWork.ClearCtrs();
    EXPECT_TRUE(pCvtH->m_oCtrs.empty());
    EXPECT_EQ(oWork.Handles().CtrHandleByCtrId(nCtrId), nullptr);
    EXPECT_EQ(m_pDoc->GetCtrInfo(nCtrId), nullptr);
    EXPECT_EQ(oWork.Handles().Count(), 1) << "the converter stays held";
    EXPECT_EQ(m_pDevs->m_oCvts.size(), 1u);

    oWork.ClearDevices();
    EXPECT_TRUE(oWork.Handles().Empty());
    EXPECT_TRUE(m_pDevs->m_oCvts.empty());
    EXPECT_TRUE(PumpUntil([&] { return !m_oRig.m_oDisp->IsCvtOpened(m_oRig.PortType(), m_oRig.PortName()); }));
}

TEST_F(ConnDevWork, DeletingDeviceObjectsLetsGoOfTheControllersHandlesAndStoresTheRemoval)
{
    ASSERT_NO_FATAL_FAILURE(StartRig(true));
    m_oSettings.m_nDevFilterFlags = {};
    TCvtInfo* pCvtI = NewCvt(QStringLiteral("bus"), TCvtModel::CvtModelQ814, 12345, {m_oRig.PortName()});
    TCvtPortInfo* pPort = pCvtI->CurrentPort();
    TCtrInfo* pNear = NewCtr(pPort, 0x1002, QStringLiteral("near"));
    pNear->m_nAddress = 7;
    TCtrInfo* pKept = NewCtr(pPort, 0x1003, QStringLiteral("kept"));
    const uint32_t nNear = pNear->Id();
    {
        TConnDevWork oWork(m_oHost);
        TConnCvtH* pCvtH = oWork.OpenCvtPort(pPort, false, true, false);
        ASSERT_NE(pCvtH, nullptr);
        ASSERT_NE(oWork.Handles().OpenCtr(pCvtH, pNear), nullptr);

        TDevViewData oData;
        oData.UpdateAllView();
        int nRow = 0;
        while (nRow < oData.GetCount() && oData.GetRec(nRow).Ctr() != pNear)
            ++nRow;
        ASSERT_LT(nRow, oData.GetCount());
        EXPECT_FALSE(oWork.DeleteDevices({{TDvdItemType::DvdItemUndef, nullptr}})) << "a row of no object";
        EXPECT_NE(m_pDoc->GetCtrInfo(nNear), nullptr);

        EXPECT_TRUE(oWork.DeleteDevices(DevRowObjects(oData, {nRow})));
        EXPECT_EQ(oWork.Handles().CtrHandleByCtrId(nNear), nullptr);
        EXPECT_EQ(m_pDoc->GetCtrInfo(nNear), nullptr);
        EXPECT_NE(m_pDoc->GetCtrInfo(pKept->Id()), nullptr);
        EXPECT_EQ(oWork.Handles().Count(), 1) << "the converter stays held";
    }
    Reopen();
    ASSERT_EQ(m_pDoc->m_oCtrs.size(), 1u);
    EXPECT_EQ(m_pDoc->m_oCtrs.front()->m_sName, QStringLiteral("kept"));
    EXPECT_EQ(m_pDoc->GetCtrInfo(nNear), nullptr);
}

// The operator deletes a converter while its connect command is still on the way: the command's end
// finds the port gone and records neither the port nor the converter again, and the page holds nothing.
TEST_F(ConnDevWork, AConverterDeletedWhileConnectingStaysGone)
{
    ASSERT_NO_FATAL_FAILURE(StartRig(true));
    TCvtPortInfo* pPort = NewRigPort();
    ASSERT_NE(pPort, nullptr);
    TCvtInfo* pCvtI = pPort->m_pCvtInfo;
    ASSERT_NE(pCvtI, nullptr);
    const TPortType nType = m_oRig.PortType();
    const QString sName = m_oRig.PortName();
    const auto gone = [&] {
        TCvtPortInfo* p = nullptr;
        const auto& aCvts = m_pDoc->Devs().m_oCvts;
        return !m_pDoc->Devs().m_oPortMap.TryGetPort(nType, sName, p) &&
               std::none_of(aCvts.begin(), aCvts.end(),
                            [](const auto& c) { return c->m_nModel != TCvtModel::CvtModelUndef; });
    };

    TConnDevWork oWork(m_oHost);
    oWork.Listen();
    ASSERT_NE(oWork.OpenCvtPort(pPort, true, false, true), nullptr);
    ASSERT_FALSE(m_oApp.m_oCmds.empty()) << "the connect command is pending";
    ASSERT_TRUE(oWork.DeleteDevices({{TDvdItemType::DvdItemCvt, pCvtI}}));
    EXPECT_TRUE(gone());
    EXPECT_FALSE(Held(oWork)) << "the port that went is let go of with it";

    EXPECT_TRUE(PumpUntil([&] { return m_oApp.m_oCmds.empty(); }, kWaitBudgetMs));
    PumpUntil([&] { return !gone(); }, 1000);
    EXPECT_TRUE(gone());
    EXPECT_FALSE(Held(oWork));
    EXPECT_TRUE(m_oHost.m_aCvtTabs.empty()) << "no tab for a converter that is gone";
}

TEST_F(ConnDevWork, DeletingControllerRowsTouchesAGroupsSubtreeOnceAndAMemberRowOnlyItsMembership)
{
    m_oSettings.m_nCtrFilterFlags = {};
    TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
    TCtrInfo* pA = NewCtr(Port(pCvt, 0), 1, QStringLiteral("A"));
    TCtrInfo* pB = NewCtr(Port(pCvt, 0), 2, QStringLiteral("B"));
    TCtrInfo* pC = NewCtr(Port(pCvt, 0), 3, QStringLiteral("C"));
    TCtrGroup* pG = m_pDevs->NewCtrGroup(QStringLiteral("G"), QString(), false, nullptr, -1);
    pG->AddCtr(pA);
    TCtrGroup* pS = pG->NewGroup(QStringLiteral("S"), QString(), -1);
    pS->AddCtr(pA);
    TCtrGroup* pH = m_pDevs->NewCtrGroup(QStringLiteral("H"), QString(), false, nullptr, -1);
    pH->AddCtr(pB);
    pH->AddCtr(pC);
    const uint32_t nA = pA->Id();
    const uint32_t nB = pB->Id();
    TCtrViewData oData;
    oData.UpdateAllView();
    // Rows: G, S, S/A, G/A, H, H/B, H/C, then A, B, C at the top level.
    std::vector<int> aRows;
    for (int i = 0; i < oData.GetCount(); ++i) {
        const TCtrViewData::TVdRec& r = oData.GetRec(i);
        const TCtrGroup* pParent = oData.GetParentGroup(i);
        if (r.Group() == pG || r.Group() == pS || (r.Ctr() == pA && r.m_nLevel > 0) ||
            (r.Ctr() == pB && pParent == pH) || (r.Ctr() == pA && r.m_nLevel == 0))
            aRows.push_back(i);
    }
    ASSERT_EQ(aRows.size(), 6u);
    const std::vector<TConnDevWork::TCtrDeleteStep> aSteps = TConnDevWork::CtrDeleteSteps(oData, aRows);
    ASSERT_EQ(aSteps.size(), 6u);
    EXPECT_EQ(aSteps.front().pGroup, pG);
    TConnDevWork oWork(m_oHost);
    oWork.DeleteCtrRows(aSteps);
    EXPECT_EQ(m_pDoc->GetCtrInfo(nA), nullptr);
    EXPECT_NE(m_pDoc->GetCtrInfo(nB), nullptr) << "its member row removes only the membership";
    EXPECT_FALSE(pH->ContainCtr(pB, false));
    EXPECT_TRUE(pH->ContainCtr(pC, false));
    Reopen();
    ASSERT_EQ(m_pDoc->Devs().m_oCtrGroups.size(), 1u);
    const TCtrGroup* pKept = m_pDoc->Devs().m_oCtrGroups.front().get();
    EXPECT_EQ(pKept->m_sName, QStringLiteral("H"));
    ASSERT_EQ(pKept->CtrCount(), 1);
    EXPECT_EQ(pKept->m_oCtrs.front().m_pCtrI->m_sName, QStringLiteral("C"));
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 2u);
}

TEST_F(ConnDevWork, TheUploadEndsTheRunWhenNothingIsLeft)
{
    TConnDevWork oWork(m_oHost);
    int nChanges = 0;
    oWork.OnUploadChanged = [&] { ++nChanges; };

    oWork.DoAutoUploadLogEvents();
    EXPECT_EQ(m_oHost.m_nExits, 0) << "nothing without the automatic exit";
    EXPECT_EQ(nChanges, 0);

    // A controller marked for reading behind a port known to be absent counts as an error.
    TCvtInfo* pCvtI = NewCvt(QStringLiteral("far"), TCvtModel::CvtModelQ814, 77, {QStringLiteral("/dev/ttyEMUgone")});
    TCvtPortInfo* pPort = pCvtI->CurrentPort();
    pCvtI->SetRestoreConnectFlag(true);
    pPort->SetPresentFlag(true, false, true);
    TCtrInfo* pCtrI = NewCtr(pPort, 0x1002, QStringLiteral("behind"));
    pCtrI->SetRestoreConnectFlag(true);
    m_oHost.m_fAutoExit = true;
    oWork.DoAutoUploadLogEvents();
    EXPECT_EQ(oWork.UploadCounts(), (TConnDevWork::TUploadCounts{0, 1, 0, 0, 1}));
    EXPECT_TRUE(pCtrI->HasState(TCtrIStateFlag::ctrisUploadDone));
    EXPECT_FALSE(m_oHost.m_fAutoExit);
    EXPECT_EQ(m_oHost.m_nExits, 1);
    EXPECT_EQ(nChanges, 2) << "the counts, then the end";
    EXPECT_TRUE(oWork.Handles().Empty()) << "the absent port was never opened";

    m_oHost.m_fAutoExit = true;
    oWork.BreakCtrAutoConnect();
    EXPECT_FALSE(m_oHost.m_fAutoExit);
    EXPECT_EQ(m_oHost.m_nExits, 1);
}

} // namespace
