// Controller events from the device emulator start tasks: a listener on the dispatcher plays the event
// monitor's part (it takes the events each controller has read and hands them to the scheduler).

#include "TaskRunTestUtil.h"

#include "foundation/uAppTypes.h"
#include "model/uDbTypesCtrEvLog.h"

namespace {

// Runs the scheduler against a dispatcher connected to the device emulator. The controller's
// events land in a ring; a notification from the dispatcher makes the test copy the new ones out
// and pass them to the scheduler, which shows one popup for each. The events handed over are kept
// in order, so each popup can be compared with its event. Reading may begin only after the
// controller has reported its write position.
class TaskCtrEvents : public TaskRunTest
{
};

TEST_F(TaskCtrEvents, AGroupTriggerFiresForEachEmulatedEventOfAControllerInASubgroup)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fCtrSearch = false;
    o.aArgs = QStringList{QStringLiteral("--event-period"), QStringLiteral("150")};
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    const uint32_t nId = MakeCtrId(0x24, 0x1234, 3);
    TCtrInfo* pCtrI = AddCtr(nId);
    TCtrGroup* pTop = AddGroup(1);
    // The trigger selects the top group while the controller sits only in the subgroup, so a match
    // has to go through the group tree.
    TCtrGroup* pSub = AddGroup(2, pTop);
    pSub->m_oCtrs.push_back({pCtrI, {}});
    auto pTrigger = MakeTrigger<TCtrEventTaskTrigger>(TTaskTriggerType::tttCtrEvent);
    pTrigger->SetSelection(TCtrTaskTrigger::TCtrSelType::cstGroup, pTop, nullptr);
    pTrigger->m_nEvents = ~uint64_t(0);
    AddDocTask(QStringLiteral("Door"), Triggers(std::move(pTrigger)),
               Actions(Notif(QStringLiteral("%Keynum% %EventDirect%"))));

    // The monitor: every event read since the last notice goes to the scheduler, in ring order.
    std::vector<TCtrEvent> aGiven;
    int16_t nSeen = -1;
    TCtrHandle* hCtr = nullptr;
    // Copies the new events under the converter's lock and calls the scheduler only after
    // releasing it, so no task action runs inside that locked block. Until nSeen has a start
    // position it does nothing.
    auto fnTakeEvents = [&] {
        std::vector<std::pair<TCtrEvent, int>> aNew;
        {
            TCSLock oLock(hCtr->m_pCvt->m_oCS);
            TDispCtr* p = hCtr->m_pCtr;
            const int nLen = int(p->m_aEvents.size());
            if (nSeen < 0 || nLen == 0)
                return;
            // The index wraps at the ring's end: with 8 slots, nSeen 6 and read index 1, it visits
            // 6, 7 and 0.
            for (int i = nSeen; i != p->m_nEvReadIdx; i = (i + 1) % nLen)
                if (p->m_aEvents[size_t(i)].GetValid())
                    aNew.emplace_back(p->m_aEvents[size_t(i)], i);
            nSeen = p->m_nEvReadIdx;
        }
        for (const auto& [e, nPos] : aNew) {
            aGiven.push_back(e);
            m_oScheduler->OnCtrEvent(pCtrI, e, nPos);
        }
    };
    TCvtHandle* hCvt = oRig.OpenCvt();
    ASSERT_EQ(oRig.Run([&](auto cb) { return hCvt->Connect(cb); }), S_OK);
    hCtr = oRig.m_oDisp->CreateCtrHandle(
        hCvt->m_pCvt, nId, TCtrModel::ctrmQ7tNet,
        [&](TCtrHandle*, TCtrNotifs n) {
            if (n.Contains(TCtrNotification::ctrnNewEvents))
                fnTakeEvents();
        },
        nullptr);
    ASSERT_EQ(oRig.Run([&](auto cb) { return hCtr->Connect(cb); }), S_OK);
    // Reading starts at the write pointer the controller reports: only new events count.
    ASSERT_TRUE(PumpUntil([&] {
        TCSLock oLock(hCtr->m_pCvt->m_oCS);
        // A negative write index means the controller has not reported one yet, so the wait goes
        // on.
        if (hCtr->m_pCtr->m_nEvWrIdx < 0)
            return false;
        hCtr->m_pCtr->m_nEvReadIdx = hCtr->m_pCtr->m_nEvWrIdx;
        nSeen = hCtr->m_pCtr->m_nEvReadIdx;
        return true;
    }));
    ASSERT_TRUE(PumpUntil([&] { return aGiven.size() >= 4; })) << aGiven.size();
    // The callback uses local variables and adds to aGiven. Its handle goes first, before the
    // converter it belongs to and before the counts are compared.
    oRig.m_oDisp->DestroyCtrHandle(hCtr);
    oRig.m_oDisp->DestroyCvtHandle(hCvt);

    ASSERT_EQ(m_oMainWnd.m_aShown.size(), qsizetype(aGiven.size()));
    for (size_t i = 0; i < aGiven.size(); ++i) {
        const TCtrEvent& e = aGiven[i];
        const TPassageDirection nDir = e.GetDirect();
        const QString sDir = nDir == TPassageDirection::pdIn ? QStringLiteral("1")
                             : nDir == TPassageDirection::pdOut ? QStringLiteral("0")
                                                                : QString();
        EXPECT_EQ(m_oMainWnd.m_aShown[qsizetype(i)],
                  QStringLiteral("popup 1 T: ") + e.m_rKey.m_rKeyNum.FormatNumDef(pCtrI->m_pKeyViewFmt, QString()) +
                      QLatin1Char(' ') + sDir)
            << i;
    }
    // The key openings are entries.
    EXPECT_TRUE(std::any_of(aGiven.begin(), aGiven.end(), [](const TCtrEvent& e) {
        return e.m_nEvType == TCtrEventType::ceKeyOpen && e.GetDirect() == TPassageDirection::pdIn;
    }));
    TTask* pTask = Tasks()[0];
    EXPECT_EQ(pTask->m_hrResCode, S_OK);
    EXPECT_EQ(pTask->m_nProcCount, 0);
    m_oLoaded.Clear();
    Reload();
    ASSERT_EQ(m_oLoaded.Count(), 1);
    EXPECT_EQ(m_oLoaded[0]->m_hrResCode, S_OK);
}

} // namespace
