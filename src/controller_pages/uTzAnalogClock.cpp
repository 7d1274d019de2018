/*
 * Draws one interval on a clock face and turns mouse presses and drags into a new begin or length.
 * The state is FBeginTime with FMinutes, and the end is derived from them, so moving the begin
 * alone would move the end too. Painting and hit testing each build a TTzClockGeometry from the
 * current size and ring mode, which keeps a point under the mouse in line with what is drawn.
 * Mouse changes store the values, request a repaint and then call OnTimeChange, so the handler
 * reads the finished interval.
 */
#include "controller_pages/uTzAnalogClock.h"

#include "controller_pages/uTzClockGeometry.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kClockDayMinutes = 1440;

// 0xF0CAA6 in the blue-green-red order of colour values: a pale blue.
const QColor kIntervalColor(166, 202, 240);

// Wraps into one day, as callers pass ends beyond midnight: 1800 prints as 06:00.
QString MinuteText(int AMinute)
{
    const int m = (AMinute % kClockDayMinutes + kClockDayMinutes) % kClockDayMinutes;
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// A font sized in pixels reports a point size of -1, so it grows in pixels instead; 8 points are
// about 11 pixels at 96 dpi.
QFont LargerBy8Points(QFont AFont)
{
    if (AFont.pointSizeF() > 0)
        AFont.setPointSizeF(AFont.pointSizeF() + 8);
    else
        AFont.setPixelSize(AFont.pixelSize() + 11);
    return AFont;
}

} // namespace

TTzAnalogClock::TTzAnalogClock(QWidget* AParent) : QWidget(AParent)
{
    // Qt then no longer clears the background, so paintEvent has to fill the whole rectangle
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(105, 105);
}

void TTzAnalogClock::SetBeginTime(TDateTime Value)
{
    if (FBeginTime == Value)
        return;
    FBeginTime = Value;
    update();
}

void TTzAnalogClock::SetMinutes(int32_t Value)
{
    if (FMinutes == Value)
        return;
    FMinutes = Value;
    update();
}

void TTzAnalogClock::SetTwoCircles(bool Value)
{
    if (FTwoCircles == Value)
        return;
    FTwoCircles = Value;
    update();
}

int TTzAnalogClock::BeginMinute() const
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(FBeginTime, nDays, nMSecs);
    return int(nMSecs / 60000);
}

// The division must be in floating point to give a fraction of a day: minute 360 becomes 0.25.
TDateTime TTzAnalogClock::TimeAtPt(QPoint APt) const
{
    return TTzClockGeometry(width(), height()).MinuteAtPt(APt, FTwoCircles) / double(kClockDayMinutes);
}

void TTzAnalogClock::paintEvent(QPaintEvent*)
{
    const TTzClockGeometry g(width(), height());
    const int nBegin = BeginMinute();
    // Not wrapped: 22:00 with 480 minutes ends at 1800.
    const int nEnd = nBegin + FMinutes;
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // A one-pixel pen is centred on the outline, so the half-pixel inset keeps the line within the
    // face's width and height.
    p.drawEllipse(QRectF(0.5, 0.5, g.W - 1, g.H - 1));
    if (FMinutes > 0)
        p.fillPath(g.IntervalPath(nBegin, FMinutes, FTwoCircles), kIntervalColor);

    for (const TTzClockGeometry::TTick& t : g.Ticks(FTwoCircles)) {
        p.setPen(t.m_fHour ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
        p.drawLine(t.m_oLine);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawPolygon(g.HandPolygon(nEnd, FTwoCircles));

    p.setBrush(Qt::NoBrush);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    for (const TTzClockGeometry::THourLabel& l : g.HourLabels(FTwoCircles))
        p.drawText(l.m_oRect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, QString::number(l.m_nHour));
    p.setFont(LargerBy8Points(font()));
    const int nFlags = Qt::AlignHCenter | Qt::TextSingleLine | Qt::TextDontClip;
    p.drawText(g.BeginTextRect(), nFlags | Qt::AlignBottom, MinuteText(nBegin));
    // Shows the last minute covered, not the one after it: begin 540 with 541 minutes prints
    // 18:00.
    p.drawText(g.EndTextRect(), nFlags | Qt::AlignTop, MinuteText(nEnd - 1));
}

void TTzAnalogClock::mousePressEvent(QMouseEvent* AEvent)
{
    const QPoint pt = AEvent->position().toPoint();
    if (OnMouseDown)
        OnMouseDown(this, {AEvent->button(), AEvent->modifiers(), pt, false});
    // A left press while another button is held is reported above but changes nothing.
    if (AEvent->button() != Qt::LeftButton || AEvent->buttons() != Qt::LeftButton)
        return;
    // The keypad flag is masked out because the modifiers are compared exactly; Ctrl and Shift
    // together match no branch.
    const Qt::KeyboardModifiers nMods = AEvent->modifiers() & ~Qt::KeypadModifier;
    const int nAt = TTzClockGeometry(width(), height()).MinuteAtPt(pt, FTwoCircles);
    if (nMods == Qt::NoModifier) {
        m_fDragMode = true;
        // Keeps the date part and replaces just the time of day.
        FBeginTime = DateOf(FBeginTime) + nAt / double(kClockDayMinutes);
        FMinutes = 0;
        update();
        DoTimeChange();
    } else if (nMods == Qt::ControlModifier) {
        // The end stays where it is on the clock: measured clockwise from the new begin.
        const int nOldEnd = (BeginMinute() + FMinutes) % kClockDayMinutes;
        FBeginTime = DateOf(FBeginTime) + nAt / double(kClockDayMinutes);
        // Begin 22:00 with 480 minutes ends at 360; Ctrl at 23:00 gives 360 - 1380 = -1020,
        // wrapped to 420. The old end had to be taken before FBeginTime changed.
        FMinutes = ((nOldEnd - nAt) % kClockDayMinutes + kClockDayMinutes) % kClockDayMinutes;
        update();
        DoTimeChange();
    } else if (nMods == Qt::ShiftModifier) {
        SetEndAt(pt);
    }
}

void TTzAnalogClock::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // The second press of a double click is reported and does nothing more.
    if (OnMouseDown)
        OnMouseDown(this, {AEvent->button(), AEvent->modifiers(), AEvent->position().toPoint(), true});
}

void TTzAnalogClock::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (m_fDragMode)
        SetEndAt(AEvent->position().toPoint());
}

// Releasing whichever button ends the drag.
void TTzAnalogClock::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_fDragMode)
        return;
    m_fDragMode = false;
    update();
}

// An end before the begin lies on the next day: begin 1320 and a point at 360 give 1800 - 1320 =
// 480. A point on the begin itself gives an empty interval.
void TTzAnalogClock::SetEndAt(QPoint APt)
{
    const int nBegin = BeginMinute();
    int nEnd = TTzClockGeometry(width(), height()).MinuteAtPt(APt, FTwoCircles);
    if (nEnd < nBegin)
        nEnd += kClockDayMinutes;
    // Points are rounded to quarter hours, so many moves of a drag leave the length as it is; they
    // cause no repaint and no callback.
    if (nEnd - nBegin == FMinutes)
        return;
    FMinutes = nEnd - nBegin;
    update();
    DoTimeChange();
}

void TTzAnalogClock::DoTimeChange()
{
    // Calling an empty std::function would throw, so the handler stays optional.
    if (OnTimeChange)
        OnTimeChange(this);
}
