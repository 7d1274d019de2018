// The task scheduler: which triggers fire for controller events, connection changes, dates and times and
// the program's start, and the delays of running commands.

#include "TaskRunTestUtil.h"

#include "model/uDbTypesCtrEvLog.h"

namespace {

// Feeds the scheduler controller events, connection changes, moments of a test clock and the start
// notice, and reads from the popups which tasks ran. The fixture sets up two controllers, the
// first in a subgroup of the top group, the second in no group, so that selections can be told
// apart. Date tests move m_dtNow and then call the check themselves or let the scheduler's timer
// do it. Tasks with a long delay stay in progress until cancelled, which makes running commands
// countable.
class TaskScheduler : public TaskRunTest
{
protected:
    void SetUp() override
    {
        TaskRunTest::SetUp();
        // In the expected texts the ids appear in decimal: 0x1001 is 4097 and 0x1002 is 4098.
        m_pCtrA = AddCtr(0x1001);
        m_pCtrB = AddCtr(0x1002);
        m_pTop = AddGroup(1);
        m_pSub = AddGroup(2, m_pTop);
        m_pSub->m_oCtrs.push_back({m_pCtrA, {}});
    }

    // A controller-event trigger for the event types given, by selection.
    static std::unique_ptr<TTaskTrigger> EventTrigger(TCtrTaskTrigger::TCtrSelType ASel, TCtrGroup* AGroup,
                                                      TCtrInfo* ACtr, std::initializer_list<TCtrEventType> ATypes,
                                                      uint8_t ADirectMask = 3)
    {
        // Event types become bits of m_nEvents, one for each code. Direction mask 3 lets entries,
        // exits and undirected events through; with 0 the test below expects the undirected button
        // event to match and an entry not to.
        auto p = MakeTrigger<TCtrEventTaskTrigger>(TTaskTriggerType::tttCtrEvent);
        p->SetSelection(ASel, AGroup, ACtr);
        for (TCtrEventType t : ATypes)
            p->m_nEvents |= uint64_t(1) << CtrEventTypeToCode(t);
        p->m_nDirectMask = ADirectMask;
        return p;
    }
    static TCtrEvent Event(TCtrEventType AType, TPassageDirection ADir, std::initializer_list<uint8_t> AKey = {})
    {
        TCtrEvent e;
        e.m_nEvType = AType;
        e.SetDirect(ADir);
        // Key bytes are stored lowest first: {0x39, 0x30, 0} reads as 0x3039, shown as 12345. An
        // empty list gives length 0, an event without a key.
        e.m_rKey.m_rKeyNum.nLen = uint8_t(AKey.size());
        int i = 0;
        for (uint8_t b : AKey)
            e.m_rKey.m_rKeyNum.aDallas[size_t(i++)] = b;
        return e;
    }
    static std::unique_ptr<TTaskTrigger> DateTrigger(TDateTime AAt, TDtRepeatMode ARepeat = TDtRepeatMode::dtrmNoRepeat)
    {
        auto p = MakeTrigger<TDateTimeTaskTrigger>(TTaskTriggerType::tttDateTime);
        p->m_dtDateTime = AAt;
        p->m_nRepeatMode = ARepeat;
        p->m_nRepeatSubMode = 0;
        p->m_nInterval = 1;
        // Must come last, because the next time is worked out from the fields set above.
        p->UpdateNextTime(0);
        return p;
    }

    TCtrInfo* m_pCtrA = nullptr;
    TCtrInfo* m_pCtrB = nullptr;
    TCtrGroup* m_pTop = nullptr;
    TCtrGroup* m_pSub = nullptr;
};

using Sel = TCtrTaskTrigger::TCtrSelType;

// Five tasks watch the same five events. The task without a controller selection never runs, the
// group task reaches the first controller through the subgroup, and the task for the second
// controller ignores the entry at position 9 because its direction mask is 0.
TEST_F(TaskScheduler, ControllerEventTriggersMatchBySelectionTypeDirectionAndKey)
{
    const auto tKey = TCtrEventType::ceKeyOpen;
    AddDocTask(QStringLiteral("Group"), Triggers(EventTrigger(Sel::cstGroup, m_pTop, nullptr, {tKey})),
               Actions(Notif(QStringLiteral("%Keynum% %EventDirect%"), QStringLiteral("Group"))));
    AddDocTask(QStringLiteral("None"), Triggers(EventTrigger(Sel::cstNone, nullptr, nullptr, {tKey})),
               Actions(Notif(QString(), QStringLiteral("None"))));
    AddDocTask(QStringLiteral("B only, no direction"),
               Triggers(EventTrigger(Sel::cstCtr, nullptr, m_pCtrB, {tKey, TCtrEventType::ceButtonOpen}, 0)),
               Actions(Notif(QStringLiteral("%Ctr.Name%%CtrId%"), QStringLiteral("B"))));
    auto pKeyTrigger = EventTrigger(Sel::cstAllCtrs, nullptr, nullptr, {tKey}, 2);
    auto* pKeyTrig = static_cast<TCtrEventTaskTrigger*>(pKeyTrigger.get());
    // Only the first nLen bytes of the key are compared: 1, 2, 3 matches the event with key 1 to 6
    // and not the one with 1, 2, 4.
    pKeyTrig->m_nConditions = TCtrEventTaskTrigger::CondKeyNum;
    pKeyTrig->m_rKeyNum.nLen = 3;
    pKeyTrig->m_rKeyNum.aDallas[0] = 1;
    pKeyTrig->m_rKeyNum.aDallas[1] = 2;
    pKeyTrig->m_rKeyNum.aDallas[2] = 3;
    AddDocTask(QStringLiteral("Key exits"), Triggers(std::move(pKeyTrigger)),
               Actions(Notif(QStringLiteral("%Keynum%"), QStringLiteral("Key"))));
    AddDocTask(QStringLiteral("Twice"),
               Triggers(EventTrigger(Sel::cstAllCtrs, nullptr, nullptr, {tKey}),
                        EventTrigger(Sel::cstCtr, nullptr, m_pCtrA, {tKey})),
               Actions(Delay(600000)));

    m_oScheduler->OnCtrEvent(m_pCtrA, Event(tKey, TPassageDirection::pdIn, {0x39, 0x30, 0}), 7);
    m_oScheduler->OnCtrEvent(m_pCtrB, Event(TCtrEventType::ceButtonOpen, TPassageDirection::pdUndef), 8);
    m_oScheduler->OnCtrEvent(m_pCtrB, Event(tKey, TPassageDirection::pdIn), 9);
    m_oScheduler->OnCtrEvent(m_pCtrA, Event(tKey, TPassageDirection::pdOut, {1, 2, 3, 4, 5, 6}), 10);
    m_oScheduler->OnCtrEvent(m_pCtrA, Event(tKey, TPassageDirection::pdOut, {1, 2, 4}), 11);

    // Within one event the popups come in the order the tasks were added, so for position 10 Group
    // precedes Key. The six key bytes read as 0x060504030201, which is 6618611909121.
    EXPECT_EQ(m_oMainWnd.m_aShown,
              QStringList({QStringLiteral("popup 1 Group: 12345 1"), QStringLiteral("popup 1 B: 4098"),
                           QStringLiteral("popup 1 Group: 6618611909121 0"),
                           QStringLiteral("popup 1 Key: 6618611909121"), QStringLiteral("popup 1 Group: 262657 0")}));
    // One command per matching event, however many triggers of the task match.
    TTask* pTwice = Tasks()[Tasks().FindByTaskName(QStringLiteral("Twice"))];
    // The key openings at positions 7, 9, 10 and 11 each start a run, and the long delay keeps the
    // four in progress; the button event at 8 does not match.
    EXPECT_EQ(pTwice->m_nProcCount, 4);
    EXPECT_EQ(m_oScheduler->DelayCount(), 4);
    m_oScheduler->CancelTask(pTwice);
    EXPECT_EQ(pTwice->m_nProcCount, 0);
    EXPECT_EQ(m_oScheduler->DelayCount(), 0);

    const TTask* pGroup = Tasks()[Tasks().FindByTaskName(QStringLiteral("Group"))];
    EXPECT_EQ(pGroup->m_hrResCode, S_OK);
    m_oLoaded.Clear();
    Reload();
    EXPECT_EQ(m_oLoaded[m_oLoaded.FindByTaskName(QStringLiteral("Group"))]->m_hrResCode, S_OK);
    EXPECT_EQ(m_oLoaded[m_oLoaded.FindByTaskName(QStringLiteral("None"))]->m_hrResCode, 1); // never ran
}

TEST_F(TaskScheduler, TheSettingsEventFilterAndUserNameConditions)
{
    auto pTrigger = EventTrigger(Sel::cstAllCtrs, nullptr, nullptr, {TCtrEventType::ceKeyOpen, TCtrEventType::ceReboot});
    static_cast<TCtrEventTaskTrigger*>(pTrigger.get())->m_nConditions = TCtrEventTaskTrigger::CondUsername;
    AddDocTask(QStringLiteral("Nobody"), Triggers(std::move(pTrigger)), Actions(Notif(QStringLiteral("%EventPos%"))));
    // The settings filter applies on top of the triggers: the trigger accepts reboots, but the
    // mask holds only the key opening, so position 2 shows nothing.
    m_oSettings.m_fCtrEventFilter = true;
    m_oSettings.m_nCtrEventMask = uint64_t(1) << CtrEventTypeToCode(TCtrEventType::ceKeyOpen);
    // Keys unknown to the facility and events without a key have no user: an empty name matches them.
    m_oScheduler->OnCtrEvent(m_pCtrA, Event(TCtrEventType::ceKeyOpen, TPassageDirection::pdIn, {7, 7, 7}), 1);
    m_oScheduler->OnCtrEvent(m_pCtrA, Event(TCtrEventType::ceReboot, TPassageDirection::pdUndef), 2);
    m_oScheduler->OnCtrEvent(m_pCtrA, Event(TCtrEventType::ceKeyOpen, TPassageDirection::pdUndef), 3);
    EXPECT_EQ(m_oMainWnd.m_aShown, QStringList({QStringLiteral("popup 1 T: 1"), QStringLiteral("popup 1 T: 3")}));
}

// Triggers without a selection answer to both controllers, while the task tied to the subgroup
// runs only for the first. %TriggerType% tells which trigger matched, 2 for a lost connection and
// 3 for a restored one, although one task holds both.
TEST_F(TaskScheduler, ConnectionTriggersGiveTheTimeTaskAndTriggerType)
{
    AddDocTask(QStringLiteral("Lost"),
               Triggers(MakeTrigger<TCtrTaskTrigger>(TTaskTriggerType::tttCtrConnectRestore),
                        MakeTrigger<TCtrTaskTrigger>(TTaskTriggerType::tttCtrConnectLost)),
               Actions(Notif(QStringLiteral("%EventDate('hh:nn')% %TriggerType% %Task% %CtrId%"))));
    auto pSub = MakeTrigger<TCtrTaskTrigger>(TTaskTriggerType::tttCtrConnectRestore);
    static_cast<TCtrTaskTrigger*>(pSub.get())->SetSelection(Sel::cstGroup, m_pSub, nullptr);
    AddDocTask(QStringLiteral("Back"), Triggers(std::move(pSub)), Actions(Notif(QStringLiteral("%TriggerType%"))));
    m_oScheduler->OnCtrConnectLost(m_pCtrB, EncodeDateTime(2026, 5, 4, 9, 41, 0, 0));
    m_oScheduler->OnCtrConnectRestore(m_pCtrB, EncodeDateTime(2026, 5, 4, 9, 42, 0, 0));
    m_oScheduler->OnCtrConnectRestore(m_pCtrA, EncodeDateTime(2026, 5, 4, 9, 43, 0, 0));
    EXPECT_EQ(m_oMainWnd.m_aShown,
              QStringList({QStringLiteral("popup 1 T: 09:41 2 Lost 4098"), QStringLiteral("popup 1 T: 09:42 3 Lost 4098"),
                           QStringLiteral("popup 1 T: 09:43 3 Lost 4097"), QStringLiteral("popup 1 T: 3")}));
}

TEST_F(TaskScheduler, AOneTimeDateTriggerFiresOnceAndTheCheckTimerStops)
{
    // Dates count in days, so 2.0 / SecsPerDay is two seconds.
    const TDateTime dtAt = m_dtNow + 2.0 / SecsPerDay;
    TTask* pTask = AddDocTask(QStringLiteral("At"), Triggers(DateTrigger(dtAt)),
                              Actions(Notif(QStringLiteral("[%Task%]"))));
    m_oScheduler->CheckDateTimeTriggers();
    EXPECT_TRUE(m_oScheduler->CheckTimerActive());
    EXPECT_TRUE(m_oMainWnd.m_aShown.isEmpty());
    // The clock is set 0.3 seconds after the due time, near enough to count as on time and not as
    // missed.
    m_dtNow = dtAt + 0.3 / SecsPerDay;
    // The timer's own tick finds it due.
    ASSERT_TRUE(PumpUntil([&] { return !m_oMainWnd.m_aShown.isEmpty(); }));
    // A date-time run has no task variable of its own: the template reads empty.
    EXPECT_EQ(m_oMainWnd.m_aShown, QStringList({QStringLiteral("popup 1 T: []")}));
    auto* pTrigger = static_cast<TDateTimeTaskTrigger*>(pTask->m_oTriggers[0]);
    // A next time of 0 means the trigger has nothing more to wait for, which lets the check timer
    // stop. The last time holds the moment of the run, not the planned one.
    EXPECT_EQ(pTrigger->m_dtNextTime, 0);
    EXPECT_EQ(pTrigger->m_dtLastTime, m_dtNow);
    EXPECT_FALSE(m_oScheduler->CheckTimerActive());
    EXPECT_TRUE(m_oDoc->Modified());
    m_dtNow += 1;
    m_oScheduler->CheckDateTimeTriggers();
    EXPECT_EQ(m_oMainWnd.m_aShown.size(), 1);
}

TEST_F(TaskScheduler, MissedTimesFireOnlyWithStartWhenAvailable)
{
    const TDateTime dtPast = m_dtNow - 0.5; // due twelve hours before the program ran
    struct Case
    {
        bool fStartWhenAvailable;
        TDtRepeatMode nRepeat;
        int nShown;
    };
    const Case cases[] = {
        {false, TDtRepeatMode::dtrmNoRepeat, 0},
        {true, TDtRepeatMode::dtrmNoRepeat, 1},
        {false, TDtRepeatMode::dtrmByDays, 0},
        {true, TDtRepeatMode::dtrmByDays, 1},
    };
    for (const Case& c : cases) {
        // The scheduler is off while the task is added and its flag set, because the check made on
        // switching on must already see StartWhenAvailable.
        m_oScheduler->SetEnabled(false);
        Tasks().Clear();
        m_oMainWnd.m_aShown.clear();
        TTask* pTask = AddDocTask(QStringLiteral("Missed"), Triggers(DateTrigger(dtPast, c.nRepeat)),
                                  Actions(Notif(QStringLiteral("ran"))));
        pTask->SetStartWhenAvailable(c.fStartWhenAvailable);
        m_oScheduler->SetEnabled(true); // the first check after the start
        EXPECT_EQ(m_oMainWnd.m_aShown.size(), c.nShown) << c.fStartWhenAvailable << int(c.nRepeat);
        const TDateTime dtNext = static_cast<TDateTimeTaskTrigger*>(pTask->m_oTriggers[0])->m_dtNextTime;
        if (c.nRepeat == TDtRepeatMode::dtrmNoRepeat) {
            EXPECT_EQ(dtNext, 0) << c.fStartWhenAvailable;
        } else {
            // Moved on to a later occurrence at the same time of day.
            EXPECT_GT(dtNext, m_dtNow) << c.fStartWhenAvailable;
            // The tolerance of 1e-6 days is under a tenth of a second.
            EXPECT_NEAR(TimeOf(dtNext), TimeOf(dtPast), 1e-6) << c.fStartWhenAvailable;
        }
        // The timer runs only while the trigger has a next time, so it stays on for the repeating
        // cases only.
        EXPECT_EQ(m_oScheduler->CheckTimerActive(), dtNext != 0);
    }
}

TEST_F(TaskScheduler, ARunningTaskIsNotStartedByDateAndOnlyTheFirstDueTriggerFires)
{
    // Both triggers fall due at the same moment. The first fires and the delay keeps the task
    // running; the second keeps its next time, since it was not used.
    TTask* pTask = AddDocTask(QStringLiteral("Busy"),
                              Triggers(DateTrigger(m_dtNow + 1.0 / SecsPerDay), DateTrigger(m_dtNow + 1.0 / SecsPerDay)),
                              Actions(Notif(QStringLiteral("ran")), Delay(600000)));
    m_oScheduler->CheckDateTimeTriggers();
    m_dtNow += 1.0 / SecsPerDay;
    m_oScheduler->CheckDateTimeTriggers();
    EXPECT_EQ(m_oMainWnd.m_aShown.size(), 1);
    EXPECT_EQ(pTask->m_hrResCode, E_PENDING);
    auto* pSecond = static_cast<TDateTimeTaskTrigger*>(pTask->m_oTriggers[1]);
    EXPECT_NE(pSecond->m_dtNextTime, 0);
    // Still running: the second trigger falls due but the task is not started again.
    m_dtNow += 1.0 / SecsPerDay;
    m_oScheduler->CheckDateTimeTriggers();
    EXPECT_EQ(m_oMainWnd.m_aShown.size(), 1);
    // Once the run has ended, the missed time fires only with StartWhenAvailable: it is moved on.
    m_oScheduler->CancelTask(pTask);
    m_oScheduler->CheckDateTimeTriggers();
    EXPECT_EQ(m_oMainWnd.m_aShown.size(), 1);
    // Without repetition there is no later occurrence, so moving on leaves 0.
    EXPECT_EQ(pSecond->m_dtNextTime, 0);
}

TEST_F(TaskScheduler, TheStartTriggerRunsEachTaskOnce)
{
    // Two triggers of the same kind both match the start notice, and the task still runs once. The
    // second task is disabled and must stay silent.
    AddDocTask(QStringLiteral("Ready"),
               Triggers(MakeTrigger<TTaskTrigger>(TTaskTriggerType::tttAppStartedAndReady),
                        MakeTrigger<TTaskTrigger>(TTaskTriggerType::tttAppStartedAndReady)),
               Actions(Notif(QStringLiteral("ready"))));
    TTask* pOff = AddDocTask(QStringLiteral("Off"),
                             Triggers(MakeTrigger<TTaskTrigger>(TTaskTriggerType::tttAppStartedAndReady)),
                             Actions(Notif(QStringLiteral("off"))));
    pOff->SetEnabled(false);
    m_oScheduler->OnAppStartedAndReady();
    EXPECT_EQ(m_oMainWnd.m_aShown, QStringList({QStringLiteral("popup 1 T: ready")}));
}

// The addresses of the three integers only identify the delays. Both zero delays are due together,
// and the one begun later ends first; it stops the other, whose callback therefore never runs. The
// scheduler must cope with a delay being removed from within a callback.
TEST_F(TaskScheduler, DelaysEndOnTheTimerAndMayBeStoppedFromInsideAnother)
{
    QStringList log;
    int a = 0, b = 0, c = 0;
    m_oScheduler->StartDelay(0, &a, [&] { log << QStringLiteral("a"); });
    m_oScheduler->StartDelay(0, &b, [&] {
        log << QStringLiteral("b");
        m_oScheduler->StopDelay(&a);
    });
    m_oScheduler->StartDelay(600000, &c, [&] { log << QStringLiteral("c"); });
    EXPECT_TRUE(m_oScheduler->DelayTimerActive());
    // A count of 1 means only the long delay is left.
    ASSERT_TRUE(PumpUntil([&] { return m_oScheduler->DelayCount() == 1; }));
    EXPECT_EQ(log, QStringList({QStringLiteral("b")}));
    EXPECT_TRUE(m_oScheduler->DelayTimerActive());
    // Stopping the last delay also stops the timer.
    m_oScheduler->StopDelay(&c);
    EXPECT_FALSE(m_oScheduler->DelayTimerActive());
    EXPECT_EQ(m_oScheduler->DelayCount(), 0);
}

} // namespace
