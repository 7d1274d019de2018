#pragma once

// The time-zone clock: one time-zone interval on a clock face (one 24-hour circle or two 12-hour
// rings), which the user sets with the mouse. A plain left press sets the begin at the point (rounded
// up to the quarter hour) and a drag then sets the end; Ctrl with the left button moves the begin and
// keeps the end; Shift with the left button sets the end. The press is first reported to
// OnMouseDown (whatever the button); OnTimeChange follows a change made by the mouse, never one made
// through the setters. Where things go on the face is TTzClockGeometry's. Main thread only.

#include "foundation/uDateTime.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class TTzAnalogClock : public QWidget
{
    Q_OBJECT
public:
    // A press on the clock as OnMouseDown gets it.
    struct TMouse
    {
        Qt::MouseButton m_nButton = Qt::NoButton;
        Qt::KeyboardModifiers m_nModifiers;
        QPoint m_oPos;
        bool m_fDouble = false;
    };

    explicit TTzAnalogClock(QWidget* AParent = nullptr);

    // The interval's begin; only its time of day is drawn, and the mouse changes only that.
    TDateTime BeginTime() const { return FBeginTime; }
    void SetBeginTime(TDateTime Value);
    // The interval's length: it covers the minutes BeginTime .. BeginTime + Minutes - 1; 0 = empty.
    int32_t Minutes() const { return FMinutes; }
    void SetMinutes(int32_t Value);
    bool TwoCircles() const { return FTwoCircles; }
    void SetTwoCircles(bool Value);

    // The time of day under a point (date part 0), rounded up to the quarter hour.
    TDateTime TimeAtPt(QPoint APt) const;

    std::function<void(TTzAnalogClock* ASender)> OnTimeChange;
    std::function<void(TTzAnalogClock* ASender, const TMouse& AMouse)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    int BeginMinute() const;
    // The end at APt, clockwise from the begin (Shift with the left button, and the drag).
    void SetEndAt(QPoint APt);
    void DoTimeChange();

    TDateTime FBeginTime = 0;
    int32_t FMinutes = 0;
    bool FTwoCircles = false;
    bool m_fDragMode = false;
};
