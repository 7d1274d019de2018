#pragma once

// The geometry of one cell of the table list view. Painting, hit tests, cell rectangles and
// automatic column widths all take their measures from LayoutCell, so that what is drawn is what
// is hit. Rectangles are in the list's client co-ordinates.

#include "foundation/uGuiTypes.h"
#include "ui_kit/uTableCtrlTypes.h"

#include <QPoint>
#include <QRect>
#include <QSize>

constexpr int c_nTreeIndent = 19;   // per tree level
constexpr int c_nExpColArea = 19;   // after the indentation, with expand/collapse buttons
constexpr int c_nExpColButton = 18; // the part of that area the button is drawn in
constexpr int c_nNoExpColArea = 2;  // after the indentation, without buttons
constexpr int c_nCellMargin = 2;    // inside a cell, left (outside the tree part) and right
constexpr int c_nStateImageWidth = 16;

// What decides the layout of one cell.
struct TCellLayoutInput
{
    QRect rcCell;              // the cell's bounds
    bool fTreeColumn = false;  // first column in display order of a list in tree mode
    bool fExpColBtn = false;   // toExpColBtn
    bool fFirstColumn = false; // first column in display order (wider text gap)
    TMyColumnOptions nOptions;
    TAlignment nAlign = TAlignment::taLeftJustify;
    int nLevel = 0;
    int nExpColIcon = -1; // -1 no button, 0 collapsed, 1 expanded
    int nStateImage = c_nStateNone;
    int nImage = -1;  // the cell's small image
    QSize oImageSize; // the small image list's image size; empty when the list has none
};

struct TCellLayout
{
    QRect rcContent;          // the cell less its right margin
    bool fOnlyImages = false; // images placed by the column's alignment, no text
    QRect rcIndent;           // tree column: the indentation of the row's level
    QRect rcExpCol;           // tree column: the area after the indentation
    QRect rcButton;           // tree column: where the button is drawn (empty without one)
    bool fStateShown = false;
    QRect rcState;           // 16 wide, the row's height
    bool fIconShown = false; // the small-image area is there (the image itself may be -1)
    QRect rcIcon;            // the small-image area, the row's height
    int nGap = 0;            // between what stands before the text and the text; 0 when nothing does
    QRect rcLabel;           // where the text goes: after the gap, to the content's right edge
};

TCellLayout LayoutCell(const TCellLayoutInput& AIn);

// The parts of the cell under APoint (empty when the point is outside the cell less its right margin).
// With ATextSize the label counts only inside the text box placed as it is painted.
THitTests HitTestCell(const TCellLayoutInput& AIn, const TCellLayout& ALayout, const QPoint& APoint,
                      const QSize* ATextSize);

// The rectangle of one part of the cell: drBounds the cell, drIcon the small image, drLabel the text
// area, drSelectBounds (first column) the cell from where the selection band starts.
QRect CellPartRect(const TCellLayoutInput& AIn, const TCellLayout& ALayout, TDisplayCode ACode);

// How far right of the row's left edge the selection band of a row starts.
int SelectionLeftOffset(const TCellLayoutInput& AFirstColumn, bool ATreeMode);

// The width a cell needs for a text of ATextWidth pixels (0 for none).
int CellContentWidth(const TCellLayoutInput& AIn, int ATextWidth);

// Where a text of ATextSize stands inside ARect, by alignment and vertically centred.
QRect PlaceText(const QRect& ARect, const QSize& ATextSize, TAlignment AAlign);
// Qt's horizontal alignment for a column's alignment.
Qt::Alignment HorzAlignment(TAlignment AAlign);
// Where (X, Y) lies outside a viewport of ASize: above, below, left or right of it; empty inside.
THitTests OutsideViewport(const QSize& ASize, int X, int Y);
