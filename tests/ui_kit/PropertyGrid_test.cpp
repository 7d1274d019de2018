/*
 * Drives a property grid in a real window with mouse and key events and checks the editor's place,
 * the check boxes, the keys, the column widths, the hit tests and type-ahead. Build sets up one
 * expanded category that holds a check-box property and thirty plain ones, and the grid fetches
 * the texts it shows from the fixture's values map through a callback. A test must call Build
 * before it touches the grid, since the pointers are null until then. Layout partly settles
 * through queued events, so measurements after a change of pictures or fonts come after
 * ProcessQueued.
 */
#include "ui_kit/PropertyGrid.h"

#include "support/gui/GuiWait.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitLook.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <map>

namespace {

class PropertyGridTest : public ::testing::Test
{
protected:
    // A helper instead of SetUp because the tests differ in the number of value columns. The
    // category, Flag and thirty items make 32 rows, more than a window 240 pixels high shows, so
    // there is something to scroll.
    void Build(int AValueColumns)
    {
        window.resize(420, 240);
        grid = new TPropertyGrid(&window);
        grid->setGeometry(0, 0, 420, 240);
        grid->SetValueColumnCount(AValueColumns);
        // A name missing from the map gets an empty list, and value(i) gives an empty string past
        // the end of a list, so properties show no text until a test fills them in.
        grid->Data().OnGetDisplayValue = [this](TPropertyGridData*, TPropertyItem* item, int i, QString& v) {
            v = values[item->Name()].value(i);
        };
        {
            TPropertyGridUpdate update(&grid->Data());
            general = Add(&grid->Root(), QStringLiteral("General"), TPropItemType::pitCategory);
            general->SetExpanded(true);
            flag = Add(general, QStringLiteral("Flag"), TPropItemType::pitCheckbox);
            // Names are padded to two digits, Item 00 to Item 29. Flag is child 0 of the category,
            // so general->Items(3) is Item 02 and not Item 03.
            for (int i = 0; i < 30; ++i)
                Add(general, QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), TPropItemType::pitCustom);
        }
        editor = new QLineEdit(grid);
        editor->hide();
        grid->SetEditor(editor);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ProcessQueued();
    }
    TPropertyItem* Add(TPropertyItem* AParent, const QString& AName, TPropItemType AType)
    {
        auto item = std::make_unique<TPropertyItem>();
        item->SetName(AName);
        item->SetPropType(AType);
        // The pointer is taken before the move, which leaves item empty. The parent owns the
        // object, so the pointer holds until that item or an ancestor is deleted.
        TPropertyItem* p = item.get();
        AParent->Add(std::move(item));
        return p;
    }
    int TotalWidth()
    {
        int sum = 0;
        for (int c = 0; c < grid->header()->count(); ++c)
            sum += grid->header()->sectionSize(c);
        return sum;
    }

    QWidget window;
    TPropertyGrid* grid = nullptr;
    QLineEdit* editor = nullptr;
    TPropertyItem* general = nullptr;
    TPropertyItem* flag = nullptr;
    std::map<QString, QStringList> values;
};

TEST_F(PropertyGridTest, TheEditorCoversTheCurrentValueCellWhileItIsInView)
{
    Build(1);
    TPropertyItem* item = general->Items(3);
    grid->SetCurrent(item, 0, false);
    ASSERT_TRUE(editor->isVisible());
    // Value index 0 is shown in column 1, since column 0 holds the names. The cell is in viewport
    // coordinates and has to be mapped to the grid, the editor's parent, before the two are
    // compared.
    const QRect cell = grid->CellRect(item->Row(), 1);
    EXPECT_EQ(editor->geometry(), QRect(grid->viewport()->mapTo(grid, cell.topLeft()), cell.size()));
    EXPECT_EQ(grid->currentIndex().row(), item->Row());

    // A check-box property takes no editor.
    grid->SetCurrent(flag, 0, false);
    EXPECT_FALSE(editor->isVisible());

    // Scrolled under the header: hidden, and the grid takes the focus the editor had.
    grid->SetCurrent(item, 0, false);
    editor->setFocus();
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    EXPECT_FALSE(editor->isVisible());
    grid->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(editor->isVisible());
    // Deleting the current property's parent clears it and hides the editor.
    grid->Root().Delete(0);
    // The category's children went with it, so general, flag and item point to deleted objects
    // from here on and must not be used.
    EXPECT_EQ(grid->Data().CurrentProperty(), nullptr);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

TEST_F(PropertyGridTest, CheckBoxesReportClicksAndSpaceWithoutChangingTheValue)
{
    Build(1);
    std::vector<std::pair<QString, int>> checks;
    grid->OnPropertyCheck = [&](TPropertyGrid*, TPropertyItem* item, int idx) {
        checks.emplace_back(item->Name(), idx);
    };
    const QRect cell = grid->CellRect(flag->Row(), 1);
    const int box = grid->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, grid);
    // The box starts 4 pixels into the cell, so with an indicator 13 wide the click lands at 4 + 6
    // = 10, its middle.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.x() + 4 + box / 2, cell.center().y()));
    EXPECT_EQ(grid->Data().CurrentProperty(), flag);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(checks, (std::vector<std::pair<QString, int>>{{"Flag", 0}, {"Flag", 0}}));
    // The grid reports a check and leaves the value to its owner: the map still has no text for
    // Flag. Once the map holds "1", Update makes the item fetch it.
    EXPECT_FALSE(flag->GetChecked(0));
    values["Flag"] = {"1"};
    flag->Update();
    EXPECT_TRUE(flag->GetChecked(0));

    // A click beside the box only makes the property current.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
    EXPECT_EQ(checks.size(), 2u);
}

TEST_F(PropertyGridTest, TheGlyphAndTheKeysExpandAndMove)
{
    Build(2);
    const QRect row = grid->CellRect(general->Row(), 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(10, row.center().y()));
    EXPECT_FALSE(general->Expanded());
    EXPECT_EQ(grid->model()->rowCount(), 1);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(100, row.center().y()));
    EXPECT_TRUE(general->Expanded());

    TPropertyItem* item = general->Items(1);
    grid->SetCurrent(item, 0, false);
    grid->setFocus();
    // With two value columns Right steps from value 0 to 1, and from the last one goes on to the
    // first value of the next property.
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->Data().CurrentValueIdx(), 1);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->Data().CurrentProperty(), general->Items(2));
    EXPECT_EQ(grid->Data().CurrentValueIdx(), 0);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Data().CurrentProperty(), general->Items(3));
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_TRUE(WaitFor([&] { return editor->hasFocus(); }));
}

TEST_F(PropertyGridTest, ValueColumnsFillTheWidthAndKeepTheirShare)
{
    Build(2);
    const int width = grid->viewport()->width();
    EXPECT_TRUE(WaitFor([&] { return TotalWidth() == width; }));
    // The first value column made wider by the header: the second gives the width.
    grid->header()->resizeSection(1, grid->header()->sectionSize(1) + 40);
    // Checked without a wait: the other column gives up its 40 pixels inside the resizeSection
    // call.
    EXPECT_EQ(TotalWidth(), width);
    const int first = grid->header()->sectionSize(1);
    const int second = grid->header()->sectionSize(2);
    ASSERT_EQ(grid->ValueColumnRatios().size(), 2u);
    EXPECT_NEAR(grid->ValueColumnRatios()[0], 100.0 * first / (first + second), 0.01);
    // A wider window keeps the share.
    window.resize(620, 240);
    grid->resize(620, 240);
    EXPECT_TRUE(WaitFor([&] { return TotalWidth() == grid->viewport()->width(); }));
    // The share applies to what is left after 10 pixels of each value column: widths of 310 and
    // 160 give 300 / 450 = 0.667. The tolerance allows for whole-pixel widths.
    const double share = double(grid->header()->sectionSize(1) - 10) /
                         (grid->header()->sectionSize(1) + grid->header()->sectionSize(2) - 20);
    EXPECT_NEAR(share, grid->ValueColumnRatios()[0] / 100.0, 0.02);

    // Dragging the first column's edge in the body.
    const int edge = grid->header()->sectionSize(0) - 1 - grid->header()->offset();
    const int y = grid->CellRect(general->Items(2)->Row(), 0).center().y();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(grid->viewport(), QPoint(edge + 30, y));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(edge + 30, y));
    // The name column still had its starting width of 150, as the changes above went to the value
    // columns. The drag adds 30 pixels to it, and the value columns give up that width.
    EXPECT_EQ(grid->header()->sectionSize(0), 150 + 30);
    EXPECT_EQ(TotalWidth(), grid->viewport()->width());

    // Rebuilding the rows (a filter, a fold) keeps the widths.
    const int valueWidth = grid->header()->sectionSize(1);
    grid->Data().SetFilterText(QStringLiteral("item 1"));
    // Ten names contain the text, Item 10 to Item 19, and the category above them stays, which
    // makes 11. The lower-case text shows that the filter ignores case.
    EXPECT_EQ(grid->Data().RowCount(), 11);
    general->SetExpanded(false);
    EXPECT_EQ(grid->header()->sectionSize(0), 150 + 30);
    EXPECT_EQ(grid->header()->sectionSize(1), valueWidth);
}

TEST_F(PropertyGridTest, HitTestAndCellPartsFollowPicturesAlignmentAndTheCategoryFont)
{
    Build(1);
    TPropertyItem* item = general->Items(2);
    const int row = item->Row();
    const QRect name = grid->CellRect(row, 0);
    const int y = name.center().y();
    // They start at -2 so that the -1 HitTest gives for no row can be told from a variable it left
    // untouched.
    int nItem = -2, nColumn = -2;
    // Level 1, no children: the indent ends at 18 and the label starts 4 further.
    EXPECT_EQ(grid->HitTest(10, y, nItem, nColumn, false), (THitTests{THitTest::htOnItem, THitTest::htOnIndent}));
    EXPECT_EQ(nItem, row);
    EXPECT_EQ(nColumn, 0);
    EXPECT_EQ(grid->HitTest(40, y, nItem, nColumn, false), (THitTests{THitTest::htOnItem, THitTest::htOnLabel}));
    EXPECT_EQ(grid->HitTest(10, grid->CellRect(general->Row(), 0).center().y(), nItem, nColumn, false),
              (THitTests{THitTest::htOnItem, THitTest::htOnButton}))
        << "the category's expand glyph";
    EXPECT_EQ(grid->HitTest(10, -3, nItem, nColumn, false), (THitTests{THitTest::htAbove}));
    EXPECT_EQ(nItem, -1);
    EXPECT_EQ(grid->HitTest(10, grid->viewport()->height() + 2, nItem, nColumn, false), (THitTests{THitTest::htBelow}));
    EXPECT_EQ(grid->HitTest(-1, y, nItem, nColumn, false), (THitTests{THitTest::htToLeft}));
    // With the text width checked only the name's extent counts.
    const int textEnd = 18 + 4 + grid->fontMetrics().horizontalAdvance(item->Name());
    EXPECT_TRUE(grid->HitTest(textEnd - 2, y, nItem, nColumn, true).Contains(THitTest::htOnLabel));
    EXPECT_FALSE(grid->HitTest(textEnd + 6, y, nItem, nColumn, true).Contains(THitTest::htOnLabel));

    QRect rc;
    EXPECT_FALSE(grid->GetSubItemRect(row, 5, TDisplayCode::drBounds, rc)) << "no such column";
    EXPECT_FALSE(grid->GetSubItemRect(grid->Data().RowCount(), 0, TDisplayCode::drBounds, rc)) << "no such row";
    ASSERT_TRUE(grid->GetSubItemRect(row, 1, TDisplayCode::drBounds, rc));
    EXPECT_EQ(rc, grid->CellRect(row, 1));
    ASSERT_TRUE(grid->GetSubItemRect(general->Row(), 1, TDisplayCode::drBounds, rc));
    EXPECT_EQ(rc.width(), grid->viewport()->width()) << "a category row is one cell across the row";

    // Pictures: a taller row, an icon part and a label moved right by the picture.
    const int plainHeight = name.height();
    // The grid is given the address of this local list, so SetSmallImages(nullptr) has to take it
    // away again before the test ends.
    TImageList images(QSize(24, 24));
    QPixmap picture(24, 24);
    picture.fill(Qt::red);
    images.Add(picture);
    item->SetImageIndex(0);
    grid->SetSmallImages(&images);
    ProcessQueued();
    EXPECT_GE(grid->CellRect(row, 0).height(), 24);
    EXPECT_GE(grid->CellRect(row, 0).height(), plainHeight);
    ASSERT_TRUE(grid->GetSubItemRect(row, 0, TDisplayCode::drIcon, rc));
    EXPECT_EQ(rc.size(), QSize(24, 24));
    // The picture starts where the indent ends, at 18, and covers 24 pixels, so x = 30 hits it and
    // the label moves to 18 + 24 + 4 = 46.
    EXPECT_EQ(rc.left(), 18);
    const int yImg = grid->CellRect(row, 0).center().y();
    EXPECT_EQ(grid->HitTest(30, yImg, nItem, nColumn, false), (THitTests{THitTest::htOnItem, THitTest::htOnIcon}));
    ASSERT_TRUE(grid->GetSubItemRect(row, 0, TDisplayCode::drLabel, rc));
    EXPECT_EQ(rc.left(), 18 + 24 + 4);
    EXPECT_EQ(grid->GetAutoColumnWidth(0) > 0, true);

    // A centred value column puts the check box in the middle: a click there checks, one at the left
    // edge does not.
    std::vector<QString> checks;
    grid->OnPropertyCheck = [&](TPropertyGrid*, TPropertyItem* p, int) { checks.push_back(p->Name()); };
    grid->SetColumnAlignment(1, TAlignment::taCenter);
    EXPECT_EQ(grid->ColumnAlignment(1), TAlignment::taCenter);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    const QRect flagCell = grid->CellRect(flag->Row(), 1);
    // A left-aligned box starts 4 pixels in, so this click would have hit it before the column was
    // centred.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(flagCell.x() + 6, flagCell.center().y()));
    EXPECT_TRUE(checks.empty());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(flagCell.center().x(), flagCell.center().y()));
    EXPECT_EQ(checks, std::vector<QString>{"Flag"});

    // A larger category font makes every row taller.
    grid->SetSmallImages(nullptr);
    ProcessQueued();
    const int before = grid->CellRect(row, 0).height();
    QFont big = grid->CategoryFont();
    EXPECT_TRUE(big.bold()) << "a bold copy of the grid's font";
    big.setPointSize(big.pointSize() * 3);
    grid->SetCategoryFont(big);
    ProcessQueued();
    // Measured on a plain property, which shows that the category font sets the height of the
    // other rows as well.
    EXPECT_GT(grid->CellRect(row, 0).height(), before);
    EXPECT_EQ(grid->CategoryFont(), big);
}

TEST_F(PropertyGridTest, TheExpandButtonFollowsTheLook)
{
    Build(1);
    const QRect row = grid->CellRect(general->Row(), 0);
    const QRect glyph(2, row.y(), c_nPropIndent, row.height()); // level 0 with children
    const auto shot = [&] { return grid->viewport()->grab(glyph).toImage(); };
    const QImage styledOpen = shot();
    // The look is not a setting of this grid alone, so it must be back to styled when the test
    // ends. From one picture to the next either the look or the fold changes, so a difference has
    // one cause.
    SetKitStyled(false);
    const QImage classicOpen = shot();
    general->SetExpanded(false);
    const QImage classicClosed = shot();
    SetKitStyled(true);
    const QImage styledClosed = shot();
    EXPECT_NE(styledOpen, classicOpen) << "the style's branch indicator, not the classic box";
    EXPECT_NE(classicOpen, classicClosed) << "minus and plus";
    EXPECT_NE(styledOpen, styledClosed);
    // The classic box is framed in the button shadow colour.
    const QImage box = classicClosed.convertToFormat(QImage::Format_RGB32);
    // The box is 9 pixels square and centred in the glyph area: in a row 20 high its top is (20 -
    // 9) / 2 = 5. The pixel tested is its upper left corner.
    const int top = (glyph.height() - 9) / 2, left = (glyph.width() - 9) / 2;
    EXPECT_EQ(box.pixel(left, top), TColorToQColor(clBtnShadow).rgb());
}

// Types AText into AWidget as a new run of type-ahead: its first key comes after a pause longer than
// the run's interval, its other keys within it, however slowly a loaded machine delivers them.
void TypeAfterPause(QWidget* AWidget, const QString& AText)
{
    const int nInterval = QApplication::keyboardInputInterval();
    // With the interval at 0 the wait of 2 ms already counts as a pause, so the first key starts a
    // new text. The old interval must be back before the other keys, or they could start new texts
    // too.
    QApplication::setKeyboardInputInterval(0);
    QTest::qWait(2);
    QTest::keyClicks(AWidget, AText.left(1));
    QApplication::setKeyboardInputInterval(nInterval);
    QTest::keyClicks(AWidget, AText.mid(1));
}

TEST_F(PropertyGridTest, TypingFindsTheNextNameThatBeginsWithTheText)
{
    // The interval belongs to the application, so it is put back at the end for the tests that
    // follow.
    const int nSaved = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(kWaitBudgetMs); // keys typed in a row stay one text
    Build(1);
    // The search goes on from the current row, here Item 02, and Item 10 is the first name after
    // it that begins with the text.
    grid->SetCurrent(general->Items(3), 0, false);
    grid->setFocus();
    int selections = 0;
    grid->Data().OnSelectProperty = [&](TPropertyGridData*) { ++selections; };
    QTest::keyClicks(grid, QStringLiteral("Item 1"));
    EXPECT_EQ(grid->Data().CurrentProperty()->Name(), "Item 10");
    EXPECT_GT(selections, 0);
    // No pause came between, so the text is now "Item 15"; taken alone, "5" would match no name.
    QTest::keyClicks(grid, QStringLiteral("5"));
    EXPECT_EQ(grid->Data().CurrentProperty()->Name(), "Item 15") << "the text grows while typing goes on";

    // Names are compared case-sensitively: "flag" finds nothing, "Flag" wraps to the top.
    TypeAfterPause(grid, QStringLiteral("flag"));
    EXPECT_EQ(grid->Data().CurrentProperty()->Name(), "Item 15");
    // No name below Item 15 begins with "Flag", so the search passes Item 29 and comes round to
    // the second row. Without the pause the text would be "flagFlag".
    TypeAfterPause(grid, QStringLiteral("Flag"));
    EXPECT_EQ(grid->Data().CurrentProperty(), flag);
    QApplication::setKeyboardInputInterval(nSaved);
}

} // namespace
