#pragma once

// What the settings store needs of a window to remember and restore its place, and of the screens
// to centre a window whose place is not known. The interface kit implements IWinStateForm for its
// forms; tests use plain objects. Coordinates are screen pixels; a placement's normal rectangle is
// the window's rectangle when neither minimized nor maximized.

#include <QRect>
#include <QString>
#include <optional>

enum class TShowCmd : uint8_t
{
    scHide,
    scNormal,
    scMinimized,
    scMaximized
};

struct TWinPlacement
{
    QRect m_rNormal;
    TShowCmd m_nShowCmd = TShowCmd::scNormal;
    bool m_fRestoreMaximized = false; // a minimized window comes back maximized
};

class IWinStateForm
{
public:
    virtual ~IWinStateForm() = default;
    virtual TWinPlacement GetPlacement() const = 0;
    // Applies a placement; scHide places the window without showing it.
    virtual void SetPlacement(const TWinPlacement& APlacement) = 0;
    // Makes a window that is placed but not shown yet come up maximized.
    virtual void SetMaximizedState() = 0;
    // The user can resize the window.
    virtual bool IsSizeable() const = 0;
    // The window is on screen (shown or being shown).
    virtual bool IsShowing() const = 0;
    virtual bool IsMinimized() const = 0;
    // The window's current outer rectangle on the screen.
    virtual QRect GetWindowRect() const = 0;
};

// The font of a dialog, for UpdateDialogFont.
class IDialogFontForm
{
public:
    virtual ~IDialogFontForm() = default;
    virtual QString FontName() const = 0;
    virtual void SetFontName(const QString& AName) = 0;
    virtual int FontSize() const = 0; // points
    virtual void SetFontSize(int ASize) = 0;
    virtual int FontPixelHeight() const = 0; // the current font's height in pixels
    virtual int PixelsPerInch() const = 0;
    // Scales the dialog's layout by ANum / ADen.
    virtual void ScaleBy(int ANum, int ADen) = 0;
};

// Work areas (the screen minus panels and docks) of the monitors.
class IScreenAreas
{
public:
    virtual ~IScreenAreas() = default;
    // The primary monitor's work area; none when there is no screen.
    virtual std::optional<QRect> PrimaryWorkArea() const = 0;
    // The work area of the monitor that shows most of ARect (the nearest one when none does).
    virtual std::optional<QRect> WorkAreaOf(const QRect& ARect) const = 0;
};

// The screens of the running GUI application; none without one (no display).
class TGuiScreenAreas : public IScreenAreas
{
public:
    std::optional<QRect> PrimaryWorkArea() const override;
    std::optional<QRect> WorkAreaOf(const QRect& ARect) const override;
};
