// The controller table of the connection page over a document on a real database file: the group
// tree and the flat list under both filters and the search, the cells (model code, sensors, modes),
// the row colours that follow the device tree's selection, and the selection kept in groups, member
// entries and controllers, with Qt's model checker on the list's model.

#include "main_window/connection_page/uCtrViewData.h"

#include "ConnDocTestUtil.h"
#include "ui_kit/uKitLook.h"

#include <gtest/gtest.h>

namespace {

using CtrCol = TCtrColumnId;
using CF = TCtrFilterFlag;
using DF = TDevFilterFlag;

// One converter with two ports: A and B on the first, C, which is not present, on the second.
// Doors holds A and the nested group Inner, which holds C; B belongs to no group. Unfiltered, the
// tree part therefore has three levels, and A and C have two rows each.
class CtrViewData : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_oSettings.m_nCtrFilterFlags = {};
        m_oSettings.m_nDevFilterFlags = {};
        m_pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7,
                        {QStringLiteral("10.0.0.1:1000"), QStringLiteral("10.0.0.2:1000")});
        m_pA = NewCtr(Port(m_pCvt, 0), 1, QStringLiteral("A"));
        m_pB = NewCtr(Port(m_pCvt, 0), 2, QStringLiteral("B"));
        m_pC = NewCtr(Port(m_pCvt, 1), 3, QStringLiteral("C"), false);
        m_pDoors = m_pDevs->NewCtrGroup(QStringLiteral("Doors"), QString(), false, nullptr, -1);
        m_pInner = m_pDevs->NewCtrGroup(QStringLiteral("Inner"), QString(), false, m_pDoors, -1);
        m_pDoors->AddCtr(m_pA);
        m_pInner->AddCtr(m_pC);
    }
    // Attaches the table in tree mode. m_pList is null until then, so settings made before the
    // call are in force for the first build.
    void Show() { Attach(m_oVD, {TTableOption::toTreeMode}); }
    // One line per row: its level, "G" for a group or "K" for a controller, and its name cell.
    QStringList Rows()
    {
        QStringList a;
        EXPECT_EQ(m_pList->GetItemCount(), m_oVD.GetCount());
        for (int i = 0; i < m_oVD.GetCount(); ++i)
            a << QStringLiteral("%1%2 %3")
                     .arg(m_oVD.GetRec(i).m_nLevel)
                     .arg(QLatin1String(m_oVD.GetCtrGroup(i) ? "G" : "K"), m_pList->FetchRow(i).Caption);
        return a;
    }
    const TCtrViewData::TViewItem& Item(int ARow) { return m_oVD.RetrieveItem(ARow); }

    TCtrViewData m_oVD;
    TCvtInfo* m_pCvt = nullptr;
    TCtrInfo *m_pA = nullptr, *m_pB = nullptr, *m_pC = nullptr;
    TCtrGroup *m_pDoors = nullptr, *m_pInner = nullptr;
};

TEST_F(CtrViewData, GroupsThenTheFlatListUnderTheFilters)
{
    struct Case
    {
        const char* name;
        TCtrFilterFlags nCtrFlags;
        TDevFilterFlags nDevFlags;
        QStringList aRows;
    };
    // A group's subgroups come before its own members, so in the first case C under Inner, at
    // level 2, precedes A at level 1, and the flat list follows at level 0. Once the controller
    // filter is enabled, group rows need cffGroups, and the missing C needs cffNotPresentCtrs to
    // stay in the flat list.
    const std::vector<Case> cases = {
        // A member is listed under its group and again in the flat list.
        {"filter off", {}, {}, {"0G Doors", "1G Inner", "2K C", "1K A", "0K A", "0K B", "0K C"}},
        {"filter on without groups", {CF::cffEnabled, CF::cffNotPresentCtrs}, {}, {"0K A", "0K B", "0K C"}},
        {"filter on, groups, missing ones hidden", {CF::cffEnabled, CF::cffGroups}, {},
         {"0G Doors", "1G Inner", "2K C", "1K A", "0K A", "0K B"}},
        // Members follow the device tree's filter, not the controller filter.
        {"device filter hides the missing member", {}, {DF::dffEnabled},
         {"0G Doors", "1G Inner", "1K A", "0K A", "0K B", "0K C"}},
    };
    // The first pass builds the table; the later ones change the settings under the same view, so
    // UpdateAllView() has to read both filters anew.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_oSettings.m_nCtrFilterFlags = c.nCtrFlags;
        m_oSettings.m_nDevFilterFlags = c.nDevFlags;
        if (!m_pList)
            Show();
        else
            m_oVD.UpdateAllView();
        EXPECT_EQ(Rows(), c.aRows);
    }
}

TEST_F(CtrViewData, HiddenMemberFollowsTheDeviceFilter)
{
    // This hides A. The controller filter admits hidden controllers and the device filter does
    // not, so A keeps its flat row but loses the one under Doors. C stays in both places because
    // both filters admit missing controllers.
    m_pA->SetProperties(m_pA->m_sName, {}, nullptr, nullptr, true, false, false, false, m_pA->m_nFwType);
    m_oSettings.m_nCtrFilterFlags = {CF::cffEnabled, CF::cffGroups, CF::cffHiddenCtrs, CF::cffNotPresentCtrs,
                                     CF::cffUnknownCvt};
    m_oSettings.m_nDevFilterFlags = {DF::dffEnabled, DF::dffNotPresentCtrs};
    Show();
    EXPECT_EQ(Rows(), (QStringList{"0G Doors", "1G Inner", "2K C", "0K A", "0K B", "0K C"}));
}

TEST_F(CtrViewData, CollapsedGroupAndSearch)
{
    m_pInner->NewGroup(QStringLiteral("Deep"), QString(), -1);
    m_pDoors->SetCollapseFlag(true);
    Show();
    // Collapsing Doors takes away everything beneath it, Inner and Deep included, but not the flat
    // rows of its members.
    EXPECT_EQ(Rows(), (QStringList{"0G Doors", "0K A", "0K B", "0K C"}));
    EXPECT_EQ(m_pList->FetchRow(0).ImageIndex, ConnImg::kGroup);
    m_pDoors->SetCollapseFlag(false);
    m_oVD.UpdateAllView();
    EXPECT_EQ(m_pList->FetchRow(0).ImageIndex, ConnImg::kGroup + 1);
    // A search that matches no controller keeps every group row.
    m_oVD.SetSearchText(QStringLiteral("zzz"));
    EXPECT_EQ(Rows(), (QStringList{"0G Doors", "1G Inner", "2G Deep"}));
    m_oVD.SetSearchText(QStringLiteral("b"));
    m_oVD.SetSearchColId(CtrCol::cciName);
    // A lower-case "b" finds B, so case is ignored. The group rows stay although none of their
    // names holds a "b".
    EXPECT_EQ(Rows(), (QStringList{"0G Doors", "1G Inner", "2G Deep", "0K B"}));
}

TEST_F(CtrViewData, ParentGroupAndGroupOfARow)
{
    Show();
    ASSERT_EQ(Rows(), (QStringList{"0G Doors", "1G Inner", "2K C", "1K A", "0K A", "0K B", "0K C"}));
    struct Case
    {
        int nRow;
        TCtrGroup* pGroup;
        TCtrGroup* pParent;
    };
    // Row 3 shows where the two calls part. A is a member of Doors, so its parent group is Doors,
    // yet GetGroup() gives Inner, the last group row above it. Row 4 begins the flat list, where
    // both give null.
    const std::vector<Case> cases = {{0, m_pDoors, nullptr}, {1, m_pInner, m_pDoors}, {2, m_pInner, m_pInner},
                                     {3, m_pInner, m_pDoors}, {4, nullptr, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_oVD.GetGroup(c.nRow), c.pGroup) << "row " << c.nRow;
        EXPECT_EQ(m_oVD.GetParentGroup(c.nRow), c.pParent) << "row " << c.nRow;
    }
    EXPECT_EQ(m_oVD.GetCtrInfo(3), m_pA);
    EXPECT_EQ(m_oVD.GetCtrInfo(0), nullptr);
}

TEST_F(CtrViewData, CellsOfModelCodeSensorsAndModes)
{
    for (int c = 1; c <= TCtrViewData::kColumnCount; ++c)
        ShowColumn(TMyTableId::mtiCtrs, c, true);
    struct Case
    {
        uint32_t nId;
        const char* sCode;
    };
    // The code is the top byte of the id in hex: 0x25001234 gives 25. If that byte is zero the
    // next one is taken, so 0x00371234 gives 37, and when both are zero the cell is empty.
    const std::vector<Case> codes = {
        {0x25001234u, "25"}, {0x8A001234u, "8A"}, {0x00371234u, "37"}, {0x00001234u, ""}};
    std::vector<TCtrInfo*> aCtrs;
    for (const Case& c : codes)
        aCtrs.push_back(m_pDoc->NewCtrInfo(c.nId, 5, 1024, {}, 0, 0, TPassPointType::pptUndef, false, Port(m_pCvt, 1),
                                           QStringLiteral("code"), QString()));
    // Valid sensors with a CR2032 reading of 0 (no battery), and the door locked.
    aCtrs[0]->SetExtAskInfo(0, 121, 0, 90);
    // In these three setters the first argument says that the state is known and the second is the
    // state itself: the door is locked, security is off and the clock is out of sync.
    aCtrs[0]->SetLockDoorMode(true, true);
    aCtrs[0]->SetSecurityMode(true, false);
    aCtrs[0]->SetClockSync(true, false);
    // Without cffGroups there are no group rows, which a search would leave in place, so row i
    // below is the controller made from codes[i].
    m_oSettings.m_nCtrFilterFlags = {CF::cffEnabled, CF::cffNotPresentCtrs, CF::cffUnknownCvt};
    Show();
    m_oVD.SetSearchText(QStringLiteral("code"));
    m_oVD.SetSearchColId(CtrCol::cciName);
    ASSERT_EQ(m_oVD.GetCount(), 4);
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(Item(int(i)).m_aText[size_t(CtrCol::cciModelCode)], QLatin1String(codes[i].sCode)) << i;
    const TCtrViewData::TViewItem& r = Item(0);
    // The reading 121 is in tenths of a volt and shows as 12.1, with the decimal sign of the
    // current locale.
    EXPECT_EQ(r.m_aText[size_t(CtrCol::cci12V)], QLocale().toString(12.1, 'f', 1));
    EXPECT_EQ(r.m_aText[size_t(CtrCol::cciCR2032)], QString());
    EXPECT_EQ(r.m_aText[size_t(CtrCol::cciTemperature)], QStringLiteral("26"));
    EXPECT_EQ(r.m_aImg[size_t(CtrCol::cciLockDoor)], ConnImg::kLockDoor);
    EXPECT_TRUE(r.m_aEnabled[size_t(CtrCol::cciLockDoor)]);
    EXPECT_EQ(r.m_aImg[size_t(CtrCol::cciSecurity)], ConnImg::kSecurity);
    // A state reported as off keeps its icon and shows it disabled; a state never reported has no
    // icon, which is index -1.
    EXPECT_FALSE(r.m_aEnabled[size_t(CtrCol::cciSecurity)]);
    EXPECT_EQ(r.m_aImg[size_t(CtrCol::cciAlarm)], -1); // never reported
    EXPECT_TRUE(r.m_fClockOutOfSync);
    // A controller whose sensors were never read shows none of the three values.
    const TCtrViewData::TViewItem& r1 = Item(1);
    EXPECT_EQ(r1.m_aText[size_t(CtrCol::cci12V)], QString());
    EXPECT_EQ(r1.m_aText[size_t(CtrCol::cciTemperature)], QString());
    EXPECT_FALSE(r1.m_fClockOutOfSync);
    // The search of a mode column matches only where the state was reported.
    m_oVD.SetSearchColId(CtrCol::cciLockDoor);
    m_oVD.SetSearchText(QStringLiteral("+"));
    EXPECT_EQ(m_oVD.GetCount(), 1);
    m_oVD.SetSearchText(QStringLiteral("-"));
    // No controller has reported an unlocked door, and one that has reported nothing does not
    // count as "-".
    EXPECT_EQ(m_oVD.GetCount(), 0);
}

TEST_F(CtrViewData, ColumnsAboveThirtyTwoAreSearchedOnlyWhenShown)
{
    for (int c = 1; c <= TCtrViewData::kColumnCount; ++c)
        ShowColumn(TMyTableId::mtiCtrs, c, c == int(CtrCol::cciName) || c == int(CtrCol::cciAddress));
    m_pB->SetDescription(QStringLiteral("Secret door"));
    m_oSettings.m_nCtrFilterFlags = {CF::cffEnabled, CF::cffNotPresentCtrs, CF::cffUnknownCvt};
    Show();
    m_oVD.SetSearchText(QStringLiteral("secret"));
    EXPECT_EQ(Rows(), QStringList{});
    ShowColumn(TMyTableId::mtiCtrs, int(CtrCol::cciDescription), true);
    // The search text is not entered again: updating the column state must be enough to repeat the
    // search over the newly shown column.
    m_oVD.UpdateColumnState(m_pList.get(), false);
    EXPECT_EQ(Rows(), QStringList{"0K B"});
    EXPECT_EQ(Item(0).m_aText[size_t(CtrCol::cciDescription)], QStringLiteral("Secret door"));
}

TEST_F(CtrViewData, RowColoursFollowTheDeviceTreeSelection)
{
    m_pC->SetPresentFlag(true, false);
    m_pB->SetState(TCtrIStateFlag::ctrisTabOpened, true);
    Show();
    ASSERT_EQ(Rows(), (QStringList{"0G Doors", "1G Inner", "2K C", "1K A", "0K A", "0K B", "0K C"}));
    m_oVD.DataHint(0, m_oVD.GetCount() - 1);
    EXPECT_EQ(Item(4).m_nTextColor, kPresentTextColor);
    EXPECT_EQ(Item(6).m_nTextColor, clGrayText);
    EXPECT_TRUE(Item(5).m_fBold);
    EXPECT_EQ(Item(4).m_nBkColor, clNone);
    // The device tree selects the converter: every controller under it turns pale yellow.
    m_pCvt->SetDevSelected(true);
    m_oVD.UpdateDraw();
    EXPECT_EQ(Item(4).m_nBkColor, kSelectedBkColor);
    EXPECT_EQ(Item(6).m_nBkColor, kSelectedBkColor);
    EXPECT_EQ(Item(0).m_nBkColor, clNone); // group rows keep theirs
    // Once this table is the active one the highlight gives way, although the converter is still
    // selected in the device tree.
    m_oVD.m_fActiveTable = true;
    m_oVD.UpdateDraw();
    EXPECT_EQ(Item(4).m_nBkColor, clNone);
}

TEST_F(CtrViewData, SelectionCountsOfPortsMoveOnlyWithRealChanges)
{
    Show();
    ASSERT_EQ(Rows(), (QStringList{"0G Doors", "1G Inner", "2K C", "1K A", "0K A", "0K B", "0K C"}));
    m_pList->SelectRows({0, 3, 4, 5}, 0);
    EXPECT_TRUE(m_pDoors->Selected());
    EXPECT_TRUE(m_pDoors->m_oCtrs[0].m_nState.Contains(TCGCtrState::cgcsCtrSelected));
    EXPECT_TRUE(m_pA->CtrSelected());
    // The port counts controllers, not rows: A is selected in two rows and B in one, which makes
    // 2.
    EXPECT_EQ(Port(m_pCvt, 0)->m_nCtrSelected, 2);
    // The same rows reported selected again leave the count alone.
    m_oVD.DataStateChange(m_pList.get(), 4, 5, {}, {TItemState::isSelected});
    EXPECT_EQ(Port(m_pCvt, 0)->m_nCtrSelected, 2);
    // The first set names the states lost, the second those gained. Row 5 loses its selection
    // twice, yet the count drops just once, from 2 to 1.
    m_oVD.DataStateChange(m_pList.get(), 5, 5, {TItemState::isSelected}, {});
    m_oVD.DataStateChange(m_pList.get(), 5, 5, {TItemState::isSelected}, {});
    EXPECT_EQ(Port(m_pCvt, 0)->m_nCtrSelected, 1);
    // The selection survives a rebuild; clearing all clears groups, members, controllers and counts.
    m_oVD.UpdateAllView();
    EXPECT_TRUE(m_pList->IsRowSelected(0));
    EXPECT_TRUE(m_pList->IsRowSelected(4));
    // Row 5 was deselected through the view data alone, not in the list. Finding it unselected
    // here shows that the rebuild takes the selection from the document's flags.
    EXPECT_FALSE(m_pList->IsRowSelected(5));
    // The range -1 to -1 stands for all rows.
    m_oVD.DataStateChange(m_pList.get(), -1, -1, {TItemState::isSelected}, {});
    EXPECT_FALSE(m_pDoors->Selected());
    EXPECT_FALSE(m_pDoors->m_oCtrs[0].m_nState.Contains(TCGCtrState::cgcsCtrSelected));
    EXPECT_FALSE(m_pA->CtrSelected());
    EXPECT_EQ(Port(m_pCvt, 0)->m_nCtrSelected, 0);
}

TEST_F(CtrViewData, ChangesThatRebuildTheTable)
{
    Show();
    using U = TDbDoc::TDbDocUFlag;
    auto info = [](TDbDoc::TDbDocUFlags f, TCtrIUFlags k) {
        TDbDoc::TUpdateInfo r;
        r.m_nFlags = f;
        r.m_nCtrInfo = k;
        return r;
    };
    struct Case
    {
        const char* name;
        TDbDoc::TUpdateInfo info;
        bool fRebuild;
    };
    // A rebuild is due when a change can alter which rows exist, as presence does through the
    // filter, or what a shown column displays, as the name does. Key changes and a change of the
    // converter list alone must leave the table as it is.
    const std::vector<Case> cases = {
        {"controller list", info({U::ddufCtrList}, {}), true},
        {"group renamed", info({U::ddufCtrGroup}, {}), true},
        {"group list", info({U::ddufCtrGroupList}, {}), true},
        {"presence", info({U::ddufCtrInfo}, {TCtrIUFlag::ciufPresent}), true},
        {"name, a shown column", info({U::ddufCtrInfo}, {TCtrIUFlag::ciufName}), true},
        {"keys", info({U::ddufCtrInfo}, {TCtrIUFlag::ciufKeys}), false},
        {"converter list only", info({U::ddufCvtList}, {}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCtrViewData::CheckDbChange(m_pList.get(), c.info), c.fRebuild) << c.name;
}

} // namespace
