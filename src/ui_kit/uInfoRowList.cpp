/*
 * Paints the button in a row's value cell, finds the row whose button lies under a point, and
 * sizes the caption column and the memo box to their text. Painting and hit-testing both take the
 * square from InfoRowButtonRect, so a change there moves the picture and the clickable area
 * together. An item counts as a row only when column 1 holds data under kInfoRowRole; the lookups
 * answer -1 for others.
 */
#include "ui_kit/uInfoRowList.h"

#include "ui_kit/uGuiUtils.h"

#include <QGroupBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

QRect InfoRowButtonRect(const QRect& ARowRect)
{
    // QRect::right() is the last pixel inside, hence the + 1. A row from x = 0, 200 wide and 20
    // high, gives x = 199 + 1 - 18 = 182 and a top offset of 2; the square covers 182 to 197.
    return QRect(ARowRect.right() + 1 - kInfoRowButtonSpace, ARowRect.top() + (ARowRect.height() - 16) / 2, 16, 16);
}

TInfoRowDelegate::TInfoRowDelegate(std::function<QIcon(int ARow)> AButton, QObject* AParent)
    : QStyledItemDelegate(AParent), m_fnButton(std::move(AButton))
{
}

void TInfoRowDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    const QVariant vRow = AIndex.data(kInfoRowRole);
    QIcon oButton;
    if (vRow.isValid() && (AOption.state & QStyle::State_Selected))
        oButton = m_fnButton(vRow.toInt());
    QStyleOptionViewItem o(AOption);
    // Only the copy is narrowed; the button is placed from the untouched AOption.rect.
    if (!oButton.isNull())
        o.rect.setRight(o.rect.right() - kInfoRowButtonSpace);
    QStyledItemDelegate::paint(APainter, o, AIndex);
    if (!oButton.isNull())
        oButton.paint(APainter, InfoRowButtonRect(AOption.rect));
}

int InfoRowButtonAt(const QTreeWidget* AList, const QPoint& APos, const std::function<bool(int ARow)>& AHasButton)
{
    QTreeWidgetItem* pItem = AList->itemAt(APos);
    if (pItem == nullptr || !pItem->data(1, kInfoRowRole).isValid())
        return -1;
    const int nRow = pItem->data(1, kInfoRowRole).toInt();
    // The union takes in the value cell's right edge, from which paint also derives the square.
    const QRect rRow = AList->visualItemRect(pItem).united(AList->visualRect(AList->indexFromItem(pItem, 1)));
    return AHasButton(nRow) && InfoRowButtonRect(rRow).contains(APos) ? nRow : -1;
}

int InfoRowCurrent(const QTreeWidget* AList)
{
    const QTreeWidgetItem* pItem = AList->currentItem();
    if (pItem == nullptr || !pItem->data(1, kInfoRowRole).isValid())
        return -1;
    return pItem->data(1, kInfoRowRole).toInt();
}

void SizeInfoCaptionColumn(QTreeWidget* AList, const QStringList& ACaptions)
{
    const QFontMetrics fm(AList->font());
    int nWidest = 0;
    for (const QString& s : ACaptions)
        nWidest = std::max(nWidest, fm.horizontalAdvance(s));
    // The rows lie one level below their groups, behind the groups' branch marks: two indentations.
    const int nMargins = 2 * (AList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, AList) + 1);
    // With a widest caption of 100, a focus margin of 2 and an indentation of 20: nMargins is 6,
    // so 8 wins, and the width is 100 + 8 + 40 = 148.
    AList->setColumnWidth(0, nWidest + std::max(8, nMargins) + 2 * AList->indentation());
}

void FitInfoLinesBox(QGroupBox* ABox, QPlainTextEdit* AMemo, int AMinHeight)
{
    const int nNeed = MemoLinesHeight(AMemo, AMemo->document()->blockCount() + 1);
    // What the box takes up around the memo's viewport, measured from the present heights, so the
    // layout must have run before.
    const int nFrame = ABox->height() - AMemo->viewport()->height();
    if (nNeed != AMemo->viewport()->height())
        ABox->setFixedHeight(std::max(AMinHeight, nNeed + nFrame));
}
