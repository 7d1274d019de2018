#pragma once

// "Controller" and its "Search" page in the settings dialog: what happens when a controller is
// connected, and how controllers are looked for on a converter's bus. The rules are
// TSControllerPgData's and TSCtrSearchPgData's. Main thread only.

#include "settings_dialogs/uSControllerPgData.h"
#include "settings_dialogs/uSettingsPage.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QSpinBox;
class TSpinEditDouble;

class TfmSControllerPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSControllerPg(ISettingsDlg& ADlg, QWidget* AParent);

    void Init() override;
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    int HelpContext() const override { return 227; }

    QCheckBox* chkRestLastCtrConn = nullptr;
    QCheckBox* chkCtrUpdateFW = nullptr;
    QCheckBox* chkAutoExit = nullptr;
    QGroupBox* grReReadCtr = nullptr;
    QListWidget* lbReReadCtr = nullptr;
    QMenu* menuReReadCtr = nullptr;
    QAction* miReReadCtrCheckAll = nullptr;
    QAction* miReReadCtrUncheckAll = nullptr;
    QLabel* labAdvanced = nullptr;

private:
    void LoadRows();

    TSControllerPgData m_oData;
};

class TfmSCtrSearchPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSCtrSearchPg(ISettingsDlg& ADlg, QWidget* AParent);

    void Init() override;
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    int HelpContext() const override { return 228; }

    TSpinEditDouble* edtScanPeriod = nullptr;
    QGroupBox* grPollAddr = nullptr;
    TSpinEditDouble* edtScanReqTO = nullptr;
    QSpinBox* edtScanReqTry = nullptr;
    QSpinBox* edtScanReqTry2 = nullptr;
    QCheckBox* chkExtendedCtrScan = nullptr;
    QCheckBox* chkReassignAddrs = nullptr;
    QCheckBox* chkReassignAdr1 = nullptr;
    QCheckBox* chkNoCtrScanWhileOpen = nullptr;
    QLabel* labAdvanced = nullptr;

private:
    TSCtrSearchPgData m_oData;
};
