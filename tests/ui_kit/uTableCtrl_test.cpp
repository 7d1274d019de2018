/*
 * Drives a real TListView through mouse, keyboard, tooltip and drop events, then checks its
 * answers, the rows of its data and the pixels it paints. A test usually edits d and calls
 * d.UpdateAllView(), whose handler calls lv.UpdateView(), so the list takes over row count, sort
 * arrow and selection in one reload. Selection also travels the other way: a click in the list
 * ends up in fSelected of the items, and the next reload restores it from there. Several tests
 * check that g_nLockCtrlEvents is back at zero, since a leftover lock would make the data ignore
 * later selection changes. The last test needs no widget and checks the cell geometry by numbers.
 */
#include "ui_kit/uTableCtrl.h"

#include "support/gui/GuiWait.h"
#include "support/gui/HarnessViewData.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitLook.h"
#include "ui_kit/uTableCellLayout.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <stdexcept>

namespace {

// Gives each test a shown list of 20 rows in the classic look. The look is a global switch, so
// TearDown has to turn the kit style on again for whatever test runs next.
class ListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetKitStyled(false);
        d.m_aItems = MakeHarnessRows(20);
        // Runs before the handler is set, so this call prepares the rows inside d without touching
        // the list. The list gets to know them through SetViewData further down.
        d.UpdateAllView();
        d.OnUpdateAllView = [this](TVirtualListViewData*) { lv.UpdateView(); };
        lv.resize(600, 300);
        lv.SetViewData(&d);
        lv.show();
        // Showing the widget queues layout work. Clicks, row rectangles and section positions
        // depend on its result, so it has to be finished before a test starts.
        ProcessQueued();
    }
    void TearDown() override { SetKitStyled(true); }

    // Clicks row ARow in the middle of column AOrder.
    void ClickRow(int ARow, Qt::KeyboardModifiers AMods = {}, int AOrder = 1)
    {
        const QRect r = lv.RowRect(ARow);
        // The point lies 5 pixels inside the left edge of the section; just its y coordinate is
        // centred. The row must be scrolled into view and the column wider than 5 pixels, or the
        // click lands elsewhere. Qt takes a logical section number here, which stays the same when
        // columns are dragged.
        const int x = lv.header()->sectionViewportPosition(AOrder) + 5;
        QTest::mouseClick(lv.viewport(), Qt::LeftButton, AMods, QPoint(x, r.center().y()));
    }
    // The selection as the list sees it, in ascending row numbers. These numbers change with
    // sorting and filtering, unlike the result of SelectedNames.
    std::vector<int> SelectedRows() const
    {
        std::vector<int> a;
        for (int i = 0; i < lv.GetItemCount(); ++i)
            if (lv.IsRowSelected(i))
                a.push_back(i);
        return a;
    }
    // The selection as the data holds it, in the order of m_aItems. It includes items that a
    // search currently hides, so comparing it with SelectedRows shows whether list and data agree.
    std::vector<QString> SelectedNames() const
    {
        std::vector<QString> a;
        for (const auto& r : d.m_aItems)
            if (r.fSelected)
                a.push_back(r.sName);
        return a;
    }

    // The list works on a pointer to d, so d is declared first: members are destroyed in reverse
    // order, and the list goes away while its data still exists.
    THarnessViewData d;
    TListView lv;
};

} // namespace

TEST_F(ListViewTest, AdapterPassesTheModelTesterThroughReloads)
{
    // In Warning mode the tester logs a broken model rule instead of aborting. It stays connected
    // during the reloads below, so it also watches the shrinking from 20 to 5 rows and the growth
    // to 40.
    QAbstractItemModelTester tester(lv.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(lv.model()->rowCount(), 20);
    EXPECT_EQ(lv.model()->columnCount(), 4);
    EXPECT_EQ(lv.model()->data(lv.model()->index(3, 0)).toString(), "Row 00003");
    // The harness numbers run downwards: with 20 rows, row 3 carries 20 - 3 = 17.
    EXPECT_EQ(lv.model()->data(lv.model()->index(3, 1)).toString(), "17");
    d.m_aItems.resize(5);
    d.UpdateAllView();
    EXPECT_EQ(lv.model()->rowCount(), 5);
    d.m_aItems = MakeHarnessRows(40);
    d.UpdateAllView();
    EXPECT_EQ(lv.model()->rowCount(), 40);
}

TEST(ListView, WithoutViewDataTheListIsEmptyAndNothingIsTouched)
{
    TListView lv;
    lv.SetColumns({{QStringLiteral("A"), 1, TAlignment::taLeftJustify, 0, 0, 50, false}});
    // Asking for five rows has no effect, because without view data nobody could supply their
    // text.
    lv.SetItemCount(5);
    lv.UpdateView();
    EXPECT_EQ(lv.GetItemCount(), 0);
    EXPECT_FALSE(lv.header()->isSortIndicatorShown());
    EXPECT_EQ(g_nLockCtrlEvents, 0);
}

TEST_F(ListViewTest, SortArrowFollowsGetSort)
{
    EXPECT_FALSE(lv.header()->isSortIndicatorShown());
    // The size of m_nSort names the column by its tag and the sign gives the direction: hcDate is
    // ascending, -hcDate descending. The list looks up the column with that tag, here section 2.
    d.m_nSort = THarnessViewData::hcDate;
    d.UpdateAllView();
    EXPECT_TRUE(lv.header()->isSortIndicatorShown());
    EXPECT_EQ(lv.header()->sortIndicatorSection(), 2);
    EXPECT_EQ(lv.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    d.m_nSort = -THarnessViewData::hcDate;
    d.UpdateAllView();
    EXPECT_EQ(lv.header()->sortIndicatorSection(), 2);
    EXPECT_EQ(lv.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A click on a header reports the column and leaves the arrow where the data has it.
    int nClicked = -1;
    // The handler just notes the column and leaves m_nSort alone. The arrow must therefore stay on
    // section 2, although QHeaderView by itself would move it to the section clicked.
    lv.OnColumnClick = [&](TListView*, int c) { nClicked = c; };
    const int x = lv.header()->sectionViewportPosition(0) + 5;
    QTest::mouseClick(lv.header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(nClicked, 0);
    EXPECT_EQ(lv.header()->sortIndicatorSection(), 2);
    d.m_nSort = 0;
    d.UpdateAllView();
    EXPECT_FALSE(lv.header()->isSortIndicatorShown());
    d.m_nSort = 9; // a tag no column carries: no arrow, no fault
    d.UpdateAllView();
    EXPECT_FALSE(lv.header()->isSortIndicatorShown());
}

// Selection belongs to the items, not to row numbers, so each reload has to translate it into the
// new rows. Items 2, 5 and 6 are followed through a sort, a filter on top of it, and back to the
// first order.
TEST_F(ListViewTest, SelectionSurvivesReloadResortAndFilter)
{
    ClickRow(2);
    ClickRow(5, Qt::ControlModifier);
    ClickRow(6, Qt::ControlModifier);
    EXPECT_EQ(SelectedNames(), (std::vector<QString>{"Row 00002", "Row 00005", "Row 00006"}));
    d.UpdateAllView();
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 5, 6}));
    d.m_nSort = THarnessViewData::hcNumber; // numbers count down: row i moves to 19 - i
    d.UpdateAllView();
    // With 20 rows in reverse, items 2, 5 and 6 land on 17, 14 and 13. The focus goes to the first
    // selected row, which is 13.
    EXPECT_EQ(SelectedRows(), (std::vector<int>{13, 14, 17}));
    EXPECT_EQ(lv.ItemIndex(), 13);
    d.m_sSearch = QStringLiteral("row 0000");
    d.UpdateAllView();
    // Ten items are left, so item i is now at row 9 - i: item 6 at 3, item 5 at 4 and item 2 at 7.
    EXPECT_EQ(SelectedRows(), (std::vector<int>{3, 4, 7})); // items 9..0 in this order
    d.m_sSearch.clear();
    d.m_nSort = 0;
    d.UpdateAllView();
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 5, 6}));
    EXPECT_EQ(g_nLockCtrlEvents, 0);
}

TEST_F(ListViewTest, SelectAllSurvivesAReload)
{
    lv.setFocus();
    // Starts from a single selected row, so Ctrl+A has to bring the other 19 into both the list
    // and the data.
    ClickRow(1);
    QTest::keyClick(&lv, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedNames().size(), 20u);
    d.UpdateAllView();
    EXPECT_EQ(SelectedRows().size(), 20u);
    // A click on one row deselects the others in the model too.
    ClickRow(4);
    EXPECT_EQ(SelectedNames(), (std::vector<QString>{"Row 00004"}));
}

TEST_F(ListViewTest, RestoringManyRowsTakesOneSelection)
{
    d.m_aItems = MakeHarnessRows(4000);
    // Every second row is selected, so no two selected rows touch and none can be merged into one
    // range. The selection size counts ranges, hence 2000 of them for 4000 rows.
    for (size_t i = 0; i < d.m_aItems.size(); i += 2)
        d.m_aItems[i].fSelected = true;
    d.UpdateAllView();
    EXPECT_EQ(lv.selectionModel()->selection().size(), 2000);
    EXPECT_TRUE(lv.IsRowSelected(3998));
    EXPECT_FALSE(lv.IsRowSelected(3999));
    EXPECT_EQ(lv.ItemIndex(), 0);
}

TEST_F(ListViewTest, ReloadsAskedForInABatchRunOnceWhenItEnds)
{
    // A width unlike the others, set before the batch, so that a reload which rebuilt the columns
    // would show up at the end.
    lv.SetColumnWidth(1, 123);
    int nResets = 0;
    QObject::connect(lv.model(), &QAbstractItemModel::modelReset, [&] { ++nResets; });
    {
        // While a batch object lives, reload requests are merely remembered. Three are made in
        // this block, two through the data and one directly, and its end turns them into a single
        // model reset.
        TListView::TReloadBatch batch(lv);
        d.m_aItems = MakeHarnessRows(30);
        d.m_aItems[7].fSelected = true;
        d.m_aItems[21].fSelected = true;
        d.m_nSort = THarnessViewData::hcName;
        d.UpdateAllView();
        {
            // The end of a nested batch must not trigger the reload; the request waits for the
            // outermost one. The checks after this block would see 30 rows and a reset otherwise.
            TListView::TReloadBatch inner(lv);
            d.UpdateAllView();
        }
        lv.UpdateView();
        EXPECT_EQ(lv.GetItemCount(), 20) << "nothing reloaded while the batch lives";
        EXPECT_EQ(nResets, 0);
    }
    EXPECT_EQ(nResets, 1);
    EXPECT_EQ(lv.GetItemCount(), 30);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{7, 21}));
    EXPECT_EQ(lv.ItemIndex(), 7);
    EXPECT_TRUE(lv.header()->isSortIndicatorShown());
    EXPECT_EQ(lv.ColumnWidth(1), 123) << "the columns stay as they were";
    EXPECT_EQ(g_nLockCtrlEvents, 0);
}

// A batch reloads at its end when something asked for it and the scope was left normally. Leaving
// by an exception drops the request, so no reload runs during stack unwinding.
TEST_F(ListViewTest, ABatchWithoutReloadsOrEndedByAnErrorReloadsNothing)
{
    int nResets = 0;
    QObject::connect(lv.model(), &QAbstractItemModel::modelReset, [&] { ++nResets; });
    {
        TListView::TReloadBatch batch(lv);
    }
    EXPECT_EQ(nResets, 0);
    try {
        TListView::TReloadBatch batch(lv);
        d.m_aItems = MakeHarnessRows(5);
        d.UpdateAllView();
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(nResets, 0);
    // The data already holds 5 items here, while the list still reports the 20 of its last reload.
    // They agree again after the explicit UpdateView, which also proves that the batch no longer
    // holds reloads back.
    EXPECT_EQ(lv.GetItemCount(), 20);
    lv.UpdateView();
    EXPECT_EQ(lv.GetItemCount(), 5) << "the next reload runs at once";
}

TEST_F(ListViewTest, DraggedColumnKeepsItsNativeIndex)
{
    EXPECT_EQ(lv.GetColumnByOrder(0), 0);
    lv.header()->moveSection(0, 2); // Name to the third place
    ProcessQueued();
    // Here "order" is the header section, which a drag leaves alone, and the result is the place
    // where that section is shown. After the move the places hold Number, Date, Name, Flag:
    // section 0 is at place 2 and section 1 at place 0. GetColumnOrder goes the other way, from
    // place to section.
    EXPECT_EQ(lv.GetColumnByOrder(0), 2);
    EXPECT_EQ(lv.GetColumnByOrder(1), 0);
    EXPECT_EQ(lv.GetColumnOrder(2), 0);
    // The columns are listed by the place they are shown in, so Name is found at index 2, and
    // FindColumnByTag returns an index of the same kind.
    const TListColumns cols = lv.GetColumns();
    EXPECT_EQ(cols[2].m_sCaption, "Name");
    EXPECT_EQ(FindColumnByTag(&lv, THarnessViewData::hcName), 2);
    // The layout stored and applied again keeps the order and the widths.
    lv.SetColumnWidth(1, 133);
    // True copies the layout of the list into the data and false applies the stored one. Section 1
    // is Number, now shown first, so its width of 133 comes back at index 0.
    d.UpdateColumnState(&lv, true);
    d.UpdateColumnState(&lv, false);
    EXPECT_EQ(lv.GetColumns()[2].m_sCaption, "Name");
    EXPECT_EQ(lv.GetColumns()[0].m_nWidth, 133);
}

// The automatic width is that of the widest cell text plus margins, at least 20 pixels, with the
// caption counted on request and the column's maximum as upper limit. A column outside 0 to 3
// gives -1. The expected values are computed from the list's own font, as its metrics differ
// between machines.
TEST_F(ListViewTest, AutoColumnWidth)
{
    EXPECT_EQ(lv.GetAutoColumnWidth(7, false), -1);
    EXPECT_EQ(lv.GetAutoColumnWidth(-1, false), -1);
    const QFontMetrics fm(lv.font());
    // Name: 2 + text + 2; the header's caption + 24 when asked for.
    int nText = 0;
    for (const auto& r : d.m_aItems)
        nText = std::max(nText, fm.horizontalAdvance(r.sName));
    EXPECT_EQ(lv.GetAutoColumnWidth(0, false), std::max(20, nText + 4));
    // Flag: a caption wider than its cells.
    const int nCaption = fm.horizontalAdvance(QStringLiteral("Flag")) + 24;
    EXPECT_EQ(lv.GetAutoColumnWidth(3, true), std::max(nCaption, fm.horizontalAdvance("+") + 4));
    // A column with a maximum of 120 gets no more.
    d.m_aSavedColumns = lv.GetColumns();
    d.m_aSavedColumns[0].m_nMaxWidth = 120;
    d.UpdateColumnState(&lv, false);
    d.m_aItems[0].sName = QString(40, QLatin1Char('W'));
    d.UpdateAllView();
    EXPECT_EQ(lv.GetAutoColumnWidth(0, true), 120);
}

// A double click on the divider fits the column to its cells; with Shift held, the caption counts
// as well. The column is first shrunk to 20, so that a click without effect cannot pass.
TEST_F(ListViewTest, ShiftDoubleClickOnADividerFitsTheCaption)
{
    lv.SetColumnWidth(3, 20);
    // One pixel left of this edge lies within the divider's grip. The second double click works
    // its position out afresh, because the first has moved the edge.
    const int nEdge = lv.header()->sectionViewportPosition(3) + lv.header()->sectionSize(3);
    QTest::mouseDClick(lv.header()->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(nEdge - 1, 5));
    QTest::mouseRelease(lv.header()->viewport(), Qt::LeftButton); // QTest leaves the button down
    const int nCaption = lv.fontMetrics().horizontalAdvance(QStringLiteral("Flag")) + 24;
    EXPECT_EQ(lv.ColumnWidth(3), lv.GetAutoColumnWidth(3, true));
    EXPECT_GE(lv.ColumnWidth(3), nCaption);
    QTest::mouseDClick(lv.header()->viewport(), Qt::LeftButton, {},
                       QPoint(lv.header()->sectionViewportPosition(3) + lv.ColumnWidth(3) - 1, 5));
    QTest::mouseRelease(lv.header()->viewport(), Qt::LeftButton);
    EXPECT_EQ(lv.ColumnWidth(3), lv.GetAutoColumnWidth(3, false));
}

TEST_F(ListViewTest, HitTestsInTreeMode)
{
    d.m_aItems = MakeHarnessRows(4);
    // Each item is the child of the one before, which gives rows 0 to 3 the levels 0 to 3. Row 2
    // has a child and so a button; row 3 has none.
    d.m_aItems[1].nParent = 0;
    d.m_aItems[2].nParent = 1;
    d.m_aItems[3].nParent = 2;
    d.m_fTree = true;
    d.m_nFlagColumnOptions = {TMyColumnOption::mcoDrawStateImage, TMyColumnOption::mcoStateImageAlways};
    d.UpdateColumnState(&lv, false);
    lv.SetOptions({TTableOption::toTreeMode, TTableOption::toExpColBtn, TTableOption::toHasLines});
    lv.SetColumnWidth(0, 200);
    // The checks below need rows 2 and 3. No UpdateAllView was called, so this also shows that the
    // calls above brought the four new rows into the list.
    ASSERT_EQ(lv.GetItemCount(), 4);
    const int y = lv.RowRect(2).center().y(); // level 2, has a button
    const int nLeft = lv.header()->sectionViewportPosition(0);
    struct Case
    {
        int x;
        THitTest nPart;
    };
    // A level is 19 pixels wide. At level 2 the indentation covers 0 to 37, the button 38 to 56,
    // and the item proper starts at 3 * 19 = 57. A gap of 4 pixels follows, so the label begins at
    // 61. The table probes both sides of these borders.
    const Case cases[] = {
        {0, THitTest::htOnIndent}, {37, THitTest::htOnIndent}, {38, THitTest::htOnButton}, {56, THitTest::htOnButton},
        {57, THitTest::htOnItem},  {61, THitTest::htOnLabel},  {150, THitTest::htOnLabel},
    };
    for (const auto& c : cases) {
        int nRow = -1, nCol = -1;
        const THitTests ht = lv.HitTest(nLeft + c.x, y, nRow, nCol, false);
        EXPECT_TRUE(ht.Contains(c.nPart)) << c.x;
        EXPECT_TRUE(ht.Contains(THitTest::htOnItem)) << c.x;
        EXPECT_EQ(nRow, 2);
        EXPECT_EQ(nCol, 0);
    }
    {
        int nRow = -1, nCol = -1;
        EXPECT_FALSE(lv.HitTest(nLeft + 57, y, nRow, nCol, false).Contains(THitTest::htOnLabel)); // the text gap
    }
    // The last row has no button: its expand area is indentation.
    int nRow = -1, nCol = -1;
    EXPECT_TRUE(
        lv.HitTest(nLeft + 3 * 19 + 5, lv.RowRect(3).center().y(), nRow, nCol, false).Contains(THitTest::htOnIndent));
    // A state area reserved in every row of the flag column, though no cell has a check box.
    const int xFlag = lv.header()->sectionViewportPosition(3);
    // The x is the left margin of 2 plus 8, the middle of the 16 pixels reserved for the state
    // image.
    EXPECT_TRUE(lv.HitTest(xFlag + 2 + 8, y, nRow, nCol, false).Contains(THitTest::htOnStateIcon));
    EXPECT_FALSE(lv.HitTest(xFlag + 2 + 8, y, nRow, nCol, false).Contains(THitTest::htOnLabel));
    // Text-width check: right of the short text is no label.
    EXPECT_TRUE(lv.HitTest(lv.header()->sectionViewportPosition(1) + lv.ColumnWidth(1) - 4, y, nRow, nCol, false)
                    .Contains(THitTest::htOnLabel));
    EXPECT_FALSE(lv.HitTest(lv.header()->sectionViewportPosition(1) + 4, y, nRow, nCol, true)
                     .Contains(THitTest::htOnLabel)); // the number is right-aligned
    // Below the rows: nothing.
    EXPECT_TRUE(lv.HitTest(10, lv.viewport()->height() - 2, nRow, nCol, false).Contains(THitTest::htNowhere));
    EXPECT_EQ(nRow, -1);
}

TEST_F(ListViewTest, ClassicPaintingAltRowsGreyedCellsAndGridLines)
{
    lv.SetAltRowColor(0x00E0E0E0);
    d.m_aItems[1].fEnabled = false;
    // Both rows get the same wide letters, so colour is what tells them apart, and broad strokes
    // make it likely that some pixels carry the exact text colour despite smoothing.
    d.m_aItems[1].sName = QStringLiteral("WWWWWWWW");
    d.m_aItems[0].sName = QStringLiteral("WWWWWWWW");
    d.UpdateAllView();
    // A selection band or the mark of the current row would cover the very background colours that
    // are sampled below.
    lv.clearSelection();
    lv.selectionModel()->clearCurrentIndex();
    const QImage img = lv.viewport()->grab().toImage();
    const QRect r0 = lv.RowRect(0), r1 = lv.RowRect(1), r2 = lv.RowRect(2);
    const int x = lv.header()->sectionViewportPosition(2) + lv.ColumnWidth(2) - 8; // empty part of the date cell
    EXPECT_EQ(img.pixelColor(x, r0.center().y()), lv.palette().color(QPalette::Base));
    EXPECT_EQ(img.pixelColor(x, r1.center().y()), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(img.pixelColor(x, r2.center().y()), lv.palette().color(QPalette::Base));
    // Grid line at the right edge of the first column.
    const int xLine = lv.header()->sectionViewportPosition(0) + lv.ColumnWidth(0) - 1;
    EXPECT_EQ(img.pixelColor(xLine, r0.center().y()), QColor(0xF0, 0xF0, 0xF0));
    // The text of row 0 in the text colour, of the greyed row 1 in the grey-text colour.
    auto hasColour = [&](const QRect& ARow, const QColor& AColour) {
        for (int yy = ARow.top(); yy <= ARow.bottom(); ++yy)
            for (int xx = 2; xx < 80; ++xx)
                if (img.pixelColor(xx, yy) == AColour)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasColour(r0, lv.palette().color(QPalette::Active, QPalette::Text)));
    EXPECT_TRUE(hasColour(r1, TColorToQColor(clGrayText)));
    EXPECT_FALSE(hasColour(r1, lv.palette().color(QPalette::Active, QPalette::Text)));
}

// Without a colour set by hand, the alternate row colour is the background shifted by 10 in
// luminance, on a scale of 0 to 240. White goes down to 230, and 230 * 255 / 240 gives 244; black
// goes up to 10, which gives 10 after rounding down.
TEST_F(ListViewTest, AutomaticAlternateColourFollowsTheBackground)
{
    struct Case
    {
        QColor oBase, oAlt;
    };
    const Case cases[] = {
        {QColor(255, 255, 255), QColor(244, 244, 244)},   // luminance 240 - 10
        {QColor(0, 0, 0), QColor(10, 10, 10)},            // 0 + 10
        {QColor(0, 0, 128), ColorHLSToRGB(160, 70, 240)}, // 60 + 10
    };
    for (const auto& c : cases) {
        QPalette pal = lv.palette();
        pal.setColor(QPalette::Base, c.oBase);
        lv.setPalette(pal);
        EXPECT_EQ(TColorToQColor(lv.AltRowColor()), c.oAlt) << c.oBase.name().toStdString();
    }
    // Checks the parts from which the third expected colour is built: dark blue has luminance 60,
    // so hue and saturation stay while 60 + 10 = 70.
    int h = 0, l = 0, s = 0;
    ColorRGBToHLS(QColor(0, 0, 128), h, l, s);
    EXPECT_EQ(h, 160);
    EXPECT_EQ(l, 60);
    EXPECT_EQ(s, 240);
}

TEST_F(ListViewTest, SelectionBandStartsRightOfTheFirstColumnsImages)
{
    TImageList images(QSize(16, 16));
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.Add(red);
    lv.SetSmallImages(&images);
    d.m_aItems[0].nImage = 0;
    d.UpdateAllView();
    // The list is painted without keyboard focus, and the band still has to appear in clHighlight.
    lv.clearFocus();
    lv.SelectRows({0}, -1);
    const QImage img = lv.viewport()->grab().toImage();
    const int y = lv.RowRect(0).center().y();
    const QColor hl = TColorToQColor(clHighlight);
    EXPECT_EQ(img.pixelColor(2 + 8, y), QColor(Qt::red)); // the image, not the band
    EXPECT_NE(img.pixelColor(18, y), hl);                 // the band starts at 16 + 3
    EXPECT_EQ(img.pixelColor(19, y), hl);
    // The same colour in the third column shows that the band spans the row and does not end with
    // the first cell.
    EXPECT_EQ(img.pixelColor(lv.header()->sectionViewportPosition(2) + lv.ColumnWidth(2) - 8, y), hl);
}

TEST_F(ListViewTest, PaintingAsksForTheShownRowsOnly)
{
    d.m_aItems = MakeHarnessRows(5000);
    d.UpdateAllView();
    // Zeroed after the reload, so that just the calls made by painting are counted. The limits
    // below are generous, since the number of rows that fit depends on the font, yet far from the
    // 5000 rows that exist.
    d.m_nGetDataCalls = 0;
    lv.viewport()->grab();
    EXPECT_EQ(d.m_nDataHintFirst, 0);
    EXPECT_GT(d.m_nDataHintLast, 0);
    EXPECT_LT(d.m_nDataHintLast, 100);
    EXPECT_LT(d.m_nGetDataCalls, 200);
    lv.ScrollToRow(3000);
    lv.viewport()->grab();
    // ScrollToRow puts the row at the top of the view, so the range announced before painting
    // starts exactly there.
    EXPECT_EQ(d.m_nDataHintFirst, 3000);
}

TEST_F(ListViewTest, CellHintShowsTextThatDoesNotFit)
{
    // Sends the tooltip event directly, so the test need not wait for Qt's hover delay.
    auto hint = [&](int ARow, int AOrder) {
        const QRect r = lv.RowRect(ARow);
        const QPoint pt(lv.header()->sectionViewportPosition(AOrder) + 6, r.center().y());
        QHelpEvent e(QEvent::ToolTip, pt, lv.viewport()->mapToGlobal(pt));
        QCoreApplication::sendEvent(lv.viewport(), &e);
    };
    hint(3, 0);
    // The window may not have been created before the first hint, so a null pointer also counts as
    // no hint.
    EXPECT_TRUE(!lv.CellHintWindow() || !lv.CellHintWindow()->isVisible());
    lv.SetColumnWidth(0, 30);
    hint(3, 0);
    ASSERT_TRUE(lv.CellHintWindow());
    EXPECT_TRUE(lv.CellHintWindow()->isVisible());
    EXPECT_EQ(lv.CellHintWindow()->text(), "Row 00003");
    QRect rcLabel;
    lv.GetSubItemRect(3, 0, TDisplayCode::drLabel, rcLabel);
    // The hint is laid over the label itself, so the full text starts where the cut-off text does.
    EXPECT_EQ(lv.CellHintWindow()->pos(), lv.viewport()->mapToGlobal(rcLabel.topLeft()));
    EXPECT_EQ(lv.HintRow(), 3);
    // Moving to another row takes it away.
    QTest::mouseMove(lv.viewport(), QPoint(5, lv.RowRect(5).center().y()));
    EXPECT_EQ(lv.HintRow(), -1);
    EXPECT_FALSE(lv.CellHintWindow()->isVisible());
    // A page's own hint, which knows where the mouse is.
    QPoint ptSeen;
    // Overrides the list's own rule per cell. The handler fills HintStr for whichever cell it is
    // asked about, but with CanShow false that text must be dropped; the last check relies on this
    // when row 3 shows its own name again.
    lv.OnCellHintShow = [&ptSeen](TListView*, int AItem, int AColumn, bool& CanShow, THintInfo& Info) {
        ptSeen = Info.CursorPos;
        CanShow = AItem == 2 && AColumn == 1;
        Info.HintStr = QStringLiteral("number of row 2");
    };
    hint(2, 1);
    EXPECT_TRUE(lv.CellHintWindow()->isVisible());
    EXPECT_EQ(lv.CellHintWindow()->text(), "number of row 2");
    EXPECT_EQ(ptSeen, QPoint(lv.header()->sectionViewportPosition(1) + 6, lv.RowRect(2).center().y()));
    // Where the page gives none, the list's own rule still applies.
    hint(3, 0);
    EXPECT_TRUE(lv.CellHintWindow()->isVisible());
    EXPECT_EQ(lv.CellHintWindow()->text(), "Row 00003");
}

TEST_F(ListViewTest, HeaderHintOnlyForCaptionsThatDoNotFitOrWhenThePageGivesOne)
{
    auto hover = [&](int AOrder) {
        QTest::mouseMove(lv.header()->viewport(), QPoint(lv.header()->sectionViewportPosition(AOrder) + 3, 5));
    };
    hover(0);
    EXPECT_EQ(lv.HintColOrder(), -1);
    // At 20 pixels the caption no longer fits, which is the list's own reason for a header hint.
    // The handler set below adds a second one: it gives column 0 a text although its caption fits.
    lv.SetColumnWidth(1, 20);
    hover(1);
    EXPECT_EQ(lv.HintColOrder(), 1);
    ASSERT_TRUE(lv.ColumnHintWindow());
    EXPECT_EQ(lv.ColumnHintWindow()->text(), "Number");
    EXPECT_TRUE(lv.ColumnHintWindow()->isVisible());
    lv.OnGetColumnHint = [](TCustomListView*, int AColumn, QString& VHint) {
        if (AColumn == 0)
            VHint = QStringLiteral("The name of the row");
    };
    hover(0);
    EXPECT_EQ(lv.HintColOrder(), 0);
    EXPECT_EQ(lv.ColumnHintWindow()->text(), "The name of the row");
    // The test moves no pointer out of the header, so it delivers the leave event itself.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(lv.header()->viewport(), &leave);
    EXPECT_EQ(lv.HintColOrder(), -1);
    EXPECT_FALSE(lv.ColumnHintWindow()->isVisible());
}

TEST_F(ListViewTest, DroppedFilesArriveWholeAndInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A path longer than 510 characters.
    QString sDeep = dir.path();
    // Each round adds a slash and 60 letters, which keeps every folder name short enough for the
    // file system while the whole path passes 510 characters.
    while (sDeep.size() < 560)
        sDeep += QLatin1Char('/') + QString(60, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(sDeep));
    // The names are deliberately not in alphabetical order, so a list that sorted them would fail
    // the comparison.
    const QStringList files = {dir.filePath("b.txt"), dir.filePath("a.txt"), sDeep + "/long name.txt"};
    for (const QString& f : files) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.toStdString();
    }
    QList<QUrl> urls;
    for (const QString& f : files)
        urls.append(QUrl::fromLocalFile(f));
    // Sends the drop even if the enter event was refused, so the first run also proves that a bare
    // drop reaches no handler. The events keep just a pointer to the mime data, which therefore
    // has to live until both are delivered.
    auto drop = [&] {
        QMimeData mime;
        mime.setUrls(urls);
        const QPointF pt(20, 20);
        QDragEnterEvent enter(pt.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(lv.viewport(), &enter);
        QDropEvent drop(pt, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(lv.viewport(), &drop);
        return enter.isAccepted();
    };
    int nCalls = 0;
    QStringList got;
    lv.OnDropFiles = [&](TCustomListView*, const QStringList& a) {
        ++nCalls;
        got = a;
    };
    EXPECT_FALSE(drop()); // files are not accepted unless asked for
    EXPECT_EQ(nCalls, 0);
    lv.SetAcceptFiles(true);
    EXPECT_TRUE(drop());
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(got, files);
    EXPECT_GT(got[2].size(), 510);
}

TEST_F(ListViewTest, TypingFindsARow)
{
    const int nSaved = QApplication::keyboardInputInterval();
    // The interval decides whether the next key continues the search. If it ran out, "2" would be
    // searched alone and find no row. The setting belongs to the whole application, so the old
    // value is put back at the end.
    QApplication::setKeyboardInputInterval(600000); // one search, however slow the machine
    lv.keyboardSearch(QStringLiteral("row 0001"));
    // The search ignores case and compares beginnings: "row 0001" first fits "Row 00010" in row
    // 10, and with "2" added it fits row 12.
    EXPECT_EQ(lv.ItemIndex(), 10);
    lv.keyboardSearch(QStringLiteral("2"));
    EXPECT_EQ(lv.ItemIndex(), 12);
    EXPECT_TRUE(lv.IsRowSelected(12));
    QApplication::setKeyboardInputInterval(nSaved);
}

// The cell covers x from 100 to 219 with a margin of 2 on both sides, leaving 102 up to, but not
// including, 218. State image, icon, gap and text follow one another in that space, each image
// taking 16 pixels.
TEST(CellLayout, GeometryOfImagesAndText)
{
    TCellLayoutInput in;
    in.rcCell = QRect(100, 0, 120, 20);
    in.nOptions = {TMyColumnOption::mcoDrawStateImage, TMyColumnOption::mcoDrawSmallImage};
    in.nStateImage = c_nCheckSet;
    in.nImage = 3;
    in.oImageSize = QSize(16, 16);
    TCellLayout o = LayoutCell(in);
    EXPECT_EQ(o.rcState, QRect(102, 0, 16, 20));
    EXPECT_EQ(o.rcIcon, QRect(118, 0, 16, 20));
    EXPECT_EQ(o.rcLabel.left(), 136); // gap 2 in other columns
    EXPECT_EQ(o.rcLabel.right(), 100 + 120 - 2 - 1);
    // The layout gives the icon the full cell height; the part rectangle is the image centred in
    // it, (20 - 16) / 2 = 2 from the top.
    EXPECT_EQ(CellPartRect(in, o, TDisplayCode::drIcon), QRect(118, 2, 16, 16));
    in.fFirstColumn = true;
    EXPECT_EQ(LayoutCell(in).rcLabel.left(), 138); // gap 4 in the first column
    // Both images plus 3 pixels: the selection band leaves 35 pixels free in the first column.
    // With no images shown, the offset falls to 0.
    EXPECT_EQ(SelectionLeftOffset(in, false), 16 + 16 + 3);
    // Nothing before the text: no gap.
    in.nStateImage = c_nStateNone;
    in.nImage = -1;
    o = LayoutCell(in);
    EXPECT_FALSE(o.fStateShown);
    EXPECT_EQ(o.rcLabel.left(), 102);
    EXPECT_EQ(SelectionLeftOffset(in, false), 0);
    // A text of 50 plus the margins of 2 on each side.
    EXPECT_EQ(CellContentWidth(in, 50), 54);
    // Images only, centred: the block of 32 in the middle of the content.
    in.fFirstColumn = false;
    // Neither image has a value here, so it is the two "Always" options that keep their areas
    // reserved. Centred, the block starts at (102 + 218 - 32) / 2 = 144; aligned right, it fills
    // 186 to 217.
    in.nOptions = {TMyColumnOption::mcoDrawStateImage, TMyColumnOption::mcoStateImageAlways,
                   TMyColumnOption::mcoDrawSmallImage, TMyColumnOption::mcoSmallImageAlways,
                   TMyColumnOption::mcoOnlyImages};
    in.nAlign = TAlignment::taCenter;
    o = LayoutCell(in);
    EXPECT_TRUE(o.fOnlyImages);
    EXPECT_EQ(o.rcState.left(), (102 + 218 - 32) / 2);
    in.nAlign = TAlignment::taRightJustify;
    o = LayoutCell(in);
    EXPECT_EQ(o.rcIcon.left() + o.rcIcon.width(), 218);
    const QPoint onState(o.rcState.left() + 1, 10);
    EXPECT_TRUE(HitTestCell(in, o, onState, nullptr).Contains(THitTest::htOnStateIcon));
    // In an images-only cell the free space beside the block is not a label, even though the point
    // is well inside the content.
    EXPECT_FALSE(HitTestCell(in, o, QPoint(105, 10), nullptr).Contains(THitTest::htOnLabel));
    EXPECT_TRUE(HitTestCell(in, o, QPoint(219, 10), nullptr).IsEmpty()); // the right margin
}
