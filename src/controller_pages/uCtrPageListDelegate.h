#pragma once

// Draws a row of a controller tab's page list: a page out of step with the controller gets a small
// mark at the row's top-left corner (a circle with big icons, else a square) and its name in bold;
// then the page's picture 2 pixels from the left edge, centred in the row, and its name on one line
// 6 pixels right of the picture. Rows are of fixed height.

#include <QStyledItemDelegate>

class TImageList;

class TCtrPageListDelegate : public QStyledItemDelegate
{
public:
    // The item's page number (int) and whether it is out of step (bool).
    static constexpr int kPageRole = Qt::UserRole;
    static constexpr int kOutOfStepRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    // AImages: picture n for page n (null: no pictures).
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
