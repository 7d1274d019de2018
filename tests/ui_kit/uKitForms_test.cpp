// The forms' adapters to the settings: place and size kept and given back, the dialog font.

#include "ui_kit/uKitForms.h"

#include "foundation/uAppSettings.h"
#include "support/LiveSettings.h"

#include "support/gui/GuiWait.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class KitForms : public ::testing::Test
{
protected:
    TLiveSettings m_oLive;
    TAppSettings& m_oSettings = m_oLive.m_oSettings;
};

TEST_F(KitForms, PlaceAndSizeComeBackInTheNextWindow)
{
    QPoint wndPos;
    {
        QWidget wnd(nullptr, Qt::Window);
        wnd.setMinimumSize(200, 100);
        wnd.setGeometry(120, 80, 430, 260);
        wnd.show();
        wndPos = wnd.pos(); // the frame's corner
        SaveFormState(&wnd, TSavePosWin::spwNotifications);
    }
    QWidget again(nullptr, Qt::Window);
    again.setMinimumSize(200, 100);
    again.resize(300, 150);
    RestoreFormState(&again, TSavePosWin::spwNotifications);
    EXPECT_FALSE(again.isVisible()); // placed, not shown
    EXPECT_EQ(again.pos(), wndPos);
    EXPECT_EQ(again.size(), QSize(430, 260));
    again.show();
    EXPECT_EQ(again.geometry(), QRect(120, 80, 430, 260)); // the same window again, not grown by its frame

    // A window of fixed size keeps its size.
    QWidget fixed(nullptr, Qt::Window);
    fixed.setFixedSize(300, 150);
    RestoreFormState(&fixed, TSavePosWin::spwNotifications);
    EXPECT_EQ(fixed.size(), QSize(300, 150));
    EXPECT_EQ(fixed.pos(), wndPos);
}

TEST_F(KitForms, WithoutSettingsNothingHappens)
{
    g_pAppSettings = nullptr;
    QWidget wnd(nullptr, Qt::Window);
    wnd.setGeometry(10, 20, 300, 200);
    SaveFormState(&wnd, TSavePosWin::spwNotifications);
    RestoreFormState(&wnd, TSavePosWin::spwNotifications);
    ApplyDialogFont(&wnd);
    EXPECT_EQ(wnd.geometry(), QRect(10, 20, 300, 200));
}

TEST_F(KitForms, DialogFontFromTheThemeScalesTheWindow)
{
    TAppThemeFonts fonts;
    fonts[TAppFontElementId::afeDialogs] = {QStringLiteral("Serif"), 16};
    m_oSettings.SetFonts(fonts);
    QWidget dlg(nullptr, Qt::Window);
    QFont font = dlg.font();
    font.setPointSize(8);
    dlg.setFont(font);
    dlg.resize(200, 100);
    ApplyDialogFont(&dlg);
    EXPECT_EQ(dlg.font().family(), QStringLiteral("Serif"));
    EXPECT_EQ(dlg.font().pointSize(), 16);
    EXPECT_GT(dlg.width(), 300); // twice the font, about twice the window
    EXPECT_GT(dlg.height(), 150);
}

TEST_F(KitForms, DialogFontScalesTheWindowByTheFontSizes)
{
    // A window follows the ratio of the font sizes, whatever the fonts' line heights.
    const struct
    {
        int m_nFrom, m_nTo;
    } cases[] = {{9, 8}, {10, 8}, {8, 10}, {9, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 pt to %2 pt").arg(c.m_nFrom).arg(c.m_nTo).toStdString());
        TAppThemeFonts fonts;
        fonts[TAppFontElementId::afeDialogs] = {QString(), c.m_nTo};
        m_oSettings.SetFonts(fonts);
        QWidget dlg(nullptr, Qt::Window);
        QFont font = dlg.font();
        font.setPointSize(c.m_nFrom);
        dlg.setFont(font);
        dlg.resize(360, 420);
        ApplyDialogFont(&dlg);
        EXPECT_EQ(dlg.font().pointSize(), c.m_nTo);
        // Within the rounding of the sizes to whole pixels.
        const double ratio = double(c.m_nTo) / c.m_nFrom;
        EXPECT_NEAR(dlg.width(), 360 * ratio, 360 * ratio * 0.08);
        EXPECT_NEAR(dlg.height(), 420 * ratio, 420 * ratio * 0.08);
    }
}

} // namespace

TEST(KitFormsSnap, EdgesNearTheWorkAreaGoOntoIt)
{
    const QRect area(0, 0, 800, 600);
    const struct
    {
        QRect m_rFrame;
        QPoint m_rExpected;
    } cases[] = {
        {QRect(200, 150, 300, 200), QPoint(200, 150)},  // far from every edge
        {QRect(10, 150, 300, 200), QPoint(0, 150)},     // 10 pixels from the left edge
        {QRect(11, 150, 300, 200), QPoint(11, 150)},    // 11: too far
        {QRect(-7, -3, 300, 200), QPoint(0, 0)},        // a little beyond the top left
        {QRect(495, 395, 300, 200), QPoint(500, 400)},  // near the right and bottom edges
        {QRect(508, 150, 300, 200), QPoint(500, 150)},  // a little beyond the right edge
        {QRect(5, 100, 798, 200), QPoint(0, 100)},      // near both sides: the left one wins
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnapToEdgesPos(c.m_rFrame, area), c.m_rExpected) << c.m_rFrame.x() << "," << c.m_rFrame.y();
    EXPECT_EQ(SnapToEdgesPos(QRect(110, 60, 300, 200), QRect(100, 50, 800, 600)), QPoint(100, 50));
    EXPECT_EQ(SnapToEdgesPos(QRect(20, 150, 300, 200), area, 25), QPoint(0, 150));
}

TEST_F(KitForms, AFrameIsFittedIntoTheWorkArea)
{
    const QRect area(100, 50, 1400, 900);
    struct Case
    {
        QRect m_rFrame;
        QRect m_rExpected;
    };
    const Case cases[] = {
        {QRect(200, 100, 500, 400), QRect(200, 100, 500, 400)},  // inside: stays
        {QRect(600, 300, 500, 700), QRect(600, 250, 500, 700)},  // below the bottom: up as far as needed
        {QRect(1200, 60, 500, 300), QRect(1000, 60, 500, 300)},  // beyond the right edge
        {QRect(20, 10, 500, 300), QRect(100, 50, 500, 300)},     // above and left of the area
        {QRect(300, 200, 1600, 1000), QRect(100, 50, 1400, 900)}, // larger: the whole area
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitFrameInArea(c.m_rFrame, area), c.m_rExpected) << c.m_rFrame.x() << "," << c.m_rFrame.y();
}

TEST_F(KitForms, AFrameIsCentredOverItsOwnerWithinTheWorkArea)
{
    const QRect area(100, 50, 1400, 900);
    struct Case
    {
        QSize m_szFrame;
        QRect m_rOwner;
        QRect m_rExpected;
    };
    const Case cases[] = {
        {QSize(400, 300), QRect(300, 200, 800, 600), QRect(500, 350, 400, 300)},  // over the owner's middle
        {QSize(400, 300), QRect(1200, 700, 400, 300), QRect(1100, 650, 400, 300)}, // owner past the corner
        {QSize(600, 400), QRect(0, 0, 200, 100), QRect(100, 50, 600, 400)},       // owner above and left
        {QSize(400, 300), area, QRect(600, 350, 400, 300)},                       // no owner: the area's middle
        {QSize(1600, 1000), QRect(300, 200, 800, 600), area},                     // larger: the whole area
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentreFrameOver(c.m_szFrame, c.m_rOwner, area), c.m_rExpected)
            << c.m_rOwner.x() << "," << c.m_rOwner.y();
}

// Shows a part as tall as two thirds of the screen only once it is shown.
class TGrowingDialog : public QDialog
{
public:
    TGrowingDialog()
    {
        auto* pLayout = new QVBoxLayout(this);
        pTall = new QWidget(this);
        pTall->setMinimumHeight(screen()->availableGeometry().height() * 2 / 3);
        pTall->hide();
        pLayout->addWidget(pTall);
        pLayout->addWidget(new QPushButton(QStringLiteral("OK"), this));
    }
    QWidget* pTall;

protected:
    void showEvent(QShowEvent* AEvent) override
    {
        QDialog::showEvent(AEvent);
        pTall->show();
    }
};

TEST_F(KitForms, ADialogOpensWhollyOnItsScreen)
{
    InstallDialogSnapping();
    QDialog probe;
    ASSERT_NE(probe.screen(), nullptr);
    const QRect area = probe.screen()->availableGeometry();
    // Placed so that its bottom part, with the buttons, would be below the screen.
    QDialog dlg;
    auto* pLayout = new QVBoxLayout(&dlg);
    auto* pOk = new QPushButton(QStringLiteral("OK"), &dlg);
    pLayout->addStretch();
    pLayout->addWidget(pOk);
    dlg.setMinimumSize(200, area.height() / 2);
    dlg.move(area.left() + 40, area.bottom() - area.height() / 4);
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.isVisible(); }));
    EXPECT_TRUE(area.contains(dlg.frameGeometry())) << dlg.frameGeometry().y() << " " << dlg.frameGeometry().height();
    EXPECT_TRUE(area.contains(QRect(pOk->mapToGlobal(QPoint(0, 0)), pOk->size())));
    EXPECT_EQ(dlg.frameGeometry().left(), area.left() + 40) << "moved only as far as it takes";
    dlg.hide();

    // A dialog that shows more of itself while it is being shown (as the time-zone dialog does) ends
    // wholly on the screen too.
    TGrowingDialog grows;
    grows.move(area.left() + 40, area.top() + area.height() / 3);
    grows.show();
    EXPECT_TRUE(WaitFor([&] { return grows.pTall->isVisible() && area.contains(grows.frameGeometry()); }))
        << grows.frameGeometry().y() << " " << grows.frameGeometry().height();
    grows.hide();

    // Larger than the screen: as large as its work area.
    QDialog big;
    big.resize(area.width() + 300, area.height() + 200);
    big.show();
    EXPECT_TRUE(area.contains(big.frameGeometry()));
}

// The middle of a window's frame, to the pixel the halves round to.
QPoint FrameMiddle(const QWidget& AWindow)
{
    return AWindow.frameGeometry().center();
}

bool CentredOver(const QWidget& ADialog, const QWidget& AOwner)
{
    const QPoint d = FrameMiddle(ADialog) - FrameMiddle(AOwner);
    return std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1;
}

TEST_F(KitForms, ADialogTheProgramDidNotPlaceOpensCentredOverItsWindow)
{
    InstallDialogSnapping();
    QDialog probe;
    ASSERT_NE(probe.screen(), nullptr);
    const QRect area = probe.screen()->availableGeometry();
    QWidget owner(nullptr, Qt::Window);
    owner.setGeometry(area.left() + 60, area.top() + 50, area.width() / 2, area.height() / 2);
    owner.show();
    ASSERT_TRUE(WaitFor([&] { return owner.isVisible(); }));

    QDialog dlg(&owner);
    auto* pLayout = new QVBoxLayout(&dlg);
    pLayout->addWidget(new QPushButton(QStringLiteral("OK"), &dlg));
    dlg.resize(300, 160);
    dlg.show();
    EXPECT_TRUE(WaitFor([&] { return dlg.isVisible() && CentredOver(dlg, owner); }))
        << dlg.frameGeometry().x() << "," << dlg.frameGeometry().y();
    ProcessQueued();
    EXPECT_TRUE(CentredOver(dlg, owner)) << "not moved away once shown";
    dlg.hide();

    // Shown again after its window moved: over the window's new place.
    owner.move(area.left() + 20, area.top() + 30);
    ASSERT_TRUE(WaitFor([&] { return owner.frameGeometry().topLeft() == area.topLeft() + QPoint(20, 30); }));
    dlg.show();
    EXPECT_TRUE(WaitFor([&] { return dlg.isVisible() && CentredOver(dlg, owner); }))
        << dlg.frameGeometry().x() << "," << dlg.frameGeometry().y();
    dlg.hide();

    // A dialog that grows while it is being shown ends centred with its final size.
    TGrowingDialog grows;
    grows.setParent(&owner, grows.windowFlags());
    owner.move(area.left() + 100, area.top() + area.height() / 4);
    grows.show();
    EXPECT_TRUE(WaitFor([&] { return grows.pTall->isVisible() && CentredOver(grows, owner); }))
        << grows.frameGeometry().y() << " " << grows.frameGeometry().height();
    EXPECT_TRUE(area.contains(grows.frameGeometry()));
    grows.hide();

    // Over a window near the screen's corner: as near its middle as the screen allows.
    owner.move(area.right() - 250, area.bottom() - 150);
    ASSERT_TRUE(WaitFor([&] { return owner.frameGeometry().left() == area.right() - 250; }));
    dlg.show();
    EXPECT_TRUE(WaitFor([&] {
        return dlg.isVisible() && dlg.frameGeometry().right() == area.right() &&
               dlg.frameGeometry().bottom() == area.bottom();
    })) << dlg.frameGeometry().x() << "," << dlg.frameGeometry().y();
}

// The late placement of a showing (after the dialog's own show handling) never undoes a place the
// program gave the dialog before that placement ran: nothing here lets events run in between.
TEST_F(KitForms, ADialogTheProgramPlacesAfterItsShowingStaysWhereItWasPut)
{
    InstallDialogSnapping();
    QDialog probe;
    ASSERT_NE(probe.screen(), nullptr);
    const QRect area = probe.screen()->availableGeometry();
    QWidget owner(nullptr, Qt::Window);
    owner.setGeometry(area.left() + 200, area.top() + 150, area.width() / 2, area.height() / 2);
    owner.show();
    ASSERT_TRUE(WaitFor([&] { return owner.isVisible(); }));
    const QPoint placed = area.topLeft() + QPoint(24, 24);
    struct Case
    {
        const char* m_sName;
        bool m_fHiddenFirst; // hidden, placed and shown again, as a window shown a second time
    };
    const Case cases[] = {{"placed while shown", false}, {"placed between two showings", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_sName);
        QDialog dlg(&owner);
        auto* pLayout = new QVBoxLayout(&dlg);
        pLayout->addWidget(new QPushButton(QStringLiteral("OK"), &dlg));
        dlg.resize(300, 160);
        dlg.show();
        ASSERT_TRUE(CentredOver(dlg, owner)) << "centred as it shows";
        if (c.m_fHiddenFirst)
            dlg.hide();
        dlg.resize(360, 200);
        dlg.move(placed);
        dlg.show();
        ProcessQueued();
        EXPECT_EQ(dlg.frameGeometry().topLeft(), placed);
        EXPECT_EQ(dlg.size(), QSize(360, 200));
    }
}

TEST_F(KitForms, ADialogOpensAtItsRememberedPlaceElseCentredOverItsWindow)
{
    InstallDialogSnapping();
    QDialog probe;
    ASSERT_NE(probe.screen(), nullptr);
    const QRect area = probe.screen()->availableGeometry();
    QWidget owner(nullptr, Qt::Window);
    owner.setGeometry(area.left() + 80, area.top() + 60, area.width() / 2, area.height() / 2);
    owner.show();
    ASSERT_TRUE(WaitFor([&] { return owner.isVisible(); }));
    const QPoint remembered = area.topLeft() + QPoint(15, 25);
    struct Case
    {
        const char* m_sName;
        bool m_fKnown;   // the settings hold a place for the dialog
        bool m_fLoadPos; // and are to put dialogs there
        bool m_fAtPlace;
    };
    const Case cases[] = {
        {"remembered", true, true, true},
        {"never placed", false, true, false},
        {"places not loaded", true, false, false},
    };
    const size_t idx = size_t(TSavePosWin::spwColumnsDlg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_sName);
        m_oSettings.m_aWinPos[idx] = c.m_fKnown ? remembered : QPoint(WinPosUnknown, WinPosUnknown);
        if (c.m_fLoadPos)
            m_oSettings.m_nLoadParams.Include(THistoryFlag::hfDialogPos);
        else
            m_oSettings.m_nLoadParams.Exclude(THistoryFlag::hfDialogPos);
        QDialog dlg(&owner);
        auto* pLayout = new QVBoxLayout(&dlg);
        pLayout->addWidget(new QPushButton(QStringLiteral("OK"), &dlg));
        dlg.resize(260, 140);
        RestoreFormState(&dlg, TSavePosWin::spwColumnsDlg);
        dlg.show();
        if (c.m_fAtPlace)
            EXPECT_TRUE(WaitFor([&] { return dlg.isVisible() && dlg.frameGeometry().topLeft() == remembered; }))
                << dlg.frameGeometry().x() << "," << dlg.frameGeometry().y();
        else
            EXPECT_TRUE(WaitFor([&] { return dlg.isVisible() && CentredOver(dlg, owner); }))
                << dlg.frameGeometry().x() << "," << dlg.frameGeometry().y();
    }
}

TEST_F(KitForms, ADialogMovedNearAnEdgeSnapsOntoItOnlyWhenAskedTo)
{
    InstallDialogSnapping();
    QDialog dlg;
    dlg.resize(200, 120);
    dlg.show();
    ASSERT_NE(dlg.screen(), nullptr);
    const QRect area = dlg.screen()->availableGeometry();
    const auto settled = [&dlg](const QPoint& AExpected) {
        return WaitFor([&] { return dlg.frameGeometry().topLeft() == AExpected; }, 2000);
    };
    dlg.move(area.left() + 6, area.top() + 100);
    EXPECT_FALSE(settled(area.topLeft() + QPoint(0, 100))) << "snapping is off";
    m_oSettings.m_fSnapToEdges = true;
    dlg.move(area.left() + 7, area.top() + 110);
    EXPECT_TRUE(settled(area.topLeft() + QPoint(0, 110)));
    dlg.move(area.right() + 1 - dlg.frameGeometry().width() - 4, area.top() + 50);
    EXPECT_TRUE(settled(QPoint(area.right() + 1 - dlg.frameGeometry().width(), area.top() + 50)));
}

TEST(KitFormsTitle, ADialogWidensToShowItsWholeTitleWhenShownAndWhenItChanges)
{
    InstallDialogTitleFit();
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("Setting the maximum for the occupancy of the area"));
    dlg.resize(200, 120);
    dlg.show();
    ProcessQueued();
    EXPECT_GE(dlg.width(), TitleBarWidth(dlg.windowTitle()));
    EXPECT_GT(TitleBarWidth(dlg.windowTitle()), 200);
    EXPECT_EQ(dlg.height(), 120) << "only the width follows the title";

    dlg.setWindowTitle(dlg.windowTitle() + QStringLiteral(" (12 pcs.) and the doors of the yard"));
    ProcessQueued();
    EXPECT_GE(dlg.width(), TitleBarWidth(dlg.windowTitle())) << "a longer title widens the shown dialog";

    QDialog capped;
    capped.setMaximumWidth(150);
    capped.setWindowTitle(dlg.windowTitle());
    capped.show();
    ProcessQueued();
    EXPECT_LE(capped.width(), 150) << "never past the dialog's own maximum";
}
