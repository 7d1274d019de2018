/*
 * Builds tasks, actions and triggers in memory and checks how the task model names, copies,
 * compares and sorts them. Actions and triggers come from the factory functions as base-class
 * pointers, are moved into a TTask, and finished tasks are moved into a TTaskList. Settings are
 * reached by casting back to the concrete type. No task is run, so run results such as the result
 * code and the error text are set by hand.
 */
#include "model/uTaskTypes.h"

#include <gtest/gtest.h>

namespace {

// Fills in a name and a description and leaves the rest at its defaults, so a sort or a name
// search depends on these two texts alone.
std::unique_ptr<TTask> NamedTask(const char* AName, const char* ADescription = "")
{
    auto t = std::make_unique<TTask>();
    t->m_sName = QString::fromUtf8(AName);
    t->m_sDescription = QString::fromUtf8(ADescription);
    return t;
}

// Lists the names in the current order of the list, so a sort is checked with one comparison.
QStringList Names(const TTaskList& AList)
{
    QStringList names;
    for (const auto& t : AList)
        names << t->m_sName;
    return names;
}

} // namespace

TEST(TaskActions, DefaultsCloneAndCompare)
{
    auto delay = NewTaskAction(TTaskActionType::tatDelay);
    EXPECT_EQ(dynamic_cast<TDelayTaskAction*>(delay.get())->m_nMilliseconds, 10000u);
    auto notif = NewTaskAction(TTaskActionType::tatShowNotification);
    EXPECT_EQ(dynamic_cast<TShowNotifTaskAction*>(notif.get())->m_nNotifType, TNotificationType::ntPopupWindow);
    EXPECT_EQ(dynamic_cast<TShowNotifTaskAction*>(notif.get())->m_nIconType, TLogMsgType::lmInfo);

    auto sound = NewTaskAction(TTaskActionType::tatPlaySound);
    auto* s = dynamic_cast<TSoundTaskAction*>(sound.get());
    s->m_sSoundFile = QStringLiteral("/snd/Ring.wav");
    s->m_nSoundVolume = 500;
    auto soundClone = sound->CloneTaskAction();
    EXPECT_EQ(dynamic_cast<TSoundTaskAction*>(soundClone.get())->m_nSoundVolume, 500u);
    // The clone gets the same path in other letter case while the volume stays 500 in both, so
    // case is the sole difference SameAction sees.
    dynamic_cast<TSoundTaskAction*>(soundClone.get())->m_sSoundFile = QStringLiteral("/SND/ring.WAV");
    EXPECT_TRUE(soundClone->SameAction(*sound)) << "sound files compare without regard to case";

    auto mail = NewTaskAction(TTaskActionType::tatSendEMail);
    dynamic_cast<TEMailTaskAction*>(mail.get())->m_sSubject = QStringLiteral("Alarm");
    auto mail2 = mail->CloneTaskAction();
    // Unlike sound files, subjects differ by case: "alarm" is not "Alarm".
    dynamic_cast<TEMailTaskAction*>(mail2.get())->m_sSubject = QStringLiteral("alarm");
    EXPECT_FALSE(mail2->SameAction(*mail));

    auto backup = NewTaskAction(TTaskActionType::tatCreateBackup);
    EXPECT_EQ(backup->CloneTaskAction()->m_nType, TTaskActionType::tatCreateBackup);
    EXPECT_TRUE(backup->SameAction(*NewTaskAction(TTaskActionType::tatCreateBackup)));
    EXPECT_FALSE(backup->SameAction(*NewTaskAction(TTaskActionType::tatExitBrelvapp)));
}

TEST(Tasks, AutomaticNamesAndNewNames)
{
    TTask task;
    EXPECT_EQ(task.GetDispayName(), QString());
    // A new task starts with result code 1, the value the result sort below labels "never".
    EXPECT_EQ(task.m_hrResCode, 1);
    auto prog = NewTaskAction(TTaskActionType::tatRunProg);
    dynamic_cast<TProgTaskAction*>(prog.get())->m_sProg = QStringLiteral("/usr/bin/backup");
    task.m_oActions.Insert(-1, std::move(prog));
    task.m_oActions.Insert(-1, NewTaskAction(TTaskActionType::tatDelay));
    // An unnamed task shows the text of its first action and the number of further ones: two
    // actions give "+1". A name of its own replaces this text.
    EXPECT_EQ(task.GetDispayName(), QStringLiteral("Run the program: /usr/bin/backup; +1"));
    task.m_sName = QStringLiteral("Nightly");
    EXPECT_EQ(task.GetDispayName(), QStringLiteral("Nightly"));

    TTaskList list;
    list.Insert(-1, NamedTask("Task 1"));
    list.Insert(-1, NamedTask("Task 3"));
    list.Insert(-1, NamedTask("task 2"));
    // Numbers 1 and 3 are taken and "task 2" does not count because of its case, so 2 is the first
    // free number. A search that ignored case would have to go on to 4.
    EXPECT_EQ(list.GetNewTaskName(), QStringLiteral("Task 2"));
}

TEST(Tasks, CloneKeepsSettingsNotIdentity)
{
    TTask task;
    task.m_nDbRecId = 17;
    task.m_sName = QStringLiteral("A");
    task.m_sErrorText = QStringLiteral("failed");
    task.m_nProcCount = 2;
    task.SetEnabled(true);
    task.m_oTriggers.Insert(-1, NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));
    auto clone = task._CloneTask();
    EXPECT_EQ(clone->m_nDbRecId, 0);
    EXPECT_TRUE(clone->m_sErrorText.isEmpty());
    EXPECT_EQ(clone->m_nProcCount, 0);
    // The record id, error text and process count differ here, yet the tasks are the same:
    // SameTask leaves them out. The run-once setting does count.
    EXPECT_TRUE(clone->SameTask(task));
    clone->SetRunOnce(true);
    EXPECT_FALSE(clone->SameTask(task));
}

TEST(Tasks, SortingByColumns)
{
    TTaskList list;
    list.Insert(-1, NamedTask("b", "z"));
    list.Insert(-1, NamedTask("a", "y"));
    list.Insert(-1, NamedTask("C", "x"));
    // Names sort by character code, so the capital "C" (67) comes before "a" (97). A negated
    // column id sorts in descending order.
    list.Sort(TaskSortCol::Name);
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("C"), QStringLiteral("a"), QStringLiteral("b")}));
    list.Sort(-TaskSortCol::Name);
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("C")}));
    list.Sort(TaskSortCol::Comment);
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("C"), QStringLiteral("a"), QStringLiteral("b")}));

    // Date-time triggers order by their start when the trigger lists are otherwise alike.
    TTaskList timed;
    // The later day goes in first, so the list has to be reordered to pass. Both tasks get the
    // same two trigger types, which leaves the start date to decide.
    for (int day : {20, 10}) {
        auto task = NamedTask(day == 20 ? "late" : "early");
        auto trigger = NewTaskTrigger(TTaskTriggerType::tttDateTime);
        dynamic_cast<TDateTimeTaskTrigger*>(trigger.get())->m_dtDateTime = EncodeDate(2024, 5, day);
        task->m_oTriggers.Insert(-1, std::move(trigger));
        task->m_oTriggers.Insert(-1, NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));
        timed.Insert(-1, std::move(task));
    }
    timed.Sort(TaskSortCol::Triggers);
    EXPECT_EQ(Names(timed), (QStringList{QStringLiteral("early"), QStringLiteral("late")}));

    TTaskList results;
    // Codes sort as signed numbers: E_PENDING is a failure code and therefore negative, so it
    // comes before 0 and 1.
    for (HRESULT code : {HRESULT(1), E_PENDING, HRESULT(0)}) {
        auto task = NamedTask(code == 1 ? "never" : (code == 0 ? "ok" : "pending"));
        task->m_hrResCode = code;
        results.Insert(-1, std::move(task));
    }
    results.Sort(TaskSortCol::Result);
    EXPECT_EQ(Names(results), (QStringList{QStringLiteral("pending"), QStringLiteral("ok"), QStringLiteral("never")}));
}
