// Painting the rows of the property grid.

#include "ui_kit/PropertyGrid.h"

#include "ui_kit/uImageList.h"
#include "ui_kit/uKitLook.h"
#include "ui_kit/uTableCellLayout.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace {

// Draws the style's focus frame. The rectangle is set after initFrom, which fills in the widget's
// own rectangle and would overwrite it.
void DrawFocusRect(QPainter& APainter, const QWidget* AWidget, const QRect& ARect)
{
    QStyleOptionFocusRect focus;
    focus.initFrom(AWidget);
    focus.rect = ARect;
    AWidget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &APainter, AWidget);
}

} // namespace

// Paints a whole row without calling the base class, so the delegate's part is limited to the row
// height. The state area and expand button come first, then the category or property content, and
// the grid line last, so that no fill covers it.
void TPropertyGrid::drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    const int row = AIndex.row();
    TPropertyItem* item = m_oData->RowItems(row);
    if (!item)
        return;
    QPainter& p = *APainter;
    p.save();
    // The row is painted to the farther of the viewport's and the columns' right ends. Scrolled by
    // 40 with a viewport of 300 and columns of 500, left is -40 and the width 540, which ends at
    // 500.
    const int left = -header()->offset();
    const QRect r(left, AOption.rect.y(), std::max(viewport()->width(), header()->length()) - left,
                  AOption.rect.height());
    const int x1 = PropNameStart(CellInput(row, 0));
    p.fillRect(QRect(r.x(), r.y(), x1 - r.x(), r.height()), StateAreaColor);
    // The button takes the one indent step directly before the name.
    if (item->Count() > 0)
        DrawExpandButton(p, this, QRect(x1 - c_nPropIndent, r.y(), c_nPropIndent, r.height()), item->Expanded());
    if (item->PropType() == TPropItemType::pitCategory)
        DrawCategoryRow(p, r, row, item);
    else
        DrawPropertyRow(p, r, row, item);
    p.setPen(GridLinesColor);
    // The line starts at the name, which leaves the state area undivided between rows.
    p.drawLine(x1, r.y() + r.height() - 1, r.x() + r.width(), r.y() + r.height() - 1);
    p.restore();
}

// Fills the row from the name start to the right end, then draws picture, focus frame and text
// from left to right.
void TPropertyGrid::DrawCategoryRow(QPainter& APainter, const QRect& ARow, int ARowIdx, TPropertyItem* AItem) const
{
    QPainter& p = APainter;
    const int x1 = PropNameStart(CellInput(ARowIdx, 0));
    const int right = ARow.x() + ARow.width();
    p.fillRect(QRect(x1, ARow.y(), right - x1, ARow.height()), CategoryColor);
    int start = x1;
    if (m_pSmallImages && AItem->ImageIndex() >= 0) {
        m_pSmallImages->Draw(p, x1, ARow.y() + (ARow.height() - m_pSmallImages->Height()) / 2, AItem->ImageIndex());
        start += m_pSmallImages->Width();
    }
    p.setFont(m_oCategoryFont);
    const QFontMetrics fm(m_oCategoryFont);
    if (AItem == m_oData->CurrentProperty()) {
        const int width = fm.horizontalAdvance(AItem->Name());
        // The frame fits the text, with 4 pixels before it and 3 after, but stops short of the
        // row's end. From 20 with a text of 60 it is 67 wide in a row ending at 300, and 29 in one
        // ending at 50.
        DrawFocusRect(p, this, QRect(start, ARow.y() + 1, std::min(right - 1, start + width + 7) - start, ARow.height() - 2));
    }
    p.setPen(palette().color(QPalette::Text));
    // The width is held at 0 when the text would start beyond the row's end.
    const QRect text(start + 4, ARow.y(), std::max(right - start - 4, 0), ARow.height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(AItem->Name(), Qt::ElideRight, text.width()));
}

// The base colour goes under the whole row first, then the highlight, picture and name, and after
// them the values with the column lines.
void TPropertyGrid::DrawPropertyRow(QPainter& APainter, const QRect& ARow, int ARowIdx, TPropertyItem* AItem) const
{
    QPainter& p = APainter;
    const TPropCellInput name = CellInput(ARowIdx, 0);
    const int x1 = PropNameStart(name);
    p.fillRect(QRect(x1, ARow.y(), ARow.x() + ARow.width() - x1, ARow.height()), palette().color(QPalette::Base));
    const bool current = AItem == m_oData->CurrentProperty();
    const bool image = m_pSmallImages && AItem->ImageIndex() >= 0;
    const int imageWidth = image ? m_pSmallImages->Width() : 0;
    const QRect& nameCell = name.rcCell;
    QColor color = AItem->ReadOnly() ? TColorToQColor(clGrayText) : palette().color(QPalette::Text);
    if (current) {
        // The highlight covers the name cell after the picture; the value cells keep the base
        // colour. Its text colour replaces the grey of a read-only item.
        const int from = x1 + imageWidth + 2;
        p.fillRect(QRect(from, nameCell.y(), nameCell.x() + nameCell.width() - from, nameCell.height()),
                   palette().color(QPalette::Highlight));
        color = palette().color(QPalette::HighlightedText);
    }
    if (image)
        m_pSmallImages->Draw(p, x1, nameCell.y() + (nameCell.height() - m_pSmallImages->Height()) / 2,
                             AItem->ImageIndex(), !AItem->ReadOnly());
    const QRect label = PropCellPartRect(name, TDisplayCode::drLabel);
    if (!AItem->Name().isEmpty()) {
        p.setPen(color);
        p.drawText(label, HorzAlignment(name.nAlign) | Qt::AlignVCenter,
                   fontMetrics().elidedText(AItem->Name(), Qt::ElideRight, label.width()));
    }
    const TPropCacheItem& cache = m_oData->RetrieveItem(ARowIdx);
    const int columns = 1 + ValueColumnCount();
    for (int column = 0; column < columns; ++column) {
        const QRect cell = CellRect(ARowIdx, column);
        if (column > 0)
            DrawValue(p, ARowIdx, column, AItem, cache.m_aValues.value(column - 1));
        if (column + 1 < columns) {
            p.setPen(GridLinesColor);
            // The line takes the last pixel column inside the cell: a cell at 0 with width 150 has
            // it at 149. The last column gets none.
            const int x = cell.x() + cell.width() - 1;
            p.drawLine(x, ARow.y(), x, ARow.y() + ARow.height() - 1);
        }
    }
}

void TPropertyGrid::DrawValue(QPainter& APainter, int ARowIdx, int AColumn, TPropertyItem* AItem,
                              const QString& AValue) const
{
    QPainter& p = APainter;
    const TPropCellInput in = CellInput(ARowIdx, AColumn);
    // The frame marks the one value that is current, and not on a read-only item. It is a pixel
    // smaller at the right and bottom to stay clear of the grid lines.
    if (AItem == m_oData->CurrentProperty() && AColumn - 1 == m_oData->CurrentValueIdx() && !AItem->ReadOnly())
        DrawFocusRect(p, this, in.rcCell.adjusted(0, 0, -1, -1));
    const QRect area = PropValueArea(in);
    if (AItem->PropType() == TPropItemType::pitCheckbox) {
        QStyleOptionButton box;
        box.initFrom(this);
        box.rect = PlaceText(area, in.szCheck, in.nAlign);
        // Any text that is not empty counts as checked, even "0". The state is assigned whole,
        // replacing what initFrom took from the grid, so the box looks disabled by the item's
        // read-only flag alone.
        box.state = (AItem->ReadOnly() ? QStyle::State_None : QStyle::State_Enabled) |
                    (AValue.isEmpty() ? QStyle::State_Off : QStyle::State_On);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, this);
    } else if (!AValue.isEmpty()) {
        p.setPen(AItem->ReadOnly() ? TColorToQColor(clGrayText) : palette().color(QPalette::Text));
        p.drawText(area, HorzAlignment(in.nAlign) | Qt::AlignVCenter,
                   fontMetrics().elidedText(AValue, Qt::ElideRight, area.width()));
    }
}
