#include "ui_kit/uPopupMenuEx.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

int g_nMenuItemMinHeight = 0;

namespace {

// One axis of the placement: the menu's extent ALen starting at AStart, kept off [AExclLo, AExclHi)
// when it covers it and inside [AAreaLo, AAreaHi): after the excluded range first, else before it.
int PlaceBesideExcluded(int AStart, int ALen, int AExclLo, int AExclHi, int AAreaLo, int AAreaHi)
{
    if (AExclHi > AExclLo && AStart < AExclHi && AStart + ALen > AExclLo)
        AStart = AExclHi;
    if (AStart + ALen <= AAreaHi)
        return std::max(AStart, AAreaLo);
    if (AExclHi > AExclLo) {
        const int nBefore = AExclLo - ALen;
        if (nBefore >= AAreaLo || AExclLo - AAreaLo > AAreaHi - AExclHi)
            return std::max(nBefore, AAreaLo);
    }
    return std::max(AAreaHi - ALen, AAreaLo);
}

int KeepInside(int AStart, int ALen, int AAreaLo, int AAreaHi)
{
    return std::max(std::min(AStart, AAreaHi - ALen), AAreaLo);
}

} // namespace

QPoint PopupMenuPos(QSize ASize, QPoint APoint, TPopupAlignment AAlign, bool ARightToLeft, const QRect& AExclude,
                    bool AVertical, const QRect& AScreen)
{
    if (ARightToLeft && AAlign != TPopupAlignment::paCenter)
        AAlign = AAlign == TPopupAlignment::paLeft ? TPopupAlignment::paRight : TPopupAlignment::paLeft;
    int x = APoint.x();
    if (AAlign == TPopupAlignment::paRight)
        x -= ASize.width();
    else if (AAlign == TPopupAlignment::paCenter)
        x -= ASize.width() / 2;
    int y = APoint.y();
    // QRect's right() and bottom() are inclusive: work with half-open ranges.
    const int nAreaRight = AScreen.x() + AScreen.width(), nAreaBottom = AScreen.y() + AScreen.height();
    const int nExclRight = AExclude.x() + AExclude.width(), nExclBottom = AExclude.y() + AExclude.height();
    if (AVertical) {
        y = PlaceBesideExcluded(y, ASize.height(), AExclude.y(), nExclBottom, AScreen.y(), nAreaBottom);
        x = KeepInside(x, ASize.width(), AScreen.x(), nAreaRight);
    } else {
        x = PlaceBesideExcluded(x, ASize.width(), AExclude.x(), nExclRight, AScreen.x(), nAreaRight);
        y = KeepInside(y, ASize.height(), AScreen.y(), nAreaBottom);
    }
    return {x, y};
}

void PopupMenuEx(QMenu* AMenu, int X, int Y, const QRect& AExcludeRect, bool AVertical, TPopupAlignment AAlign)
{
    const QPoint pt(X, Y);
    // The menu fills itself (aboutToShow) inside popup() before it is measured; Qt would then move it
    // over the excluded rectangle when it does not fit, so the place is set once its size is known.
    AMenu->popup(pt);
    const QScreen* screen = QGuiApplication::screenAt(pt);
    if (!screen)
        screen = AMenu->screen();
    if (!screen)
        return;
    const bool fRightToLeft = AMenu->layoutDirection() == Qt::RightToLeft;
    AMenu->move(PopupMenuPos(AMenu->size(), pt, AAlign, fRightToLeft, AExcludeRect, AVertical,
                             screen->availableGeometry()));
}

void SetMenuFont(const QString& AName, int ASize)
{
    QFont font = QApplication::font("QMenu");
    font.setFamily(AName);
    if (ASize > 0)
        font.setPointSize(ASize);
    QApplication::setFont(font, "QMenu");
    QApplication::setFont(font, "QMenuBar");
    g_nMenuItemMinHeight = QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("Wy")).height() + 2;
}

QSize TPopupListEx::sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ASize,
                                     const QWidget* AWidget) const
{
    QSize size = QProxyStyle::sizeFromContents(AType, AOption, ASize, AWidget);
    if (AType != CT_MenuItem || g_nMenuItemMinHeight == 0)
        return size;
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(AOption);
    if (item && item->menuItemType != QStyleOptionMenuItem::Separator)
        size.setHeight(std::max(size.height(), g_nMenuItemMinHeight));
    return size;
}

void InstallPopupListEx()
{
    if (dynamic_cast<TPopupListEx*>(QApplication::style()))
        return;
    QApplication::setStyle(new TPopupListEx(QStyleFactory::create(QApplication::style()->name())));
}
