#pragma once

// The two looks of the kit's controls and the colours they paint with. The styled look draws through
// the application's QStyle; the classic look uses fixed colours. Both keep the same geometry, so a
// switch only repaints.

#include "foundation/uGuiTypes.h"

#include <QColor>

// Delphi's system colours: 0xFF000000 + the system colour index.
constexpr TColor clScrollBar = TColor(0xFF000000);
constexpr TColor clWindow = TColor(0xFF000005);
constexpr TColor clWindowText = TColor(0xFF000008);
constexpr TColor clHighlight = TColor(0xFF00000D);
constexpr TColor clHighlightText = TColor(0xFF00000E);
constexpr TColor clBtnFace = TColor(0xFF00000F);
constexpr TColor clBtnShadow = TColor(0xFF000010);
constexpr TColor clGrayText = TColor(0xFF000011);
constexpr TColor clBtnText = TColor(0xFF000012);
constexpr TColor clBtnHighlight = TColor(0xFF000014);
constexpr TColor clInfoText = TColor(0xFF000017);
constexpr TColor clInfoBk = TColor(0xFF000018);
constexpr TColor clHotLight = TColor(0xFF00001A);

// Fixed colours in 0x00BBGGRR form.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;

// The colour that AColor stands for: 0x00BBGGRR gives that colour, a system colour the application
// palette's colour of the same role, clNone (or anything unknown) an invalid QColor.
QColor TColorToQColor(TColor AColor);
// The 0x00BBGGRR form of a valid colour; clNone for an invalid one.
TColor QColorToTColor(const QColor& AColor);

// Whether the kit's controls draw in the styled look (the default) or the classic one. Set on the
// main thread; controls read it when they paint.
bool KitStyled();
void SetKitStyled(bool AStyled);

class QPainter;
class QRect;
class QWidget;

// The expand (plus) or collapse (minus) button of a tree row centred in AArea: the style's branch
// indicator in the styled look, a 9 × 9 box in the classic one.
void DrawExpandButton(QPainter& APainter, const QWidget* AWidget, const QRect& AArea, bool AExpanded);

// Hue, luminance and saturation on the 0..240 scale, and back.
void ColorRGBToHLS(const QColor& AColor, int& VHue, int& VLuminance, int& VSaturation);
QColor ColorHLSToRGB(int AHue, int ALuminance, int ASaturation);
// The alternate row colour of a list on ABackground: its luminance 10 higher when below 120, else
// 10 lower.
QColor AltRowColorOf(const QColor& ABackground);
