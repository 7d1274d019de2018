#pragma once

// Draws a row of a page list (controller and facility tabs): a page out of step gets a small mark at
// the row's top-left corner (a circle with big icons, else a square) and its name in bold; then the
// page's picture 2 pixels from the left edge, centred in the row, and its name on one line 6 pixels
// right of the picture. Rows are of fixed height.

#include <QStyledItemDelegate>

class TImageList;

class TPageListDelegate : public QStyledItemDelegate
{
public:
    // Whether the row's page is out of step (bool; unset reads as in step).
    static constexpr int kOutOfStepRole = Qt::UserRole;

    using QStyledItemDelegate::QStyledItemDelegate;

    // AImages: picture n for row n (null: no pictures).
    void SetImages(const TImageList* AImages) { m_pImages = AImages; }
    void SetItemHeight(int AHeight) { m_nItemHeight = AHeight; }
    void SetBigIcons(bool ABig) { m_fBigIcons = ABig; }
    int ItemHeight() const { return m_nItemHeight; }

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;

private:
    const TImageList* m_pImages = nullptr;
    int m_nItemHeight = 16;
    bool m_fBigIcons = false;
};
