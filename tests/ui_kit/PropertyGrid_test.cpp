#include "ui_kit/PropertyGrid.h"

#include "support/gui/GuiWait.h"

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
    void Build(int AValueColumns)
    {
        window.resize(420, 240);
        grid = new TPropertyGrid(&window);
        grid->setGeometry(0, 0, 420, 240);
        grid->SetValueColumnCount(AValueColumns);
        grid->Data().OnGetDisplayValue = [this](TPropertyGridData*, TPropertyItem* item, int i, QString& v) {
            v = values[item->Name()].value(i);
        };
        {
            TPropertyGridUpdate update(&grid->Data());
            general = Add(&grid->Root(), QStringLiteral("General"), TPropItemType::pitCategory);
            general->SetExpanded(true);
            flag = Add(general, QStringLiteral("Flag"), TPropItemType::pitCheckbox);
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
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.x() + 4 + box / 2, cell.center().y()));
    EXPECT_EQ(grid->Data().CurrentProperty(), flag);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(checks, (std::vector<std::pair<QString, int>>{{"Flag", 0}, {"Flag", 0}}));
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
    EXPECT_EQ(TotalWidth(), width);
    const int first = grid->header()->sectionSize(1);
    const int second = grid->header()->sectionSize(2);
    ASSERT_EQ(grid->ValueColumnRatios().size(), 2u);
    EXPECT_NEAR(grid->ValueColumnRatios()[0], 100.0 * first / (first + second), 0.01);
    // A wider window keeps the share.
    window.resize(620, 240);
    grid->resize(620, 240);
    EXPECT_TRUE(WaitFor([&] { return TotalWidth() == grid->viewport()->width(); }));
    const double share = double(grid->header()->sectionSize(1) - 10) /
                         (grid->header()->sectionSize(1) + grid->header()->sectionSize(2) - 20);
    EXPECT_NEAR(share, grid->ValueColumnRatios()[0] / 100.0, 0.02);

    // Dragging the first column's edge in the body.
    const int edge = grid->header()->sectionSize(0) - 1 - grid->header()->offset();
    const int y = grid->CellRect(general->Items(2)->Row(), 0).center().y();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(grid->viewport(), QPoint(edge + 30, y));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(edge + 30, y));
    EXPECT_EQ(grid->header()->sectionSize(0), 150 + 30);
    EXPECT_EQ(TotalWidth(), grid->viewport()->width());
}

} // namespace
