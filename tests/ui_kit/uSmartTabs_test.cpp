/*
 * Exercises the tab bar through real mouse, wheel and resize events, and through direct calls
 * where waiting for a timer would be slow. Build makes a window with the bar and a stack of pages
 * in its pane. The selection handlers write to a log, and a selected tab brings its page to the
 * front. The tests then compare tab and button rectangles, the event log and painted pixels with
 * expected values. Many of these rest on three numbers of the classic look: a left margin of 6, a
 * pinned width of 21 and unpinned widths between 76 and 200.
 */
#include "ui_kit/uSmartTabs.h"

#include "support/gui/GuiWait.h"
#include "ui_kit/uKitLook.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <map>

namespace {

using TState = TCustomSmartTabBar::TScrollButtonState;
// The three buttons at the right end of the strip, in the form that ScrollButton,
// ScrollButtonClick and Btn take them.
constexpr int kLeft = TCustomSmartTabBar::c_nBtnScrollLeft;
constexpr int kRight = TCustomSmartTabBar::c_nBtnScrollRight;
constexpr int kMenu = TCustomSmartTabBar::c_nBtnMenu;

// Makes two members of the base class public, so that tests can ask for a close button's square
// and click a button without the mouse.
class TTestTabBar : public TSmartTabBar
{
public:
    using TCustomSmartTabBar::GetCloseButtonRect;
    using TCustomSmartTabBar::ScrollButtonClick;
    using TSmartTabBar::TSmartTabBar;
};

// Uses half the width and height, so a 16-pixel square at (207, 4) gives (215, 12). QRect::center
// would give (214, 11).
QPoint Center(const QRect& R)
{
    return QPoint(R.x() + R.width() / 2, R.y() + R.height() / 2);
}

// A window with a bar of ACount tabs ("Tab 0" ..), the first pinned, and a label page per tab in the
// bar's pane.
class SmartTabsTest : public ::testing::Test
{
protected:
    // The look is a global switch. Tests start in the classic look, whose sizes are fixed numbers,
    // and TearDown turns the styled look back on for whatever runs next.
    void SetUp() override { SetKitStyled(false); }
    void TearDown() override { SetKitStyled(true); }

    // The window is 300 high and AWidth wide, and the layouts have no margins, so the bar gets the
    // full width. Tests compute tab widths from that.
    void Build(int ACount, int AWidth = 800)
    {
        // The cursor stays where an earlier test left it: away from the window.
        QCursor::setPos(QPoint(5000, 5000));
        window.resize(AWidth, 300);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new TTestTabBar(&window);
        layout->addWidget(bar);
        // The bar carries a layout of its own. Its top contents margin equals the strip's height,
        // so the page stack starts below the tabs.
        auto* paneLayout = new QVBoxLayout(bar);
        paneLayout->setContentsMargins(0, 0, 0, 0);
        pages = new QStackedWidget;
        paneLayout->addWidget(pages);
        for (int i = 0; i < ACount; ++i) {
            auto* page = new QLabel(QStringLiteral("Page %1").arg(i));
            pages->addWidget(page);
            bar->AddTab(QStringLiteral("Tab %1").arg(i), page);
        }
        if (ACount > 0)
            bar->PinTab(0);
        // Attached after the tabs are added and the first is pinned, so the selection made
        // meanwhile leaves no entry in the log.
        bar->OnTabSelected = [this](QObject*, TSmartTab* t) {
            log << QStringLiteral("selected %1").arg(t->Caption());
            pages->setCurrentWidget(static_cast<QWidget*>(t->Data()));
        };
        // Runs before the selection changes. A caption listed in refuse sets allow to false, which
        // leaves the old tab selected and keeps OnTabSelected from firing.
        bar->OnTabSelecting = [this](QObject*, TSmartTab* t, bool& allow) {
            log << QStringLiteral("selecting %1").arg(t->Caption());
            allow = !refuse.contains(t->Caption());
        };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ProcessQueued();
    }

    // Looks the tab up by its present position. After a move or a removal the same index gives
    // another tab, so tests keep a pointer when they follow one tab.
    TSmartTab* Tab(int i) { return bar->Tabs()[i]; }
    QRect Btn(int AKind) { return bar->ScrollButton(AKind).Rect; }
    QRect CloseRect(TSmartTab* t) { return bar->GetCloseButtonRect(t, t->DisplayRect()); }
    // Moves the mouse with no button held (which also places the cursor).
    void Hover(const QPoint& APos) { QTest::mouseMove(bar, APos); }

    // The root of the widget tree, so bar and pages do not own what they point to.
    QWidget window;
    TTestTabBar* bar = nullptr;
    QStackedWidget* pages = nullptr;
    QStringList log;
    QStringList refuse;
};

TEST_F(SmartTabsTest, EmptyBarHasNoTabsNoSelectionAndNoMenu)
{
    Build(0);
    bool asked = false;
    bar->OnListMenu = [&](QObject*, bool&) { asked = true; };
    EXPECT_EQ(bar->TabAt(10, 5), nullptr);
    EXPECT_EQ(bar->LeftTab(), nullptr);
    EXPECT_EQ(bar->SelectedTab(), nullptr);
    // The owner is asked even for an empty bar. It does not object here, yet no menu appears
    // because there is nothing to list.
    bar->ScrollButtonClick(kMenu);
    EXPECT_TRUE(asked);
    EXPECT_EQ(bar->ListMenu(), nullptr);
    EXPECT_EQ(bar->ScrollButton(kMenu).State, TState::sbsHidden);
}

TEST_F(SmartTabsTest, StripHeightIsThePanesTopMarginAndPinnedTabsAreNarrow)
{
    Build(3);
    // The strip's height depends on the font, so the test computes it from the same font the bar
    // uses, with 25 as the lower limit.
    const int expected = std::max(bar->fontMetrics().height() + 10, 25);
    EXPECT_EQ(bar->PaneTop(), expected);
    EXPECT_EQ(bar->contentsMargins(), QMargins(2, expected, 2, 2));
    EXPECT_EQ(pages->geometry().top(), expected);
    EXPECT_EQ(pages->geometry().left(), 2);

    EXPECT_TRUE(Tab(0)->Pinned());
    EXPECT_EQ(Tab(0)->DisplayRect(), QRect(6, 0, 21, expected));
    // Two unpinned tabs share 800 - 6 - 21, cut to the maximum of 200.
    EXPECT_EQ(Tab(1)->DisplayRect(), QRect(27, 0, 200, expected));
    // Tab 1 starts at 6 + 21 = 27 and is 200 wide, so the next one starts at 227.
    EXPECT_EQ(Tab(2)->DisplayRect().x(), 227);
    // A pinned tab has no close button; an unpinned one a 16 x 16 square 20 from its right edge.
    EXPECT_FALSE(CloseRect(Tab(0)).contains(Center(Tab(0)->DisplayRect())));
    // The square starts at 227 - 20 = 207, which leaves 4 pixels between it and the tab's right
    // edge.
    EXPECT_EQ(CloseRect(Tab(1)), QRect(207, 4, 16, 16));
}

TEST_F(SmartTabsTest, TabWidthsFollowTheModes)
{
    Build(3);
    struct Case
    {
        bool fStretch;
        TSmartTabShowClose nClose;
        QString sCaption;
        int nWidth; // -1: the caption's width + the margin
        // Pixels added to the caption's width: 26 with a close button, 7 without. Used only where
        // nWidth is -1.
        int nExtra;
    };
    const Case cases[] = {
        {true, TSmartTabShowClose::stscShowAll, QStringLiteral("x"), 200, 0},
        {false, TSmartTabShowClose::stscShowAll, QStringLiteral("x"), 76, 0},
        {false, TSmartTabShowClose::stscShowAll, QString(40, QLatin1Char('W')), -1, 26},
        {false, TSmartTabShowClose::stscShowNone, QString(40, QLatin1Char('W')), -1, 7},
        {false, TSmartTabShowClose::stscShowNone, QString(200, QLatin1Char('W')), 200, 0},
    };
    for (const Case& c : cases) {
        bar->SetStretchTabs(c.fStretch);
        bar->SetTabShowClose(c.nClose);
        Tab(1)->SetCaption(c.sCaption);
        // The clamp below keeps the check valid for any font: a caption that measures more than
        // 200 is still expected at 200.
        const int expected = c.nWidth >= 0 ? c.nWidth : bar->fontMetrics().horizontalAdvance(c.sCaption) + c.nExtra;
        EXPECT_EQ(Tab(1)->DisplayRect().width(), std::clamp(expected, 76, 200)) << c.sCaption.size();
    }
    // A modified tab shows "*" and measures it.
    Tab(1)->SetCaption(QString(10, QLatin1Char('W')));
    // The loop's last case leaves stretching off and no close buttons. Ten letters are meant to
    // measure between the two limits, for a clamped width would not grow by the star.
    const int plain = Tab(1)->DisplayRect().width();
    Tab(1)->SetModified(true);
    EXPECT_EQ(Tab(1)->DisplayCaption(), QString(10, QLatin1Char('W')) + QLatin1Char('*'));
    EXPECT_EQ(Tab(1)->DisplayRect().width(), plain + bar->fontMetrics().horizontalAdvance(QLatin1Char('*')));
    // Stretched tabs share the width, never below the minimum.
    bar->SetStretchTabs(true);
    window.resize(300, 300);
    ProcessQueued();
    // In a 300-pixel bar this gives (300 - 27) / 2 = 136, between the limits. Raising the minimum
    // to 150 then wins over the equal share, even though the tabs no longer fit.
    EXPECT_EQ(Tab(1)->DisplayRect().width(), (bar->width() - 6 - 21) / 2);
    bar->SetTabMinWidth(150);
    EXPECT_EQ(Tab(1)->DisplayRect().width(), 150);
}

TEST_F(SmartTabsTest, NarrowingTheWindowBringsTheButtonsInBothLooks)
{
    // At the minimum width 29 unpinned tabs need 29 * 76 = 2204 pixels, plus 27 for the margin and
    // the pinned tab. That is 2231, which fits into 2400 but not into 800.
    Build(30, 2400);
    EXPECT_EQ(bar->ScrollButton(kLeft).State, TState::sbsHidden);
    EXPECT_EQ(bar->ScrollButton(kMenu).State, TState::sbsHidden);
    EXPECT_EQ(bar->BarWidth(), bar->width());

    window.resize(800, 300);
    ProcessQueued();
    const int w = bar->width();
    // At a width of 800 the list button starts at 786, the scroll buttons at 752 and 769, and the
    // tab area ends at 750.
    EXPECT_EQ(Btn(kMenu), QRect(w - 12 - 2, (bar->PaneTop() - 17) / 2, 12, 17));
    EXPECT_EQ(Btn(kLeft), QRect(w - 14 - 34, (bar->PaneTop() - 17) / 2, 17, 17));
    EXPECT_EQ(Btn(kRight), Btn(kLeft).translated(17, 0));
    EXPECT_EQ(bar->BarWidth(), Btn(kLeft).x() - 2);
    // Nothing is scrolled yet, so there is no way left and the left button is disabled, while the
    // right one works.
    EXPECT_EQ(bar->ScrollButton(kLeft).State, TState::sbsDisabled);
    EXPECT_EQ(bar->ScrollButton(kRight).State, TState::sbsNormal);
    EXPECT_EQ(bar->ScrollButton(kMenu).State, TState::sbsNormal);
    // Tabs are clipped at the tab-area limit: no tab is found at or beyond it.
    EXPECT_EQ(bar->TabAt(bar->BarWidth(), 5), nullptr);
    EXPECT_NE(bar->TabAt(bar->BarWidth() - 1, 5), nullptr);

    // The styled look takes the style's sizes.
    SetKitStyled(true);
    // Lays the bar out again after the switch, so that the rectangles read below belong to the new
    // look.
    bar->Relayout();
    const int scroll = bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    const int menu = bar->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, bar);
    // A style that reports no scroll bar extent gets fixed sizes instead: 17 x 17 for a scroll
    // button and 11 x 17 for the list button.
    EXPECT_EQ(Btn(kLeft).size(), scroll > 0 ? QSize(scroll, scroll) : QSize(17, 17));
    EXPECT_EQ(Btn(kMenu).size(), scroll > 0 ? QSize(menu + 4, scroll) : QSize(11, 17));
    EXPECT_EQ(Btn(kMenu).x(), w - Btn(kMenu).width() - 2);

    // No room even for the pinned tabs: only the list button.
    SetKitStyled(false);
    // A margin as wide as the bar pushes even the pinned tab out. Scrolling cannot help then, so
    // the scroll buttons hide and the tab area ends 2 pixels before the list button.
    bar->SetMargin(bar->width());
    bar->Relayout();
    EXPECT_EQ(bar->ScrollButton(kLeft).State, TState::sbsHidden);
    EXPECT_EQ(bar->ScrollButton(kMenu).State, TState::sbsNormal);
    EXPECT_EQ(bar->BarWidth(), Btn(kMenu).x() - 2);
}

TEST_F(SmartTabsTest, SelectingMayBeRefusedAndIsReportedAlsoWhenCodeSelects)
{
    Build(5);
    EXPECT_EQ(bar->SelectedTab(), Tab(0));
    log.clear();
    // Selecting from code takes the same path as a click: the owner is asked first, then told.
    bar->SetSelectedTab(Tab(2));
    EXPECT_EQ(log, QStringList({"selecting Tab 2", "selected Tab 2"}));
    EXPECT_TRUE(Tab(2)->Selected());
    EXPECT_EQ(pages->currentIndex(), 2);

    log.clear();
    refuse << QStringLiteral("Tab 3");
    // Ten pixels from the tab's left edge keeps the click clear of the close button, so it counts
    // as a selection.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(Tab(3)->DisplayRect().x() + 10, 10));
    EXPECT_EQ(log, QStringList({"selecting Tab 3"}));
    EXPECT_EQ(bar->SelectedTab(), Tab(2));

    log.clear();
    // Null and the tab already selected are both ignored without any event.
    bar->SetSelectedTab(nullptr);
    bar->SetSelectedTab(Tab(2));
    EXPECT_TRUE(log.isEmpty());

    // Deleting the selected tab selects the first one, with both events.
    bar->DeleteTab(2);
    EXPECT_EQ(log, QStringList({"selecting Tab 0", "selected Tab 0"}));
    EXPECT_EQ(bar->SelectedTab(), Tab(0));
}

TEST_F(SmartTabsTest, CloseButtonReportsOnlyAReleaseOverTheSameButton)
{
    Build(5);
    bar->SetSelectedTab(Tab(1));
    QStringList closed;
    bar->OnTabClose = [&](QObject*, TSmartTab* t) { closed << t->Caption(); };
    TSmartTab* tab = Tab(3);
    const QPoint close = Center(CloseRect(tab));
    // Moves the mouse onto the button first, so the tab is already hot when the press arrives.
    Hover(close);
    log.clear();
    QTest::mousePress(bar, Qt::LeftButton, {}, close);
    EXPECT_TRUE(log.isEmpty()) << "a press on the close button selects nothing";
    EXPECT_EQ(bar->ClosingTab(), tab);
    EXPECT_TRUE(closed.isEmpty());

    // Leaving the button while it is held clears ClosingTab, and coming back sets it again, so the
    // bar remembers which button was pressed until the release.
    QTest::mouseMove(bar, QPoint(tab->DisplayRect().x() + 5, 10));
    EXPECT_EQ(bar->ClosingTab(), nullptr);
    QTest::mouseMove(bar, close);
    EXPECT_EQ(bar->ClosingTab(), tab);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, close);
    EXPECT_EQ(closed, QStringList({"Tab 3"}));
    EXPECT_EQ(bar->Tabs().Count(), 5) << "the bar leaves removing to the owner";
    EXPECT_EQ(bar->ClosingTab(), nullptr);

    closed.clear();
    QTest::mousePress(bar, Qt::LeftButton, {}, close);
    // The release falls on the same tab but beside its button, which cancels the close.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(tab->DisplayRect().x() + 5, 10));
    EXPECT_TRUE(closed.isEmpty());
    // Over another tab's close button.
    QTest::mousePress(bar, Qt::LeftButton, {}, close);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, Center(CloseRect(Tab(2))));
    EXPECT_TRUE(closed.isEmpty());
}

TEST_F(SmartTabsTest, ClosingWithTheMouseKeepsTabWidthsUntilTheMouseLeavesTheTabs)
{
    Build(6, 900);
    // Here the owner does remove the tab, from inside the close event, so the bar has to cope with
    // losing the tab it is reporting.
    bar->OnTabClose = [&](QObject*, TSmartTab* t) { bar->RemoveTab(t); };
    // Five unpinned tabs share 900 - 27 = 873 pixels, 174 each. With four the share would be 218,
    // cut to 200, so a kept width is easy to tell from a new one.
    const int width = Tab(2)->DisplayRect().width();
    const QPoint close = Center(CloseRect(Tab(2)));
    Hover(close);
    QTest::mouseClick(bar, Qt::LeftButton, {}, close);
    ASSERT_EQ(bar->Tabs().Count(), 5);
    EXPECT_EQ(bar->MouseTabWidth(), width);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(Tab(i)->DisplayRect().width(), width);
    // The next tab's close button lies under the mouse now.
    Hover(close);
    EXPECT_EQ(bar->MouseTabWidth(), width);
    // Below the strip the mouse has left the tabs: the held width returns to -1 and the tabs grow
    // to their new share.
    Hover(QPoint(close.x(), bar->PaneTop() + 20));
    EXPECT_EQ(bar->MouseTabWidth(), -1);
    EXPECT_EQ(Tab(1)->DisplayRect().width(), std::min(200, (bar->width() - 6 - 21) / 4));
}

TEST_F(SmartTabsTest, ScrollButtonsRepeatAfterTheFirstDelayAndAShortClickScrollsOnce)
{
    Build(30);
    int changes = 0;
    bar->OnLeftTabChange = [&](QObject*) { ++changes; };
    const QPoint right = Center(Btn(kRight));
    // LeftTab is the first unpinned tab shown. It starts as Tab 1, because the pinned Tab 0 does
    // not scroll, and one click makes it Tab 2.
    QTest::mouseClick(bar, Qt::LeftButton, {}, right);
    EXPECT_EQ(bar->LeftTab(), Tab(2));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bar->ScrollButton(kLeft).State, TState::sbsNormal);

    QTest::mousePress(bar, Qt::LeftButton, {}, right);
    ASSERT_NE(bar->RepeatTimer(), nullptr);
    // A press waits 400 ms before it repeats, and from the first tick on the interval is 100 ms.
    EXPECT_EQ(bar->RepeatTimer()->interval(), 400);
    EXPECT_TRUE(bar->RepeatTimer()->isActive());
    EXPECT_EQ(bar->ScrollButton(kRight).State, TState::sbsPressed);
    // The tick is called directly, so the test need not wait for the timer. Each tick scrolls by
    // one tab.
    bar->RepeatTimerTick();
    EXPECT_EQ(bar->RepeatTimer()->interval(), 100);
    EXPECT_EQ(bar->LeftTab(), Tab(3));
    EXPECT_EQ(bar->ScrollButton(kRight).State, TState::sbsPressed);
    bar->RepeatTimerTick();
    EXPECT_EQ(bar->LeftTab(), Tab(4));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, right);
    EXPECT_EQ(bar->LeftTab(), Tab(4)) << "a release after repeating adds no click";
    // The timer exists only while a scroll button is held, so it must not be used after the
    // release.
    EXPECT_EQ(bar->RepeatTimer(), nullptr);
    EXPECT_EQ(bar->ScrollButton(kRight).State, TState::sbsNormal);

    QTest::mouseClick(bar, Qt::LeftButton, {}, Center(Btn(kLeft)));
    EXPECT_EQ(bar->LeftTab(), Tab(3));
    // Released away from the button: no click.
    QTest::mousePress(bar, Qt::LeftButton, {}, Center(Btn(kLeft)));
    QTest::mouseMove(bar, QPoint(50, 50));
    // ExState keeps the press in mind while the mouse is elsewhere. The release away from the
    // button then ends the press without scrolling.
    EXPECT_TRUE(bar->ScrollButton(kLeft).ExState);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(bar->LeftTab(), Tab(3));
    // Hot while the mouse is over it.
    Hover(Center(Btn(kLeft)));
    EXPECT_EQ(bar->ScrollButton(kLeft).State, TState::sbsHot);
    Hover(QPoint(50, 5));
    EXPECT_EQ(bar->ScrollButton(kLeft).State, TState::sbsNormal);
}

TEST_F(SmartTabsTest, OneWheelEventScrollsOneTab)
{
    Build(30);
    auto wheel = [&](int ADelta, const QPoint& APos) {
        // The fourth argument is the angle delta, where 120 is one notch. A negative value scrolls
        // to later tabs.
        QWheelEvent e(APos, bar->mapToGlobal(APos), QPoint(), QPoint(0, ADelta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &e);
        return e.isAccepted();
    };
    // Three notches in one event still move the strip by a single tab, and so do six notches back
    // further down. Only the sign counts.
    EXPECT_TRUE(wheel(-360, QPoint(100, 5)));
    EXPECT_EQ(bar->LeftTab(), Tab(2));
    EXPECT_TRUE(wheel(-120, QPoint(100, 5)));
    EXPECT_EQ(bar->LeftTab(), Tab(3));
    EXPECT_TRUE(wheel(720, QPoint(100, 5)));
    EXPECT_EQ(bar->LeftTab(), Tab(2));
    // The event stays unaccepted over the pane, so Qt can offer it to the widgets around the bar.
    EXPECT_FALSE(wheel(-120, QPoint(100, bar->PaneTop() + 10))) << "the pane is not the strip";
    EXPECT_EQ(bar->LeftTab(), Tab(2));
    // Through the window, as the platform delivers it.
    const QPoint inWindow = bar->mapTo(&window, QPoint(100, 5));
    QWheelEvent e(inWindow, window.mapToGlobal(inWindow), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.windowHandle(), &e);
    EXPECT_EQ(bar->LeftTab(), Tab(3));
}

TEST_F(SmartTabsTest, DraggingMovesUnpinnedTabsAndRefusesToCrossThePinnedOnes)
{
    Build(6, 900);
    std::vector<std::pair<QString, int>> moved;
    bar->OnTabMoved = [&](QObject*, TSmartTab* t, int old) { moved.emplace_back(t->Caption(), old); };
    TSmartTab* dragged = Tab(1);
    // Thirty pixels left of the middle, well away from the close button, so that the press can
    // start a drag.
    const QPoint from = Center(Tab(1)->DisplayRect()) - QPoint(30, 0);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, from + QPoint(1, 0));
    EXPECT_FALSE(bar->Dragging()) << "not before the drag distance";
    const QPoint over3 = Center(Tab(3)->DisplayRect());
    QTest::mouseMove(bar, over3);
    ASSERT_TRUE(bar->Dragging());
    // The target lies after the dragged tab: the indicator at its right edge.
    const QRect r3 = Tab(3)->DisplayRect();
    // The bar is 4 pixels wide and stands at the side where the dragged tab will land. The image
    // below confirms its first and last column, and that the column before it is not black.
    EXPECT_EQ(bar->DropIndicatorRect(), QRect(RectRight(r3) - 5, 4, 4, r3.height() - 6));
    const QImage shot = bar->grab().toImage();
    EXPECT_EQ(shot.pixelColor(RectRight(r3) - 5, 10), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(RectRight(r3) - 2, 10), QColor(Qt::black));
    EXPECT_NE(shot.pixelColor(RectRight(r3) - 6, 10), QColor(Qt::black));
    // Over the pinned tab: refused, the indicator goes.
    QTest::mouseMove(bar, Center(Tab(0)->DisplayRect()));
    EXPECT_TRUE(bar->DropIndicatorRect().isNull());
    QTest::mouseMove(bar, over3);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, over3);
    EXPECT_FALSE(bar->Dragging());
    // The same tab object now stands at index 3, and OnTabMoved reported its old index, 1.
    EXPECT_EQ(Tab(3), dragged);
    EXPECT_EQ(moved, (std::vector<std::pair<QString, int>>{{"Tab 1", 1}}));
    EXPECT_TRUE(bar->DropIndicatorRect().isNull());

    // Back before tab 1: the indicator at the target's left edge.
    const QPoint at3 = Center(Tab(3)->DisplayRect()) - QPoint(30, 0);
    QTest::mousePress(bar, Qt::LeftButton, {}, at3);
    const QPoint over1 = Center(Tab(1)->DisplayRect());
    QTest::mouseMove(bar, over1);
    const QRect r1 = Tab(1)->DisplayRect();
    EXPECT_EQ(bar->DropIndicatorRect(), QRect(r1.x() - 1, 4, 4, r1.height() - 6));
    const QImage shot2 = bar->grab().toImage();
    EXPECT_EQ(shot2.pixelColor(r1.x() - 1, 10), QColor(Qt::black));
    EXPECT_EQ(shot2.pixelColor(r1.x() + 2, 10), QColor(Qt::black));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, over1);
    EXPECT_EQ(Tab(1), dragged);

    // The pinned tab cannot be dragged onto an unpinned one.
    moved.clear();
    TSmartTab* pinned = Tab(0);
    QTest::mousePress(bar, Qt::LeftButton, {}, Center(pinned->DisplayRect()));
    // Pinned tabs are bound to their own group in the same way: no indicator, no move and no
    // event.
    QTest::mouseMove(bar, over3);
    EXPECT_TRUE(bar->DropIndicatorRect().isNull());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, over3);
    EXPECT_EQ(Tab(0), pinned);
    EXPECT_TRUE(moved.empty());

    // Without tab moving a drag does nothing.
    bar->SetAllowTabMoving(false);
    QTest::mousePress(bar, Qt::LeftButton, {}, Center(Tab(2)->DisplayRect()));
    QTest::mouseMove(bar, Center(Tab(4)->DisplayRect()));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, Center(Tab(4)->DisplayRect()));
    EXPECT_TRUE(moved.empty());
}

TEST_F(SmartTabsTest, ListMenuSortsCaptionsAndSelectsAnyTab)
{
    Build(4);
    // The captions mix upper and lower case on purpose. A case-sensitive sort would put "Beta" and
    // "Delta" before "alpha".
    Tab(0)->SetCaption(QStringLiteral("connection"));
    Tab(1)->SetCaption(QStringLiteral("Beta"));
    Tab(2)->SetCaption(QStringLiteral("alpha"));
    Tab(3)->SetCaption(QStringLiteral("Delta & co"));
    Tab(3)->SetModified(true);
    bar->ScrollButtonClick(kMenu);
    QMenu* menu = bar->ListMenu();
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << a->text();
    // The ampersand is doubled because a single one in a menu text marks a shortcut letter. The
    // star of a modified tab is part of the text.
    EXPECT_EQ(captions, QStringList({"alpha", "Beta", "connection", "Delta && co*"}));
    EXPECT_TRUE(menu->actions()[2]->isChecked()) << "the pinned, selected tab is listed and ticked";
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    menu->actions()[3]->trigger();
    EXPECT_EQ(bar->SelectedTab(), Tab(3));
    // The menu is gone once an entry was chosen, so the pointer in menu must not be used from here
    // on.
    EXPECT_EQ(bar->ListMenu(), nullptr);

    // The owner may refuse the menu.
    bar->OnListMenu = [](QObject*, bool& CanShow) { CanShow = false; };
    bar->ScrollButtonClick(kMenu);
    EXPECT_EQ(bar->ListMenu(), nullptr);
}

TEST_F(SmartTabsTest, ListMenuButtonOpensTheMenuBelowIt)
{
    Build(30);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Center(Btn(kMenu)));
    QMenu* menu = bar->ListMenu();
    ASSERT_NE(menu, nullptr);
    // The menu exists right after the click but becomes visible later, so the test waits for it.
    EXPECT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->actions().size(), 30);
    // The captions sort as text, not as numbers, so "Tab 9" comes after "Tab 29".
    menu->actions().last()->trigger(); // "Tab 9" sorts last
    EXPECT_EQ(bar->SelectedTab()->Caption(), QStringLiteral("Tab 9"));
    EXPECT_GE(Tab(9)->DisplayRect().x(), 0);
    // A tab chosen from the list must end up entirely inside the tab area, not cut off by the
    // buttons.
    EXPECT_LE(RectRight(Tab(9)->DisplayRect()), bar->BarWidth());
}

TEST_F(SmartTabsTest, MakeVisibleScrollsTheTabIntoTheArea)
{
    Build(30);
    // The order makes the strip scroll far to the right, back twice and forward again, so both
    // directions are covered.
    for (int i : {29, 15, 1, 20}) {
        bar->SetSelectedTab(Tab(i));
        const QRect r = Tab(i)->DisplayRect();
        // A scrolled tab must not slide under the pinned one, which ends at 6 + 21 = 27.
        EXPECT_GE(r.x(), 6 + 21) << i;
        EXPECT_LE(RectRight(r), bar->BarWidth()) << i;
    }
    // Pinned tabs never scroll out.
    EXPECT_EQ(Tab(0)->DisplayRect().x(), 6);
}

TEST_F(SmartTabsTest, PinningMovesTabsAndRemovalClearsEveryReference)
{
    Build(6);
    std::vector<std::pair<QString, int>> moved;
    bar->OnTabMoved = [&](QObject*, TSmartTab* t, int old) { moved.emplace_back(t->Caption(), old); };
    // Tab 4 moves to the end of the pinned group, at index 1, and its old index is reported.
    bar->PinTab(4);
    EXPECT_EQ(bar->PinnedCount(), 2);
    EXPECT_EQ(Tab(1)->Caption(), QStringLiteral("Tab 4"));
    EXPECT_EQ(Tab(1)->DisplayRect().width(), 21);
    // Already pinned, so neither the count nor the list of moves changes.
    bar->PinTab(0);
    EXPECT_EQ(bar->PinnedCount(), 2);
    // Unpinning moves the tab behind the remaining pinned one, from index 0 to index 1, so pinned
    // tabs stay together at the front.
    Tab(0)->SetPinned(false);
    EXPECT_EQ(bar->PinnedCount(), 1);
    EXPECT_EQ(Tab(1)->Caption(), QStringLiteral("Tab 0"));
    EXPECT_EQ(moved, (std::vector<std::pair<QString, int>>{{"Tab 4", 4}, {"Tab 0", 0}}));

    // Insertion among the pinned tabs pins the new tab.
    bar->InsertTab(0, QStringLiteral("new"), nullptr);
    EXPECT_EQ(bar->PinnedCount(), 2);

    TSmartTab* tab = Tab(3);
    const QPoint close = Center(CloseRect(tab));
    Hover(close);
    // Leaves the button held while the tab is removed, so that the bar holds the tab as hot and as
    // closing at the same moment.
    QTest::mousePress(bar, Qt::LeftButton, {}, close);
    ASSERT_EQ(bar->HotTab(), tab);
    ASSERT_EQ(bar->ClosingTab(), tab);
    EXPECT_TRUE(bar->RemoveTab(tab));
    EXPECT_EQ(bar->HotTab(), Tab(3)) << "the tab now under the mouse";
    EXPECT_EQ(bar->ClosingTab(), nullptr);
    // The pointer serves only for comparison here; the tab has left the list.
    EXPECT_EQ(bar->Tabs().IndexOf(tab), -1);
    // The late release finds no closing tab and must not reach the removed one.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, close);
    EXPECT_FALSE(bar->RemoveTab(nullptr));

    // Removing a pinned tab lowers the pinned count.
    bar->DeleteTab(0);
    EXPECT_EQ(bar->PinnedCount(), 1);
    // The tab inserted with null data is the one just deleted, so no remaining tab matches.
    EXPECT_EQ(bar->FindByData(nullptr), nullptr);
}

TEST_F(SmartTabsTest, UpdateBracketsGiveOneChange)
{
    Build(3);
    int changes = 0;
    bar->OnChange = [&](QObject*) { ++changes; };
    {
        // Holds change notices back until it goes out of scope. Three changes inside the braces
        // then give a single OnChange.
        TSmartTabsUpdate update(bar->Tabs());
        Tab(1)->SetCaption(QStringLiteral("one"));
        Tab(2)->SetCaption(QStringLiteral("two"));
        bar->AddTab(QStringLiteral("three"), nullptr);
        EXPECT_EQ(changes, 0);
    }
    EXPECT_EQ(changes, 1);
    Tab(1)->SetCaption(QStringLiteral("one"));
    EXPECT_EQ(changes, 1) << "an unchanged caption is no change";
    Tab(1)->SetImageIndex(2);
    EXPECT_EQ(changes, 2);
}

TEST_F(SmartTabsTest, HintsFollowTheTabUnderTheMouse)
{
    Build(4);
    bar->SetHint(QStringLiteral("the bar"));
    Tab(1)->SetHint(QStringLiteral("first"));
    Tab(2)->SetHint(QStringLiteral("second"));
    // With its own hint switched off, the tab falls back to the hint of the bar.
    Tab(2)->SetShowHint(false);
    Hover(Center(Tab(1)->DisplayRect()));
    EXPECT_EQ(bar->toolTip(), QStringLiteral("first"));
    Hover(Center(Tab(2)->DisplayRect()));
    EXPECT_EQ(bar->toolTip(), QStringLiteral("the bar"));
    // Three unpinned tabs of 200 end at 627, so this point near the right edge lies over no tab.
    Hover(QPoint(bar->width() - 5, 5));
    EXPECT_EQ(bar->toolTip(), QStringLiteral("the bar"));
    Hover(Center(Tab(1)->DisplayRect()));
    EXPECT_EQ(bar->HotTab(), Tab(1));
}

TEST_F(SmartTabsTest, ClassicLookPaintsTheClosingStates)
{
    Build(4);
    bar->SetSelectedTab(Tab(1));
    // Paints the bar afresh on each call, so a pixel shows the state after the latest mouse event.
    auto pixel = [&](const QPoint& APos) { return bar->grab().toImage().pixelColor(APos); };
    // A corner of the close square, away from the cross.
    const QRect c1 = CloseRect(Tab(1));
    const QPoint corner1 = c1.topLeft() + QPoint(2, 2);
    const QRect c2 = CloseRect(Tab(2));
    const QPoint corner2 = c2.topLeft() + QPoint(2, 2);

    // Five pixels below the middle is still inside the 16-pixel square, so the button becomes hot.
    Hover(Center(c1) + QPoint(0, 5));
    EXPECT_EQ(pixel(corner1), QColor(223, 223, 223));
    QTest::mousePress(bar, Qt::LeftButton, {}, Center(c1) + QPoint(0, 5));
    EXPECT_EQ(pixel(corner1), QColor(200, 200, 200));
    // The corner pixel still shows the white body of the selected tab, while the point 2 pixels
    // further in has the pressed colour.
    EXPECT_EQ(pixel(c1.topLeft()), QColor(Qt::white)) << "a pressed fill is inset by one pixel";
    // Released in the pane, so the press closes nothing and no tab stays hot for the next check.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, bar->PaneTop() + 20));

    // An unselected tab uses blue shades for the same two states, where the selected tab uses
    // greys.
    Hover(Center(c2) + QPoint(0, 5));
    EXPECT_EQ(pixel(corner2), QColor(158, 217, 248));
    QTest::mousePress(bar, Qt::LeftButton, {}, Center(c2) + QPoint(0, 5));
    EXPECT_EQ(pixel(corner2), QColor(114, 200, 245));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, bar->PaneTop() + 20));
    // The hot tab's body away from its button, and the selected one.
    Hover(Tab(2)->DisplayRect().topLeft() + QPoint(4, 6));
    EXPECT_EQ(pixel(Tab(2)->DisplayRect().topLeft() + QPoint(4, 6)), QColor(217, 240, 252));
    EXPECT_EQ(pixel(Tab(1)->DisplayRect().topLeft() + QPoint(4, 6)), QColor(Qt::white));
    // The leftmost column belongs to the border, not to the white body.
    EXPECT_EQ(pixel(Tab(1)->DisplayRect().topLeft() + QPoint(0, 6)), QColor(137, 140, 149));
    // The cross: the darker 1-pixel pen on its diagonal.
    const int x = (RectRight(c1) + 1 + c1.x() - 8) / 2;
    const int y = (RectBottom(c1) + 1 + c1.y() - 8) / 2;
    EXPECT_EQ(pixel(QPoint(x + 3, y + 3)), QColor(68, 68, 68));
}

TEST_F(SmartTabsTest, StyledLookDrawsEveryShownTabAndReportsItsState)
{
    Build(30);
    SetKitStyled(true);
    // The new look may give tabs and buttons other sizes, so the layout must be renewed before
    // Hover takes a position from Tab 2.
    bar->Relayout();
    bar->SetSelectedTab(Tab(3));
    Hover(Center(Tab(2)->DisplayRect()));
    std::map<QString, TCustomDrawState> drawn;
    // Called for a tab while it is painted. The map keeps the last state per caption, so a tab
    // that was not drawn has no entry.
    bar->OnCustomDraw = [&](QObject*, QPainter&, TSmartTab* t, const QRect&, TCustomDrawState s) {
        drawn[t->Caption()] = s;
    };
    bar->grab();
    EXPECT_TRUE(drawn.count(QStringLiteral("Tab 0")));
    EXPECT_EQ(drawn[QStringLiteral("Tab 3")], TCustomDrawState({TCustomDrawStateItem::cdsSelected}));
    EXPECT_EQ(drawn[QStringLiteral("Tab 2")], TCustomDrawState({TCustomDrawStateItem::cdsHot}));
    // Tested with count, because operator[] would add an entry and hide that the tab was not
    // drawn.
    EXPECT_FALSE(drawn.count(QStringLiteral("Tab 29"))) << "beyond the tab area";
}

} // namespace
