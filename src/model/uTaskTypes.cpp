/*
 * Handles tasks and task lists in memory: deep copies, equality tests, name lookup, automatic
 * names and sorting. Copying and comparing go down from the task list through each task to its
 * trigger and action lists, and end in the items' own virtual methods. Sorting chooses one
 * comparison for the column and applies the direction in a single place. The code here writes
 * nothing to the database.
 */
#include "uTaskTypes.h"

#include "foundation/uFormat.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

TTaskRunHooks g_rTaskRunHooks;

TTask::~TTask()
{
    // The hook runs while the task's members still exist, but the part of a derived class is
    // already gone. It is tested first because calling an empty std::function throws.
    if (m_nProcCount > 0 && g_rTaskRunHooks.m_fnCancelTaskRuns) {
        try {
            g_rTaskRunHooks.m_fnCancelTaskRuns(*this);
        } catch (...) {
            // A destructor cannot report it; the runs end with their own error.
        }
    }
}

void TTaskTriggerList::CopyTo(TTaskTriggerList& ADest) const
{
    // This frees the old items of ADest, so pointers to them end here; ADest must be a different
    // list from the source.
    ADest.Clear();
    for (const auto& trigger : m_aItems)
        ADest.Insert(-1, trigger->CloneTaskTrigger());
}

bool TTaskTriggerList::SameTaskTriggers(const TTaskTriggerList& ARight) const
{
    // Equal counts make the index valid in both lists. Order matters: the same triggers in another
    // order count as different.
    if (Count() != ARight.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!(*this)[i]->SameTaskTrigger(*ARight[i]))
            return false;
    return true;
}

void TTaskActionList::CopyTo(TTaskActionList& ADest) const
{
    ADest.Clear();
    for (const auto& action : m_aItems)
        ADest.Insert(-1, action->CloneTaskAction());
}

bool TTaskActionList::SameTaskActions(const TTaskActionList& ARight) const
{
    if (Count() != ARight.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!(*this)[i]->SameAction(*ARight[i]))
            return false;
    return true;
}

// The clone keeps record id 0, so write-through calls on it stay in memory, and its running count
// of 0 means that destroying it cancels no runs.
std::unique_ptr<TTask> TTask::_CloneTask() const
{
    auto clone = std::make_unique<TTask>();
    clone->m_sName = m_sName;
    clone->m_sDescription = m_sDescription;
    m_oActions.CopyTo(clone->m_oActions);
    m_oTriggers.CopyTo(clone->m_oTriggers);
    clone->m_dtLastTime = m_dtLastTime;
    clone->m_hrResCode = m_hrResCode;
    clone->m_nOptions = m_nOptions;
    clone->m_nState = m_nState;
    return clone;
}

// Only what defines the task is compared. Last time, result code and state are left out, so
// running or selecting a task does not make it differ from its copy.
bool TTask::SameTask(const TTask& ARight) const
{
    return m_nOptions == ARight.m_nOptions && m_sName == ARight.m_sName && m_sDescription == ARight.m_sDescription &&
           m_oActions.SameTaskActions(ARight.m_oActions) && m_oTriggers.SameTaskTriggers(ARight.m_oTriggers);
}

QString TTask::GetDispayName() const
{
    return m_sName.isEmpty() ? GetAutoTaskName() : m_sName;
}

QString TTask::GetAutoTaskName() const
{
    if (m_oActions.Count() == 0)
        return {};
    const TTaskAction* first = m_oActions[0];
    QString s = TaskActionTypeToStr(first->m_nType);
    QString detail;
    // An action of another class, or one whose main text is empty, shows only its kind.
    if (const auto* a = dynamic_cast<const TProgTaskAction*>(first))
        detail = a->m_sProg;
    else if (const auto* a = dynamic_cast<const TSoundTaskAction*>(first))
        detail = a->m_sSoundFile;
    else if (const auto* a = dynamic_cast<const TEMailTaskAction*>(first))
        detail = a->m_sSubject;
    else if (const auto* a = dynamic_cast<const TShowNotifTaskAction*>(first))
        detail = a->m_sTitle;
    if (!detail.isEmpty())
        s += QStringLiteral(": ") + detail;
    // The number counts the actions after the first: three actions add "; +2" in the untranslated
    // text.
    if (m_oActions.Count() > 1)
        s += Format(QCoreApplication::translate("Tasks", "; +%d"), {m_oActions.Count() - 1});
    return s;
}

void TTaskList::CopyTo(TTaskList& ADest) const
{
    ADest.Clear();
    for (const auto& task : m_aItems)
        ADest.Insert(-1, task->_CloneTask());
}

bool TTaskList::SameTasks(const TTaskList& ARight) const
{
    if (Count() != ARight.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!(*this)[i]->SameTask(*ARight[i]))
            return false;
    return true;
}

void TTaskList::ResetAllStateFlag(TTaskState AFlag)
{
    for (auto& task : m_aItems)
        task->m_nState.Exclude(AFlag);
}

int TTaskList::FindByTaskName(const QString& AName) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_aItems[size_t(i)]->m_sName == AName)
            return i;
    return -1;
}

// Each candidate is looked up in the whole list, so gaps are filled: with "Task 1" and "Task 3"
// present the result is "Task 2". The pattern is translated, so names given under another language
// do not block a number.
QString TTaskList::GetNewTaskName() const
{
    const QString pattern = QCoreApplication::translate("Tasks", "Task %d");
    for (int n = 1; n < 0x7FFFFFFF; ++n) {
        const QString name = Format(pattern, {n});
        if (FindByTaskName(name) < 0)
            return name;
    }
    return Format(pattern, {0});
}

namespace {

template <typename T> int Cmp(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareTrigger(const TTaskTrigger& a, const TTaskTrigger& b, const TKeyNumComparer& AKeyCompare)
{
    // The kind decides first, by its enum value; each later step counts only when all earlier ones
    // tie.
    if (int c = Cmp(uint8_t(a.m_nType), uint8_t(b.m_nType)))
        return c;
    const auto* ea = dynamic_cast<const TCtrEventTaskTrigger*>(&a);
    const auto* eb = dynamic_cast<const TCtrEventTaskTrigger*>(&b);
    if (ea && eb) {
        if (int c = Cmp(ea->m_nEvents, eb->m_nEvents))
            return c;
        if (int c = Cmp(ea->m_nConditions, eb->m_nConditions))
            return c;
        if (int c = Cmp(ea->m_nDirectMask, eb->m_nDirectMask))
            return c;
        // The condition masks are equal by now, so testing one side is enough. A value whose
        // condition is off does not affect the order, unlike in SameTaskTrigger.
        if (ea->m_nConditions & TCtrEventTaskTrigger::CondKeyNum) {
            const int c = AKeyCompare ? AKeyCompare(ea->m_rKeyNum, eb->m_rKeyNum)
                                      : Cmp(ea->m_rKeyNum.GetData(), eb->m_rKeyNum.GetData());
            if (c)
                return c;
        }
        if (ea->m_nConditions & TCtrEventTaskTrigger::CondUsername)
            if (int c = QString::compare(ea->m_sUsername, eb->m_sUsername, Qt::CaseSensitive))
                return c < 0 ? -1 : 1;
        if (ea->m_nConditions & TCtrEventTaskTrigger::CondDescription)
            if (int c = QString::compare(ea->m_sDescription, eb->m_sDescription, Qt::CaseSensitive))
                return c < 0 ? -1 : 1;
        return 0;
    }
    const auto* da = dynamic_cast<const TDateTimeTaskTrigger*>(&a);
    const auto* db = dynamic_cast<const TDateTimeTaskTrigger*>(&b);
    if (da && db)
        return Cmp(da->m_dtDateTime, db->m_dtDateTime);
    // Connection triggers of the same kind tie, whichever controllers they watch.
    return 0;
}

} // namespace

int CompareTaskTriggers(const TTask& A, const TTask& B, const TKeyNumComparer& AKeyCompare)
{
    // A task with fewer triggers comes first, and equal counts keep the index below valid for both
    // tasks.
    if (int c = Cmp(A.m_oTriggers.Count(), B.m_oTriggers.Count()))
        return c;
    for (int i = 0; i < A.m_oTriggers.Count(); ++i)
        if (int c = CompareTrigger(*A.m_oTriggers[i], *B.m_oTriggers[i], AKeyCompare))
            return c;
    return 0;
}

void TTaskList::Sort(int ASortCol, const TKeyNumComparer& AKeyCompare)
{
    if (Count() < 2 || ASortCol == 0)
        return;
    const int col = std::abs(ASortCol);
    std::function<int(const TTask&, const TTask&)> compare;
    switch (col) {
    case TaskSortCol::Name:
        compare = [](const TTask& a, const TTask& b) { return QString::compare(a.m_sName, b.m_sName); };
        break;
    case TaskSortCol::Triggers:
        compare = [&](const TTask& a, const TTask& b) { return CompareTaskTriggers(a, b, AKeyCompare); };
        break;
    case TaskSortCol::LastTime:
        compare = [](const TTask& a, const TTask& b) {
            // Times are fractions of a day; rounding to whole milliseconds (0.5 becomes 43200000)
            // lets values that differ only by floating-point noise tie.
            const auto ms = [](TDateTime t) { return std::llround(t * double(MSecsPerDay)); };
            return Cmp(ms(a.m_dtLastTime), ms(b.m_dtLastTime));
        };
        break;
    case TaskSortCol::Result:
        compare = [](const TTask& a, const TTask& b) {
            return Cmp(int32_t(uint32_t(a.m_hrResCode) - uint32_t(b.m_hrResCode)), int32_t(0));
        };
        break;
    case TaskSortCol::Comment:
        compare = [](const TTask& a, const TTask& b) { return QString::compare(a.m_sDescription, b.m_sDescription); };
        break;
    default:
        // An unknown column leaves the order as it is.
        return;
    }
    const bool bDesc = ASortCol < 0;
    // Descending turns the test round instead of negating it, so equal tasks give false both ways,
    // as std::sort requires. Only the owning pointers move: task addresses stay valid, positions
    // do not.
    std::sort(m_aItems.begin(), m_aItems.end(), [&](const auto& a, const auto& b) {
        const int c = compare(*a, *b);
        return bDesc ? c > 0 : c < 0;
    });
}
