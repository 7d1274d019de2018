// A cell's text drawn from one layout paints exactly what the plain way (elidedText, then drawText)
// paints: texts that fit and texts cut with an ellipsis, in each alignment and elide mode, in several
// scripts and fonts, and the texts the plain way treats apart (line breaks, tabs, mnemonics, spaces at
// the ends, format characters).

#include "ui_kit/uCellText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace {

using TDraw = void (*)(QPainter&, const QRect&, Qt::Alignment, const QString&, Qt::TextElideMode);

QImage Painted(TDraw ADraw, const QFont& AFont, const QRect& ARect, Qt::Alignment AAlign, const QString& AText,
               Qt::TextElideMode AElide, Qt::LayoutDirection ADirection = Qt::LeftToRight)
{
    QImage img(ARect.right() + 12, ARect.bottom() + 6, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setLayoutDirection(ADirection);
    p.setFont(AFont);
    p.setPen(QColor(0x20, 0x30, 0x90));
    ADraw(p, ARect, AAlign, AText, AElide);
    p.end();
    return img;
}

// Whether any pixel differs from the background: the text was drawn at all.
bool Inked(const QImage& AImage)
{
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            if (AImage.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

const QStringList& Texts()
{
    static const QStringList a{
        QStringLiteral("Key 000123"),
        QStringLiteral("Ivanov Ivan Ivanovich"),
        QStringLiteral("AVAWAY To Tj"),
        QStringLiteral("office fine flow"),
        QStringLiteral("12,345"),
        QStringLiteral("x"),
        QString::fromUtf8("Иванов Пётр"),
        QString::fromUtf8("שלום עולם"),
        QString::fromUtf8("مرحبا بالعالم"),
        QString::fromUtf8("漢字テスト"),
        QString::fromUtf8("Cafe\u0301 de\u0301ja\u0300"),
        QStringLiteral("Door 7 of building 3"),
        // The texts the plain way treats apart.
        QStringLiteral("  padded  "),
        QStringLiteral("tab\there"),
        QStringLiteral("line\nbreak\rreturn"),
        QStringLiteral("Salt & Pepper"),
        QString::fromUtf8("soft\u00ADhyphen"),
    };
    return a;
}

TEST(CellText, OneLayoutPaintsWhatElidedTextThenDrawTextPaint)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    bold.setPointSize(13);
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSizeF(10.5);
    const std::vector<QFont> aFonts{QApplication::font(), bold, serif};
    // Wide enough for every text, and narrow enough to cut most; heights of both parities.
    const std::vector<QRect> aRects{QRect(7, 3, 400, 18), QRect(5, 2, 60, 17), QRect(4, 4, 9, 21)};
    const Qt::Alignment aAligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    const Qt::TextElideMode aModes[] = {Qt::ElideRight, Qt::ElideMiddle, Qt::ElideNone};
    // A widget's painter has the widget's direction; an image's, the automatic one.
    const Qt::LayoutDirection aDirections[] = {Qt::LeftToRight, Qt::LayoutDirectionAuto, Qt::RightToLeft};
    int nInked = 0;
    for (const QFont& font : aFonts)
        for (const QRect& rect : aRects)
            for (const Qt::Alignment align : aAligns)
                for (const Qt::TextElideMode mode : aModes)
                    for (const Qt::LayoutDirection dir : aDirections)
                        for (const QString& text : Texts()) {
                            const QImage plain = Painted(&DrawCellTextPlain, font, rect, align, text, mode, dir);
                            const QImage once = Painted(&DrawCellText, font, rect, align, text, mode, dir);
                            nInked += Inked(plain) ? 1 : 0;
                            ASSERT_TRUE(once == plain)
                                << text.toStdString() << " in " << font.toString().toStdString() << ", " << rect.width()
                                << "x" << rect.height() << ", alignment " << int(align) << ", mode " << int(mode)
                                << ", direction " << int(dir);
                        }
    EXPECT_GT(nInked, 0) << "the texts were drawn";
}

TEST(CellText, ATextThatDoesNotFitIsCutWithAnEllipsisAndClipped)
{
    const QFont font = QApplication::font();
    const QString sText = QStringLiteral("A long description of a door");
    const QRect rect(4, 2, 50, 18);
    const QImage once = Painted(&DrawCellText, font, rect, Qt::AlignLeft, sText, Qt::ElideRight);
    // The ellipsis drawn alone where the text is, against the cut text: what elidedText gives.
    const QString sCut = QFontMetrics(font).elidedText(sText, Qt::ElideRight, rect.width());
    ASSERT_TRUE(sCut.endsWith(QChar(0x2026)));
    EXPECT_TRUE(once == Painted(&DrawCellText, font, rect, Qt::AlignLeft, sCut, Qt::ElideNone));
    for (int y = 0; y < once.height(); ++y)
        for (int x = rect.right() + 1; x < once.width(); ++x)
            ASSERT_EQ(once.pixel(x, y), qRgb(255, 255, 255)) << "nothing right of the cell";
}

} // namespace
