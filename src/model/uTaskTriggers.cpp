/*
 * Copies, compares and creates the trigger objects of a task. The Assign and SameTaskTrigger
 * overrides run their base class's version first and then treat their own fields after a
 * dynamic_cast, so the chain of calls covers the whole hierarchy. Cloning builds on the virtual
 * Assign, and the factory picks the class that holds a kind's settings.
 */
#include "uTaskTriggers.h"

#include <QCoreApplication>

#include <iterator>

// The record id is not copied: a clone starts with id 0 and counts as not stored, so code that
// replaces a stored trigger must carry the id over itself.
void TTaskTrigger::Assign(const TTaskTrigger& ASource)
{
    m_nType = ASource.m_nType;
    m_nFlags = ASource.m_nFlags;
}

std::unique_ptr<TTaskTrigger> TTaskTrigger::CloneTaskTrigger() const
{
    std::unique_ptr<TTaskTrigger> clone = NewOfSameClass();
    // The virtual call reaches the override of the object's real class, so a class with fields of
    // its own needs both Assign and NewOfSameClass.
    clone->Assign(*this);
    return clone;
}

bool TTaskTrigger::SameTaskTrigger(const TTaskTrigger& ARight) const
{
    return m_nType == ARight.m_nType;
}

void TCtrTaskTrigger::Assign(const TTaskTrigger& ASource)
{
    TTaskTrigger::Assign(ASource);
    if (const auto* src = dynamic_cast<const TCtrTaskTrigger*>(&ASource)) {
        m_nSelType = src->m_nSelType;
        // Group and controller are plain pointers that the trigger does not own; the copy refers
        // to the same objects.
        m_pSelGroup = src->m_pSelGroup;
        m_pSelCtr = src->m_pSelCtr;
    }
}

bool TCtrTaskTrigger::SameTaskTrigger(const TTaskTrigger& ARight) const
{
    const auto* r = dynamic_cast<const TCtrTaskTrigger*>(&ARight);
    // Comparing through SelGroup and SelCtr ignores a leftover pointer that does not fit the
    // selection type.
    return r && TTaskTrigger::SameTaskTrigger(ARight) && m_nSelType == r->m_nSelType &&
           SelGroup() == r->SelGroup() && SelCtr() == r->SelCtr();
}

void TCtrTaskTrigger::SetSelection(TCtrSelType AType, TCtrGroup* AGroup, TCtrInfo* ACtr)
{
    m_nSelType = AType;
    m_pSelGroup = AType == TCtrSelType::cstGroup ? AGroup : nullptr;
    m_pSelCtr = AType == TCtrSelType::cstCtr ? ACtr : nullptr;
}

void TCtrEventTaskTrigger::Assign(const TTaskTrigger& ASource)
{
    TCtrTaskTrigger::Assign(ASource);
    if (const auto* src = dynamic_cast<const TCtrEventTaskTrigger*>(&ASource)) {
        m_nEvents = src->m_nEvents;
        m_nDirectMask = src->m_nDirectMask;
        m_nConditions = src->m_nConditions;
        m_rKeyNum = src->m_rKeyNum;
        m_sUsername = src->m_sUsername;
        m_sDescription = src->m_sDescription;
    }
}

bool TCtrEventTaskTrigger::SameTaskTrigger(const TTaskTrigger& ARight) const
{
    const auto* r = dynamic_cast<const TCtrEventTaskTrigger*>(&ARight);
    // Filter values count even when their condition bit is off: two triggers that differ only in
    // an unused user name are not the same.
    return r && TCtrTaskTrigger::SameTaskTrigger(ARight) && m_nEvents == r->m_nEvents &&
           m_nDirectMask == r->m_nDirectMask && m_nConditions == r->m_nConditions &&
           m_rKeyNum.GetData() == r->m_rKeyNum.GetData() && m_sUsername == r->m_sUsername &&
           m_sDescription == r->m_sDescription;
}

void TDateTimeTaskTrigger::Assign(const TTaskTrigger& ASource)
{
    TTaskTrigger::Assign(ASource);
    if (const auto* src = dynamic_cast<const TDateTimeTaskTrigger*>(&ASource)) {
        m_dtDateTime = src->m_dtDateTime;
        m_nRepeatMode = src->m_nRepeatMode;
        m_nRepeatSubMode = src->m_nRepeatSubMode;
        m_nInterval = src->m_nInterval;
        m_nItems = src->m_nItems;
        m_fFromEnd = src->m_fFromEnd;
        m_nDayMode = src->m_nDayMode;
        m_dtNextTime = src->m_dtNextTime;
        m_dtLastTime = src->m_dtLastTime;
    }
}

bool TDateTimeTaskTrigger::SameTaskTrigger(const TTaskTrigger& ARight) const
{
    const auto* r = dynamic_cast<const TDateTimeTaskTrigger*>(&ARight);
    // The next and last run times are left out, so a trigger still equals its copy after it has
    // run.
    return r && TTaskTrigger::SameTaskTrigger(ARight) && m_dtDateTime == r->m_dtDateTime &&
           m_nRepeatMode == r->m_nRepeatMode && m_nRepeatSubMode == r->m_nRepeatSubMode &&
           m_nInterval == r->m_nInterval && m_nItems == r->m_nItems && m_fFromEnd == r->m_fFromEnd &&
           m_nDayMode == r->m_nDayMode;
}

std::unique_ptr<TTaskTrigger> NewTaskTrigger(TTaskTriggerType AType)
{
    std::unique_ptr<TTaskTrigger> trigger;
    switch (AType) {
    case TTaskTriggerType::tttCtrEvent:
        trigger = std::make_unique<TCtrEventTaskTrigger>();
        break;
    case TTaskTriggerType::tttCtrConnectLost:
    case TTaskTriggerType::tttCtrConnectRestore:
        trigger = std::make_unique<TCtrTaskTrigger>();
        break;
    case TTaskTriggerType::tttDateTime:
        trigger = std::make_unique<TDateTimeTaskTrigger>();
        break;
    case TTaskTriggerType::tttAppStartedAndReady:
        trigger = std::make_unique<TTaskTrigger>();
        break;
    default:
        return nullptr;
    }
    // The constructors leave the kind undefined, and connection lost and restored share one class,
    // so only this line tells them apart.
    trigger->m_nType = AType;
    return trigger;
}

QString TaskTriggerTypeName(TTaskTriggerType AType)
{
    static const char* const names[] = {
        "",
        QT_TRANSLATE_NOOP("TaskTriggers", "New controller event"),
        QT_TRANSLATE_NOOP("TaskTriggers", "Communication with the controller is lost"),
        QT_TRANSLATE_NOOP("TaskTriggers", "Communication with the controller is restored"),
        QT_TRANSLATE_NOOP("TaskTriggers", "Date and time"),
        QT_TRANSLATE_NOOP("TaskTriggers", "Application started and ready"),
    };
    // The enum value is the index, so the table must keep the enum's order; 0, and 6 upwards, give
    // an empty string.
    const auto n = size_t(AType);
    if (n == 0 || n >= std::size(names))
        return {};
    return QCoreApplication::translate("TaskTriggers", names[n]);
}
