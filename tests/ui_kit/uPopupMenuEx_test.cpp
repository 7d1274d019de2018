/*
 * Checks where a popup menu opens and how tall its items are. The placement rules are tested first
 * as plain arithmetic on rectangles, with no window. Real menus are then opened at the edges of
 * the primary screen, to show that PopupMenuEx fills and measures a menu before placing it by the
 * same rules. The last test changes the application's style and menu fonts and a global minimum
 * height, and compares menus measured before and after.
 */
#include "ui_kit/uPopupMenuEx.h"

#include "support/gui/GuiWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScreen>

TEST(PopupMenuPos, PlacesTheMenuBesideTheExcludedRectangle)
{
    const QRect screen(0, 0, 800, 600);
    const QSize menu(120, 200);
    using A = TPopupAlignment;
    struct TCase
    {
        const char* sWhat;
        QPoint pt;
        A nAlign;
        bool fRtl;
        QRect rcExclude;
        bool fVertical;
        QPoint expected;
    };
    // The menu is 120 by 200 on an 800 by 600 screen. At the bottom, 600 + 200 passes the edge, so
    // the menu goes above the button: 570 - 200 = 370. Right alignment gives 300 - 120 = 180 and
    // centring 300 - 60 = 240. Horizontally, the menu flips to the left of the button, 760 - 120 =
    // 640, while its y is only shifted to fit: 600 - 200 = 400. Without a rectangle to avoid, both
    // coordinates are simply shifted inside.
    const TCase cases[] = {
        {"fits below the button", {100, 130}, A::paLeft, false, {100, 100, 40, 30}, true, {100, 130}},
        {"button at the bottom: above it", {100, 600}, A::paLeft, false, {100, 570, 40, 30}, true, {100, 370}},
        {"right alignment ends at the point", {300, 130}, A::paRight, false, {260, 100, 40, 30}, true, {180, 130}},
        {"right-to-left mirrors left alignment", {300, 130}, A::paLeft, true, {260, 100, 40, 30}, true, {180, 130}},
        {"centre alignment", {300, 130}, A::paCenter, false, {260, 100, 40, 30}, true, {240, 130}},
        {"kept inside the screen's width", {760, 130}, A::paLeft, false, {740, 100, 40, 30}, true, {680, 130}},
        {"a point over the button moves below it", {100, 110}, A::paLeft, false, {100, 100, 40, 30}, true,
         {100, 130}},
        {"horizontal: right of the button", {140, 100}, A::paLeft, false, {100, 100, 40, 30}, false, {140, 100}},
        {"horizontal at the right edge: left of it", {800, 100}, A::paLeft, false, {760, 100, 40, 30}, false,
         {640, 100}},
        {"horizontal near the bottom: kept inside", {140, 500}, A::paLeft, false, {100, 500, 40, 30}, false,
         {140, 400}},
        {"no excluded rectangle", {700, 550}, A::paLeft, false, {}, true, {680, 400}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sWhat);
        EXPECT_EQ(PopupMenuPos(menu, c.pt, c.nAlign, c.fRtl, c.rcExclude, c.fVertical, screen),
                  c.expected);
    }
    // A menu too tall for either side goes to the roomier one, inside the screen.
    EXPECT_EQ(PopupMenuPos({120, 350}, {100, 200}, A::paLeft, false, {100, 170, 40, 30}, true, screen),
              QPoint(100, 200)) << "more room below";
    // There are 400 pixels above this button and 600 - 430 = 170 below, so the menu ends at the
    // button's top: 400 - 350 = 50.
    EXPECT_EQ(PopupMenuPos({120, 350}, {100, 430}, A::paLeft, false, {100, 400, 40, 30}, true, screen),
              QPoint(100, 50)) << "more room above";
}

namespace {

// The separator follows the second item, so it is at index 2 of actions() and adds one to their
// count. AParent owns the menu.
QMenu* MakeMenu(QWidget* AParent, int AItems)
{
    auto* menu = new QMenu(AParent);
    for (int i = 0; i < AItems; ++i) {
        menu->addAction(QStringLiteral("Item %1").arg(i));
        if (i == 1)
            menu->addSeparator();
    }
    return menu;
}

} // namespace

TEST(PopupMenuEx, AMenuOpenedFromAButtonAtTheBottomOpensAboveIt)
{
    QWidget owner;
    QMenu* menu = MakeMenu(&owner, 6);
    int filled = 0;
    // Runs each time the menu is about to show, so each popup adds one more item. Owners that fill
    // their menus late work this way.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
        ++filled;
        menu->addAction(QStringLiteral("Added on popup"));
    });
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // With a height of 30, the button's last row is the last row of the available area, which
    // leaves no room below it.
    const QRect button(area.left() + 50, area.bottom() - 29, 60, 30);
    PopupMenuEx(menu, button.left(), button.bottom() + 1, button, true);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    EXPECT_EQ(filled, 1);
    // Six items, the separator and the one added by the handler make eight. Had the menu been
    // measured before the handler ran, it would be placed one item too low and cover the button.
    EXPECT_EQ(menu->actions().size(), 8) << "the handler filled the menu before it was measured";
    const QRect shown = menu->geometry();
    EXPECT_LE(shown.bottom(), button.top() - 1) << "above the button, not over it";
    EXPECT_FALSE(shown.intersects(button));
    EXPECT_EQ(shown.left(), button.left());
    menu->hide();

    // Horizontal at the right edge of the screen: left of the button.
    const QRect side(area.right() - 39, area.top() + 100, 40, 30);
    PopupMenuEx(menu, side.right() + 1, side.top(), side, false);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    // The button touches the right edge of the area, so the menu must end one pixel before the
    // button's left side.
    EXPECT_EQ(menu->geometry().right(), side.left() - 1);
    menu->hide();
}

TEST(PopupMenuEx, MenuFontRaisesItemsButNotSeparators)
{
    InstallPopupListEx();
    InstallPopupListEx(); // once only
    ASSERT_NE(dynamic_cast<TPopupListEx*>(QApplication::style()), nullptr);
    QWidget owner;

    // Before any font is set, the style's own measure.
    EXPECT_EQ(g_nMenuItemMinHeight, 0);
    QMenu* before = MakeMenu(&owner, 3);
    // Polishing and sizing the menu gives its actions a geometry without showing it.
    before->ensurePolished();
    before->adjustSize();
    const QList<QAction*> a0 = before->actions();
    const int nPlainItem = before->actionGeometry(a0[0]).height();
    const int nPlainSeparator = before->actionGeometry(a0[2]).height();
    ASSERT_TRUE(a0[2]->isSeparator());

    SetMenuFont(QApplication::font().family(), 20);
    QFont big = QApplication::font();
    big.setPointSize(20);
    // The minimum is the height of one text line in the new font plus 2 pixels.
    const int nMin = QFontMetrics(big).size(Qt::TextSingleLine, QStringLiteral("Wy")).height() + 2;
    EXPECT_EQ(g_nMenuItemMinHeight, nMin);
    // Makes sure the new minimum really exceeds the old item height; otherwise the check on the
    // items below would pass without any raise.
    EXPECT_GT(nMin, nPlainItem);
    EXPECT_EQ(QApplication::font("QMenu").pointSize(), 20);
    EXPECT_EQ(QApplication::font("QMenuBar").pointSize(), 20);

    QMenu* after = MakeMenu(&owner, 3);
    after->ensurePolished();
    after->adjustSize();
    const QList<QAction*> a1 = after->actions();
    for (QAction* action : a1) {
        SCOPED_TRACE(action->text().toStdString());
        const int h = after->actionGeometry(action).height();
        if (action->isSeparator())
            EXPECT_EQ(h, nPlainSeparator) << "separators keep their height";
        else
            EXPECT_GE(h, nMin);
    }
    // The minimum is global and this test expects 0 at its start, so without the reset a second
    // run in the same process would fail, and menus measured later would keep the raised height.
    g_nMenuItemMinHeight = 0;
}
