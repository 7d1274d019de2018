// The task dialog's data over a real database: loading presets and selected tasks, the grey states,
// applying in create and edit mode (the merge checked in the database after reopening it), and an
// edit that the database refuses part-way.

#include "task_pages/uTaskDlgData.h"

#include "model/uTaskActions.h"
#include "storage/DocTestUtil.h"

#include <gtest/gtest.h>

namespace {

using P = TTaskDlgData::TParamId;

// Opens the document that DocFileTest provides, so that a test can compare the tasks in memory
// with those loaded again by Reopen.
class TaskDlgDataTest : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
    }

    // A stored task "AName" with one start trigger and one backup action.
    TTask* AddTask(const QString& AName, bool AEnabled, const QString& ADescription = {})
    {
        auto p = std::make_unique<TTask>();
        p->m_sName = AName;
        p->m_sDescription = ADescription;
        p->SetEnabled(AEnabled);
        // -1 appends; the task gets one trigger and one action because a task without them is
        // incomplete for the dialog.
        p->m_oTriggers.Insert(-1, NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));
        p->m_oActions.Insert(-1, NewTaskAction(TTaskActionType::tatCreateBackup));
        // Taken before the move, after which the document owns the task. The pointer is good only
        // while the document keeps that object, so not after a Reopen.
        TTask* pTask = p.get();
        m_pDoc->InsertTask(std::move(p), -1);
        return pTask;
    }
    // Clears the old selection first, because Load takes its tasks from whatever is selected in
    // the list.
    static void SelectOnly(TTaskList& AList, std::initializer_list<int> AIdx)
    {
        AList.ResetAllStateFlag(TTaskState::tsSelected);
        for (int i : AIdx)
            AList[i]->SetSelected(true);
    }
    // Writes the action types in list order as numbers, with the program added for a program
    // action, so one string comparison covers kind, order and program, as in "1:one,1:two".
    static QString ActionKinds(const TTask& ATask)
    {
        QStringList a;
        for (const auto& p : ATask.m_oActions)
            a << QString::number(int(p->m_nType)) +
                     (p->m_nType == TTaskActionType::tatRunProg
                          ? QLatin1Char(':') + static_cast<const TProgTaskAction&>(*p).m_sProg
                          : QString());
        return a.join(QLatin1Char(','));
    }
    // Returns a plain pointer that the caller has to own; the tests wrap it in a unique_ptr at
    // once.
    static TProgTaskAction* Prog(const QString& AProg)
    {
        auto* p = new TProgTaskAction;
        p->m_sProg = AProg;
        return p;
    }
};

TEST_F(TaskDlgDataTest, CreateModeNamesTheTaskAndStartsDisabledWithoutPresets)
{
    // Uses up the name "Task 1", so the dialog has to move on to "Task 2".
    AddTask(QStringLiteral("Task 1"), true);
    TTaskDlgData d(*m_pDoc);
    d.m_fCreateMode = true;
    d.Load();
    EXPECT_EQ(d.m_sName, "Task 2");
    EXPECT_FALSE(d.m_fEnabled);
    EXPECT_EQ(d.m_nParams, TTaskDlgData::AllParams());
    EXPECT_FALSE(d.OkEnabled());
    EXPECT_TRUE(d.MissingItems());

    TTaskDlgData preset(*m_pDoc);
    preset.m_fCreateMode = true;
    // Set before Load, this names the fields that are already given and that Load must leave
    // alone. m_fEnabled is not assigned here: its start value, true, stays, while the dialog
    // above, without presets, ends up disabled.
    preset.m_nParams = {P::piEnabled, P::piName};
    preset.m_sName = QStringLiteral("Door watch");
    preset.Load();
    EXPECT_EQ(preset.m_sName, "Door watch");
    EXPECT_TRUE(preset.m_fEnabled);
}

TEST_F(TaskDlgDataTest, CreateInsertsOneStoredTaskThenEditsIt)
{
    TTask* pOld = AddTask(QStringLiteral("Old"), true);
    // Selected so that the test can see Apply move the selection from the old task to the new one.
    pOld->SetSelected(true);
    TTaskDlgData d(*m_pDoc);
    d.m_fCreateMode = true;
    d.m_nParams = {P::piEnabled};
    d.Load();
    d.AddTrigger(TTaskTriggerType::tttAppStartedAndReady);
    d.AddAction(TTaskActionType::tatCreateBackup);
    // Adding an action also stores its type in the settings as the latest choice.
    EXPECT_EQ(m_oSettings.m_nNewActionType, TTaskActionType::tatCreateBackup);
    ASSERT_TRUE(d.OkEnabled());
    d.Apply();
    ASSERT_NE(d.m_pNewTask, nullptr);
    // The first Apply leaves create mode and remembers the task in m_pNewTask. Without that, the
    // second Apply would insert a third task instead of editing this one.
    EXPECT_FALSE(d.m_fCreateMode);
    EXPECT_FALSE(pOld->Selected());
    EXPECT_TRUE(d.m_pNewTask->Selected());
    // A second apply edits the created task: the items added before are replaced by equal new ones.
    d.m_sName = QStringLiteral("Renamed");
    d.AddAction(TTaskActionType::tatDelay);
    d.Apply();
    ASSERT_EQ(m_pDoc->m_oTasks.Count(), 2);

    Reopen();
    ASSERT_EQ(m_pDoc->m_oTasks.Count(), 2);
    const TTask& rNew = *m_pDoc->m_oTasks[1];
    EXPECT_EQ(rNew.m_sName, "Renamed");
    EXPECT_TRUE(rNew.Enabled());
    // One trigger, not two: the second Apply must not add the trigger that the first one already
    // stored.
    ASSERT_EQ(rNew.m_oTriggers.Count(), 1);
    EXPECT_EQ(rNew.m_oTriggers[0]->m_nType, TTaskTriggerType::tttAppStartedAndReady);
    EXPECT_EQ(ActionKinds(rNew), QStringLiteral("%1,%2").arg(int(TTaskActionType::tatCreateBackup))
                                     .arg(int(TTaskActionType::tatDelay)));
}

TEST_F(TaskDlgDataTest, SeveralTasksKeepWhatIsGreyAndTakeWhatIsTicked)
{
    AddTask(QStringLiteral("A"), true, QStringLiteral("first"));
    AddTask(QStringLiteral("B"), false, QStringLiteral("second"));
    AddTask(QStringLiteral("C"), true, QStringLiteral("third"));
    struct TCase
    {
        bool fTickEnabled;
        // A tick without any text: m_sDescription stays empty, so the row expects all three
        // descriptions to be cleared.
        bool fTickDescription;
        std::vector<bool> aEnabled;
        QStringList aDescriptions;
    } cases[] = {
        {false, false, {true, false, true}, {"first", "second", "third"}},
        {true, false, {true, true, true}, {"first", "second", "third"}},
        {false, true, {true, false, true}, {"", "", ""}},
    };
    for (const TCase& c : cases) {
        // Each case starts again from the tasks as stored at first.
        for (int i = 0; i < 3; ++i)
            m_pDoc->m_oTasks[i]->SetProperties(i != 1, m_pDoc->m_oTasks[i]->m_sName,
                                               QStringList{"first", "second", "third"}[i], false, false);
        // Needed in each round, because Reopen at the end of the last one has loaded the tasks
        // again.
        SelectOnly(m_pDoc->m_oTasks, {0, 1, 2});
        TTaskDlgData d(*m_pDoc);
        d.Load();
        ASSERT_EQ(d.m_nTaskCount, 3);
        // Enabled is true, false, true here, so the box starts grey and no value counts as current
        // until it is ticked. The descriptions differ too and show as an empty text. Run once is
        // false in all three tasks, so it has one common value and cannot be grey.
        EXPECT_TRUE(d.MayBeGrey(P::piEnabled));
        EXPECT_FALSE(d.IsCurrent(P::piEnabled));
        EXPECT_FALSE(d.IsCurrent(P::piDescription));
        EXPECT_TRUE(d.m_sDescription.isEmpty());
        EXPECT_FALSE(d.MayBeGrey(P::piRunOnce));
        EXPECT_EQ(d.PageRows().size(), 1u) << "only the general page";
        EXPECT_TRUE(d.OkEnabled());
        if (c.fTickEnabled) {
            // Both steps are needed: SetCurrent makes the field one that Apply writes, and
            // m_fEnabled holds the value to write.
            d.SetCurrent(P::piEnabled, true);
            d.m_fEnabled = true;
        }
        if (c.fTickDescription)
            d.SetCurrent(P::piDescription, true);
        d.Apply();
        Reopen();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m_pDoc->m_oTasks[i]->Enabled(), c.aEnabled[size_t(i)]) << i;
            EXPECT_EQ(m_pDoc->m_oTasks[i]->m_sDescription, c.aDescriptions[i]) << i;
            // No row ticks the name, so the tasks must keep their three different names, A to C.
            EXPECT_EQ(m_pDoc->m_oTasks[i]->m_sName, QString(QChar(u'A' + i)));
        }
    }
}

TEST_F(TaskDlgDataTest, OneTaskItemsAreMatchedByRecordId)
{
    TTask* pTask = AddTask(QStringLiteral("T"), true);
    // The unique_ptr frees the source action at the end of this statement, so the task has to hold
    // an action of its own. The same goes for the next line.
    pTask->NewAction(*std::unique_ptr<TTaskAction>(Prog(QStringLiteral("one"))), -1);
    pTask->NewAction(*std::unique_ptr<TTaskAction>(Prog(QStringLiteral("two"))), -1);
    // actions: backup, one, two
    const int64_t nOneId = pTask->m_oActions[1]->m_nDbRecId;
    // A record id ties an item in the dialog to its stored record, whatever position or type the
    // item has later.
    const int64_t nBackupId = pTask->m_oActions[0]->m_nDbRecId;
    SelectOnly(m_pDoc->m_oTasks, {0});
    TTaskDlgData d(*m_pDoc);
    d.Load();
    ASSERT_EQ(d.m_pTask, pTask);
    ASSERT_EQ(d.m_oActions.Count(), 3);
    EXPECT_EQ(d.m_oActions[1]->m_nDbRecId, nOneId) << "clones keep the record id";
    // "two" deleted, "one" moved first and changed, the backup becomes a delay (same id), a new one added.
    d.m_oActions[2]->SetSelected(true);
    d.DeleteSelActions();
    // After the deletion the list is backup, one; taking out item 1 and inserting it at 0 gives
    // one, backup.
    auto pOne = d.m_oActions.Extract(1);
    static_cast<TProgTaskAction&>(*pOne).m_sProg = QStringLiteral("one+");
    d.m_oActions.Insert(0, std::move(pOne));
    auto pDelay = std::make_unique<TDelayTaskAction>();
    // A new object of another type under the old id: Apply has to find the record by its id and
    // still notice that the type has changed.
    pDelay->m_nDbRecId = nBackupId;
    d.m_oActions.Extract(1);
    d.m_oActions.Insert(1, std::move(pDelay));
    // Carries no id taken from the task, so it must be stored as a new record, after the other
    // two.
    d.m_oActions.Insert(-1, std::unique_ptr<TTaskAction>(Prog(QStringLiteral("three"))));
    d.Apply();

    // The 1 is the number of the program action's type, as ActionKinds writes it; the delay has no
    // program and shows as its number alone.
    const QString sExpected = QStringLiteral("1:one+,%1,1:three").arg(int(TTaskActionType::tatDelay));
    EXPECT_EQ(ActionKinds(*pTask), sExpected);
    EXPECT_EQ(pTask->m_oActions[0]->m_nDbRecId, nOneId);
    EXPECT_EQ(pTask->m_oActions[1]->m_nDbRecId, nBackupId);
    Reopen();
    EXPECT_EQ(ActionKinds(*m_pDoc->m_oTasks[0]), sExpected);
}

TEST_F(TaskDlgDataTest, RefusedEditLeavesTheTaskAsItWas)
{
    // Refusals made by a second connection, as another program would: every write to the task tables
    // (the file read-only for us), or only the deletion of an action (part-way through the apply).
    const QString sAllWrites = QStringLiteral(
        "CREATE TRIGGER refuse_1 BEFORE UPDATE ON task BEGIN SELECT RAISE(ABORT, 'read-only'); END; "
        "CREATE TRIGGER refuse_2 BEFORE INSERT ON act BEGIN SELECT RAISE(ABORT, 'read-only'); END; "
        "CREATE TRIGGER refuse_3 BEFORE DELETE ON act BEGIN SELECT RAISE(ABORT, 'read-only'); END; "
        "CREATE TRIGGER refuse_4 BEFORE INSERT ON trig BEGIN SELECT RAISE(ABORT, 'read-only'); END; "
        "CREATE TRIGGER refuse_5 BEFORE UPDATE ON act BEGIN SELECT RAISE(ABORT, 'read-only'); END;");
    // Other statements still succeed in this case, so whatever Apply wrote before the refused
    // deletion has to be taken back.
    const QString sActDelete =
        QStringLiteral("CREATE TRIGGER refuse_1 BEFORE DELETE ON act BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    struct TCase
    {
        const char* pszName;
        QString sSql;
    } cases[] = {
        {"read-only", sAllWrites},
        {"part-way, at deleting an action", sActDelete},
    };
    for (const TCase& c : cases) {
        // Removes the task that the previous row left in the reopened document, so that the counts
        // of one below hold.
        m_pDoc->ClearTasks();
        TTask* pTask = AddTask(QStringLiteral("Kept"), true, QStringLiteral("as it was"));
        pTask->NewAction(*std::unique_ptr<TTaskAction>(Prog(QStringLiteral("one"))), -1);
        const QString sActions = ActionKinds(*pTask);
        SelectOnly(m_pDoc->m_oTasks, {0});
        TTaskDlgData d(*m_pDoc);
        d.Load();
        // The edit changes the task's own fields, deletes an action and adds an action and a
        // trigger, so it needs writes to all three tables that the refusals cover.
        d.m_sName = QStringLiteral("Changed");
        d.m_sDescription = QStringLiteral("new text");
        d.m_oActions[0]->SetSelected(true);
        d.DeleteSelActions();
        d.AddAction(TTaskActionType::tatDelay);
        d.AddTrigger(TTaskTriggerType::tttDateTime);
        // Put in place only now, because the refusals would also hit the inserts that set up the
        // task. They are stored in the database file, so they act on the document's connection
        // too. An empty result means that the SQL ran without an error.
        ASSERT_EQ(Sqlite(m_sFile, c.sSql), QString());
        EXPECT_ANY_THROW(d.Apply()) << c.pszName;
        // The second row creates refuse_1 alone, hence IF EXISTS. The refusals have to go before
        // the next row clears and inserts tasks.
        Sqlite(m_sFile, QStringLiteral("DROP TRIGGER IF EXISTS refuse_1; DROP TRIGGER IF EXISTS refuse_2; "
                                       "DROP TRIGGER IF EXISTS refuse_3; DROP TRIGGER IF EXISTS refuse_4; "
                                       "DROP TRIGGER IF EXISTS refuse_5;"));
        EXPECT_TRUE(d.m_fModified) << "the dialog keeps its edits";
        // Two actions: of backup and one the backup was deleted, and the delay was added.
        EXPECT_EQ(d.m_oActions.Count(), 2);
        ASSERT_EQ(m_pDoc->m_oTasks.Count(), 1);
        // First the task in memory, through the old pointer: a failed Apply must not leave it half
        // changed, even where the database has rolled back.
        EXPECT_EQ(pTask->m_sName, "Kept") << c.pszName;
        EXPECT_EQ(pTask->m_sDescription, "as it was");
        EXPECT_EQ(ActionKinds(*pTask), sActions) << c.pszName;
        EXPECT_EQ(pTask->m_oTriggers.Count(), 1);
        Reopen();
        ASSERT_EQ(m_pDoc->m_oTasks.Count(), 1);
        // Reopen has loaded the tasks again, so the old pointer must not be used any more.
        pTask = m_pDoc->m_oTasks[0];
        EXPECT_EQ(pTask->m_sName, "Kept") << c.pszName;
        EXPECT_EQ(ActionKinds(*pTask), sActions) << c.pszName;
        EXPECT_EQ(pTask->m_oTriggers.Count(), 1);
    }
}

TEST_F(TaskDlgDataTest, PageRowsFollowTheLists)
{
    TTaskDlgData d(*m_pDoc);
    d.m_fCreateMode = true;
    d.Load();
    TTaskTrigger* pTrig = d.AddTrigger(TTaskTriggerType::tttAppStartedAndReady);
    TTaskAction* pAct = d.AddAction(TTaskActionType::tatCreateBackup);
    // With one item in each list the rows are general 0, triggers 1, add trigger 2, the trigger 3,
    // actions 4, add action 5 and the action 6. RowOfTrigger and RowOfAction have to give these
    // same positions.
    const auto aRows = d.PageRows();
    using K = TTaskDlgData::TPageKind;
    std::vector<K> aKinds;
    for (const auto& r : aRows)
        aKinds.push_back(r.m_nKind);
    EXPECT_EQ(aKinds, (std::vector<K>{K::pgGeneral, K::pgTriggers, K::pgAddTrigger, K::pgTrigger, K::pgActions,
                                      K::pgAddAction, K::pgAction}));
    EXPECT_EQ(aRows[1].m_sText, "Triggers (1)");
    EXPECT_EQ(aRows[3].m_sText, "Application started and ready");
    EXPECT_EQ(d.RowOfTrigger(pTrig), 3);
    EXPECT_EQ(d.RowOfAction(pAct), 6);
    EXPECT_TRUE(TTaskDlgData::ShowsListAfterAdd(TTaskTriggerType::tttAppStartedAndReady));
    EXPECT_TRUE(TTaskDlgData::ShowsListAfterAdd(TTaskActionType::tatCreateBackup));
    EXPECT_FALSE(TTaskDlgData::ShowsListAfterAdd(TTaskActionType::tatDelay));
    std::vector<const void*> aGone;
    // The address arrives as const void* and is used for comparison alone, so the check after
    // ClearTriggers never touches the removed trigger.
    d.OnItemGone = [&](const void* p) { aGone.push_back(p); };
    d.ClearTriggers();
    EXPECT_EQ(aGone, std::vector<const void*>{pTrig});
    // The heading row remains when the list is empty and shows the count 0.
    EXPECT_EQ(d.PageRows()[1].m_sText, "Triggers (0)");
}

} // namespace
