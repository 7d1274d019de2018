#pragma once

// Draws a row of a facility tab's page list: the page's picture 2 pixels from the left edge, centred
// in the row, and its name on one line 6 pixels right of the picture; rows are of fixed height.

#include <QStyledItemDelegate>

class TImageList;

class TFacPageListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // AImages: picture i for row i (null: no pictures).
    void SetImages(const TImageList* AImages) { m_pImages = AImages; }
    void SetItemHeight(int AHeight) { m_nItemHeight = AHeight; }
    int ItemHeight() const { return m_nItemHeight; }

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;

private:
    const TImageList* m_pImages = nullptr;
    int m_nItemHeight = 16;
};
