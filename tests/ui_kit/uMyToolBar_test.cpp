// The tool bar's stretch layout as a function of widths, its rows, and the widget laying out real
// controls (offscreen).

#include "ui_kit/uMyToolBar.h"

#include "support/gui/GuiWait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QToolButton>

namespace {

using K = TStretchItem;

// Builds a control that keeps exactly AWidth, like a button. The zero limits mean nothing for this
// kind.
TStretchItem Fixed(int AWidth)
{
    return {K::sikFixed, AWidth, 0, 0};
}
// Builds a panel that starts at AMin and may grow to AMax. An AMax not above AMin, such as 0, sets
// no limit.
TStretchItem Constrained(int AMin, int AMax)
{
    return {K::sikConstrained, 0, AMin, AMax};
}
// Builds a stretch label, which takes what the panels leave. AMax of 0 means no cap.
TStretchItem Stretch(int AMax = 0)
{
    return {K::sikStretch, 0, 0, AMax};
}

// One row of controls, the bar width offered to it and the widths expected in the same order.
struct TStretchCase
{
    const char* m_sName;
    std::vector<TStretchItem> m_aRow;
    int m_nWidth;
    std::vector<int> m_aExpected;
};

TEST(StretchRowWidths, SharesTheFreeWidthFirstWithPanelsThenWithStretchLabels)
{
    // Panels are served before labels: at 1000, the panel reaches 350 and the label gets 1000 - 24
    // - 350 = 626. Shares are whole pixels, so two labels in 33 - 10 = 23 get 11 and 12. When the
    // minimums do not fit, nothing shrinks below them: 300 + 120 + 8 is kept although the bar is
    // only 200 wide.
    const TStretchCase cases[] = {
        {"buttons only keep their widths", {Fixed(24), Fixed(8), Fixed(24)}, 500, {24, 8, 24}},
        {"one stretch label takes all that is free", {Fixed(24), Stretch(), Fixed(24)}, 100, {24, 52, 24}},
        {"two labels share, the last takes the odd pixel", {Stretch(), Fixed(10), Stretch()}, 33, {11, 10, 12}},
        {"a panel grows up to its maximum, the rest goes to the label",
         {Constrained(120, 350), Stretch(), Fixed(24)}, 1000, {350, 626, 24}},
        {"a panel alone takes the rest within its maximum", {Fixed(24), Constrained(120, 350)}, 1000, {24, 350}},
        {"a panel without a maximum above its minimum grows freely", {Constrained(120, 0), Fixed(10)}, 500, {490, 10}},
        {"a capped panel leaves its share to the next panel",
         {Constrained(100, 150), Constrained(100, 0)}, 600, {150, 450}},
        {"no free width: minimums and 8 pixels per label", {Fixed(300), Constrained(120, 350), Stretch()}, 200,
         {300, 120, 8}},
        {"a label stops at its maximum above 8", {Stretch(20), Fixed(10)}, 200, {20, 10}},
        {"an empty row", {}, 300, {}},
    };
    for (const TStretchCase& c : cases)
        EXPECT_EQ(StretchRowWidths(c.m_aRow, c.m_nWidth), c.m_aExpected) << c.m_sName;
}

TEST(ToolBarRows, ARowEndsAfterEachWrappingControlAndAtTheEnd)
{
    using TRows = std::vector<std::pair<int, int>>;
    // Each pair holds the first and last index of a row, both inclusive, so {2, 2} is a row of one
    // control. A wrap on the last control adds no empty row after it.
    EXPECT_EQ(ToolBarRows({}), TRows{});
    EXPECT_EQ(ToolBarRows({false, false, false}), (TRows{{0, 2}}));
    EXPECT_EQ(ToolBarRows({false, true, false}), (TRows{{0, 1}, {2, 2}}));
    EXPECT_EQ(ToolBarRows({true, false, true}), (TRows{{0, 0}, {1, 2}}));
}

TEST(MyToolBar, LaysOutRowsAndStretchesAfterTheUpdateEnds)
{
    TMyToolBar bar;
    bar.resize(600, 40);
    QAction a1(QStringLiteral("One"), nullptr);
    QAction a2(QStringLiteral("Two"), nullptr);
    bar.BeginUpdate();
    QToolButton* b1 = bar.AddButton(&a1);
    bar.AddStretchLabel();
    auto* panel = new QWidget;
    bar.AddControl(panel, 100, 200);
    bar.SetWrap(2); // not a button: it cannot end a row
    QToolButton* b2 = bar.AddButton(&a2);
    // Read before EndUpdate, so that a layout run inside that call would show up in the count.
    const int layoutsBefore = bar.LayoutCount();
    bar.EndUpdate();
    EXPECT_EQ(bar.LayoutCount(), layoutsBefore) << "the layout is posted, not run inside the rebuild";
    ASSERT_TRUE(WaitFor([&] { return bar.LayoutCount() > layoutsBefore; }));
    const int layoutsAfter = bar.LayoutCount();
    // Lets any second posted layout run, so the equal count below proves that the rebuild asked
    // for just one.
    ProcessQueued();
    EXPECT_EQ(bar.LayoutCount(), layoutsAfter) << "one layout per rebuild";

    EXPECT_EQ(panel->width(), 200);
    // The panel is at its maximum of 200, so the label gets all that remains. The sum has no term
    // for spacing or margins, so adding either to the bar changes this result.
    const int free = 600 - b1->sizeHint().width() - 200 - b2->sizeHint().width();
    EXPECT_EQ(bar.Item(1)->width(), free);
    EXPECT_EQ(b2->geometry().right(), 599);
    EXPECT_EQ(b1->y(), b2->y());

    // The first button now ends row one, and the label at index 1 starts row two at x = 0.
    // UpdateStretchControls lays out at once, so no wait is needed before the checks.
    bar.SetWrap(0);
    bar.UpdateStretchControls();
    EXPECT_GT(b2->y(), b1->y()) << "a wrapping button ends the first row";
    EXPECT_EQ(bar.Item(1)->x(), 0);
    EXPECT_GT(bar.sizeHint().height(), b1->sizeHint().height());

    // The children are counted without a turn of the event loop, so a Clear that relied on
    // deleteLater alone would fail here.
    bar.Clear();
    EXPECT_EQ(bar.ItemCount(), 0);
    EXPECT_EQ(bar.findChildren<QToolButton*>().size(), 0);
}

TEST(MyToolBar, AButtonWhoseCaptionGrowsIsLaidOutAgainToHoldIt)
{
    TMyToolBar bar;
    bar.resize(600, 40);
    QAction read(QStringLiteral("Read new"), nullptr);
    QAction all(QStringLiteral("Read all"), nullptr);
    QToolButton* b1 = bar.AddButton(&read);
    b1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QToolButton* b2 = bar.AddButton(&all);
    b2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar.show();
    // The width must have settled before the count is taken; otherwise a late first layout could
    // pass for the one caused by the new caption.
    ASSERT_TRUE(WaitFor([&] { return b1->width() == b1->sizeHint().width() && b1->width() > 0; }));
    const int nLayouts = bar.LayoutCount();

    b1->setText(QStringLiteral("Read new (12)"));
    ASSERT_TRUE(WaitFor([&] { return bar.LayoutCount() > nLayouts; })) << "the new caption asks for a layout";
    ProcessQueued();
    EXPECT_EQ(b1->width(), b1->sizeHint().width()) << "the caption is not cut";
    // QRect::right() is x + width - 1, so the adjoining button starts at right() + 1.
    EXPECT_EQ(b2->x(), b1->geometry().right() + 1) << "the next button moves aside";
}

} // namespace
