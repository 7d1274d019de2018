/*
 * Checks the conversion between TColor and QColor in both directions for fixed colours, and from
 * TColor for system colours, which are looked up in the application's palette.
 */
#include "ui_kit/uKitLook.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

TEST(KitLook, FixedColoursAreBlueGreenRed)
{
    struct Case
    {
        TColor nColor;
        QColor oExpected;
    };
    // Red is the lowest byte: 0x00DB9834 splits into blue 0xDB, green 0x98 and red 0x34.
    const Case cases[] = {
        {clRed, QColor(255, 0, 0)},          {clBlue, QColor(0, 0, 255)},
        {0x00408000, QColor(0, 0x80, 0x40)}, {0x00DB9834, QColor(0x34, 0x98, 0xDB)},
        {clBlack, QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TColorToQColor(c.nColor), c.oExpected) << std::hex << c.nColor;
        EXPECT_EQ(QColorToTColor(c.oExpected), c.nColor);
    }
}

TEST(KitLook, NoneAndUnknownColoursAreInvalid)
{
    EXPECT_FALSE(TColorToQColor(clNone).isValid());
    EXPECT_FALSE(TColorToQColor(TColor(0xFF0000FF)).isValid());
    EXPECT_EQ(QColorToTColor(QColor()), clNone);
}

TEST(KitLook, SystemColoursFollowThePalette)
{
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(1, 2, 3));
    // The gray text is taken from the palette's disabled group, the highlight from the active one.
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(4, 5, 6));
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(pal);
    EXPECT_EQ(TColorToQColor(clHighlight), QColor(1, 2, 3));
    EXPECT_EQ(TColorToQColor(clGrayText), QColor(4, 5, 6));
    // The palette is shared by the whole process, so later tests need the old one back.
    QApplication::setPalette(saved);
}
