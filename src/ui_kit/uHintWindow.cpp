/*
 * Measures a hint and then shows it. CalcHintRect gives a size at the origin, and ActivateHint
 * infers from the height alone whether the text wraps, so both must count frame and margin alike.
 */
#include "ui_kit/uHintWindow.h"

#include <QFontMetrics>
#include <QToolTip>

THintWindow::THintWindow(QWidget* AParent) : QLabel(AParent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(1);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

QRect THintWindow::CalcHintRect(int AMaxWidth, const QString& AHint)
{
    const QFontMetrics fm(font());
    const int nFrame = 2 * (frameWidth() + margin());
    QRect r = fm.boundingRect(QRect(0, 0, std::max(AMaxWidth - nFrame, 1), 1 << 16), Qt::TextWordWrap, AHint);
    const int nSingle = fm.horizontalAdvance(AHint);
    // Text that fits, or a limit of 0 or less, gets one unwrapped line.
    if (nSingle + nFrame <= AMaxWidth || AMaxWidth <= 0)
        r = QRect(0, 0, nSingle, fm.height());
    return QRect(0, 0, r.width() + nFrame + 4, r.height() + nFrame);
}

void THintWindow::ActivateHint(const QRect& ARect, const QString& AHint)
{
    setWordWrap(ARect.height() > fontMetrics().height() + 2 * (frameWidth() + margin()));
    setText(AHint);
    setGeometry(ARect);
    show();
    raise();
}
