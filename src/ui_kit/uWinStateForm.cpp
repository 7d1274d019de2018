// A window's place for the settings store.

#include "ui_kit/uWinStateForm.h"

#include <QWidget>

TWinPlacement TWidgetWinState::GetPlacement() const
{
    TWinPlacement p;
    // The frame's corner with the client area's size: what move() and resize() take back, so a window
    // restored from it does not creep by its frame, framed or not yet.
    if (m_rWidget.isMinimized() || m_rWidget.isMaximized())
        p.m_rNormal = m_rWidget.normalGeometry();
    else
        p.m_rNormal = QRect(m_rWidget.pos(), m_rWidget.size());
    // Minimized is tested first because a window minimized from the maximized state has both
    // flags; m_fRestoreMaximized below keeps the second one.
    if (m_rWidget.isMinimized())
        p.m_nShowCmd = TShowCmd::scMinimized;
    else if (m_rWidget.isMaximized())
        p.m_nShowCmd = TShowCmd::scMaximized;
    else
        p.m_nShowCmd = m_rWidget.isVisible() ? TShowCmd::scNormal : TShowCmd::scHide;
    p.m_fRestoreMaximized = m_rWidget.isMinimized() && (m_rWidget.windowState() & Qt::WindowMaximized);
    return p;
}

void TWidgetWinState::SetPlacement(const TWinPlacement& APlacement)
{
    // A rectangle without a positive width and height, such as a default QRect, leaves the window
    // where it is.
    if (APlacement.m_rNormal.isValid()) {
        m_rWidget.move(APlacement.m_rNormal.topLeft());
        // A fixed-size window is moved but keeps its own size, whatever was stored.
        if (IsSizeable())
            m_rWidget.resize(APlacement.m_rNormal.size());
    }
    switch (APlacement.m_nShowCmd) {
    case TShowCmd::scMaximized:
        m_rWidget.setWindowState(Qt::WindowMaximized);
        break;
    case TShowCmd::scMinimized:
        // With both flags set, the window returns to maximized when it is restored from the
        // taskbar.
        m_rWidget.setWindowState(APlacement.m_fRestoreMaximized ? Qt::WindowMinimized | Qt::WindowMaximized
                                                                 : Qt::WindowMinimized);
        break;
    // Neither value shows, hides or un-maximizes the window; that stays with the caller.
    case TShowCmd::scNormal:
    case TShowCmd::scHide:
        break;
    }
}

void TWidgetWinState::SetMaximizedState()
{
    // Adds to the current state, so a minimized window stays minimized, unlike in SetPlacement,
    // which replaces the state.
    m_rWidget.setWindowState(m_rWidget.windowState() | Qt::WindowMaximized);
}

bool TWidgetWinState::IsSizeable() const
{
    return m_rWidget.minimumSize() != m_rWidget.maximumSize();
}

bool TWidgetWinState::IsShowing() const
{
    return m_rWidget.isVisible();
}

bool TWidgetWinState::IsMinimized() const
{
    return m_rWidget.isMinimized();
}

QRect TWidgetWinState::GetWindowRect() const
{
    return m_rWidget.frameGeometry();
}
