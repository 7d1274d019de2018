#include "ui_kit/uCellText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace {

// Whether drawText lays AText out on one line as it is, in the layout DrawCellText makes, and the line's
// width is what elidedText measures: no character that drawText replaces or treats apart (line breaks,
// tabs, mnemonics, length variants), no format character (soft hyphens, joiners, direction marks), no
// space at either end, no decoration drawn after the text, and a direction other than right-to-left
// (whose alignment drawText turns round).
bool LaidOutAsGiven(const QPainter& APainter, const QString& AText)
{
    const QFont& f = APainter.font();
    if (AText.isEmpty() || APainter.layoutDirection() == Qt::RightToLeft || f.underline() || f.overline() ||
        f.strikeOut() || AText.front().isSpace() || AText.back().isSpace())
        return false;
    for (const QChar c : AText) {
        switch (c.unicode()) {
        case u'\r':
        case u'\n':
        case u'\t':
        case u'&':
        case u'\x9c':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
            return false;
        default:
            if (c.category() == QChar::Other_Format)
                return false;
            break;
        }
    }
    return true;
}

void DrawClipped(QPainter& APainter, const QRect& ARect, Qt::Alignment AHorzAlign, const QString& AText)
{
    APainter.save();
    APainter.setClipRect(ARect);
    APainter.drawText(ARect, int(AHorzAlign | Qt::AlignVCenter | Qt::TextSingleLine), AText);
    APainter.restore();
}

} // namespace

void DrawCellTextPlain(QPainter& APainter, const QRect& ARect, Qt::Alignment AHorzAlign, const QString& AText,
                       Qt::TextElideMode AElide)
{
    DrawClipped(APainter, ARect, AHorzAlign, QFontMetrics(APainter.font()).elidedText(AText, AElide, ARect.width()));
}

void DrawCellText(QPainter& APainter, const QRect& ARect, Qt::Alignment AHorzAlign, const QString& AText,
                  Qt::TextElideMode AElide)
{
    if (!LaidOutAsGiven(APainter, AText)) {
        DrawCellTextPlain(APainter, ARect, AHorzAlign, AText, AElide);
        return;
    }
    // The layout drawText makes of one line: in the painter's direction, aligned left (the offsets below
    // place it), a line as wide as it takes, at the top.
    QTextLayout layout(AText, APainter.font());
    QTextOption option;
    option.setTextDirection(APainter.layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    if (AElide != Qt::ElideNone && line.naturalTextWidth() > ARect.width()) {
        DrawCellTextPlain(APainter, ARect, AHorzAlign, AText, AElide);
        return;
    }
    qreal x = 0;
    if (AHorzAlign & Qt::AlignRight)
        x = ARect.width() - line.horizontalAdvance();
    else if (AHorzAlign & Qt::AlignHCenter)
        x = (ARect.width() - line.horizontalAdvance()) / 2;
    const qreal y = (ARect.height() - (line.ascent() + line.descent())) / 2;
    APainter.save();
    APainter.setClipRect(ARect);
    line.draw(&APainter, QPointF(ARect.x() + x, ARect.y() + y));
    APainter.restore();
}
