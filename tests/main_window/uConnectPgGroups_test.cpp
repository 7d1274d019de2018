// Drops on the connection page's controller table and the controller group dialog's rules, over a
// document on a real database file: what a drop adds, moves and removes (checked again after the
// file is opened anew), that no group ever holds one controller twice, and the group dialog's common
// parameters, name errors, replace question and applies.

#include "main_window/connection_page/uConnectPgGroups.h"
#include "main_window/connection_page/uCtrGroupDlgData.h"
#include "main_window/connection_page/uCtrViewData.h"
#include "main_window/connection_page/uDevViewData.h"

#include "ConnDocTestUtil.h"

#include <gtest/gtest.h>

namespace {

using S = TCtrIStateFlag;
using P = TCtrGroupDlgData::TParamId;

// Each test starts from the same tree, marks rows by setting selection flags on the document's
// objects, rebuilds the two views and then calls a drop function or fills the dialog's data. The
// outcome is mostly compared as text, through Describe in memory or StoredTree from the file.
class ConnPgGroups : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        // Both filter sets are emptied before any view is built, so the rows a test relies on do
        // not depend on a filter setting.
        m_oSettings.m_nCtrFilterFlags = {};
        m_oSettings.m_nDevFilterFlags = {};
        // A converter in the advanced mode with two ports, and one in the normal mode with two ports.
        m_pAdv = NewCvt(QStringLiteral("Adv"), TCvtModel::CvtModelQ814IP, 7,
                        {QStringLiteral("10.0.0.1:1000"), QStringLiteral("10.0.0.2:1000")});
        m_pAdv->m_nCvtMode = TCvtMode::CvtModeAdvanced;
        m_pNorm = NewCvt(QStringLiteral("Norm"), TCvtModel::CvtModelQ814IP, 8,
                         {QStringLiteral("10.0.0.3:1000"), QStringLiteral("10.0.0.4:1000")}, true);
        m_pNorm->m_nCvtMode = TCvtMode::CvtModeNormal;
        m_pA = NewCtr(Port(m_pAdv, 0), 1, QStringLiteral("A"));
        m_pB = NewCtr(Port(m_pAdv, 1), 2, QStringLiteral("B"));
        m_pC = NewCtr(Port(m_pNorm, 0), 3, QStringLiteral("C"));
        m_pD = NewCtr(Port(m_pNorm, 1), 4, QStringLiteral("D"));
        // This port holds C, while D sits on the other one. A drop of the whole normal converter
        // is therefore expected to give C alone.
        m_pNorm->m_pCurrentPort = Port(m_pNorm, 0);
        // The tree every test starts from is "Doors: A | Inner", "Inner: C | " and "Gates:  | ". B
        // and D belong to no group. A null parent makes a top-level group, so only Inner is
        // nested.
        m_pDoors = m_pDevs->NewCtrGroup(QStringLiteral("Doors"), QString(), false, nullptr, -1);
        m_pInner = m_pDevs->NewCtrGroup(QStringLiteral("Inner"), QString(), false, m_pDoors, -1);
        m_pGates = m_pDevs->NewCtrGroup(QStringLiteral("Gates"), QString(), false, nullptr, -1);
        m_pDoors->AddCtr(m_pA);
        m_pInner->AddCtr(m_pC);
    }
    // Call this after changing the selection or the groups and before a drop, because the drop
    // functions work from the views and not from the document directly.
    void Rebuild()
    {
        m_oDevVD.UpdateAllView();
        m_oCtrVD.UpdateAllView();
    }
    // The members of a group by name, and its child groups' names, as "name: A,B | Child"; ASorted sorts
    // both lists (the database keeps no order of members and groups).
    static QString Describe(const TCtrGroup* AGroup, bool ASorted = false)
    {
        QStringList aCtrs;
        for (const TCtrGroup::TCGCtr& e : AGroup->m_oCtrs)
            aCtrs << e.m_pCtrI->m_sName;
        QStringList aGroups;
        for (const auto& p : AGroup->m_oGroups)
            aGroups << p->m_sName;
        if (ASorted) {
            aCtrs.sort();
            aGroups.sort();
        }
        return AGroup->m_sName + QStringLiteral(": ") + aCtrs.join(u',') + QStringLiteral(" | ") + aGroups.join(u',');
    }
    // Every group, sorted, after opening the file again (what the database holds).
    QStringList StoredTree()
    {
        // The pointers kept in the fixture were taken before this reopening, so the tree is read
        // through g_pDocDevices instead. Tests call StoredTree as their last step; do not use the
        // fixture's pointers after it.
        Reopen();
        QStringList a;
        // Nested groups are visited too, so Inner gets a line of its own besides being named as a
        // child of its parent.
        TDbDoc::_EnumAllCtrGroups(g_pDocDevices->m_oCtrGroups, [&a](TCtrGroup* p) {
            a << Describe(p, true);
            return true;
        });
        // Whole lines are sorted, so expected lists must be written in alphabetical order of the
        // group names, whatever the nesting.
        a.sort();
        return a;
    }
    int DevRow(const void* AObj)
    {
        for (int i = 0; i < m_oDevVD.GetCount(); ++i)
            if (m_oDevVD.GetRec(i).m_pInfo == AObj)
                return i;
        return -1;
    }
    // Marks the membership entry inside the group, not the controller itself. The same controller
    // can thus be selected as a member, in the flat list (ctrisCtrSelected), or in both. ACtr must
    // be a direct member of AGroup, since the index found is used unchecked.
    void SelectMember(TCtrGroup* AGroup, TCtrInfo* ACtr)
    {
        AGroup->m_oCtrs[size_t(AGroup->IndexOfCtr(ACtr))].m_nState.Include(TCGCtrState::cgcsCtrSelected);
    }

    TDevViewData m_oDevVD;
    TCtrViewData m_oCtrVD;
    TCvtInfo *m_pAdv = nullptr, *m_pNorm = nullptr;
    TCtrInfo *m_pA = nullptr, *m_pB = nullptr, *m_pC = nullptr, *m_pD = nullptr;
    TCtrGroup *m_pDoors = nullptr, *m_pInner = nullptr, *m_pGates = nullptr;
};

TEST_F(ConnPgGroups, ConvertersPortsAndControllersFromTheDeviceTree)
{
    struct Case
    {
        const char* name;
        // Kept as a function because all cases are listed before the loop starts. Each selection
        // must be made only after the previous one has been cleared.
        std::function<void()> select;
        QString sGates;
    };
    const std::vector<Case> cases = {
        {"advanced converter: both ports", [&] { m_pAdv->SetDevSelected(true); }, "Gates: A,B | "},
        {"normal converter: its current port only", [&] { m_pNorm->SetDevSelected(true); }, "Gates: C | "},
        {"a port", [&] { Port(m_pNorm, 1)->SetDevSelected(true); }, "Gates: D | "},
        // The converter and one of its controllers give that controller once.
        {"converter and its controller", [&] {
             m_pAdv->SetDevSelected(true);
             m_pA->SetState(S::ctrisDevSelected, true);
         },
         "Gates: A,B | "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without emptying the group, the second case would find A and B from the first and end
        // with three members instead of "C".
        m_pGates->ClearCtrs();
        // Selection flags live on the converters, on their ports and on the controllers, so all
        // three levels are cleared. A flag left on the advanced converter would bring A and B into
        // the later cases.
        for (TCvtInfo* p : {m_pAdv, m_pNorm}) {
            p->SetDevSelected(false);
            for (auto& port : p->m_oPorts)
                port->SetDevSelected(false);
        }
        m_pDoc->ExcludeAllCtrStateFlag(S::ctrisDevSelected);
        c.select();
        Rebuild();
        DropDevRowsOnGroup(m_oDevVD, m_pGates);
        EXPECT_EQ(Describe(m_pGates), c.sGates);
    }
    // A second drop of the same converter adds nothing twice.
    DropDevRowsOnGroup(m_oDevVD, m_pGates);
    // A is still in Doors and C still in Inner: a drop from the device tree adds to the target and
    // takes nothing out of other groups.
    EXPECT_EQ(StoredTree(), (QStringList{"Doors: A | Inner", "Gates: A,B | ", "Inner: C | "}));
}

TEST_F(ConnPgGroups, DropOfDeviceRowsWithoutATargetChangesNothing)
{
    // Something is selected on purpose: with a target this selection would add A and B, so the
    // unchanged tree comes from the null target and not from an empty selection.
    m_pAdv->SetDevSelected(true);
    Rebuild();
    DropDevRowsOnGroup(m_oDevVD, nullptr);
    EXPECT_EQ(StoredTree(), (QStringList{"Doors: A | Inner", "Gates:  | ", "Inner: C | "}));
}

TEST_F(ConnPgGroups, ControllerTableDropMovesMembersAndGroups)
{
    // A flat-list controller, a member of Inner and the group Inner itself, dropped on Gates.
    m_pD->SetState(S::ctrisCtrSelected, true);
    SelectMember(m_pDoors, m_pA);
    m_pInner->SetSelected(true);
    Rebuild();
    EXPECT_TRUE(CtrSelectionHasGroupRows(m_oCtrVD));
    DropCtrRowsOnGroup(m_oCtrVD, m_pGates);
    // The three kinds of row end differently: D is simply added, A leaves Doors for Gates, and
    // Inner changes its parent while keeping C. Doors is left with neither members nor children.
    EXPECT_EQ(StoredTree(), (QStringList{"Doors:  | ", "Gates: A,D | Inner", "Inner: C | "}));
}

TEST_F(ConnPgGroups, DropOnTheMembersOwnGroupKeepsThem)
{
    // A member of Doors dropped on Doors, together with a flat-list controller Doors already holds.
    SelectMember(m_pDoors, m_pA);
    // A is now selected twice, as a member row and as a flat-list row. Taking it out of its old
    // group must not lose it, and adding it must not double it, so exactly one A is expected.
    m_pA->SetState(S::ctrisCtrSelected, true);
    Rebuild();
    DropCtrRowsOnGroup(m_oCtrVD, m_pDoors);
    EXPECT_EQ(StoredTree(), (QStringList{"Doors: A | Inner", "Gates:  | ", "Inner: C | "}));
}

TEST_F(ConnPgGroups, DropOfASubgroupOnItselfOrOnNoRow)
{
    m_pInner->SetSelected(true);
    Rebuild();
    // On its own row: it stays where it is.
    DropCtrRowsOnGroup(m_oCtrVD, m_pInner);
    EXPECT_EQ(m_pInner->m_pParent, m_pDoors);
    // On no row: a top-level group, and selected members leave their groups.
    SelectMember(m_pInner, m_pC);
    // Inner is still selected from the start of the test, so this drop handles both it and its
    // member C. A null target means "out of the group" here, whereas the same target for device
    // rows changes nothing.
    DropCtrRowsOnGroup(m_oCtrVD, nullptr);
    EXPECT_EQ(StoredTree(), (QStringList{"Doors: A | ", "Gates:  | ", "Inner:  | "}));
}

TEST_F(ConnPgGroups, OnlyGroupAndMemberRowsCountAsAGroupDrag)
{
    // B is in no group, so its only row is the one in the flat list.
    m_pB->SetState(S::ctrisCtrSelected, true);
    Rebuild();
    EXPECT_FALSE(CtrSelectionHasGroupRows(m_oCtrVD));
    SelectMember(m_pDoors, m_pA);
    // There is no Rebuild after SelectMember, so the check has to see the member's current flag
    // and not a copy made when the view was built.
    EXPECT_TRUE(CtrSelectionHasGroupRows(m_oCtrVD));
}

// ---- the group dialog's rules --------------------------------------------------------------------

TEST_F(ConnPgGroups, DialogCommonParametersOfSeveralGroups)
{
    m_pDoors->SetDescription(QStringLiteral("same"));
    m_pGates->SetDescription(QStringLiteral("same"));
    m_pInner->SetDescription(QStringLiteral("other"));
    struct Case
    {
        const char* name;
        std::vector<TCtrGroup*> aGroups;
        TCtrGroupDlgData::TParamIds nParams;
        QString sName;
    };
    // The name is offered for a single group only. Doors and Gates share a null parent and the
    // text "same", so both of those parameters are common; adding Inner, with parent Doors and
    // text "other", leaves none.
    const std::vector<Case> cases = {
        {"one group", {m_pInner}, {P::piName, P::piParent, P::piDescription}, "Inner"},
        {"two top-level groups", {m_pDoors, m_pGates}, {P::piParent, P::piDescription}, ""},
        {"different parents and descriptions", {m_pDoors, m_pInner, m_pGates}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prepare collects the groups that are selected in the document, so the previous case's
        // selection has to go first.
        m_pDoc->SetAllCtrGroupAndCtrSelectFlag(false);
        for (TCtrGroup* p : c.aGroups)
            p->SetSelected(true);
        TCtrGroupDlgData d;
        d.Prepare();
        EXPECT_EQ(d.m_nItemCount, int(c.aGroups.size()));
        EXPECT_EQ(d.m_nParams, c.nParams);
        // The current set starts equal to the common one. Adding a parameter to it is how a caller
        // later asks Apply to write a value the groups did not share.
        EXPECT_EQ(d.m_nCurrParams, c.nParams);
        EXPECT_EQ(d.m_sName, c.sName);
    }
}

TEST_F(ConnPgGroups, DialogSeveralGroupsKeepTheirParentsUnlessChosen)
{
    m_pInner->SetSelected(true);
    m_pGates->SetSelected(true);
    TCtrGroupDlgData d;
    d.Prepare();
    d.m_sDescription = QStringLiteral("new");
    d.m_nCurrParams.Include(P::piDescription);
    ASSERT_TRUE(d.Apply());
    // The two parents differ, so Prepare left piParent out of the current set, and Apply must not
    // push one parent onto both groups.
    EXPECT_EQ(m_pInner->m_pParent, m_pDoors);
    EXPECT_EQ(m_pGates->m_pParent, nullptr);
    EXPECT_EQ(m_pInner->m_sDescription, QStringLiteral("new"));
    EXPECT_EQ(m_pGates->m_sDescription, QStringLiteral("new"));
    d.m_pParentGroup = m_pDoors;
    d.m_nCurrParams.Include(P::piParent);
    ASSERT_TRUE(d.Apply());
    // With piParent included, Gates moves under Doors and Inner, already there, stays. The second
    // Apply works on the same two groups without another Prepare.
    EXPECT_EQ(StoredTree(), (QStringList{"Doors: A | Gates,Inner", "Gates:  | ", "Inner: C | "}));
}

TEST_F(ConnPgGroups, DialogNameErrors)
{
    for (const char* s : {"", "a\\b"}) {
        SCOPED_TRACE(s);
        TCtrGroupDlgData d;
        d.m_fCreateMode = true;
        d.Prepare();
        d.m_sName = QString::fromUtf8(s);
        QString sError;
        d.OnNameError = [&](const QString& AText) { sError = AText; };
        EXPECT_FALSE(d.Apply());
        // The callback gets the same text that the static check returns for the name, so the two
        // ways of asking cannot drift apart.
        EXPECT_EQ(sError, TCtrGroupDlgData::NameError(d.m_sName));
        EXPECT_FALSE(sError.isEmpty());
    }
    EXPECT_EQ(TCtrGroupDlgData::NameError(QString()), QStringLiteral("The field must be filled in."));
    EXPECT_EQ(TCtrGroupDlgData::NameError(QStringLiteral("x\\")),
              QStringLiteral("Wrong name. The '\\' character is not allowed in the name."));
    // Only top-level groups are counted: Doors and Gates. The refused applies have created
    // nothing.
    EXPECT_EQ(g_pDocDevices->m_oCtrGroups.size(), 2u);
}

TEST_F(ConnPgGroups, DialogCreateReplacesASiblingOnlyWhenAnsweredYes)
{
    TCtrGroupDlgData d;
    d.m_fCreateMode = true;
    d.Prepare();
    d.m_sName = QStringLiteral("Doors");
    QStringList aAsked;
    bool fAnswer = false;
    // The answer is captured by reference, so the same dialog data can be refused first and
    // accepted on the next Apply.
    d.OnConfirmReplace = [&](const QString& AText) {
        aAsked << AText;
        return fAnswer;
    };
    EXPECT_FALSE(d.Apply());
    EXPECT_EQ(aAsked, QStringList{QStringLiteral("\"Doors\" is already in the list. Replace it?")});
    fAnswer = true;
    // The old Doors goes together with its subgroup Inner, so m_pDoors and m_pInner must not be
    // used from here on.
    ASSERT_TRUE(d.Apply());
    EXPECT_FALSE(d.m_fCreateMode);
    ASSERT_TRUE(d.m_pNewGroup);
    EXPECT_TRUE(d.m_pNewGroup->Selected());
    // A second apply edits the group just made.
    d.m_sDescription = QStringLiteral("second");
    ASSERT_TRUE(d.Apply());
    EXPECT_EQ(g_pDocDevices->m_oCtrGroups.size(), 2u);
    EXPECT_EQ(d.m_pNewGroup->m_sDescription, QStringLiteral("second"));
    // The new Doors is empty: it takes over neither A nor the subgroup of the group it replaced.
    EXPECT_EQ(StoredTree(), (QStringList{"Doors:  | ", "Gates:  | "}));
}

TEST_F(ConnPgGroups, DialogRenameOntoAnAncestorKeepsTheEditedGroup)
{
    // Inner, under Doors, renamed "Doors" at the top level: Doors goes, Inner stays with its members.
    m_pInner->SetSelected(true);
    TCtrGroupDlgData d;
    int nAsked = 0;
    d.OnConfirmReplace = [&](const QString&) {
        ++nAsked;
        return true;
    };
    d.Prepare();
    d.m_sName = QStringLiteral("Doors");
    d.m_pParentGroup = nullptr;
    // Inner has to leave Doors before Doors is removed, otherwise it would be deleted along with
    // its parent.
    ASSERT_TRUE(d.Apply());
    EXPECT_EQ(nAsked, 1);
    // The remaining "Doors" holds C, which shows that it is the renamed Inner; the replaced group
    // held A.
    EXPECT_EQ(StoredTree(), (QStringList{"Doors: C | ", "Gates:  | "}));
}

TEST_F(ConnPgGroups, DialogRenameToItsOwnNameAsksNothing)
{
    m_pGates->SetSelected(true);
    TCtrGroupDlgData d;
    // A group must not count as its own duplicate. If the question came up it would be recorded as
    // a failure, and the answer "no" would also make Apply fail.
    d.OnConfirmReplace = [](const QString&) {
        ADD_FAILURE() << "asked";
        return false;
    };
    d.Prepare();
    d.m_sDescription = QStringLiteral("x");
    EXPECT_TRUE(d.Apply());
    EXPECT_EQ(m_pGates->m_sDescription, QStringLiteral("x"));
}

TEST_F(ConnPgGroups, DialogParentEntriesSortedWithIndent)
{
    m_pDevs->NewCtrGroup(QStringLiteral("Annex"), QString(), false, nullptr, -1);
    m_pDevs->NewCtrGroup(QStringLiteral("Attic"), QString(), false, m_pDoors, 0);
    QStringList a;
    for (const auto& r : TCtrGroupDlgData::ParentItems())
        a << r.m_sText;
    // Annex is created last at the top level but listed first, so the order comes from the names.
    // Children follow their own parent, indented by two spaces.
    EXPECT_EQ(a, (QStringList{"Annex", "Doors", "  Attic", "  Inner", "Gates"}));
}

} // namespace
