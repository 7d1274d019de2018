#pragma once

// The geometry of one cell of the property grid, apart from the widget so that it is tested without a
// screen: the parts of a cell (bounds, image, label, selection), where a point lies in it, and where
// aligned texts and check boxes go. Columns: 0 holds the names, every further one a value.

#include "foundation/uGuiTypes.h"
#include "ui_kit/uTableCtrlTypes.h"

#include <QRect>
#include <QSize>

constexpr int c_nPropIndent = 16; // per level, and the expand glyph's width

struct TPropCellInput
{
    QRect rcCell;              // the cell's bounds (a category row's name cell spans the row)
    int nRowLeft = 0;          // the row's left edge (R.Left)
    int nColumn = 0;           // 0 names, > 0 values
    int nLevel = 0;            // the row's indent level
    bool fHasChildren = false;
    bool fCategory = false;
    bool fCheckbox = false;    // a check-box item (its value cells hold a check box)
    TAlignment nAlign = TAlignment::taLeftJustify; // the column's alignment
    QSize szImages;            // the grid's small images; empty without them
    bool fItemImage = false;   // the item has an image (ImageIndex is not -1)
    QSize szCheck;             // a check box
};

// Where the names start: the row's left + level × 16 + 2, and 16 further for an item with children.
int PropIndentEnd(const TPropCellInput& AIn);
int PropNameStart(const TPropCellInput& AIn);

QRect PropCellPartRect(const TPropCellInput& AIn, TDisplayCode ACode);
// AText: the extent of the cell's text (the name in its font, the value), or null not to test it.
THitTests PropHitTestCell(const TPropCellInput& AIn, const QPoint& APoint, const QSize* AText);

// The area in which a value cell's text is drawn and the check box placed.
QRect PropValueArea(const TPropCellInput& AIn);
