// Write-through of tasks against a real database file: every change is in the file after a reload, raises
// the document's task flag and asks for a re-sort only where the task list's sort column is touched;
// failing writes leave the task as it was; cancellation and the application core's hooks; trigger
// selections cleared when a group (with the groups below it) or a controller goes away.

#include "model/TaskTestUtil.h"

#include "foundation/uDateTime.h"
#include "model/uDbDocDevices.h"

#include <functional>

namespace {

using TSel = TCtrTaskTrigger::TCtrSelType;
using TFlag = TDbDoc::TDbDocUFlag;

// Adds two things to the task fixture: a clock that the tests set by hand, and a listener that
// records what the document's flags held at its last notification.
class TaskWriteThrough : public TaskDocTest
{
protected:
    void SetUp() override
    {
        // Comes first because the next line already uses the document.
        TaskDocTest::SetUp();
        m_oDoc->AddNotifyHandler<&TaskWriteThrough::OnDocChange>(this);
        // The lambda reads m_dtNow at each call, so a test moves the clock just by assigning to
        // it. The provider in force before is kept for TearDown.
        m_oOldNow = SetNowProvider([this] { return m_dtNow; });
    }
    void TearDown() override
    {
        // The provider holds a pointer to this fixture and must not outlive it.
        SetNowProvider(m_oOldNow);
        // The hooks set by a test capture its local variables, which are gone by now. They are
        // emptied before the base class tears down, because destroying a task can call a hook.
        g_rTaskRunHooks = TTaskRunHooks();
        TaskDocTest::TearDown();
    }
    void OnDocChange(TSimpleNotifier*)
    {
        ++m_nNotified;
        // The flags are read during the notification, and each notification overwrites the result
        // of the one before.
        m_fTasksFlag = m_oDoc->U()->m_nFlags.Contains(TFlag::ddufTasks);
    }
    // Runs AChange in a bracket of its own and tells whether it raised the task flag; m_fSortAsked tells
    // whether it asked for a re-sort (which the document carries out, and forgets, when it notifies).
    bool Flagged(const std::function<void()>& AChange)
    {
        m_fTasksFlag = false;
        // Cleared so that a request left over from an earlier change is not counted for this one.
        m_oDoc->m_fSortTasks = false;
        {
            // The guard has to end before the return: closing the bracket brings the notification
            // that fills m_fTasksFlag. Updates opened by AChange itself nest inside it.
            TUpdateGuard<TDbDoc> upd(*m_oDoc);
            AChange();
            m_fSortAsked = m_oDoc->m_fSortTasks;
        }
        return m_fTasksFlag;
    }

    // A fixed time with whole seconds, which the tests compare for equality even after it has been
    // through the file.
    TDateTime m_dtNow = EncodeDate(2025, 4, 5) + EncodeTime(6, 7, 8, 0);
    TNowProvider m_oOldNow;
    int m_nNotified = 0;
    bool m_fTasksFlag = false;
    bool m_fSortAsked = false;
};

TEST_F(TaskWriteThrough, SettersReachTheFileAndRaiseTheTaskFlag)
{
    // The task starts disabled, so enabling it below is a real change.
    TTask* t = AddTask(QStringLiteral("Old"));
    EXPECT_TRUE(Flagged([&] { EXPECT_TRUE(t->SetTaskName(QStringLiteral("New"))); }));
    EXPECT_TRUE(Flagged([&] { EXPECT_TRUE(t->SetDescription(QStringLiteral("Note"))); }));
    EXPECT_TRUE(Flagged([&] { EXPECT_TRUE(t->EnableTask(true)); }));
    // The three calls that follow pass the values the task already has. They must return false and
    // leave this count as it is.
    const int nBefore = m_nNotified;
    EXPECT_FALSE(t->SetTaskName(QStringLiteral("New")));
    EXPECT_FALSE(t->EnableTask(true));
    EXPECT_FALSE(t->SetProperties(true, QStringLiteral("New"), QStringLiteral("Note"), false, false));
    EXPECT_EQ(m_nNotified, nBefore) << "unchanged values open no update";
    // Reads the tasks from the file into m_oLoaded, apart from the objects under test, so the
    // checks see what was written and not what is in memory.
    Reload();
    EXPECT_EQ(m_oLoaded[0]->m_sName, QStringLiteral("New"));
    EXPECT_EQ(m_oLoaded[0]->m_sDescription, QStringLiteral("Note"));
    EXPECT_TRUE(m_oLoaded[0]->Enabled());

    // One call changes all five properties, and the reload below shows that each of them arrived
    // in the file.
    EXPECT_TRUE(t->SetProperties(false, QStringLiteral("P"), QStringLiteral("D"), true, true));
    // A status that is not pending also stamps the last time, here with the fixture's clock.
    t->SetStatus(E_FAIL, QStringLiteral("no such program"));
    Reload();
    const TTask& r = *m_oLoaded[0];
    EXPECT_FALSE(r.Enabled());
    EXPECT_EQ(r.m_sName, QStringLiteral("P"));
    EXPECT_EQ(r.m_sDescription, QStringLiteral("D"));
    EXPECT_TRUE(r.StartWhenAvailable());
    EXPECT_TRUE(r.RunOnce());
    EXPECT_EQ(r.m_hrResCode, E_FAIL);
    EXPECT_EQ(r.m_sErrorText, QStringLiteral("no such program"));
    EXPECT_EQ(r.m_dtLastTime, m_dtNow);
}

TEST_F(TaskWriteThrough, ReSortsAreRequestedOnlyForTheColumnsAChangeTouches)
{
    TTask* t = AddTask(QStringLiteral("A"));
    // Counts up to give every call a new name, description or status. A repeated value would open
    // no update, and Flagged would return false.
    int n = 0;
    struct TCase
    {
        const char* sWhat;
        std::function<void()> fnChange;
        std::vector<int> aCols; // the columns whose sorting it disturbs; empty: every column
    } aCases[] = {
        {"name", [&] { t->SetTaskName(QString::number(++n)); }, {3}},
        {"description", [&] { t->SetDescription(QString::number(++n)); }, {7}},
        {"enabling", [&] { t->EnableTask(!t->Enabled()); }, {1}},
        {"status", [&] { t->SetStatus(++n, QString()); }, {5, 6}},
        {"properties", [&] { t->SetProperties(t->Enabled(), QString::number(++n), {}, false, false); }, {}},
        {"new trigger", [&] { t->NewTrigger(TTaskTrigger(), -1); }, {}},
        {"new action", [&] { t->NewAction(TDelayTaskAction(), 0); }, {}},
        {"set trigger", [&] { t->SetTrigger(0, TDateTimeTaskTrigger()); }, {}},
        {"set action", [&] { t->SetAction(0, TSoundTaskAction()); }, {}},
        {"delete action", [&] { t->DeleteAction(0); }, {}},
        {"delete trigger", [&] { t->DeleteTrigger(0); }, {}},
    };
    // The order of the rows matters. Each change runs once for each of the 12 sort values, so the
    // "new" rows leave 12 triggers and 12 actions. The "set" rows need an entry at index 0, and
    // the "delete" rows take all 12 away again.
    for (const TCase& c : aCases)
        for (int nSort : {0, 1, -1, 3, -3, 4, -4, 5, 6, -6, 7, -7}) {
            // The number is the sort column, the sign its direction, and 0 means unsorted.
            m_oSettings.m_nTaskSort = nSort;
            // The "set" rows pass an equal source each time and still expect the flag: unlike the
            // setters for name or description, SetTrigger and SetAction do not skip equal values.
            EXPECT_TRUE(Flagged(c.fnChange)) << c.sWhat;
            // A re-sort is wanted only if the list is sorted at all and the change touches that
            // column. A status change touches columns 5 and 6, so sorting by -6 asks for one and
            // sorting by 7 does not.
            const bool fWanted = nSort != 0 && (c.aCols.empty() || std::find(c.aCols.begin(), c.aCols.end(),
                                                                             std::abs(nSort)) != c.aCols.end());
            EXPECT_EQ(m_fSortAsked, fWanted) << c.sWhat << " sorted by " << nSort;
        }
    EXPECT_EQ(t->m_oActions.Count(), 0);
    EXPECT_EQ(t->m_oTriggers.Count(), 0);
}

TEST_F(TaskWriteThrough, StatusAndCancellation)
{
    TTask* t = AddTask(QStringLiteral("A"));
    std::vector<TTask*> aBroken;
    // Stands in for the application core and records which task was told to stop its commands.
    g_rTaskRunHooks.m_fnBreakTaskCmds = [&](TTask& ATask) { aBroken.push_back(&ATask); };

    // A new task has result code 1, not E_PENDING, so cancelling must neither change the code nor
    // call the hook.
    t->CancelTask();
    EXPECT_EQ(t->m_hrResCode, 1) << "a task that is not pending is not cancelled";
    EXPECT_TRUE(aBroken.empty());

    t->SetStatus(S_OK, QString());
    const TDateTime dtDone = m_dtNow;
    // The clock moves on before each status change, so the last time tells which of them wrote it.
    m_dtNow += 1;
    t->SetStatus(E_PENDING, QString());
    EXPECT_EQ(t->m_dtLastTime, dtDone) << "a pending run leaves the last time";
    m_dtNow += 1;
    // Cancelling a pending task ends the run: the code becomes E_ABORT and the last time is
    // stamped.
    t->CancelTask();
    EXPECT_EQ(t->m_hrResCode, E_ABORT);
    EXPECT_EQ(t->m_dtLastTime, m_dtNow);
    ASSERT_EQ(aBroken.size(), 1u);
    EXPECT_EQ(aBroken[0], t);
    Reload();
    EXPECT_EQ(m_oLoaded[0]->m_hrResCode, E_ABORT);
    EXPECT_EQ(m_oLoaded[0]->m_dtLastTime, m_dtNow);

    // The runs stop also when the status cannot be stored.
    t->SetStatusPending();
    Sqlite3(QStringLiteral("CREATE TRIGGER task_refuse BEFORE UPDATE ON task BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    EXPECT_THROW(t->CancelTask(), EDbError);
    // The hook was called a second time although storing the status threw, so the commands are
    // stopped before the write.
    EXPECT_EQ(aBroken.size(), 2u);
    EXPECT_EQ(t->m_hrResCode, E_PENDING) << "the task stays as the file has it";

    std::vector<TTask*> aCancelled;
    g_rTaskRunHooks.m_fnCancelTaskRuns = [&](TTask& ATask) { aCancelled.push_back(&ATask); };
    auto running = std::make_unique<TTask>();
    // A count above zero stands for runs in progress, which makes the destructor call the cancel
    // hook.
    running->m_nProcCount = 2;
    // Kept only to compare the address with the one the hook received; the object is destroyed in
    // the next line.
    TTask* pRunning = running.get();
    running.reset();
    auto idle = std::make_unique<TTask>();
    idle.reset();
    ASSERT_EQ(aCancelled.size(), 1u) << "only a task with runs in progress asks the scheduler";
    EXPECT_EQ(aCancelled[0], pRunning);
}

TEST_F(TaskWriteThrough, TriggersAndActionsKeepTheirOrderThroughInsertsAndDeletes)
{
    TTask* t = AddTask(QStringLiteral("A"));
    TDelayTaskAction d;
    // The actions are told apart by their delay. -1 appends, which gives 1, 3, 4. The same object
    // is the source each time, so NewAction has to copy it.
    for (uint32_t ms : {1u, 3u, 4u}) {
        d.m_nMilliseconds = ms;
        t->NewAction(d, -1);
    }
    d.m_nMilliseconds = 2;
    // Inserted at index 1 this gives 1, 2, 3, 4. The 0 put in front makes it 0, 1, 2, 3, 4, and
    // deleting index 3 removes the 3.
    TTaskAction* p2 = t->NewAction(d, 1);
    d.m_nMilliseconds = 0;
    t->NewAction(d, 0);
    t->DeleteAction(3);
    TDateTimeTaskTrigger dt;
    dt.m_nType = TTaskTriggerType::tttDateTime;
    t->NewTrigger(dt, -1);
    TTaskTrigger ready;
    ready.m_nType = TTaskTriggerType::tttAppStartedAndReady;
    // Goes in front of the date trigger, so the reload has to bring the triggers back in list
    // order and not in the order of creation.
    t->NewTrigger(ready, 0);
    // The action has received its record id although it was inserted in the middle of the list.
    EXPECT_NE(p2->m_nDbRecId, 0);
    Reload();
    const TTask& r = *m_oLoaded[0];
    ASSERT_EQ(r.m_oActions.Count(), 4);
    QStringList aMs;
    for (const auto& a : r.m_oActions)
        aMs << QString::number(dynamic_cast<TDelayTaskAction*>(a.get())->m_nMilliseconds);
    EXPECT_EQ(aMs.join(QLatin1Char(',')), QStringLiteral("0,1,2,4"));
    ASSERT_EQ(r.m_oTriggers.Count(), 2);
    EXPECT_EQ(r.m_oTriggers[0]->m_nType, TTaskTriggerType::tttAppStartedAndReady);
    EXPECT_TRUE(r.SameTask(*t));
}

TEST_F(TaskWriteThrough, FailingWritesLeaveTheListsAsTheyWere)
{
    TTask* t = AddTask(QStringLiteral("A"));
    TSoundTaskAction s;
    s.m_sSoundFile = QStringLiteral("/a.wav");
    t->NewAction(s, -1);
    t->NewAction(TDelayTaskAction(), -1);
    // A copy of the whole task, against which each failed change below is compared.
    auto pBefore = t->_CloneTask();
    const int64_t nSoundId = t->m_oActions[0]->m_nDbRecId;
    // The first SQL trigger refuses new rows of type 3, which e-mail actions have. The second
    // refuses turning a row into that type or storing "b.wav" in its parameters. Other writes
    // pass, so each call below fails at a known step.
    Sqlite3(QStringLiteral("CREATE TRIGGER act_refuse BEFORE INSERT ON act WHEN NEW.act_type = 3 BEGIN "
                           "SELECT RAISE(ABORT, 'no mail'); END; CREATE TRIGGER act_refuse2 BEFORE UPDATE ON act "
                           "WHEN NEW.act_type = 3 OR NEW.params LIKE '%b.wav%' BEGIN SELECT RAISE(ABORT, 'no'); END;"));

    // Index 0 would move both existing actions, so their positions must be as before too.
    EXPECT_THROW(t->NewAction(TEMailTaskAction(), 0), EDbError);
    EXPECT_TRUE(t->SameTask(*pBefore));
    s.m_sSoundFile = QStringLiteral("/b.wav");
    // The source has the class of the existing action, so here its settings have to be put back
    // after the refusal.
    EXPECT_THROW(t->SetAction(0, s), EDbError);
    EXPECT_TRUE(t->SameTask(*pBefore)) << "the old settings are back";
    // The source has another class, so here it is the old action itself that has to return, with
    // its record id.
    EXPECT_THROW(t->SetAction(0, TEMailTaskAction()), EDbError);
    EXPECT_TRUE(t->SameTask(*pBefore)) << "the old action of its own class is back";
    EXPECT_EQ(t->m_oActions[0]->m_nDbRecId, nSoundId);

    // A source of another class replaces the action and keeps its row.
    t->SetAction(1, TDelayTaskAction());
    TProgTaskAction prog;
    // Neither the type nor the path matches the SQL triggers, which are still in place, so this
    // replacement is stored.
    prog.m_sProg = QStringLiteral("/bin/true");
    t->SetAction(0, prog);
    ASSERT_NE(dynamic_cast<TProgTaskAction*>(t->m_oActions[0]), nullptr);
    EXPECT_EQ(t->m_oActions[0]->m_nDbRecId, nSoundId);
    Reload();
    EXPECT_TRUE(m_oLoaded[0]->SameTask(*t));
    // The row was updated and not deleted and added again, so the id in the file is the old one as
    // well.
    EXPECT_EQ(m_oLoaded[0]->m_oActions[0]->m_nDbRecId, nSoundId);
}

TEST_F(TaskWriteThrough, SetCtrStoresTheSelection)
{
    TCtrGroup* g = AddGroup(3);
    TCtrInfo* c = AddCtr(0x1234u);
    TTask* t = AddTask(QStringLiteral("A"));
    TCtrTaskTrigger lost;
    lost.m_nType = TTaskTriggerType::tttCtrConnectLost;
    auto* pTrig = dynamic_cast<TCtrTaskTrigger*>(t->NewTrigger(lost, -1));
    EXPECT_FALSE(pTrig->SetCtr(TSel::cstAllCtrs, g, c)) << "the same selection; the objects do not count";
    // Group and controller are both passed, but only the one that fits the selection type is kept:
    // the controller pointer stays null.
    EXPECT_TRUE(Flagged([&] { EXPECT_TRUE(pTrig->SetCtr(TSel::cstGroup, g, c)); }));
    EXPECT_EQ(pTrig->SelGroup(), g);
    EXPECT_EQ(pTrig->m_pSelCtr, nullptr);
    Reload();
    EXPECT_EQ(dynamic_cast<TCtrTaskTrigger*>(m_oLoaded[0]->m_oTriggers[0])->SelGroup(), g);

    Sqlite3(QStringLiteral("CREATE TRIGGER trig_refuse BEFORE UPDATE ON trig BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    // The write is refused, so the type and the group must both return to the selection stored
    // before.
    EXPECT_THROW(pTrig->SetCtr(TSel::cstCtr, nullptr, c), EDbError);
    EXPECT_EQ(pTrig->m_nSelType, TSel::cstGroup);
    EXPECT_EQ(pTrig->SelGroup(), g);
}

TEST_F(TaskWriteThrough, DeletingAGroupTreeClearsTheTriggersNamingAnyOfItsGroups)
{
    // leaf lies below sub and sub below top, while other stands apart. Deleting top has to reach
    // two levels down and leave other alone.
    TCtrGroup* top = AddGroup(1);
    TCtrGroup* sub = AddGroup(2, top);
    TCtrGroup* leaf = AddGroup(3, sub);
    TCtrGroup* other = AddGroup(4);
    TCtrInfo* c = AddCtr(0x77u);
    TTask* t1 = AddTask(QStringLiteral("1"));
    TTask* t2 = AddTask(QStringLiteral("2"));
    // Sets the selection before NewTrigger, so it is stored together with the new row. The pointer
    // returned is the task's own trigger, not the local one, which ends with the lambda.
    auto addSel = [](TTask* t, TTaskTriggerType AType, TSel ASel, TCtrGroup* g, TCtrInfo* ci) {
        std::unique_ptr<TTaskTrigger> p = NewTaskTrigger(AType);
        dynamic_cast<TCtrTaskTrigger*>(p.get())->SetSelection(ASel, g, ci);
        return dynamic_cast<TCtrTaskTrigger*>(t->NewTrigger(*p, -1));
    };
    TCtrTaskTrigger* aTrigs[] = {
        addSel(t1, TTaskTriggerType::tttCtrEvent, TSel::cstGroup, leaf, nullptr),
        addSel(t1, TTaskTriggerType::tttCtrConnectLost, TSel::cstGroup, other, nullptr),
        addSel(t2, TTaskTriggerType::tttCtrConnectRestore, TSel::cstGroup, top, nullptr),
        addSel(t2, TTaskTriggerType::tttCtrConnectLost, TSel::cstCtr, nullptr, c),
    };
    TDateTimeTaskTrigger dt;
    dt.m_nType = TTaskTriggerType::tttDateTime;
    // Put at index 0, this moves the second task's controller triggers to 1 and 2, as the checks
    // after the reload expect. It also gives the clean-up a trigger without any controller
    // selection.
    t2->NewTrigger(dt, 0);

    // Deleting a group: one change for the group and every group below it, which fails as a whole (the
    // first task's trigger is cleared before the second task's write is refused, and is put back).
    auto removeTree = [&](TCtrGroup* g) { return RemoveCtrGroupTreeFromTasks(m_oTasks, g); };
    // The record id is put into the text because a CREATE TRIGGER statement cannot take bound
    // parameters. Only updates for the second task are refused.
    Sqlite3(QStringLiteral("CREATE TRIGGER trig_refuse BEFORE UPDATE ON trig WHEN OLD.task_id = :p BEGIN "
                           "SELECT RAISE(ABORT, 'no'); END;")
                .replace(QStringLiteral(":p"), QString::number(t2->m_nDbRecId)));
    EXPECT_THROW(removeTree(top), EDbError);
    // The first task's trigger had already been cleared, in memory and in the file, when the
    // second write failed.
    EXPECT_EQ(aTrigs[0]->SelGroup(), leaf);
    EXPECT_EQ(aTrigs[2]->SelGroup(), top);
    Sqlite3(QStringLiteral("DROP TRIGGER trig_refuse;"));

    EXPECT_TRUE(Flagged([&] { EXPECT_TRUE(removeTree(top)); }));
    EXPECT_EQ(aTrigs[0]->m_nSelType, TSel::cstNone);
    EXPECT_EQ(aTrigs[1]->SelGroup(), other);
    EXPECT_EQ(aTrigs[2]->m_nSelType, TSel::cstNone);
    // A trigger that names a controller is not touched by the deletion of a group.
    EXPECT_EQ(aTrigs[3]->SelCtr(), c);
    EXPECT_FALSE(removeTree(top)) << "nothing left to clear";
    // No trigger names sub itself and the one for leaf is already cleared, so there is nothing to
    // do and the result is false.
    EXPECT_FALSE(RemoveCtrGroupFromTasks(m_oTasks, sub));
    EXPECT_TRUE(RemoveCtrGroupFromTasks(m_oTasks, other));
    EXPECT_EQ(aTrigs[1]->m_nSelType, TSel::cstNone);

    EXPECT_TRUE(RemoveCtrFromTasks(m_oTasks, c));
    EXPECT_EQ(aTrigs[3]->m_nSelType, TSel::cstNone);

    // The file no longer names the groups: a group that gets the same record id later is not selected.
    Reload();
    ASSERT_EQ(m_oLoaded.Count(), 2);
    // The date trigger is still there, so clearing a selection does not delete triggers or shift
    // their indexes.
    ASSERT_EQ(m_oLoaded[1]->m_oTriggers.Count(), 3);
    EXPECT_EQ(dynamic_cast<TCtrTaskTrigger*>(m_oLoaded[0]->m_oTriggers[0])->m_nSelType, TSel::cstNone);
    EXPECT_EQ(dynamic_cast<TCtrTaskTrigger*>(m_oLoaded[0]->m_oTriggers[1])->m_nSelType, TSel::cstNone);
    EXPECT_EQ(dynamic_cast<TCtrTaskTrigger*>(m_oLoaded[1]->m_oTriggers[1])->m_nSelType, TSel::cstNone);
    EXPECT_EQ(dynamic_cast<TCtrTaskTrigger*>(m_oLoaded[1]->m_oTriggers[2])->m_nSelType, TSel::cstNone);
}

TEST_F(TaskWriteThrough, TheDocumentsGroupDeletionClearsTheTriggersOfTheWholeSubtree)
{
    TDbDocDevices& devs = m_oDoc->Devs();
    // The document hands its task list to the device lists' hook this way.
    devs.m_fnRemoveCtrGroupFromTasks = [this](TCtrGroup* g) {
        return RemoveCtrGroupTreeFromTasks(m_oDoc->m_oTasks, g);
    };
    // Made through the device lists and not with the fixture's helper, because the document's own
    // deletion is tested here.
    TCtrGroup* top = devs.NewCtrGroup(QStringLiteral("Top"), {}, false, nullptr, -1);
    TCtrGroup* leaf = top->NewGroup(QStringLiteral("Leaf"), {}, -1);
    TCtrGroup* keep = devs.NewCtrGroup(QStringLiteral("Keep"), {}, false, nullptr, -1);
    auto task = std::make_unique<TTask>();
    for (TCtrGroup* g : {leaf, keep}) {
        auto p = MakeTrigger<TCtrTaskTrigger>(TTaskTriggerType::tttCtrConnectLost);
        p->SetSelection(TSel::cstGroup, g, nullptr);
        task->m_oTriggers.Insert(-1, std::move(p));
    }
    // The task is stored with both triggers before it goes into the list, so the rows exist when
    // the deletion has to update them.
    TDbTaskRows::AddTask(Db(), *task);
    // The list takes over the task; t stays usable because the object itself does not move. This
    // has to be the document's list, since the hook above searches that one.
    TTask* t = m_oDoc->m_oTasks.Insert(-1, std::move(task));
    auto sel = [t](int i) { return dynamic_cast<TCtrTaskTrigger*>(t->m_oTriggers[i]); };

    Sqlite3(QStringLiteral("CREATE TRIGGER trig_refuse BEFORE UPDATE ON trig BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    // The hook's failure has to reach the caller before the group is taken out, otherwise a
    // trigger would name a group that is gone.
    EXPECT_THROW(devs.RemoveCtrGroup(top), EDbError);
    EXPECT_EQ(sel(0)->SelGroup(), leaf) << "a refused write keeps the group and the selection";
    // The list holds only the top-level groups, Top and Keep; Leaf belongs to Top.
    EXPECT_EQ(devs.m_oCtrGroups.size(), 2u);
    Sqlite3(QStringLiteral("DROP TRIGGER trig_refuse;"));

    EXPECT_TRUE(devs.RemoveCtrGroup(top));
    EXPECT_EQ(sel(0)->m_nSelType, TSel::cstNone);
    EXPECT_EQ(sel(1)->SelGroup(), keep);
    Reload();
    EXPECT_EQ(dynamic_cast<TCtrTaskTrigger*>(m_oLoaded[0]->m_oTriggers[0])->m_nSelType, TSel::cstNone);
    // Of the two trigger rows only the one for Keep may still hold a group id, so the cleared
    // selection drops the entry from its parameters.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM trig WHERE params LIKE '%groupDbId%'")), QStringLiteral("1"));
}

} // namespace
