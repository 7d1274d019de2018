#pragma once

// The base of every page of the settings dialog: a frame that fills the dialog's page area, driven
// through ISettingsTab, reaching the dialog through ISettingsDlg. A page registers its maker with
// SetSettingsPageMaker (uSettingsDlg.h); the dialog makes it when the page is first selected.
// Main thread only.

#include "settings_dialogs/uSettingsTab.h"

#include <QWidget>

class TSettingsPage : public QWidget, public ISettingsTab
{
    Q_OBJECT
public:
    TSettingsPage(ISettingsDlg& ADlg, QWidget* AParent);

    // The help topic of the page (F1 while it is in view); 0 leaves the dialog's own.
    virtual int HelpContext() const { return 0; }
    // Most pages accept whatever their controls hold.
    bool ValidatePage() override { return true; }

protected:
    ISettingsDlg& Dlg() const { return m_rDlg; }

private:
    ISettingsDlg& m_rDlg;
};
