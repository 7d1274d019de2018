#pragma once

// The rules of the settings dialog's "Notifications" page as plain code: the e-mail and Telegram
// account settings of the working copy (the password and the bot token among them, which the
// settings keep in the desktop's secret store), the checks of sender, recipients and port, the
// server suggested from the sender, the default-port label and the reset values. No text here ever
// goes to the log. Main thread only.

#include "foundation/uAppTypes.h"

#include <QString>

#include <cstdint>
#include <optional>

class ISettingsDlg;

class TSNotificationsPgData
{
public:
    // The text settings of the page.
    enum class TText : uint8_t
    {
        ntFrom,
        ntTo,
        ntServer,
        ntLogin,
        ntPassword,
        ntToken,
        ntTgTo
    };

    explicit TSNotificationsPgData(ISettingsDlg& ADlg);

    QString Text(TText AText) const;
    // Stores an edited text (no change marks nothing).
    void SetText(TText AText, const QString& AValue);
    // Empties a stored secret (password or token) and marks the dialog modified.
    void ClearSecret(TText AText);
    uint16_t Port() const;
    // The port box's text: stored when it is a whole number from 0 to 65535, else the port stays.
    void SavePort(const QString& AText);
    TEMailSSLMode SslMode() const;
    // A security mode chosen in the list (its position; -1 for none: nothing) is stored at once.
    bool SetSslMode(int AIndex);
    bool Auth() const;
    void SetAuth(bool AValue);
    // All ten settings to their reset values; false when they held them already.
    bool ResetToDefault();

    // The port a security mode uses by default.
    static uint16_t DefaultPort(TEMailSSLMode AMode);
    // The label's text up to its first ":" and the default port; unchanged without a ":".
    static QString DefaultPortLabel(const QString& ALabel, TEMailSSLMode AMode);
    // The server suggested for a sender: "smtp." and the part after the first "@" (the whole sender
    // without one); empty for an empty sender.
    static QString AutoSmtpAddress(const QString& AFrom);
    static bool ValidSender(const QString& AText);
    static bool ValidRecipients(const QString& AText);
    // A port the page accepts on applying: a whole number from 1 to 65535.
    static bool ValidPort(const QString& AText);
    // The message of a page refused on applying: "Invalid value." and a line for each box whose value
    // is refused, naming the box and what it takes.
    static QString InvalidValueText(bool ASenderOk, bool ARecipientsOk, bool APortOk);

private:
    static std::optional<int> PortNumber(const QString& AText);
    QString& Field(TText AText) const;

    ISettingsDlg& m_rDlg;
};
