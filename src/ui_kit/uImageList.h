#pragma once

// A list of small pictures of one size, drawn enabled or greyed: the kit's stand-in for an image
// list. Pictures come from strips cut into squares; a mask colour turns transparent.

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <stdexcept>
#include <vector>

class QPainter;

class TImageList
{
public:
    explicit TImageList(QSize ASize = QSize(16, 16)) : m_oSize(ASize) {}
    virtual ~TImageList() = default;
    TImageList(const TImageList&) = default;
    TImageList& operator=(const TImageList&) = default;

    QSize Size() const { return m_oSize; }
    int Width() const { return m_oSize.width(); }
    int Height() const { return m_oSize.height(); }
    int Count() const { return int(m_aImages.size()); }
    const QPixmap& Image(int AIndex) const { return m_aImages[size_t(AIndex)]; }

    // Adds one picture (scaled when it has another size); returns its index.
    int Add(const QPixmap& AImage);
    // Cuts AStrip into pictures of the list's width, left to right, with AMask made transparent
    // (an invalid colour keeps every pixel); returns the index of the first, -1 when none was cut.
    int AddMasked(const QImage& AStrip, const QColor& AMask);
    // Draws picture AIndex with its top-left at (x, y); nothing for an index outside the list.
    void Draw(QPainter& APainter, int x, int y, int AIndex, bool AEnabled = true) const;

protected:
    // The greyed copy of a picture that Draw shows for a disabled one.
    virtual QPixmap DisabledImage(const QPixmap& AImage) const;

private:
    QSize m_oSize;
    std::vector<QPixmap> m_aImages;
    mutable std::vector<QPixmap> m_aDisabled; // greyed copies, made on first use
};

class EResNotFound : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Adds the pictures of the bitmap resource AResName (":/bitmaps/<name>.png", or a resource or file path)
// with AMask transparent; the index of the first. Raises EResNotFound for a missing resource.
int ImageListAddResBitmap(TImageList& AImages, const QString& AResName, const QColor& AMask);

// An image list that shows disabled pictures in grey scale, keeping their alpha.
class TSIImageList : public TImageList
{
public:
    using TImageList::TImageList;

protected:
    QPixmap DisabledImage(const QPixmap& AImage) const override;
};
