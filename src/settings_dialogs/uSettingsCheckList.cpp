/*
 * Shows check rows in a list widget and reports the user's ticks and drops through OnTick and
 * OnDrop. The widget never reorders its own items: after a drop the owner changes the rows and
 * calls ShowRows again.
 */
#include "settings_dialogs/uSettingsCheckList.h"

#include "ui_kit/Zyb.WinApp.h"

#include <QDropEvent>

TSettingsCheckList::TSettingsCheckList(QWidget* AParent) : QListWidget(AParent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* AItem) {
        // itemChanged also fires when code changes an item, so ticks set while ShowRows holds the
        // lock are not reported.
        if (g_nLockCtrlEvents == 0 && OnTick)
            OnTick(row(AItem), AItem->checkState() == Qt::Checked);
    });
}

void TSettingsCheckList::ShowRows(const TSettingsCheckRows& ARows, const std::function<QString(int)>& ACaption,
                                  int ASelect)
{
    TLockCtrlEvents lock;
    // Only the address is kept for the later drag checks, so the rows must outlive their use by
    // this list.
    m_pRows = &ARows;
    clear();
    for (int i = 0; i < ARows.Count(); ++i) {
        const TSettingsCheckRow& r = ARows.m_aRows[size_t(i)];
        auto* item = new QListWidgetItem(ACaption(r.m_nValue), this);
        item->setData(Qt::UserRole, r.m_nValue);
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (ARows.CanDrag(i))
            flags |= Qt::ItemIsDragEnabled;
        else
            flags &= ~Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(r.m_fChecked ? Qt::Checked : Qt::Unchecked);
    }
    if (ASelect >= 0 && ASelect < count())
        setCurrentRow(ASelect);
}

void TSettingsCheckList::dragMoveEvent(QDragMoveEvent* AEvent)
{
    // Refuses drags from other widgets and drags of fixed rows.
    if (AEvent->source() != this || !m_pRows || !m_pRows->CanDrag(currentRow())) {
        AEvent->ignore();
        return;
    }
    QListWidget::dragMoveEvent(AEvent);
    AEvent->accept();
}

void TSettingsCheckList::dropEvent(QDropEvent* AEvent)
{
    // The page moves the row and shows the list again; the list itself moves nothing.
    const int nFrom = currentRow();
    // Below the last row indexAt gives an invalid index, whose row is -1.
    const int nUnder = indexAt(AEvent->position().toPoint()).row();
    // With a move action Qt would delete the dragged item from the list once the drag ends.
    AEvent->setDropAction(Qt::IgnoreAction);
    AEvent->accept();
    if (OnDrop && m_pRows && m_pRows->CanDrag(nFrom))
        OnDrop(nFrom, nUnder);
}
