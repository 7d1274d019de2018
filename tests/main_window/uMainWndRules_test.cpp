// The main window's rules without a screen: tray, popup placement and timing, status text, menu captions.

#include "main_window/uMainMenuBar.h"
#include "main_window/uMainWndRules.h"
#include "main_window/uPopupMsg.h"

#include "app/uApp.h"
#include "platform/uTick.h"

#include <gtest/gtest.h>

TEST(MainWndRules, TrayRuleNeverHidesTheWindowWithoutATray)
{
    struct TCase
    {
        bool fMinimize, fAlways, fMinimized, fBalloon, fTray;
        bool fIcon, fWindow;
    };
    const TCase aCases[] = {
        {false, false, false, false, true, false, true},
        {true, false, false, false, true, false, true},  // not minimised: no icon
        {true, false, true, false, true, true, false},   // minimised to the tray
        {true, true, true, false, true, true, true},     // icon always: the window stays
        {false, true, false, false, true, true, true},
        {false, false, false, true, true, true, true},   // a balloon shows the icon
        {true, false, true, false, false, false, true},  // no tray: nothing hides
        {false, true, false, true, false, false, true},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.fMinimize << c.fAlways << c.fMinimized << c.fBalloon << c.fTray);
        const TTrayState r = TrayRule(c.fMinimize, c.fAlways, c.fMinimized, c.fBalloon, c.fTray);
        EXPECT_EQ(r.m_fIconVisible, c.fIcon);
        EXPECT_EQ(r.m_fWindowVisible, c.fWindow);
    }
}

TEST(MainWndRules, PopupsFillAColumnFromTheCornerThenTheNextInwards)
{
    const QRect rArea(0, 0, 1000, 500); // right edge 1000, bottom 500
    const QSize size(320, 80);
    // Bottom right: 2 pixels from the right and bottom edges, the next one directly above.
    EXPECT_EQ(PopupMsgRect(0, size, rArea, TPopupPlacement::ppBottomRight), QRect(678, 418, 320, 80));
    EXPECT_EQ(PopupMsgRect(1, size, rArea, TPopupPlacement::ppBottomRight), QRect(678, 336, 320, 80));
    // (500 - 2) / 82 = 6 rows; slot 6 starts the second column.
    EXPECT_EQ(PopupMsgRect(6, size, rArea, TPopupPlacement::ppBottomRight), QRect(356, 418, 320, 80));
    EXPECT_EQ(PopupMsgRect(0, size, rArea.translated(100, 50), TPopupPlacement::ppTopLeft), QRect(102, 52, 320, 80));
    EXPECT_EQ(PopupMsgRect(1, size, rArea, TPopupPlacement::ppTopRight), QRect(678, 84, 320, 80));
    EXPECT_EQ(PopupMsgRect(1, size, rArea, TPopupPlacement::ppBottomLeft), QRect(2, 336, 320, 80));
    // Larger than the work area: one row and one column, every slot at the corner.
    EXPECT_EQ(PopupMsgRect(3, QSize(2000, 900), rArea, TPopupPlacement::ppTopLeft), QRect(2, 2, 2000, 900));
}

TEST(MainWndRules, PopupStaysUntilTheUserIsActiveThenForTheTimeoutThenFades)
{
    TPopupMsgTiming t(7);
    t.Start();
    EXPECT_EQ(t.Step(5000).m_nIntervalMs, TPopupMsgTiming::kWaitUserMs) << "the user is away";
    EXPECT_EQ(t.Step(1000).m_nIntervalMs, TPopupMsgTiming::kWaitUserMs);
    EXPECT_FALSE(t.AlphaBlend());
    EXPECT_EQ(t.Step(999).m_nIntervalMs, 7000);
    EXPECT_EQ(t.Mode(), TPopupMsgTiming::TMode::pmmWaitTimeout);
    EXPECT_EQ(t.Step(0).m_nIntervalMs, 100);
    EXPECT_TRUE(t.AlphaBlend());
    EXPECT_EQ(t.Alpha(), 250);
    int nSteps = 0;
    TPopupMsgTiming::TStep s;
    do {
        s = t.Step(0);
        ++nSteps;
    } while (!s.m_fClose && nSteps < 1000);
    EXPECT_TRUE(s.m_fClose);
    EXPECT_EQ(nSteps, 45) << "44 fading steps of 4, then the close";
    EXPECT_EQ(t.Alpha(), 74);

    // The mouse over it holds it opaque; leaving starts the timeout anew.
    TPopupMsgTiming h(3);
    h.Start();
    h.Step(0);
    h.Step(0);
    h.MouseEnter();
    EXPECT_FALSE(h.AlphaBlend());
    EXPECT_FALSE(h.Running());
    EXPECT_EQ(h.MouseLeave(), 3000);
    EXPECT_EQ(h.Mode(), TPopupMsgTiming::TMode::pmmWaitTimeout);

    // Without a timeout it never fades.
    TPopupMsgTiming n(TPopupMsgTiming::kNoTimeout);
    n.Start();
    EXPECT_EQ(n.Step(0).m_nIntervalMs, 0);
    EXPECT_FALSE(n.Running());
    n.MouseEnter();
    EXPECT_EQ(n.MouseLeave(), 0);
}

TEST(MainWndRules, StatusTextShowsMessagesForTheirTimeThenCommandsThenReady)
{
    TApp app;
    const uint32_t t0 = GetTickCount();
    // Nothing running: "Ready", written once.
    TStatusTextChoice r = ChooseStatusText(app, t0, TStatusBarMode::sbmUndef, nullptr);
    EXPECT_EQ(r.m_nMode, TStatusBarMode::sbmReady);
    EXPECT_EQ(r.m_sText, QStringLiteral("Ready"));
    EXPECT_TRUE(r.m_fWrite);
    EXPECT_FALSE(r.m_fTimer);
    EXPECT_FALSE(ChooseStatusText(app, t0, TStatusBarMode::sbmReady, nullptr).m_fWrite);

    struct TCase
    {
        TLogMsgType nType;
        uint32_t nShowMs;
    };
    for (const TCase& c : {TCase{TLogMsgType::lmError, 5000}, TCase{TLogMsgType::lmWarning, 4000},
                           TCase{TLogMsgType::lmInfo, 3000}}) {
        app.ClearAppMsgs();
        app.AddAppMsg(c.nType, QStringLiteral("Device Search"), QStringLiteral("Found converter port (/dev/ttyUSB0)"));
        const uint32_t tAdded = app.m_nAppMsgTick;
        r = ChooseStatusText(app, tAdded + c.nShowMs - 1, TStatusBarMode::sbmReady, nullptr);
        EXPECT_EQ(r.m_nMode, TStatusBarMode::sbmAppMsg);
        EXPECT_EQ(r.m_sText, QStringLiteral("Device Search: Found converter port (/dev/ttyUSB0)"));
        EXPECT_TRUE(r.m_fTimer);
        EXPECT_FALSE(AppMsgShowTimeOver(app, tAdded + c.nShowMs - 1));
        EXPECT_TRUE(AppMsgShowTimeOver(app, tAdded + c.nShowMs));
    }
    // A page's status once the message's time is over; no progress for a total of 0.
    const TDocStatusInfo doc{QStringLiteral("Reading events"), 5, 0};
    r = ChooseStatusText(app, app.m_nAppMsgTick + 3000, TStatusBarMode::sbmAppMsg, &doc);
    EXPECT_EQ(r.m_nMode, TStatusBarMode::sbmDocStatus);
    EXPECT_EQ(r.m_sText, QStringLiteral("Reading events"));
    EXPECT_LT(r.m_nProgress, 0.0f);
    EXPECT_FLOAT_EQ(ProgressFraction(50, 200), 0.25f);
}

TEST(MainWndRules, MenuCaptionsAndAccelerators)
{
    EXPECT_EQ(StripHotkey(QStringLiteral("E&xit")), QStringLiteral("Exit"));
    EXPECT_EQ(StripHotkey(QStringLiteral("Save && &Close")), QStringLiteral("Save & Close"));
    EXPECT_EQ(CaptionAccel(QStringLiteral("E&xit")), QChar('X'));
    EXPECT_EQ(CaptionAccel(QStringLiteral("Save && Close")), QChar());
    EXPECT_EQ(CaptionAccel(QStringLiteral("Trailing&")), QChar());
}
