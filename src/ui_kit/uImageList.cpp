/*
 * Keeps pictures of one size by index and makes their disabled copies when one is first drawn. Add
 * appends a picture and drops those copies; Draw rebuilds the whole set through the virtual
 * DisabledImage, which TSIImageList replaces with a plain grey conversion. Strips and resource
 * bitmaps are cut into cells that go through Add as well.
 */
#include "ui_kit/uImageList.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <stdexcept>

int TImageList::Add(const QPixmap& AImage)
{
    m_aImages.push_back(
        AImage.size() == m_oSize ? AImage : AImage.scaled(m_oSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_aDisabled.clear();
    return Count() - 1;
}

int TImageList::AddMasked(const QImage& AStrip, const QColor& AMask)
{
    if (AStrip.isNull() || AStrip.width() < Width())
        return -1;
    QImage strip = AStrip.convertToFormat(QImage::Format_ARGB32);
    if (AMask.isValid()) {
        // Alpha is left out of the comparison, and a matching pixel becomes 0, fully transparent.
        const QRgb nMask = AMask.rgb() & 0xFFFFFF;
        for (int y = 0; y < strip.height(); ++y) {
            auto* pLine = reinterpret_cast<QRgb*>(strip.scanLine(y));
            for (int x = 0; x < strip.width(); ++x)
                if ((pLine[x] & 0xFFFFFF) == nMask)
                    pLine[x] = 0;
        }
    }
    const int nFirst = Count();
    // Only whole cells are taken: a strip 50 wide with 16-pixel cells gives pictures at 0, 16 and
    // 32. A strip that is too tall is cropped, one that is too low is stretched by Add.
    for (int x = 0; x + Width() <= strip.width(); x += Width())
        Add(QPixmap::fromImage(strip.copy(x, 0, Width(), std::min(Height(), strip.height()))));
    return nFirst;
}

void TImageList::Draw(QPainter& APainter, int x, int y, int AIndex, bool AEnabled) const
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    if (AEnabled) {
        APainter.drawPixmap(x, y, m_aImages[size_t(AIndex)]);
        return;
    }
    // The sizes differ before the first disabled drawing and after each Add.
    if (m_aDisabled.size() != m_aImages.size()) {
        m_aDisabled.clear();
        for (const QPixmap& p : m_aImages)
            m_aDisabled.push_back(DisabledImage(p));
    }
    APainter.drawPixmap(x, y, m_aDisabled[size_t(AIndex)]);
}

QPixmap TImageList::DisabledImage(const QPixmap& AImage) const
{
    QStyleOption opt;
    return QApplication::style()->generatedIconPixmap(QIcon::Disabled, AImage, &opt);
}

QPixmap TSIImageList::DisabledImage(const QPixmap& AImage) const
{
    QImage image = AImage.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(image);
}

int ImageListAddResBitmap(TImageList& AImages, const QString& AResName, const QColor& AMask)
{
    // A name starting with ":" or "/" is used as a path; "door" becomes ":/bitmaps/door.png".
    const QString sPath = AResName.startsWith(QLatin1Char(':')) || AResName.startsWith(QLatin1Char('/'))
                              ? AResName
                              : QStringLiteral(":/bitmaps/%1.png").arg(AResName);
    const QImage img(sPath);
    if (img.isNull())
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(AResName).toStdString());
    return AImages.AddMasked(img, AMask);
}
