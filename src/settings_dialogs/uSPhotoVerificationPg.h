#pragma once

// "Photo verification": the settings dialog's page of the photo-verification window: automatic
// showing and hiding with the time-out, the photo, and the columns of its event table in their order
// and visibility. Its rules are TSPhotoVerificationPgData. Main thread only.

#include "settings_dialogs/uSPhotoVerificationPgData.h"
#include "settings_dialogs/uSettingsPage.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class TSettingsCheckList;
class TSpinEditDouble;

class TfmSPhotoVerificationPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSPhotoVerificationPg(ISettingsDlg& ADlg, QWidget* AParent);

    int HelpContext() const override { return 231; }
    void Init() override {}
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    bool ValidatePage() override { return true; }

    TSPhotoVerificationPgData& Data() { return m_oData; }

    QGroupBox* grPVWindow = nullptr;
    QCheckBox* chkAuto = nullptr;
    QCheckBox* chkAutoHide = nullptr;
    QLabel* labAutoHideTO = nullptr;
    TSpinEditDouble* edtAutoHideTO = nullptr;
    QCheckBox* chkPvShowPhoto = nullptr;
    QCheckBox* chkTblHeader = nullptr;
    TSettingsCheckList* lbTblParams = nullptr;
    QLabel* labFolder = nullptr;

private:
    void ShowRows(int ASelect = -1);
    void UpdateAutoHideCtrState();

    TSPhotoVerificationPgData m_oData;
};
