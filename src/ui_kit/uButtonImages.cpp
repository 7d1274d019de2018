/*
 * Draws the button pictures with QPainter at run time instead of loading them. Chevron and Arrow
 * give their strokes to DrawButtonPicture, which sets up the transparent pixmap and the pen they
 * share, and MakeButtonImgs collects the results in a new list that the caller owns.
 */
#include "ui_kit/uButtonImages.h"

#include "ui_kit/uImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

const QColor c_oInk(0x30, 0x40, 0x60);

QPixmap DrawButtonPicture(const std::function<void(QPainter&)>& ADraw)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    // An empty function leaves the picture fully transparent. The inner block ends the painter
    // before the pixmap is returned.
    if (ADraw) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c_oInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        ADraw(p);
    }
    return pm;
}

// A chevron pointing up (ADy -1) or down (ADy 1), or left (ADx -1) or right (ADx 1).
QPixmap Chevron(int ADx, int ADy)
{
    return DrawButtonPicture([=](QPainter& p) {
        QPainterPath path;
        // ADx 1 gives (5,3), (11,8), (5,13), with the tip at the right; -1 mirrors it about x 8.
        // Only when ADx is 0 does ADy count.
        if (ADx != 0) {
            path.moveTo(8 - 3 * ADx, 3);
            path.lineTo(8 + 3 * ADx, 8);
            path.lineTo(8 - 3 * ADx, 13);
        } else {
            path.moveTo(3, 8 - 3 * ADy);
            path.lineTo(8, 8 + 3 * ADy);
            path.lineTo(13, 8 - 3 * ADy);
        }
        p.drawPath(path);
    });
}

// An arrow with a shaft, to the left (ADx -1) or to the right (ADx 1).
QPixmap Arrow(int ADx)
{
    return DrawButtonPicture([=](QPainter& p) {
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        // For ADx -1 the tip is at x 3 and both barbs end at x 7, back along the shaft.
        const double tip = ADx < 0 ? 3 : 13;
        p.drawLine(QPointF(tip, 8), QPointF(tip - 4 * ADx, 4));
        p.drawLine(QPointF(tip, 8), QPointF(tip - 4 * ADx, 12));
    });
}

} // namespace

std::unique_ptr<TImageList> MakeButtonImgs()
{
    auto pImages = std::make_unique<TImageList>(QSize(16, 16));
    // The order of the calls makes the indexes, so the blank pictures have to stay: without them
    // the later ones would move down.
    pImages->Add(Chevron(0, -1));
    pImages->Add(Chevron(0, 1));
    pImages->Add(DrawButtonPicture({}));
    pImages->Add(Arrow(-1));
    pImages->Add(Arrow(1));
    pImages->Add(DrawButtonPicture({}));
    pImages->Add(DrawButtonPicture({}));
    pImages->Add(DrawButtonPicture([](QPainter& p) {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }));
    pImages->Add(DrawButtonPicture([](QPainter& p) {
        p.drawEllipse(QRectF(2.5, 2.5, 8, 8));
        p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
    }));
    return pImages;
}
