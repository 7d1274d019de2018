#pragma once

// "Events": the settings dialog's page of the general event filter, a switch and the list of event
// kinds it lets through (TEvTypesList, enabled only while the filter is on). Its rules are
// TSEventsPgData. Main thread only.

#include "settings_dialogs/uSEventsPgData.h"
#include "settings_dialogs/uSettingsPage.h"
#include "ui_kit/uEvTypesList.h"

class QAction;
class QCheckBox;
class QMenu;

class TfmSEventsPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSEventsPg(ISettingsDlg& ADlg, QWidget* AParent);

    int HelpContext() const override { return 229; }
    void Init() override {}
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    bool ValidatePage() override { return true; }

    TSEventsPgData& Data() { return m_oData; }

    QCheckBox* chkEventFilter = nullptr;
    TEvTypesList* lvEvents = nullptr;
    QMenu* pmEvents = nullptr;
    QAction* miCheckAll = nullptr;
    QAction* miUncheckAll = nullptr;
    QAction* miSelectAll = nullptr;

private:
    void ShowMask();
    void UpdateCtrlState();

    TSEventsPgData m_oData;
};
