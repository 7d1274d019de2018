#pragma once

// The kit's hint mechanism: what a control hands to the window that shows a hint, and the default
// window, a frameless text label drawn in the tool-tip colours.

#include <QLabel>
#include <QPoint>
#include <QRect>

#include <functional>

class THintWindow : public QLabel
{
    Q_OBJECT
public:
    explicit THintWindow(QWidget* AParent = nullptr);
    // The rectangle (at 0, 0) the text needs, wrapped at AMaxWidth when it is longer.
    virtual QRect CalcHintRect(int AMaxWidth, const QString& AHint);
    // Shows AHint in ARect (screen co-ordinates).
    virtual void ActivateHint(const QRect& ARect, const QString& AHint);
};

using THintWindowClass = std::function<THintWindow*(QWidget* AParent)>;

struct THintInfo
{
    QPoint CursorPos; // the mouse, in the control's (a list's viewport's) co-ordinates
    QPoint HintPos;   // top-left of the hint, screen co-ordinates
    QRect CursorRect; // the hint goes when the mouse leaves it (screen co-ordinates)
    int HintMaxWidth = 0;
    QString HintStr;
    THintWindowClass HintWindowClass; // empty: THintWindow
};
