// Task, trigger and action rows against a real database file: tasks survive a reload with every trigger
// and action kind; a task whose action cannot be stored leaves no trace; the settings texts and the
// loader's rules; key-format and reader rows.

#include "model/TaskTestUtil.h"

#include "foundation/uDateTime.h"
#include "foundation/uKeyFormat.h"

namespace {

using TSel = TCtrTaskTrigger::TCtrSelType;

// A date is a number of days whose fraction is the time of day, so the two encoded parts can
// simply be added: 06:00 adds 0.25.
TDateTime At(int y, int m, int d, int h = 0, int n = 0)
{
    return EncodeDate(y, m, d) + EncodeTime(h, n, 0, 0);
}

class DbTaskRows : public TaskDocTest
{
protected:
    // The table name is pasted into the statement, so it has to be a literal from this file. The
    // count travels as text and is converted here.
    int64_t Count(const char* ATable) { return Scalar(QStringLiteral("SELECT count(*) FROM ") + ATable).toLongLong(); }
};

// A task with every trigger and every action kind, all settings away from their defaults.
std::unique_ptr<TTask> FullTask(TCtrGroup* AGroup, TCtrInfo* ACtr)
{
    // The triggers only point to AGroup and ACtr, so both have to outlive the task. The task is
    // returned unsaved, with record ids still 0, and holds 5 triggers and 9 actions; tests below
    // rely on those numbers and on the order of insertion.
    auto task = std::make_unique<TTask>();
    // Quotes, a backslash, a line break and a tab are the characters that a slip in quoting or
    // escaping would change on the way to the file and back.
    task->m_sName = QStringLiteral("Night \"watch\"\\1");
    task->m_sDescription = QStringLiteral("line 1\r\nline 2\tend");
    task->SetEnabled(true);
    task->SetRunOnce(true);
    task->m_dtLastTime = At(2024, 3, 1, 22, 15);
    task->m_hrResCode = E_ABORT;
    task->m_sErrorText = QStringLiteral("stopped");

    auto ev = MakeTrigger<TCtrEventTaskTrigger>(TTaskTriggerType::tttCtrEvent);
    ev->SetSelection(TSel::cstGroup, AGroup, nullptr);
    // Bit 63 is set together with bits 0 and 4. The value is above the signed 64-bit maximum and
    // needs more digits than a double can hold, so a detour through either type would show after
    // the reload.
    ev->m_nEvents = 0x8000000000000011ull;
    ev->m_nDirectMask = 2;
    ev->m_nConditions = 7;
    ev->m_rKeyNum = TKeyNum(0x0000A1B2C3D4E5F6ull);
    ev->m_sUsername = QStringLiteral("Ann Lee");
    ev->m_sDescription = QStringLiteral("Guest card");
    // Position -1 appends. The list takes ownership, so the settings have to be made before the
    // move.
    task->m_oTriggers.Insert(-1, std::move(ev));
    auto lost = MakeTrigger<TCtrTaskTrigger>(TTaskTriggerType::tttCtrConnectLost);
    lost->SetSelection(TSel::cstCtr, nullptr, ACtr);
    task->m_oTriggers.Insert(-1, std::move(lost));
    auto restored = MakeTrigger<TCtrTaskTrigger>(TTaskTriggerType::tttCtrConnectRestore);
    // A trigger that selects no controller is a valid setting and has to be told apart after
    // loading from one that selects all of them.
    restored->SetSelection(TSel::cstNone, nullptr, nullptr);
    task->m_oTriggers.Insert(-1, std::move(restored));
    auto dt = MakeTrigger<TDateTimeTaskTrigger>(TTaskTriggerType::tttDateTime);
    dt->m_dtDateTime = At(2024, 1, 31, 8, 30);
    dt->m_nRepeatMode = TDtRepeatMode::dtrmByWeeks;
    dt->m_nRepeatSubMode = 2;
    dt->m_nInterval = 3;
    // The same test of width as for the event mask: high bits and bit 0 together show whether the
    // 64 bits survive.
    dt->m_nItems = 0xF000000000000001ull;
    dt->m_fFromEnd = true;
    dt->m_nDayMode = TDtDayMode::dtdmDowInYearR;
    dt->m_dtLastTime = At(2024, 2, 7, 8, 30);
    task->m_oTriggers.Insert(-1, std::move(dt));
    task->m_oTriggers.Insert(-1, NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));

    auto prog = std::make_unique<TProgTaskAction>();
    prog->m_sProg = QStringLiteral("/usr/bin/report");
    prog->m_sArguments = QStringLiteral("--all \"x\"");
    prog->m_sInitialDir = QStringLiteral("/tmp");
    prog->m_nShowWnd = 3;
    prog->m_fWaitProg = true;
    task->m_oActions.Insert(-1, std::move(prog));
    auto sound = std::make_unique<TSoundTaskAction>();
    sound->m_sSoundFile = QStringLiteral("/snd/bell.wav");
    // 250 differs from the default volume of 1000, so a volume that was lost on the way cannot
    // pass for one that was read.
    sound->m_nSoundVolume = 250;
    task->m_oActions.Insert(-1, std::move(sound));
    auto mail = std::make_unique<TEMailTaskAction>();
    mail->m_sTo = QStringLiteral("a@b.example; c@d.example");
    mail->m_sSubject = QStringLiteral("Door {Ctr}");
    // Cyrillic letters and a line break check the encoding of the settings text as well as its
    // escaping.
    mail->m_sMessage = QStringLiteral("Опасность\n!");
    task->m_oActions.Insert(-1, std::move(mail));
    auto notif = std::make_unique<TShowNotifTaskAction>();
    notif->m_nNotifType = TNotificationType::ntBalloonTip;
    notif->m_nIconType = TLogMsgType::lmError;
    notif->m_sTitle = QStringLiteral("Alarm");
    notif->m_sText = QStringLiteral("Fire");
    task->m_oActions.Insert(-1, std::move(notif));
    auto tg = std::make_unique<TSendTgTaskAction>();
    tg->m_sTo = QStringLiteral("-100123");
    tg->m_sMessage = QStringLiteral("*bold*");
    tg->m_nFormat = TTgTextFormat::ttfMarkdown;
    tg->m_fSilent = true;
    tg->m_fNoPreview = true;
    task->m_oActions.Insert(-1, std::move(tg));
    // These three kinds are added without settings; their type alone has to survive.
    for (TTaskActionType t :
         {TTaskActionType::tatCreateBackup, TTaskActionType::tatExitBrelvapp, TTaskActionType::tatRestartBrelvapp})
        task->m_oActions.Insert(-1, NewTaskAction(t));
    auto delay = std::make_unique<TDelayTaskAction>();
    delay->m_nMilliseconds = 1500;
    task->m_oActions.Insert(-1, std::move(delay));
    return task;
}

TEST_F(DbTaskRows, TasksWithEveryTriggerAndActionKindSurviveAReloadOfTheFile)
{
    TCtrGroup* pGroup = AddGroup(5);
    TCtrInfo* pCtr = AddCtr(0x25001234u);
    // The list owns the task and returns a plain pointer to it, which stays usable for the
    // comparisons after the reload.
    TTask* pFull = m_oTasks.Insert(-1, FullTask(pGroup, pCtr));
    TDbTaskRows::AddTask(Db(), *pFull);
    TTask* pEmpty = AddTask(QString());
    EXPECT_NE(pFull->m_nDbRecId, 0);
    // Storing a task writes the new record ids back into its triggers and actions too; later
    // changes to single items need them.
    for (const auto& t : pFull->m_oTriggers)
        EXPECT_NE(t->m_nDbRecId, 0);
    for (const auto& a : pFull->m_oActions)
        EXPECT_NE(a->m_nDbRecId, 0);

    Reload();
    ASSERT_EQ(m_oLoaded.Count(), 2);
    const TTask& r = *m_oLoaded[0];
    // The reloaded task is first compared as a whole; the record ids, the result of the last run
    // and the object pointers are then checked one by one.
    EXPECT_TRUE(r.SameTask(*pFull));
    EXPECT_EQ(r.m_nDbRecId, pFull->m_nDbRecId);
    EXPECT_EQ(r.m_dtLastTime, pFull->m_dtLastTime);
    EXPECT_EQ(r.m_hrResCode, E_ABORT);
    EXPECT_EQ(r.m_sErrorText, QStringLiteral("stopped"));
    EXPECT_FALSE(r.StartWhenAvailable());
    ASSERT_EQ(r.m_oTriggers.Count(), 5);
    ASSERT_EQ(r.m_oActions.Count(), 9);
    for (int i = 0; i < r.m_oTriggers.Count(); ++i)
        EXPECT_EQ(r.m_oTriggers[i]->m_nDbRecId, pFull->m_oTriggers[i]->m_nDbRecId);
    for (int i = 0; i < r.m_oActions.Count(); ++i)
        EXPECT_EQ(r.m_oActions[i]->m_nDbRecId, pFull->m_oActions[i]->m_nDbRecId);
    // The pointers themselves are compared: the file holds an id, and the loader has to turn it
    // back into the very group or controller object of the model, not into a copy.
    EXPECT_EQ(dynamic_cast<TCtrTaskTrigger*>(r.m_oTriggers[0])->SelGroup(), pGroup);
    EXPECT_EQ(dynamic_cast<TCtrTaskTrigger*>(r.m_oTriggers[1])->SelCtr(), pCtr);
    EXPECT_EQ(dynamic_cast<TCtrTaskTrigger*>(r.m_oTriggers[2])->m_nSelType, TSel::cstNone);
    EXPECT_EQ(dynamic_cast<TDateTimeTaskTrigger*>(r.m_oTriggers[3])->m_dtLastTime, At(2024, 2, 7, 8, 30));

    // The second task was stored with nothing but defaults. It shows the values that a task
    // without a run loads with.
    const TTask& e = *m_oLoaded[1];
    EXPECT_TRUE(e.SameTask(*pEmpty));
    EXPECT_EQ(e.m_hrResCode, 1) << "never run";
    EXPECT_EQ(e.m_dtLastTime, 0.0);
}

TEST_F(DbTaskRows, AddingATaskWhoseActionFailsToStoreLeavesNoTrace)
{
    AddTask(QStringLiteral("Kept"), {}, {});
    // The counts include the task Kept, so the checks below also show that the undo did not reach
    // rows stored earlier.
    const int64_t nTasks = Count("task"), nTrigs = Count("trig"), nActs = Count("act");
    // Another program installs a rule that refuses e-mail actions.
    Sqlite3(QStringLiteral("CREATE TRIGGER act_refuse BEFORE INSERT ON act WHEN NEW.act_type = 3 "
                           "BEGIN SELECT RAISE(ABORT, 'e-mail actions refused'); END;"));

    // The e-mail action comes third among the actions. The task row and two actions precede it, so
    // the failure happens halfway and there are rows to take back.
    auto task = FullTask(AddGroup(1), AddCtr(7));
    EXPECT_THROW(TDbTaskRows::AddTask(Db(), *task), EDbError);
    // The objects in memory have to be undone along with the rows: an id left in them would point
    // to a row that no longer exists, or later to a row of something else.
    EXPECT_EQ(task->m_nDbRecId, 0);
    for (const auto& t : task->m_oTriggers)
        EXPECT_EQ(t->m_nDbRecId, 0);
    for (const auto& a : task->m_oActions)
        EXPECT_EQ(a->m_nDbRecId, 0);
    EXPECT_EQ(Count("task"), nTasks);
    EXPECT_EQ(Count("trig"), nTrigs);
    EXPECT_EQ(Count("act"), nActs);

    // Once the rule is gone the same task is stored whole.
    Sqlite3(QStringLiteral("DROP TRIGGER act_refuse;"));
    // The same object is stored again without being rebuilt, which works because the failed
    // attempt left no ids in it.
    TDbTaskRows::AddTask(Db(), *task);
    EXPECT_EQ(Count("task"), nTasks + 1);
    EXPECT_EQ(Count("trig"), nTrigs + 5);
    EXPECT_EQ(Count("act"), nActs + 9);
    Reload();
    EXPECT_EQ(m_oLoaded.Count(), 2) << "the second attempt was committed, not left in an open transaction";
}

TEST_F(DbTaskRows, AddingATaskStoresNewRowsForItemsCopiedWithTheirRecordIds)
{
    TTask* pFirst = AddTask(QStringLiteral("First"), {}, {});
    pFirst->NewAction(TDelayTaskAction(), -1);
    auto copy = std::make_unique<TTask>();
    copy->m_oActions.Insert(-1, std::make_unique<TSoundTaskAction>());
    // This is the state after copying an item from another task: the copy still carries the id of
    // the row it came from.
    copy->m_oActions[0]->m_nDbRecId = pFirst->m_oActions[0]->m_nDbRecId;
    TDbTaskRows::AddTask(Db(), *copy);
    // AddTask has to ignore the id it finds and insert a new row. Using the old id would overwrite
    // or take away the action of the first task.
    EXPECT_NE(copy->m_oActions[0]->m_nDbRecId, pFirst->m_oActions[0]->m_nDbRecId);
    Reload();
    ASSERT_EQ(m_oLoaded.Count(), 2);
    ASSERT_EQ(m_oLoaded[0]->m_oActions.Count(), 1);
    // The first task still has its own delay action, so the row whose id was copied was not
    // touched.
    EXPECT_EQ(m_oLoaded[0]->m_oActions[0]->m_nType, TTaskActionType::tatDelay);
    ASSERT_EQ(m_oLoaded[1]->m_oActions.Count(), 1);
    EXPECT_EQ(m_oLoaded[1]->m_oActions[0]->m_nType, TTaskActionType::tatPlaySound);
}

// The texts are compared letter by letter, so the names, their order and the form of the numbers
// are all fixed. A new setting or another order changes what is written to existing files and has
// to be made here as well.
TEST_F(DbTaskRows, SettingsTextsInWritingOrder)
{
    TCtrInfo* pCtr = AddCtr(0x10000010u);
    auto lost = MakeTrigger<TCtrTaskTrigger>(TTaskTriggerType::tttCtrConnectLost);
    lost->SetSelection(TSel::cstCtr, nullptr, pCtr);
    // The controller number is written in decimal: 0x10000010 is 268435456 + 16 = 268435472. Type
    // 3 is the selection of a single controller, and no group id is written with it.
    EXPECT_EQ(TDbTaskRows::TaskTriggerParamsText(*lost), QStringLiteral("{\"ctrSelType\":3,\"ctrUrn\":268435472}"));
    auto dt = MakeTrigger<TDateTimeTaskTrigger>(TTaskTriggerType::tttDateTime);
    // Times are written as seconds from 1970, so midnight of the second day gives 86400. The other
    // values in the text are the defaults of a new trigger.
    dt->m_dtDateTime = At(1970, 1, 2);
    EXPECT_EQ(TDbTaskRows::TaskTriggerParamsText(*dt),
              QStringLiteral("{\"begTime\":86400,\"repMode\":0,\"subMode\":0,\"period\":1,\"items\":0,"
                             "\"fromEnd\":false,\"dayMode\":1}"))
        << "a zero last time is left out";
    // Kinds without settings write an empty object and not an empty text.
    EXPECT_EQ(TDbTaskRows::TaskTriggerParamsText(*NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady)),
              QStringLiteral("{}"));
    EXPECT_EQ(TDbTaskRows::TaskActionParamsText(*NewTaskAction(TTaskActionType::tatExitBrelvapp)),
              QStringLiteral("{}"));
    TProgTaskAction prog;
    // Two layers of escaping meet here. The program name is C:\a "b"; the settings text doubles
    // the backslash and puts one before each quote, and the C++ literal below escapes the result
    // once more.
    prog.m_sProg = QStringLiteral("C:\\a \"b\"");
    EXPECT_EQ(
        TDbTaskRows::TaskActionParamsText(prog),
        QStringLiteral("{\"prog\":\"C:\\\\a \\\"b\\\"\",\"args\":\"\",\"dir\":\"\",\"showCmd\":1,\"wait\":false}"));
    EXPECT_EQ(TDbTaskRows::TaskActionParamsText(TDelayTaskAction()), QStringLiteral("{\"delay\":10000}"));
}

TEST_F(DbTaskRows, ControllerSelectionsAsTheyAreRead)
{
    TCtrGroup* pGroup = AddGroup(12);
    // 0x2500ABCD is 620800973 in decimal, the number used in the settings texts below.
    TCtrInfo* pCtr = AddCtr(0x2500ABCDu);
    // Types 2 and 3 look up the group or controller and become no selection when it is not found;
    // 0 is no selection and 1 is all controllers. When the type is missing or unknown, as with 4,
    // ctrUrn alone decides: 0 means all, another number one controller, and no number none. A text
    // that is not an object changes nothing, so the default of all controllers stays.
    struct TCase
    {
        const char* sParams;
        TSel nSel;
        TCtrGroup* pGroup;
        TCtrInfo* pCtr;
    } aCases[] = {
        {"{\"ctrSelType\":2,\"groupDbId\":12}", TSel::cstGroup, pGroup, nullptr},
        {"{\"ctrSelType\":2,\"groupDbId\":13}", TSel::cstNone, nullptr, nullptr}, // the group is gone
        {"{\"ctrSelType\":2}", TSel::cstNone, nullptr, nullptr},
        {"{\"ctrSelType\":3,\"ctrUrn\":620800973}", TSel::cstCtr, nullptr, pCtr},
        {"{\"ctrSelType\":3,\"ctrUrn\":1}", TSel::cstNone, nullptr, nullptr},
        {"{\"ctrSelType\":0,\"ctrUrn\":620800973}", TSel::cstNone, nullptr, nullptr},
        {"{\"ctrSelType\":1}", TSel::cstAllCtrs, nullptr, nullptr},
        {"{\"ctrUrn\":0}", TSel::cstAllCtrs, nullptr, nullptr}, // the older form
        {"{\"ctrUrn\":620800973}", TSel::cstCtr, nullptr, pCtr},
        {"{\"ctrSelType\":4,\"ctrUrn\":0}", TSel::cstAllCtrs, nullptr, nullptr},
        {"{\"ctrUrn\":5}", TSel::cstNone, nullptr, nullptr},
        {"{}", TSel::cstNone, nullptr, nullptr},
        {"[1,2]", TSel::cstAllCtrs, nullptr, nullptr}, // not an object: defaults
        {"not json", TSel::cstAllCtrs, nullptr, nullptr},
    };
    for (const TCase& c : aCases) {
        // A new trigger for each case, since the reader leaves defaults standing and the selection
        // of the case before would otherwise show through.
        TCtrTaskTrigger t;
        t.m_nType = TTaskTriggerType::tttCtrConnectRestore;
        // The maps translate stored ids into objects of the model; they know the one group and the
        // one controller added above, which is why 13, 1 and 5 find nothing.
        TDbTaskRows::ReadTaskTriggerParams(t, QString::fromUtf8(c.sParams), m_oGroupMap, m_oCtrMap);
        EXPECT_EQ(t.m_nSelType, c.nSel) << c.sParams;
        EXPECT_EQ(t.SelGroup(), c.pGroup) << c.sParams;
        EXPECT_EQ(t.SelCtr(), c.pCtr) << c.sParams;
    }
}

TEST_F(DbTaskRows, SettingsThatDoNotReadKeepTheirFields)
{
    TCtrEventTaskTrigger ev;
    ev.m_nType = TTaskTriggerType::tttCtrEvent;
    // The settings are read independently of one another: directs, events and keyNum cannot be
    // used and keep their defaults, while conditions and employee beside them are taken over.
    TDbTaskRows::ReadTaskTriggerParams(
        ev, QStringLiteral("{\"directs\":300,\"events\":\"x\",\"conditions\":1,\"keyNum\":7,\"employee\":\"A\"}"),
        m_oGroupMap, m_oCtrMap);
    EXPECT_EQ(ev.m_nDirectMask, 3) << "out of a byte's range";
    EXPECT_EQ(ev.m_nEvents, 0u);
    EXPECT_EQ(ev.m_nConditions, 1);
    EXPECT_EQ(ev.m_rKeyNum.nLen, 0) << "a length of 7 is no key number";
    EXPECT_EQ(ev.m_sUsername, QStringLiteral("A"));

    TDateTimeTaskTrigger dt;
    dt.m_nType = TTaskTriggerType::tttDateTime;
    // repMode 9 is no known mode, so the trigger stays without repetition, while dayMode 2 is
    // known and is taken.
    TDbTaskRows::ReadTaskTriggerParams(dt, QStringLiteral("{\"repMode\":9,\"dayMode\":2,\"period\":-1}"), m_oGroupMap,
                                       m_oCtrMap);
    EXPECT_EQ(dt.m_nRepeatMode, TDtRepeatMode::dtrmNoRepeat);
    EXPECT_EQ(dt.m_nDayMode, TDtDayMode::dtdmDayInMonthR);

    TShowNotifTaskAction notif;
    // The same rule for enumerations of an action: notifType 7 is unknown and the popup window
    // stays, iconType 3 is known and becomes the error icon.
    TDbTaskRows::ReadTaskActionParams(notif, QStringLiteral("{\"notifType\":7,\"iconType\":3,\"title\":\"T\"}"));
    EXPECT_EQ(notif.m_nNotifType, TNotificationType::ntPopupWindow);
    EXPECT_EQ(notif.m_nIconType, TLogMsgType::lmError);
    EXPECT_EQ(notif.m_sTitle, QStringLiteral("T"));
    TSoundTaskAction sound;
    // This text is valid JSON but a plain string and not an object, so there is no setting to read
    // and the default volume of 1000 stays.
    TDbTaskRows::ReadTaskActionParams(sound, QStringLiteral("\"volume\""));
    EXPECT_EQ(sound.m_nSoundVolume, 1000u);
}

TEST_F(DbTaskRows, TheLoaderTakesItemsInListOrderAndSkipsUnknownKinds)
{
    Exec(QStringLiteral("INSERT INTO task(task_id, title, description, error_text) VALUES(4, 'T', '', '')"));
    // The rows are written out of order. Types 0 and 6 are unknown and dropped; type 4 at position
    // 1 and type 5 at position 3 remain and close up to indexes 0 and 1. A begTime of 60 seconds
    // is 00:01 on 1970-01-01.
    Exec(QStringLiteral("INSERT INTO trig(trig_type, list_order, params, task_id) VALUES "
                        "(5, 3, '{}', 4), (0, 0, '{}', 4), (4, 1, '{\"begTime\":60}', 4), (6, 2, '{}', 4)"));
    // Types 10 and 0 are dropped. The action of type 6 has settings that cannot be read, yet it is
    // kept, as bad settings cost an item its values and not its place. It stands at position 0 and
    // so comes before the delay.
    Exec(QStringLiteral("INSERT INTO act(act_type, list_order, params, task_id) VALUES "
                        "(9, 2, '{\"delay\":5}', 4), (10, 1, '{}', 4), (0, 4, '{}', 4), (6, 0, 'bad', 4)"));
    Reload();
    ASSERT_EQ(m_oLoaded.Count(), 1);
    const TTask& t = *m_oLoaded[0];
    ASSERT_EQ(t.m_oTriggers.Count(), 2);
    EXPECT_EQ(t.m_oTriggers[0]->m_nType, TTaskTriggerType::tttDateTime);
    EXPECT_EQ(dynamic_cast<TDateTimeTaskTrigger*>(t.m_oTriggers[0])->m_dtDateTime, At(1970, 1, 1, 0, 1));
    EXPECT_EQ(t.m_oTriggers[1]->m_nType, TTaskTriggerType::tttAppStartedAndReady);
    ASSERT_EQ(t.m_oActions.Count(), 2);
    EXPECT_EQ(t.m_oActions[0]->m_nType, TTaskActionType::tatCreateBackup);
    EXPECT_EQ(dynamic_cast<TDelayTaskAction*>(t.m_oActions[1])->m_nMilliseconds, 5u);
}

// The loader reads each table in one pass: rows of several tasks, stored in any order, each go to their
// own task in list order.
TEST_F(DbTaskRows, EachTaskTakesItsOwnItemsWhereverTheTableHoldsThem)
{
    // Task 9 is written before task 4, but the loaded list is expected to begin with task 4, so it
    // does not follow the order of writing.
    Exec(QStringLiteral("INSERT INTO task(task_id, title, description, error_text) VALUES "
                        "(9, 'Nine', '', ''), (4, 'Four', '', '')"));
    // The rows of the two tasks alternate and stand in the wrong order for task 4. In minutes, 420
    // and 360 seconds give 7 and 6, hence 6,7 for task 4 once sorted; 540 and 600 give 9,10 for
    // task 9.
    Exec(QStringLiteral("INSERT INTO trig(trig_type, list_order, params, task_id) VALUES "
                        "(4, 1, '{\"begTime\":420}', 4), (4, 0, '{\"begTime\":540}', 9), "
                        "(4, 0, '{\"begTime\":360}', 4), (4, 1, '{\"begTime\":600}', 9)"));
    // The first digit of each delay is the number of its task, so an action that went to the wrong
    // one can be seen from the text.
    Exec(QStringLiteral("INSERT INTO act(act_type, list_order, params, task_id) VALUES "
                        "(9, 1, '{\"delay\":92}', 9), (9, 0, '{\"delay\":41}', 4), (9, 0, '{\"delay\":91}', 9)"));
    Reload();
    ASSERT_EQ(m_oLoaded.Count(), 2);
    // The minutes after 1970-01-01 00:00 at which each trigger begins.
    const auto begins = [](const TTask& t) {
        // The difference of two dates is in days, and times 24 * 60 it is in minutes. It is
        // rounded because fractions of a day such as 6 minutes have no exact floating-point form.
        // The cast expects date triggers throughout, which the rows above provide.
        QStringList a;
        for (int i = 0; i < t.m_oTriggers.Count(); ++i)
            a << QString::number(
                qRound((dynamic_cast<TDateTimeTaskTrigger*>(t.m_oTriggers[i])->m_dtDateTime - At(1970, 1, 1, 0, 0)) *
                       24 * 60));
        return a.join(QLatin1Char(','));
    };
    const auto delays = [](const TTask& t) {
        QStringList a;
        for (int i = 0; i < t.m_oActions.Count(); ++i)
            a << QString::number(dynamic_cast<TDelayTaskAction*>(t.m_oActions[i])->m_nMilliseconds);
        return a.join(QLatin1Char(','));
    };
    const TTask& four = *m_oLoaded[0];
    const TTask& nine = *m_oLoaded[1];
    ASSERT_EQ(four.m_sName, QStringLiteral("Four"));
    EXPECT_EQ(begins(four), QStringLiteral("6,7"));
    EXPECT_EQ(delays(four), QStringLiteral("41"));
    ASSERT_EQ(nine.m_sName, QStringLiteral("Nine"));
    EXPECT_EQ(begins(nine), QStringLiteral("9,10"));
    EXPECT_EQ(delays(nine), QStringLiteral("91,92"));
}

TEST_F(DbTaskRows, TaskStatementsAndRemoval)
{
    TTask* pTask = AddTask(QStringLiteral("A"), {}, {});
    // The trigger gives the later removal a dependent row to take along; without it the count of 0
    // would prove nothing.
    pTask->NewTrigger(TTaskTrigger(), -1);
    TDbTaskRows::SetTaskProperties(Db(), pTask->m_nDbRecId, false, QStringLiteral("B"), QStringLiteral("d"), true,
                                   true);
    TDbTaskRows::SetTaskStatus(Db(), pTask->m_nDbRecId, At(2023, 5, 6, 7, 8), E_FAIL, QStringLiteral("boom"));
    // Seven columns are joined into one text: 0 for enable, B, d, 1 for swa, 1 for run_once, the
    // status and the error text. A NULL in one of them would make the whole result NULL, so this
    // also shows that they are all set.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT enable||title||description||swa||run_once||last_status||error_text "
                                    "FROM task")),
              QStringLiteral("0Bd11%1boom").arg(E_FAIL));
    TDbTaskRows::RemoveTask(Db(), pTask->m_nDbRecId);
    EXPECT_EQ(Count("task"), 0);
    EXPECT_EQ(Count("trig"), 0) << "the triggers go with their task";
    // Two tasks, so that clearing the whole table differs from removing a single row.
    AddTask(QStringLiteral("C"), {}, {});
    AddTask(QStringLiteral("D"), {}, {});
    TDbTaskRows::ClearTasks(Db());
    EXPECT_EQ(Count("task"), 0);
}

TEST_F(DbTaskRows, KeyFormatRows)
{
    TKeyFormatList oList;
    TDbTaskRows::GetKeyFormats(Db(), oList);
    // The number of built-in formats is taken from the file, so this test does not change when one
    // is added.
    const int nBuiltIn = oList.Count();
    TKeyFormat fmt;
    // The name sorts ahead of the built-in ones while its row is the newest. A list in the order
    // of the rows would therefore fail the check of the order below.
    fmt.m_sName = QStringLiteral("AAA mine");
    fmt.m_sFPattern6 = QStringLiteral("%.2X");
    fmt.m_sFParams6 = QStringLiteral("b[0]");
    fmt.m_sPPattern6 = QStringLiteral("([0-9A-F]{2})");
    fmt.m_sPParams6 = QStringLiteral("x[1]");
    fmt.m_sValidChars = QStringLiteral("0123456789ABCDEF");
    TDbTaskRows::AddKeyFormat(Db(), fmt);
    ASSERT_NE(fmt.m_nDbRecId, 0);
    // These four texts are still empty when the row is added, so they can reach the file only
    // through SetKeyFormat.
    fmt.m_sFPattern3 = QStringLiteral("%u");
    fmt.m_sFParams3 = QStringLiteral("n");
    fmt.m_sPPattern3 = QStringLiteral("(\\d+)");
    fmt.m_sPParams3 = QStringLiteral("d[1]");
    TDbTaskRows::SetKeyFormat(Db(), fmt);
    // The controller row below needs a port and the port needs a cvt row, so both are inserted
    // first. The controller uses the new format, which gives the removal a reference to clear.
    Exec(QStringLiteral("INSERT INTO cvt (cvt_id) VALUES (1)"));
    Exec(QStringLiteral("INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (1, 1, 'COM1', 1)"));
    TDbPlumbing::Exec(Db(),
                      QStringLiteral("INSERT INTO ctr (ctr_id, model_code, sn, addr, bank_size, ctr_flags, pass_point, "
                                     "port_id, key_view_fmt_id) VALUES (1, 1, 1, -1, 1024, 0, 0, 1, :p0)"),
                      {fmt.m_nDbRecId});

    Reload();
    TDbTaskRows::GetKeyFormats(Db(), oList);
    // The list was filled once before the reload. One more than the built-in count shows that
    // loading replaces the old content and does not add to it; it also has to hold before the
    // result of FindById is used as an index.
    ASSERT_EQ(oList.Count(), nBuiltIn + 1);
    const TKeyFormat* pLoaded = oList[oList.FindById(fmt.m_nDbRecId)];
    // The loop goes over pointers to the ten text members, so a text swapped with its neighbour in
    // a statement is found. A new text member has to be added to this list.
    for (auto f : {&TKeyFormat::m_sName, &TKeyFormat::m_sFPattern6, &TKeyFormat::m_sFParams6, &TKeyFormat::m_sFPattern3,
                   &TKeyFormat::m_sFParams3, &TKeyFormat::m_sPPattern6, &TKeyFormat::m_sPParams6,
                   &TKeyFormat::m_sPPattern3, &TKeyFormat::m_sPParams3, &TKeyFormat::m_sValidChars})
        EXPECT_EQ(pLoaded->*f, fmt.*f);
    for (int i = 1; i < oList.Count(); ++i)
        EXPECT_LE(QString::compare(oList[i - 1]->m_sName, oList[i]->m_sName), 0) << "the list's own order";

    TDbTaskRows::RemoveKeyFormat(Db(), fmt.m_nDbRecId);
    // Removing a format that is in use is allowed: the controller row stays and loses its
    // reference.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ctr WHERE key_view_fmt_id IS NULL")), QStringLiteral("1"));
    TDbTaskRows::GetKeyFormats(Db(), oList);
    EXPECT_EQ(oList.Count(), nBuiltIn);
}

TEST_F(DbTaskRows, ReaderRows)
{
    TRdInfo rd;
    rd.m_nPortType = TPortType::ptCCID;
    rd.m_sPortName = QStringLiteral("ACS ACR122U 00 00");
    rd.m_nModel = TRdModel::rmQ5MfCcid;
    rd.m_nSn = 123456;
    rd.m_nFwVersion = 0x01020304u;
    rd.m_dtFwBuild = At(2021, 6, 30);
    rd.m_fPresent = true;
    TDbTaskRows::AddReader(Db(), rd);
    ASSERT_NE(rd.m_nDbRecId, 0);
    TRdInfo serial;
    serial.m_nPortType = TPortType::ptComPort;
    serial.m_sPortName = QStringLiteral("/dev/ttyUSB0");
    TDbTaskRows::AddReader(Db(), serial);
    // The values go to the row by its id and not into the object serial, so what is read back
    // later can only come from the file.
    TDbTaskRows::SetReaderInfo(Db(), serial.m_nDbRecId, TRdModel::rmRf7305, 77, 0xFFFFFFFFu, At(2020, 1, 2));
    // Types 0 and 6 lie just outside the accepted range and their rows are skipped. The third row
    // has a valid type with model 13, which costs it the model but not its place.
    Exec(QStringLiteral("INSERT INTO rd(port_type, port_name, model) VALUES (0, 'x', 1), (6, 'y', 1), (2, 'h:1', 13)"));

    Reload();
    // The vector starts with a stale entry; a result of 3 and not 4 shows that GetReaders empties
    // it first.
    std::vector<TRdInfo> aList{TRdInfo()};
    TDbTaskRows::GetReaders(Db(), aList);
    ASSERT_EQ(aList.size(), 3u) << "port kinds outside 1 to 5 are skipped";
    EXPECT_EQ(aList[0].m_nDbRecId, rd.m_nDbRecId);
    EXPECT_EQ(aList[0].m_nPortType, TPortType::ptCCID);
    EXPECT_EQ(aList[0].m_sPortName, rd.m_sPortName);
    EXPECT_EQ(aList[0].m_nModel, TRdModel::rmQ5MfCcid);
    EXPECT_EQ(aList[0].m_nSn, 123456);
    EXPECT_EQ(aList[0].m_nFwVersion, 0x01020304u);
    EXPECT_EQ(aList[0].m_dtFwBuild, At(2021, 6, 30));
    EXPECT_FALSE(aList[0].m_fPresent) << "not stored";
    EXPECT_EQ(aList[1].m_nModel, TRdModel::rmRf7305);
    EXPECT_EQ(aList[1].m_nSn, 77);
    // The version uses all 32 bits. Read as a signed number it would be -1, so it has to come back
    // unsigned.
    EXPECT_EQ(aList[1].m_nFwVersion, 0xFFFFFFFFu);
    EXPECT_EQ(aList[1].m_dtFwBuild, At(2020, 1, 2));
    EXPECT_EQ(aList[2].m_nModel, TRdModel::rmModelUndef) << "model 13 is not known";
    TDbTaskRows::RemoveReader(Db(), rd.m_nDbRecId);
    TDbTaskRows::GetReaders(Db(), aList);
    // The reader set by SetReaderInfo and the one with the unknown model remain.
    EXPECT_EQ(aList.size(), 2u);
}

} // namespace
