// The tab bar and the mouse: selecting and closing tabs, the scroll and list-menu buttons with their
// repeat timer, the wheel, hints, the list menu and moving tabs by dragging.
#include "ui_kit/uSmartTabs.h"

#include <QActionGroup>
#include <QApplication>
#include <QChildEvent>
#include <QCollator>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A disabled button still counts as shown: it takes part in hit testing, so a click on it does not
// fall through to a tab.
bool Shown(const TCustomSmartTabBar::TScrollButtonInfo& AButton)
{
    return AButton.State != TCustomSmartTabBar::TScrollButtonState::sbsHidden;
}

} // namespace

// ---- Mouse on tabs ----

void TCustomSmartTabBar::mousePressEvent(QMouseEvent* AEvent)
{
    MouseDown(AEvent);
}

// Qt sends this event in place of the second press of a double click. Handling it as a press keeps
// fast clicking on a scroll button from losing every second step.
void TCustomSmartTabBar::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    MouseDown(AEvent);
}

void TCustomSmartTabBar::MouseDown(QMouseEvent* AEvent)
{
    const QPoint pt = AEvent->position().toPoint();
    AEvent->accept();
    // The buttons get the press first; when one of them contains the point, neither the tabs nor
    // OnMouseDown see it.
    if (ScrollButtonsMouseDown(AEvent->button(), pt.x(), pt.y()))
        return;
    if (AEvent->button() == Qt::LeftButton) {
        FMouseDownClosingTab = nullptr;
        SetClosingTab(nullptr);
        TSmartTab* tab = TabAt(pt.x(), pt.y());
        // A press on the close button only arms the close. FMouseDownClosingTab remembers the tab
        // for the whole press, while the closing tab follows whether the mouse is still over its
        // button; mouseReleaseEvent closes on the latter.
        if (tab && GetCloseButtonRect(tab, tab->DisplayRect()).contains(pt)) {
            FMouseDownClosingTab = tab;
            SetClosingTab(tab);
        } else {
            // The selection must come before a drag is armed, because DragOver and DragDrop take
            // FSelectedTab as the tab being moved.
            if (tab)
                SetSelectedTab(tab);
            if (FAllowTabMoving && AEvent->buttons() == Qt::LeftButton) {
                m_fDragArmed = true;
                m_ptDragStart = pt;
            }
        }
    }
    if (OnMouseDown)
        OnMouseDown(this, AEvent->button(), AEvent->modifiers(), pt.x(), pt.y());
}

void TCustomSmartTabBar::mouseMoveEvent(QMouseEvent* AEvent)
{
    const QPoint pt = AEvent->position().toPoint();
    // The drag starts once the horizontal and vertical distances together reach the limit: with a
    // limit of 10, a move of 6 right and 4 down is enough. Below it the press stays a plain click.
    if (m_fDragArmed && (AEvent->buttons() & Qt::LeftButton) &&
        (pt - m_ptDragStart).manhattanLength() >= QApplication::startDragDistance()) {
        m_fDragArmed = false;
        m_fDragging = true;
    }
    if (m_fDragging) {
        bool accept = false;
        // While dragging, this is all a move does: DragOver places the drop indicator and its
        // answer picks the cursor. Hot states and hints wait until the drag is over.
        DragOver(this, pt.x(), pt.y(), accept);
        setCursor(accept ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        return;
    }
    if (ScrollButtonsMouseMove(pt.x(), pt.y()))
        return;
    TSmartTab* tab = TabAt(pt.x(), pt.y());
    // Hot states change only with no button held, so dragging off a pressed close button does not
    // light up other tabs.
    if (AEvent->buttons() == Qt::NoButton) {
        const bool hotClose = tab && GetCloseButtonRect(tab, tab->DisplayRect()).contains(pt);
        // Moving on or off the close button within the same hot tab changes just this flag, so the
        // repaint is asked for here; a change of tab is left to SetHotTab.
        if (hotClose != m_fHotClose) {
            m_fHotClose = hotClose;
            if (tab == FHotTab)
                update();
        }
        SetHotTab(tab);
    }
    // Sliding off the close button with the mouse held takes the pressed look away and sliding
    // back restores it. FMouseDownClosingTab stays set meanwhile, which is what makes the return
    // possible.
    if (FMouseDownClosingTab && (AEvent->buttons() & Qt::LeftButton)) {
        const bool over = GetCloseButtonRect(FMouseDownClosingTab, FMouseDownClosingTab->DisplayRect()).contains(pt);
        SetClosingTab(over ? FMouseDownClosingTab : nullptr);
    }
    UpdateHint(tab);
}

void TCustomSmartTabBar::mouseReleaseEvent(QMouseEvent* AEvent)
{
    const QPoint pt = AEvent->position().toPoint();
    m_fDragArmed = false;
    if (m_fDragging) {
        // Releasing another button during a drag ends it too, but as a cancel and not a drop.
        EndDrag(pt, AEvent->button() == Qt::LeftButton);
        return;
    }
    if (ScrollButtonsMouseUp(AEvent->button(), pt.x(), pt.y()))
        return;
    if (AEvent->button() == Qt::LeftButton && FClosingTab &&
        GetCloseButtonRect(FClosingTab, FClosingTab->DisplayRect()).contains(pt)) {
        // The owner may free the tab in OnTabClose: its width is taken before.
        const int width = FClosingTab->DisplayRect().width();
        // Cleared right before the call, so that finding it set afterwards means the tab went away
        // during this very close. From here on the tab is not read again.
        m_fClosingRemoved = false;
        DoTabClose(FClosingTab);
        if (m_fClosingRemoved) {
            m_nMouseTabWidth = width;
            PositionPass();
            update();
        }
    }
    // Both pointers are dropped whether or not a close took place, so neither outlives the press.
    FMouseDownClosingTab = nullptr;
    SetClosingTab(nullptr);
}

void TCustomSmartTabBar::leaveEvent(QEvent* AEvent)
{
    m_fHotClose = false;
    SetHotTab(nullptr);
    QWidget::leaveEvent(AEvent);
}

void TCustomSmartTabBar::childEvent(QChildEvent* AEvent)
{
    // The child may still be under construction when this event arrives, so nothing beyond
    // isWidgetType is asked of it. Installing the filter again on a child that comes back does not
    // double it.
    if (AEvent->added() && AEvent->child()->isWidgetType())
        AEvent->child()->installEventFilter(this);
    QWidget::childEvent(AEvent);
}

bool TCustomSmartTabBar::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The mouse entering a widget in the pane leaves the tabs, as leaving the bar does.
    if (AEvent->type() == QEvent::Enter && AWatched->parent() == this) {
        m_fHotClose = false;
        SetHotTab(nullptr);
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TCustomSmartTabBar::UpdateHint(TSmartTab* ATab)
{
    // A tab without a hint to show, or no tab at all, gives the bar's own hint. The comparison
    // below keeps a visible hint from being hidden on each mouse move within one tab.
    const QString text = ATab && ATab->ShowHint() ? ATab->Hint() : FHint;
    if (text == toolTip())
        return;
    QToolTip::hideText();
    setToolTip(text);
}

void TCustomSmartTabBar::wheelEvent(QWheelEvent* AEvent)
{
    const QPoint pt = AEvent->position().toPoint();
    // Without scroll buttons, or below the bar, the event is ignored and goes on to the parent.
    // Over the bar it is accepted even at either end, so the parent does not start scrolling when
    // the tabs stop.
    if (!Shown(m_rBtnLeftScroll) || pt.y() < 0 || pt.y() >= m_nPaneTop) {
        AEvent->ignore();
        return;
    }
    const QPoint delta = AEvent->angleDelta();
    // The horizontal delta counts when there is no vertical one. Just the sign matters: a delta of
    // -120 or of -240 moves one tab to the right.
    const int d = delta.y() != 0 ? delta.y() : delta.x();
    if (d < 0 && m_rBtnRightScroll.State != TScrollButtonState::sbsDisabled)
        ScrollButtonClick(c_nBtnScrollRight);
    else if (d > 0 && m_rBtnLeftScroll.State != TScrollButtonState::sbsDisabled)
        ScrollButtonClick(c_nBtnScrollLeft);
    AEvent->accept();
}

// ---- Buttons ----

bool TCustomSmartTabBar::ScrollButtonsMouseDown(Qt::MouseButton Button, int X, int Y)
{
    Q_UNUSED(Button);
    // The three mouse methods walk the buttons by number, so the kinds must stay consecutive from
    // c_nBtnScrollLeft to c_nBtnMenu.
    for (int kind = c_nBtnScrollLeft; kind <= c_nBtnMenu; ++kind) {
        // The parameter hides the method of the same name, hence this->.
        TScrollButtonInfo& btn = this->Button(kind);
        if (!Shown(btn) || !btn.Rect.contains(X, Y))
            continue;
        if (btn.State == TScrollButtonState::sbsNormal || btn.State == TScrollButtonState::sbsHot) {
            btn.State = TScrollButtonState::sbsPressed;
            update();
            if (kind != c_nBtnMenu) {
                if (!m_oRepeatTimer) {
                    m_oRepeatTimer = new QTimer(this);
                    // An exception must not travel through Qt's event loop, so what
                    // RepeatTimerTick rethrows ends here as a warning.
                    connect(m_oRepeatTimer, &QTimer::timeout, this, [this] {
                        try {
                            RepeatTimerTick();
                        } catch (const std::exception& e) {
                            qWarning("Tab bar scrolling failed: %s", e.what());
                        }
                    });
                }
                // The first repeat comes after 400 ms, and RepeatTimerTick shortens the interval
                // to 100. A button held for 650 ms scrolls at 400, 500 and 600 ms, and the release
                // adds no further step.
                m_oRepeatTimer->setInterval(400);
                m_nRepeatKind = kind;
                m_oRepeatTimer->start();
                m_fScrollRepeatedClicked = false;
            }
        }
        return true;
    }
    return false;
}

void TCustomSmartTabBar::FreeRepeatTimer()
{
    if (!m_oRepeatTimer)
        return;
    // It may be running its own timeout.
    m_oRepeatTimer->stop();
    // Deleting at once would destroy the timer under its own signal. The pointer is cleared right
    // away, so the next press creates a new timer.
    m_oRepeatTimer->deleteLater();
    m_oRepeatTimer = nullptr;
}

void TCustomSmartTabBar::RepeatTimerTick()
{
    if (!m_oRepeatTimer)
        return;
    m_oRepeatTimer->setInterval(100);
    const int kind = m_nRepeatKind;
    if (kind != c_nBtnScrollLeft && kind != c_nBtnScrollRight)
        return;
    // The repeat ends by itself once the button is no longer pressed, for instance when it got
    // disabled at the last tab, or when the bar is disabled.
    if (Button(kind).State != TScrollButtonState::sbsPressed || !isEnabled()) {
        FreeRepeatTimer();
        return;
    }
    // Set before the step, so the release does not scroll once more even if the step throws.
    m_fScrollRepeatedClicked = true;
    try {
        ScrollButtonClick(kind);
    } catch (...) {
        // The step runs event handlers that may have released the timer, so the pointer is checked
        // again.
        if (m_oRepeatTimer)
            m_oRepeatTimer->stop();
        throw;
    }
    // The layout pass within the click may have rewritten the state. The button is still held, so
    // it is put back to pressed, or else the next tick would stop the repeat.
    TScrollButtonInfo& btn = Button(kind);
    if (btn.State != TScrollButtonState::sbsHidden && btn.State != TScrollButtonState::sbsDisabled)
        btn.State = TScrollButtonState::sbsPressed;
}

bool TCustomSmartTabBar::ScrollButtonsMouseUp(Qt::MouseButton Button, int X, int Y)
{
    Q_UNUSED(Button);
    for (int kind = c_nBtnScrollLeft; kind <= c_nBtnMenu; ++kind) {
        TScrollButtonInfo& btn = this->Button(kind);
        if (!Shown(btn))
            continue;
        // Taken before the click, as the layout it triggers may move the buttons.
        const bool on = btn.Rect.contains(X, Y);
        if (btn.State == TScrollButtonState::sbsPressed) {
            FreeRepeatTimer();
            btn.State = TScrollButtonState::sbsNormal;
            update();
            // A short click acts here, on release over the button; after a hold the timer has
            // already scrolled. The state is back to normal by then, so the click and its layout
            // do not meet a pressed button.
            if (on && !m_fScrollRepeatedClicked)
                ScrollButtonClick(kind);
            m_fScrollRepeatedClicked = false;
        }
        if (on)
            return true;
    }
    return false;
}

bool TCustomSmartTabBar::ScrollButtonsMouseMove(int X, int Y)
{
    bool any = false;
    // The loop does not stop at the button under the mouse, because another one may still have to
    // lose its hot state.
    for (int kind = c_nBtnScrollLeft; kind <= c_nBtnMenu; ++kind) {
        TScrollButtonInfo& btn = Button(kind);
        if (!Shown(btn))
            continue;
        const bool on = btn.Rect.contains(X, Y);
        if (btn.State == TScrollButtonState::sbsNormal && on) {
            btn.State = TScrollButtonState::sbsHot;
            update();
        } else if (btn.State == TScrollButtonState::sbsHot && !on) {
            btn.State = TScrollButtonState::sbsNormal;
            update();
        } else if (btn.State == TScrollButtonState::sbsPressed && btn.ExState == on) {
            btn.ExState = !on;
            update();
        }
        any = any || on;
    }
    return any;
}

void TCustomSmartTabBar::ScrollButtonClick(int Kind)
{
    const int old = m_nLeftIndex;
    auto usable = [](const TScrollButtonInfo& ABtn) {
        return ABtn.State != TScrollButtonState::sbsHidden && ABtn.State != TScrollButtonState::sbsDisabled;
    };
    if (Kind == c_nBtnScrollLeft) {
        if (!usable(m_rBtnLeftScroll))
            return;
        // Pinned tabs are not scrolled: with two of them the left index stops at 2.
        if (m_nLeftIndex > m_nPinnedTabs)
            --m_nLeftIndex;
    } else if (Kind == c_nBtnScrollRight) {
        if (!usable(m_rBtnRightScroll))
            return;
        if (m_nLeftIndex < FTabs->Count() - 1)
            ++m_nLeftIndex;
    } else if (Kind == c_nBtnMenu) {
        bool canShow = true;
        if (OnListMenu)
            OnListMenu(this, canShow);
        if (canShow && FTabs->Count() > 0)
            ShowListMenu();
    }
    LayoutPass();
    // Compared after the layout pass, so a correction the pass makes to the index counts too.
    if (m_nLeftIndex != old)
        DoLeftTabChange();
}

// ---- List menu ----

void TCustomSmartTabBar::ShowListMenu()
{
    Q_ASSERT(FTabs->Count() > 0);
    std::vector<std::pair<QString, int>> entries;
    // Each caption carries its tab's index through the sort. With "beta" at 0 and "Alpha" at 1 the
    // menu lists Alpha first, and choosing it selects tab 1. Equal captions keep their order on
    // the bar.
    for (int i = 0; i < FTabs->Count(); ++i)
        entries.emplace_back(FTabs->Items(i)->DisplayCaption(), i);
    QCollator collator(locale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });

    // The menu has to outlive this method, since popup returns at once. Assigning a new one
    // destroys the menu left from before.
    m_pListMenu = std::make_unique<QMenu>();
    auto* group = new QActionGroup(m_pListMenu.get());
    const int selected = FTabs->IndexOf(FSelectedTab);
    for (const auto& [caption, index] : entries) {
        // A single ampersand would mark a shortcut letter and vanish from the text, so "R&D" is
        // passed as "R&&D".
        QAction* action = m_pListMenu->addAction(QString(caption).replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setCheckable(true);
        action->setChecked(index == selected);
        action->setData(index);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, index = index] {
            Q_ASSERT(index >= 0 && index < FTabs->Count());
            if (index < FTabs->Count())
                SetSelectedTab(FTabs->Items(index));
            // The menu is still delivering this action's signal, so it is given up here and
            // destroyed later by the event loop.
            if (m_pListMenu)
                m_pListMenu.release()->deleteLater();
        });
    }
    m_pListMenu->popup(mapToGlobal(QPoint(m_rBtnMenu.Rect.x(), RectBottom(m_rBtnMenu.Rect))));
}

// ---- Moving tabs ----

void TCustomSmartTabBar::DragOver(QObject* Source, int X, int Y, bool& Accept)
{
    // The fallback when the bar itself does not take the drop: refused without a handler, and
    // offered to the handler as accepted.
    auto inherited = [&] {
        Accept = bool(OnDragOver);
        if (OnDragOver)
            OnDragOver(this, Source, X, Y, Accept);
    };
    if (!FAllowTabMoving) {
        inherited();
        return;
    }
    TSmartTab* target = TabAt(X, Y);
    if (!target && LeftTab() && X < LeftTab()->DisplayRect().x())
        target = LeftTab();
    // A tab moves only among its own kind, pinned with pinned and unpinned with unpinned, so the
    // pinned group stays together.
    const bool accept = Source == this && FSelectedTab && target && target != FSelectedTab &&
                        target->Pinned() == FSelectedTab->Pinned();
    if (!accept) {
        RemoveDropIndicator();
        inherited();
        return;
    }
    // Moving about within the same target changes nothing, which saves a repaint for each mouse
    // move.
    if (target != FLastInsertTab) {
        RemoveDropIndicator();
        FLastInsertTab = target;
        const QRect r = target->DisplayRect();
        // The marker stands on the side where the tab will land: the target's left edge when
        // moving towards the front, its right edge when moving back. A target at x 100 in front of
        // the selected tab gives a marker from 99.
        const int left = target->Index() < FSelectedTab->Index() ? r.x() - 1 : RectRight(r) - 5;
        m_rDropIndicator = QRect(left, r.y() + 4, 4, r.height() - 6);
        update();
    }
    Accept = true;
    if (OnDragOver)
        OnDragOver(this, Source, X, Y, Accept);
}

void TCustomSmartTabBar::RemoveDropIndicator()
{
    if (!FLastInsertTab && m_rDropIndicator.isNull())
        return;
    FLastInsertTab = nullptr;
    m_rDropIndicator = QRect();
    update();
}

void TCustomSmartTabBar::DragCanceled()
{
    RemoveDropIndicator();
}

void TCustomSmartTabBar::DragDrop(QObject* Source, int X, int Y)
{
    if (FAllowTabMoving && Source == this && FSelectedTab) {
        TSmartTab* target = TabAt(X, Y);
        // A point left of the first visible tab means that tab; other points off the tabs mean the
        // last one.
        if (!target)
            target = LeftTab() && X < LeftTab()->DisplayRect().x() ? LeftTab() : FTabs->Items(FTabs->Count() - 1);
        TSmartTab* tab = FSelectedTab;
        // The old index has to be read before Move changes it, as DoTabMoved reports it. Dropping
        // tab 1 on tab 3 moves 1 to 3.
        const int old = tab->Index();
        FTabs->Move(old, target->Index());
        DoTabMoved(tab, old);
        MakeVisible(tab);
        LayoutPass();
    }
    RemoveDropIndicator();
    if (OnDragDrop)
        OnDragDrop(this, Source, X, Y);
}

void TCustomSmartTabBar::EndDrag(const QPoint& APos, bool ADrop)
{
    m_fDragging = false;
    unsetCursor();
    bool accept = false;
    // The release point is judged afresh by DragOver, so the drop follows the same rules and
    // handler as the indicator did. A refusal ends as a cancel.
    if (ADrop)
        DragOver(this, APos.x(), APos.y(), accept);
    if (accept)
        DragDrop(this, APos.x(), APos.y());
    else
        DragCanceled();
}
