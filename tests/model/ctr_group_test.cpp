// The controller-group tree: paths, moves that would make cycles, members, and deleting a group with
// the triggers that name any group of its subtree.

#include "storage/DevDocTestUtil.h"

#include "model/uTaskTriggers.h"
#include "model/uTaskTypes.h"

namespace {

// Builds small controller-group trees and checks them twice, through the objects in memory and
// through SQL on the stored rows. Top makes the roots and NewGroup the levels below; SetProperties
// renames and moves groups, and deletion takes a whole subtree. m_pDevs owns the top-level list
// that path lookup and deletion start from. Parent reads the stored nesting by title, so titles
// within a test have to be unique.
class CtrGroup : public DevDocFixture
{
protected:
    TCtrGroup* Top(const char* AName)
    {
        return m_pDevs->NewCtrGroup(QString::fromLatin1(AName), {}, false, nullptr, -1);
    }
    QString Parent(const char* sTitle)
    {
        // The LEFT JOIN keeps groups without a parent in the result, and ifnull turns their
        // missing title into the text NULL, which can be told from an empty answer.
        return Scalar(QStringLiteral("SELECT ifnull(p.title, 'NULL') FROM ctrgr c LEFT JOIN ctrgr p ON "
                                     "p.ctrgr_id = c.parent_ctrgr_id WHERE c.title='") +
                      QString::fromLatin1(sTitle) + QLatin1Char('\''));
    }
};

TEST_F(CtrGroup, PathsAndNamesCompareExactly)
{
    TCtrGroup* a = Top("A");
    TCtrGroup* b = a->NewGroup(QStringLiteral("b"), {}, -1);
    TCtrGroup* c = b->NewGroup(QStringLiteral("C"), {}, -1);
    // Index 0 inserts in front while -1 appends, so b moves from 0 to 1, as the search below
    // expects.
    a->NewGroup(QStringLiteral("first"), {}, 0);
    EXPECT_EQ(c->GetPath(), QStringLiteral("A\\b\\C"));
    EXPECT_EQ(a->FindGroupByName(QStringLiteral("b")), 1);
    EXPECT_EQ(a->FindGroupByName(QStringLiteral("B")), -1);
    EXPECT_TRUE(c->IsChildOf(a));
    EXPECT_FALSE(a->IsChildOf(c));
    EXPECT_FALSE(c->IsChildOf(c));
    // The path given is \A\\b\C: a leading separator and a doubled one are skipped, but the names
    // themselves must match in case.
    EXPECT_EQ(m_pDevs->FindCtrGroupByPath(QStringLiteral("\\A\\\\b\\C")), c);
    EXPECT_EQ(m_pDevs->FindCtrGroupByPath(QStringLiteral("A\\B")), nullptr);
}

TEST_F(CtrGroup, MovingUnderItsOwnGrandchildFirstLiftsTheGrandchild)
{
    TCtrGroup* root = Top("Root");
    TCtrGroup* g = root->NewGroup(QStringLiteral("G"), {}, -1);
    TCtrGroup* child = g->NewGroup(QStringLiteral("Child"), {}, -1);
    TCtrGroup* grand = child->NewGroup(QStringLiteral("Grand"), {}, -1);
    // Moving G below its own descendant would close a loop. Grand therefore goes to G's old parent
    // first and G is hung under it: Root\G\Child\Grand becomes Root\Grand\G, with Child still
    // below G.
    ASSERT_TRUE(g->SetProperties(QStringLiteral("G"), grand, QStringLiteral("moved")));
    EXPECT_EQ(grand->m_pParent, root);
    EXPECT_EQ(g->m_pParent, grand);
    EXPECT_EQ(g->GetPath(), QStringLiteral("Root\\Grand\\G"));
    EXPECT_EQ(child->GetPath(), QStringLiteral("Root\\Grand\\G\\Child"));
    ASSERT_EQ(root->GroupCount(), 1);
    EXPECT_EQ(root->Group(0), grand);
    EXPECT_EQ(Parent("Grand"), QStringLiteral("Root"));
    EXPECT_EQ(Parent("G"), QStringLiteral("Grand"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT description FROM ctrgr WHERE title='G'")), QStringLiteral("moved"));
    // Name, parent and description are already the same, so nothing changes and the result is
    // false.
    EXPECT_FALSE(g->SetProperties(QStringLiteral("G"), grand, QStringLiteral("moved")));
    Reopen();
    // Found by path after reopening, so the nesting is checked as it was stored and not as the old
    // objects remember it.
    EXPECT_NE(m_pDevs->FindCtrGroupByPath(QStringLiteral("Root\\Grand\\G\\Child")), nullptr);
}

TEST_F(CtrGroup, MovingBetweenTopLevelAndAParent)
{
    TCtrGroup* a = Top("A");
    TCtrGroup* b = Top("B");
    Top("C");
    ASSERT_TRUE(a->SetProperties(QStringLiteral("A"), b, {}));
    ASSERT_EQ(m_pDevs->m_oCtrGroups.size(), 2u);
    EXPECT_EQ(m_pDevs->m_oCtrGroups[0].get(), b);
    EXPECT_EQ(b->Group(0), a);
    // A null parent means the top level. The rename happens in the same call.
    ASSERT_TRUE(a->SetProperties(QStringLiteral("A2"), nullptr, {}));
    ASSERT_EQ(m_pDevs->m_oCtrGroups.size(), 3u);
    EXPECT_EQ(m_pDevs->m_oCtrGroups[2].get(), a); // back at the end of the top level
    EXPECT_EQ(b->GroupCount(), 0);
    EXPECT_EQ(Parent("A2"), QStringLiteral("NULL"));
}

TEST_F(CtrGroup, MembersAreWrittenThroughAndRemovingANonMemberWritesNothing)
{
    TCvtPortInfo* pPort = m_pDevs->GetUnknownPortInfo(true);
    TCtrInfo* a = AddCtr(pPort, 1);
    TCtrInfo* b = AddCtr(pPort, 2);
    TCtrInfo* c = AddCtr(pPort, 3);
    TCtrGroup* g = Top("G");
    EXPECT_EQ(g->AddCtr(a), 0);
    EXPECT_EQ(g->AddCtr(b), 1);
    // Inserting in front shifts a from 0 to 1 and b from 1 to 2.
    g->InsertCtr(0, c);
    EXPECT_EQ(g->IndexOfCtr(a), 1);
    TCtrInfo* pStranger = AddCtr(pPort, 4);
    // Inside the update bracket the change flags pile up and can be read. They are cleared first
    // so that the checks see the removals alone.
    m_pDoc->BeginUpdate();
    m_pDevs->m_nCtrGrUpdates.Clear();
    EXPECT_EQ(g->RemoveCtr(pStranger), -1);
    EXPECT_TRUE(m_pDevs->m_nCtrGrUpdates.IsEmpty());
    EXPECT_EQ(g->RemoveCtr(c), 0);
    EXPECT_TRUE(m_pDevs->m_nCtrGrUpdates.Contains(TCtrGrUFlag::ctrgrufCtrList));
    m_pDoc->EndUpdate();
    // Three memberships were stored and c's was removed. The failed removal of the stranger left
    // the rows alone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ctr_ctrgr")), QStringLiteral("2"));
    // The 0 is the place of group G in the list searched, not b's place among its members, which
    // is 1 by now.
    EXPECT_EQ(TCtrGroup::_FindCtrInGroupListRecursively(m_pDevs->m_oCtrGroups, b), 0);
    g->ClearCtrs();
    EXPECT_EQ(g->CtrCount(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ctr_ctrgr")), QStringLiteral("0"));
}

TEST_F(CtrGroup, CollapsingIsMemoryOnlyAndExpandingReachesParentsAndBranches)
{
    TCtrGroup* a = Top("A");
    TCtrGroup* b = a->NewGroup(QStringLiteral("B"), {}, -1);
    TCtrGroup* c = b->NewGroup(QStringLiteral("C"), {}, -1);
    for (TCtrGroup* g : {a, b, c})
        EXPECT_TRUE(g->SetCollapseFlag(true));
    EXPECT_FALSE(a->SetCollapseFlag(true));
    // All three groups are collapsed in memory, yet the stored flags add up to 0.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sum(collapsed) FROM ctrgr")), QStringLiteral("0"));
    // Opens the groups above c so that it becomes visible, but leaves c itself collapsed.
    c->ExpandParents();
    EXPECT_FALSE(a->Collapsed());
    EXPECT_FALSE(b->Collapsed());
    EXPECT_TRUE(c->Collapsed());
    // Now a and c are collapsed and b is open, so ExpandBranch has to open the group itself and
    // reach c through an open one.
    a->SetCollapseFlag(true);
    a->ExpandBranch();
    EXPECT_FALSE(a->Collapsed() || b->Collapsed() || c->Collapsed());
}

TEST_F(CtrGroup, DeletingAGroupClearsTriggersNamingAnyGroupOfItsSubtree)
{
    TCtrGroup* keep = Top("Keep");
    TCtrGroup* top = Top("Top");
    TCtrGroup* sub = top->NewGroup(QStringLiteral("Sub"), {}, -1);
    TCtrGroup* leaf = sub->NewGroup(QStringLiteral("Leaf"), {}, -1);
    TTaskList tasks;
    auto pTask = std::make_unique<TTask>();
    TCtrTaskTrigger* aTrigs[3];
    TCtrGroup* aSel[3] = {leaf, keep, top};
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<TCtrTaskTrigger>();
        p->SetSelection(TCtrTaskTrigger::TCtrSelType::cstGroup, aSel[i], nullptr);
        // The task takes ownership of the trigger, so a plain pointer is kept for the checks after
        // the deletion.
        aTrigs[i] = p.get();
        pTask->m_oTriggers.Insert(-1, std::move(p));
    }
    tasks.Insert(-1, std::move(pTask));
    int nCalls = 0;
    // The device list does not know the tasks; it reports a group being deleted through this
    // callback, which answers whether a trigger was changed.
    m_pDevs->m_fnRemoveCtrGroupFromTasks = [&](TCtrGroup* AGroup) {
        ++nCalls;
        std::vector<TCtrTaskTrigger*> a = ClearCtrGroupTreeFromTasks(tasks, AGroup);
        return !a.empty();
    };
    // Index 1 is Top, since Keep was created first. The trigger on Keep must survive, while those
    // on Top and on Leaf, two levels down, lose their selection.
    m_pDevs->DeleteCtrGroup(1);
    EXPECT_EQ(nCalls, 3); // the group and each group below it
    EXPECT_EQ(aTrigs[0]->m_nSelType, TCtrTaskTrigger::TCtrSelType::cstNone);
    EXPECT_EQ(aTrigs[0]->SelGroup(), nullptr);
    EXPECT_EQ(aTrigs[1]->SelGroup(), keep);
    EXPECT_EQ(aTrigs[2]->m_nSelType, TCtrTaskTrigger::TCtrSelType::cstNone);
    EXPECT_EQ(m_pDevs->m_oCtrGroups.size(), 1u);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(title) FROM ctrgr")), QStringLiteral("Keep"));
}

} // namespace
