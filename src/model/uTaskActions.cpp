/*
 * Copies, compares and creates the actions of a task. Each class with settings extends the base
 * Assign and SameAction with its own fields, after a dynamic_cast that tells whether the other
 * action has them. Cloning joins a virtual creation step with the virtual Assign, so it works
 * through a base reference. NewTaskAction maps a kind to the class that holds its settings, and
 * TaskActionTypeToStr maps it to a translated name.
 */
#include "uTaskActions.h"

#include "foundation/uStrUtils.h"

#include <QCoreApplication>

// The database id is not copied: the target keeps its own, as the two actions may belong to
// different rows.
void TTaskAction::Assign(const TTaskAction& ASource)
{
    m_nType = ASource.m_nType;
    m_nFlags = ASource.m_nFlags;
}

// NewOfSameClass gives an object of the action's own class, so the cast inside Assign succeeds and
// the settings are copied too. A class that adds fields must override both, or its clones lose
// them. The clone's m_nDbRecId stays 0.
std::unique_ptr<TTaskAction> TTaskAction::CloneTaskAction() const
{
    std::unique_ptr<TTaskAction> clone = NewOfSameClass();
    clone->Assign(*this);
    return clone;
}

// Flags and database id are left out, so selecting an action does not make it a different one.
bool TTaskAction::SameAction(const TTaskAction& ARight) const
{
    return m_nType == ARight.m_nType;
}

void TProgTaskAction::Assign(const TTaskAction& ASource)
{
    TTaskAction::Assign(ASource);
    // A source of another class hands over only the base part; the settings here then keep their
    // values.
    if (const auto* s = dynamic_cast<const TProgTaskAction*>(&ASource)) {
        m_sProg = s->m_sProg;
        m_sArguments = s->m_sArguments;
        m_sInitialDir = s->m_sInitialDir;
        m_nShowWnd = s->m_nShowWnd;
        m_fWaitProg = s->m_fWaitProg;
    }
}

bool TProgTaskAction::SameAction(const TTaskAction& ARight) const
{
    // The cast gives null for an action of another class, and the test of r must come first
    // because the later terms read through it.
    const auto* r = dynamic_cast<const TProgTaskAction*>(&ARight);
    return r && TTaskAction::SameAction(ARight) && m_sProg == r->m_sProg && m_sArguments == r->m_sArguments &&
           m_sInitialDir == r->m_sInitialDir && m_nShowWnd == r->m_nShowWnd && m_fWaitProg == r->m_fWaitProg;
}

void TSoundTaskAction::Assign(const TTaskAction& ASource)
{
    TTaskAction::Assign(ASource);
    if (const auto* s = dynamic_cast<const TSoundTaskAction*>(&ASource)) {
        m_sSoundFile = s->m_sSoundFile;
        m_nSoundVolume = s->m_nSoundVolume;
    }
}

bool TSoundTaskAction::SameAction(const TTaskAction& ARight) const
{
    const auto* r = dynamic_cast<const TSoundTaskAction*>(&ARight);
    // A path that differs only in letter case counts as the same sound file.
    return r && TTaskAction::SameAction(ARight) && AnsiSameText(m_sSoundFile, r->m_sSoundFile) &&
           m_nSoundVolume == r->m_nSoundVolume;
}

void TEMailTaskAction::Assign(const TTaskAction& ASource)
{
    TTaskAction::Assign(ASource);
    if (const auto* s = dynamic_cast<const TEMailTaskAction*>(&ASource)) {
        m_sTo = s->m_sTo;
        m_sSubject = s->m_sSubject;
        m_sMessage = s->m_sMessage;
    }
}

bool TEMailTaskAction::SameAction(const TTaskAction& ARight) const
{
    // Recipient, subject and message each count, so a change of letter case in one of them makes
    // the actions differ.
    const auto* r = dynamic_cast<const TEMailTaskAction*>(&ARight);
    return r && TTaskAction::SameAction(ARight) && m_sTo == r->m_sTo && m_sSubject == r->m_sSubject &&
           m_sMessage == r->m_sMessage;
}

void TShowNotifTaskAction::Assign(const TTaskAction& ASource)
{
    TTaskAction::Assign(ASource);
    if (const auto* s = dynamic_cast<const TShowNotifTaskAction*>(&ASource)) {
        m_nNotifType = s->m_nNotifType;
        m_nIconType = s->m_nIconType;
        m_sTitle = s->m_sTitle;
        m_sText = s->m_sText;
    }
}

bool TShowNotifTaskAction::SameAction(const TTaskAction& ARight) const
{
    const auto* r = dynamic_cast<const TShowNotifTaskAction*>(&ARight);
    return r && TTaskAction::SameAction(ARight) && m_nNotifType == r->m_nNotifType &&
           m_nIconType == r->m_nIconType && m_sTitle == r->m_sTitle && m_sText == r->m_sText;
}

void TSendTgTaskAction::Assign(const TTaskAction& ASource)
{
    TTaskAction::Assign(ASource);
    // A new setting of this class has to be added here and in SameAction: left out here it is lost
    // in clones, left out there a change to it goes unnoticed.
    if (const auto* s = dynamic_cast<const TSendTgTaskAction*>(&ASource)) {
        m_sTo = s->m_sTo;
        m_sMessage = s->m_sMessage;
        m_nFormat = s->m_nFormat;
        m_fSilent = s->m_fSilent;
        m_fNoPreview = s->m_fNoPreview;
    }
}

bool TSendTgTaskAction::SameAction(const TTaskAction& ARight) const
{
    const auto* r = dynamic_cast<const TSendTgTaskAction*>(&ARight);
    return r && TTaskAction::SameAction(ARight) && m_sTo == r->m_sTo && m_sMessage == r->m_sMessage &&
           m_nFormat == r->m_nFormat && m_fSilent == r->m_fSilent && m_fNoPreview == r->m_fNoPreview;
}

void TDelayTaskAction::Assign(const TTaskAction& ASource)
{
    TTaskAction::Assign(ASource);
    if (const auto* s = dynamic_cast<const TDelayTaskAction*>(&ASource))
        m_nMilliseconds = s->m_nMilliseconds;
}

bool TDelayTaskAction::SameAction(const TTaskAction& ARight) const
{
    const auto* r = dynamic_cast<const TDelayTaskAction*>(&ARight);
    return r && TTaskAction::SameAction(ARight) && m_nMilliseconds == r->m_nMilliseconds;
}

// The caller owns the result and must be ready for null.
std::unique_ptr<TTaskAction> NewTaskAction(TTaskActionType AType)
{
    std::unique_ptr<TTaskAction> action;
    switch (AType) {
    case TTaskActionType::tatRunProg:
        action = std::make_unique<TProgTaskAction>();
        break;
    case TTaskActionType::tatPlaySound:
        action = std::make_unique<TSoundTaskAction>();
        break;
    case TTaskActionType::tatSendEMail:
        action = std::make_unique<TEMailTaskAction>();
        break;
    case TTaskActionType::tatShowNotification:
        action = std::make_unique<TShowNotifTaskAction>();
        break;
    case TTaskActionType::tatSendTelegram:
        action = std::make_unique<TSendTgTaskAction>();
        break;
    // These three kinds have no settings, so the base class is enough and m_nType alone tells them
    // apart.
    case TTaskActionType::tatCreateBackup:
    case TTaskActionType::tatExitBrelvapp:
    case TTaskActionType::tatRestartBrelvapp:
        action = std::make_unique<TTaskAction>();
        break;
    case TTaskActionType::tatDelay:
        action = std::make_unique<TDelayTaskAction>();
        break;
    default:
        // Returns at once, as the assignment after the switch needs an object.
        return nullptr;
    }
    // Needed for the kinds held by the base class, whose constructor leaves tatUndef; for the
    // others it repeats what their constructor set.
    action->m_nType = AType;
    return action;
}

QString TaskActionTypeToStr(TTaskActionType AType)
{
    // Indexed by the numeric value of the kind, so the order must follow the enum, and a new kind
    // needs its entry at the same position. The array holds the source texts; QT_TRANSLATE_NOOP
    // only marks them for the translation tools.
    static const char* const names[] = {
        "",
        QT_TRANSLATE_NOOP("TaskActions", "Run the program"),
        QT_TRANSLATE_NOOP("TaskActions", "Play sound"),
        QT_TRANSLATE_NOOP("TaskActions", "Send email"),
        QT_TRANSLATE_NOOP("TaskActions", "Show Notification"),
        QT_TRANSLATE_NOOP("TaskActions", "Send a Telegram message"),
        QT_TRANSLATE_NOOP("TaskActions", "Create a database backup"),
        QT_TRANSLATE_NOOP("TaskActions", "Exit Brelvane"),
        QT_TRANSLATE_NOOP("TaskActions", "Restart Brelvane"),
        QT_TRANSLATE_NOOP("TaskActions", "Delay"),
    };
    const auto n = size_t(AType);
    // The table has 10 entries, so 1 to 9 give a name. A negative value would turn into a huge
    // size_t and fail the same test.
    if (n == 0 || n >= std::size(names))
        return {};
    // Translated at each call, so the name follows the translator installed at that moment.
    return QCoreApplication::translate("TaskActions", names[n]);
}
