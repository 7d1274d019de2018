#pragma once

// "Converter" and its "Search" page in the settings dialog: how the program talks to a converter,
// and how it looks for converters (serial ports, the network, TCP ports on which converters connect
// in). The rules are TSConverterPgData's and TSCvtSearchPgData's. Main thread only.

#include "settings_dialogs/uSConverterPgData.h"
#include "settings_dialogs/uSettingsPage.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class TSpinEditDouble;

class TfmSConverterPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSConverterPg(ISettingsDlg& ADlg, QWidget* AParent);

    void Init() override;
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    int HelpContext() const override { return 225; }

    QCheckBox* chkRestLastCvtConn = nullptr;
    QCheckBox* chkCvtUpdateFW = nullptr;
    TSpinEditDouble* edtWorkReqTO = nullptr;
    QSpinBox* edtWorkReqTry = nullptr;
    QLabel* labAdvanced = nullptr;

private:
    TSConverterPgData m_oData;
};

class TfmSCvtSearchPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSCvtSearchPg(ISettingsDlg& ADlg, QWidget* AParent);

    void Init() override;
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    int HelpContext() const override { return 226; }

    TSCvtSearchPgData& Data() { return m_oData; }

    QCheckBox* chkCvtSEnabled = nullptr;
    QCheckBox* chkFindCom = nullptr;
    QCheckBox* chkFindIP = nullptr;
    QGroupBox* grListen = nullptr;
    QListWidget* lbListen = nullptr;
    QMenu* menuListen = nullptr;
    QAction* miListenCheckAll = nullptr;
    QAction* miListenUncheckAll = nullptr;
    QAction* miListenSort = nullptr;
    QGroupBox* grListenItem = nullptr;
    QSpinBox* edtListen = nullptr;
    QPushButton* btnListenAdd = nullptr;
    QPushButton* btnListenApply = nullptr;
    QPushButton* btnListenRemove = nullptr;
    QCheckBox* chkForwardPorts = nullptr;
    QLabel* labAdvanced = nullptr;

    // ASkipQuestion: Shift held, no question.
    void DoDeleteListenPort(bool ASkipQuestion);

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void UpdateListenListBox(int ASelect);
    void UpdateCurrListenItemGroup();
    int SelectedRow() const;

    TSCvtSearchPgData m_oData;
};
