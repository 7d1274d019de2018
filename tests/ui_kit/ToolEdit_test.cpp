/*
 * Checks an edit field that carries glyph buttons at both ends, and then an interceptor that hands
 * wheel events to whichever widget has grabbed the mouse. The fixture shows a 200 by 24 edit and
 * fills an image list; a test attaches the list, adds buttons and reads back where the glyphs sit
 * and how much text margin they take. The expected positions depend on the kit's look, which is
 * shared state outside the fixture, so it is set before each test and put back afterwards. Mouse
 * tests send events straight to the glyph widgets.
 */
#include "ui_kit/ToolEdit.h"

#include "support/gui/GuiWait.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitLook.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTest>

namespace {

QPixmap Square(const QColor& AColor, int AAlpha = 255)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    QColor c = AColor;
    c.setAlpha(AAlpha);
    image.fill(c);
    return QPixmap::fromImage(image);
}

// The image list is declared before the edit, so it is destroyed after it and outlives the edit
// that draws from it.
class ToolEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pixel values expected below belong to the classic look; TearDown turns the styled
        // look on again for the tests that follow.
        SetKitStyled(false);
        for (int i = 0; i < 4; ++i)
            images.Add(Square(QColor::fromHsv(i * 60, 255, 255)));
        edit.resize(200, 24);
        // Asked of the style instead of written as a number, so the expected positions hold for
        // whatever frame the running style draws.
        frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
        // A child of a hidden widget never counts as visible, so without this the check that a new
        // button starts hidden would pass for any button.
        edit.show();
    }
    void TearDown() override { SetKitStyled(true); }

    TEditToolButton* AddButton(bool AVisible = true)
    {
        TEditToolButton* b = edit.Buttons().Add();
        // The count already includes the new button, so the first gets image 0, the second image
        // 1. The list holds four images, enough for four buttons.
        b->SetImageIndex(edit.Buttons().Count() - 1);
        b->SetVisible(AVisible);
        return b;
    }
    QRect Geometry(int i) { return edit.Buttons()[i]->Glyph()->geometry(); }

    TImageList images;
    TToolEdit edit;
    int frame = 0;
};

TEST_F(ToolEditTest, WithoutImagesThereAreNoMarginsAndEmptyGlyphs)
{
    AddButton();
    AddButton();
    // Both buttons are visible here, yet they take no room: the glyph size comes from the image
    // list.
    EXPECT_EQ(edit.textMargins(), QMargins());
    EXPECT_EQ(Geometry(0).size(), QSize(0, 0));
    EXPECT_EQ(Geometry(1).size(), QSize(0, 0));
    EXPECT_FALSE(edit.Buttons().Add()->Glyph()->isVisible()) << "a new button starts hidden";
}

TEST_F(ToolEditTest, ButtonsSitLeftAndRightAndKeepTheTextClear)
{
    edit.SetImages(&images);
    edit.SetLeftButtonCount(1);
    AddButton();
    AddButton();
    AddButton();
    // Classic look with a frame: left from 1, right limit = width - 1 - 4; upright centred in the
    // edit's 24 pixels, clear of the frame's upper edge.
    const int y = (24 - 16) / 2;
    // If the frame were 4 pixels or more, the centred position would no longer lie clear of it and
    // the y used below would be wrong.
    ASSERT_GT(y, frame);
    EXPECT_EQ(Geometry(0), QRect(frame + 1, y, 16, 16));
    EXPECT_EQ(Geometry(2), QRect(frame + 200 - 5 - 16, y, 16, 16)) << "the last button is rightmost";
    EXPECT_EQ(Geometry(1), QRect(frame + 200 - 5 - 32, y, 16, 16));
    // A side with n visible buttons takes n * 16 + 2 pixels: 18 for the one at the left, 34 for
    // the two at the right. A side with none takes 0.
    EXPECT_EQ(edit.textMargins(), QMargins(18, 0, 34, 0));

    // Hiding a right button moves the ones before it to the right.
    edit.Buttons()[2]->SetVisible(false);
    EXPECT_EQ(Geometry(1), QRect(frame + 200 - 5 - 16, y, 16, 16));
    EXPECT_EQ(Geometry(2).width(), 0);
    EXPECT_EQ(edit.textMargins(), QMargins(18, 0, 18, 0));
    edit.Buttons()[1]->SetVisible(false);
    EXPECT_EQ(edit.textMargins(), QMargins(18, 0, 0, 0));

    // More left buttons than buttons: all at the left.
    edit.Buttons()[1]->SetVisible(true);
    edit.Buttons()[2]->SetVisible(true);
    edit.SetLeftButtonCount(5);
    // With all three at the left they start at frame + 1, + 17 and + 33, and the margin becomes 3
    // * 16 + 2 = 50.
    EXPECT_EQ(Geometry(1).x(), frame + 17);
    EXPECT_EQ(Geometry(2).x(), frame + 33);
    EXPECT_EQ(edit.textMargins(), QMargins(50, 0, 0, 0));

    // The styled look starts at 0 and ends at the width.
    SetKitStyled(true);
    edit.SetLeftButtonCount(0);
    // The right limit is now 200 - 4 = 196, so the glyph starts at frame + 180, one pixel further
    // right than in the classic look.
    EXPECT_EQ(Geometry(2), QRect(frame + 200 - 4 - 16, y, 16, 16));
    // An edit hardly taller than a glyph keeps it inside the frame.
    edit.resize(200, 16);
    // Centring alone would give (16 - 16) / 2 = 0, on top of the frame.
    EXPECT_EQ(Geometry(2).y(), frame);
}

TEST_F(ToolEditTest, AClickReportsTheEditAndADropDownMenuOpensBelowIt)
{
    edit.SetImages(&images);
    TEditToolButton* plain = AddButton();
    TEditToolButton* menuButton = AddButton();
    QObject* sender = nullptr;
    plain->OnClick = [&](QObject* s) { sender = s; };
    QTest::mouseClick(plain->Glyph(), Qt::LeftButton, {}, QPoint(8, 8));
    // The handler receives the edit, not the button or its glyph.
    EXPECT_EQ(sender, &edit);

    QMenu menu;
    menu.addAction(QStringLiteral("one"));
    menuButton->SetDropDownMenu(&menu);
    bool clicked = false;
    menuButton->OnClick = [&](QObject*) { clicked = true; };
    // Only a press: the menu must open without waiting for the release.
    QTest::mousePress(menuButton->Glyph(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    EXPECT_NE(menuButton->Glyph()->State(), TEditToolButton::TButtonState::bsPushed);
    // In the glyph's own coordinates the edit's lower edge is the edit's height less the glyph's
    // offset: with 24 and 4, 20 pixels below the glyph's top.
    const QPoint expected = menuButton->Glyph()->mapToGlobal(QPoint(0, edit.height() - menuButton->Glyph()->y()));
    EXPECT_EQ(menu.pos().x(), expected.x());
    EXPECT_EQ(menu.pos().y(), expected.y());
    menu.hide();
    // The release completes the click, but a button with a menu must not report it to OnClick.
    QTest::mouseRelease(menuButton->Glyph(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(clicked);

    QTest::mousePress(plain->Glyph(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(plain->Glyph()->State(), TEditToolButton::TButtonState::bsPushed);
    QTest::mouseRelease(plain->Glyph(), Qt::LeftButton, {}, QPoint(8, 8));
}

TEST_F(ToolEditTest, GlyphsDrawTheirImageGreyedWhenDisabled)
{
    TSIImageList grey;
    grey.Add(Square(QColor(255, 0, 0), 128));
    edit.SetImages(&grey);
    TEditToolButton* b = edit.Buttons().Add();
    b->SetImageIndex(0);
    b->SetVisible(true);
    const QColor shown = b->Glyph()->grab().toImage().pixelColor(8, 8);
    EXPECT_GT(shown.red(), shown.green());
    b->SetEnabled(false);
    QImage disabled(16, 16, QImage::Format_ARGB32);
    disabled.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter p(&disabled);
        grey.Draw(p, 0, 0, 0, false);
    }
    const QColor pixel = disabled.pixelColor(8, 8);
    EXPECT_EQ(pixel.red(), pixel.green());
    EXPECT_EQ(pixel.green(), pixel.blue());
    EXPECT_NEAR(pixel.alpha(), 128, 1) << "alpha is kept";
    // qGray weighs the channels, so pure red becomes 87. The tolerance of 1 allows for rounding
    // while blending with alpha.
    EXPECT_NEAR(pixel.red(), qGray(255, 0, 0), 1);
}

} // namespace

#include "ui_kit/ScrollAnywhere.h"

#include <QWheelEvent>

namespace {

class TWheelCounter : public QWidget
{
public:
    int nWheels = 0;

protected:
    void wheelEvent(QWheelEvent* AEvent) override
    {
        ++nWheels;
        AEvent->accept();
    }
};

TEST(WheelInterceptor, TheMouseGrabberTakesTheWheelFirst)
{
    TWheelInterceptor::Install();
    // Installing again returns the same object, so repeated calls do not stack up interceptors.
    EXPECT_EQ(TWheelInterceptor::Install(), TWheelInterceptor::Install());
    QWidget window;
    window.resize(300, 200);
    auto* under = new TWheelCounter;
    under->setParent(&window);
    under->setGeometry(0, 0, 150, 200);
    auto* grabber = new TWheelCounter;
    grabber->setParent(&window);
    grabber->setGeometry(150, 0, 150, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The event goes directly to the left widget, at a point inside it, so only the interceptor
    // can bring it to the other one.
    auto wheel = [&] {
        QWheelEvent e(QPointF(20, 20), under->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &e);
    };
    wheel();
    EXPECT_EQ(under->nWheels, 1);
    grabber->grabMouse();
    wheel();
    // Released before the checks, so a failing one cannot leave the mouse grabbed.
    grabber->releaseMouse();
    EXPECT_EQ(grabber->nWheels, 1);
    EXPECT_EQ(under->nWheels, 1);
}

} // namespace
