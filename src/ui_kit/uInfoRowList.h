#pragma once

// The grouped information lists of the device pages (a converter's, a controller's): two columns,
// caption and value, whose value cells carry their row number; the selected row may carry a button at
// the right end of its value cell, a 16-pixel square ending 2 pixels before the edge, which a click
// inside it runs. Main thread only.

#include <QIcon>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class QGroupBox;
class QPlainTextEdit;
class QTreeWidget;

// The value cell's data role holding the row number.
constexpr int kInfoRowRole = Qt::UserRole + 1;
// The space the value text leaves for a button.
constexpr int kInfoRowButtonSpace = 18;

// The button's 16-pixel square: from 18 to 2 pixels left of the row's right edge, vertically centred.
QRect InfoRowButtonRect(const QRect& ARowRect);

// Paints the value column: the value left-aligned, and the selected row's button (AButton gives its
// icon, a null icon for none) at its right end.
class TInfoRowDelegate : public QStyledItemDelegate
{
public:
    TInfoRowDelegate(std::function<QIcon(int ARow)> AButton, QObject* AParent);
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;

private:
    std::function<QIcon(int)> m_fnButton;
};

// The row whose button (AHasButton) holds the point of the list's viewport; -1 for none.
int InfoRowButtonAt(const QTreeWidget* AList, const QPoint& APos, const std::function<bool(int ARow)>& AHasButton);
// The row number of the list's current item; -1 for a group or none.
int InfoRowCurrent(const QTreeWidget* AList);

// The caption column as wide as the widest caption in the list's font plus 8 pixels.
void SizeInfoCaptionColumn(QTreeWidget* AList, const QStringList& ACaptions);
// The box of an information-lines memo resized so that all its lines and one more fit, at least
// AMinHeight pixels high.
void FitInfoLinesBox(QGroupBox* ABox, QPlainTextEdit* AMemo, int AMinHeight);
