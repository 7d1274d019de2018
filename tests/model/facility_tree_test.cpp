// Facility trees: moves (a node never becomes its own ancestor), paths, deletes that re-point their
// referrers, sorting when the outermost bracket closes, and the brackets themselves.

#include "model/FacTestUtil.h"

#include <QRandomGenerator>
#include <functional>
#include <set>

namespace {

// Each test builds its trees through the facility's own calls and then checks them with these
// helpers. Names fixes the order of one level, Paths compares whole trees whatever the order of
// siblings, and ExpectSoundTree checks the links in both directions and the number of nodes.
class FacilityTreeTest : public FacDocTest
{
protected:
    // Counts notifications and keeps the flags of the last one.
    struct TObserver
    {
        // Both fields are read after the call under test. The count shows whether a notification
        // came at all, the flags only what the latest one carried, since each call overwrites
        // them.
        int nCalls = 0;
        TFacUFlags nFlags;
        void OnChange(TSimpleNotifier* s)
        {
            ++nCalls;
            // The cast holds only while the observer is attached to a facility. The flags are
            // copied during the call, so a test sees them as they stood at the notification.
            nFlags = static_cast<TFacility*>(s)->m_nU;
        }
    };

    // Names of a level, comma-separated.
    template <class TNode> static QString Names(const TFacOwnList<TNode>& l)
    {
        // Keeps the list's own order and does not descend, so an expected string checks the
        // sorting of exactly one level.
        QStringList a;
        for (TNode* p : l)
            a << p->m_sName;
        return a.join(QLatin1Char(','));
    }

    template <class TNode> static QStringList Paths(const TFacOwnList<TNode>& l)
    {
        // Collects the nodes of all depths. The callback returns true throughout because false
        // would cut the walk short.
        QStringList a;
        TNode::EnumAll(l, [&](TNode* p) {
            a << p->GetPath();
            return true;
        });
        // Sorting removes the influence of sibling order, so a tree read back from the database
        // can be compared with the one in memory.
        a.sort();
        return a;
    }

    // Every node is reached once from the top, its parent pointer matches the list that holds it, and no
    // node is its own ancestor.
    template <class TNode> static void ExpectSoundTree(const TFacOwnList<TNode>& aTop, int nExpected)
    {
        std::set<const TNode*> seen;
        // A std::function is used because the lambda has to call itself by name. The parent is
        // passed down from the list being walked, independently of the pointer stored in the node.
        std::function<void(const TFacOwnList<TNode>&, const TNode*)> walk = [&](const TFacOwnList<TNode>& l,
                                                                                const TNode* pParent) {
            for (TNode* p : l) {
                // The insertion reports false when the node is already in the set, which means
                // that two lists hold it or one list holds it twice.
                EXPECT_TRUE(seen.insert(p).second) << "reached twice: " << p->m_sName.toStdString();
                EXPECT_EQ(p->m_pParent, pParent);
                EXPECT_FALSE(p->IsChildOf(p));
                walk(TNode::ChildrenOf(p), p);
            }
        };
        walk(aTop, nullptr);
        // The walk sees only what hangs from the top. A group of nodes that were cut off, or that
        // point at each other in a ring, would pass every check above and show up only as too
        // small a count.
        EXPECT_EQ(static_cast<int>(seen.size()), nExpected);
    }
};

TEST_F(FacilityTreeTest, MovingBelowOwnChildLiftsTheChildFirst)
{
    TFacility& f = NewFacility();
    TArea* pRoot = f.NewArea(QStringLiteral("Root"), QString(), false, nullptr, -1);
    TArea* a = pRoot->NewArea(QStringLiteral("A"), QString(), false, -1);
    TArea* b = a->NewArea(QStringLiteral("B"), QString(), false, -1);
    TArea* c = b->NewArea(QStringLiteral("C"), QString(), false, -1);

    // A is sent below its own child. B first takes a place under Root, then A is appended to B
    // behind C, so Root\A\B\C becomes Root\B with the children C and A.
    EXPECT_TRUE(a->SetProperties(QStringLiteral("A"), b, QString()));
    EXPECT_EQ(b->m_pParent, pRoot);
    EXPECT_EQ(a->m_pParent, b);
    EXPECT_EQ(c->m_pParent, b);
    EXPECT_EQ(a->GetPath(), QStringLiteral("Root\\B\\A"));
    EXPECT_EQ(Names(b->m_oAreas), QStringLiteral("C,A"));
    ExpectSoundTree(f.m_oAreas, 4);

    // Moving to the top and back under a grandchild.
    EXPECT_TRUE(pRoot->SetProperties(QStringLiteral("Root"), a, QString()));
    // Root was sent below A, which sat two levels under it. A rises to the top and Root goes below
    // it with B and C still attached, so the four nodes now form the chain A\Root\B\C.
    ExpectSoundTree(f.m_oAreas, 4);
    EXPECT_EQ(a->m_pParent, nullptr);
    EXPECT_EQ(pRoot->m_pParent, a);
}

TEST_F(FacilityTreeTest, ANodeNeverBecomesItsOwnParent)
{
    TFacility& f = NewFacility();
    TDepartment* d = f.NewDepartment(QStringLiteral("D"), QStringLiteral("x"), false, nullptr, nullptr, -1);
    TDepartment* e = d->NewDepartment(QStringLiteral("E"), QString(), false, nullptr, -1);
    // The call also asks for a new name and description. The checks below show that the refusal
    // comes before either is taken over, so the node is not left half changed.
    EXPECT_THROW(d->SetProperties(QStringLiteral("D2"), d, nullptr, QStringLiteral("y")), Exception);
    EXPECT_EQ(d->m_sName, QStringLiteral("D"));
    EXPECT_EQ(d->m_sDescription, QStringLiteral("x"));
    EXPECT_EQ(d->m_pParent, nullptr);
    // The exception must leave no update bracket open, in the facility or in the document. Work
    // put off until the outermost bracket closes, such as sorting, would otherwise not run any
    // more.
    EXPECT_EQ(f.m_nUpdate, 0);
    EXPECT_EQ(m_oDoc->UpdateCount(), 0);
    ExpectSoundTree(f.m_oDeps, 2);

    TFacility other;
    TAccessRight* r = f.NewAccessRight(QStringLiteral("R"), QString(), false, nullptr, -1);
    TAccessRight* rOther = other.NewAccessRight(QStringLiteral("O"), QString(), false, nullptr, -1);
    // A parent from another facility is refused in the same way as the node itself, because a tree
    // may not span two facilities.
    EXPECT_THROW(r->SetProperties(QStringLiteral("R"), rOther, QString()), Exception);
    EXPECT_EQ(r->m_pParent, nullptr);
    // The refused move of D must also leave its child in place.
    EXPECT_EQ(e->m_pParent, d);
}

// Whatever parents the callers ask for, in any order, the tree stays a tree: with the database closed and
// with it open (where every move is written and a reload must give the same tree).
TEST_F(FacilityTreeTest, RandomMovesKeepATreeInMemoryAndInTheDatabase)
{
    for (bool fDb : {false, true}) {
        // The database is opened only for the second round, so the first one runs the same kind of
        // moves purely in memory.
        if (fDb)
            OpenDb();
        TFacility& f = NewFacility();
        std::vector<TAccessRight*> a;
        // Node i draws its parent from nodes 0 to i-1, which exist already, and node 0 goes to the
        // top. The names n0 to n11 are unique, so a path identifies one node.
        for (int i = 0; i < 12; ++i)
            a.push_back(f.NewAccessRight(QStringLiteral("n%1").arg(i), QString(), false,
                                         i ? a[QRandomGenerator::global()->bounded(i)] : nullptr, -1));
        // Fixed seeds, a different one for each round, give the same sequence of requested moves
        // on every run.
        QRandomGenerator rnd(fDb ? 7 : 11);
        for (int n = 0; n < 400; ++n) {
            TAccessRight* p = a[rnd.bounded(12)];
            // Thirteen outcomes for twelve nodes: 0 to 11 pick a node as the parent, and 12 stands
            // for the top level.
            const int nParent = rnd.bounded(13);
            TAccessRight* pParent = nParent == 12 ? nullptr : a[nParent];
            // The draw may name the node itself, the one request that has to be refused. Every
            // other parent must be accepted, even a descendant of the node.
            if (pParent == p)
                EXPECT_THROW(p->SetProperties(p->m_sName, pParent, QString()), Exception);
            else
                p->SetProperties(p->m_sName, pParent, QString());
        }
        // None of the 400 moves may lose or duplicate a node, so the twelve created ones must all
        // still be reachable.
        ExpectSoundTree(f.m_oARs, 12);
        if (fDb) {
            // The stored rows give the same tree (siblings come back in row order).
            TFacility g;
            // The empty facility takes over the record id of f so that the rows stored for f are
            // loaded into it.
            g.m_nDbRecId = f.m_nDbRecId;
            TDbFacRows::GetARs(m_oDoc->Db(), g, {});
            EXPECT_EQ(Paths(g.m_oARs), Paths(f.m_oARs));
        }
    }
}

TEST_F(FacilityTreeTest, PathsSkipEmptySegmentsAndCompareExactly)
{
    TFacility& f = NewFacility();
    TArea* b = f.NewArea(QStringLiteral("Building"), QString(), false, nullptr, -1);
    TArea* fl = b->NewArea(QStringLiteral("Floor 2"), QString(), false, -1);
    TArea* r = fl->NewArea(QStringLiteral("Room 5"), QString(), false, -1);
    EXPECT_EQ(b->GetPath(), QStringLiteral("Building"));
    EXPECT_EQ(r->GetPath(), QStringLiteral("Building\\Floor 2\\Room 5"));
    // Leading, doubled and trailing separators produce empty segments, which the search ignores,
    // so all four spellings lead to the same room.
    for (const char* s : {"Building\\Floor 2\\Room 5", "\\Building\\Floor 2\\Room 5", "Building\\\\Floor 2\\Room 5\\",
                          "\\\\Building\\Floor 2\\\\Room 5\\\\"}) {
        TArea* p = nullptr;
        EXPECT_TRUE(f.FindAreaByPath(QString::fromUtf8(s), p)) << s;
        EXPECT_EQ(p, r) << s;
    }
    // The variable starts out pointing at a room to show that the search resets it. A path made
    // only of separators counts as found but yields no area.
    TArea* p = r;
    EXPECT_TRUE(f.FindAreaByPath(QStringLiteral("\\\\"), p));
    EXPECT_EQ(p, nullptr);
    // The comparison is case-sensitive, so "floor 2" does not match "Floor 2". The search fails
    // but leaves p at the last segment that did match, the building.
    EXPECT_FALSE(f.FindAreaByPath(QStringLiteral("Building\\floor 2"), p));
    EXPECT_EQ(p, b);

    // With true as the second argument the missing levels are created, here three of them. The
    // same call again must find them instead of creating more.
    TDepartment* d = f.GetDepartmentByPath(QStringLiteral("A\\B\\C"), true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetPath(), QStringLiteral("A\\B\\C"));
    EXPECT_EQ(f.GetDepartmentByPath(QStringLiteral("A\\B\\C"), true), d);
    // With false a missing segment gives null and nothing is created, which the count of three
    // below confirms.
    EXPECT_EQ(f.GetDepartmentByPath(QStringLiteral("A\\X"), false), nullptr);
    EXPECT_EQ(TDepartment::CountAll(f.m_oDeps), 3);
}

TEST_F(FacilityTreeTest, DeletesRepointReferrersToTheParent)
{
    TFacility& f = NewFacility();
    TAccessRight* rTop = f.NewAccessRight(QStringLiteral("Top"), QString(), false, nullptr, -1);
    TAccessRight* rMid = rTop->NewAccessRight(QStringLiteral("Mid"), QString(), false, -1);
    TAccessRight* rLow = rMid->NewAccessRight(QStringLiteral("Low"), QString(), false, -1);
    // The departments refer to the lowest and the middle right and the last one to none, so one
    // deletion has to re-point users both of the deleted right and of its child.
    TDepartment* dTop = f.NewDepartment(QStringLiteral("Top"), QString(), false, nullptr, rLow, -1);
    TDepartment* dMid = dTop->NewDepartment(QStringLiteral("Mid"), QString(), false, rMid, -1);
    TDepartment* dLow = dMid->NewDepartment(QStringLiteral("Low"), QString(), false, nullptr, -1);
    TEmployee* e1 = f.NewEmployee(QStringLiteral("A"), QString(), QString(), 0, nullptr, dLow, rLow, false, QString(),
                                  QString(), QString(), QString());
    TEmployee* e2 = f.NewEmployee(QStringLiteral("B"), QString(), QString(), 0, nullptr, dMid, nullptr, false,
                                  QString(), QString(), QString(), QString());
    TFacKey* k = f.NewKey(TKeyNum(1), false, TKeyType::ktSimple, e1, rMid, false, QString(), 0, -1);
    // The count covers only employees directly in the department. B is in Mid, while A, who is in
    // Low below it, is not counted here.
    EXPECT_EQ(dMid->m_nEmployees, 1);

    // Deleting the middle right moves everything that used it or its child to the top right.
    rTop->DeleteAccessRight(0);
    // This department used Low, whose own parent Mid is deleted along with it. It must end at Top,
    // the nearest right that survives, and not at the vanished Mid.
    EXPECT_EQ(dTop->m_pAccessRight, rTop);
    EXPECT_EQ(dMid->m_pAccessRight, rTop);
    EXPECT_EQ(e1->m_pAccessRight, rTop);
    EXPECT_EQ(k->m_pAccessRight, rTop);
    EXPECT_EQ(TAccessRight::CountAll(f.m_oARs), 1);

    // Deleting a department moves the employees of its subtree to its parent and counts them there.
    dTop->DeleteDepartment(0);
    EXPECT_EQ(e1->m_pDepartment, dTop);
    EXPECT_EQ(e2->m_pDepartment, dTop);
    EXPECT_EQ(dTop->m_nEmployees, 2);
    // The department deleted here has no parent, so its employees are left without a department.
    f.DeleteDepartment(0);
    EXPECT_EQ(e1->m_pDepartment, nullptr);
    EXPECT_TRUE(f.m_oDeps.IsEmpty());

    // A top-level right leaves its users without one.
    f.DeleteAccessRight(0);
    EXPECT_EQ(k->m_pAccessRight, nullptr);
    EXPECT_EQ(e1->m_pAccessRight, nullptr);
}

TEST_F(FacilityTreeTest, DeletingAnAreaMovesControllersOfItsSubtreeToItsParentPerRole)
{
    TFacility& f = NewFacility();
    TArea* a = f.NewArea(QStringLiteral("A"), QString(), false, nullptr, -1);
    TArea* b = a->NewArea(QStringLiteral("B"), QString(), false, -1);
    TArea* c = b->NewArea(QStringLiteral("C"), QString(), false, -1);
    TArea* other = f.NewArea(QStringLiteral("Other"), QString(), false, nullptr, -1);
    TCtrInfo* p1 = AddCtr(1);
    TCtrInfo* p2 = AddCtr(2);
    // Each controller refers to two areas, one per role, and only one of the two lies in the
    // branch to be deleted. The other reference must stay as it is.
    p1->SetAreas(c, other, false);
    p2->SetAreas(other, b, false);
    EXPECT_EQ(c->m_nControllers, 1);
    // Removes B together with C. The references to either of them move up to A, separately for
    // each role.
    a->DeleteArea(0);
    EXPECT_EQ(p1->m_pInArea, a);
    EXPECT_EQ(p1->m_pOutArea, other);
    EXPECT_EQ(p2->m_pInArea, other);
    EXPECT_EQ(p2->m_pOutArea, a);
    // A is now the in area of one controller and the out area of the other, and both uses count.
    EXPECT_EQ(a->m_nControllers, 2);
    f.DeleteArea(0);
    EXPECT_EQ(p1->m_pInArea, nullptr);
    EXPECT_EQ(p2->m_pOutArea, nullptr);
    // A is gone with its whole branch, so only Other is left.
    EXPECT_EQ(f.CalcAreaTotalCount(), 1);
}

TEST_F(FacilityTreeTest, SortColumnsAndResortWhenTheOutermostBracketCloses)
{
    TFacility& f = NewFacility();
    TObserver obs;
    f.AddNotifyHandler<&TObserver::OnChange>(&obs);

    // A bracket without a flag still notifies.
    f.BeginUpdate();
    f.EndUpdate();
    EXPECT_EQ(obs.nCalls, 1);
    EXPECT_TRUE(obs.nFlags.IsEmpty());

    // The sign of the sort value is the direction and its size the column. Changing the column
    // keeps the sign, so -1 with column 3 becomes -3.
    f.SetAreaSort(-1);
    f.SetAreaSortCol(3);
    EXPECT_EQ(f.AreaSort(), -3);
    f.SetAreaSort(2);
    f.SetAreaSortCol(3);
    EXPECT_EQ(f.AreaSort(), 3);
    // Zero means unsorted and has no direction to keep, so choosing a column from there gives the
    // ascending order, 3.
    f.SetAreaSort(0);
    f.SetAreaSortCol(3);
    EXPECT_EQ(f.AreaSort(), 3);
    const int nCalls = obs.nCalls;
    // Setting the value that is already in force must not notify, so the call count stays the
    // same.
    f.SetAreaSort(3);
    EXPECT_EQ(obs.nCalls, nCalls);

    // The names mix upper and lower case on purpose. Ignoring case, the descending order is C,b,a,
    // while comparing by character code would put C last.
    TDepartment* pB = f.NewDepartment(QStringLiteral("b"), QStringLiteral("2"), false, nullptr, nullptr, -1);
    f.NewDepartment(QStringLiteral("C"), QStringLiteral("1"), false, nullptr, nullptr, -1);
    TDepartment* pA = f.NewDepartment(QStringLiteral("a"), QStringLiteral("3"), false, nullptr, nullptr, -1);
    for (const char* s : {"y", "X", "z"})
        pB->NewDepartment(QString::fromUtf8(s), QString(), false, nullptr, -1);
    // No sort is set for departments yet, so they stand in the order in which they were appended.
    EXPECT_EQ(Names(f.m_oDeps), QStringLiteral("b,C,a"));
    f.SetDepSort(-1);
    EXPECT_EQ(Names(f.m_oDeps), QStringLiteral("C,b,a"));
    // The sort applies to the children as well, not only to the top level.
    EXPECT_EQ(Names(pB->m_oDeps), QStringLiteral("z,y,X"));
    EXPECT_TRUE(obs.nFlags.Contains(TFacUFlag::facufDepList));

    // Renaming re-sorts by name; a description change does not.
    pA->SetProperties(QStringLiteral("d"), nullptr, nullptr, QStringLiteral("3"));
    EXPECT_EQ(Names(f.m_oDeps), QStringLiteral("d,C,b"));
    // Column 4 sorts by description, 1, 2 and 3 for C, b and d. The rename that follows therefore
    // moves nothing, while the new description "0" brings its department to the front.
    f.SetDepSort(4);
    EXPECT_EQ(Names(f.m_oDeps), QStringLiteral("C,b,d"));
    pA->SetProperties(QStringLiteral("a"), nullptr, nullptr, QStringLiteral("3"));
    EXPECT_EQ(Names(f.m_oDeps), QStringLiteral("C,b,a"));
    pA->SetDescription(QStringLiteral("0"));
    EXPECT_EQ(Names(f.m_oDeps), QStringLiteral("a,C,b"));

    // Setting 0 keeps the order and raises no flag.
    f.SetDepSort(0);
    EXPECT_EQ(Names(f.m_oDeps), QStringLiteral("a,C,b"));
    EXPECT_TRUE(obs.nFlags.IsEmpty());
    // The observer is a local variable, so it is detached before it goes out of scope and the
    // facility is left with no pointer to it.
    f.RemoveNotifyHandler(&obs);
}

TEST_F(FacilityTreeTest, EmployeesWithoutADepartmentStayLastInBothDirections)
{
    TFacility& f = NewFacility();
    TDepartment* a = f.NewDepartment(QStringLiteral("A"), QString(), false, nullptr, nullptr, -1);
    TDepartment* b = f.NewDepartment(QStringLiteral("B"), QString(), false, nullptr, nullptr, -1);
    // The cast gives the first pair a department pointer as its second type. A bare nullptr would
    // make it a pair of another type, which could not hold b or a.
    for (auto [s, d] : {std::pair{"1", (TDepartment*)nullptr}, {"2", b}, {"3", a}, {"4", nullptr}, {"5", a}})
        f.NewEmployee(QString::fromUtf8(s), QString(), QString(), 0, nullptr, d, nullptr, false, QString(), QString(),
                      QString(), QString());
    auto order = [&] {
        QString s;
        for (TEmployee* e : f.m_oEmps)
            s += e->FirstName();
        return s;
    };
    f.SetEmpSort(static_cast<int>(TFacEmpColumnId::feciDepartment));
    // A holds 3 and 5, B holds 2, and 1 and 4 have no department, which gives 35214. Employees of
    // the same department keep their relative order.
    EXPECT_EQ(order(), QStringLiteral("35214"));
    f.SetEmpSort(-static_cast<int>(TFacEmpColumnId::feciDepartment));
    // Only the departments swap places, so 2 comes before 3 and 5. Simply reversing the list would
    // have put 4 and 1 at the front.
    EXPECT_EQ(order(), QStringLiteral("23514"));
}

TEST_F(FacilityTreeTest, RemovingFlaggedNodesTakesTheirSubtrees)
{
    TFacility& f = NewFacility();
    TAccessRight* a = f.NewAccessRight(QStringLiteral("A"), QString(), false, nullptr, -1);
    TAccessRight* b = a->NewAccessRight(QStringLiteral("B"), QString(), false, -1);
    b->NewAccessRight(QStringLiteral("B1"), QString(), false, -1);
    TAccessRight* c = a->NewAccessRight(QStringLiteral("C"), QString(), false, -1);
    TAccessRight* c1 = c->NewAccessRight(QStringLiteral("C1"), QString(), false, -1);
    c1->NewAccessRight(QStringLiteral("C11"), QString(), false, -1);
    c->NewAccessRight(QStringLiteral("C2"), QString(), false, -1);
    // B is flagged directly below A, and C1 one level deeper below the unflagged C, so the removal
    // has to keep searching inside nodes that stay.
    b->SetStateBit(1, true);
    c1->SetStateBit(1, true);
    // No node carries flag 8, so all seven must remain.
    a->RemoveAccessRightsWFlag(8);
    EXPECT_EQ(TAccessRight::CountAll(f.m_oARs), 7);
    // B goes with B1, and C1 goes with C11. That takes four of the seven nodes and leaves A, C and
    // C2.
    a->RemoveAccessRightsWFlag(1);
    EXPECT_EQ(Paths(f.m_oARs), QStringList({QStringLiteral("A"), QStringLiteral("A\\C"), QStringLiteral("A\\C\\C2")}));

    // A new node below a node of another facility is refused.
    TFacility other;
    EXPECT_THROW(other.NewAccessRight(QStringLiteral("X"), QString(), false, a, -1), Exception);
    EXPECT_EQ(TAccessRight::CountAll(f.m_oARs), 3);
}

TEST_F(FacilityTreeTest, StoredAreasAreInTheDocumentsAreaMapUntilDeleted)
{
    TFacility& f0 = NewFacility();
    TArea* pClosed = f0.NewArea(QStringLiteral("closed"), QString(), false, nullptr, -1);
    // While no database is open an area gets no record id. The map is keyed by that id, so the
    // area cannot be entered in it.
    EXPECT_EQ(pClosed->m_nDbRecId, 0);
    EXPECT_TRUE(m_oDoc->m_oAreaMap.isEmpty());
    OpenDb();
    TFacility& f = NewFacility();
    TArea* a = f.NewArea(QStringLiteral("A"), QString(), false, nullptr, -1);
    TArea* b = a->NewArea(QStringLiteral("B"), QString(), false, -1);
    TArea* c = b->NewArea(QStringLiteral("C"), QString(), false, -1);
    TArea* d = f.NewArea(QStringLiteral("D"), QString(), false, nullptr, -1);
    EXPECT_EQ(m_oDoc->m_oAreaMap.size(), 4);
    EXPECT_EQ(m_oDoc->m_oAreaMap.value(c->m_nDbRecId), c);
    // Deletes B and, with it, C. Both must leave the map too, or it would keep pointers to deleted
    // areas; A and D stay.
    a->DeleteArea(0);
    EXPECT_EQ(m_oDoc->m_oAreaMap.size(), 2);
    EXPECT_EQ(m_oDoc->m_oAreaMap.value(d->m_nDbRecId), d);
    EXPECT_EQ(m_oDoc->m_oAreaMap.value(a->m_nDbRecId), a);
}

TEST_F(FacilityTreeTest, CollapseAndExpand)
{
    TFacility& f = NewFacility();
    TArea* a = f.NewArea(QStringLiteral("A"), QString(), true, nullptr, -1);
    TArea* b = a->NewArea(QStringLiteral("B"), QString(), true, -1);
    TArea* c = b->NewArea(QStringLiteral("C"), QString(), true, -1);
    // The area was created collapsed, so the call changes nothing and reports that with false.
    EXPECT_FALSE(a->SetCollapseFlag(true));
    // Opens the way down to C by expanding A and B. C itself keeps its state.
    c->ExpandParents();
    EXPECT_FALSE(a->m_fCollapsed);
    EXPECT_FALSE(b->m_fCollapsed);
    EXPECT_TRUE(c->m_fCollapsed);
    f.SetAllAreaCollapseFlag(true);
    b->SetSelected(true);
    // Works in the other direction: the selected B and the C below it are expanded, while A above
    // them stays collapsed.
    f.ExpandBranchSelArea();
    EXPECT_TRUE(a->m_fCollapsed);
    EXPECT_FALSE(b->m_fCollapsed);
    EXPECT_FALSE(c->m_fCollapsed);
}

TEST_F(FacilityTreeTest, AWalkStoppedAtANodeSkipsItsSubtreeAndItsLaterSiblings)
{
    TFacility& f = NewFacility();
    TArea* a = f.NewArea(QStringLiteral("A"), QString(), false, nullptr, -1);
    TArea* a1 = a->NewArea(QStringLiteral("A1"), QString(), false, -1);
    a1->NewArea(QStringLiteral("A11"), QString(), false, -1);
    a->NewArea(QStringLiteral("A2"), QString(), false, -1);
    TArea* b = f.NewArea(QStringLiteral("B"), QString(), false, nullptr, -1);
    b->NewArea(QStringLiteral("B1"), QString(), false, -1);
    QStringList aAll, aStopped;
    f._EnumAllAreas(f.m_oAreas, [&](TArea* p) {
        aAll << p->m_sName;
        return true;
    });
    EXPECT_EQ(aAll.join(QLatin1Char(',')), QStringLiteral("A,A1,A11,A2,B,B1"));
    f._EnumAllAreas(f.m_oAreas, [&](TArea* p) {
        aStopped << p->m_sName;
        // Returning false at A1 ends the walk of that level, so A11 and A2 are not visited. The
        // level above goes on regardless and reaches B and B1.
        return p != a1;
    });
    EXPECT_EQ(aStopped.join(QLatin1Char(',')), QStringLiteral("A,A1,B,B1"));
    EXPECT_EQ(f.CalcAreaTotalCount(), 6);
}

} // namespace
