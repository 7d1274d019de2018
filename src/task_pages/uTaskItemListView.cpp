// The task dialog's trigger and action tables: reordering by dragging.

#include "task_pages/uTaskItemListView.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// Lets rows be dragged within one table. A left press on a row arms the drag, enough movement
// starts it, and the drop hands the target row to OnDropRows, which does the reordering. Drags
// from elsewhere go to TListView.
const QString c_sTaskRowsMime = QStringLiteral("application/x-brelvapp-task-rows");

} // namespace

void TTaskItemListView::mousePressEvent(QMouseEvent* AEvent)
{
    m_fPressed = AEvent->button() == Qt::LeftButton && indexAt(AEvent->position().toPoint()).isValid();
    m_ptPress = AEvent->position().toPoint();
    TListView::mousePressEvent(AEvent);
}

void TTaskItemListView::mouseMoveEvent(QMouseEvent* AEvent)
{
    // Shorter movements stay ordinary mouse moves, so a slightly shaky click does not start a
    // drag.
    if (!m_fPressed || !(AEvent->buttons() & Qt::LeftButton) ||
        (AEvent->position().toPoint() - m_ptPress).manhattanLength() < QApplication::startDragDistance()) {
        TListView::mouseMoveEvent(AEvent);
        return;
    }
    // Disarmed before exec, which returns only when the drag ends.
    m_fPressed = false;
    auto* pDrag = new QDrag(this);
    auto* pMime = new QMimeData;
    pMime->setData(c_sTaskRowsMime, QByteArray::number(quintptr(this)));
    pDrag->setMimeData(pMime);
    pDrag->exec(Qt::MoveAction);
}

// The source check keeps rows of the other table out, though they carry the same format.
bool TTaskItemListView::OwnDrag(const QDropEvent* AEvent) const
{
    return AEvent->source() == this && AEvent->mimeData()->hasFormat(c_sTaskRowsMime);
}

void TTaskItemListView::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (OwnDrag(AEvent))
        AEvent->acceptProposedAction();
    else
        TListView::dragEnterEvent(AEvent);
}

void TTaskItemListView::dragMoveEvent(QDragMoveEvent* AEvent)
{
    if (OwnDrag(AEvent))
        AEvent->acceptProposedAction();
    else
        TListView::dragMoveEvent(AEvent);
}

void TTaskItemListView::dropEvent(QDropEvent* AEvent)
{
    if (!OwnDrag(AEvent)) {
        TListView::dropEvent(AEvent);
        return;
    }
    AEvent->acceptProposedAction();
    // Below the last row indexAt is invalid and the row passed is -1.
    if (OnDropRows)
        OnDropRows(indexAt(AEvent->position().toPoint()).row());
}
