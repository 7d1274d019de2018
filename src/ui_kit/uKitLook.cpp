/*
 * Translates the kit's TColor values to Qt colours and back, converts colours between RGB and an
 * integer hue, luminance and saturation scale, and paints the tree button. System colours pass
 * through one table from index to palette role, so they follow the application palette as it is at
 * each call. The alternate row shade is a round trip through the two colour conversions. A single
 * flag picks the look, and the button reads it each time it is drawn.
 */
#include "ui_kit/uKitLook.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace {

bool g_fKitStyled = true;

// False means the index has no counterpart; VRole is then left unset, so the caller must not use
// it.
bool PaletteRoleOf(uint32_t AIndex, QPalette::ColorGroup& VGroup, QPalette::ColorRole& VRole)
{
    // The active group is used whatever window has the focus, so colours do not change when a
    // window goes inactive; only grey text takes the disabled group.
    VGroup = QPalette::Active;
    switch (AIndex) {
    case 0x00:
        VRole = QPalette::Mid;
        return true;
    case 0x05:
        VRole = QPalette::Base;
        return true;
    case 0x08:
        VRole = QPalette::Text;
        return true;
    case 0x0D:
        VRole = QPalette::Highlight;
        return true;
    case 0x0E:
        VRole = QPalette::HighlightedText;
        return true;
    case 0x0F:
        VRole = QPalette::Button;
        return true;
    case 0x10:
        VRole = QPalette::Dark;
        return true;
    case 0x11:
        VGroup = QPalette::Disabled;
        VRole = QPalette::Text;
        return true;
    case 0x12:
        VRole = QPalette::ButtonText;
        return true;
    case 0x14:
        VRole = QPalette::Light;
        return true;
    case 0x17:
        VRole = QPalette::ToolTipText;
        return true;
    case 0x18:
        VRole = QPalette::ToolTipBase;
        return true;
    case 0x1A:
        VRole = QPalette::Link;
        return true;
    default:
        return false;
    }
}

} // namespace

QColor TColorToQColor(TColor AColor)
{
    // Unsigned, so that testing the top byte and shifting do not depend on the sign of a system
    // colour.
    const auto n = static_cast<uint32_t>(AColor);
    if ((n & 0xFF000000u) == 0xFF000000u) {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        if (!PaletteRoleOf(n & 0xFFu, group, role))
            return {};
        return QGuiApplication::palette().color(group, role);
    }
    if ((n & 0xFF000000u) != 0)
        return {};
    // Red is the low byte: clNavy, 0x800000, becomes red 0, green 0, blue 128.
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

TColor QColorToTColor(const QColor& AColor)
{
    if (!AColor.isValid())
        return clNone;
    return TColor(AColor.red() | (AColor.green() << 8) | (AColor.blue() << 16));
}

bool KitStyled()
{
    return g_fKitStyled;
}

// Only stores the flag and repaints nothing; controls already on screen change at their next
// paint.
void SetKitStyled(bool AStyled)
{
    g_fKitStyled = AStyled;
}

namespace {

constexpr int c_nHlsMax = 240;
constexpr int c_nRgbMax = 255;

// One channel's value, from n1 to n2, at a hue on a circle of 240: it rises over 0 to 40, stays at
// n2 up to 120, falls until 160 and is n1 from there on. With n1 = 0, n2 = 240 and hue 20 the
// result is (240 * 20 + 20) / 40 = 120. The added 20 rounds the division.
int HueToRgb(int n1, int n2, int nHue)
{
    if (nHue < 0)
        nHue += c_nHlsMax;
    if (nHue > c_nHlsMax)
        nHue -= c_nHlsMax;
    if (nHue < c_nHlsMax / 6)
        return n1 + (((n2 - n1) * nHue + c_nHlsMax / 12) / (c_nHlsMax / 6));
    if (nHue < c_nHlsMax / 2)
        return n2;
    if (nHue < c_nHlsMax * 2 / 3)
        return n1 + (((n2 - n1) * (c_nHlsMax * 2 / 3 - nHue) + c_nHlsMax / 12) / (c_nHlsMax / 6));
    return n1;
}

} // namespace

void ColorRGBToHLS(const QColor& AColor, int& VHue, int& VLuminance, int& VSaturation)
{
    const int r = AColor.red(), g = AColor.green(), b = AColor.blue();
    const int nMax = std::max({r, g, b}), nMin = std::min({r, g, b});
    VLuminance = ((nMax + nMin) * c_nHlsMax + c_nRgbMax) / (2 * c_nRgbMax);
    // Greys leave here, which also keeps black and white from dividing by zero below. Their hue
    // has no meaning and is set to 160.
    if (nMax == nMin) {
        VSaturation = 0;
        VHue = c_nHlsMax * 2 / 3;
        return;
    }
    const int nDelta = nMax - nMin;
    if (VLuminance <= c_nHlsMax / 2)
        VSaturation = (nDelta * c_nHlsMax + (nMax + nMin) / 2) / (nMax + nMin);
    else
        VSaturation = (nDelta * c_nHlsMax + (2 * c_nRgbMax - nMax - nMin) / 2) / (2 * c_nRgbMax - nMax - nMin);
    // Each channel's distance from the largest one, scaled to 0..40, a sixth of the circle.
    const int rd = ((nMax - r) * (c_nHlsMax / 6) + nDelta / 2) / nDelta;
    const int gd = ((nMax - g) * (c_nHlsMax / 6) + nDelta / 2) / nDelta;
    const int bd = ((nMax - b) * (c_nHlsMax / 6) + nDelta / 2) / nDelta;
    if (r == nMax)
        VHue = bd - gd;
    else if (g == nMax)
        VHue = c_nHlsMax / 3 + rd - bd;
    else
        VHue = 2 * c_nHlsMax / 3 + gd - rd;
    // A red with some blue falls below zero: (255, 0, 128) gives 20 - 40 = -20, which wraps to
    // 220.
    if (VHue < 0)
        VHue += c_nHlsMax;
    if (VHue > c_nHlsMax)
        VHue -= c_nHlsMax;
}

QColor ColorHLSToRGB(int AHue, int ALuminance, int ASaturation)
{
    if (ASaturation == 0) {
        const int v = std::clamp(ALuminance * c_nRgbMax / c_nHlsMax, 0, 255);
        return QColor(v, v, v);
    }
    // n2 and n1 are the highest and lowest channel values, lying evenly about the luminance.
    // Luminance 120 with saturation 240 gives 240 and 0.
    const int n2 = ALuminance <= c_nHlsMax / 2
                       ? (ALuminance * (c_nHlsMax + ASaturation) + c_nHlsMax / 2) / c_nHlsMax
                       : ALuminance + ASaturation - (ALuminance * ASaturation + c_nHlsMax / 2) / c_nHlsMax;
    const int n1 = 2 * ALuminance - n2;
    auto channel = [&](int nHue) {
        return std::clamp((HueToRgb(n1, n2, nHue) * c_nRgbMax + c_nHlsMax / 2) / c_nHlsMax, 0, 255);
    };
    // Red and blue read the same curve a third of the circle (80) ahead of and behind green.
    return QColor(channel(AHue + c_nHlsMax / 3), channel(AHue), channel(AHue - c_nHlsMax / 3));
}

QColor AltRowColorOf(const QColor& ABackground)
{
    int h = 0, l = 0, s = 0;
    ColorRGBToHLS(ABackground, h, l, s);
    // Stepping towards the middle keeps the luminance in range at both ends. White goes from 240
    // to 230 and comes back as (244, 244, 244).
    l = l < 120 ? l + 10 : l - 10;
    return ColorHLSToRGB(h, l, s);
}

void DrawExpandButton(QPainter& APainter, const QWidget* AWidget, const QRect& AArea, bool AExpanded)
{
    if (KitStyled()) {
        QStyleOption opt;
        opt.initFrom(AWidget);
        opt.rect = AArea;
        opt.state = QStyle::State_Children | QStyle::State_Item | (AExpanded ? QStyle::State_Open : QStyle::State_None);
        AWidget->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, &APainter, AWidget);
        return;
    }
    const QRect box(AArea.left() + (AArea.width() - 9) / 2, AArea.top() + (AArea.height() - 9) / 2, 9, 9);
    APainter.save();
    APainter.setPen(TColorToQColor(clBtnShadow));
    APainter.setBrush(TColorToQColor(clWindow));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
    // reduction to stay within 9 × 9.
    APainter.drawRect(box.adjusted(0, 0, -1, -1));
    APainter.setPen(TColorToQColor(clWindowText));
    const int ym = box.top() + 4, xm = box.left() + 4;
    APainter.drawLine(box.left() + 2, ym, box.right() - 2, ym);
    if (!AExpanded)
        APainter.drawLine(xm, box.top() + 2, xm, box.bottom() - 2);
    APainter.restore();
}
