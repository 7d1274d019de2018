#pragma once

// A dialog's wish for the desk reader's cards ("Q-5 USB"): while registered, the settings count the
// wish (m_nDeskRdInput), so the main window keeps the reader open and offers each card to the active
// dialog. The registration ends on every way out of the dialog: the object undoes it when it goes.
// Main thread only.

#include <QString>

class TAppSettings;
struct TCardNum;

// What a dialog asks of the window that runs the desk reader.
class IDeskRdHost
{
public:
    // Opens or closes the reader as reader mode and the dialogs' wishes ask; false with the error text
    // when the reader could not be opened.
    virtual bool UpdateReaderMode(QString* VError) = 0;
    // Whether a desk or smart-card reader is open now.
    virtual bool UsbReaderOpened() const = 0;
    // The last card a reader delivered.
    virtual const TCardNum& LastCard() const = 0;

protected:
    ~IDeskRdHost() = default;
};

class TDeskRdInput
{
public:
    // A host may be missing (a dialog made without a window): pressing then fails with no reader.
    TDeskRdInput(TAppSettings& ASettings, IDeskRdHost* AHost) : FSettings(ASettings), FHost(AHost) {}
    ~TDeskRdInput() { Release(); }
    TDeskRdInput(const TDeskRdInput&) = delete;
    TDeskRdInput& operator=(const TDeskRdInput&) = delete;

    // The user pressed or released the toggle. Pressed: registers and has the reader opened; true while
    // a reader is open (its last card, Card(), is to be taken at once); otherwise the registration is
    // undone and the error box "Cannot open Q5USB" with the reason is shown, and false tells the toggle
    // to come up. Released: the wish is withdrawn; false.
    bool Toggled(bool APressed);
    // The dialog closes: the wish is withdrawn (nothing when not registered).
    void Release();
    bool Registered() const { return m_fRegistered; }
    // The card the dialog takes now: the host's last card; null when not registered.
    const TCardNum* Card() const;

private:
    TAppSettings& FSettings;
    IDeskRdHost* FHost;
    bool m_fRegistered = false;
};
