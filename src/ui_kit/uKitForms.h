#pragma once

// What every form of the interface shares: its place and size remembered in the settings, the
// configured dialog font, and F1 for its help topic. The adapters let the settings store (which knows
// no widgets) read and change a QWidget window. Main thread only.

#include "foundation/uAppSettingsWinState.h"
#include "foundation/uGuiTypes.h"

class QWidget;

// IWinStateForm over a top-level widget; its normal rectangle is the frame's place with the client
// area's size. The widget must outlive the adapter.
class TWidgetWinState : public IWinStateForm
{
public:
    explicit TWidgetWinState(QWidget* AWidget) : m_pWidget(AWidget) {}
    TWinPlacement GetPlacement() const override;
    void SetPlacement(const TWinPlacement& APlacement) override;
    void SetMaximizedState() override;
    bool IsSizeable() const override;
    bool IsShowing() const override;
    bool IsMinimized() const override;
    QRect GetWindowRect() const override;

private:
    QWidget* m_pWidget;
};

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

// F1 anywhere in AForm shows the help topic AContext.
void InstallHelpKey(QWidget* AForm, int AContext);
