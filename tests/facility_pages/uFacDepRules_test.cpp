// The departments table's rows and the department dialog's rules on a real database document, without
// a window: the tree's rows under a search, collapsed branches and every depth with their connectors,
// the employee counts and the employees a count selects, the access right's path, the base list,
// several departments edited at once, and what applying writes (replacements, a namesake that holds the
// edited department).

#include "FacDepTestUtil.h"
#include "FacTreeRulesTestUtil.h"

#include "facility_pages/uFacDepDlgData.h"
#include "facility_pages/uFacDepViewData.h"
#include "facility_pages/uFacDepartmentsPg.h"

namespace {

using DepCol = TFacDepColumnId;
using K = TTreeLineKind;
using DepParam = TFacDepDlgData::TParamId;
using R = TFacDepDlgData::TApplyResult;

// Checks the departments table's view data and the dialog's value object by calling them directly
// and reading the model back. The fixture opens the document and fills it before a test starts. A
// test then builds its own tree in the site facility, marks departments as selected or gives them
// values, and only after that rebuilds the table or opens the dialog data, because both show the
// model as it was at that moment. Applied changes are compared on the department objects
// themselves. Expected rows and base lists are compared as plain texts, so a failure prints the
// whole picture.
class FacDepRulesTest : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        // The document has to be open before MakeFacDepDoc gets it to fill, and m_pDoc is usable
        // only after the base SetUp has run.
        m_pDoc->Open(true);
        m_oDoc = MakeFacDepDoc(*m_pDoc);
    }
    TFacility& Site() const { return *m_oDoc.m_pSite; }
    static QStringList Rows(TFacDepViewData& AData) { return FacTreeRowTexts(AData); }
    // AButton follows the branch: 1 for a department with its children shown, 0 for a collapsed
    // one, -1 for one without a button. A row under a search is described in the same way.
    static QString Row(int ALevel, const char* AName, int AButton, K AKind)
    {
        return FacTreeRowText(ALevel, QLatin1String(AName), AButton, AKind);
    }
    TFacDepViewData& Table(TFacility& AFac) { return m_oTables.Table(AFac); }
    static QStringList BaseTexts(const std::vector<TFacDepDlgData::TBaseItem>& AItems) { return FacTreeBaseTexts(AItems); }
    // Stands in for the question asked before a replacement. Pass VAsked to collect the question
    // texts, which lets a test prove that no question came up as well as which one did.
    static TFacDepDlgData::TConfirmReplace Answer(bool AYes, QStringList* VAsked = nullptr)
    {
        return FacTreeAnswer(AYes, VAsked);
    }

    TFacDepDoc m_oDoc;
    TFacTreeTables<TFacDepViewData> m_oTables;
};

// ---- the tree table ----

TEST_F(FacDepRulesTest, RowsUnderSearchesCollapsedBranchesAndEveryDepth)
{
    struct TCase
    {
        const char* sWhat;
        // An entry names the parent by its own name, not by its path: "Mid/Deep team" goes under
        // the Mid made by "Top/Mid". A parent therefore has to be listed before its children, and
        // names must be unique within one case.
        QStringList aTree;
        QString sCollapsed;
        // With fdciUndef the search text still finds departments by name, as "team" finds "Deep
        // team". A named column confines the search to that column's text.
        DepCol nSearchCol;
        QString sSearch;
        QStringList aRows;
    };
    const TCase cases[] = {
        {"the last child of the first of two top departments is drawn as last",
         {"A", "A/A1", "A/A2", "B", "B/B1"},
         {},
         DepCol::fdciUndef,
         {},
         {Row(0, "A", 1, K::tlkFirst), Row(1, "A1", -1, K::tlkMid), Row(1, "A2", -1, K::tlkLast),
          Row(0, "B", 1, K::tlkLast), Row(1, "B1", -1, K::tlkLast)}},
        {"a match three levels down shows with both ancestors that do not match",
         {"Top", "Top/Mid", "Mid/Deep team", "Other"},
         {},
         DepCol::fdciUndef,
         "team",
         {Row(0, "Top", 1, K::tlkSingle), Row(1, "Mid", 1, K::tlkLast), Row(2, "Deep team", -1, K::tlkLast)}},
        {"a collapsed department with a match below shows its expand button, the match hidden",
         {"Top", "Top/Mid", "Mid/Deep team"},
         "Mid",
         DepCol::fdciUndef,
         "team",
         {Row(0, "Top", 1, K::tlkSingle), Row(1, "Mid", 0, K::tlkLast)}},
        {"every depth the model holds gets its row, seven levels down",
         {"L0", "L0/L1", "L1/L2", "L2/L3", "L3/L4", "L4/L5", "L5/L6", "L6/L7"},
         {},
         DepCol::fdciUndef,
         "L7",
         {Row(0, "L0", 1, K::tlkSingle), Row(1, "L1", 1, K::tlkLast), Row(2, "L2", 1, K::tlkLast),
          Row(3, "L3", 1, K::tlkLast), Row(4, "L4", 1, K::tlkLast), Row(5, "L5", 1, K::tlkLast),
          Row(6, "L6", 1, K::tlkLast), Row(7, "L7", -1, K::tlkLast)}},
        {"the access-right column searches the right's whole path",
         {"Top", "Top/Night desk", "Other"},
         {},
         DepCol::fdciAccessRight,
         "staff\\night",
         {Row(0, "Top", 1, K::tlkSingle), Row(1, "Night desk", -1, K::tlkLast)}},
        {"a department without an access right never matches in that column",
         {"Top", "Other"},
         {},
         DepCol::fdciAccessRight,
         "o",
         {}},
        {"the description is searched whole, past its first line",
         {"Top", "Other"},
         {},
         DepCol::fdciDescription,
         "second",
         {Row(0, "Top", -1, K::tlkSingle)}},
    };
    TFacDepViewData& data = Table(Site());
    for (const TCase& c : cases) {
        // The cases reuse names such as "Top", so each starts from an empty list. The pointers in
        // made belong to the tree of the current case only.
        Site().ClearDepartments();
        const auto made = MakeDepTree(Site(), c.aTree);
        // The first department of every case gets this two-line description. It also sharpens the
        // case that searches "o" in the access-right column: "Top", "Other" and "second" all
        // contain an "o", yet no row may appear.
        made.at(c.aTree.front())->SetDescription(QStringLiteral("first\rsecond"));
        // Only one case has this department, and at() would throw in the others. Its right's path
        // is "Staff\Night shift", so "staff\night" matches across the separator and regardless of
        // case, while Top shows merely as the ancestor.
        if (made.count(QStringLiteral("Night desk")) != 0)
            made.at(QStringLiteral("Night desk"))->SetProperties(QStringLiteral("Night desk"),
                                                                 made.at(QStringLiteral("Top")), m_oDoc.m_pNight,
                                                                 QString());
        if (!c.sCollapsed.isEmpty())
            made.at(c.sCollapsed)->SetCollapseFlag(true);
        // Column, text and collapse flag are all set before UpdateAllView, which builds the rows
        // that are compared next.
        data.SetSearchColId(c.nSearchCol);
        data.SetSearchText(c.sSearch);
        data.UpdateAllView();
        EXPECT_EQ(Rows(data), c.aRows) << c.sWhat;
    }
}

TEST_F(FacDepRulesTest, CellsShowTheEmployeeCountTheRightsPathAndTheDescriptionsFirstLine)
{
    const auto made = MakeDepTree(Site(), {"Office", "Office/Night desk"});
    TDepartment* office = made.at(QStringLiteral("Office"));
    TDepartment* desk = made.at(QStringLiteral("Night desk"));
    desk->SetProperties(desk->m_sName, office, m_oDoc.m_pNight, QStringLiteral("Reception\rafter 22:00"));
    // Employees 0 and 2 go to the desk and employee 1 to the office. The office must then show 1
    // and not 3, although the desk lies below it.
    m_oDoc.m_aSiteEmps[0]->SetDepartment(desk, true);
    m_oDoc.m_aSiteEmps[2]->SetDepartment(desk, true);
    m_oDoc.m_aSiteEmps[1]->SetDepartment(office, true);
    TFacDepViewData& data = Table(Site());
    ASSERT_EQ(data.GetCount(), 2);
    // Reads the item anew on each call, so the same lambda gives the new text after the table is
    // rebuilt further down.
    const auto cell = [&](int ARow, DepCol ACol) { return data.Item(ARow).m_aText[size_t(ACol)]; };
    EXPECT_EQ(cell(0, DepCol::fdciNoE), QStringLiteral("1")) << "only the employees of the department itself";
    EXPECT_EQ(cell(1, DepCol::fdciNoE), QStringLiteral("2"));
    EXPECT_EQ(cell(0, DepCol::fdciAccessRight), QString());
    EXPECT_EQ(cell(1, DepCol::fdciAccessRight), QStringLiteral("Staff\\Night shift"));
    EXPECT_EQ(cell(1, DepCol::fdciDescription), QStringLiteral("Reception"));
    // Image 0 marks a description that goes on after its first line; -1 means no image. The cell
    // text alone would not tell the reader that "after 22:00" exists.
    EXPECT_EQ(data.Item(1).m_aImg[size_t(DepCol::fdciDescription)], 0) << "the comment image of a second line";
    EXPECT_EQ(data.Item(0).m_aImg[size_t(DepCol::fdciDescription)], -1);
    EXPECT_EQ(data.FindItemByDepId(desk->m_nDbRecId), 1);

    // A count selects exactly the department's employees; none clears every selection.
    m_oDoc.m_aSiteEmps[1]->SetSelected(true);
    // Employee 1 was selected beforehand and belongs to the office, so the call has to clear that
    // selection as well as set the desk's two. It returns the first employee it selected, or null
    // for a department with none.
    EXPECT_EQ(SelectDepEmployees(Site(), *desk), m_oDoc.m_aSiteEmps[0]);
    QStringList selected;
    for (const TEmployee* p : Site().m_oEmps)
        if (p->Selected())
            selected << p->FirstName();
    EXPECT_EQ(selected, (QStringList{QStringLiteral("Anna"), QStringLiteral("Carl")}));
    TDepartment* empty = Site().NewDepartment(QStringLiteral("Empty"), QString(), false, nullptr, nullptr, -1);
    EXPECT_EQ(SelectDepEmployees(Site(), *empty), nullptr);
    for (const TEmployee* p : Site().m_oEmps)
        EXPECT_FALSE(p->Selected()) << p->FirstName().toStdString();
    // The facility is passed in, so the same function works on the branch, where Sales has a
    // single employee.
    EXPECT_EQ(SelectDepEmployees(*m_oDoc.m_pBranch, *m_oDoc.m_pSales), m_oDoc.m_pBranchEmp);

    // Renaming the right changes the path the table shows once rebuilt.
    m_oDoc.m_pStaff->SetProperties(QStringLiteral("Crew"), nullptr, QString());
    // Only the parent right was renamed; the department and its own right were not touched. The
    // path is put together from the parents' names when the rows are built, so the rebuild is what
    // brings "Crew" into the cell.
    data.UpdateAllView();
    EXPECT_EQ(cell(1, DepCol::fdciAccessRight), QStringLiteral("Crew\\Night shift"));
}

// ---- the dialog's values and applying ----

TEST_F(FacDepRulesTest, NoDepartmentIsOfferedAsItsOwnBaseNorBelowItself)
{
    // "a" is made before "Z" but listed after it, because ordinal order puts capital letters
    // first: Z is 0x5A and a is 0x61. Sorting that ignores case would turn the two round.
    const auto made = MakeDepTree(Site(), {"a", "Z", "a/a1", "a1/a1x", "Z/z1"});
    struct TCase
    {
        const char* sWhat;
        // Creating ignores the selection: the first case has a1 selected and still offers it with
        // its branch, since a department not yet made cannot end up below itself.
        bool fCreate;
        QStringList aSelected;
        QStringList aList;
    };
    const TCase cases[] = {
        {"create: every department, ordinal order, children after their parent",
         true,
         {"a1"},
         {"<None>", "Z", "Z > z1", "a", "a > a1", "a > a1 > a1x"}},
        {"one department: neither itself nor its branch", false, {"a1"}, {"<None>", "Z", "Z > z1", "a"}},
        {"a top department with its whole branch", false, {"a"}, {"<None>", "Z", "Z > z1"}},
        {"several departments", false, {"a1", "Z"}, {"<None>", "a"}},
    };
    for (const TCase& c : cases) {
        // Selections left from the previous case would shut out further branches. With a1 and Z
        // selected, a1x and z1 drop out too, which leaves "<None>" and "a".
        Site().SetAllDepSelectFlag(false);
        for (const QString& name : c.aSelected)
            made.at(name)->SetSelected(true);
        TFacDepDlgData data(Site(), c.fCreate);
        data.Open();
        EXPECT_EQ(BaseTexts(data.BaseList()), c.aList) << c.sWhat;
    }
}

TEST_F(FacDepRulesTest, TheAccessRightListIsIndentedAndSharedRightsShow)
{
    m_oDoc.m_pSite->NewAccessRight(QStringLiteral("Guests"), QString(), false, nullptr, -1);
    m_oDoc.m_pSite->NewAccessRight(QStringLiteral("Day shift"), QString(), false, m_oDoc.m_pStaff, -1);
    const auto made = MakeDepTree(Site(), {"One", "Two"});
    // SetProperties writes name, parent, right and description together, so the values that should
    // stay have to be passed again. Both departments get the same right here, which is what makes
    // it a shared value.
    for (auto& [name, p] : made) {
        p->SetProperties(name, nullptr, m_oDoc.m_pNight, QString());
        p->SetSelected(true);
    }
    TFacDepDlgData data(Site(), false);
    data.Open();
    EXPECT_EQ(data.AccessRightTexts(), (QStringList{QStringLiteral("<None>"), QStringLiteral("Guests"),
                                                     QStringLiteral("Staff"), QStringLiteral("   Day shift"),
                                                     QStringLiteral("   Night shift")}));
    EXPECT_TRUE(data.m_nParams.Contains(DepParam::piAccessRight));
    EXPECT_EQ(data.m_pAccessRight, m_oDoc.m_pNight);
    // Counted in the list above: 0 is "<None>", 1 Guests, 2 Staff, 3 Day shift, 4 Night shift.
    // Siblings are sorted, so Day shift precedes Night shift although it was made later.
    EXPECT_EQ(data.AccessRightIndex(), 4);

    made.at(QStringLiteral("Two"))->SetProperties(QStringLiteral("Two"), nullptr, nullptr, QString());
    // A fresh object is needed because the first one holds the values read when it was opened.
    // With one right set and one empty there is no common value, so the right is null and the
    // index falls on "<None>".
    TFacDepDlgData differing(Site(), false);
    differing.Open();
    EXPECT_FALSE(differing.m_nParams.Contains(DepParam::piAccessRight));
    EXPECT_EQ(differing.m_pAccessRight, nullptr);
    differing.AccessRightTexts();
    EXPECT_EQ(differing.AccessRightIndex(), 0);

    TFacDepDlgData create(Site(), true);
    create.Open();
    // Both departments are still selected, but in create mode their values do not count. The right
    // belongs to the values to be written from the start, with no tick needed.
    EXPECT_TRUE(create.m_nCurrParams.Contains(DepParam::piAccessRight));
    EXPECT_EQ(create.m_pAccessRight, nullptr) << "a new department starts without a right";
}

TEST_F(FacDepRulesTest, ThreeDepartmentsWithDifferentBasesKeepTheirNamesAndOwnValues)
{
    const auto made = MakeDepTree(Site(), {"P1", "P2", "P3", "P1/x", "P2/y", "P3/z", "New"});
    int n = 0;
    for (const char* name : {"x", "y", "z"}) {
        TDepartment* p = made.at(QLatin1String(name));
        // The right is picked before n grows and the description after it: x gets Staff and "desc
        // 1", y Night shift and "desc 2", z Night shift and "desc 3". No value is common to all
        // three.
        TAccessRight* pRight = n == 0 ? m_oDoc.m_pStaff : m_oDoc.m_pNight;
        ++n;
        p->SetProperties(p->m_sName, p->m_pParent, pRight, QStringLiteral("desc %1").arg(n));
        p->SetSelected(true);
    }
    TFacDepDlgData data(Site(), false);
    data.Open();
    EXPECT_EQ(data.m_nItemCount, 3);
    // m_nParams holds the properties whose value the selected departments share; m_nCurrParams,
    // used further down, holds those that applying writes.
    EXPECT_FALSE(data.m_nParams.Contains(DepParam::piName));
    EXPECT_FALSE(data.m_nParams.Contains(DepParam::piParent)) << "three different bases";
    EXPECT_FALSE(data.m_nParams.Contains(DepParam::piAccessRight));
    EXPECT_FALSE(data.m_nParams.Contains(DepParam::piDescription));
    EXPECT_EQ(data.m_pParentItem, nullptr);

    // Nothing ticked: a base chosen and a right chosen change nothing.
    const QStringList bases = BaseTexts(data.BaseList());
    data.BaseTexts();
    // ChooseBase takes a position in the base list. The edited x, y and z are left out, so the
    // list is "<None>", "New", "P1", "P2", "P3" and "New" is at 1.
    data.ChooseBase(int(bases.indexOf(QStringLiteral("New"))));
    data.AccessRightTexts();
    // Position 0 is "<None>". If the unticked right were written by mistake, all three departments
    // would lose theirs, which the checks below would show.
    data.ChooseAccessRight(0);
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
    n = 0;
    for (const char* name : {"x", "y", "z"}) {
        const TDepartment* p = made.at(QLatin1String(name));
        // The increment sits in this check, so the two checks after it use the same number: x goes
        // with P1 and "desc 1".
        EXPECT_EQ(p->m_pParent, made.at(QStringLiteral("P%1").arg(++n))) << name;
        EXPECT_EQ(p->m_pAccessRight, n == 1 ? m_oDoc.m_pStaff : m_oDoc.m_pNight) << name;
        EXPECT_EQ(p->m_sDescription, QStringLiteral("desc %1").arg(n)) << name;
    }

    // Base and right ticked: all three move and lose their right; the names stay.
    data.m_nCurrParams.Include(DepParam::piParent);
    // Including a property here is what ticking its box means. The base and right chosen earlier
    // are still held by the same object, so they take effect now. The name is set too but not
    // ticked, so "ignored" must not be written.
    data.m_nCurrParams.Include(DepParam::piAccessRight);
    data.m_sName = QStringLiteral("ignored");
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
    TDepartment* pNew = made.at(QStringLiteral("New"));
    ASSERT_EQ(pNew->m_oDeps.Count(), 3);
    n = 0;
    for (const char* name : {"x", "y", "z"}) {
        const TDepartment* p = made.at(QLatin1String(name));
        EXPECT_EQ(p->m_pParent, pNew) << name;
        EXPECT_EQ(p->m_sName, QLatin1String(name));
        EXPECT_EQ(p->m_pAccessRight, nullptr) << name;
        EXPECT_EQ(p->m_sDescription, QStringLiteral("desc %1").arg(++n)) << "untouched while not ticked";
    }
}

TEST_F(FacDepRulesTest, CreatingChecksTheNameReplacesANamesakeWithItsBranchAndLaterAppliesEditIt)
{
    const auto made = MakeDepTree(Site(), {"A", "A/B", "B/B child"});
    TDepartment* old = made.at(QStringLiteral("B"));
    // The employee sits two levels below A, in the branch that is about to be replaced, to show
    // where employees go when their department disappears.
    m_oDoc.m_aSiteEmps[0]->SetDepartment(made.at(QStringLiteral("B child")), true);
    TFacDepDlgData data(Site(), true);
    // The base is preset before Open, and Open must leave it alone.
    data.PresetParent(made.at(QStringLiteral("A")));
    data.Open();
    EXPECT_EQ(data.m_pParentItem, made.at(QStringLiteral("A"))) << "the preset base stays";
    struct TCase
    {
        QString sName;
        R nResult;
        QString sError;
    };
    const TCase refused[] = {
        {QString(), R::arEmptyName, QStringLiteral("The field must be filled in.")},
        {QStringLiteral("x\\y"), R::arBadName, QStringLiteral("Wrong name. The '\\' character is not allowed in the name.")},
        {QStringLiteral("\\"), R::arBadName, QStringLiteral("Wrong name. The '\\' character is not allowed in the name.")},
    };
    // The refused names are tried on one object in turn, so a refusal must leave it usable.
    // Answering Yes to everything shows that the refusal does not depend on a question.
    for (const TCase& c : refused) {
        data.m_sName = c.sName;
        EXPECT_EQ(data.Apply(Answer(true)), c.nResult) << c.sName.toStdString();
        EXPECT_EQ(data.ApplyErrorText(c.nResult), c.sError);
    }
    data.m_sName = QStringLiteral("B");
    QStringList asked;
    // A has a child B already, so creating another B under it asks first. After No the old object
    // itself must still be the only child of A.
    EXPECT_EQ(data.Apply(Answer(false, &asked)), R::arRefused);
    EXPECT_EQ(asked, QStringList{QStringLiteral("\"B\" is already in the list. Replace it?")});
    ASSERT_EQ(made.at(QStringLiteral("A"))->m_oDeps.Count(), 1);
    EXPECT_EQ(made.at(QStringLiteral("A"))->m_oDeps[0], old);

    data.m_sDescription = QStringLiteral("new one");
    data.AccessRightTexts();
    // The document's rights are "<None>", "Staff" and "   Night shift", so 1 chooses Staff.
    data.ChooseAccessRight(1);
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
    TDepartment* pA = made.at(QStringLiteral("A"));
    ASSERT_EQ(pA->m_oDeps.Count(), 1);
    TDepartment* pNew = pA->m_oDeps[0];
    EXPECT_EQ(pNew, data.m_pNewItem);
    EXPECT_EQ(pNew->m_sDescription, QStringLiteral("new one"));
    EXPECT_EQ(pNew->m_pAccessRight, m_oDoc.m_pStaff);
    EXPECT_TRUE(pNew->m_oDeps.IsEmpty()) << "the old B went with its child";
    EXPECT_TRUE(pNew->Selected());
    // B and its child are both gone, so the employee lands in A, the nearest department above that
    // remains, and A's own count becomes 1.
    EXPECT_EQ(m_oDoc.m_aSiteEmps[0]->m_pDepartment, pA) << "the employee of the branch that went moved up";
    EXPECT_EQ(pA->m_nEmployees, 1);
    EXPECT_EQ(Site().m_oDepMap.value(pNew->m_nDbRecId), pNew);
    // Once the department exists the object turns from creating to editing m_pNewItem. Without
    // that switch the next Apply would make a second department or replace the first.
    EXPECT_FALSE(data.CreateMode());
    data.m_sDescription = QStringLiteral("changed");
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
    EXPECT_EQ(pA->m_oDeps.Count(), 1) << "a later apply edits the department made";
    EXPECT_EQ(pNew->m_sDescription, QStringLiteral("changed"));
    EXPECT_EQ(pNew->m_pAccessRight, m_oDoc.m_pStaff);
}

TEST_F(FacDepRulesTest, ANamesakeThatHoldsTheEditedDepartmentIsNotReplaced)
{
    const auto made = MakeDepTree(Site(), {"Outer", "Outer/Mid", "Mid/Edited", "Outer/Sibling"});
    TDepartment* edited = made.at(QStringLiteral("Edited"));
    TDepartment* mid = made.at(QStringLiteral("Mid"));
    edited->SetSelected(true);
    TFacDepDlgData data(Site(), false);
    data.Open();
    EXPECT_EQ(data.m_sName, QStringLiteral("Edited"));
    data.m_sName = QStringLiteral("Mid");
    // Edited would become "Mid" directly under Outer, where a Mid already is. Replacing that one
    // would delete Edited along with its branch, so the change is refused.
    data.m_pParentItem = made.at(QStringLiteral("Outer"));
    QStringList asked;
    EXPECT_EQ(data.Apply(Answer(true, &asked)), R::arReplacesAncestor);
    EXPECT_TRUE(asked.isEmpty()) << "refused before any question";
    EXPECT_EQ(data.ApplyErrorText(R::arReplacesAncestor),
              QStringLiteral("\"Mid\" cannot be replaced: the department being edited lies within it."));
    // Name, parent and the entry in the id map are checked together, because a refusal must come
    // before any of them is written.
    EXPECT_EQ(edited->m_sName, QStringLiteral("Edited"));
    EXPECT_EQ(edited->m_pParent, mid);
    EXPECT_EQ(Site().m_oDepMap.value(edited->m_nDbRecId), edited);

    // Renamed to a sibling's name under the chosen base: the question, and on Yes the sibling goes.
    data.m_sName = QStringLiteral("Sibling");
    // The base is still Outer from the refused attempt, and asked is still empty, so exactly one
    // question is expected in it.
    ASSERT_EQ(data.Apply(Answer(true, &asked)), R::arApplied);
    EXPECT_EQ(asked, QStringList{QStringLiteral("\"Sibling\" is already in the list. Replace it?")});
    EXPECT_EQ(edited->m_pParent, made.at(QStringLiteral("Outer")));
    EXPECT_EQ(edited->m_sName, QStringLiteral("Sibling"));
    EXPECT_EQ(made.at(QStringLiteral("Outer"))->m_oDeps.Count(), 2) << "Mid and the renamed department";
}

} // namespace
