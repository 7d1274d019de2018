// Painting of the tab bar in the styled look (through QStyle) and the classic one (fixed colours).
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitLook.h"
#include "ui_kit/uSmartTabs.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <qdrawutil.h>

namespace {

// The selected outline also frames the pane in the classic look, so the selected tab and the pane
// read as one shape.
const QColor c_clSelectedOutline(137, 140, 149);
const QColor c_clUnselectedOutline(192, 192, 192);
const QColor c_clHotFill(217, 240, 252);

} // namespace

// Paints from back to front: the pane, the unselected tabs, the selected tab, the buttons and last
// the drop indicator. The order matters because the later parts may overlap the earlier ones.
void TCustomSmartTabBar::paintEvent(QPaintEvent*)
{
    // Qt paints widgets into a back buffer already, so no bitmap of our own is needed.
    QPainter p(this);
    const QColor face = TColorToQColor(clBtnFace);
    const QRect pane(0, m_nPaneTop, width(), height() - m_nPaneTop);
    if (KitStyled()) {
        p.fillRect(QRect(0, 0, width(), m_nPaneTop), face);
        QStyleOptionTabWidgetFrame opt;
        opt.initFrom(this);
        opt.rect = pane;
        opt.shape = QTabBar::RoundedNorth;
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
    } else {
        p.fillRect(pane, face);
        p.setPen(c_clSelectedOutline);
        // A one-pixel pen draws the right and bottom lines just outside the rectangle's size. For
        // a pane 100 wide the shrunken rectangle puts the right line at 99, still inside the
        // widget.
        p.drawRect(pane.adjusted(0, 0, -1, -1));
    }
    if (m_nBarWidth > 0) {
        p.save();
        // Cuts a partly visible tab off at the end of the bar. The restore below lifts the clip
        // again, or the buttons beyond that width would not show.
        p.setClipRect(QRect(0, 0, m_nBarWidth, height()));
        for (int i = 0; i < FTabs->Count(); ++i)
            if (FTabs->Items(i) != FSelectedTab)
                DrawTab(p, FTabs->Items(i));
        // Drawn after its neighbours because DrawTab makes it a pixel taller than its rectangle,
        // and nothing may paint over that row.
        if (FSelectedTab)
            DrawTab(p, FSelectedTab);
        p.restore();
    }
    if (m_rBtnMenu.State != TScrollButtonState::sbsHidden) {
        // The right button goes by the left one's visibility, so the two appear and disappear as a
        // pair.
        if (m_rBtnLeftScroll.State != TScrollButtonState::sbsHidden) {
            DrawScrollButton(p, c_nBtnScrollLeft, m_rBtnLeftScroll.State, m_rBtnLeftScroll.Rect);
            DrawScrollButton(p, c_nBtnScrollRight, m_rBtnRightScroll.State, m_rBtnRightScroll.Rect);
        }
        DrawScrollButton(p, c_nBtnMenu, m_rBtnMenu.State, m_rBtnMenu.Rect);
    }
    if (!m_rDropIndicator.isNull())
        p.fillRect(m_rDropIndicator, Qt::black);
}

void TCustomSmartTabBar::DrawTab(QPainter& Canvas, TSmartTab* Tab)
{
    if (m_fDestroying)
        return;
    Q_ASSERT(Tab);
    const QRect r = Tab->DisplayRect();
    // Tabs scrolled off to the left or starting past the end of the bar are skipped, and
    // OnCustomDraw is not called for them.
    if (r.x() < 0 || RectRight(r) < FMargin || r.x() >= m_nBarWidth)
        return;
    // The selected tab gains a row at the bottom and the others lose one at the top, so it looks
    // raised. From y 2 and height 24 the selected tab becomes y 2, height 25, and another one y 3,
    // height 23.
    QRect b = r;
    if (Tab == FSelectedTab)
        b.setHeight(b.height() + 1);
    else
        b.setTop(b.top() + 1);
    Canvas.save();
    if (KitStyled())
        DrawTabStyled(Canvas, Tab, b);
    else
        DrawTabClassic(Canvas, Tab, b);
    // The painter is restored before OnCustomDraw, so the handler does not inherit the pen, brush
    // or font used here. It paints over the finished tab and gets the unadjusted rectangle.
    Canvas.restore();
    if (OnCustomDraw) {
        TCustomDrawState state;
        if (Tab == FSelectedTab)
            state.Include(TCustomDrawStateItem::cdsSelected);
        if (Tab == FHotTab)
            state.Include(TCustomDrawStateItem::cdsHot);
        OnCustomDraw(this, Canvas, Tab, r, state);
    }
}

void TCustomSmartTabBar::DrawTabStyled(QPainter& Canvas, TSmartTab* Tab, QRect B)
{
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.rect = B;
    opt.shape = QTabBar::RoundedNorth;
    opt.position = QStyleOptionTab::Middle;
    // initFrom describes the whole bar, which counts as under the mouse wherever the mouse is on
    // it. Both flags are cleared and then set for the one tab they apply to.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    if (Tab == FSelectedTab)
        opt.state |= QStyle::State_Selected;
    else if (Tab == FHotTab)
        opt.state |= QStyle::State_MouseOver;
    // Just the shape is left to the style; DrawTabContent adds the image, caption and close
    // button, the same way for both looks.
    style()->drawControl(QStyle::CE_TabBarTabShape, &opt, &Canvas, this);
    DrawTabContent(Canvas, Tab, B, palette().color(QPalette::WindowText));
}

void TCustomSmartTabBar::DrawTabClassic(QPainter& Canvas, TSmartTab* Tab, QRect B)
{
    QColor fill;
    QColor outline;
    if (Tab == FSelectedTab) {
        fill = Qt::white;
        outline = c_clSelectedOutline;
    } else {
        fill = Tab == FHotTab ? c_clHotFill : TColorToQColor(clBtnFace);
        outline = c_clUnselectedOutline;
    }
    Canvas.fillRect(B, fill);
    Canvas.setPen(outline);
    const int l = B.x(), t = B.y(), r = RectRight(B), bottom = RectBottom(B);
    // Left, top and right lines only: the bottom stays open, so the selected tab runs into the
    // pane.
    Canvas.drawLine(l, bottom - 1, l, t);
    Canvas.drawLine(l, t, r - 1, t);
    Canvas.drawLine(r - 1, t, r - 1, bottom - 1);
    DrawTabContent(Canvas, Tab, B, palette().color(QPalette::WindowText));
}

bool TCustomSmartTabBar::CloseShownOn(const TSmartTab* Tab) const
{
    // This decides about painting alone. DrawTabContent keeps room for the button in each mode
    // except stscShowNone.
    switch (FTabShowClose) {
    case TSmartTabShowClose::stscShowNone:
        return false;
    case TSmartTabShowClose::stscShowAll:
        return true;
    case TSmartTabShowClose::stscShowActive:
        return Tab == FSelectedTab;
    case TSmartTabShowClose::stscShowMouseOver:
        return Tab == FHotTab;
    case TSmartTabShowClose::stscShowActiveAndMouseOver:
        return Tab == FSelectedTab || Tab == FHotTab;
    }
    return false;
}

void TCustomSmartTabBar::DrawTabContent(QPainter& Canvas, TSmartTab* Tab, QRect B, const QColor& ATextColor)
{
    const bool image = Tab->ImageIndex() != -1 && FImages;
    auto drawImage = [&](QRect& VArea) {
        // Centred vertically: an image 16 high in an area of 22 starts 3 pixels down.
        FImages->Draw(Canvas, VArea.x(), VArea.y() + (VArea.height() - FImages->Height()) / 2, Tab->ImageIndex());
    };
    // A pinned tab shows its image at most, without caption or close button.
    if (Tab->Pinned()) {
        if (image) {
            B.adjust(1, 1, -1, -1);
            B.setLeft(B.left() + 2);
            drawImage(B);
        }
        return;
    }
    if (FTabShowClose != TSmartTabShowClose::stscShowNone) {
        const QRect c = GetCloseButtonRect(Tab, Tab->DisplayRect());
        if (CloseShownOn(Tab))
            DrawCloseButton(Canvas, Tab, c);
        // The caption ends where the close button begins even while the button is not shown, so
        // the text does not shift when the mouse comes over the tab.
        B.setWidth(c.x() - B.x());
    } else
        B.setWidth(B.width() - 2);
    // From here setLeft moves the left edge and keeps the right one, so each step narrows the
    // area. A width of 102 becomes 100 here, and with an image 16 wide 76 remain for the caption
    // (5, 16 and 3 less).
    B.adjust(1, 1, -1, -1);
    if (image) {
        B.setLeft(B.left() + 5);
        drawImage(B);
        B.setLeft(B.left() + FImages->Width());
    }
    B.setLeft(B.left() + 3);
    // A very narrow tab has no room left for text.
    if (B.width() <= 0)
        return;
    Canvas.setFont(font());
    Canvas.setPen(ATextColor);
    const QString text = Canvas.fontMetrics().elidedText(Tab->DisplayCaption(), Qt::ElideRight, B.width());
    Canvas.drawText(B, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void TCustomSmartTabBar::DrawCloseButton(QPainter& Canvas, TSmartTab* Tab, const QRect& C)
{
    const bool pressed = Tab == FClosingTab;
    const bool hotOver = Tab == FHotTab && m_fHotClose;
    QColor fill;
    // Pressed wins over hot. The selected tab uses greys and the others blues; an invalid colour
    // means no fill, so the tab's own background shows through.
    if (Tab == FSelectedTab)
        fill = pressed ? QColor(200, 200, 200) : hotOver ? QColor(223, 223, 223) : QColor();
    else
        fill = pressed ? QColor(114, 200, 245) : hotOver ? QColor(158, 217, 248) : QColor();
    if (fill.isValid())
        Canvas.fillRect(pressed ? C.adjusted(1, 1, -1, -1) : C, fill);
    // Centres the cross, 8 pixels across, in the button.
    const int x = (RectRight(C) + 1 + C.x() - 8) / 2;
    const int y = (RectBottom(C) + 1 + C.y() - 8) / 2;
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    // The cross is drawn twice, a wide lighter one below a thin dark one, which softens the edges
    // while antialiasing is off.
    Canvas.setPen(QPen(QColor(143, 141, 137), 2));
    Canvas.drawLine(x, y, x + 7, y + 7);
    Canvas.drawLine(x + 7, y, x, y + 7);
    Canvas.setPen(QPen(QColor(68, 68, 68), 1));
    Canvas.drawLine(x, y, x + 7, y + 7);
    Canvas.drawLine(x + 7, y, x, y + 7);
}

void TCustomSmartTabBar::DrawScrollButton(QPainter& Canvas, int Kind, TScrollButtonState State, const QRect& Rect)
{
    if (!KitStyled()) {
        DrawScrollButtonClassic(Canvas, Kind, State, Rect);
        return;
    }
    QStyleOption opt;
    opt.initFrom(this);
    opt.rect = Rect;
    // These flags come from the whole bar, so they are cleared and set again from this button's
    // own state. That lets one arrow look disabled on an enabled bar; a disabled bar disables them
    // all.
    opt.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_Enabled);
    opt.state |= QStyle::State_Raised;
    if (State != TScrollButtonState::sbsDisabled && isEnabled())
        opt.state |= QStyle::State_Enabled;
    if (State == TScrollButtonState::sbsHot)
        opt.state |= QStyle::State_MouseOver;
    if (State == TScrollButtonState::sbsPressed)
        opt.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &Canvas, this);
    const QStyle::PrimitiveElement arrow = Kind == c_nBtnScrollLeft    ? QStyle::PE_IndicatorArrowLeft
                                           : Kind == c_nBtnScrollRight ? QStyle::PE_IndicatorArrowRight
                                                                       : QStyle::PE_IndicatorArrowDown;
    // The arrow shares the option with the panel, so it follows the same enabled, hot and pressed
    // flags.
    style()->drawPrimitive(arrow, &opt, &Canvas, this);
}

void TCustomSmartTabBar::DrawScrollButtonClassic(QPainter& Canvas, int Kind, TScrollButtonState State, QRect Rect)
{
    Canvas.save();
    const bool pressed = State == TScrollButtonState::sbsPressed;
    const QBrush face(TColorToQColor(clBtnFace));
    qDrawWinButton(&Canvas, Rect, palette(), pressed, &face);
    // The arrow moves with the pressed face. Rect is a copy, so the caller's rectangle stays put.
    if (pressed)
        Rect.translate(1, 1);
    const bool menu = Kind == c_nBtnMenu;
    // The triangle is 7 pixels along its base and 4 deep, lying flat for the menu and upright for
    // scrolling. In a button of 17 by 17 the menu arrow starts at 5 across and 6 down.
    const int w = menu ? 7 : 4, h = menu ? 4 : 7;
    const int x = Rect.x() + (Rect.width() - w) / 2;
    const int y = Rect.y() + (Rect.height() - h) / 2;
    QPolygon triangle;
    if (Kind == c_nBtnScrollLeft)
        triangle << QPoint(x, y + 3) << QPoint(x + 3, y) << QPoint(x + 3, y + 6);
    else if (Kind == c_nBtnScrollRight)
        triangle << QPoint(x + 3, y + 3) << QPoint(x, y) << QPoint(x, y + 6);
    else
        triangle << QPoint(x, y) << QPoint(x + 6, y) << QPoint(x + 3, y + 3);
    auto draw = [&](const QColor& AColor, const QPoint& AOffset) {
        // Pen and brush share the colour, so the outline belongs to the triangle and it fills its
        // full 7 by 4 pixels.
        Canvas.setPen(AColor);
        Canvas.setBrush(AColor);
        Canvas.drawPolygon(triangle.translated(AOffset));
    };
    switch (State) {
    case TScrollButtonState::sbsDisabled:
        // The white copy, one pixel down and right, must come first: the grey one on top leaves a
        // light edge that looks engraved.
        draw(Qt::white, QPoint(1, 1));
        draw(QColor(128, 128, 128), QPoint());
        break;
    case TScrollButtonState::sbsHot:
        draw(QColor(0, 0, 255), QPoint());
        break;
    case TScrollButtonState::sbsPressed:
        draw(QColor(0, 0, 128), QPoint());
        break;
    default:
        draw(Qt::black, QPoint());
        break;
    }
    Canvas.restore();
}
