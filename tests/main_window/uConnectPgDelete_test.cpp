// The connection page deleting and clearing on a real document file: a group deleted with its members'
// rows selected (and a controller selected at the top level as well) touches each thing once, a member
// row removes only the membership, clearing either list.

#include "main_window/connection_page/ConnectPg.h"

#include "ConnDocTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Runs the connection page's delete and clear commands against a document that can be reopened,
// and compares the document's records with the rows the page shows. The fixture builds one
// converter with controllers A, B and C on its single port, a group G holding A and B, and a
// subgroup S of G holding A and C, so A appears in three places of the controller table. Document
// notifications reach the page through m_oForward. Tests mark rows, run a command, check the
// result in memory, then call Reopen to check what was stored.
class ConnectPgDelete : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        // The row counts expected below are taken with both filters' flags empty.
        m_oSettings.m_nDevFilterFlags = {};
        m_oSettings.m_nCtrFilterFlags = {};
        TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pA = NewCtr(Port(pCvt, 0), 1, QStringLiteral("A"));
        m_pB = NewCtr(Port(pCvt, 0), 2, QStringLiteral("B"));
        m_pC = NewCtr(Port(pCvt, 0), 3, QStringLiteral("C"));
        m_pG = m_pDevs->NewCtrGroup(QStringLiteral("G"), QString(), false, nullptr, -1);
        m_pG->AddCtr(m_pA);
        m_pG->AddCtr(m_pB);
        m_pS = m_pG->NewGroup(QStringLiteral("S"), QString(), -1);
        m_pS->AddCtr(m_pA);
        m_pS->AddCtr(m_pC);
        m_pPage = std::make_unique<TfmConnectPg>();
        m_pPage->Init({});
        m_pPage->OnTabOpen(false);
        m_pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, true);
        // The forwarder gets its page before it is registered, so a notification finds a target.
        m_oForward.pPage = m_pPage.get();
        m_pDoc->AddNotifyHandler<&TDocToPage<TfmConnectPg>::OnDoc>(&m_oForward);
    }
    void TearDown() override
    {
        // Unregistering comes first, so no document notification can be forwarded to a page
        // already destroyed.
        m_pDoc->RemoveNotifyHandler(&m_oForward);
        m_pPage.reset();
        ConnDocTest::TearDown();
    }
    // Selects the controller-table rows whose caption path (group names, then the row) matches.
    void SelectRow(TCtrGroup* AParent, TCtrInfo* ACtrI, TCtrGroup* AGroup = nullptr)
    {
        TCtrViewData& rData = m_pPage->CtrViewData();
        for (int i = 0; i < rData.GetCount(); ++i) {
            const TCtrViewData::TVdRec& r = rData.GetRec(i);
            // With AGroup given, only the group row counts and the other arguments are ignored.
            // Otherwise controller, parent group and level must agree, which tells A under G from
            // A under S and from A at the top level.
            if (AGroup != nullptr ? r.Group() == AGroup
                                  : r.Ctr() == ACtrI && rData.GetParentGroup(i) == AParent &&
                                        (AParent != nullptr) == (r.m_nLevel != 0)) {
                // The mark sits on the group, the membership or the controller itself, so
                // selecting G/A leaves S/A and the top-level A unmarked.
                if (r.Group())
                    r.Group()->SetSelected(true);
                else if (r.m_pCGCtr)
                    r.m_pCGCtr->m_nState.Include(TCGCtrState::cgcsCtrSelected);
                else
                    r.Ctr()->SetState(TCtrIStateFlag::ctrisCtrSelected, true);
                return;
            }
        }
        ADD_FAILURE() << "no such row";
    }
    // Counts top-level groups only: the fixture gives 1, as S is held by G.
    int GroupCount() const { return int(m_pDoc->Devs().m_oCtrGroups.size()); }

    // These pointers do not own their objects; ids are taken before a delete because a removed
    // controller can only be looked up by id.
    TCtrInfo* m_pA = nullptr;
    TCtrInfo* m_pB = nullptr;
    TCtrInfo* m_pC = nullptr;
    TCtrGroup* m_pG = nullptr;
    TCtrGroup* m_pS = nullptr;
    std::unique_ptr<TfmConnectPg> m_pPage;
    TDocToPage<TfmConnectPg> m_oForward;
};

TEST_F(ConnectPgDelete, AGroupDeletedWithItsMembersRowsSelectedTouchesEachThingOnce)
{
    const uint32_t nA = m_pA->Id();
    const uint32_t nB = m_pB->Id();
    // The group, members inside it and inside its subgroup, and the same controller at the top level.
    SelectRow(nullptr, nullptr, m_pG);
    // B is marked only as a member, so it must outlive its group, while A is also marked at the
    // top level and must go.
    SelectRow(m_pG, m_pA);
    SelectRow(m_pG, m_pB);
    SelectRow(m_pS, m_pA);
    SelectRow(nullptr, m_pA);
    EXPECT_TRUE(m_pPage->CtrDeleteItems(true));
    EXPECT_EQ(GroupCount(), 0);
    EXPECT_EQ(m_pDoc->GetCtrInfo(nA), nullptr);
    EXPECT_NE(m_pDoc->GetCtrInfo(nB), nullptr);
    // Only the top-level rows of B and C remain.
    EXPECT_EQ(m_pPage->CtrViewData().GetCount(), 2);
    EXPECT_EQ(m_pPage->DevViewData().GetCount(), 3); // the converter, B and C
    // The file holds the same.
    Reopen();
    EXPECT_EQ(GroupCount(), 0);
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 2u);
    EXPECT_EQ(m_pDoc->GetCtrInfo(nA), nullptr);
}

TEST_F(ConnectPgDelete, AMemberRowRemovesOnlyTheMembershipAndATopLevelRowTheController)
{
    SelectRow(m_pG, m_pB);
    SelectRow(nullptr, m_pC);
    const uint32_t nB = m_pB->Id();
    const uint32_t nC = m_pC->Id();
    EXPECT_TRUE(m_pPage->CtrDeleteItems(true));
    EXPECT_FALSE(m_pG->ContainCtr(m_pB, false));
    EXPECT_NE(m_pDoc->GetCtrInfo(nB), nullptr);
    EXPECT_EQ(m_pDoc->GetCtrInfo(nC), nullptr);
    EXPECT_FALSE(m_pS->ContainCtr(m_pC, false));
    Reopen();
    ASSERT_EQ(GroupCount(), 1);
    TCtrGroup* pG = m_pDoc->Devs().m_oCtrGroups.front().get();
    // G held A and B and lost B's membership, leaving 1; S held A and C and lost C with its
    // controller, also leaving 1.
    ASSERT_EQ(pG->CtrCount(), 1);
    EXPECT_EQ(pG->m_oCtrs.front().m_pCtrI->m_sName, QStringLiteral("A"));
    ASSERT_EQ(pG->GroupCount(), 1);
    EXPECT_EQ(pG->Group(0)->CtrCount(), 1);
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 2u);
}

TEST_F(ConnectPgDelete, ClearingTheControllerListKeepsConvertersAndClearingTheDevicesEmptiesBoth)
{
    EXPECT_TRUE(m_pPage->CtrClearList(true));
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 0u);
    EXPECT_EQ(m_pDoc->Devs().m_oCvts.size(), 1u);
    // The one row left is the converter, whose three controllers are gone.
    EXPECT_EQ(m_pPage->DevViewData().GetCount(), 1);
    EXPECT_EQ(m_pPage->CtrViewData().GetCount(), 2); // the emptied groups
    EXPECT_TRUE(m_pPage->DevClearList(true));
    EXPECT_EQ(m_pPage->DevViewData().GetCount(), 0);
    Reopen();
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 0u);
    EXPECT_EQ(m_pDoc->Devs().m_oCvts.size(), 0u);
}

} // namespace
