/*
 * Tests how window geometry moves between forms and the settings, and how a dialog font is
 * applied. SaveWinState reads a form's placement into the position, size and state arrays,
 * filtered by m_nSaveParams; RestoreWinState goes the other way, filtered by m_nLoadParams, and
 * fills unknown values from the form itself or by centring. Fakes for the form and the screens
 * replace the desktop, so the expected rectangles are plain arithmetic. Only the last test creates
 * a QGuiApplication, and NoScreenKeepsThePosition relies on none being alive.
 */
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsWinState.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Marks a coordinate or extent as not stored; either half of a point or size can be unknown on its
// own.
constexpr int U = WinPosUnknown;

class TFakeForm : public IWinStateForm
{
public:
    TWinPlacement GetPlacement() const override { return m_rPlacement; }
    void SetPlacement(const TWinPlacement& APlacement) override
    {
        m_rPlacement = APlacement;
        ++m_nSetCount;
    }
    void SetMaximizedState() override { m_fMaximizedState = true; }
    bool IsSizeable() const override { return m_fSizeable; }
    bool IsShowing() const override { return m_fShowing; }
    bool IsMinimized() const override { return m_rPlacement.m_nShowCmd == TShowCmd::scMinimized; }
    // Falls back to the normal rectangle until a test sets m_rWindow, since a default QRect has no
    // width or height and is null.
    QRect GetWindowRect() const override { return m_rWindow.isNull() ? m_rPlacement.m_rNormal : m_rWindow; }

    TWinPlacement m_rPlacement{QRect(5, 6, 300, 200), TShowCmd::scNormal, false};
    QRect m_rWindow;
    bool m_fSizeable = true;
    bool m_fShowing = false;
    // Set only through SetMaximizedState, so a test can tell that path from a placement with the
    // maximized show command.
    bool m_fMaximizedState = false;
    int m_nSetCount = 0;
};

// Two monitors side by side; the primary one has a panel at its bottom.
class TFakeScreens : public IScreenAreas
{
public:
    std::optional<QRect> PrimaryWorkArea() const override { return m_rPrimary; }
    std::optional<QRect> WorkAreaOf(const QRect& ARect) const override
    {
        // Decides by the centre, so a rectangle across the border at x = 1920 belongs to the side
        // holding its middle.
        return ARect.center().x() >= 1920 ? m_rSecond : m_rPrimary;
    }
    QRect m_rPrimary{0, 0, 1920, 1040};
    QRect m_rSecond{1920, 0, 1280, 1024};
};

class TNoScreens : public IScreenAreas
{
public:
    std::optional<QRect> PrimaryWorkArea() const override { return std::nullopt; }
    std::optional<QRect> WorkAreaOf(const QRect&) const override { return std::nullopt; }
};

TEST(WinState, SaveMainWindowParts)
{
    TAppSettings s(false);
    TFakeForm main;
    main.m_rPlacement = {QRect(100, 50, 800, 600), TShowCmd::scMinimized, true};
    s.SaveWinState(main, TSavePosWin::spwMain, &main);
    EXPECT_EQ(s.m_aWinPos[0], QPoint(100, 50));
    EXPECT_EQ(s.m_aWinSize[0], QSize(800, 600));
    // Bit value 1 is minimized and 2 is maximized, so a minimized form that will restore to
    // maximized gives 1 + 2 = 3.
    EXPECT_EQ(WinStateToInt(s.m_aWinState[0]), 3u);
    EXPECT_TRUE(s.Modified());

    s.SetModifiedFlag(false);
    s.SaveWinState(main, TSavePosWin::spwMain, &main);
    EXPECT_FALSE(s.Modified()) << "nothing differed";

    main.m_rPlacement.m_nShowCmd = TShowCmd::scMaximized;
    s.SaveWinState(main, TSavePosWin::spwMain, &main);
    EXPECT_EQ(WinStateToInt(s.m_aWinState[0]), 2u);
    // m_fRestoreMaximized is still true here, but it counts only for a minimized form, so the
    // state is 0.
    main.m_rPlacement.m_nShowCmd = TShowCmd::scNormal;
    s.SaveWinState(main, TSavePosWin::spwMain, &main);
    EXPECT_EQ(WinStateToInt(s.m_aWinState[0]), 0u);
}

TEST(WinState, SaveTakesOnlyThePartsOfTheSaveSet)
{
    TAppSettings s(false);
    s.m_nSaveParams = {THistoryFlag::hfDialogSize, THistoryFlag::hfMainFormState};
    TFakeForm dlg;
    s.SaveWinState(dlg, TSavePosWin::spwTaskDlg, nullptr);
    EXPECT_EQ(s.m_aWinPos[2], QPoint(U, U));
    EXPECT_EQ(s.m_aWinSize[2], QSize(300, 200));

    s.m_nSaveParams = {};
    s.SetModifiedFlag(false);
    // The rectangle differs from the stored one, so a save that ignored the empty set would change
    // the size and the modified mark.
    dlg.m_rPlacement.m_rNormal = QRect(1, 1, 1, 1);
    s.SaveWinState(dlg, TSavePosWin::spwTaskDlg, nullptr);
    EXPECT_FALSE(s.Modified());
    EXPECT_EQ(s.m_aWinSize[2], QSize(300, 200));
}

// A relative position is the offset from the main form's corner: 260 - 200 = 60 and 180 - 100 =
// 80. Restoring adds the new corner: 400 + 60 = 460 and 300 + 80 = 380.
TEST(WinState, DialogPositionsRelativeToTheMainForm)
{
    TAppSettings s(false);
    s.m_fDlgRelativePos = true;
    TFakeForm main, dlg;
    main.m_rPlacement.m_rNormal = QRect(200, 100, 1000, 700);
    dlg.m_rPlacement.m_rNormal = QRect(260, 180, 300, 200);
    s.SaveWinState(dlg, TSavePosWin::spwCtrKeyDlg, &main);
    EXPECT_EQ(s.m_aWinPos[Ord(TSavePosWin::spwCtrKeyDlg)], QPoint(60, 80));

    // The main form moved: the dialog follows it.
    main.m_rPlacement.m_rNormal.moveTo(400, 300);
    TFakeForm again;
    s.RestoreWinState(again, TSavePosWin::spwCtrKeyDlg, &main, nullptr);
    EXPECT_EQ(again.m_rPlacement.m_rNormal, QRect(460, 380, 300, 200));
}

TEST(WinState, LoadSetDecidesWhichWindowsTakeTheirStoredPlace)
{
    TAppSettings s(false);
    s.m_nLoadParams = {THistoryFlag::hfDialogPos};
    s.m_aWinPos[0] = QPoint(10, 10);
    s.m_aWinPos[1] = QPoint(70, 80);
    TFakeScreens screens;
    TFakeForm main, dlg;
    main.m_rPlacement.m_rNormal = QRect(30, 40, 900, 700);
    // The load set has only the dialog flag, so the main form ignores the stored (10, 10) and is
    // not centred either.
    s.RestoreWinState(main, TSavePosWin::spwMain, &main, &screens);
    EXPECT_EQ(main.m_rPlacement.m_rNormal.topLeft(), QPoint(30, 40));
    s.RestoreWinState(dlg, TSavePosWin::spwSettingsDlg, &main, &screens);
    EXPECT_EQ(dlg.m_rPlacement.m_rNormal.topLeft(), QPoint(70, 80));
    EXPECT_EQ(dlg.m_rPlacement.m_rNormal.size(), QSize(300, 200)); // no size flag: current size
}

TEST(WinState, UnknownLeftIsCentredOverTheVisibleMainForm)
{
    TAppSettings s(false);
    s.m_aWinPos[2] = QPoint(U, 333);
    s.m_aWinSize[2] = QSize(400, U);
    TFakeScreens screens;
    TFakeForm main, dlg;
    // Only a showing main form serves as the reference. The unknown halves are filled separately:
    // the left edge by centring, the height from the dialog's current 200.
    main.m_fShowing = true;
    main.m_rWindow = QRect(100, 100, 1001, 600);
    s.RestoreWinState(dlg, TSavePosWin::spwTaskDlg, &main, &screens);
    // (100 + 1101) div 2 - 400 div 2
    EXPECT_EQ(dlg.m_rPlacement.m_rNormal, QRect(400, 333, 400, 200));
}

TEST(WinState, CentringIsClampedToTheWorkAreaOfTheMainFormsMonitor)
{
    TAppSettings s(false);
    TFakeScreens screens;
    TFakeForm main, dlg;
    main.m_fShowing = true;
    main.m_rWindow = QRect(2900, 900, 400, 300); // on the second monitor, hanging over its edges
    s.m_aWinSize[3] = QSize(500, 400);
    s.RestoreWinState(dlg, TSavePosWin::spwPV, &main, &screens);
    // The main form's centre is (3100, 1050), so plain centring would give (2850, 850) and reach
    // 3350 by 1250. That passes the limits 3200 and 1024, so the dialog is pushed back to (2700,
    // 624).
    EXPECT_EQ(dlg.m_rPlacement.m_rNormal, QRect(3200 - 500, 1024 - 400, 500, 400));

    // Larger than the work area: its near edges stay visible.
    s.m_aWinSize[3] = QSize(3000, 2000);
    s.RestoreWinState(dlg, TSavePosWin::spwPV, &main, &screens);
    // Pushing back from the far edges alone would give 3200 - 3000 = 200 and 1024 - 2000 = -976,
    // so the near edges must have the last word.
    EXPECT_EQ(dlg.m_rPlacement.m_rNormal.topLeft(), QPoint(1920, 0));
}

TEST(WinState, WithoutAVisibleMainFormThePrimaryWorkAreaIsTheReference)
{
    TAppSettings s(false);
    TFakeScreens screens;
    TFakeForm main, dlg;
    main.m_fShowing = true;
    // Minimized outweighs showing, so the rectangle on the second monitor is not used. The primary
    // area's centre is (960, 520); less half of 300 by 200, that is (810, 420).
    main.m_rPlacement.m_nShowCmd = TShowCmd::scMinimized;
    main.m_rWindow = QRect(2000, 0, 100, 100);
    s.RestoreWinState(dlg, TSavePosWin::spwTaskDlg, &main, &screens);
    EXPECT_EQ(dlg.m_rPlacement.m_rNormal.topLeft(), QPoint(960 - 150, 520 - 100));

    TFakeForm alone;
    s.RestoreWinState(alone, TSavePosWin::spwTaskDlg, nullptr, &screens);
    EXPECT_EQ(alone.m_rPlacement.m_rNormal.topLeft(), QPoint(810, 420));
}

// The position is unknown and there is no area to centre on, so the form stays where it is.
TEST(WinState, NoScreenKeepsThePosition)
{
    TAppSettings s(false);
    TNoScreens none;
    TFakeForm main;
    main.m_rPlacement.m_rNormal = QRect(12, 34, 640, 480);
    s.RestoreWinState(main, TSavePosWin::spwMain, &main, &none);
    EXPECT_EQ(main.m_rPlacement.m_rNormal, QRect(12, 34, 640, 480));

    // Without a GUI application the default screens give nothing either.
    TFakeForm dlg;
    s.RestoreWinState(dlg, TSavePosWin::spwKeyNumDlg, nullptr);
    EXPECT_EQ(dlg.m_rPlacement.m_rNormal, QRect(5, 6, 300, 200));
}

TEST(WinState, SizeRules)
{
    TAppSettings s(false);
    TFakeScreens screens;
    s.m_aWinPos[4] = QPoint(10, 10);
    s.m_aWinSize[4] = QSize(U, 450);
    TFakeForm dlg;
    s.RestoreWinState(dlg, TSavePosWin::spwCtrKeyDlg, nullptr, &screens);
    EXPECT_EQ(dlg.m_rPlacement.m_rNormal.size(), QSize(300, 450));

    TFakeForm fixed;
    fixed.m_fSizeable = false;
    s.RestoreWinState(fixed, TSavePosWin::spwCtrKeyDlg, nullptr, &screens);
    EXPECT_EQ(fixed.m_rPlacement.m_rNormal.size(), QSize(300, 200));
}

TEST(WinState, MainWindowState)
{
    TAppSettings s(false);
    TFakeScreens screens;
    s.m_aWinPos[0] = QPoint(0, 0);
    TFakeForm main;

    // A form not yet shown is placed hidden and told separately to come up maximized; one already
    // showing gets the command in its placement.
    s.m_aWinState[0] = IntToWinState(2);
    s.RestoreWinState(main, TSavePosWin::spwMain, &main, &screens);
    EXPECT_EQ(main.m_rPlacement.m_nShowCmd, TShowCmd::scHide) << "placed hidden before it is shown";
    EXPECT_TRUE(main.m_fMaximizedState);

    TFakeForm shown;
    shown.m_fShowing = true;
    s.RestoreWinState(shown, TSavePosWin::spwMain, &shown, &screens);
    EXPECT_EQ(shown.m_rPlacement.m_nShowCmd, TShowCmd::scMaximized);
    EXPECT_FALSE(shown.m_fMaximizedState);

    TFakeForm minimized;
    s.m_aWinState[0] = IntToWinState(3);
    // This form is not showing either, yet it gets the minimized command directly; the maximized
    // bit survives as the state to return to.
    s.RestoreWinState(minimized, TSavePosWin::spwMain, &minimized, &screens);
    EXPECT_EQ(minimized.m_rPlacement.m_nShowCmd, TShowCmd::scMinimized);
    EXPECT_TRUE(minimized.m_rPlacement.m_fRestoreMaximized);

    // Dialogs keep their show command.
    TFakeForm dlg;
    dlg.m_fShowing = true;
    dlg.m_rPlacement.m_nShowCmd = TShowCmd::scMaximized;
    s.RestoreWinState(dlg, TSavePosWin::spwTaskDlg, &main, &screens);
    EXPECT_EQ(dlg.m_rPlacement.m_nShowCmd, TShowCmd::scMaximized);
}

// Switching converts the stored dialog points in place by the main form's corner (150, 75), and
// switching back adds it again. Unknown halves are skipped, as shifting the sentinel would turn it
// into an ordinary coordinate.
TEST(WinState, SwitchingRelativePositionsOnAndOffRestoresThem)
{
    TAppSettings s(false);
    TFakeForm main;
    main.m_rPlacement.m_rNormal = QRect(150, 75, 800, 600);
    s.m_aWinPos[0] = QPoint(150, 75);
    s.m_aWinPos[1] = QPoint(400, 300);
    s.m_aWinPos[2] = QPoint(U, 90);
    s.m_aWinPos[32] = QPoint(-20, U);

    s.SetDlgRelativePos(true, &main);
    EXPECT_TRUE(s.m_fDlgRelativePos);
    EXPECT_TRUE(s.Modified());
    // Index 0 is the main form, the origin of the offsets, so it stays absolute.
    EXPECT_EQ(s.m_aWinPos[0], QPoint(150, 75));
    EXPECT_EQ(s.m_aWinPos[1], QPoint(250, 225));
    EXPECT_EQ(s.m_aWinPos[2], QPoint(U, 15));
    EXPECT_EQ(s.m_aWinPos[32], QPoint(-170, U));
    EXPECT_EQ(s.m_aWinPos[5], QPoint(U, U));

    s.SetDlgRelativePos(false, &main);
    EXPECT_EQ(s.m_aWinPos[1], QPoint(400, 300));
    EXPECT_EQ(s.m_aWinPos[2], QPoint(U, 90));
    EXPECT_EQ(s.m_aWinPos[32], QPoint(-20, U));

    s.SetModifiedFlag(false);
    s.SetDlgRelativePos(false, &main);
    EXPECT_FALSE(s.Modified());
}

TEST(WinState, APlaceOnAMonitorThatIsGoneIsMovedOntoTheNearestOne)
{
    TAppSettings s(false);
    TFakeScreens screens;
    s.m_aWinPos[4] = QPoint(5000, 5000);
    TFakeForm dlg;
    s.RestoreWinState(dlg, TSavePosWin::spwCtrKeyDlg, nullptr, &screens);
    EXPECT_EQ(dlg.m_rPlacement.m_rNormal, QRect(3200 - 300, 1024 - 200, 300, 200));

    // Partly visible is left alone.
    s.m_aWinPos[4] = QPoint(1800, -50);
    // The dialog would span x from 1800 to 2100. Its centre is on the second monitor, which shows
    // the part from 1920 on, and that is enough to leave it.
    s.RestoreWinState(dlg, TSavePosWin::spwCtrKeyDlg, nullptr, &screens);
    EXPECT_EQ(dlg.m_rPlacement.m_rNormal.topLeft(), QPoint(1800, -50));
}

class TFakeDialogFont : public IDialogFontForm
{
public:
    QString FontName() const override { return m_sName; }
    void SetFontName(const QString& AName) override { m_sName = AName; }
    int FontSize() const override { return m_nSize; }
    void SetFontSize(int ASize) override { m_nSize = ASize; }
    // Points to pixels, rounded by adding half of 72 before dividing: 8 pt at 96 gives 804 / 72 =
    // 11, and 12 pt gives 1188 / 72 = 16.
    int FontPixelHeight() const override { return (m_nSize * m_nPpi + 36) / 72; }
    int PixelsPerInch() const override { return m_nPpi; }
    void ScaleBy(int ANum, int ADen) override { m_aScales.emplace_back(ANum, ADen); }

    QString m_sName = "Sans";
    int m_nSize = 8;
    int m_nPpi = 96;
    std::vector<std::pair<int, int>> m_aScales;
};

TEST(DialogFont, NameAndScaledSizeFromTheTheme)
{
    TAppSettings s(false);
    TFakeDialogFont form;
    s.UpdateDialogFont(form); // the default without a desktop to ask: Sans Serif 8
    EXPECT_EQ(form.m_sName, "Sans Serif");
    EXPECT_EQ(form.m_nSize, 8);
    EXPECT_TRUE(form.m_aScales.empty());

    TAppThemeFonts fonts;
    fonts[TAppFontElementId::afeDialogs] = {"Serif", 12};
    s.SetFonts(fonts);
    s.UpdateDialogFont(form);
    EXPECT_EQ(form.m_sName, "Serif");
    EXPECT_EQ(form.m_nSize, 12);
    ASSERT_EQ(form.m_aScales.size(), 1u);
    // New height over old height. The old one has to be read before the size is set, or both would
    // be 16.
    EXPECT_EQ(form.m_aScales[0], std::make_pair(16, 11)); // 12 pt and 8 pt at 96 pixels per inch
}

TEST(WinState, CentredOnThePrimaryScreenOfARealGuiApplication)
{
    // Must come before the application object, whose constructor chooses the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication refers to argc and argv for its whole life, so they are declared before it.
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    TGuiScreenAreas screens;
    ASSERT_TRUE(screens.PrimaryWorkArea().has_value());
    EXPECT_EQ(*screens.PrimaryWorkArea(), area);
    EXPECT_EQ(*screens.WorkAreaOf(QRect(-5000, -5000, 10, 10)), area); // nearest monitor

    TAppSettings s(false);
    TFakeForm main;
    main.m_rPlacement.m_rNormal = QRect(0, 0, 200, 100);
    s.RestoreWinState(main, TSavePosWin::spwMain, &main);
    EXPECT_EQ(main.m_rPlacement.m_rNormal.x(), (area.x() * 2 + area.width()) / 2 - 100);
    EXPECT_EQ(main.m_rPlacement.m_rNormal.y(), (area.y() * 2 + area.height()) / 2 - 50);
}

} // namespace
