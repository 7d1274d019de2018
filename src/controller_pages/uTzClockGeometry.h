#pragma once

// Where the time-zone clock puts things on a face of a given size, apart from the widget that paints
// it: the angles of the interval's ends, the filled area of an interval, the ticks, the hand, the hour
// numbers, the two time texts and the time under a point. Minutes count from midnight; angles are
// screen degrees with 0 pointing right and growing clockwise (y downwards), so 270 is 12 o'clock.
// The face is one 24-hour circle or two 12-hour rings (inner ring before noon, outer ring after).

#include <QLine>
#include <QPainterPath>
#include <QPoint>
#include <QPolygon>
#include <QRect>

#include <vector>

struct TTzClockGeometry
{
    struct TTick
    {
        QLine m_oLine;
        bool m_fHour = false; // every fourth tick: black and longer
    };
    struct THourLabel
    {
        QRect m_oRect; // the number is centred in it
        int m_nHour = 0;
    };

    TTzClockGeometry(int AWidth, int AHeight);

    // The angle of a minute (AMinute may pass a day: the angle then passes 360 once).
    static double MinuteAngle(int AMinute, bool ATwoCircles);
    // With two circles: whether an interval's begin or end lies on the outer (afternoon) ring.
    static bool BeginOnOuter(int ABegin) { return ABegin >= 720; }
    static bool EndOnOuter(int AEnd) { return AEnd == 1440 || AEnd % 1440 > 720; }

    // The area filled for the interval of AMinutes minutes from minute ABegin (empty for none); a
    // length that brings the end back onto the begin's ray fills the whole disc (or ring band).
    QPainterPath IntervalPath(int ABegin, int AMinutes, bool ATwoCircles) const;
    std::vector<TTick> Ticks(bool ATwoCircles) const;
    // The hand pointing at the interval's end minute AEnd: a dart with a notch at the centre.
    QPolygon HandPolygon(int AEnd, bool ATwoCircles) const;
    std::vector<THourLabel> HourLabels(bool ATwoCircles) const;
    // The begin is written bottom-aligned above the centre, the last minute top-aligned below it.
    QRect BeginTextRect() const { return QRect(QPoint(0, 0), QPoint(W - 1, cy - 10 - 1)); }
    QRect EndTextRect() const { return QRect(QPoint(0, cy + 10), QPoint(W - 1, H - 1)); }

    // The minute of the day under APt, rounded up to the quarter hour; with two circles a point beyond
    // the inner ring (judged by the horizontal radius alone) reads the afternoon.
    int MinuteAtPt(QPoint APt, bool ATwoCircles) const;

    int W, H;
    int cx, cy;   // centre
    int Rx1, Ry1; // outer track radii
    int Rx2, Ry2; // inner track radii

private:
    // The wedge from the ray at angle AFrom clockwise over ASpan degrees, reaching past the face.
    QPainterPath Wedge(double AFrom, double ASpan) const;
    // The band between the ellipse inset by AInset and the one inset by AInset + 20, from angle A
    // clockwise to angle C; the whole band when both rays coincide.
    QPainterPath RingSector(double A, double C, int AInset) const;
    QPoint PointAt(double APhi, double ARx, double ARy) const;
};
