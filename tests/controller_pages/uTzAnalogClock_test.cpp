// The time-zone clock: the time under a point, the pixels it paints (read back from grab()) for one
// and two circles and a face that is not square, and the presses with each modifier, reported first to
// OnMouseDown and then acting (or not) on the interval.

#include "controller_pages/uTzAnalogClock.h"
#include "controller_pages/uTzClockGeometry.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QtMath>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Pixel checks compare with this colour for equality, so a sampled point has to lie well inside a
// filled area, not on its edge or under the hand.
const QColor kBlue(166, 202, 240);

// The point at radius AR in the direction of minute AMinute, on a square face.
QPoint AtMinute(const TTzClockGeometry& G, int AMinute, bool ATwo, double AR)
{
    // Degrees start at 3 o'clock and grow clockwise, because y runs downwards: minute 360 on one
    // circle gives 0 and lands at cx + AR, minute 0 gives 270 and lands at cy - AR.
    const double a = qDegreesToRadians(TTzClockGeometry::MinuteAngle(AMinute, ATwo));
    // Rounding to the nearest pixel matters close to an hour. Minute 1082 at radius 100 is 180.5
    // degrees, a y offset of -0.87; cut towards zero it would fall exactly on 18:00 and the case
    // just past the hour would test nothing.
    return QPoint(G.cx + int(std::lround(AR * std::cos(a))), G.cy + int(std::lround(AR * std::sin(a))));
}

// A round trip from direction to pixel and back to time. With two circles AR, not AMinute, decides
// the half of the day: minute 190 comes back as a morning time at radius 120 and as an afternoon
// time at 140.
int MinuteAt(const TTzClockGeometry& G, int AMinute, bool ATwo, double AR)
{
    return G.MinuteAtPt(AtMinute(G, AMinute, ATwo, AR), ATwo);
}

// Times are compared as text so that a failure reads as a time of day. 1440 would print as 24:00,
// so midnight has to arrive here as 0.
QString Hm(int AMinute)
{
    return QStringLiteral("%1:%2")
        .arg(AMinute / 60, 2, 10, QLatin1Char('0'))
        .arg(AMinute % 60, 2, 10, QLatin1Char('0'));
}

TEST(TzClockGeometry, TimeUnderAPointIsRoundedUpToTheQuarterOnItsRing)
{
    const TTzClockGeometry g(300, 300); // outer track radius 130, inner 110
    struct Case
    {
        const char* name;
        int nMinute; // the direction pressed
        bool fTwo;
        // Pixels from the centre; with two circles, 120 lies between the tracks (morning) and 140
        // beyond the outer one (afternoon).
        double r;
        // Minute of the day after rounding up. Each ring wraps onto its own start: 715 rounds to
        // 720, which is 0 on the inner ring and 12:00 on the outer.
        int nExpected;
    };
    const std::vector<Case> cases = {
        {"10:05 on one circle", 605, false, 100, 615},
        {"exactly on the hour", 18 * 60, false, 100, 18 * 60},
        {"just past the hour", 18 * 60 + 2, false, 100, 18 * 60 + 15},
        {"just before midnight wraps to 00:00", 1438, false, 100, 0},
        {"3 o'clock of the day face is 06:00", 360, false, 60, 360},
        {"inner ring, 03:10", 190, true, 120, 195},
        {"outer ring, 15:10", 190, true, 140, 15 * 60 + 15},
        {"just before the top of the inner ring", 715, true, 120, 0},
        {"just before the top of the outer ring", 715, true, 140, 12 * 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hm(MinuteAt(g, c.nMinute, c.fTwo, c.r)), Hm(c.nExpected));
    }
}

TEST(TzClockGeometry, EndsAndRingsOfAnInterval)
{
    // One circle turns 0.25 degrees a minute from the top at 270, two circles 0.5: 780 is 60
    // minutes past noon, so 30 degrees past the top, 300.
    EXPECT_EQ(TTzClockGeometry::MinuteAngle(0, false), 270);
    EXPECT_EQ(TTzClockGeometry::MinuteAngle(360, false), 0);
    EXPECT_EQ(TTzClockGeometry::MinuteAngle(1440 + 360, false), 360) << "an end past a day keeps its turn";
    EXPECT_EQ(TTzClockGeometry::MinuteAngle(780, true), 300);
    // Noon belongs to different rings for the two ends: an interval beginning at 720 starts on the
    // outer ring, while one ending at 720 closes the inner one. In the same way an end at 1440
    // closes the outer ring, and 1500, 01:00 of the next day, is on the inner ring again.
    EXPECT_FALSE(TTzClockGeometry::BeginOnOuter(719));
    EXPECT_TRUE(TTzClockGeometry::BeginOnOuter(720));
    EXPECT_TRUE(TTzClockGeometry::EndOnOuter(1440));
    EXPECT_FALSE(TTzClockGeometry::EndOnOuter(720));
    EXPECT_TRUE(TTzClockGeometry::EndOnOuter(721));
    EXPECT_FALSE(TTzClockGeometry::EndOnOuter(1440 + 60));
    const TTzClockGeometry g(300, 300);
    EXPECT_TRUE(g.IntervalPath(600, 0, false).isEmpty());
    // A quarter of the day face: the filled area is about a quarter of the disc.
    const QRectF r = g.IntervalPath(360, 360, false).boundingRect();
    // 06:00 points right and 12:00 points down, so the sector runs from the centre (150, 150) to
    // the right and bottom edges; a sector in another quadrant would shift a side by 150.
    EXPECT_NEAR(r.left(), 150, 1);
    EXPECT_NEAR(r.top(), 150, 1);
    EXPECT_NEAR(r.right(), 300, 1);
    EXPECT_NEAR(r.bottom(), 300, 1);
}

// Drives a real clock widget with synthetic mouse events. Both callbacks write into one list, so a
// test checks their order as well as their content.
class TzAnalogClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oClock.resize(300, 300);
        m_oClock.SetBeginTime(46000); // a date with no time of day
        // The text holds the begin and the length in minutes, as in "change 10:15+0", read from
        // the clock at the moment of the call.
        m_oClock.OnTimeChange = [this](TTzAnalogClock*) {
            m_aEvents.push_back(QStringLiteral("change %1+%2").arg(Hm(Begin())).arg(m_oClock.Minutes()));
        };
        m_oClock.OnMouseDown = [this](TTzAnalogClock*, const TTzAnalogClock::TMouse& M) {
            m_aEvents.push_back(QStringLiteral("down %1%2")
                                    .arg(int(M.m_nButton))
                                    .arg(M.m_fDouble ? QStringLiteral(" double") : QString()));
        };
    }
    int Begin() const
    {
        int64_t d = 0, ms = 0;
        SplitDateTime(m_oClock.BeginTime(), d, ms);
        return int(ms / 60000);
    }
    // Built anew on each call, so it follows a resize made inside a test.
    TTzClockGeometry Geometry() const { return TTzClockGeometry(m_oClock.width(), m_oClock.height()); }
    void Send(QEvent::Type AType, QPoint APos, Qt::MouseButton AButton, Qt::KeyboardModifiers AMods = {})
    {
        // Qt reports the buttons still down after the event, so a release carries none. For a
        // move, AButton stands for the button held during a drag, and NoButton makes it a free
        // move.
        const Qt::MouseButtons held =
            AType == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(AButton);
        QMouseEvent e(AType, APos, m_oClock.mapToGlobal(APos), AButton, held, AMods);
        // sendEvent runs the handlers before it returns, so results can be checked at once and the
        // event may live on the stack.
        QCoreApplication::sendEvent(&m_oClock, &e);
    }
    // Sends the press alone; a test that wants the button up again has to send the release itself.
    void Press(int AMinute, double AR, Qt::KeyboardModifiers AMods = {}, Qt::MouseButton AButton = Qt::LeftButton)
    {
        Send(QEvent::MouseButtonPress, AtMinute(Geometry(), AMinute, m_oClock.TwoCircles(), AR), AButton, AMods);
    }
    QColor Pixel(QPoint APt) { return m_oClock.grab().toImage().pixelColor(APt); }
    // grab() renders the widget without showing it. Image and widget coordinates agree at a device
    // pixel ratio of 1. Take one shot for many samples, and a new one after a change.
    QImage Shot() { return m_oClock.grab().toImage(); }

    TTzAnalogClock m_oClock;
    QStringList m_aEvents;
};

TEST_F(TzAnalogClock, TwoCirclesFromElevenForTwoHoursSplitsAtTheTop)
{
    m_oClock.SetTwoCircles(true);
    // The divisor must be floating point; 11 / 24 in integers would be 0 and set midnight.
    m_oClock.SetBeginTime(46000 + 11 / 24.0);
    m_oClock.SetMinutes(120);
    const QImage shot = Shot();
    const TTzClockGeometry g = Geometry();
    const auto at = [&](int AMinute, double AR) { return shot.pixelColor(AtMinute(g, AMinute, true, AR)); };
    EXPECT_EQ(at(690, 120), kBlue) << "inner ring between 11 and the top";
    EXPECT_EQ(at(630, 120), Qt::white) << "inner ring before 11";
    EXPECT_EQ(at(30, 120), Qt::white) << "inner ring past the top";
    EXPECT_EQ(at(750, 140), kBlue) << "outer ring between the top and 13";
    EXPECT_EQ(at(810, 140), Qt::white) << "outer ring past 13";
    // 1410 has the same direction as 690, which is blue on the inner ring, so this catches a fill
    // that spills over both rings.
    EXPECT_EQ(at(1410, 140), Qt::white) << "outer ring before the top";
    // The hand shows the end of the interval, 660 + 120 = 780; the next check makes sure it is not
    // at the begin.
    EXPECT_EQ(at(780, 75), QColor(Qt::red)) << "the hand points at 13:00";
    EXPECT_NE(at(660, 75), QColor(Qt::red));
}

TEST_F(TzAnalogClock, AWholeDayFillsTheDiscOrBothRings)
{
    m_oClock.SetMinutes(1440);
    QImage shot = Shot();
    TTzClockGeometry g = Geometry();
    // Samples at half past each hour stay clear of the hand, which points at the top for a whole
    // day from midnight.
    for (int m = 30; m < 1440; m += 60) {
        SCOPED_TRACE(m);
        EXPECT_EQ(shot.pixelColor(AtMinute(g, m, false, 100)), kBlue);
    }
    m_oClock.SetTwoCircles(true);
    shot = Shot();
    for (int m = 15; m < 720; m += 30) {
        SCOPED_TRACE(m);
        EXPECT_EQ(shot.pixelColor(AtMinute(g, m, true, 120)), kBlue);
        EXPECT_EQ(shot.pixelColor(AtMinute(g, m, true, 140)), kBlue);
    }
    EXPECT_EQ(shot.pixelColor(AtMinute(g, 15, true, 90)), Qt::white) << "inside the rings stays white";
}

TEST_F(TzAnalogClock, AnEmptyIntervalFillsNothingAndTheHandPointsAtTheBegin)
{
    m_oClock.SetBeginTime(46000 + 0.25); // 06:00
    const QImage shot = Shot();
    const TTzClockGeometry g = Geometry();
    for (int m = 30; m < 1440; m += 60)
        EXPECT_NE(shot.pixelColor(AtMinute(g, m, false, 100)), kBlue) << m;
    EXPECT_EQ(shot.pixelColor(AtMinute(g, 360, false, 75)), QColor(Qt::red));
    // A single minute is a sliver, not a whole disc.
    m_oClock.SetMinutes(1);
    // One minute spans a quarter of a degree at 06:00; the sample at 12:00 is a quarter turn away.
    EXPECT_EQ(Pixel(AtMinute(g, 720, false, 100)), Qt::white);
}

TEST_F(TzAnalogClock, AFaceThatIsNotSquareIsAnEllipseAndItsRingsAreJudgedHorizontally)
{
    m_oClock.resize(300, 200); // radii: outer track 130 x 80, inner 110 x 60
    m_oClock.SetMinutes(1440);
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixelColor(30, 100), kBlue) << "wider than a circle would be";
    EXPECT_EQ(shot.pixelColor(270, 100), kBlue);
    // From the centre this point is 100 across and 82 up: a distance of 129, within a circle of
    // radius 150, but 0.44 + 0.67 exceeds 1 for the ellipse of 150 x 100.
    EXPECT_NE(shot.pixelColor(250, 18), kBlue) << "outside the ellipse, inside a circle as wide";
    EXPECT_NE(shot.pixelColor(12, 12), kBlue) << "a corner lies outside the ellipse";
    EXPECT_NE(shot.pixelColor(12, 12), Qt::white);
    m_oClock.SetTwoCircles(true);
    const TTzClockGeometry g = Geometry();
    // 95 pixels above the centre lies outside the vertical track radii, inside the horizontal one.
    EXPECT_EQ(g.MinuteAtPt(QPoint(150, 100 - 95), true), 0);
    // 135 exceeds the horizontal track radius of 130, hence the outer ring, although the point
    // lies above the widget.
    EXPECT_EQ(g.MinuteAtPt(QPoint(150, 100 - 135), true), 12 * 60);
    EXPECT_EQ(g.MinuteAtPt(QPoint(150 + 120, 100), true), 3 * 60);
    EXPECT_EQ(g.MinuteAtPt(QPoint(150 + 140, 100), true), 15 * 60);
}

TEST_F(TzAnalogClock, PressesAndADragSetTheInterval)
{
    // A plain press sets the begin at the quarter hour and empties the interval; the drag sets the end.
    Press(605, 100);
    EXPECT_EQ(m_aEvents, QStringList({QStringLiteral("down 1"), QStringLiteral("change 10:15+0")}));
    EXPECT_EQ(int(m_oClock.BeginTime()), 46000) << "the date stays";
    Send(QEvent::MouseMove, AtMinute(Geometry(), 12 * 60, false, 100), Qt::LeftButton);
    // From 10:15 to 12:00 is 720 - 615 = 105; the next move, to 12:02, rounds up to 12:15 and
    // gives 120.
    EXPECT_EQ(m_oClock.Minutes(), 105);
    Send(QEvent::MouseMove, AtMinute(Geometry(), 12 * 60 + 2, false, 100), Qt::LeftButton);
    EXPECT_EQ(m_oClock.Minutes(), 120);
    Send(QEvent::MouseMove, AtMinute(Geometry(), 12 * 60 + 5, false, 100), Qt::LeftButton);
    // The four are the press, the change to an empty interval and the two moved ends; 12:05 rounds
    // to 12:15 again.
    EXPECT_EQ(m_aEvents.size(), 4) << "an end that does not move is not reported";
    Send(QEvent::MouseButtonRelease, AtMinute(Geometry(), 12 * 60, false, 100), Qt::LeftButton);
    Send(QEvent::MouseMove, AtMinute(Geometry(), 18 * 60, false, 100), Qt::NoButton);
    EXPECT_EQ(m_oClock.Minutes(), 120) << "after the release a move changes nothing";

    // Shift sets the end; before the begin it wraps past midnight.
    m_aEvents.clear();
    Press(8 * 60, 100, Qt::ShiftModifier);
    // 480 - 615 is negative, so a day is added: 1305.
    EXPECT_EQ(m_aEvents, QStringList({QStringLiteral("down 1"), QStringLiteral("change 10:15+1305")}));
    Send(QEvent::MouseButtonRelease, {}, Qt::LeftButton);
    // Ctrl moves the begin and keeps the end (08:00 of the next day).
    m_aEvents.clear();
    Press(22 * 60, 100, Qt::ControlModifier);
    // The end stays at 08:00, now past midnight: 480 - 1320 + 1440 = 600.
    EXPECT_EQ(m_aEvents, QStringList({QStringLiteral("down 1"), QStringLiteral("change 22:00+600")}));
    Send(QEvent::MouseButtonRelease, {}, Qt::LeftButton);
    Send(QEvent::MouseMove, AtMinute(Geometry(), 3 * 60, false, 100), Qt::NoButton);
    EXPECT_EQ(m_oClock.Minutes(), 600) << "Ctrl starts no drag";
    // Ctrl again before the old end: the end stays at 08:00.
    m_aEvents.clear();
    Press(3 * 60, 100, Qt::ControlModifier);
    EXPECT_EQ(m_aEvents, QStringList({QStringLiteral("down 1"), QStringLiteral("change 03:00+300")}));
}

TEST_F(TzAnalogClock, OtherPressesAreOnlyReported)
{
    m_oClock.SetBeginTime(46000 + 0.5);
    m_oClock.SetMinutes(60);
    m_oClock.SetTwoCircles(true);
    EXPECT_TRUE(m_aEvents.isEmpty()) << "the setters report nothing";
    Press(300, 100, {}, Qt::RightButton);
    Press(300, 100, {}, Qt::MiddleButton);
    Press(300, 100, Qt::AltModifier);
    Press(300, 100, Qt::ControlModifier | Qt::ShiftModifier);
    Send(QEvent::MouseButtonDblClick, AtMinute(Geometry(), 300, true, 100), Qt::LeftButton);
    // Qt numbers the buttons 1 left, 2 right, 4 middle. The list must match as a whole, so a
    // "change" from one of these presses would fail here.
    EXPECT_EQ(m_aEvents, QStringList({QStringLiteral("down 2"), QStringLiteral("down 4"), QStringLiteral("down 1"),
                                      QStringLiteral("down 1"), QStringLiteral("down 1 double")}));
    EXPECT_EQ(Begin(), 12 * 60);
    EXPECT_EQ(m_oClock.Minutes(), 60);
}

} // namespace
