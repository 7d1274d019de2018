/*
 * Works out, from one TPropCellInput and with no state kept between calls, where the pieces of a
 * grid cell lie and what a point in it hits. The indent and name start are measured from the row's
 * left edge and feed both the part rectangles and the hit test. Widths are clamped at 0, so a
 * narrow cell gives empty areas rather than negative ones.
 */
#include "ui_kit/uPropertyGridLayout.h"

#include "ui_kit/uTableCellLayout.h"

namespace {

// A category row counts as a name cell whatever its column.
bool NameCell(const TPropCellInput& AIn)
{
    return AIn.nColumn == 0 || AIn.fCategory;
}

// The width the item's image takes in the name cell (0 without one).
int PropImageWidth(const TPropCellInput& AIn)
{
    return AIn.fItemImage && !AIn.szImages.isEmpty() ? AIn.szImages.width() : 0;
}

int CellRight(const QRect& ACell)
{
    return ACell.x() + ACell.width();
}

} // namespace

int PropIndentEnd(const TPropCellInput& AIn)
{
    // With nRowLeft 0 and nLevel 2 this is 0 + 32 + 2 = 34; an item with children then starts its
    // name at 50.
    return AIn.nRowLeft + AIn.nLevel * c_nPropIndent + 2;
}

int PropNameStart(const TPropCellInput& AIn)
{
    return PropIndentEnd(AIn) + (AIn.fHasChildren ? c_nPropIndent : 0);
}

QRect PropValueArea(const TPropCellInput& AIn)
{
    const QRect& c = AIn.rcCell;
    const int nLeft = c.x() + 2 + (AIn.fCheckbox ? 0 : 2);
    // A cell at x 100, 80 wide and without a check box gives nLeft 104 and width 180 - 1 - 104 =
    // 75.
    return QRect(nLeft, c.y(), std::max(CellRight(c) - 1 - nLeft, 0), c.height());
}

QRect PropCellPartRect(const TPropCellInput& AIn, TDisplayCode ACode)
{
    const QRect& c = AIn.rcCell;
    const bool fName = NameCell(AIn);
    const int nLeft = fName ? PropNameStart(AIn) : c.x() + 2;
    // Value cells carry no images of their own.
    const int nImage = fName && !AIn.szImages.isEmpty() ? AIn.szImages.width() : 0;
    switch (ACode) {
    case TDisplayCode::drBounds:
        return c;
    case TDisplayCode::drIcon:
        if (nImage == 0)
            return QRect(nLeft, c.y(), 0, c.height());
        return QRect(nLeft, c.y() + (c.height() - AIn.szImages.height()) / 2, AIn.szImages.width(),
                     AIn.szImages.height());
    case TDisplayCode::drLabel: {
        const int x = nLeft + nImage + 4;
        return QRect(x, c.y(), std::max(CellRight(c) - 1 - x, 0), c.height());
    }
    case TDisplayCode::drSelectBounds:
        if (!fName)
            return QRect(c.x(), c.y(), 0, c.height());
        // Unlike the label, the selection has no gap after the image and runs to the cell's very
        // edge.
        return QRect(nLeft + nImage, c.y(), std::max(CellRight(c) - nLeft - nImage, 0), c.height());
    }
    return c;
}

THitTests PropHitTestCell(const TPropCellInput& AIn, const QPoint& APoint, const QSize* AText)
{
    const QRect& c = AIn.rcCell;
    THitTests r;
    if (!c.contains(APoint))
        return r;
    r.Include(THitTest::htOnItem);
    const int x = APoint.x();
    // The outer 2 pixels on the left and 1 on the right report only htOnItem.
    if (x < c.x() + 2 || x >= CellRight(c) - 1)
        return r;
    // With a text extent, only the text counts as the label.
    const auto onText = [&](const QRect& AArea, TAlignment AAlign) {
        return !AText || PlaceText(AArea, *AText, AAlign).contains(APoint);
    };
    if (NameCell(AIn)) {
        const int nIndentEnd = PropIndentEnd(AIn);
        const int nStart = PropNameStart(AIn);
        if (x < nIndentEnd)
            return r.Include(THitTest::htOnIndent);
        if (x < nStart)
            return AIn.fHasChildren ? r.Include(THitTest::htOnButton) : r;
        const int nImage = PropImageWidth(AIn);
        if (x < nStart + nImage)
            return r.Include(THitTest::htOnIcon);
        const int nLabel = nStart + nImage + 4;
        // The 4-pixel gap between image and text belongs to neither.
        if (x < nLabel)
            return r;
        const QRect area(nLabel, c.y(), std::max(CellRight(c) - 1 - nLabel, 0), c.height());
        // Category captions ignore the column's alignment.
        const TAlignment nAlign = AIn.fCategory ? TAlignment::taLeftJustify : AIn.nAlign;
        if (onText(area, nAlign))
            r.Include(THitTest::htOnLabel);
        return r;
    }
    const QRect area = PropValueArea(AIn);
    if (AIn.fCheckbox) {
        // Only the box itself gives htOnStateIcon; AText plays no part for check-box items.
        if (PlaceText(area, AIn.szCheck, AIn.nAlign).contains(APoint))
            r.Include(THitTest::htOnStateIcon);
        return r;
    }
    // Without a check box the area starts 4 pixels in, so x offsets 2 and 3 pass the border test
    // yet are not label.
    if (x >= area.x() && onText(area, AIn.nAlign))
        r.Include(THitTest::htOnLabel);
    return r;
}
