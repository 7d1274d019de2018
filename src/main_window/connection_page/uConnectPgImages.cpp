/*
 * Paints the connection page's icons in code, so no image files are needed. Each icon function
 * hands its drawing steps to DrawConnIcon, directly or through ShapeIcon, and gets back a finished
 * 16 by 16 pixmap. FillConnPgImages appends them in a fixed order, and that order gives each
 * picture its index in the list.
 */
#include "main_window/connection_page/uConnectPgImages.h"

#include "main_window/connection_page/uConnViewCommon.h"
#include "ui_kit/uImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <initializer_list>

namespace {

QPixmap DrawConnIcon(const std::function<void(QPainter&)>& ADraw)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined content, so it must be cleared before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The callback runs before this function returns, so callers may capture their arguments by
    // reference.
    ADraw(p);
    return pm;
}

// A closed outline through APoints.
QPainterPath Outline(std::initializer_list<QPointF> APoints)
{
    QPainterPath path;
    // The first point is read unchecked, so the list must hold at least one.
    path.moveTo(*APoints.begin());
    for (auto it = APoints.begin() + 1; it != APoints.end(); ++it)
        path.lineTo(*it);
    path.closeSubpath();
    return path;
}

// An icon of one outlined, filled shape (and what AMore adds in the same colours).
QPixmap ShapeIcon(const QPainterPath& APath, const QColor& AOutline, const QColor& AFill,
                  const std::function<void(QPainter&)>& AMore = {})
{
    return DrawConnIcon([&](QPainter& p) {
        p.setPen(AOutline);
        p.setBrush(AFill);
        p.drawPath(APath);
        // Calling an empty std::function throws, and the default for AMore is empty.
        if (AMore)
            AMore(p);
    });
}

// A box with a row of little lamps: a converter (its colour tells serial from network) or a
// controller.
QPixmap DeviceIcon(const QColor& ABody, const QColor& ALamp, bool AAntenna)
{
    return DrawConnIcon([&](QPainter& p) {
        p.setPen(ABody.darker(160));
        p.setBrush(ABody);
        // Edges lie on half coordinates so that a pen one unit wide fills whole pixels: from 1.5
        // to 14.5 the outline covers columns 1 and 14 without blurring.
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 8), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(ALamp);
        // The lamps start at x 3.5, 7 and 10.5; the last ends at 12.5, inside the body's edge at
        // 14.5.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(3.5 + 3.5 * i, 8.5, 2, 2));
        if (AAntenna) {
            // The lamps switched the pen off, so the antenna needs it set again.
            p.setPen(QPen(ABody.darker(160), 1.2));
            p.drawLine(QPointF(12, 5.5), QPointF(13.5, 1.5));
        }
    });
}

QPixmap ControllerIcon()
{
    return DrawConnIcon([](QPainter& p) {
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(QColor(0xE8, 0xE4, 0xD8));
        // Body, lamp and block are all centred on x 8: 3.5 + 9/2, 6 + 4/2 and 6.5 + 3/2.
        p.drawRoundedRect(QRectF(3.5, 1.5, 9, 13), 1.5, 1.5);
        p.setBrush(QColor(0x30, 0x90, 0x30));
        p.drawEllipse(QRectF(6, 4, 4, 4));
        p.setBrush(QColor(0x60, 0x60, 0x60));
        p.drawRect(QRectF(6.5, 10.5, 3, 2));
    });
}

QPixmap UnknownIcon()
{
    return DrawConnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
        QFont f = p.font();
        // A size in pixels keeps the glyph within the icon whatever the screen's resolution; a
        // point size would scale with it.
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        // Text is drawn in the pen's colour, so the frame's dashed pen is replaced first.
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    });
}

// A plug for serial ports, a tower for servers, a monitor for clients, a relay for proxies.
QPixmap PortIcon(int AKind)
{
    return DrawConnIcon([AKind](QPainter& p) {
        const QColor c(0x30, 0x60, 0xA0);
        p.setPen(QPen(c, 1.2));
        p.setBrush(c.lighter(170));
        // FillConnPgImages passes 0 to 3; the default branch draws kind 3 and would also take any
        // other value.
        switch (AKind) {
        case 0:
            p.drawRoundedRect(QRectF(2.5, 5.5, 11, 6), 2, 2);
            for (int i = 0; i < 3; ++i)
                p.drawPoint(QPointF(5 + 3 * i, 8.5));
            break;
        case 1:
            p.drawRect(QRectF(4.5, 1.5, 7, 13));
            p.drawLine(QPointF(6, 4.5), QPointF(10, 4.5));
            p.drawLine(QPointF(6, 7.5), QPointF(10, 7.5));
            break;
        case 2:
            p.drawRect(QRectF(1.5, 2.5, 13, 9));
            p.drawLine(QPointF(8, 11.5), QPointF(8, 14));
            p.drawLine(QPointF(5, 14.5), QPointF(11, 14.5));
            break;
        default:
            p.drawEllipse(QRectF(1.5, 5.5, 5, 5));
            p.drawEllipse(QRectF(9.5, 5.5, 5, 5));
            p.drawLine(QPointF(6.5, 8), QPointF(9.5, 8));
            break;
        }
    });
}

QPixmap DotIcon(const QColor& AColor)
{
    return DrawConnIcon([&](QPainter& p) {
        p.setPen(AColor.darker(150));
        p.setBrush(AColor);
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    });
}

QPixmap DescriptionMark()
{
    // The points (7, 10.5), (4, 13.5) and (4.5, 10.5) form the tail of the speech bubble, pointing
    // down to the left.
    return ShapeIcon(Outline({{2.5, 2.5}, {13.5, 2.5}, {13.5, 10.5}, {7, 10.5}, {4, 13.5}, {4.5, 10.5}, {2.5, 10.5}}),
                     QColor(0x80, 0x60, 0x00), QColor(0xFF, 0xF0, 0x90));
}

QPixmap LockIcon()
{
    return DrawConnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 0
        // to 180 * 16 is the upper half. It ends at y 5.5, just above the body's top edge at 6.5.
        p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        p.setBrush(QColor(0xD0, 0xA0, 0x20));
        p.drawRect(QRectF(3, 6.5, 10, 8));
    });
}

QPixmap FlameIcon()
{
    QPainterPath path;
    path.moveTo(8, 1);
    path.cubicTo(14, 7, 14, 15, 8, 15);
    path.cubicTo(2, 15, 2, 8, 6, 5);
    // This curve ends at the starting point (8, 1), so the outline is closed without closeSubpath.
    path.cubicTo(6, 8, 8, 8, 8, 1);
    return ShapeIcon(path, QColor(0xA0, 0x30, 0x00), QColor(0xF0, 0x70, 0x10));
}

QPixmap ShieldIcon()
{
    QPainterPath path;
    path.moveTo(8, 1.5);
    path.lineTo(14, 3.5);
    // The two curves mirror each other about x 8 (14 and 2, 11 and 5); changing one side alone
    // makes the shield lopsided.
    path.cubicTo(14, 10, 11, 13, 8, 14.5);
    path.cubicTo(5, 13, 2, 10, 2, 3.5);
    path.closeSubpath();
    return ShapeIcon(path, QColor(0x20, 0x40, 0x80), QColor(0x50, 0x80, 0xD0));
}

QPixmap BellIcon()
{
    QPainterPath path;
    path.moveTo(3, 12);
    path.cubicTo(5, 10, 4, 3, 8, 2.5);
    path.cubicTo(12, 3, 11, 10, 13, 12);
    // Closing the path draws the bell's straight lower rim from (13, 12) back to (3, 12).
    path.closeSubpath();
    return ShapeIcon(path, QColor(0x90, 0x10, 0x10), QColor(0xE0, 0x30, 0x30),
                     [](QPainter& p) { p.drawEllipse(QRectF(6.5, 12, 3, 3)); });
}

QPixmap PowerIcon()
{
    return DrawConnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0x20, 0x80, 0x20), 2, Qt::SolidLine, Qt::RoundCap));
        // The arc starts at 120 degrees and runs 300, ending at 420, that is 60. This leaves a gap
        // of 60 degrees centred on the top, where the vertical stroke goes.
        p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
        p.drawLine(QPointF(8, 1.5), QPointF(8, 7.5));
    });
}

QPixmap FolderIcon(bool AOpen)
{
    return DrawConnIcon([AOpen](QPainter& p) {
        p.setPen(QColor(0x90, 0x70, 0x10));
        p.setBrush(QColor(0xF0, 0xC8, 0x50));
        // The tab is drawn first, so the body, which starts at y 5.5, covers the tab's lower edge
        // at 6.5.
        p.drawRect(QRectF(1.5, 3.5, 6, 3));
        if (AOpen) {
            p.drawRect(QRectF(1.5, 5.5, 12, 8));
            // The open folder's front is a lighter, slanted flap painted over the back, which is
            // 12 wide instead of 13 to leave room for the slant.
            p.setBrush(QColor(0xF8, 0xDC, 0x80));
            p.drawPath(Outline({{3.5, 8.5}, {15, 8.5}, {13.5, 13.5}, {1.5, 13.5}}));
        } else {
            p.drawRect(QRectF(1.5, 5.5, 13, 8));
        }
    });
}

} // namespace

void FillConnPgImages(TImageList& VImages)
{
    // New pictures must keep this order: one put in the middle shifts the index of every later
    // one.
    VImages.Add(DeviceIcon(QColor(0x70, 0x90, 0xB0), QColor(0x20, 0xC0, 0x20), false));
    VImages.Add(DeviceIcon(QColor(0x60, 0xA0, 0x90), QColor(0x20, 0xC0, 0x20), true));
    VImages.Add(ControllerIcon());
    VImages.Add(UnknownIcon());
    // In a list that was empty at the start, the port pictures take indexes 4 to 7.
    for (int i = 0; i < 4; ++i)
        VImages.Add(PortIcon(i));
    VImages.Add(DotIcon(QColor(0xB0, 0xB0, 0xB0)));
    VImages.Add(DotIcon(QColor(0xD0, 0x30, 0x30)));
    VImages.Add(DotIcon(QColor(0x30, 0xB0, 0x30)));
    VImages.Add(DotIcon(QColor(0xE0, 0xB0, 0x20)));
    VImages.Add(DescriptionMark());
    VImages.Add(LockIcon());
    VImages.Add(FlameIcon());
    VImages.Add(ShieldIcon());
    VImages.Add(BellIcon());
    VImages.Add(PowerIcon());
    VImages.Add(FolderIcon(false));
    VImages.Add(FolderIcon(true));
    // The whole list is counted, so pictures present before the call count along with the 20 added
    // here. Q_ASSERT does nothing in builds with QT_NO_DEBUG.
    Q_ASSERT(VImages.Count() == ConnImg::kCount);
}

QPixmap ConnectTabImage()
{
    // The same arguments as for the second picture of FillConnPgImages; change both together to
    // keep the tab and the list alike.
    return DeviceIcon(QColor(0x60, 0xA0, 0x90), QColor(0x20, 0xC0, 0x20), true);
}
