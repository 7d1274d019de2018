// The program's icon: a door in a blue rounded square with a key-card slot.

#include "main_window/uMainWndIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

// Paints the program icon at several pixel sizes, with every shape given as a fraction of the side
// so that the proportions stay the same.
QPixmap DrawAppIcon(int ASize)
{
    QPixmap pixmap(ASize, ASize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = ASize;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1F, 0x5F, 0xA8));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    // At size 16 the door runs from x 4.48 to 10.24.
    p.drawRect(QRectF(s * 0.28, s * 0.16, s * 0.36, s * 0.70));
    p.setBrush(QColor(0x1F, 0x5F, 0xA8));
    p.drawEllipse(QPointF(s * 0.56, s * 0.52), s * 0.045, s * 0.045);
    p.setBrush(QColor(0xF5, 0xB7, 0x00));
    p.drawRoundedRect(QRectF(s * 0.70, s * 0.40, s * 0.12, s * 0.26), s * 0.03, s * 0.03);
    return pixmap;
}

} // namespace

QIcon AppMainIcon()
{
    QIcon icon;
    // Separate drawings let QIcon pick a near size instead of scaling one picture.
    for (int nSize : {16, 22, 32, 48, 64})
        icon.addPixmap(DrawAppIcon(nSize));
    return icon;
}
