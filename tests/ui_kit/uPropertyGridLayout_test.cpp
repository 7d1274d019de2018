/*
 * Checks the geometry of property grid cells against fixed pixel numbers: which parts of a cell a
 * point hits, which rectangle a part takes, and where a box or text lands inside an area. Two
 * builders fill a TPropCellInput, one for a name cell and one for a value cell. The tests change
 * single fields of a copy and pass it to the layout functions. No widget or event takes part, so
 * the expected pixels follow from the builders' numbers and the sizes passed in.
 */
#include "ui_kit/uPropertyGridLayout.h"
#include "ui_kit/uTableCellLayout.h"

#include <gtest/gtest.h>

namespace {

using H = THitTest;

// A name cell of a level-1 item with children in a grid with 16-pixel pictures: the indent ends at
// 18, the glyph at 34, the picture at 50, the label starts at 54.
TPropCellInput NameCell()
{
    TPropCellInput in;
    in.rcCell = QRect(0, 20, 150, 18);
    in.nLevel = 1;
    in.fHasChildren = true;
    in.szImages = QSize(16, 16);
    in.fItemImage = true;
    in.szCheck = QSize(13, 13);
    return in;
}

// The cell covers x 150 to 249. The tests expect a left-aligned box at 152 and a text label at
// 156.
TPropCellInput ValueCell(bool ACheckbox, TAlignment AAlign)
{
    TPropCellInput in;
    in.rcCell = QRect(150, 20, 100, 18);
    in.nColumn = 1;
    in.fCheckbox = ACheckbox;
    in.nAlign = AAlign;
    in.szCheck = QSize(13, 13);
    return in;
}

} // namespace

TEST(PropertyGridLayout, HitTestsTheNameCell)
{
    const TPropCellInput in = NameCell();
    const QSize text(40, 14);
    struct TCase
    {
        const char* sWhat;
        QPoint pt;
        // True passes the 40-pixel text size, and then only the text itself, x 54 to 93, counts as
        // the label. False passes null and the whole label area counts. So x = 120 appears twice
        // with different results.
        bool fCheckText;
        THitTests expected;
    };
    // The rows walk through the cell from left to right. The label area ends one pixel before the
    // cell does, so x = 149 belongs to the item alone.
    const TCase cases[] = {
        {"outside the cell", {10, 5}, false, {}},
        {"on the cell's first two pixels", {1, 28}, false, {H::htOnItem}},
        {"left of the indent end", {10, 28}, false, {H::htOnItem, H::htOnIndent}},
        {"on the expand glyph", {25, 28}, false, {H::htOnItem, H::htOnButton}},
        {"on the picture", {40, 28}, false, {H::htOnItem, H::htOnIcon}},
        {"between picture and label", {52, 28}, false, {H::htOnItem}},
        {"on the label", {120, 28}, false, {H::htOnItem, H::htOnLabel}},
        {"on the label's text", {60, 28}, true, {H::htOnItem, H::htOnLabel}},
        {"beside the label's text", {120, 28}, true, {H::htOnItem}},
        {"on the last pixel", {149, 28}, false, {H::htOnItem}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sWhat);
        EXPECT_EQ(PropHitTestCell(in, c.pt, c.fCheckText ? &text : nullptr), c.expected);
    }

    // Without children the name starts at the indent end; without pictures the label follows at + 4.
    TPropCellInput leaf = NameCell();
    // Dropping the glyph and the picture moves the label from 54 to 22: x = 20 falls in the
    // 4-pixel gap and x = 23 on the label.
    leaf.fHasChildren = false;
    leaf.szImages = QSize();
    EXPECT_EQ(PropNameStart(leaf), 18);
    EXPECT_EQ(PropHitTestCell(leaf, {20, 28}, nullptr), (THitTests{H::htOnItem}));
    EXPECT_EQ(PropHitTestCell(leaf, {23, 28}, nullptr), (THitTests{H::htOnItem, H::htOnLabel}));

    // A right-aligned name column: the text sits at the right end.
    TPropCellInput right = leaf;
    // The 40-pixel text now ends with the label area, at 148, and so starts at 109: x = 140 hits
    // it and x = 30 does not.
    right.nAlign = TAlignment::taRightJustify;
    EXPECT_EQ(PropHitTestCell(right, {140, 28}, &text), (THitTests{H::htOnItem, H::htOnLabel}));
    EXPECT_EQ(PropHitTestCell(right, {30, 28}, &text), (THitTests{H::htOnItem}));

    // A category row's name is left-aligned whatever the column says.
    TPropCellInput category = right;
    // The copy still carries taRightJustify, so a hit at x = 30 proves that fCategory overrides
    // it.
    category.fCategory = true;
    EXPECT_EQ(PropHitTestCell(category, {30, 28}, &text), (THitTests{H::htOnItem, H::htOnLabel}));
}

TEST(PropertyGridLayout, HitTestsValueCellsByTheirAlignment)
{
    struct TCase
    {
        const char* sWhat;
        TAlignment nAlign;
        int x;
        bool fOnBox;
    };
    // The box area runs from 152 to 249: left 152..164, centre 194..206, right 236..248.
    const TCase cases[] = {
        {"left box", TAlignment::taLeftJustify, 156, true},
        {"left box, point in the middle", TAlignment::taLeftJustify, 200, false},
        {"centred box", TAlignment::taCenter, 200, true},
        {"centred box, point at the left", TAlignment::taCenter, 156, false},
        {"right box", TAlignment::taRightJustify, 244, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sWhat);
        const THitTests hit = PropHitTestCell(ValueCell(true, c.nAlign), {c.x, 28}, nullptr);
        EXPECT_TRUE(hit.Contains(H::htOnItem));
        EXPECT_EQ(hit.Contains(H::htOnStateIcon), c.fOnBox);
        // A checkbox cell reports no label, not even beside the box.
        EXPECT_FALSE(hit.Contains(H::htOnLabel));
    }

    // This text covers 156 to 185 when left-aligned and 219 to 248 when right-aligned, so x = 230
    // changes its result with the alignment.
    const QSize text(30, 14);
    EXPECT_EQ(PropHitTestCell(ValueCell(false, TAlignment::taLeftJustify), {160, 28}, &text),
              (THitTests{H::htOnItem, H::htOnLabel}));
    EXPECT_EQ(PropHitTestCell(ValueCell(false, TAlignment::taLeftJustify), {230, 28}, &text), (THitTests{H::htOnItem}));
    EXPECT_EQ(PropHitTestCell(ValueCell(false, TAlignment::taRightJustify), {230, 28}, &text),
              (THitTests{H::htOnItem, H::htOnLabel}));
    EXPECT_EQ(PropHitTestCell(ValueCell(false, TAlignment::taRightJustify), {230, 28}, nullptr),
              (THitTests{H::htOnItem, H::htOnLabel}));
}

TEST(PropertyGridLayout, PartsOfACell)
{
    const TPropCellInput name = NameCell();
    EXPECT_EQ(PropCellPartRect(name, TDisplayCode::drBounds), name.rcCell);
    // The picture is centred vertically: (18 - 16) / 2 = 1 pixel below the cell's top at 20.
    EXPECT_EQ(PropCellPartRect(name, TDisplayCode::drIcon), QRect(34, 21, 16, 16));
    EXPECT_EQ(PropCellPartRect(name, TDisplayCode::drLabel), QRect(54, 20, 95, 18));
    // The selection starts where the picture ends, at 50, not at the label, and runs to the cell's
    // right edge.
    EXPECT_EQ(PropCellPartRect(name, TDisplayCode::drSelectBounds), QRect(50, 20, 100, 18));

    TPropCellInput plain = name;
    plain.szImages = QSize();
    EXPECT_EQ(PropCellPartRect(plain, TDisplayCode::drIcon).width(), 0) << "no pictures: an empty icon";
    // The glyph keeps its place without pictures: 18 + 16 + 4 = 38.
    EXPECT_EQ(PropCellPartRect(plain, TDisplayCode::drLabel).left(), 38);

    const TPropCellInput value = ValueCell(false, TAlignment::taLeftJustify);
    // A value cell has no picture, yet the empty rectangle keeps a position and the cell's height.
    EXPECT_EQ(PropCellPartRect(value, TDisplayCode::drIcon), QRect(152, 20, 0, 18));
    EXPECT_EQ(PropCellPartRect(value, TDisplayCode::drLabel), QRect(156, 20, 93, 18));
    EXPECT_EQ(PropCellPartRect(value, TDisplayCode::drSelectBounds).width(), 0);
}

TEST(PropertyGridLayout, BoxesPlacedByAlignment)
{
    const QRect area(10, 0, 100, 20);
    // Vertically the box is centred whatever the alignment: (20 - 13) / 2 = 3, rounded down. The
    // centred x is 10 + 87 / 2 = 53, the right one 10 + 100 - 13 = 97.
    EXPECT_EQ(PlaceText(area, {13, 13}, TAlignment::taLeftJustify), QRect(10, 3, 13, 13));
    EXPECT_EQ(PlaceText(area, {13, 13}, TAlignment::taRightJustify), QRect(97, 3, 13, 13));
    EXPECT_EQ(PlaceText(area, {13, 13}, TAlignment::taCenter), QRect(53, 3, 13, 13));
}
