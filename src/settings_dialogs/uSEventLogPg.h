#pragma once

// "Event Log": the settings dialog's page of the controllers' event-log files: the split mode, the
// minimum of entries per file, the key format of the key column, full sharing, and the stored values
// in their column order. Its rules are TSEventLogPgData. Main thread only.

#include "settings_dialogs/uSEventLogPgData.h"
#include "settings_dialogs/uSettingsPage.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class TSettingsCheckList;

class TfmSEventLogPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSEventLogPg(ISettingsDlg& ADlg, QWidget* AParent);

    int HelpContext() const override { return 230; }
    void Init() override;
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    bool ValidatePage() override { return true; }

    TSEventLogPgData& Data() { return m_oData; }

    QComboBox* cbSplit = nullptr;
    QSpinBox* edtLogEvMin = nullptr;
    QComboBox* cbNumFmt = nullptr;
    QCheckBox* chkLogFullShare = nullptr;
    TSettingsCheckList* lbEvLogSVals = nullptr;
    QMenu* pmEvLogSVals = nullptr;
    QAction* miEvLogSVCheckAll = nullptr;
    QAction* miEvLogSVUncheckAll = nullptr;
    QLabel* labFolder = nullptr;

private:
    void ShowRows(int ASelect = -1);

    TSEventLogPgData m_oData;
};
