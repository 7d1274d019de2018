/*
 * Paints the event pictures at run time and collects them in one image list. MakeEventImgs calls
 * the shape helpers in a fixed order, and each picture is a drawing callback run by
 * DrawEventPicture on a fresh pixmap. Add appends, so the order of the calls alone gives a picture
 * its index, and a new picture belongs at the end.
 */
#include "ui_kit/uEventImages.h"

#include "ui_kit/uImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

QPixmap DrawEventPicture(const std::function<void(QPainter&)>& ADraw)
{
    QPixmap pm(16, 16);
    // A new QPixmap holds undefined pixels, so it is cleared first; whatever the callback leaves
    // unpainted stays transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    ADraw(p);
    return pm;
}

// A key with an arrow into (AExit false) or out of the door, in the colour of its outcome.
QPixmap KeyEventPicture(bool AExit, const QColor& AColor)
{
    return DrawEventPicture([&](QPainter& p) {
        p.setPen(QPen(AColor.darker(150), 1));
        p.setBrush(AColor);
        p.drawEllipse(QRectF(1.5, 1.5, 6, 6));
        p.drawRect(QRectF(6.5, 3.5, 6, 2));
        p.drawRect(QRectF(10.5, 5.5, 2, 2));
        QPainterPath arrow;
        const double x0 = AExit ? 4 : 13, x1 = AExit ? 13 : 4;
        const double tip = AExit ? -3 : 3;
        arrow.moveTo(x0, 12);
        arrow.lineTo(x1, 12);
        arrow.moveTo(x1 - tip, 9);
        arrow.lineTo(x1, 12);
        arrow.lineTo(x1 - tip, 15);
        // QPainter closes open subpaths when it fills them, so the arrow would get a filled head
        // if the key's brush were still set.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(AColor.darker(150), 1.6));
        p.drawPath(arrow);
    });
}

// AMark is called last, over the finished door, and inherits the handle's pen and brush unless it
// sets its own.
QPixmap DoorEventPicture(const QColor& AColor, const std::function<void(QPainter&)>& AMark)
{
    return DrawEventPicture([&](QPainter& p) {
        p.setPen(QColor(0x50, 0x40, 0x30));
        p.setBrush(AColor);
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.setBrush(QColor(0x50, 0x40, 0x30));
        p.drawEllipse(QRectF(9.5, 7.5, 1.5, 1.5));
        AMark(p);
    });
}

QPixmap BoltEventPicture(const QColor& AColor)
{
    return DrawEventPicture([&](QPainter& p) {
        QPainterPath bolt;
        bolt.moveTo(9, 1);
        bolt.lineTo(3, 9);
        bolt.lineTo(7.5, 9);
        bolt.lineTo(6, 15);
        bolt.lineTo(13, 6);
        bolt.lineTo(8.5, 6);
        bolt.closeSubpath();
        p.setPen(AColor.darker(160));
        p.setBrush(AColor);
        p.drawPath(bolt);
    });
}

} // namespace

// QPixmap needs a running GUI application, so this cannot be called before one exists. The caller
// owns the list.
std::unique_ptr<TImageList> MakeEventImgs()
{
    auto pImages = std::make_unique<TImageList>(QSize(16, 16));
    const QColor green(0x30, 0xA0, 0x40), red(0xD0, 0x30, 0x30), orange(0xE0, 0x90, 0x20);
    // The nesting of the loops fixes indexes 0 to 5 as 3 * exit + colour: the orange exit key is 3
    // * 1 + 2 = 5.
    for (const bool fExit : {false, true})
        for (const QColor& c : {green, red, orange})
            pImages->Add(KeyEventPicture(fExit, c));
    pImages->Add(DoorEventPicture(QColor(0xF0, 0xB0, 0xB0), [](QPainter& p) {
        p.setPen(QPen(QColor(0xC0, 0, 0), 2));
        p.drawLine(QPointF(5, 4), QPointF(11, 12));
        p.drawLine(QPointF(11, 4), QPointF(5, 12));
    }));
    pImages->Add(DoorEventPicture(QColor(0xF8, 0xE0, 0x90), [](QPainter& p) {
        p.setPen(QPen(QColor(0x80, 0x60, 0), 1.5));
        p.drawEllipse(QRectF(5, 4, 6, 6));
        p.drawLine(QPointF(8, 5.5), QPointF(8, 7));
        p.drawLine(QPointF(8, 7), QPointF(9.5, 8));
    }));
    pImages->Add(DrawEventPicture([](QPainter& p) {
        p.setPen(QColor(0x20, 0x50, 0xA0));
        p.setBrush(QColor(0xB0, 0xD0, 0xF0));
        p.drawRect(QRectF(1.5, 2.5, 13, 8));
        p.drawLine(QPointF(8, 10.5), QPointF(8, 13.5));
        p.drawLine(QPointF(4, 13.5), QPointF(12, 13.5));
    }));
    pImages->Add(DrawEventPicture([](QPainter& p) {
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(QColor(0xD8, 0xD8, 0xD8));
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        p.setBrush(QColor(0x40, 0x90, 0x40));
        p.drawEllipse(QRectF(5, 5, 6, 6));
    }));
    pImages->Add(DrawEventPicture([](QPainter& p) {
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.6));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, so 180 *
        // 16 is the upper half circle of the shackle.
        p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
        p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
        p.setPen(QColor(0x70, 0x50, 0x10));
        p.setBrush(QColor(0xE0, 0xB0, 0x30));
        p.drawRect(QRectF(2.5, 7.5, 11, 7));
    }));
    pImages->Add(BoltEventPicture(QColor(0xF8, 0xD0, 0x20)));
    pImages->Add(BoltEventPicture(QColor(0xA8, 0xA8, 0xA8)));
    return pImages;
}
