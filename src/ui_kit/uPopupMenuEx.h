#pragma once

// Popup menus shown beside the control that opened them, and the font and minimum item height of
// every menu of the application. Main thread only.

#include <QPoint>
#include <QProxyStyle>
#include <QRect>
#include <QSize>

#include <cstdint>

class QMenu;

// Where a menu lies relative to its popup point, as the menu's alignment says it.
enum class TPopupAlignment : uint8_t
{
    paLeft,
    paRight,
    paCenter
};

// The top-left corner of a menu of ASize shown at APoint inside AScreen (the available geometry):
// aligned at APoint by AAlign (mirrored right-to-left), then kept off AExclude: below or above it
// when AVertical, right or left of it otherwise, on the side where the menu fits (else the roomier
// one), and inside the screen.
QPoint PopupMenuPos(QSize ASize, QPoint APoint, TPopupAlignment AAlign, bool ARightToLeft, const QRect& AExclude,
                    bool AVertical, const QRect& AScreen);

// Shows AMenu at (X, Y) in screen co-ordinates, beside AExcludeRect (for example the button that
// opened it) instead of over it. The menu's own handlers fill it before it is measured.
void PopupMenuEx(QMenu* AMenu, int X, int Y, const QRect& AExcludeRect, bool AVertical,
                 TPopupAlignment AAlign = TPopupAlignment::paLeft);

// The minimum height of menu items other than separators; 0 (the style's own measure) until
// SetMenuFont runs.
extern int g_nMenuItemMinHeight;

// The font of every menu and menu bar, and g_nMenuItemMinHeight: the height of "Wy" in it + 2.
void SetMenuFont(const QString& AName, int ASize);

// The application's style with menu items raised to g_nMenuItemMinHeight.
class TPopupListEx : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    QSize sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ASize,
                           const QWidget* AWidget) const override;
};

// Puts a TPopupListEx over the application's style (once; the program does it at start).
void InstallPopupListEx();
