// The tab bar's layout, selection and pinning. Its tabs and their collection are in uSmartTabItems.cpp,
// mouse handling in uSmartTabsMouse.cpp, painting in uSmartTabsPaint.cpp.
#include "ui_kit/uSmartTabs.h"

#include "ui_kit/uImageList.h"
#include "ui_kit/uKitLook.h"
#include "ui_kit/uKitSetters.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

// ---- TCustomSmartTabBar ----

TCustomSmartTabBar::TCustomSmartTabBar(QWidget* AParent) : QWidget(AParent), FTabs(std::make_unique<TSmartTabs>(this))
{
    // Without tracking, move events would arrive only while a button is held, and the hot tab
    // could not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    resize(width(), 23);
    UpdatePaneTop();
}

// The flag goes up first because clearing the tabs calls back into the bar, where it stops layout,
// selection and left-tab changes. The tabs are cleared here, while the members those callbacks use
// still exist.
TCustomSmartTabBar::~TCustomSmartTabBar()
{
    m_fDestroying = true;
    OnTabSelected = nullptr;
    OnTabSelecting = nullptr;
    OnChange = nullptr;
    FImages = nullptr;
    FTabs->Clear();
    m_pListMenu.reset();
}

TSmartTab* TCustomSmartTabBar::AddTab(const QString& ACaption, void* AData)
{
    return InsertTab(FTabs->Count(), ACaption, AData);
}

TSmartTab* TCustomSmartTabBar::InsertTab(int AIdx, const QString& ACaption, void* AData)
{
    // Caption and data are filled in before the bracket closes, so selection handlers run for a
    // first tab already see them.
    TSmartTabsUpdate update(*FTabs);
    TSmartTab* tab = FTabs->Insert(AIdx);
    tab->FCaption = ACaption;
    tab->FData = AData;
    // An index inside the pinned block makes the new tab pinned: with 2 pinned tabs, index 1
    // raises the count to 3, while index 2 adds the first unpinned tab.
    if (AIdx < m_nPinnedTabs)
        ++m_nPinnedTabs;
    return tab;
}

bool TCustomSmartTabBar::RemoveTab(TSmartTab* ATab)
{
    const int i = ATab ? FTabs->IndexOf(ATab) : -1;
    if (i < 0)
        return false;
    FTabs->Delete(i);
    return true;
}

void TCustomSmartTabBar::DeleteTab(int AIdx)
{
    FTabs->Delete(AIdx);
}

TSmartTab* TCustomSmartTabBar::FindByData(const void* Data) const
{
    for (int i = 0; i < FTabs->Count(); ++i)
        if (FTabs->Items(i)->Data() == Data)
            return FTabs->Items(i);
    return nullptr;
}

void TCustomSmartTabBar::TabRemoving(TSmartTab* ATab)
{
    const int idx = FTabs->IndexOf(ATab);
    // The left tab first: its layout pass may find ATab under the mouse again, before the references go.
    if (!m_fDestroying && ATab == LeftTab()) {
        // There is still an unpinned tab before it, so the view steps back by one: with 1 pinned
        // tab and the left tab at index 3, the tab at index 2 takes over.
        if (idx > m_nPinnedTabs)
            SetLeftTab(ATab->GetPrevious());
        // Otherwise the tab after it becomes the left tab: it takes this index once ATab is gone.
        else if (ATab->GetNext())
            m_fLeftTabChangedByRemoval = true;
    }
    // Cleared directly because SetSelectedTab rejects null. The next DoChange then tries to select
    // the first remaining tab.
    if (FSelectedTab == ATab)
        FSelectedTab = nullptr;
    if (FHotTab == ATab)
        SetHotTab(nullptr);
    if (FMouseDownClosingTab == ATab)
        FMouseDownClosingTab = nullptr;
    if (FClosingTab == ATab) {
        FClosingTab = nullptr;
        m_fClosingRemoved = true;
    }
    if (FLastInsertTab == ATab) {
        FLastInsertTab = nullptr;
        m_rDropIndicator = QRect();
    }
    // Both numbers drop together: removing index 1 with 3 pinned tabs and left index 5 leaves 2
    // and 4.
    if (idx < m_nPinnedTabs) {
        --m_nPinnedTabs;
        // The first unpinned tab shown stays the same tab.
        if (m_nLeftIndex > 0)
            --m_nLeftIndex;
    }
}

// The event waits until the tab is out of the list, so that LeftTab() already returns its
// successor. The flag is cleared first, so a handler that removes further tabs starts afresh.
void TCustomSmartTabBar::TabRemoved()
{
    if (m_fLeftTabChangedByRemoval) {
        m_fLeftTabChangedByRemoval = false;
        DoLeftTabChange();
    }
}

// Null when no unpinned tab exists, since the left index then equals the tab count.
TSmartTab* TCustomSmartTabBar::LeftTab() const
{
    return m_nLeftIndex >= 0 && m_nLeftIndex < FTabs->Count() ? FTabs->Items(m_nLeftIndex) : nullptr;
}

void TCustomSmartTabBar::SetLeftTab(TSmartTab* Value)
{
    const int i = Value ? FTabs->IndexOf(Value) : -1;
    // The left index may not point into the pinned block. Null, an unknown tab and a pinned tab
    // all give the first unpinned position: with 3 pinned tabs, the tab at index 1 yields 3.
    const int n = i > 0 ? std::max(i, m_nPinnedTabs) : m_nPinnedTabs;
    if (n == m_nLeftIndex)
        return;
    m_nLeftIndex = n;
    LayoutPass();
    DoLeftTabChange();
}

void TCustomSmartTabBar::SetImages(TImageList* Value)
{
    if (FImages == Value)
        return;
    // Set before the tabs are notified, so Images() is already null for them. The layout follows
    // because the image width is part of caption-based tab widths.
    FImages = Value;
    if (!Value)
        for (int i = FTabs->Count() - 1; i >= 0; --i)
            FTabs->Items(i)->Notification(nullptr);
    LayoutPass();
}

void TCustomSmartTabBar::SetMargin(int Value)
{
    AssignChanged(FMargin, Value, [this] { update(); });
}

void TCustomSmartTabBar::SetTabMinWidth(int Value)
{
    AssignChanged(FTabMinWidth, Value, [this] { LayoutPass(); });
}

void TCustomSmartTabBar::SetTabMaxWidth(int Value)
{
    AssignChanged(FTabMaxWidth, Value, [this] { LayoutPass(); });
}

void TCustomSmartTabBar::SetStretchTabs(bool Value)
{
    AssignChanged(FStretchTabs, Value, [this] { LayoutPass(); });
}

void TCustomSmartTabBar::SetTabShowClose(TSmartTabShowClose Value)
{
    AssignChanged(FTabShowClose, Value, [this] { LayoutPass(); });
}

const TCustomSmartTabBar::TScrollButtonInfo& TCustomSmartTabBar::ScrollButton(int AKind) const
{
    return const_cast<TCustomSmartTabBar*>(this)->Button(AKind);
}

TCustomSmartTabBar::TScrollButtonInfo& TCustomSmartTabBar::Button(int AKind)
{
    Q_ASSERT(AKind >= c_nBtnScrollLeft && AKind <= c_nBtnMenu);
    return AKind == c_nBtnScrollLeft ? m_rBtnLeftScroll : AKind == c_nBtnScrollRight ? m_rBtnRightScroll : m_rBtnMenu;
}

// ---- Geometry ----

void TCustomSmartTabBar::UpdatePaneTop()
{
    // The strip is never lower than 25 pixels: a font height of 13 gives 25, one of 20 gives 30.
    m_nPaneTop = std::max(fontMetrics().height() + 10, 25);
    setContentsMargins(2, m_nPaneTop, 2, 2);
}

void TCustomSmartTabBar::changeEvent(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::FontChange) {
        // Must precede the layout, which takes the tab height from m_nPaneTop.
        UpdatePaneTop();
        LayoutPass();
    }
    QWidget::changeEvent(AEvent);
}

void TCustomSmartTabBar::resizeEvent(QResizeEvent* AEvent)
{
    LayoutPass();
    QWidget::resizeEvent(AEvent);
}

// Pinned tabs have a fixed width, stretched tabs share what the margin and pinned tabs leave, and
// the others are measured from image, caption and close button. Stretched in a 640-pixel bar with
// margin 6 and nothing pinned, 4 tabs get 634 / 4 = 158 each; 10 tabs would get 63 and are raised
// to the minimum of 76, so they overflow and need scrolling.
QSize TCustomSmartTabBar::GetTabSize(const TSmartTab* Tab) const
{
    int w = 0;
    const int unpinned = FTabs->Count() - m_nPinnedTabs;
    if (FTabs->IndexOf(Tab) < m_nPinnedTabs)
        w = 21;
    else if (FStretchTabs) {
        // A held width replaces the division until SetHotTab(nullptr) resets it to -1, so tab
        // widths stay put meanwhile.
        if (m_nMouseTabWidth != -1)
            w = m_nMouseTabWidth;
        else if (unpinned > 0)
            w = (width() - FMargin - m_nPinnedWidth) / unpinned;
        w = std::max(std::min(w, FTabMaxWidth), FTabMinWidth);
    } else {
        if (Tab->ImageIndex() != -1 && FImages)
            w = FImages->Width() + 5;
        w += fontMetrics().horizontalAdvance(Tab->DisplayCaption());
        // A 60-pixel caption without image becomes 86 wide with room for a close button; without
        // it, 67, which the default minimum raises to 76.
        w += FTabShowClose != TSmartTabShowClose::stscShowNone ? 16 + 10 : 7;
        // The minimum is applied last, so it wins if it is set above the maximum.
        w = std::max(std::min(w, FTabMaxWidth), FTabMinWidth);
    }
    return QSize(std::min(std::abs(w), 65535), m_nPaneTop);
}

QRect TCustomSmartTabBar::GetCloseButtonRect(const TSmartTab* Tab, const QRect& TabRect) const
{
    if (FTabs->IndexOf(Tab) < m_nPinnedTabs || FTabShowClose == TSmartTabShowClose::stscShowNone)
        return QRect(QPoint(-1, -1), QPoint(-2, -2)); // (-1, -1, -1, -1): holds no point
    // For a tab from 100 to 220 the button covers 200 to 216, which leaves 4 pixels at the right.
    return QRect(RectRight(TabRect) - 20, TabRect.y() + 4, 16, 16);
}

// Places the tabs in three groups: pinned, scrolled out, shown. Pinned tabs come first because
// stretched widths depend on their total. It moves no buttons and fires no events, so MakeVisible
// can run it repeatedly to try out scroll positions.
void TCustomSmartTabBar::PositionPass()
{
    m_nPinnedWidth = 0;
    int x = FMargin;
    for (int i = 0; i < m_nPinnedTabs && i < FTabs->Count(); ++i) {
        TSmartTab* tab = FTabs->Items(i);
        tab->m_nLeft = x;
        const int w = GetTabSize(tab).width();
        x += w;
        m_nPinnedWidth += w;
    }
    int scrolledOut = 0;
    for (int i = m_nPinnedTabs; i < std::min(m_nLeftIndex, FTabs->Count()); ++i) {
        TSmartTab* tab = FTabs->Items(i);
        const int w = GetTabSize(tab).width();
        // An 80-pixel tab lands at -90 and ends at -10, outside the widget. MakeVisible recognises
        // scrolled-out tabs by this negative edge.
        tab->m_nLeft = -10 - w;
        scrolledOut += w;
    }
    x = FMargin + m_nPinnedWidth;
    for (int i = std::max(m_nLeftIndex, m_nPinnedTabs); i < FTabs->Count(); ++i) {
        TSmartTab* tab = FTabs->Items(i);
        tab->m_nLeft = x;
        x += GetTabSize(tab).width();
    }
    m_nLastTabRight = x;
    // The width needed if nothing were scrolled out: shown tabs ending at 267 plus 160 pixels
    // scrolled out make 427.
    m_nRequiredWidth = x + scrolledOut;
}

QSize TCustomSmartTabBar::ScrollButtonSize() const
{
    if (!KitStyled())
        return QSize(17, 17);
    const int n = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return n > 0 ? QSize(n, n) : QSize(17, 17);
}

QSize TCustomSmartTabBar::MenuButtonSize() const
{
    if (!KitStyled())
        return QSize(12, 17);
    const int w = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
    const int h = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return h > 0 ? QSize(w + 4, h) : QSize(11, 17);
}

// Corrects the left index, positions the tabs, decides whether buttons are needed and finally
// finds the hot tab anew. It runs after every change that can move tabs or alter the space for
// them.
void TCustomSmartTabBar::LayoutPass()
{
    // Removals can leave the index past the end. Being equal to the pinned count is valid even
    // then: it is the normal state when every tab is pinned.
    if (m_nLeftIndex >= FTabs->Count() && m_nLeftIndex != m_nPinnedTabs) {
        m_nLeftIndex = m_nPinnedTabs;
        DoLeftTabChange();
    }
    PositionPass();
    const int clientWidth = width();
    if (m_nRequiredWidth <= clientWidth || (m_nLeftIndex <= m_nPinnedTabs && m_nLastTabRight <= clientWidth)) {
        m_rBtnLeftScroll.State = m_rBtnRightScroll.State = m_rBtnMenu.State = TScrollButtonState::sbsHidden;
        // Everything fits, so no tab may stay scrolled out; the positions just computed used the
        // old index and must be redone.
        if (m_nLeftIndex != m_nPinnedTabs) {
            m_nLeftIndex = m_nPinnedTabs;
            PositionPass();
            DoLeftTabChange();
        }
        m_nBarWidth = clientWidth;
    } else {
        const QSize scroll = ScrollButtonSize();
        const QSize menu = MenuButtonSize();
        // Centres a button on the selected tab's height: in a strip of 25, a 17-pixel button
        // starts at 4.
        auto topOf = [this](int AHeight) {
            return FSelectedTab ? (RectBottom(FSelectedTab->DisplayRect()) - AHeight) / 2 : 2;
        };
        // The buttons are laid out from the right edge. With a width of 400, a 12-pixel menu
        // button and 17-pixel scroll buttons, the menu starts at 386, the scroll buttons at 352
        // and 369, and the tab area ends at 350.
        m_rBtnMenu.Rect = QRect(clientWidth - menu.width() - 2, topOf(menu.height()), menu.width(), menu.height());
        // Pinned tabs do not scroll, so when they alone fill the bar only the list menu is
        // offered.
        if (FMargin + m_nPinnedWidth >= clientWidth) {
            m_rBtnLeftScroll.State = m_rBtnRightScroll.State = TScrollButtonState::sbsHidden;
            m_nBarWidth = m_rBtnMenu.Rect.x() - 2;
        } else {
            const int top = topOf(scroll.height());
            m_rBtnLeftScroll.Rect =
                QRect(m_rBtnMenu.Rect.x() - 2 * scroll.width(), top, scroll.width(), scroll.height());
            m_rBtnRightScroll.Rect = m_rBtnLeftScroll.Rect.translated(scroll.width(), 0);
            m_nBarWidth = m_rBtnLeftScroll.Rect.x() - 2;
            m_rBtnLeftScroll.State =
                m_nLeftIndex > m_nPinnedTabs ? TScrollButtonState::sbsNormal : TScrollButtonState::sbsDisabled;
            m_rBtnRightScroll.State =
                m_nLastTabRight >= clientWidth ? TScrollButtonState::sbsNormal : TScrollButtonState::sbsDisabled;
        }
        m_rBtnMenu.State = TScrollButtonState::sbsNormal;
    }
    // Tabs may have moved under a resting pointer, so the hot tab is looked up again. This has to
    // follow the buttons' layout, as TabAt relies on the new m_nBarWidth.
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    TSmartTab* hot = rect().contains(cursor) ? TabAt(cursor.x(), cursor.y()) : nullptr;
    m_fHotClose = hot && GetCloseButtonRect(hot, hot->DisplayRect()).contains(cursor);
    SetHotTab(hot);
    update();
}

TSmartTab* TCustomSmartTabBar::TabAt(int X, int Y) const
{
    if (X >= m_nBarWidth)
        return nullptr;
    for (int i = 0; i < FTabs->Count(); ++i)
        if (FTabs->Items(i)->DisplayRect().contains(X, Y))
            return FTabs->Items(i);
    return nullptr;
}

void TCustomSmartTabBar::MakeVisible(TSmartTab* Tab)
{
    if (!Tab)
        return;
    const int old = m_nLeftIndex;
    const int count = FTabs->Count();
    // Scrolls only if there are unpinned tabs and room for them beside the pinned ones; otherwise
    // the left index returns to its start.
    if (m_nBarWidth > FMargin + m_nPinnedWidth && m_nPinnedTabs < count) {
        bool leftOnly = false;
        QRect r;
        // Each turn tries one left index and repositions the tabs. With 100-pixel tabs, margin 6
        // and a limit of 350, the tab at index 4 ends at 506, then 406, then 306, so the left
        // index goes from 0 to 2.
        for (;;) {
            PositionPass();
            r = Tab->DisplayRect();
            if (RectRight(r) > m_nBarWidth && !leftOnly) {
                if (m_nLeftIndex >= count - 1)
                    break;
                ++m_nLeftIndex;
            } else {
                if (r.x() >= 0)
                    break;
                --m_nLeftIndex;
                // After one step back the search may no longer go forward; otherwise a tab wider
                // than the free space would make it swing between two positions for ever.
                leftOnly = true;
            }
            if (m_nLeftIndex == count - 1)
                break;
        }
        if (r.x() < 0 && m_nLeftIndex > m_nPinnedTabs)
            --m_nLeftIndex;
    } else
        m_nLeftIndex = m_nPinnedTabs;
    if (m_nLeftIndex != old) {
        LayoutPass();
        DoLeftTabChange();
    }
}

// ---- Selection, pinning, change ----

void TCustomSmartTabBar::SetSelectedTab(TSmartTab* Value)
{
    // OnTabSelecting is asked last, so it sees only real changes to a non-null tab.
    if (!Value || Value == FSelectedTab || !DoTabSelecting(Value))
        return;
    FSelectedTab = Value;
    if (!m_fDestroying)
        update();
    // Scrolling comes after the assignment, because the layout aligns its buttons to the selected
    // tab, and before the event, so that handlers find the tab already scrolled to.
    MakeVisible(Value);
    DoTabSelected(Value);
}

void TCustomSmartTabBar::PinTab(int Idx)
{
    if (TabPinned(Idx) || Idx < 0 || Idx >= FTabs->Count())
        return;
    TSmartTabsUpdate update(*FTabs);
    TSmartTab* tab = FTabs->Items(Idx);
    // The tab joins the end of the pinned block: with 2 pinned tabs, index 5 moves to 2 and the
    // count becomes 3. The open bracket delays the layout until order, count and left index agree.
    FTabs->Move(Idx, m_nPinnedTabs);
    ++m_nPinnedTabs;
    if (m_nLeftIndex < m_nPinnedTabs) {
        m_nLeftIndex = m_nPinnedTabs;
        DoLeftTabChange();
    }
    DoTabMoved(tab, Idx);
}

void TCustomSmartTabBar::UnPinTab(int Idx)
{
    if (!TabPinned(Idx))
        return;
    TSmartTabsUpdate update(*FTabs);
    TSmartTab* tab = FTabs->Items(Idx);
    const int old = m_nPinnedTabs--;
    // If no unpinned tab was scrolled out, the left index follows the boundary, so the released
    // tab is the first one shown.
    if (m_nLeftIndex == old) {
        m_nLeftIndex = m_nPinnedTabs;
        DoLeftTabChange();
    }
    // The count is already lowered, so it names the first unpinned position: of 3 pinned tabs,
    // index 0 moves to 2 and the others slide to 0 and 1.
    FTabs->Move(Idx, m_nPinnedTabs);
    DoTabMoved(tab, Idx);
}

bool TCustomSmartTabBar::DoTabSelecting(TSmartTab* Tab)
{
    bool allow = true;
    if (OnTabSelecting)
        OnTabSelecting(this, Tab, allow);
    return allow;
}

void TCustomSmartTabBar::DoTabSelected(TSmartTab* Tab)
{
    if (OnTabSelected)
        OnTabSelected(this, Tab);
}

void TCustomSmartTabBar::DoTabClose(TSmartTab* Tab)
{
    if (OnTabClose)
        OnTabClose(this, Tab);
}

void TCustomSmartTabBar::DoTabMoved(TSmartTab* Tab, int OldIndex)
{
    if (OnTabMoved)
        OnTabMoved(this, Tab, OldIndex);
}

void TCustomSmartTabBar::DoChange()
{
    if (m_fDestroying)
        return;
    // Keeps a tab selected while there are any, unless OnTabSelecting refuses; the next change
    // then tries again.
    if (!FSelectedTab && FTabs->Count() > 0)
        SetSelectedTab(FTabs->Items(0));
    // Tested after the selection handlers: if one has left a bracket open, layout and OnChange
    // wait for its end.
    if (FTabs->UpdateCount() == 0) {
        LayoutPass();
        if (OnChange)
            OnChange(this);
    }
}

void TCustomSmartTabBar::DoLeftTabChange()
{
    if (OnLeftTabChange)
        OnLeftTabChange(this);
}

void TCustomSmartTabBar::SetHotTab(TSmartTab* Value)
{
    if (m_fDestroying) {
        FHotTab = nullptr;
        return;
    }
    if (Value == FHotTab)
        return;
    // With no tab under the pointer any more, the held width is released and the stretched tabs
    // take their computed width again.
    if (!Value && m_nMouseTabWidth != -1) {
        m_nMouseTabWidth = -1;
        PositionPass();
    }
    FHotTab = Value;
    update();
}

void TCustomSmartTabBar::SetClosingTab(TSmartTab* Value)
{
    if (Value == FClosingTab)
        return;
    FClosingTab = Value;
    update();
}
