// What a selection on the connection page allows (the flags the page's actions and menus read), and
// the geometry of the controller table's caption strip, over a document on a real database file.

#include "main_window/connection_page/uConnectPgSelInfo.h"
#include "main_window/connection_page/uCtrViewData.h"

#include "ConnDocTestUtil.h"

#include <gtest/gtest.h>

namespace {

using F = TPropFlag;
using S = TCtrIStateFlag;

// Tests set states on the document's objects, refresh a view and read the resulting flags. There
// are two ways in: CtrSelectInfo for the controller table and DevSelectInfo for the device tree.
class ConnPgSelInfo : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_oSettings.m_nCtrFilterFlags = {};
        m_oSettings.m_nDevFilterFlags = {};
        m_pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7,
                        {QStringLiteral("10.0.0.1:1000"), QStringLiteral("10.0.0.2:1000")});
        // Controller commands are allowed only on an activated port, so the port holding all three
        // controllers is activated here; one test switches it off again.
        Port(m_pCvt, 0)->SetActivated(true);
        for (int i = 0; i < 3; ++i) {
            // Names count from 0 and numbers from 1: the first controller is "C0" with number 1
            // and serial number 1.
            TCtrInfo* p = NewCtr(Port(m_pCvt, 0), i + 1, QStringLiteral("C%1").arg(i));
            p->m_nCtrFlags = {TCtrFlag::ctrfModes, TCtrFlag::ctrfExtAsk};
            p->m_nSn = i + 1;
            m_aCtrs.push_back(p);
        }
    }
    // Replaces the whole selection by the controllers at the given positions, 0 to 2 and
    // unchecked, and returns what it allows. An empty list means nothing selected.
    TConnSelInfo SelectCtrs(const std::vector<int>& AIdx)
    {
        m_pDoc->ExcludeAllCtrStateFlag(S::ctrisCtrSelected);
        for (int i : AIdx)
            m_aCtrs[size_t(i)]->SetState(S::ctrisCtrSelected, true);
        // Must come after the flags are set and before CtrSelectInfo, which reads the view.
        m_oCtrVD.UpdateAllView();
        return CtrSelectInfo(m_oCtrVD);
    }

    TCtrViewData m_oCtrVD;
    TDevViewData m_oDevVD;
    TCvtInfo* m_pCvt = nullptr;
    std::vector<TCtrInfo*> m_aCtrs;
};

TEST_F(ConnPgSelInfo, ModesAndLockStatesOfSeveralControllers)
{
    m_aCtrs[0]->m_nCtrMode = TCtrMode::cmBlock;
    m_aCtrs[1]->m_nCtrMode = TCtrMode::cmFree;
    m_aCtrs[2]->m_nCtrMode = TCtrMode::cmFree;
    // Controller 0 is left without these states, so any selection that includes it must show lock
    // and evacuation unticked.
    for (TCtrInfo* p : {m_aCtrs[1], m_aCtrs[2]}) {
        p->SetState(S::ctrisLockDoorValid, true);
        p->SetState(S::ctrisLockDoor, true);
        p->SetState(S::ctrisFireMode, true);
    }
    struct Case
    {
        const char* name;
        std::vector<int> aIdx;
        TCtrMode nMode;
        bool fLocked, fEvac;
    };
    // Controllers 0 and 1 are in cmBlock and cmFree, so the common mode falls back to cmInactive.
    // Controllers 1 and 2 agree on the mode and on both states, so all of these are reported.
    const std::vector<Case> cases = {
        {"two modes tick none", {0, 1}, TCtrMode::cmInactive, false, false},
        {"one mode", {1, 2}, TCtrMode::cmFree, true, true},
        {"a single one", {0}, TCtrMode::cmBlock, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TConnSelInfo r = SelectCtrs(c.aIdx);
        EXPECT_EQ(r.m_nCtrMode, c.nMode);
        EXPECT_EQ(r.Has(F::pfLockDoorChecked), c.fLocked);
        EXPECT_EQ(r.Has(F::pfCtrEvacChecked), c.fEvac);
        EXPECT_TRUE(r.Has(F::pfCtrCmd));
        EXPECT_TRUE(r.Has(F::pfCtrModeCmd));
        EXPECT_TRUE(r.Has(F::pfCtrSecurityCmd));
        EXPECT_TRUE(r.Has(F::pfCtrSetFW));
        EXPECT_FALSE(r.Has(F::pfCtrEcCmd));
        EXPECT_TRUE(r.m_fChangeDevice);
    }
}

TEST_F(ConnPgSelInfo, CommandsNeedAnActivatedPortAndAPresentController)
{
    m_aCtrs[0]->SetState(S::ctrisLockDoorValid, true);
    m_aCtrs[0]->SetState(S::ctrisLockDoor, true);
    Port(m_pCvt, 0)->SetActivated(false);
    TConnSelInfo r = SelectCtrs({0});
    EXPECT_FALSE(r.Has(F::pfCtrCmd));
    // Without commands nothing is ticked, even a known lock mode.
    EXPECT_FALSE(r.Has(F::pfLockDoorChecked));
    EXPECT_EQ(r.m_nCtrMode, TCtrMode::cmInactive);
    // Connecting and opening a tab do not need an activated port, unlike the controller commands.
    EXPECT_TRUE(r.Has(F::pfConnect));
    EXPECT_TRUE(r.Has(F::pfOpenTab));
    // Nothing selected: nothing allowed, "Change..." disabled.
    r = SelectCtrs({});
    EXPECT_TRUE(r.m_nSelItemFlags.IsEmpty());
    EXPECT_FALSE(r.m_fChangeDevice);
}

TEST_F(ConnPgSelInfo, ConvertersWithAnAuthorisationKeyOnATcpClientPort)
{
    m_pDoc->Devs().NewPortInfo(TPortType::ptClient, QStringLiteral("5@25000"), -1, false, false, false, -1, m_pCvt);
    // Made without ports, so the client port added next is its only one and back() below has an
    // element to return.
    TCvtInfo* pOther = NewCvt(QStringLiteral("Other"), TCvtModel::CvtModelQ814IP, 9, {});
    m_pDoc->Devs().NewPortInfo(TPortType::ptClient, QStringLiteral("9@25000"), -1, false, false, false, -1, pOther);
    for (TCvtInfo* p : {m_pCvt, pOther}) {
        p->m_nAuthKey = 0x1234;
        // The client port has to be the current one; the first converter would otherwise keep one
        // of its two server addresses.
        p->m_pCurrentPort = p->m_oPorts.back().get();
    }
    m_pCvt->SetDevSelected(true);
    m_oDevVD.UpdateAllView();
    TConnSelInfo r = DevSelectInfo(m_oDevVD);
    EXPECT_TRUE(r.Has(F::pfOpenTab));
    EXPECT_TRUE(r.Has(F::pfCvtReboot));
    EXPECT_TRUE(r.Has(F::pfConnect));
    EXPECT_TRUE(r.m_nSelItemTypes.Contains(TDvdItemType::DvdItemCvt));
    pOther->SetDevSelected(true);
    m_oDevVD.UpdateAllView();
    r = DevSelectInfo(m_oDevVD);
    // Opening a tab is offered for one converter but not for two, while the reboot stays allowed
    // for both together.
    EXPECT_FALSE(r.Has(F::pfOpenTab));
    EXPECT_TRUE(r.Has(F::pfCvtReboot));
}

TEST_F(ConnPgSelInfo, ScanParametersAgreeOrFallBack)
{
    TCvtInfo* pOther = NewCvt(QStringLiteral("Other"), TCvtModel::CvtModelQ814IP, 9, {QStringLiteral("10.0.0.9:1000")});
    m_pCvt->SetScanParams({TCvtScanDevice::csdELock}, TCtrScanMethod::ctrsmFast);
    pOther->SetScanParams({TCvtScanDevice::csdELock}, TCtrScanMethod::ctrsmPollAddrs);
    m_pCvt->SetDevSelected(true);
    pOther->SetDevSelected(true);
    m_oDevVD.UpdateAllView();
    const TConnSelInfo r = DevSelectInfo(m_oDevVD);
    EXPECT_EQ(r.m_nCtrsScanTypes, TCvtScanDevices{TCvtScanDevice::csdELock});
    // The device types are equal and are kept. The methods differ, ctrsmFast against
    // ctrsmPollAddrs, so the result is ctrsmAuto and not either of them.
    EXPECT_EQ(r.m_nCtrScanMethod, TCtrScanMethod::ctrsmAuto);
}

TEST(ConnPgCaption, ButtonsHitTest)
{
    const int w = 300;
    const QRect rc(0, 0, w, 22);
    const int yMid = 11;
    struct Case
    {
        int x, y;
        TCapBtnId id;
    };
    // The points lie on both sides of the edges. Vertically a button covers 7 to 14, so 6 and 15
    // miss; horizontally w - 26 and w - 46 fall into the gaps between neighbouring buttons.
    const std::vector<Case> cases = {
        {w - 24, yMid, TCapBtnId::cbiMaximize}, {w - 30, yMid, TCapBtnId::cbiRestore},
        {w - 50, yMid, TCapBtnId::cbiMinimize}, {w - 8, yMid, TCapBtnId::cbiUndef},
        {w - 1, yMid, TCapBtnId::cbiUndef},     {w - 26, yMid, TCapBtnId::cbiUndef},
        {w - 46, yMid, TCapBtnId::cbiUndef},    {w - 65, yMid, TCapBtnId::cbiUndef},
        {w - 24, 6, TCapBtnId::cbiUndef},       {w - 24, 7, TCapBtnId::cbiMaximize},
        {w - 24, 14, TCapBtnId::cbiMaximize},   {w - 24, 15, TCapBtnId::cbiUndef},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(CapBtnHitTest(rc, c.x, c.y), c.id);
    }
    // The strip is 22 high and a button 8, which leaves (22 - 8) / 2 = 7 above it. With a width of
    // 16 from x = 256, the last column is 271, so the point w - 30 = 270 above is a hit.
    EXPECT_EQ(CapBtnRect(rc, TCapBtnId::cbiRestore), QRect(w - 44, 7, 16, 8));
}

TEST(ConnPgCaption, SplitterLimits)
{
    // The height is kept between 50 and 600 - 24 - 50 = 526. Dragging to 10 gives 50, 300 passes
    // unchanged, and 580 is cut to 526.
    EXPECT_EQ(SplitDragHeight(10, 600, 24), 50);
    EXPECT_EQ(SplitDragHeight(300, 600, 24), 300);
    EXPECT_EQ(SplitDragHeight(580, 600, 24), 600 - 24 - 50);
}

} // namespace
