// The task dialog's page list.

#include "task_pages/uTaskPageList.h"

#include "main_window/uMainActions.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

TTaskPageList::TTaskPageList(QWidget* AParent) : QListWidget(AParent)
{
    // Without tracking, move events arrive just while a button is held, and the delete icon would
    // not follow the mouse.
    setMouseTracking(true);
    // Long texts are cut rather than wrapped or scrolled sideways; viewportEvent supplies the
    // whole text as a hint.
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_oDeleteIcon = TMainActions::KindIcon(TMyActionKind::maEditDelete, kIconSize);
}

// QRect::right() is left + width - 1, hence the + 1. A row at x 0, 200 wide and 20 high, gives x =
// 199 + 1 - 2 - 16 = 182 and y = 2, so the icon covers 182 to 197.
QRect TTaskPageList::DeleteIconRect(const QRect& ARow)
{
    return QRect(ARow.right() + 1 - kIconGap - kIconSize, ARow.top() + (ARow.height() - kIconSize) / 2, kIconSize,
                 kIconSize);
}

int TTaskPageList::ContentWidth() const
{
    int nWidth = 0;
    const QFontMetrics fm(font());
    for (int i = 0; i < count(); ++i)
        nWidth = std::max(nWidth, fm.horizontalAdvance(item(i)->text()));
    // The item's margins about its text, the delete icon at the row's end and a scroll bar that may come.
    const int nMargins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // With a widest text of 100, a focus margin of 2 and a scroll bar of 17 this is 100 + 6 + 2 +
    // 16 + 17 = 141.
    return nWidth + nMargins + kIconGap + kIconSize + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

// VRow is set even when the result is false, and is -1 off the rows. An unset OnCanDelete means
// that no row can be deleted.
bool TTaskPageList::OverDeleteIcon(const QPoint& APos, int& VRow) const
{
    VRow = indexAt(APos).row();
    if (VRow < 0 || !OnCanDelete || !OnCanDelete(VRow))
        return false;
    const QRect rIcon = DeleteIconRect(visualRect(model()->index(VRow, 0)));
    // Just x is compared: indexAt has already fixed the row, so the strip above and below the icon
    // counts as well.
    return APos.x() >= rIcon.left() && APos.x() <= rIcon.right();
}

// Moves within one row cause no repaint; a change repaints the whole viewport, which covers both
// the old and the new row.
void TTaskPageList::SetHoverRow(int ARow)
{
    if (ARow == m_nHoverRow)
        return;
    m_nHoverRow = ARow;
    viewport()->update();
}

void TTaskPageList::paintEvent(QPaintEvent* AEvent)
{
    QListWidget::paintEvent(AEvent);
    // The row is checked against count() because rows may have gone since the last mouse move. The
    // base class has painted by now, so the icon lies on top of the text.
    if (m_nHoverRow < 0 || m_nHoverRow >= count() || !OnCanDelete || !OnCanDelete(m_nHoverRow))
        return;
    QPainter painter(viewport());
    m_oDeleteIcon.paint(&painter, DeleteIconRect(visualRect(model()->index(m_nHoverRow, 0))));
}

void TTaskPageList::mouseMoveEvent(QMouseEvent* AEvent)
{
    SetHoverRow(indexAt(AEvent->position().toPoint()).row());
    QListWidget::mouseMoveEvent(AEvent);
}

void TTaskPageList::mousePressEvent(QMouseEvent* AEvent)
{
    int nRow = -1;
    // A click on the icon is kept from the base class, so it doesn't also select the row.
    if (AEvent->button() == Qt::LeftButton && OverDeleteIcon(AEvent->position().toPoint(), nRow)) {
        if (OnDeleteClick)
            OnDeleteClick(nRow);
        AEvent->accept();
        return;
    }
    QListWidget::mousePressEvent(AEvent);
}

void TTaskPageList::leaveEvent(QEvent* AEvent)
{
    SetHoverRow(-1);
    QListWidget::leaveEvent(AEvent);
}

bool TTaskPageList::viewportEvent(QEvent* AEvent)
{
    if (AEvent->type() != QEvent::ToolTip)
        return QListWidget::viewportEvent(AEvent);
    auto* pHelp = static_cast<QHelpEvent*>(AEvent);
    const int nRow = indexAt(pHelp->pos()).row();
    // Hints appear for texts wider than the viewport less 4 pixels: at 150 pixels, from 147 on.
    // Other rows hide a hint left from the row before.
    if (nRow >= 0 && fontMetrics().horizontalAdvance(item(nRow)->text()) > viewport()->width() - 4)
        QToolTip::showText(pHelp->globalPos(), item(nRow)->text(), viewport());
    else
        QToolTip::hideText();
    return true;
}
