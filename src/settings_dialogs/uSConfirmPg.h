#pragma once

// "Confirmations" of the settings dialog: which questions the program asks, one checkable row per
// question with the question as its tip. The rules are TSConfirmPgData's. Main thread only.

#include "settings_dialogs/uSConfirmPgData.h"
#include "settings_dialogs/uSettingsPage.h"

class QListWidget;
class QMenu;

class TfmSConfirmPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSConfirmPg(ISettingsDlg& ADlg, QWidget* AParent);

    void Init() override;
    // Every change is stored at once: saving has nothing to do.
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    int HelpContext() const override { return 235; }

    QListWidget* lvConfirm = nullptr;
    QMenu* menuConfirm = nullptr;
    QAction* miCheckAll = nullptr;
    QAction* miUncheckAll = nullptr;
    QAction* miSelectAll = nullptr;

private:
    void UpdateConfirmCheckBoxes();

    TSConfirmPgData m_oData;
};
