#pragma once

// The task dialog's trigger or action table: a table list view whose selected rows the user drags to
// another place of the same table (drops from elsewhere are refused). Main thread only.

#include "ui_kit/uTableCtrl.h"

#include <functional>

class TTaskItemListView : public TListView
{
    Q_OBJECT
public:
    using TListView::TListView;

    // The selected rows were dropped on ARow (-1: below the last row).
    std::function<void(int ARow)> OnDropRows;

protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;

private:
    bool OwnDrag(const QDropEvent* AEvent) const;

    QPoint m_ptPress;
    bool m_fPressed = false;
};
