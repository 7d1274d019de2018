/*
 * Holds the working copies behind the e-mail, notification and Telegram pages, with those of their
 * rules that need no screen. Load copies an action's fields in, Store or Save copies them out, and
 * edits in between touch only the copy. When the action's m_nDbRecId is 0, the two Save methods
 * also pass the chosen options to the settings, if there are any. VarEditorTitle stands apart and
 * turns a label's text into a plain title.
 */
#include "task_pages/uTActMsgPgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uTextUtils.h"
#include "model/uTaskActions.h"

#include <QCoreApplication>

bool TTActEMailPgData::RecipientsValid(const QString& ATo)
{
    // An empty list is valid because the address from the settings is then used.
    return ATo.isEmpty() || IsValidEMailList(ATo);
}

void TTActEMailPgData::Load(const TEMailTaskAction& AAction)
{
    m_sEMailTo = AAction.m_sTo;
    m_sEMailSubject = AAction.m_sSubject;
    m_sEMailMessage = AAction.m_sMessage;
}

void TTActEMailPgData::Store(TEMailTaskAction& AAction) const
{
    AAction.m_sTo = m_sEMailTo;
    AAction.m_sSubject = m_sEMailSubject;
    AAction.m_sMessage = m_sEMailMessage;
}

QStringList TTActNotifPgData::TypeNames()
{
    // The order is fixed: SetTypeIndex takes a position plus 1 as the TNotificationType, so the
    // first name stands for value 1.
    return {QCoreApplication::translate("TfmTActNotifPg", "Notification window"),
            QCoreApplication::translate("TfmTActNotifPg", "Desktop notification"),
            QCoreApplication::translate("TfmTActNotifPg", "Tooltip in the notification area")};
}

void TTActNotifPgData::Load(const TShowNotifTaskAction& AAction)
{
    m_nNotifType = AAction.m_nNotifType;
    m_nNotifIconType = AAction.m_nIconType;
    m_sNotifTitle = AAction.m_sTitle;
    m_sNotifText = AAction.m_sText;
}

void TTActNotifPgData::Save(TShowNotifTaskAction& AAction, TAppSettings* ASettings) const
{
    AAction.m_nNotifType = m_nNotifType;
    AAction.m_nIconType = m_nNotifIconType;
    AAction.m_sTitle = m_sNotifTitle;
    AAction.m_sText = m_sNotifText;
    if (AAction.m_nDbRecId == 0 && ASettings != nullptr)
        ASettings->SetNewNotifType(m_nNotifType);
}

bool TTActNotifPgData::SetTypeIndex(int AIndex)
{
    const int nType = AIndex + 1;
    // False means nothing changed, either because the type is out of range or because it is
    // already the current one.
    if (nType < int(TNotificationType::ntUndef) || nType > int(TNotificationType::ntBalloonTip) ||
        nType == int(m_nNotifType))
        return false;
    m_nNotifType = TNotificationType(nType);
    return true;
}

void TTActNotifPgData::SetIconColumn(int AColumn)
{
    // A column outside the range leaves the icon as it was.
    if (AColumn >= int(TLogMsgType::lmUndef) && AColumn <= int(TLogMsgType::lmError))
        m_nNotifIconType = TLogMsgType(AColumn);
}

void TTActTgPgData::Load(const TSendTgTaskAction& AAction)
{
    m_sTgTo = AAction.m_sTo;
    m_sTgMessage = AAction.m_sMessage;
    m_nTgFormat = AAction.m_nFormat;
    m_fTgSilent = AAction.m_fSilent;
    m_fTgNoPreview = AAction.m_fNoPreview;
}

void TTActTgPgData::Save(TSendTgTaskAction& AAction, TAppSettings* ASettings) const
{
    AAction.m_sTo = m_sTgTo;
    AAction.m_sMessage = m_sTgMessage;
    AAction.m_nFormat = m_nTgFormat;
    AAction.m_fSilent = m_fTgSilent;
    AAction.m_fNoPreview = m_fTgNoPreview;
    if (AAction.m_nDbRecId == 0 && ASettings != nullptr)
        ASettings->SetSendTgParams(m_nTgFormat, m_fTgSilent, m_fTgNoPreview);
}

TTgTextFormat TTActTgPgData::ShownFormat() const
{
    // Any format but Markdown and HTML is shown as plain text, yet m_nTgFormat itself is kept and
    // Save writes it unchanged.
    return m_nTgFormat == TTgTextFormat::ttfMarkdown || m_nTgFormat == TTgTextFormat::ttfHTML ? m_nTgFormat
                                                                                              : TTgTextFormat::ttfPlainText;
}

QString VarEditorTitle(const QString& ALabel)
{
    // "&" marks the next character as the hot key; "&&" stands for "&".
    QString s;
    for (qsizetype i = 0; i < ALabel.size(); ++i) {
        // The increment steps over the "&" so that the character after it is copied: "&To:" gives
        // "To" and "R&&D:" gives "R&D". A lone "&" at the end is dropped, and the break avoids
        // reading past the text.
        if (ALabel[i] == QLatin1Char('&') && ++i == ALabel.size())
            break;
        s += ALabel[i];
    }
    // Just one colon is removed, and only at the very end.
    if (s.endsWith(QLatin1Char(':')))
        s.chop(1);
    return s;
}
