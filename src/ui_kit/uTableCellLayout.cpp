/*
 * Works out where the parts of a table or tree cell lie, without painting anything. LayoutCell
 * goes from left to right and cuts the cell into indent, expand area, state image, icon and label.
 * HitTestCell and CellPartRect read those rectangles back, so they must get the same input the
 * layout was made from. CellContentWidth runs LayoutCell on a very wide cell to find the natural
 * width. SelectionLeftOffset adds up the tree and image widths on its own, so a change to them in
 * LayoutCell has to be repeated there.
 */
#include "ui_kit/uTableCellLayout.h"

namespace {

bool StateShown(const TCellLayoutInput& AIn)
{
    // The "always" option keeps the room even in a cell without an image, so the labels of a
    // column line up. IconShown follows the same pattern.
    return AIn.nOptions.Contains(TMyColumnOption::mcoDrawStateImage) &&
           (AIn.nOptions.Contains(TMyColumnOption::mcoStateImageAlways) || AIn.nStateImage != c_nStateNone);
}

bool IconShown(const TCellLayoutInput& AIn)
{
    return !AIn.oImageSize.isEmpty() && AIn.nOptions.Contains(TMyColumnOption::mcoDrawSmallImage) &&
           (AIn.nOptions.Contains(TMyColumnOption::mcoSmallImageAlways) || AIn.nImage != -1);
}

// A rectangle from x, w wide, over the vertical extent of ARow.
QRect Span(const QRect& ARow, int x, int w)
{
    return QRect(x, ARow.top(), w, ARow.height());
}

} // namespace

TCellLayout LayoutCell(const TCellLayoutInput& AIn)
{
    TCellLayout o;
    const QRect& c = AIn.rcCell;
    o.rcContent = QRect(c.left(), c.top(), c.width() - c_nCellMargin, c.height());
    // QRect::right() would be one less; the sums below need the exclusive edge.
    const int nRight = o.rcContent.left() + o.rcContent.width(); // exclusive
    int x = c.left();
    if (AIn.fTreeColumn) {
        o.rcIndent = Span(c, x, AIn.nLevel * c_nTreeIndent);
        x += AIn.nLevel * c_nTreeIndent;
        const int nArea = AIn.fExpColBtn ? c_nExpColArea : c_nNoExpColArea;
        o.rcExpCol = Span(c, x, nArea);
        // The area is reserved even when this row has no button to show, so labels on the same
        // level stay aligned.
        if (AIn.fExpColBtn && AIn.nExpColIcon != -1)
            o.rcButton = Span(c, x, c_nExpColButton);
        x += nArea;
    } else {
        x += c_nCellMargin;
    }
    o.fStateShown = StateShown(AIn);
    o.fIconShown = IconShown(AIn);
    const int nStateW = o.fStateShown ? c_nStateImageWidth : 0;
    const int nIconW = o.fIconShown ? AIn.oImageSize.width() : 0;
    o.fOnlyImages = !AIn.fTreeColumn && AIn.nOptions.Contains(TMyColumnOption::mcoOnlyImages);
    if (o.fOnlyImages) {
        // Both images are aligned as one block. Centred between x 2 and 98, a block of 32 starts
        // at (2 + 98 - 32) / 2 = 34. The label gets no width.
        const int nBlock = nStateW + nIconW;
        int bx = x;
        if (AIn.nAlign == TAlignment::taRightJustify)
            bx = nRight - nBlock;
        else if (AIn.nAlign == TAlignment::taCenter)
            bx = (x + nRight - nBlock) / 2;
        o.rcState = Span(c, bx, nStateW);
        o.rcIcon = Span(c, bx + nStateW, nIconW);
        o.rcLabel = Span(c, bx, 0);
        return o;
    }
    // A hidden image has width 0, so x does not move, yet its rectangle still has a valid left
    // edge.
    o.rcState = Span(c, x, nStateW);
    x += nStateW;
    o.rcIcon = Span(c, x, nIconW);
    x += nIconW;
    if (AIn.fTreeColumn || o.fStateShown || o.fIconShown)
        o.nGap = AIn.fFirstColumn ? 4 : 2;
    x += o.nGap;
    // In a cell too narrow for its images the label becomes empty instead of negative.
    o.rcLabel = Span(c, x, std::max(0, nRight - x));
    return o;
}

QRect PlaceText(const QRect& ARect, const QSize& ATextSize, TAlignment AAlign)
{
    // The text is not cut to the rectangle: 100 wide, centred in 60, it starts 20 to the left of
    // it.
    int x = ARect.left();
    if (AAlign == TAlignment::taRightJustify)
        x = ARect.left() + ARect.width() - ATextSize.width();
    else if (AAlign == TAlignment::taCenter)
        x = ARect.left() + (ARect.width() - ATextSize.width()) / 2;
    const int y = ARect.top() + (ARect.height() - ATextSize.height()) / 2;
    return QRect(x, y, ATextSize.width(), ATextSize.height());
}

Qt::Alignment HorzAlignment(TAlignment AAlign)
{
    switch (AAlign) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

THitTests OutsideViewport(const QSize& ASize, int X, int Y)
{
    THitTests r;
    // The vertical test comes first, so a point off a corner reports only htAbove or htBelow. A
    // point inside gives an empty set.
    if (Y < 0)
        r.Include(THitTest::htAbove);
    else if (Y >= ASize.height())
        r.Include(THitTest::htBelow);
    else if (X < 0)
        r.Include(THitTest::htToLeft);
    else if (X >= ASize.width())
        r.Include(THitTest::htToRight);
    return r;
}

THitTests HitTestCell(const TCellLayoutInput& AIn, const TCellLayout& ALayout, const QPoint& APoint,
                      const QSize* ATextSize)
{
    THitTests r;
    const QRect& c = AIn.rcCell;
    // The margin at the right edge does not belong to the item, so a point there gives an empty
    // set.
    if (APoint.x() < c.left() || APoint.x() >= c.left() + c.width() - c_nCellMargin || APoint.y() < c.top() ||
        APoint.y() > c.bottom())
        return r;
    r.Include(THitTest::htOnItem);
    const int x = APoint.x();
    if (AIn.fTreeColumn) {
        if (x < ALayout.rcExpCol.left())
            return r.Include(THitTest::htOnIndent);
        if (x < ALayout.rcExpCol.left() + ALayout.rcExpCol.width())
            return r.Include(AIn.nExpColIcon != -1 ? THitTest::htOnButton : THitTest::htOnIndent);
    } else if (x < c.left() + c_nCellMargin) {
        return r;
    }
    auto inside = [x](const QRect& ARect) { return ARect.width() > 0 && x >= ARect.left() && x <= ARect.right(); };
    if (ALayout.fStateShown && inside(ALayout.rcState))
        return r.Include(THitTest::htOnStateIcon);
    if (ALayout.fIconShown && inside(ALayout.rcIcon))
        return r.Include(THitTest::htOnIcon);
    if (ALayout.fOnlyImages || x < ALayout.rcLabel.left())
        return r;
    // Without a text size the whole label area counts as the label; with one, just the rectangle
    // the text takes up, left-aligned in a tree column.
    if (!ATextSize) {
        r.Include(THitTest::htOnLabel);
    } else {
        const QRect rcText =
            PlaceText(ALayout.rcLabel, *ATextSize, AIn.fTreeColumn ? TAlignment::taLeftJustify : AIn.nAlign);
        if (rcText.contains(APoint))
            r.Include(THitTest::htOnLabel);
    }
    return r;
}

QRect CellPartRect(const TCellLayoutInput& AIn, const TCellLayout& ALayout, TDisplayCode ACode)
{
    switch (ACode) {
    case TDisplayCode::drBounds:
        return AIn.rcCell;
    case TDisplayCode::drLabel:
        return ALayout.rcLabel;
    case TDisplayCode::drIcon:
        if (!ALayout.fIconShown)
            return QRect(ALayout.fOnlyImages ? ALayout.rcIcon.left() : ALayout.rcIcon.left(), AIn.rcCell.top(), 0, 0);
        return QRect(ALayout.rcIcon.left(), AIn.rcCell.top() + (AIn.rcCell.height() - AIn.oImageSize.height()) / 2,
                     ALayout.rcIcon.width(), AIn.oImageSize.height());
    case TDisplayCode::drSelectBounds:
        if (!AIn.fFirstColumn)
            return AIn.rcCell;
        // In the first column the selection starts after the tree part and the images; in other
        // columns it covers the whole cell.
        return AIn.rcCell.adjusted(SelectionLeftOffset(AIn, AIn.fTreeColumn), 0, 0, 0);
    }
    return AIn.rcCell;
}

int SelectionLeftOffset(const TCellLayoutInput& AFirstColumn, bool ATreeMode)
{
    int n = 0;
    if (ATreeMode)
        n += AFirstColumn.nLevel * c_nTreeIndent + (AFirstColumn.fExpColBtn ? c_nExpColArea : c_nNoExpColArea);
    if (StateShown(AFirstColumn))
        n += c_nStateImageWidth;
    if (IconShown(AFirstColumn))
        n += AFirstColumn.oImageSize.width();
    // The extra pixels are added only when something stands before the label; otherwise the offset
    // stays 0.
    if (n > 0)
        n += ATreeMode ? 1 : 3;
    return n;
}

int CellContentWidth(const TCellLayoutInput& AIn, int ATextWidth)
{
    TCellLayoutInput in = AIn;
    // The cell starts at 0, so left edges can be read as widths, and it is wide enough that the
    // label is not squeezed.
    in.rcCell = QRect(0, 0, 1 << 20, 1);
    const TCellLayout o = LayoutCell(in);
    if (o.fOnlyImages)
        return 2 * c_nCellMargin + o.rcState.width() + o.rcIcon.width();
    // The gap counts only when there is text. Outside the first column, an icon of 16 with a text
    // of 50 needs 16 + 2 + 50 plus both margins; without text, 16 plus the margins.
    int nLeft = o.rcLabel.left() - o.nGap;
    if (ATextWidth > 0)
        nLeft += o.nGap + ATextWidth;
    return nLeft + c_nCellMargin;
}
