#pragma once

// The task dialog's page list: one line per page, cut with an ellipsis; a row wider than the list
// shows its text as hint. Over a trigger or action row the mouse shows a delete icon at the right end;
// a click on it asks to delete that row's item. Main thread only.

#include <QIcon>
#include <QListWidget>

#include <functional>

class TTaskPageList : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int kIconSize = 16;
    static constexpr int kIconGap = 2;

    explicit TTaskPageList(QWidget* AParent = nullptr);

    // Where a row of that rectangle shows its delete icon: 16 pixels ending 2 pixels before its right edge.
    static QRect DeleteIconRect(const QRect& ARow);
    // The width that shows every row's text whole (the widest text plus 4 pixels).
    int ContentWidth() const;
    int HoverRow() const { return m_nHoverRow; }

    // Whether a row has an item that can be deleted from here.
    std::function<bool(int ARow)> OnCanDelete;
    // A click on a row's delete icon.
    std::function<void(int ARow)> OnDeleteClick;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    bool viewportEvent(QEvent* AEvent) override;

private:
    void SetHoverRow(int ARow);
    bool OverDeleteIcon(const QPoint& APos, int& VRow) const;

    QIcon m_oDeleteIcon;
    int m_nHoverRow = -1;
};
