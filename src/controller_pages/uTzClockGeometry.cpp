/*
 * Maps minutes of the day to shapes on an elliptical clock face, and a point on the face back to a
 * minute. Interval areas and the hand take their direction from MinuteAngle, while ticks, labels
 * and the hit test measure clockwise from 12 o'clock, which is why those use sine for x and cosine
 * for y. Filled areas are an ellipse or a ring band cut by a wedge from the centre. The
 * constructor sets the sizes and the methods only read them, so calls need no order.
 */
#include "controller_pages/uTzClockGeometry.h"

#include <QtMath>

#include <cmath>

namespace {

double Rad(double ADeg)
{
    return qDegreesToRadians(ADeg);
}

// The clockwise span from angle A to angle C in [0, 360).
double ClockwiseSpan(double A, double C)
{
    // fmod keeps the sign of C - A, so a span across the 0 ray comes out negative and needs a turn
    // added: from 270 to 30 gives -240, then 120.
    const double r = std::fmod(C - A, 360.0);
    return r < 0 ? r + 360.0 : r;
}

} // namespace

// The halves are integer divisions, so an odd size puts the centre half a pixel low. The track
// radii match the ring edges RingSector draws: with a width of 200, Rx1 is 80 (inset 20) and Rx2
// is 60 (inset 40).
TTzClockGeometry::TTzClockGeometry(int AWidth, int AHeight)
    : W(AWidth), H(AHeight), cx(AWidth / 2), cy(AHeight / 2), Rx1(AWidth / 2 - 20), Ry1(AHeight / 2 - 20),
      Rx2(AWidth / 2 - 40), Ry2(AHeight / 2 - 40)
{
}

double TTzClockGeometry::MinuteAngle(int AMinute, bool ATwoCircles)
{
    // A 12-hour ring turns half a degree a minute, the 24-hour circle a quarter. Minute 0 gives
    // -90, returned as 270. Large minutes are not reduced: 1440 on two circles gives 630, which
    // ClockwiseSpan and the sines and cosines take as 270.
    const double a = ATwoCircles ? AMinute / 2.0 - 90 : AMinute / 4.0 - 90;
    return a < 0 ? a + 360 : a;
}

QPainterPath TTzClockGeometry::Wedge(double AFrom, double ASpan) const
{
    // A fan of short chords far outside the face: the face's ellipse cut by it keeps its own outline.
    const double r = 2.0 * (W + H);
    QPolygonF fan;
    fan << QPointF(cx, cy);
    // Each chord covers at most one degree, so it stays far outside the face; the minimum of one
    // keeps the division by nSteps valid.
    const int nSteps = std::max(1, int(std::ceil(ASpan)));
    for (int i = 0; i <= nSteps; ++i) {
        const double a = Rad(AFrom + ASpan * i / nSteps);
        fan << QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    fan << QPointF(cx, cy);
    QPainterPath path;
    path.addPolygon(fan);
    return path;
}

QPainterPath TTzClockGeometry::RingSector(double A, double C, int AInset) const
{
    QPainterPath outer, inner;
    outer.addEllipse(QRectF(AInset, AInset, W - 2 * AInset, H - 2 * AInset));
    inner.addEllipse(QRectF(AInset + 20, AInset + 20, W - 2 * (AInset + 20), H - 2 * (AInset + 20)));
    const QPainterPath band = outer.subtracted(inner);
    const double span = ClockwiseSpan(A, C);
    // Coinciding rays mean a full turn here, not nothing, because IntervalPath has already
    // returned for empty intervals.
    return span == 0 ? band : band.intersected(Wedge(A, span));
}

QPainterPath TTzClockGeometry::IntervalPath(int ABegin, int AMinutes, bool ATwoCircles) const
{
    if (AMinutes <= 0)
        return {};
    const int nEnd = ABegin + AMinutes;
    const double b = MinuteAngle(ABegin, ATwoCircles);
    const double e = MinuteAngle(nEnd, ATwoCircles);
    if (!ATwoCircles) {
        QPainterPath face;
        face.addEllipse(QRectF(0, 0, W, H));
        // From 8:00 to 18:00 the rays are 30 and 180, a span of 150. A length of 1440 gives a span
        // of 0 and fills the face.
        const double span = ClockwiseSpan(b, e);
        return span == 0 ? face : face.intersected(Wedge(b, span));
    }
    // Noon and midnight belong to different rings as begin and as end: 720 begins on the outer
    // ring but ends on the inner one, so 8:00 to 12:00 stays on one ring. From 10:00 to 14:00 the
    // insets differ, and the parts are 210 to 270 inside and 270 to 330 outside.
    const int nBeginInset = BeginOnOuter(ABegin) ? 0 : 20;
    const int nEndInset = EndOnOuter(nEnd) ? 0 : 20;
    if (nBeginInset == nEndInset)
        return RingSector(b, e, nBeginInset);
    // Split at 12 o'clock, where the interval changes rings.
    return RingSector(b, 270, nBeginInset).united(RingSector(270, e, nEndInset));
}

std::vector<TTzClockGeometry::TTick> TTzClockGeometry::Ticks(bool ATwoCircles) const
{
    std::vector<TTick> ticks;
    // Either way a tick is a quarter hour, and count times step must stay 360.
    const int nCount = ATwoCircles ? 48 : 96;
    const double step = ATwoCircles ? 7.5 : 3.75;
    const auto add = [&](double APhi, int ARx, int ARy, bool AHour) {
        const int L = AHour ? 2 : 1;
        const double s = std::sin(Rad(APhi)), c = std::cos(Rad(APhi));
        // Truncating the offset, not the coordinate, rounds towards the centre on every side, so
        // opposite ticks mirror each other.
        const QPoint p1(cx + int(std::trunc((ARx + L) * s)), cy - int(std::trunc((ARy + L) * c)));
        const QPoint p2(cx + int(std::trunc((ARx - L) * s)), cy - int(std::trunc((ARy - L) * c)));
        ticks.push_back({QLine(p1, p2), AHour});
    };
    for (int i = 0; i < nCount; ++i) {
        const bool fHour = i % 4 == 0;
        add(step * i, Rx1, Ry1, fHour);
        if (ATwoCircles)
            add(step * i, Rx2, Ry2, fHour);
    }
    return ticks;
}

QPolygon TTzClockGeometry::HandPolygon(int AEnd, bool ATwoCircles) const
{
    const double E = MinuteAngle(AEnd, ATwoCircles);
    // Integer division: a width of 260 gives 5, and below 50 the two back corners fall onto the
    // centre.
    const double w = W / 50;
    const bool fOuter = !ATwoCircles || EndOnOuter(AEnd);
    const int Rx = fOuter ? Rx1 : Rx2, Ry = fOuter ? Ry1 : Ry2;
    const double cE = std::cos(Rad(E)), sE = std::sin(Rad(E));
    const double cN = std::cos(Rad(E - 90)), sN = std::sin(Rad(E - 90));
    QPolygon hand;
    // The point order makes the notch: back corner, centre, other back corner, tip. For a 200 wide
    // single circle and minute 360, the corners lie 4 left of the centre and 4 below or above it,
    // the tip 80 to the right.
    hand << QPoint(int(std::lround(cx - w * cE - w * cN)), int(std::lround(cy - w * sE - w * sN))) << QPoint(cx, cy)
         << QPoint(int(std::lround(cx - w * cE + w * cN)), int(std::lround(cy - w * sE + w * sN)))
         << QPoint(int(std::trunc(cx + Rx * cE)), int(std::trunc(cy + Ry * sE)));
    return hand;
}

QPoint TTzClockGeometry::PointAt(double APhi, double ARx, double ARy) const
{
    return QPoint(cx + int(std::trunc(ARx * std::sin(Rad(APhi)))), cy - int(std::trunc(ARy * std::cos(Rad(APhi)))));
}

std::vector<TTzClockGeometry::THourLabel> TTzClockGeometry::HourLabels(bool ATwoCircles) const
{
    std::vector<THourLabel> labels;
    const auto add = [&](double APhi, double ARxA, double ARyA, double ARxB, double ARyB, int AHour) {
        QPoint a = PointAt(APhi, ARxA, ARyA), b = PointAt(APhi, ARxB, ARyB);
        // The two points on one ray are opposite corners of the label's box. On a vertical or
        // horizontal ray they share a coordinate, so the box is widened by 10 each way to leave
        // room for the number.
        if (a.x() == b.x()) {
            a.rx() -= 10;
            b.rx() += 10;
        }
        if (a.y() == b.y()) {
            a.ry() -= 10;
            b.ry() += 10;
        }
        labels.push_back({QRect(a, b).normalized(), AHour});
    };
    if (ATwoCircles) {
        for (int i = 0; i < 12; ++i) {
            add(30.0 * i, cx, cy, Rx1, Ry1, i + 12);
            add(30.0 * i, Rx1, Ry1, Rx2, Ry2, i);
        }
    } else {
        for (int i = 0; i < 24; ++i)
            add(15.0 * i, cx, cy, Rx1, Ry1, i);
    }
    return labels;
}

int TTzClockGeometry::MinuteAtPt(QPoint APt, bool ATwoCircles) const
{
    const int dx = cx - APt.x(), dy = cy - APt.y();
    double raw;
    // Avoids dividing by zero straight above or below the centre; the centre itself counts as
    // above and so reads angle 0.
    if (dx == 0)
        raw = dy < 0 ? 270 : 90;
    else
        raw = qRadiansToDegrees(std::atan(double(dy) / dx)) + (dx < 0 ? 180 : 0);
    double alpha = raw - 90;
    if (alpha < 0)
        alpha += 360;
    int nHour, q;
    if (ATwoCircles) {
        nHour = int(alpha / 30);
        // Two minutes per degree, cut to whole minutes and then rounded up to a quarter: angle 100
        // is hour 3 and minute 20, which becomes 3:30.
        q = (int(alpha * 2) % 60 + 14) / 15 * 15;
        if (q == 60) {
            q = 0;
            nHour = (nHour + 1) % 12;
        }
        if (int(std::sqrt(double(dx) * dx + double(dy) * dy)) > W / 2 - 20)
            nHour += 12;
    } else {
        nHour = int(alpha / 15);
        // Four minutes per degree: angle 100 is 6:40 and becomes 6:45. Minutes 46 to 59 give 60
        // and carry into the next hour, from 23 to 0.
        q = (int(alpha * 4) % 60 + 14) / 15 * 15;
        if (q == 60) {
            q = 0;
            nHour = (nHour + 1) % 24;
        }
    }
    return nHour * 60 + q;
}
