// The event monitor's entries and rules.

#include "controller_pages/uCtrMonitor.h"

#include "controller_work/uCtrEvLogFeed.h"
#include "app/uTaskScheduler.h"
#include "controller_pages/uCtrEventTexts.h"
#include "devices/uCtrLink.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uTaskActions.h"
#include "model/uTaskTriggers.h"
#include "model/uTaskTypes.h"

#include <algorithm>

namespace {

// True only for an index that points at a slot of a ring of ARingLen slots, so an empty ring
// refuses every index.
bool InMonRing(int32_t AIdx, size_t ARingLen)
{
    // The sign is tested first because -1 cast to size_t becomes a huge number. The comparison
    // itself is unsigned and would not tell a negative index from one that is merely too large.
    return AIdx >= 0 && size_t(AIdx) < ARingLen;
}

void LogBadIndex(int16_t AIdx, size_t ARingLen)
{
    // The level is asked first so that the text is formatted only when the debug level is being
    // logged.
    if (DebugLog().IsLoggable(TLogLevel::llDebug, TLogComponent::lcUndef))
        DebugLog().AddMsg(TLogMsgType::lmError, QStringLiteral("MonitorPg"),
                          Format(QStringLiteral("EvMonReadIdx=%d, maxEvents=%d"), {AIdx, int32_t(ARingLen)}));
}

// The last ACount entries of the list.
template <class F> void ForNewMonEntries(const TMonEventList& AEntries, int ACount, F&& AVisit)
{
    // ACount is kept between 0 and the list's size before the subtraction, which is unsigned and
    // would wrap. With 5 entries and an ACount of 2 the visit starts at index 3; an ACount of 9
    // starts at 0 and a negative one visits nothing.
    const size_t nFrom = AEntries.size() - std::min(AEntries.size(), size_t(std::max(ACount, 0)));
    for (size_t i = nFrom; i < AEntries.size(); ++i)
        AVisit(*AEntries[i]);
}

// Guards the shifts by direction number minus 1, which need a direction of in or out.
bool HasPassageDirection(TPassageDirection ADirect)
{
    return ADirect == TPassageDirection::pdIn || ADirect == TPassageDirection::pdOut;
}

} // namespace

// Works only on its arguments and changes no monitor state; the caller stores nNextIdx through
// AddTaken.
TMonRingTake TakeFromRing(int16_t AMonIdx, int16_t AWrIdx, int16_t AReadIdx, std::span<const TCtrEvent> ARing)
{
    TMonRingTake r;
    // A monitor that has no index yet adopts the write index, and keeps it even when the next test
    // returns early, so events older than its first look are not shown.
    const int16_t nIdx = AMonIdx == -1 ? AWrIdx : AMonIdx;
    r.nNextIdx = nIdx;
    if (ARing.empty() || !InMonRing(AReadIdx, ARing.size()))
        return r;
    r.nRingLen = int32_t(ARing.size());
    if (!InMonRing(nIdx, ARing.size())) {
        // nIdx is still -1 here when the monitor had no index and the write index is -1 too. That
        // is a ring without a position yet, not a bad index, so it is not reported.
        r.fBadIdx = nIdx != -1;
        r.nBadIdx = nIdx;
        r.nNextIdx = InMonRing(AWrIdx, ARing.size()) ? AWrIdx : int16_t(-1);
        return r;
    }
    const int16_t nLen = int16_t(ARing.size());
    // Steps forward from the monitor's index to the fetch pointer. In a ring of 10 with the
    // monitor at 5, the write index at 7 and the fetch pointer at 3, the count is 8 while the
    // write index is only 2 ahead, so the test below takes nothing.
    const int16_t nCount = TCtrEventRange::Distance(nIdx, AReadIdx, nLen);
    // Another reader (the event log) may set the fetch pointer back behind the monitor's index: the
    // slots up to the monitor's index were shown already, and counting round the ring would take the
    // whole ring as new. The monitor waits until the fetch pointer passes its index again.
    if (InMonRing(AWrIdx, ARing.size()) && nCount > TCtrEventRange::Distance(nIdx, AWrIdx, nLen))
        return r;
    std::vector<TCtrEvent> aSlots = CopyRingEvents(ARing, nIdx, nCount);
    r.aEvents.reserve(aSlots.size());
    r.aPositions.reserve(aSlots.size());
    for (size_t i = 0; i < aSlots.size(); ++i) {
        // A slot the converter thread passed over without reading it holds no event.
        if (!aSlots[i].GetValid())
            continue;
        r.aEvents.push_back(aSlots[i]);
        // The position comes from the slot's place in the ring, not from the number of events
        // kept, so skipped slots leave it right. In a ring of 10 starting at 8, the slot with i =
        // 3 is position 1.
        r.aPositions.push_back(int32_t((size_t(nIdx) + i) % ARing.size()));
    }
    // The index moves past the skipped slots as well, so they are not looked at again on the next
    // call.
    r.nNextIdx = AReadIdx;
    return r;
}

int TCtrMonitor::NewEvents(const TCtrLink& ALink, int32_t AMaxRows, TDateTime ANow)
{
    const int16_t nIdx = m_nEvMonReadIdx;
    // The lambda only copies what is new out of the ring view. Logging and changes to the list
    // wait until TakeNewEvents has returned, which keeps the time spent on the controller's data
    // short.
    const TMonRingTake take = ALink.TakeNewEvents(
        [nIdx](const TCtrRingView& V) { return TakeFromRing(nIdx, V.nEvWrIdx, V.nEvFetchIdx, V.aRing); });
    return AddTaken(take, AMaxRows, ANow);
}

int TCtrMonitor::AddTaken(const TMonRingTake& ATake, int32_t AMaxRows, TDateTime ANow)
{
    if (ATake.fBadIdx)
        LogBadIndex(ATake.nBadIdx, size_t(ATake.nRingLen));
    // Stored before the test for an empty batch: a restart after a bad index brings no events, and
    // the same bad index would otherwise be met and logged on each call.
    m_nEvMonReadIdx = ATake.nNextIdx;
    const int n = int(ATake.aEvents.size());
    if (n == 0)
        return 0;
    // Counted in signed 64 bits because the result is negative while there is room. With 95
    // entries, 10 new ones and a maximum of 100, 5 are dropped; with 200 new ones the limit is the
    // 95 old entries, so the whole batch stays.
    const int64_t nDrop = std::min<int64_t>(int64_t(m_aEvents.size()) + n - AMaxRows, int64_t(m_aEvents.size()));
    if (nDrop > 0)
        m_aEvents.erase(m_aEvents.begin(), m_aEvents.begin() + nDrop);
    for (int i = 0; i < n; ++i)
        m_aEvents.push_back(
            std::make_unique<TMonCtrEvent>(ANow, ATake.aPositions[size_t(i)], ATake.aEvents[size_t(i)]));
    // The new entries are the last n of the list, which is what the ACount of DoEventActions and
    // PVAutoOpenWanted refers to.
    return n;
}

int TCtrMonitor::ConnectChanged(TConnectionStatus AStatus, bool AAfterError, bool AMonitorOn, TDateTime ANow)
{
    // Other statuses are not stored, so passing through one of them and coming back to the same
    // connected or disconnected status adds no entry.
    if ((AStatus != TConnectionStatus::csConnected && AStatus != TConnectionStatus::csDisconnected) ||
        AStatus == m_nConnectStatus)
        return 0;
    // Stored before the tests that may suppress the entry, so a change that came without an error,
    // or with the monitor off, is not reported later as new.
    m_nConnectStatus = AStatus;
    if (!AAfterError || !AMonitorOn)
        return 0;
    const TAppEventType t = AStatus == TConnectionStatus::csDisconnected ? TAppEventType::aeCtrConnectLost
                                                                         : TAppEventType::aeCtrConnectRest;
    // Nothing is dropped here, so the list can exceed the maximum by such entries until the next
    // batch or Trim.
    m_aEvents.push_back(std::make_unique<TMonEvent>(t, ANow));
    return 1;
}

void TCtrMonitor::Trim(int32_t AMaxRows)
{
    // A negative maximum counts as 0 and empties the list.
    const int64_t nDrop = int64_t(m_aEvents.size()) - std::max(AMaxRows, 0);
    if (nDrop > 0)
        m_aEvents.erase(m_aEvents.begin(), m_aEvents.begin() + nDrop);
}

void DoEventActions(const TMonEventList& AEntries, int ACount, TCtrInfo* ACtrI, TTaskScheduler& AScheduler)
{
    // The entries are visited in place, by reference, so nothing the scheduler calls may remove
    // entries from this list during the loop.
    ForNewMonEntries(AEntries, ACount, [&](const TMonEvent& r) {
        if (const TMonCtrEvent* p = AsCtrEvent(r)) {
            if (CtrEventFilterPasses(p->m_rInfo.m_nEvType))
                AScheduler.OnCtrEvent(ACtrI, p->m_rInfo, p->m_nEventPos);
        } else if (r.m_nAppEvent == TAppEventType::aeCtrConnectLost) {
            AScheduler.OnCtrConnectLost(ACtrI, r.m_dtTime);
        } else if (r.m_nAppEvent == TAppEventType::aeCtrConnectRest) {
            AScheduler.OnCtrConnectRestore(ACtrI, r.m_dtTime);
        }
    });
}

bool PVAutoOpenWanted(const TMonEventList& AEntries, int ACount, const TAppSettings& ASettings)
{
    if (!ASettings.m_fPVAutoShow)
        return false;
    const TPVPanelSettings& rPanel = ASettings.m_aPVPanels[0];
    // With the event filter switched off the filter condition holds from the start, and only the
    // panel condition is left to meet.
    bool fFilter = !ASettings.m_fCtrEventFilter;
    bool fPanel = false;
    ForNewMonEntries(AEntries, ACount, [&](const TMonEvent& r) {
        const TMonCtrEvent* p = AsCtrEvent(r);
        if (p == nullptr)
            return;
        const uint64_t nBit = CtrEventTypeToBit(p->m_rInfo.m_nEvType);
        fFilter = fFilter || (ASettings.m_nCtrEventMask & nBit) != 0;
        const int nDirect = int(p->m_rInfo.GetDirect());
        // An event without a direction matches any panel, and a panel with an empty direction mask
        // takes every direction. Otherwise direction 1 is bit 0 and direction 2 is bit 1, so a
        // mask of 1 refuses direction 2.
        const bool fDirect =
            nDirect == 0 || rPanel.m_nDirectMask == 0 || (rPanel.m_nDirectMask & (1u << (nDirect - 1))) != 0;
        fPanel = fPanel || ((rPanel.m_nEventMask & nBit) != 0 && fDirect);
    });
    // The two conditions are gathered separately over the batch and may be met by two different
    // events.
    return fFilter && fPanel;
}

void PrepareTaskFromEntries(const std::vector<const TMonEvent*>& ARows, TCtrInfo* ACtrI, TTaskTriggerList& VTriggers,
                            TTaskActionList& VActions)
{
    using TSel = TCtrTaskTrigger::TCtrSelType;
    using T = TCtrEventTaskTrigger;
    if (ARows.empty())
        return;
    T* pEvTrigger = nullptr;
    bool fLost = false;
    bool fRestored = false;
    // Sets or clears condition bits and leaves the others; the cast is needed because the bit
    // operations yield int. Conditions 5 with bit 4 off become 1.
    const auto setCond = [](T& ATrigger, uint8_t ABit, bool AOn) {
        ATrigger.m_nConditions = uint8_t(AOn ? ATrigger.m_nConditions | ABit : ATrigger.m_nConditions & ~ABit);
    };
    for (const TMonEvent* pEntry : ARows) {
        if (const TMonCtrEvent* p = AsCtrEvent(*pEntry)) {
            // The trigger is made at the first controller event and then shared by all later ones.
            // The list owns it after Insert, so the pointer Insert returns is used from there on.
            if (pEvTrigger == nullptr) {
                auto pNew = std::make_unique<T>();
                pNew->m_nType = TTaskTriggerType::tttCtrEvent;
                pNew->SetSelection(TSel::cstCtr, nullptr, ACtrI);
                pNew->m_nDirectMask = 0;
                pNew->m_nConditions = 0;
                pEvTrigger = static_cast<T*>(VTriggers.Insert(-1, std::move(pNew)));
            }
            const TCtrEvent& e = p->m_rInfo;
            pEvTrigger->m_nEvents |= CtrEventTypeToBit(e.m_nEvType);
            if (HasPassageDirection(e.GetDirect()))
                pEvTrigger->m_nDirectMask |= uint8_t(1u << (int(e.GetDirect()) - 1));
            const TKeyNum& rNum = e.m_rKey.m_rKeyNum;
            // An event without a key number switches all three key conditions off but leaves the
            // values already filled in.
            if (rNum.GetLength() == 0) {
                setCond(*pEvTrigger, T::CondKeyNum | T::CondUsername | T::CondDescription, false);
                continue;
            }
            // The first row with a key number supplies the value, which is the newest since the
            // rows come newest first. A further row with a number finds it filled and turns the
            // condition off, so the trigger is not narrowed to one key among several events.
            const bool fTakeNum = pEvTrigger->m_rKeyNum.GetLength() == 0;
            if (fTakeNum)
                pEvTrigger->m_rKeyNum = rNum;
            setCond(*pEvTrigger, T::CondKeyNum, fTakeNum);
            TDKey* pKey =
                ACtrI != nullptr ? ACtrI->GetKeyByCellAndNum(e.m_nKeyBankN == 1 ? 1 : 0, e.m_nKeyIdx, rNum) : nullptr;
            const TEmployee* pHolder = pKey != nullptr ? ACtrI->GetEmployee(pKey) : nullptr;
            const bool fTakeName = pEvTrigger->m_sUsername.isEmpty() && pHolder != nullptr;
            if (fTakeName)
                pEvTrigger->m_sUsername = pHolder->GetFullName();
            setCond(*pEvTrigger, T::CondUsername, fTakeName);
            const TFacKey* pFacKey = pKey != nullptr ? ACtrI->GetFacKey(pKey) : nullptr;
            const bool fTakeDescr = pEvTrigger->m_sDescription.isEmpty() && pFacKey != nullptr;
            if (fTakeDescr)
                pEvTrigger->m_sDescription = pFacKey->Description();
            setCond(*pEvTrigger, T::CondDescription, fTakeDescr);
        } else if (pEntry->m_nAppEvent == TAppEventType::aeCtrConnectLost ||
                   pEntry->m_nAppEvent == TAppEventType::aeCtrConnectRest) {
            const bool fLostEntry = pEntry->m_nAppEvent == TAppEventType::aeCtrConnectLost;
            // Refers to the flag of this entry's kind, so setting it below makes further entries
            // of the same kind be skipped.
            bool& fDone = fLostEntry ? fLost : fRestored;
            if (fDone)
                continue;
            fDone = true;
            auto pNew = std::make_unique<TCtrTaskTrigger>();
            pNew->m_nType = fLostEntry ? TTaskTriggerType::tttCtrConnectLost : TTaskTriggerType::tttCtrConnectRestore;
            pNew->SetSelection(TSel::cstCtr, nullptr, ACtrI);
            VTriggers.Insert(-1, std::move(pNew));
        }
    }
    // No selected event had a direction, so bits 0 and 1 are both set instead of leaving an empty
    // mask.
    if (pEvTrigger != nullptr && pEvTrigger->m_nDirectMask == 0)
        pEvTrigger->m_nDirectMask = 3;
    auto pNotif = std::make_unique<TShowNotifTaskAction>();
    pNotif->m_nNotifType = TNotificationType::ntPopupWindow;
    pNotif->m_nIconType = TLogMsgType::lmInfo;
    // The names between percent signs are stored as they stand; nothing is filled in here.
    pNotif->m_sTitle = QStringLiteral("%Ctr%");
    pNotif->m_sText = QStringLiteral("%TriggerType.Name%");
    VActions.Insert(-1, std::move(pNotif));
}
