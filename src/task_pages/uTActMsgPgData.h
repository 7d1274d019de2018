#pragma once

// The message action pages without their screens: what the e-mail, notification and Telegram pages
// edit, the rules of their choices, and how they write the action. None refuses a value. A new
// action's notification type, and a new Telegram action's format and flags, become the defaults of
// the next new one when the action is saved. Main thread only.

#include "foundation/uAppTypes.h"

#include <QString>
#include <QStringList>

class TAppSettings;
class TEMailTaskAction;
class TSendTgTaskAction;
class TShowNotifTaskAction;

class TTActEMailPgData
{
public:
    // Empty recipients (the settings' address is used) or a list of valid addresses separated by ",".
    static bool RecipientsValid(const QString& ATo);

    void Load(const TEMailTaskAction& AAction);
    void Store(TEMailTaskAction& AAction) const;

    QString m_sEMailTo;
    QString m_sEMailSubject;
    QString m_sEMailMessage;
};

class TTActNotifPgData
{
public:
    // The type list ("Notification window", "Desktop notification", "Tooltip in the notification
    // area"): row = type - 1.
    static QStringList TypeNames();

    void Load(const TShowNotifTaskAction& AAction);
    // Writes the action; a new one (no record id yet) also makes its type the next default in ASettings.
    void Save(TShowNotifTaskAction& AAction, TAppSettings* ASettings) const;
    // The list's row (-1 for none); the type becomes row + 1. True when that changed the type.
    bool SetTypeIndex(int AIndex);
    int TypeIndex() const { return int(m_nNotifType) - 1; }
    // The icon grid's column is the icon type (0 none, 1 information, 2 warning, 3 error); other
    // columns are not taken.
    void SetIconColumn(int AColumn);
    int IconColumn() const { return int(m_nNotifIconType); }

    TNotificationType m_nNotifType = TNotificationType::ntPopupWindow;
    TLogMsgType m_nNotifIconType = TLogMsgType::lmInfo;
    QString m_sNotifTitle;
    QString m_sNotifText;
};

class TTActTgPgData
{
public:
    void Load(const TSendTgTaskAction& AAction);
    // Writes the action; a new one (no record id yet) also makes its format and flags the next
    // defaults in ASettings.
    void Save(TSendTgTaskAction& AAction, TAppSettings* ASettings) const;
    // The format the radio buttons show: a stored value other than Markdown or HTML shows plain text.
    TTgTextFormat ShownFormat() const;

    QString m_sTgTo;
    QString m_sTgMessage;
    TTgTextFormat m_nTgFormat = TTgTextFormat::ttfPlainText;
    bool m_fTgSilent = false;
    bool m_fTgNoPreview = false;
};

// The caption of a field's label as the title of its variable editor: without the hot-key marker
// and a final ":" ("&Initial directory:" gives "Initial directory").
QString VarEditorTitle(const QString& ALabel);
