#pragma once

// "Notifications" of the settings dialog: the e-mail account (sender, recipients, server, port,
// security, the login and password) and the Telegram bot (token, chat ids). The password and the
// token show as dots until "Show password"/"Show bot token" is clicked, each time the page loads;
// the clear button beside them empties the stored secret. A text box is taken only when the user
// edited it. The rules are TSNotificationsPgData's. Main thread only.

#include "settings_dialogs/uSNotificationsPgData.h"
#include "settings_dialogs/uSettingsPage.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStyle;
class TCheckGroupBox;
class TImageList;
class TToolEdit;
class TValidateMaskEdit;
class QCheckBox;

class TfmSNotificationsPg : public TSettingsPage
{
    Q_OBJECT
public:
    // What a hidden secret box shows for each character.
    static constexpr char16_t kPasswordChar = 0x2022;

    TfmSNotificationsPg(ISettingsDlg& ADlg, QWidget* AParent);
    ~TfmSNotificationsPg() override;

    void Init() override;
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    bool ValidatePage() override;
    int HelpContext() const override { return 232; }

    QGroupBox* grEMail = nullptr;
    TValidateMaskEdit* edtEMailFrom = nullptr;
    TValidateMaskEdit* edtEMailTo = nullptr;
    QLineEdit* edtEMailSmtp = nullptr;
    QComboBox* cbEMailSmtpPort = nullptr;
    QLabel* labEMailDefaultPort = nullptr;
    QComboBox* cbEMailSSL = nullptr;
    TCheckGroupBox* grEMailAuth = nullptr;
    QCheckBox* chkEMailAuth = nullptr;
    QLineEdit* edtEMailLogin = nullptr;
    TToolEdit* edtEMailPassword = nullptr;
    QGroupBox* grTelegram = nullptr;
    TToolEdit* edtTgToken = nullptr;
    TValidateMaskEdit* edtTgTo = nullptr;
    QLabel* labAdvanced = nullptr;

private:
    struct TSecretBox
    {
        TToolEdit* m_pEdit = nullptr;
        TSNotificationsPgData::TText m_nText = TSNotificationsPgData::TText::ntPassword;
        bool m_fShow = false;
        const char* m_sShowHint = nullptr;
        const char* m_sHideHint = nullptr;
    };

    TToolEdit* NewSecretEdit(const char* AName);
    void SetupSecretBox(TSecretBox& ABox);
    void UpdateSecretButtons(TSecretBox& ABox);
    void ClearSecret(TSecretBox& ABox);
    void UpdateEMailDefaultPortLabel();
    void SetAutoSmtpAddress();
    bool ValidateFrom();
    bool ValidateTo();
    // The box's text into the working copy when the user edited it since it was loaded.
    void TakeEdited(QLineEdit* AEdit, TSNotificationsPgData::TText AText);

    // The user typed in the server box since the page loaded: the sender no longer suggests one.
    bool m_fServerByUser = false;
    TSNotificationsPgData m_oData;
    std::unique_ptr<TImageList> m_pImages;
    int m_nShowImage = -1;
    int m_nHideImage = -1;
    std::unique_ptr<QStyle> m_pSecretStyle;
    TSecretBox m_rPassword;
    TSecretBox m_rToken;
};
