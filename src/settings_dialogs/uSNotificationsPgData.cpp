/*
 * Reads, writes, checks and resets the e-mail and Telegram settings in the dialog's working copy.
 * Field maps each text setting to its place there, and Text, SetText and ClearSecret go through
 * it; PortNumber is the one reader of port text, shared by saving and checking. The static helpers
 * work on their arguments alone.
 */
#include "settings_dialogs/uSNotificationsPgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "foundation/uTextUtils.h"
#include "settings_dialogs/uSettingsTab.h"

#include <QCoreApplication>
#include <QStringList>

TSNotificationsPgData::TSNotificationsPgData(ISettingsDlg& ADlg) : m_rDlg(ADlg) {}

// Const covers this object and not the working copy behind the reference, so a const method can
// hand out a writable text. The last case leaves the switch for the final return, which gives
// every path a result.
QString& TSNotificationsPgData::Field(TText AText) const
{
    TAppSettings& s = m_rDlg.WorkSet();
    switch (AText) {
    case TText::ntFrom:
        return s.m_sEMailFrom;
    case TText::ntTo:
        return s.m_sEMailTo;
    case TText::ntServer:
        return s.m_sEMailSmtpServer;
    case TText::ntLogin:
        return s.m_sEMailLogin;
    case TText::ntPassword:
        return s.m_sEMailPassword;
    case TText::ntToken:
        return s.m_sTgToken;
    case TText::ntTgTo:
        break;
    }
    return s.m_sTgTo;
}

QString TSNotificationsPgData::Text(TText AText) const
{
    return Field(AText);
}

// The dialog is not marked modified here; the page's own handlers report edits.
void TSNotificationsPgData::SetText(TText AText, const QString& AValue)
{
    Field(AText) = AValue;
}

void TSNotificationsPgData::ClearSecret(TText AText)
{
    // The test keeps this call from emptying a text that is not a secret.
    if (AText == TText::ntPassword || AText == TText::ntToken)
        Field(AText).clear();
    m_rDlg.SetModifiedFlag(true);
}

std::optional<int> TSNotificationsPgData::PortNumber(const QString& AText)
{
    bool fNumber = false;
    // Spaces around the number are allowed: " 587 " gives 587. Letters, an empty text or a number
    // too large for int clear fNumber, and 70000 fails the range test.
    const int port = AText.trimmed().toInt(&fNumber);
    if (!fNumber || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

uint16_t TSNotificationsPgData::Port() const
{
    return m_rDlg.WorkSet().m_nEMailSmtpPort;
}

void TSNotificationsPgData::SavePort(const QString& AText)
{
    // The cast cannot lose anything, since PortNumber returns nothing above 65535.
    if (const std::optional<int> port = PortNumber(AText))
        m_rDlg.WorkSet().m_nEMailSmtpPort = static_cast<uint16_t>(*port);
}

TEMailSSLMode TSNotificationsPgData::SslMode() const
{
    return m_rDlg.WorkSet().m_nEMailSslMode;
}

bool TSNotificationsPgData::SetSslMode(int AIndex)
{
    // The limit relies on emsTLS being the last mode; a -1 from a combo without a selection is
    // refused as well.
    if (AIndex < 0 || AIndex > int(TEMailSSLMode::emsTLS))
        return false;
    m_rDlg.WorkSet().m_nEMailSslMode = static_cast<TEMailSSLMode>(AIndex);
    m_rDlg.SetModifiedFlag(true);
    return true;
}

bool TSNotificationsPgData::Auth() const
{
    return m_rDlg.WorkSet().m_fEMailAuth;
}

void TSNotificationsPgData::SetAuth(bool AValue)
{
    m_rDlg.WorkSet().m_fEMailAuth = AValue;
}

bool TSNotificationsPgData::ResetToDefault()
{
    TAppSettings& s = m_rDlg.WorkSet();
    const QString from = QString::fromLatin1(EMailDefaults::From);
    const QString to = QString::fromLatin1(EMailDefaults::To);
    const QString server = QString::fromLatin1(EMailDefaults::SmtpServer);
    // Tests the same ten settings that are assigned below, so a new setting has to be added in
    // both places. Without a difference the dialog stays unmarked and the page does not reload.
    if (s.m_sEMailFrom == from && s.m_sEMailTo == to && s.m_sEMailSmtpServer == server &&
        s.m_nEMailSmtpPort == EMailDefaults::SmtpPort && s.m_nEMailSslMode == EMailDefaults::SslMode &&
        !s.m_fEMailAuth && s.m_sEMailLogin.isEmpty() && s.m_sEMailPassword.isEmpty() && s.m_sTgToken.isEmpty() &&
        s.m_sTgTo.isEmpty())
        return false;
    s.m_sEMailFrom = from;
    s.m_sEMailTo = to;
    s.m_sEMailSmtpServer = server;
    s.m_nEMailSmtpPort = EMailDefaults::SmtpPort;
    s.m_nEMailSslMode = EMailDefaults::SslMode;
    s.m_fEMailAuth = false;
    s.m_sEMailLogin.clear();
    s.m_sEMailPassword.clear();
    s.m_sTgToken.clear();
    s.m_sTgTo.clear();
    m_rDlg.SetModifiedFlag(true);
    return true;
}

uint16_t TSNotificationsPgData::DefaultPort(TEMailSSLMode AMode)
{
    switch (AMode) {
    case TEMailSSLMode::emsStartTLS:
        return 587;
    case TEMailSSLMode::emsTLS:
        return 465;
    default:
        return 25;
    }
}

QString TSNotificationsPgData::DefaultPortLabel(const QString& ALabel, TEMailSSLMode AMode)
{
    const qsizetype colon = ALabel.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return ALabel;
    // "Default: 25" with emsTLS becomes "Default: 465": the text up to the colon stays, and what
    // followed it is dropped.
    return ALabel.left(colon + 1) + QLatin1Char(' ') + QString::number(DefaultPort(AMode));
}

QString TSNotificationsPgData::AutoSmtpAddress(const QString& AFrom)
{
    if (AFrom.isEmpty())
        return {};
    const qsizetype at = AFrom.indexOf(QLatin1Char('@'));
    // For "a@b" the "@" is at 1, so the text from 2 on gives "smtp.b".
    return QStringLiteral("smtp.") + (at < 0 ? AFrom : AFrom.mid(at + 1));
}

bool TSNotificationsPgData::ValidSender(const QString& AText)
{
    // An empty sender passes, so a page without one is not refused for it; the recipients follow
    // the same rule.
    return AText.isEmpty() || IsValidEMail(AText);
}

bool TSNotificationsPgData::ValidRecipients(const QString& AText)
{
    return AText.isEmpty() || IsValidEMailList(AText);
}

QString TSNotificationsPgData::InvalidValueText(bool ASenderOk, bool ARecipientsOk, bool APortOk)
{
    // This class has no tr of its own; the page's context is named so that the texts are found
    // among the page's translations.
    const auto tr = [](const char* AText) { return QCoreApplication::translate("TfmSNotificationsPg", AText); };
    QStringList a{tr("Invalid value.")};
    if (!ASenderOk)
        a << tr("E-mail \"From:\" is not an e-mail address.");
    if (!ARecipientsOk)
        a << tr("E-mail \"To:\" is not a list of e-mail addresses separated by commas.");
    if (!APortOk)
        a << tr("E-mail \"Port:\" is not a whole number from 1 to 65535.");
    return a.join(QStringLiteral("\r\n"));
}

bool TSNotificationsPgData::ValidPort(const QString& AText)
{
    const std::optional<int> port = PortNumber(AText);
    // PortNumber lets 0 through and this check does not, so a text of "0" can be read but is
    // refused on applying.
    return port && *port >= 1;
}
