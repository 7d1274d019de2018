#pragma once

// "General" of the settings dialog: autostart, the desktop reader (port, which readers are searched
// for, the key-fob variant), update checks and the debug log, with links to the advanced page. The
// rules are TSGeneralPgData's. Main thread only.

#include "settings_dialogs/uSGeneralPgData.h"
#include "settings_dialogs/uSettingsPage.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QToolButton;
class TDropDownComboBox;
class TElidedCheckBox;

class TfmSGeneralPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSGeneralPg(ISettingsDlg& ADlg, QWidget* AParent);

    void Init() override;
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    int HelpContext() const override { return 221; }

    TSGeneralPgData& Data() { return m_oData; }
    // The port list as it stands: filled again from the current readers.
    void UpdateUsbReaderCombo();

    QCheckBox* chkAutorunWithOS = nullptr;
    QGroupBox* grDeskReader = nullptr;
    TDropDownComboBox* cbUsbReader = nullptr;
    QToolButton* btnDRRefresh = nullptr;
    QCheckBox* chkRdFindUsb = nullptr;
    QCheckBox* chkRdFindCcid = nullptr;
    QCheckBox* chkZI100Mod = nullptr;
    QGroupBox* grCheckForUpdates = nullptr;
    QCheckBox* chkUpdAutoCheck = nullptr;
    QCheckBox* chkUpdBeta = nullptr;
    TElidedCheckBox* chkDebugLog = nullptr;
    QMenu* menuDebugLog = nullptr;
    QAction* miDLogOpenFile = nullptr;
    QAction* miDLogExploreFile = nullptr;
    QLabel* labAdvanced = nullptr;

    void menuDebugLogPopup();

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void CreateControls();
    void SelectStoredPort();
    static QString DebugLogPath();

    TSGeneralPgData m_oData;
    std::vector<TSGeneralPgData::TPortItem> m_aPortItems;
};
