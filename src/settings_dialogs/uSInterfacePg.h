#pragma once

// "Appearance" of the settings dialog: the interface language (a change asks for a restart when the
// settings are applied) and the notification-area icon. The rules are TSInterfacePgData's.
// Main thread only.

#include "settings_dialogs/uSInterfacePgData.h"
#include "settings_dialogs/uSettingsPage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

class TfmSInterfacePg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSInterfacePg(ISettingsDlg& ADlg, QWidget* AParent);

    void Init() override;
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    int HelpContext() const override { return 223; }

    QGroupBox* grLanguage = nullptr;
    QComboBox* cbLanguage = nullptr;
    QLabel* labLanguageHint = nullptr;
    QGroupBox* grTrayIcon = nullptr;
    QCheckBox* chkMinimizeToTray = nullptr;
    QCheckBox* chkTrayIconAlways = nullptr;
    QLabel* labAdvanced = nullptr;

private:
    void UpdateLanguageCombo();

    TSInterfacePgData m_oData;
    std::vector<TSInterfacePgData::TLangItem> m_aLangItems;
};
