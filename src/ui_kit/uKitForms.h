#pragma once

// What every form of the interface shares: its place and size remembered in the settings (through
// TWidgetWinState), the configured dialog font, and F1 for its help topic. Main thread only.

#include "foundation/uAppSettingsWinState.h"
#include "foundation/uGuiTypes.h"
#include "ui_kit/uWinStateForm.h"

#include <QPoint>

class QRect;
class QSize;
class QWidget;

// IDialogFontForm over a widget: its font, and a scale that resizes the window (layouts place the
// controls again).
class TWidgetDialogFont : public IDialogFontForm
{
public:
    explicit TWidgetDialogFont(QWidget* AWidget) : m_pWidget(AWidget) {}
    QString FontName() const override;
    void SetFontName(const QString& AName) override;
    int FontSize() const override;
    void SetFontSize(int ASize) override;
    int FontPixelHeight() const override;
    int PixelsPerInch() const override;
    void ScaleBy(int ANum, int ADen) override;

private:
    QWidget* m_pWidget;
};

// The program's main form, which dialogs are placed relative to; null while there is none. The main
// window sets it when it is created and clears it when it goes.
void SetAppMainForm(QWidget* AForm);
QWidget* AppMainForm();

// The live settings' calls for AForm (nothing while no settings are loaded).
void RestoreFormState(QWidget* AForm, TSavePosWin AWin);
void SaveFormState(QWidget* AForm, TSavePosWin AWin);
void ApplyDialogFont(QWidget* AForm);

// F1 anywhere in AForm shows the help topic AContext, or the topic of the part of the form that holds
// the focus when that part has one of its own (SetHelpContext).
void InstallHelpKey(QWidget* AForm, int AContext);
// Gives a part of a form (a page) a help topic of its own.
void SetHelpContext(QWidget* APart, int AContext);
// The help topic of the part that holds AWidget, nearest first, up to AForm; AContext when none has one.
int HelpContextAt(const QWidget* AWidget, const QWidget* AForm, int AContext);
// The help topic of the page in front of a window (APage, none when null): that of the part holding
// the focus when the focus is on the page, else the page's own; 0 (the table of contents) when none
// has one.
int HelpContextInFront(const QWidget* APage, const QWidget* AFocus);

// Snapping to screen edges: where a window whose frame is AFrame goes when it is snapped to the work
// area AArea: an edge that lies within ADistance pixels of the area's edge (inside or out) is put onto
// it, the left and top edges first.
QPoint SnapToEdgesPos(const QRect& AFrame, const QRect& AArea, int ADistance = 10);
// Where a window whose frame is AFrame goes to lie wholly in the work area AArea: moved in as little
// as it takes, and no larger than the area.
QRect FitFrameInArea(const QRect& AFrame, const QRect& AArea);
// Where a window frame of the size AFrame goes to be centred over the frame AOwner and lie wholly in
// the work area AArea.
QRect CentreFrameOver(const QSize& AFrame, const QRect& AOwner, const QRect& AArea);
// From now on every dialog opens wholly in the work area of its screen (the window manager's frame
// included): one the program did not place centred over the window it opens over (its parent's, else
// the shown main form; the work area's centre without one), one it placed moved in as little as it
// takes (FitFrameInArea). Every dialog whose move ends near an edge of that area is put onto
// the edge while the live settings ask for it (snapToEdges). Only where a window may place itself
// (X11; and Qt's offscreen platform, for tests). Installing twice does nothing more.
void InstallDialogSnapping();
// The width a window needs for the window manager to show its whole title AText in its title bar: the
// title in the bold application font and, beside it, the title bar's icon and three buttons.
int TitleBarWidth(const QString& AText);
// From now on every dialog is widened, when it shows or its title changes, to the width its title
// needs (within its maximum width and its screen). Installing twice does nothing more.
void InstallDialogTitleFit();
