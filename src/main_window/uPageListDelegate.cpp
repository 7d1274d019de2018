/*
 * Paints the rows of a page list and gives their size. The style draws only the background panel;
 * the mark, picture and name are painted over it, with the row number choosing the picture. The
 * page sets the height, icon size and pictures here and then lays the list out again.
 */
#include "main_window/uPageListDelegate.h"

#include "ui_kit/uImageList.h"

#include <QApplication>
#include <QPainter>

void TPageListDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                 const QModelIndex& AIndex) const
{
    QStyleOptionViewItem opt = AOption;
    initStyleOption(&opt, AIndex);
    const QWidget* pView = opt.widget;
    QStyle* pStyle = pView != nullptr ? pView->style() : QApplication::style();
    pStyle->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, APainter, pView);
    const QRect r = opt.rect;
    const QPalette::ColorRole role =
        (opt.state & QStyle::State_Selected) != 0 ? QPalette::HighlightedText : QPalette::Text;
    const QColor clText = opt.palette.color(role);
    const bool fOutOfStep = AIndex.data(kOutOfStepRole).toBool();
    APainter->save();
    if (fOutOfStep) {
        APainter->setPen(clText);
        APainter->setBrush(clText);
        if (m_fBigIcons)
            APainter->drawEllipse(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.left() + 5, r.top() + 5)));
        else
            APainter->drawRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.left() + 3, r.top() + 3)));
    }
    int nTextLeft = r.left() + 2;
    if (m_pImages != nullptr) {
        // QRect's bottom is the last pixel inside, hence the + 1: a row from 32 to 63 with a
        // picture 16 high puts it at 40, 8 pixels from either edge.
        m_pImages->Draw(*APainter, r.left() + 2, (r.top() + r.bottom() + 1 - m_pImages->Height()) / 2, AIndex.row(),
                        (opt.state & QStyle::State_Enabled) != 0);
        nTextLeft += m_pImages->Width() + 6;
    }
    // In a narrow row from 0 to 19 with a picture 16 wide the text would start at 24, so the width
    // is held at 0 instead of -5.
    const QRect rText(nTextLeft, r.top(), std::max(0, r.right() - nTextLeft), r.height());
    QFont font = opt.font;
    font.setBold(fOutOfStep);
    APainter->setFont(font);
    APainter->setPen(clText);
    APainter->drawText(rText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QFontMetrics(font).elidedText(opt.text, Qt::ElideRight, rText.width()));
    APainter->restore();
}

QSize TPageListDelegate::sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex&) const
{
    return {AOption.rect.width(), m_nItemHeight};
}
