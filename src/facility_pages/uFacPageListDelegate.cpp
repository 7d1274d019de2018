/*
 * Paints a row in layers, each over the last: the style's item panel, the picture numbered like
 * the row, then the elided name. The height set by the owner reaches the view through sizeHint,
 * while paint centres within the rectangle it is handed.
 */
#include "facility_pages/uFacPageListDelegate.h"

#include "ui_kit/uImageList.h"

#include <QApplication>
#include <QPainter>

void TFacPageListDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    QStyleOptionViewItem opt = AOption;
    initStyleOption(&opt, AIndex);
    const QWidget* pView = opt.widget;
    QStyle* pStyle = pView != nullptr ? pView->style() : QApplication::style();
    pStyle->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, APainter, pView);
    const QRect r = opt.rect;
    int nTextLeft = r.left() + 2;
    if (m_pImages != nullptr) {
        // QRect::bottom() is the last row of pixels inside, hence the + 1: a row from 0 to 23 with
        // a picture 16 high gives (0 + 23 + 1 - 16) / 2 = 4.
        m_pImages->Draw(*APainter, r.left() + 2, (r.top() + r.bottom() + 1 - m_pImages->Height()) / 2, AIndex.row(),
                        (opt.state & QStyle::State_Enabled) != 0);
        nTextLeft += m_pImages->Width() + 6;
    }
    // A row narrower than its picture gets text width 0 instead of a negative one.
    const QRect rText(nTextLeft, r.top(), std::max(0, r.right() - nTextLeft), r.height());
    const QPalette::ColorRole role =
        (opt.state & QStyle::State_Selected) != 0 ? QPalette::HighlightedText : QPalette::Text;
    APainter->save();
    APainter->setFont(opt.font);
    APainter->setPen(opt.palette.color(role));
    APainter->drawText(rText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, rText.width()));
    APainter->restore();
}

QSize TFacPageListDelegate::sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex&) const
{
    return {AOption.rect.width(), m_nItemHeight};
}
