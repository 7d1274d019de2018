// The access-rights table's rows and the access-right dialog's rules on a real database document,
// without a window: the tree's rows under a search and collapsed branches with their connectors, the
// permission grid's boxes clicked for one right and for two, the status line, the zone texts, the base
// list, and what applying writes (replacements, several rights, controllers of another facility).

#include "FacArTestUtil.h"

#include "facility_pages/uFacArDlgData.h"
#include "facility_pages/uFacArViewData.h"
#include "ui_kit/uTableCtrl.h"

#include <QAbstractItemModelTester>

namespace {

using K = TTreeLineKind;
using ArParam = TFacArDlgData::TParamId;
using R = TFacArDlgData::TApplyResult;

// Runs the access-right table data and dialog data directly against the document of FacArDocTest.
// Table tests create rights, attach the data to a list through Table and compare the texts Rows
// gives. Dialog tests create and select rights, build a TFacArDlgData, call Open to load the
// selection, change values or click boxes, then call Apply with a canned answer to its replace
// question and check what reached the document. Click finds its row through GridRow at the time of
// the click, so it follows a grid whose rows have moved.
class FacArRulesTest : public FacArDocTest
{
protected:
    // The table's rows as "level name button" with the row's own connector.
    QStringList Rows(TFacArViewData& AData)
    {
        QStringList a;
        for (int i = 0; i < AData.GetCount(); ++i) {
            const int nLevel = AData.Rows().Rec(i).m_nLevel;
            // The third number is 1 for an expanded branch, 0 for a collapsed one and -1 for a
            // right without children, so an open top right with no visible sibling reads "0 Top 1"
            // and then the number of tlkSingle.
            a << QStringLiteral("%1 %2 %3 %4")
                     .arg(nLevel)
                     .arg(AData.GetAccessRight(i)->m_sName)
                     .arg(AData.Rows().ExpColImage(i))
                     .arg(int(AData.Rows().Line(i, nLevel)));
        }
        return a;
    }
    std::unique_ptr<TFacArViewData> Table()
    {
        auto data = std::make_unique<TFacArViewData>(*m_pFac);
        m_pList = std::make_unique<TListView>();
        // Passes each full update of the data on to the list, so the model under test follows when
        // a test calls UpdateAllView.
        data->OnUpdateAllView = [this](TVirtualListViewData*) { m_pList->UpdateView(); };
        m_pList->SetViewData(data.get());
        data->UpdateColumnState(m_pList.get(), false);
        // Watches the list's model for the rest of the test; in Fatal mode a breach of Qt's item
        // model rules aborts the program rather than logging a warning.
        m_pTester = std::make_unique<QAbstractItemModelTester>(m_pList->model(),
                                                               QAbstractItemModelTester::FailureReportingMode::Fatal);
        return data;
    }
    // The grid row of controller ACtr and time-zone index ATz (-1: the controller's row).
    static int GridRow(TArCtrViewData& AGrid, const TCtrInfo* ACtr, int ATz)
    {
        for (int i = 0; i < AGrid.GetCount(); ++i) {
            const auto& r = AGrid.GetRec(i);
            // A zone search has to skip the controller's own row, whatever zone index that row
            // holds; a negative ATz asks for that row instead.
            if (r.m_pData->m_pCtrI == ACtr && (ATz < 0 ? r.m_fCtrType : !r.m_fCtrType && r.m_nTzIdx == ATz))
                return i;
        }
        return -1;
    }
    // AIO picks the box column: 0 for in, any other value for out. A failed ASSERT here leaves
    // this helper but not the calling test, which runs on with the box unclicked.
    static void Click(TFacArDlgData& AData, const TCtrInfo* ACtr, int ATz, int AIO = 0)
    {
        const int nRow = GridRow(AData.Grid(), ACtr, ATz);
        ASSERT_GE(nRow, 0);
        ASSERT_TRUE(AData.Grid().ClickCell(nRow, AIO == 0 ? TArCtrViewData::kColIn : TArCtrViewData::kColOut));
    }
    // The returned function keeps the bare VAsked pointer, so the list must outlive it. Each
    // question is recorded whichever answer is given, which lets a test prove that none was asked.
    static std::function<bool(const QString&)> Answer(bool AYes, QStringList* VAsked = nullptr)
    {
        return [AYes, VAsked](const QString& AText) {
            if (VAsked)
                *VAsked << AText;
            return AYes;
        };
    }

    std::unique_ptr<TListView> m_pList;
    // Declared after the list so that it is destroyed first, while the model it watches still
    // exists.
    std::unique_ptr<QAbstractItemModelTester> m_pTester;
};

// ---- the tree table ----

TEST_F(FacArRulesTest, SearchShowsAMatchWithItsAncestorsAndCollapsedBranchesHideIt)
{
    TAccessRight* top = NewRight(QStringLiteral("Top"));
    TAccessRight* mid = NewRight(QStringLiteral("Mid"), top);
    NewRight(QStringLiteral("Deep door"), mid);
    NewRight(QStringLiteral("Other"));
    auto data = Table();
    EXPECT_EQ(data->GetCount(), 4);
    data->SetSearchText(QStringLiteral("door"));
    // Only Deep door matches; Top and Mid come along as its ancestors. Other is filtered out, so
    // Top has no visible sibling and gets tlkSingle: connectors follow the shown rows, not the
    // stored tree.
    EXPECT_EQ(Rows(*data), (QStringList{QStringLiteral("0 Top 1 %1").arg(int(K::tlkSingle)),
                                        QStringLiteral("1 Mid 1 %1").arg(int(K::tlkLast)),
                                        QStringLiteral("2 Deep door -1 %1").arg(int(K::tlkLast))}));
    mid->SetCollapseFlag(true);
    data->UpdateAllView();
    EXPECT_EQ(Rows(*data), (QStringList{QStringLiteral("0 Top 1 %1").arg(int(K::tlkSingle)),
                                        QStringLiteral("1 Mid 0 %1").arg(int(K::tlkLast))}))
        << "the collapsed ancestor keeps a collapsed button, the match stays hidden";
    data->SetSearchText(QStringLiteral("nothing"));
    EXPECT_EQ(data->GetCount(), 0);
    data->SetSearchColId(TFacArColumnId::farciNoC);
    data->SetSearchText(QStringLiteral("0"));
    EXPECT_EQ(data->GetCount(), 3) << "every count is 0; Deep door is inside the collapsed Mid";
}

TEST_F(FacArRulesTest, ConnectorsFollowTheSiblingRuleAtEveryDepth)
{
    TAccessRight* a = NewRight(QStringLiteral("A"));
    NewRight(QStringLiteral("A1"), a);
    TAccessRight* b = NewRight(QStringLiteral("B"));
    NewRight(QStringLiteral("B1"), b);
    auto data = Table();
    EXPECT_EQ(Rows(*data), (QStringList{QStringLiteral("0 A 1 %1").arg(int(K::tlkFirst)),
                                        QStringLiteral("1 A1 -1 %1").arg(int(K::tlkLast)),
                                        QStringLiteral("0 B 1 %1").arg(int(K::tlkLast)),
                                        QStringLiteral("1 B1 -1 %1").arg(int(K::tlkLast))}))
        << "both children get the last-child connector";
    // Line takes a row and a level. One level deeper than the row's own it gives the piece that
    // leads down to the children; at a lower level it gives the ancestor's line passing by.
    EXPECT_EQ(data->Rows().Line(0, 1), K::tlkChild);
    EXPECT_EQ(data->Rows().Line(1, 0), K::tlkHorz) << "A's line runs on past its child to B";
    EXPECT_EQ(data->Rows().Line(3, 0), K::tlkNoLine);

    // Eight levels: deeper than a 16-bit field of 3-bit kinds holds.
    m_pFac->ClearAccessRights();
    TAccessRight* p = nullptr;
    // Builds one chain L0 to L7 and leaves p at L7. Five 3-bit kinds take 15 bits, so the sixth
    // level is the first that 16 bits could not hold.
    for (int i = 0; i < 8; ++i)
        p = NewRight(QStringLiteral("L%1").arg(i), p);
    // L7's grandparent is L5, so L6b becomes a sibling of L6 and lands in row 8, after L6 and L7,
    // at level 6.
    NewRight(QStringLiteral("L6b"), p->m_pParent->m_pParent);
    data->UpdateAllView();
    ASSERT_EQ(data->GetCount(), 9);
    EXPECT_EQ(data->Rows().Rec(7).m_nLevel, 7);
    EXPECT_EQ(data->Rows().Line(6, 6), K::tlkMid) << "L6 has a sibling below";
    EXPECT_EQ(data->Rows().Line(6, 7), K::tlkChild);
    EXPECT_EQ(data->Rows().Line(7, 6), K::tlkHorz);
    EXPECT_EQ(data->Rows().Line(7, 7), K::tlkLast);
    EXPECT_EQ(data->Rows().Line(8, 6), K::tlkLast);
    TListItem item;
    item.Index = 7;
    data->GetData(item);
    EXPECT_EQ(item.NodeLevel(), 7);
    ASSERT_GE(item.LevelLines().size(), 8u);
    EXPECT_EQ(item.LevelLines()[6], K::tlkHorz);
    EXPECT_EQ(data->FindItemByArId(p->m_nDbRecId), 7);
}

TEST_F(FacArRulesTest, CountAndDescriptionCellsAndTheWholeFacilitySelectedByARangeOfAllRows)
{
    TAccessRight* a = NewRight(QStringLiteral("A"));
    // Each entry is a controller with its in word and its out word. The count cell counts
    // controllers, so Beta with both words set still adds one and the cell reads 2.
    SetPerms(a, {{Alpha(), 0x100, 0}, {Beta(), 1, 1}});
    a->SetDescription(QStringLiteral("a\r\nb"));
    TAccessRight* hidden = NewRight(QStringLiteral("child"), a);
    a->SetCollapseFlag(true);
    auto data = Table();
    ASSERT_EQ(data->GetCount(), 1);
    const auto& item = data->Item(0);
    EXPECT_EQ(item.m_aText[size_t(TFacArColumnId::farciNoC)], QStringLiteral("2"));
    EXPECT_EQ(item.m_aText[size_t(TFacArColumnId::farciDescription)], QStringLiteral("a"));
    EXPECT_EQ(item.m_aImg[size_t(TFacArColumnId::farciDescription)], 0);
    data->DataStateChange(m_pList.get(), -1, -1, {}, {TItemState::isSelected});
    EXPECT_TRUE(hidden->Selected()) << "a selection of every row selects the hidden rights too";
}

// ---- the permission grid ----

TEST_F(FacArRulesTest, RowsTextsOfOneAndTwoScheduleControllers)
{
    TFacArDlgData data(*m_pFac, true);
    data.Open();
    TArCtrViewData& grid = data.Grid();
    ASSERT_EQ(grid.List().size(), 2u) << "the other facility's controller is not listed";
    EXPECT_EQ(grid.List()[0]->m_pCtrI, Alpha());
    EXPECT_EQ(grid.List()[1]->m_pCtrI, Beta()) << "sorted by name whatever the case";
    // Ten rows per controller: its own, seven time zones with indexes 0 to 6, and the two fixed
    // rows with index 7 for "Never" and 8 for "Ever".
    EXPECT_EQ(grid.GetCount(), 20);
    const auto text = [&](const TCtrInfo* ACtr, int ATz, int ACol) {
        return grid.Item(GridRow(grid, ACtr, ATz)).m_aText[size_t(ACol)];
    };
    using V = TArCtrViewData;
    EXPECT_EQ(text(Alpha(), -1, V::kColTitle), QStringLiteral("Alpha door"));
    EXPECT_EQ(text(Alpha(), 0, V::kColTitle), QStringLiteral("1"));
    EXPECT_EQ(text(Alpha(), 0, V::kColInParams), QStringLiteral("MTWTF-- 08:00-17:30"));
    EXPECT_EQ(text(Alpha(), 1, V::kColInParams), QStringLiteral("------- --:-----:--"));
    EXPECT_EQ(text(Alpha(), 0, V::kColOutParams), QString()) << "one schedule: no output parameters";
    EXPECT_EQ(text(Alpha(), 8, V::kColOutParams), QStringLiteral("Ever"));
    EXPECT_EQ(text(Alpha(), 7, V::kColInParams), QStringLiteral("Never"));
    EXPECT_EQ(text(Alpha(), 8, V::kColTitle), QString());
    EXPECT_EQ(text(Beta(), 1, V::kColOutParams), QStringLiteral("M-----S 09:05-18:00"));
    EXPECT_EQ(grid.GetRec(GridRow(grid, Alpha(), 8)).m_nTzIdx, 8) << "\"Ever\" comes first";
    EXPECT_EQ(grid.GetRec(GridRow(grid, Alpha(), -1) + 9).m_nTzIdx, 7) << "\"Never\" last";
    EXPECT_EQ(grid.GetRec(0).m_aLines[0], K::tlkFirst);
    EXPECT_EQ(grid.GetRec(1).m_aLines[0], K::tlkHorz);
    EXPECT_EQ(grid.GetRec(9).m_aLines[1], K::tlkLast);
    EXPECT_EQ(grid.Item(GridRow(grid, Alpha(), 0)).m_aState[V::kColIn], c_nCheckClear);
    // Collapsing Alpha hides its nine zone rows, 20 - 9 = 11, and moves Beta up to row 1; row 2 is
    // then Beta's first zone row.
    EXPECT_TRUE(grid.ToggleCollapsed(0));
    EXPECT_EQ(grid.GetCount(), 11);
    EXPECT_FALSE(grid.ToggleCollapsed(2)) << "a time-zone row of beta has no button";
}

TEST_F(FacArRulesTest, BoxClicksOfOneRight)
{
    // Permission words are bit masks indexed like the grid's zone rows: bits 0 to 6 are zones,
    // 0x080 is "Never" and 0x100 is "Ever". The clicks are bit numbers, made in order on the in
    // column.
    struct TCase
    {
        uint16_t nBefore;
        std::vector<int> aClicks;
        uint16_t nAfter;
    };
    // The last case traced: 0x102 is "Ever" and zone 2; clicking 8 unticks "Ever" and leaves
    // 0x002, and clicking 2 adds 0x004, which gives 0x006.
    const TCase cases[] = {
        {0x005, {8}, 0x100},    // "Ever" over zones 1 and 3 leaves only "Ever"
        {0x100, {1}, 0x002},    // then zone 2 leaves only zone 2
        {0x000, {7}, 0x080},    // "Never" alone
        {0x080, {0}, 0x001},    // a zone clears "Never"
        {0x003, {7}, 0x080},    // "Never" clears the zones
        {0x001, {0}, 0x000},    // a checked box unchecks
        {0x000, {0, 0}, 0x000}, // and cycles
        {0x102, {8, 2}, 0x006}, // "Ever" unticked, then zone 3 ticked beside zone 2
    };
    for (const TCase& c : cases) {
        m_pFac->ClearAccessRights();
        TAccessRight* r = NewRight(QStringLiteral("R"));
        if (c.nBefore != 0)
            SetPerms(r, {{Alpha(), c.nBefore, 0}});
        // With false as the second argument the dialog data edits the selected rights, so the
        // selection has to be made before Open reads it.
        r->SetSelected(true);
        TFacArDlgData data(*m_pFac, false);
        data.Open();
        for (int bit : c.aClicks)
            Click(data, Alpha(), bit);
        ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
        // Words gives in and out as hex without leading zeros, so 0x080 on the in side is expected
        // as "80/0".
        const QString after = c.nAfter == 0 ? QStringLiteral("-") : QStringLiteral("%1/0").arg(c.nAfter, 0, 16);
        EXPECT_EQ(Words(r, Alpha()), after) << "before " << c.nBefore << ", clicks " << c.aClicks.size();
    }
}

TEST_F(FacArRulesTest, BoxClicksOfTwoRightsOnlyAdd)
{
    // With two rights a box has three states: checked when both hold the bit, clear when neither
    // does, greyed when they differ. Apply adds a checked bit to both and removes nothing.
    struct TCase
    {
        uint16_t nA, nB;
        std::vector<int> aClicks;
        const char* sA;
        const char* sB;
        int nStateBefore; // of the first clicked box (or of "Ever" without clicks)
    };
    // Words 0x001 and 0x002 differ in bit 0, so box 0 starts greyed. One click checks it: A stays
    // 0x001 and B becomes 0x002 | 0x001 = 0x003. A second click clears it and a third greys it
    // again, and either way the words stay as they were. "Ever" is likewise added beside a zone,
    // 0x001 | 0x100 = 0x101, where a single right would lose the zone.
    const TCase cases[] = {
        {0x100, 0, {}, "100/0", "-", c_nCheckMixed},         // greyed and untouched: neither changes
        {0x001, 0x001, {0}, "1/0", "1/0", c_nCheckSet},      // unticking a shared zone keeps it
        {0x100, 0, {8}, "100/0", "100/0", c_nCheckMixed},    // greyed -> checked: both get it
        {0x001, 0x002, {0}, "1/0", "3/0", c_nCheckMixed},    // greyed -> checked, nothing excluded
        {0x001, 0x002, {0, 0}, "1/0", "2/0", c_nCheckMixed}, // unchecked: each keeps its own
        {0x001, 0x002, {0, 0, 0}, "1/0", "2/0", c_nCheckMixed}, // greyed again
        {0x001, 0x001, {8}, "101/0", "101/0", c_nCheckClear},   // a shared unticked box ticks with the rule
    };
    for (const TCase& c : cases) {
        m_pFac->ClearAccessRights();
        TAccessRight* a = NewRight(QStringLiteral("A"));
        TAccessRight* b = NewRight(QStringLiteral("B"));
        SetPerms(a, {{Alpha(), c.nA, 0}});
        if (c.nB != 0)
            SetPerms(b, {{Alpha(), c.nB, 0}});
        a->SetSelected(true);
        b->SetSelected(true);
        TFacArDlgData data(*m_pFac, false);
        data.Open();
        EXPECT_EQ(data.m_nItemCount, 2);
        const int nFirst = c.aClicks.empty() ? 8 : c.aClicks.front();
        EXPECT_EQ(data.Grid().Find(Alpha()->m_nId)->BoxState(0, nFirst), c.nStateBefore);
        for (int bit : c.aClicks)
            Click(data, Alpha(), bit);
        ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
        EXPECT_EQ(Words(a, Alpha()), QString::fromLatin1(c.sA)) << c.nA << "/" << c.nB << " " << c.aClicks.size();
        EXPECT_EQ(Words(b, Alpha()), QString::fromLatin1(c.sB)) << c.nA << "/" << c.nB << " " << c.aClicks.size();
    }
}

TEST_F(FacArRulesTest, StatusLineAndClearPermissions)
{
    TFacArDlgData data(*m_pFac, true);
    data.Open();
    EXPECT_EQ(data.Grid().StatusText(), QStringLiteral("Controllers: 0/2; Ever: 0; On schedule: 0; Never: 0"));
    Click(data, Alpha(), 8);
    EXPECT_EQ(data.Grid().StatusText(), QStringLiteral("Controllers: 1/2; Ever: 1; On schedule: 0; Never: 0"));
    // Beta is given a zone on the in side and "Never" on the out side, so it adds to both of those
    // totals but to the controllers just once.
    Click(data, Beta(), 0, 0);
    Click(data, Beta(), 7, 1);
    EXPECT_EQ(data.Grid().StatusText(), QStringLiteral("Controllers: 2/2; Ever: 1; On schedule: 1; Never: 1"));
    data.Grid().ClearPermissions();
    EXPECT_EQ(data.Grid().StatusText(), QStringLiteral("Controllers: 0/2; Ever: 0; On schedule: 0; Never: 0"));
}

TEST_F(FacArRulesTest, ControllersRenamedAndAddedWhileOpenAndOnesOfAnotherFacilityDroppedOnApply)
{
    TAccessRight* r = NewRight(QStringLiteral("R"));
    SetPerms(r, {{Alpha(), 1, 0}, {Gamma(), 0x100, 0}});
    r->SetSelected(true);
    TFacArDlgData data(*m_pFac, false);
    data.Open();
    Alpha()->SetCtrName(QStringLiteral("zulu door"));
    TCtrInfo* added = NewFacArCtr(*m_pDoc, 104, QStringLiteral("Delta"), {});
    added->SetAreas(Alpha()->m_pInArea, nullptr, true);
    // Refreshes the list inside the open dialog data. Alpha's box has to survive the move, or
    // Apply would lose its 0x001.
    data.Grid().UpdateCtrs();
    ASSERT_EQ(data.Grid().List().size(), 3u);
    EXPECT_EQ(data.Grid().List()[0]->m_pCtrI, Beta());
    EXPECT_EQ(data.Grid().List()[1]->m_pCtrI, added);
    EXPECT_EQ(data.Grid().List()[2]->m_pCtrI, Alpha()) << "moved to its new sorted place";
    EXPECT_EQ(data.Grid().List()[2]->BoxState(0, 0), c_nCheckSet) << "its boxes kept";
    EXPECT_EQ(data.Grid().List()[1]->BoxState(0, 0), c_nCheckMixed) << "a new controller starts greyed";
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
    EXPECT_EQ(Words(r, Alpha()), QStringLiteral("1/0"));
    EXPECT_EQ(Words(r, Gamma()), QStringLiteral("-")) << "a controller of another facility goes";
}

// ---- the dialog's values and applying ----

TEST_F(FacArRulesTest, SeveralRightsShareOnlyWhatIsEqualAndKeepTheirOwnBase)
{
    TAccessRight* p1 = NewRight(QStringLiteral("P1"));
    TAccessRight* p2 = NewRight(QStringLiteral("P2"));
    TAccessRight* a = NewRight(QStringLiteral("A"), p1);
    TAccessRight* b = NewRight(QStringLiteral("B"), p2);
    a->SetDescription(QStringLiteral("same"));
    b->SetDescription(QStringLiteral("same"));
    a->SetSelected(true);
    b->SetSelected(true);
    TFacArDlgData data(*m_pFac, false);
    data.Open();
    // m_nParams holds the values the selected rights have in common. Names and bases differ here,
    // so both stay out and their fields are left empty; the equal description is in.
    EXPECT_FALSE(data.m_nParams.Contains(ArParam::piName));
    EXPECT_FALSE(data.m_nParams.Contains(ArParam::piParent));
    EXPECT_TRUE(data.m_nParams.Contains(ArParam::piDescription));
    EXPECT_EQ(data.m_sName, QString());
    EXPECT_EQ(data.m_pParentItem, nullptr);
    data.m_sDescription = QStringLiteral("new");
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied) << "no name check with several rights";
    EXPECT_EQ(a->m_pParent, p1);
    EXPECT_EQ(b->m_pParent, p2);
    EXPECT_EQ(a->m_sName, QStringLiteral("A"));
    EXPECT_EQ(b->m_sDescription, QStringLiteral("new"));
}

TEST_F(FacArRulesTest, TheBaseListLeavesOutTheEditedRightsAndTheirDescendants)
{
    TAccessRight* a = NewRight(QStringLiteral("a"));
    TAccessRight* z = NewRight(QStringLiteral("Z"));
    TAccessRight* a1 = NewRight(QStringLiteral("a1"), a);
    NewRight(QStringLiteral("a1x"), a1);
    NewRight(QStringLiteral("z1"), z);
    const auto texts = [](const std::vector<TFacArDlgData::TBaseItem>& AItems) {
        QStringList s;
        for (const auto& i : AItems)
            s << i.m_sText;
        return s;
    };
    TFacArDlgData create(*m_pFac, true);
    create.Open();
    // Ordinal order compares character codes, so "Z" (0x5A) comes before "a" (0x61).
    EXPECT_EQ(texts(create.BaseList()), (QStringList{QStringLiteral("<None>"), QStringLiteral("Z"),
                                                     QStringLiteral("Z > z1"), QStringLiteral("a"),
                                                     QStringLiteral("a > a1"), QStringLiteral("a > a1 > a1x")}))
        << "ordinal order, children after their parent";
    // Selecting a1 takes out a1 and a1x: a right hung below itself or its own descendant would cut
    // the branch off into a loop. Its parent a stays on offer.
    a1->SetSelected(true);
    TFacArDlgData edit(*m_pFac, false);
    edit.Open();
    EXPECT_EQ(texts(edit.BaseList()), (QStringList{QStringLiteral("<None>"), QStringLiteral("Z"),
                                                   QStringLiteral("Z > z1"), QStringLiteral("a")}));
    z->SetSelected(true);
    TFacArDlgData several(*m_pFac, false);
    several.Open();
    EXPECT_EQ(texts(several.BaseList()), (QStringList{QStringLiteral("<None>"), QStringLiteral("a")}));
}

TEST_F(FacArRulesTest, NameChecksAndReplacingANamesake)
{
    TAccessRight* old = NewRight(QStringLiteral("A"));
    NewRight(QStringLiteral("child"), old);
    TFacArDlgData data(*m_pFac, true);
    data.Open();
    data.m_sName = QString();
    EXPECT_EQ(data.Apply(Answer(true)), R::arEmptyName);
    EXPECT_EQ(data.ApplyErrorText(R::arEmptyName), QStringLiteral("The field must be filled in."));
    data.m_sName = QStringLiteral("x\\y");
    EXPECT_EQ(data.Apply(Answer(true)), R::arBadName);
    data.m_sName = QStringLiteral("A");
    QStringList asked;
    EXPECT_EQ(data.Apply(Answer(false, &asked)), R::arRefused);
    EXPECT_EQ(asked, QStringList{QStringLiteral("\"A\" is already in the list. Replace it?")});
    EXPECT_EQ(m_pFac->m_oARs.Count(), 1);
    EXPECT_EQ(m_pFac->m_oARs[0], old);
    Click(data, Alpha(), 7);
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
    ASSERT_EQ(m_pFac->m_oARs.Count(), 1);
    // The pointer old must not be followed from here on, since its right was removed by the
    // replacement.
    TAccessRight* made = m_pFac->m_oARs[0];
    EXPECT_EQ(made, data.m_pNewItem);
    EXPECT_TRUE(made->m_oARs.IsEmpty()) << "the old one went with its children";
    EXPECT_TRUE(made->Selected());
    EXPECT_EQ(Words(made, Alpha()), QStringLiteral("80/0"));
    // Without this switch to edit mode the next Apply would meet the right just made as a namesake
    // and ask to replace it.
    EXPECT_FALSE(data.CreateMode());
    data.m_sDescription = QStringLiteral("later");
    ASSERT_EQ(data.Apply(Answer(true)), R::arApplied);
    EXPECT_EQ(m_pFac->m_oARs.Count(), 1) << "a later apply edits the right made";
    EXPECT_EQ(made->m_sDescription, QStringLiteral("later"));
}

TEST_F(FacArRulesTest, ANamesakeThatHoldsTheEditedRightIsNotReplaced)
{
    TAccessRight* outer = NewRight(QStringLiteral("Outer"));
    TAccessRight* mid = NewRight(QStringLiteral("Mid"), outer);
    TAccessRight* edited = NewRight(QStringLiteral("Edited"), mid);
    edited->SetSelected(true);
    TFacArDlgData data(*m_pFac, false);
    data.Open();
    // The wanted name and base are those of Mid, the parent of the edited right. Replacing Mid
    // would remove its branch, and the edited right with it.
    data.m_sName = QStringLiteral("Mid");
    data.m_pParentItem = outer;
    QStringList asked;
    EXPECT_EQ(data.Apply(Answer(true, &asked)), R::arReplacesAncestor);
    EXPECT_TRUE(asked.isEmpty()) << "refused before any question";
    EXPECT_EQ(data.ApplyErrorText(R::arReplacesAncestor),
              QStringLiteral("\"Mid\" cannot be replaced: the access right being edited lies within it."));
    EXPECT_EQ(edited->m_sName, QStringLiteral("Edited"));
    EXPECT_EQ(edited->m_pParent, mid);
    ASSERT_EQ(outer->m_oARs.Count(), 1);
    // A namesake beside it is replaced after the question.
    NewRight(QStringLiteral("Sibling"), mid);
    // The refused attempt changed nothing, so the same object can be aimed at another place.
    // Sibling stands beside the edited right and does not contain it, so one question is enough.
    data.m_sName = QStringLiteral("Sibling");
    data.m_pParentItem = mid;
    EXPECT_EQ(data.Apply(Answer(true, &asked)), R::arApplied);
    EXPECT_EQ(asked.size(), 1);
    ASSERT_EQ(mid->m_oARs.Count(), 1);
    EXPECT_EQ(mid->m_oARs[0], edited);
    EXPECT_EQ(edited->m_sName, QStringLiteral("Sibling"));
}

} // namespace
