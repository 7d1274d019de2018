#pragma once

// A cell's text as the table list view draws it: one line in a rectangle, centred vertically, clipped
// to the rectangle and cut with an ellipsis where it does not fit, exactly as QPainter::drawText draws
// the text that QFontMetrics::elidedText leaves. A text that fits is shaped once (measured and drawn
// from one layout) rather than once to measure and once to draw. Main thread only.

#include <Qt>

class QPainter;
class QRect;
class QString;

// AHorzAlign: Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter. The painter's font and pen draw it.
void DrawCellText(QPainter& APainter, const QRect& ARect, Qt::Alignment AHorzAlign, const QString& AText,
                  Qt::TextElideMode AElide);

// The same drawn the plain way: elidedText, then drawText.
void DrawCellTextPlain(QPainter& APainter, const QRect& ARect, Qt::Alignment AHorzAlign, const QString& AText,
                       Qt::TextElideMode AElide);
