#pragma once

// A window's place as the settings store remembers it (IWinStateForm over a top-level QWidget): the
// frame's corner and the client area's size. Main thread only.

#include "foundation/uAppSettingsWinState.h"

class QWidget;

class TWidgetWinState : public IWinStateForm
{
public:
    explicit TWidgetWinState(QWidget& AWidget) : m_rWidget(AWidget) {}
    TWinPlacement GetPlacement() const override;
    void SetPlacement(const TWinPlacement& APlacement) override;
    void SetMaximizedState() override;
    bool IsSizeable() const override;
    bool IsShowing() const override;
    bool IsMinimized() const override;
    QRect GetWindowRect() const override;

private:
    QWidget& m_rWidget;
};
