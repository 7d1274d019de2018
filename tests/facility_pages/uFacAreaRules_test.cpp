// The areas table's rows and the area dialog's rules on a real database document, without a window:
// the tree's rows under a search and collapsed branches with their connectors, the controller link
// counts of controllers whose areas lie in two facilities and the controllers a count selects, the
// base list, several areas edited at once, and what applying writes (replacements, a namesake that
// holds the edited area).

#include "FacAreaTestUtil.h"
#include "FacTreeRulesTestUtil.h"

#include "facility_pages/uFacAreaDlgData.h"
#include "facility_pages/uFacAreaViewData.h"
#include "facility_pages/uFacAreasPg.h"

namespace {

using K = TTreeLineKind;
using AreaParam = TFacAreaDlgData::TParamId;
using R = TFacAreaDlgData::TApplyResult;

// Tests the areas table's data and the area dialog's data on the document MakeFacAreaDoc fills:
// two facilities, the site and a branch, whose areas are joined by shared controllers. Table tests
// rebuild the tree, set collapse flags and a search, and compare the row texts. Dialog tests
// select areas, build a TFacAreaDlgData, call Open, change values and call Apply, then read the
// result from the areas and controllers themselves. Creation and editing go through the same
// Apply; after a successful creation the object goes on in edit mode.
class FacAreaRulesTest : public DocFileTest
{
protected:
    void SetUp() override
    {
        // The base class provides m_pDoc, so it runs first; the document is opened before the
        // facilities and controllers are put in.
        DocFileTest::SetUp();
        m_pDoc->Open(true);
        m_oDoc = MakeFacAreaDoc(*m_pDoc);
    }
    TFacility& Site() const { return *m_oDoc.m_pSite; }
    static QStringList Rows(TFacAreaViewData& AData) { return FacTreeRowTexts(AData); }
    // The table of AFac shown by a list of its own (new ones for each call, kept to the test's end).
    TFacAreaViewData& Table(TFacility& AFac) { return m_oTables.Table(AFac); }
    static QStringList Texts(const std::vector<TFacAreaDlgData::TBaseItem>& AItems) { return FacTreeBaseTexts(AItems); }
    static TFacAreaDlgData::TConfirmReplace Answer(bool AYes, QStringList* VAsked = nullptr)
    {
        return FacTreeAnswer(AYes, VAsked);
    }

    TFacAreaDoc m_oDoc;
    TFacTreeTables<TFacAreaViewData> m_oTables;
};

// ---- the tree table ----

TEST_F(FacAreaRulesTest, RowsUnderSearchesAndCollapsedBranches)
{
    struct TCase
    {
        const char* sWhat;
        // Each entry is a new area, written "parent/child" with the parent's own name rather than
        // its full path: "Mid/Deep room" hangs below Mid, which an earlier entry made. Parents
        // must therefore come first.
        QStringList aTree;
        QString sCollapsed;
        QString sSearch;
        QStringList aRows;
    };
    const auto row = [](int ALevel, const char* AName, int AButton, K AKind) {
        return QStringLiteral("%1 %2 %3 %4").arg(ALevel).arg(QLatin1String(AName)).arg(AButton).arg(int(AKind));
    };
    const TCase cases[] = {
        {"both children get the last-child connector",
         {"A", "A/A1", "B", "B/B1"},
         {},
         {},
         {row(0, "Lobby", -1, K::tlkFirst), row(0, "A", 1, K::tlkMid), row(1, "A1", -1, K::tlkLast),
          row(0, "B", 1, K::tlkLast), row(1, "B1", -1, K::tlkLast)}},
        {"a match three levels down shows with its ancestors, each with its button",
         {"Top", "Top/Mid", "Mid/Deep room", "Other"},
         {},
         "room",
         {row(0, "Top", 1, K::tlkSingle), row(1, "Mid", 1, K::tlkLast), row(2, "Deep room", -1, K::tlkLast)}},
        {"a match inside a collapsed branch keeps its ancestor's collapsed button and stays hidden",
         {"Top", "Top/Mid", "Mid/Deep room"},
         "Mid",
         "room",
         {row(0, "Top", 1, K::tlkSingle), row(1, "Mid", 0, K::tlkLast)}},
        {"a collapsed branch hides its rows without a search",
         {"Top", "Top/Mid", "Mid/Deep room"},
         "Top",
         {},
         {row(0, "Lobby", -1, K::tlkFirst), row(0, "Top", 0, K::tlkLast)}},
        {"the description is searched whole, past its first line", {"Top"}, {}, "second", {row(0, "Top", -1, K::tlkSingle)}},
    };
    TFacAreaViewData& data = Table(Site());
    for (const TCase& c : cases) {
        // One table serves each case, so the areas are rebuilt under it. Clearing removes the
        // current Lobby too, which would leave m_pLobby pointing at an area that is gone; it is
        // therefore made again, ahead of the case's tree, and so takes row 0 when no search hides
        // it.
        Site().ClearAreas();
        m_oDoc.m_pLobby = Site().NewArea(QStringLiteral("Lobby"), QString(), false, nullptr, -1);
        const auto made = MakeAreaTree(Site(), c.aTree);
        // The carriage return parts two lines; the last case searches for a word that stands in
        // the second one.
        if (made.count(QStringLiteral("Top")) != 0)
            made.at(QStringLiteral("Top"))->SetDescription(QStringLiteral("first\rsecond"));
        if (!c.sCollapsed.isEmpty())
            made.at(c.sCollapsed)->SetCollapseFlag(true);
        data.SetSearchText(c.sSearch);
        // Two cases in a row can have the same search text while the areas differ, so the rows are
        // rebuilt here and not left to SetSearchText.
        data.UpdateAllView();
        EXPECT_EQ(Rows(data), c.aRows) << c.sWhat;
    }
}

TEST_F(FacAreaRulesTest, CountsOfControllersWhoseAreasLieInTwoFacilities)
{
    TFacAreaViewData& site = Table(Site());
    ASSERT_EQ(site.GetCount(), 1);
    EXPECT_EQ(site.Item(0).m_aText[size_t(TFacAreaColumnId::faciNoC)], QStringLiteral("3"))
        << "the front door once, the inner door as inner and as outer area";
    TFacAreaViewData& branch = Table(*m_oDoc.m_pBranch);
    ASSERT_EQ(branch.GetCount(), 1);
    EXPECT_EQ(branch.Item(0).m_aText[size_t(TFacAreaColumnId::faciNoC)], QStringLiteral("2"));

    // A count names the controllers it counts, each once.
    const auto selected = [&] {
        // Sorted so that the comparison does not depend on the order of controllers in the
        // document.
        QStringList names;
        for (TCtrInfo* p : m_pDoc->m_oCtrs)
            if (p->CtrSelected())
                names << p->m_sName;
        names.sort();
        return names;
    };
    // Marked beforehand to show that SelectAreaCtrs replaces the earlier selection: the yard gate
    // has no area in the lobby and must be unselected afterwards.
    m_oDoc.m_pYard->SetState(TCtrIStateFlag::ctrisCtrSelected, true);
    // Returns 2 where the table shows 3, because the inner door touches the lobby on both sides
    // but is one controller.
    EXPECT_EQ(SelectAreaCtrs(*m_pDoc, *m_oDoc.m_pLobby), 2);
    EXPECT_EQ(selected(), (QStringList{QStringLiteral("Front door"), QStringLiteral("Inner door")}));
    EXPECT_EQ(SelectAreaCtrs(*m_pDoc, *m_oDoc.m_pStreet), 2);
    EXPECT_EQ(selected(), (QStringList{QStringLiteral("Front door"), QStringLiteral("Yard gate")}));
    TArea* hall = Site().NewArea(QStringLiteral("Hall"), QString(), false, m_oDoc.m_pLobby, -1);
    EXPECT_EQ(SelectAreaCtrs(*m_pDoc, *hall), 0) << "an area below Lobby names none of Lobby's controllers";
    EXPECT_TRUE(selected().isEmpty());

    // Moving the inner door out of the lobby changes the count the table shows; the count searches as text.
    m_oDoc.m_pInner->SetAreas(hall, m_oDoc.m_pLobby, true);
    // The lobby now counts the front door once and the inner door as outer area: 2. Hall counts
    // the inner door as inner area: 1.
    site.UpdateAllView();
    EXPECT_EQ(site.Item(0).m_aText[size_t(TFacAreaColumnId::faciNoC)], QStringLiteral("2"));
    site.SetSearchColId(TFacAreaColumnId::faciNoC);
    site.SetSearchText(QStringLiteral("1"));
    // Only Hall's count reads "1"; Lobby, at 2, is shown because it is the ancestor of a match.
    EXPECT_EQ(Rows(site), (QStringList{QStringLiteral("0 Lobby 1 %1").arg(int(K::tlkSingle)),
                                        QStringLiteral("1 Hall -1 %1").arg(int(K::tlkLast))}));
    EXPECT_EQ(site.FindItemByAreaId(hall->m_nDbRecId), 1);
}

// ---- the dialog's values and applying ----

TEST_F(FacAreaRulesTest, TheBaseListNeverOffersAnEditedAreaOrItsDescendants)
{
    const auto made = MakeAreaTree(Site(), {"a", "Z", "a/a1", "a1/a1x", "Z/z1"});
    struct TCase
    {
        const char* sWhat;
        bool fCreate;
        QStringList aSelected;
        QStringList aList;
    };
    // The create case has a1 selected as well: a new area has no descendants, so the selection
    // must take nothing off the list. In the edit cases a selected area goes together with its
    // branch, so a1 takes a1x with it and Z takes z1.
    const TCase cases[] = {
        {"create: every area, ordinal order, children after their parent",
         true,
         {"a1"},
         {"<None>", "Lobby", "Z", "Z > z1", "a", "a > a1", "a > a1 > a1x"}},
        {"one area: neither itself nor its branch", false, {"a1"}, {"<None>", "Lobby", "Z", "Z > z1", "a"}},
        {"a top area with its whole branch", false, {"a"}, {"<None>", "Lobby", "Z", "Z > z1"}},
        {"several areas", false, {"a1", "Z"}, {"<None>", "Lobby", "a"}},
    };
    for (const TCase& c : cases) {
        // Selections outlast a case, since the areas are shared between them; each case starts
        // from none.
        Site().SetAllAreaSelectFlag(false);
        for (const QString& name : c.aSelected)
            made.at(name)->SetSelected(true);
        TFacAreaDlgData data(Site(), c.fCreate);
        data.Open();
        EXPECT_EQ(Texts(data.BaseList()), c.aList) << c.sWhat;
        EXPECT_EQ(data.BaseTexts(), c.aList) << c.sWhat;
    }
}

TEST_F(FacAreaRulesTest, ThreeAreasWithOneBaseAndTheirOwnDescriptionsMoveTogether)
{
    const auto made = MakeAreaTree(Site(), {"Old", "Old/x", "Old/y", "Old/z", "New"});
    int n = 0;
    for (const char* name : {"x", "y", "z"}) {
        made.at(QLatin1String(name))->SetDescription(QStringLiteral("desc %1").arg(++n));
        made.at(QLatin1String(name))->SetSelected(true);
    }
    TFacAreaDlgData data(Site(), false);
    data.Open();
    EXPECT_EQ(data.m_nItemCount, 3);
    EXPECT_TRUE(data.m_nParams.Contains(AreaParam::piParent)) << "the common base is shown";
    // The three descriptions differ, so the field is shown empty and its parameter is not in the
    // set; writing that empty text back would wipe them out.
    EXPECT_FALSE(data.m_nParams.Contains(AreaParam::piDescription));
    EXPECT_FALSE(data.m_nParams.Contains(AreaParam::piName));
    EXPECT_EQ(data.m_pParentItem, made.at(QStringLiteral("Old")));
    EXPECT_EQ(data.m_sDescription, QString());
    const QStringList texts = data.BaseTexts();
    EXPECT_EQ(texts.at(data.BaseIndex()), QStringLiteral("Old"));
    // ChooseBase takes a position in the list BaseTexts gives, so the position is looked up by
    // text.
    data.ChooseBase(int(texts.indexOf(QStringLiteral("New"))));
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
    TArea* pNew = made.at(QStringLiteral("New"));
    ASSERT_EQ(pNew->m_oAreas.Count(), 3);
    n = 0;
    for (const char* name : {"x", "y", "z"}) {
        const TArea* p = made.at(QLatin1String(name));
        EXPECT_EQ(p->m_pParent, pNew) << name;
        EXPECT_EQ(p->m_sName, QLatin1String(name));
        EXPECT_EQ(p->m_sDescription, QStringLiteral("desc %1").arg(++n)) << "untouched while not ticked";
    }
    // Ticked, the description goes to all three.
    data.m_nCurrParams.Include(AreaParam::piDescription);
    // The text alone would not be written: the first Apply ran without this parameter in
    // m_nCurrParams and left each description as it was.
    data.m_sDescription = QStringLiteral("shared");
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
    for (const char* name : {"x", "y", "z"})
        EXPECT_EQ(made.at(QLatin1String(name))->m_sDescription, QStringLiteral("shared"));
}

TEST_F(FacAreaRulesTest, CreatingReplacesANamesakeWithItsBranchAndLaterAppliesEditTheNewArea)
{
    const auto made = MakeAreaTree(Site(), {"A", "A/B", "B/B child"});
    TArea* old = made.at(QStringLiteral("B"));
    // Puts the front door's inner side in the deepest area of the branch about to be replaced, to
    // see where the controller ends up when that area goes.
    m_oDoc.m_pFront->SetAreas(made.at(QStringLiteral("B child")), m_oDoc.m_pStreet, true);
    TFacAreaDlgData data(Site(), true);
    data.PresetParent(made.at(QStringLiteral("A")));
    data.Open();
    EXPECT_EQ(data.m_pParentItem, made.at(QStringLiteral("A"))) << "the preset base stays";
    data.m_sName = QString();
    EXPECT_EQ(data.Apply(Answer(true)), R::arEmptyName);
    EXPECT_EQ(data.ApplyErrorText(R::arEmptyName), QStringLiteral("The field must be filled in."));
    data.m_sName = QStringLiteral("x\\y");
    EXPECT_EQ(data.Apply(Answer(true)), R::arBadName);
    EXPECT_EQ(data.ApplyErrorText(R::arBadName), QStringLiteral("Wrong name. The '\\' character is not allowed in the name."));
    data.m_sName = QStringLiteral("B");
    QStringList asked;
    EXPECT_EQ(data.Apply(Answer(false, &asked)), R::arRefused);
    EXPECT_EQ(asked, QStringList{QStringLiteral("\"B\" is already in the list. Replace it?")});
    ASSERT_EQ(made.at(QStringLiteral("A"))->m_oAreas.Count(), 1);
    EXPECT_EQ(made.at(QStringLiteral("A"))->m_oAreas[0], old);

    // Selected so that the later check can show Apply clearing other selections when it selects
    // the area it made.
    m_oDoc.m_pLobby->SetSelected(true);
    data.m_sDescription = QStringLiteral("new one");
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
    TArea* pA = made.at(QStringLiteral("A"));
    ASSERT_EQ(pA->m_oAreas.Count(), 1);
    TArea* pNew = pA->m_oAreas[0];
    EXPECT_EQ(pNew, data.m_pNewItem);
    EXPECT_EQ(pNew->m_sDescription, QStringLiteral("new one"));
    EXPECT_TRUE(pNew->m_oAreas.IsEmpty()) << "the old B went with its child";
    EXPECT_TRUE(pNew->Selected());
    EXPECT_FALSE(m_oDoc.m_pLobby->Selected()) << "the new area is selected alone";
    // B child and B both go, so the door moves up to A, the nearest ancestor left, and not into
    // the new area that bears the old name.
    EXPECT_EQ(m_oDoc.m_pFront->m_pInArea, pA) << "the controller moved to the base of the area that went";
    EXPECT_EQ(m_pDoc->m_oAreaMap.value(pNew->m_nDbRecId), pNew);
    EXPECT_FALSE(data.CreateMode());
    data.m_sName = QStringLiteral("B2");
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
    EXPECT_EQ(pA->m_oAreas.Count(), 1) << "a later apply edits the area made";
    EXPECT_EQ(pNew->m_sName, QStringLiteral("B2"));
}

TEST_F(FacAreaRulesTest, ANamesakeThatHoldsTheEditedAreaIsNotReplaced)
{
    const auto made = MakeAreaTree(Site(), {"Outer", "Outer/Mid", "Mid/Edited"});
    TArea* edited = made.at(QStringLiteral("Edited"));
    TArea* mid = made.at(QStringLiteral("Mid"));
    edited->SetSelected(true);
    TFacAreaDlgData data(Site(), false);
    data.Open();
    EXPECT_EQ(data.m_sName, QStringLiteral("Edited"));
    data.m_sName = QStringLiteral("Mid");
    // Mid under Outer is the edited area's own parent; replacing it would remove the edited area
    // along with the branch.
    data.m_pParentItem = made.at(QStringLiteral("Outer"));
    QStringList asked;
    EXPECT_EQ(data.Apply(Answer(true, &asked)), R::arReplacesAncestor);
    EXPECT_TRUE(asked.isEmpty()) << "refused before any question";
    EXPECT_EQ(data.ApplyErrorText(R::arReplacesAncestor),
              QStringLiteral("\"Mid\" cannot be replaced: the area being edited lies within it."));
    EXPECT_EQ(edited->m_sName, QStringLiteral("Edited"));
    EXPECT_EQ(edited->m_pParent, mid);
    EXPECT_EQ(made.at(QStringLiteral("Outer"))->m_oAreas.Count(), 1);
    // Renamed without a namesake, it moves up beside Mid.
    data.m_sName = QStringLiteral("Moved");
    // The base Outer is still set from the refused attempt. No child of Outer is named Moved, so
    // there is nothing to replace and no question.
    ASSERT_EQ(data.Apply(Answer(true, &asked)), R::arApplied);
    EXPECT_EQ(edited->m_pParent, made.at(QStringLiteral("Outer")));
    EXPECT_EQ(edited->m_sName, QStringLiteral("Moved"));
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace
