// The link to one live controller: copies and changes of the controller object's state under its
// converter's lock.
#include "devices/uCtrLink.h"

#include "devices/uCtrData.h"
#include "devices/uDevDispatcher.h"

#include <algorithm>

// Copies in at most two pieces: from the start slot to the ring's end, then from slot 0. With 10
// slots, AFrom 8 and ACount 5, nFirst is 2, so slots 8 and 9 are copied first and slots 0, 1 and 2
// after them.
std::vector<TCtrEvent> CopyRingEvents(std::span<const TCtrEvent> ARing, int32_t AFrom, int32_t ACount)
{
    std::vector<TCtrEvent> a;
    // Signed on purpose: with an unsigned size the remainder of a negative AFrom would come out
    // wrong.
    const int64_t nSize = int64_t(ARing.size());
    if (nSize == 0 || ACount <= 0)
        return a;
    // The remainder keeps the sign of AFrom, so -3 in a ring of 10 gives -3 and the addition below
    // moves it to slot 7.
    int64_t nStart = AFrom % nSize;
    if (nStart < 0)
        nStart += nSize;
    const int64_t nCount = std::min<int64_t>(ACount, nSize);
    a.reserve(size_t(nCount));
    const int64_t nFirst = std::min(nCount, nSize - nStart);
    a.insert(a.end(), ARing.begin() + nStart, ARing.begin() + nStart + nFirst);
    // Adds nothing when the range does not reach the ring's end, since nFirst then equals nCount.
    a.insert(a.end(), ARing.begin(), ARing.begin() + (nCount - nFirst));
    return a;
}

TCtrLink::TCtrLink(const TCtrHandle* AHandle) : m_pCtr(AHandle != nullptr ? AHandle->m_pCtr : nullptr) {}

// A null handle is never served, not even by an empty link.
bool TCtrLink::Serves(const TCtrHandle* AHandle) const
{
    return AHandle != nullptr && AHandle->m_pCtr == m_pCtr;
}

// Needs a controller: m_pCtr is not checked here, so each caller tests it first. The lock belongs
// to the converter, not to the single controller, so it should be held only briefly.
TCriticalSection& TCtrLink::CvtLock() const
{
    return m_pCtr->m_pCvt->m_oCS;
}

// Fills the whole copy under one hold of the lock, so indexes, flags and states belong to the same
// moment. A new field of TCtrStatus has to be copied here as well, or it keeps its default.
TCtrStatus TCtrLink::Status() const
{
    TCtrStatus r;
    if (m_pCtr == nullptr)
        return r;
    const TController& c = *m_pCtr;
    TCSLock oLock(CvtLock());
    r.fEnabled = c.m_fEnabled;
    r.nCtrId = c.m_nCtrId;
    r.nAddress = c.m_nAddress;
    r.nCtrFlags = c.m_nCtrFlags;
    r.nFwVersion = c.m_nFwVersion;
    r.dtFwBuild = c.m_dtFwBuild;
    r.nBankSize = c.m_nBankSize;
    r.nPassPoint = c.m_nPassPoint;
    r.nCtrMode = c.m_nCtrMode;
    r.fInfoLinesInit = c.m_nInfoLines == 0 || !c.m_sInfoLines.isEmpty();
    r.sInfoLines = c.m_sInfoLines;
    r.nEvWrIdx = c.m_nEvWrIdx;
    r.nEvRdIdx = c.m_nEvRdIdx;
    // Two similar names meet here: m_nEvReadIdx is our fetch position, while m_nEvRdIdx above is
    // the controller's own read pointer.
    r.nEvFetchIdx = c.m_nEvReadIdx;
    r.nRingLen = int32_t(c.m_aEvents.size());
    r.rLastKeyNum = c.m_rLastKeyNum;
    r.rClock = c.m_rClock;
    r.fClockStopped = c.m_fClockStopped;
    r.nClockDiff = c.m_nClockDiff;
    r.fOldEmergOpen = c.m_fOldEmergOpen;
    r.fLockDoor = c.m_fLockDoor;
    r.fFireMode = c.m_fFireMode;
    r.fSecurityMode = c.m_fSecurityMode;
    r.fAlarmMode = c.m_fAlarmMode;
    r.nFireState = c.m_nFireState;
    r.nSecurityState = c.m_nSecurityState;
    r.nEcState = c.m_nEcState;
    r.dtEcStateTime = c.m_dtEcStateTime;
    r.aCvd19Cnts = c.m_aCvd19Cnts;
    r.nCtrState = c.m_nCtrState;
    r.n12V = c.m_n12V;
    r.nCR2032 = c.m_nCR2032;
    r.nTemperature = c.m_nTemperature;
    return r;
}

bool TCtrLink::Enabled() const
{
    if (m_pCtr == nullptr)
        return false;
    TCSLock oLock(CvtLock());
    return m_pCtr->m_fEnabled;
}

// Enabled also covers the null case, so the second call is reached only with a controller. The
// lock is released between the two, so they are not one snapshot.
bool TCtrLink::Connected() const
{
    return Enabled() && m_pCtr->GetConnected();
}

bool TCtrLink::CvtEnabled() const
{
    return m_pCtr != nullptr && m_pCtr->m_pCvt->Enabled();
}

bool TCtrLink::CvtAdvancedMode() const
{
    return m_pCtr != nullptr && m_pCtr->m_pCvt->AdvancedMode();
}

TConnectionStatus TCtrLink::ConnectionStatus(bool* VAfterError) const
{
    if (m_pCtr == nullptr) {
        // The flag is written here too, so a caller may pass an uninitialized variable.
        if (VAfterError != nullptr)
            *VAfterError = false;
        return TConnectionStatus::csDisconnected;
    }
    return m_pCtr->GetConnectionStatus(VAfterError);
}

int32_t TCtrLink::UnreadEventCount() const
{
    return m_pCtr != nullptr ? m_pCtr->GetEventCount() : -1;
}

// An empty link has an empty flag set, so the answer is then false.
bool TCtrLink::Has(TCtrFlag AFlag) const
{
    return Flags().Contains(AFlag);
}

// An empty link reports one door, not zero.
int32_t TCtrLink::IOCount() const
{
    return m_pCtr != nullptr ? m_pCtr->GetIOCount() : 1;
}

TCtrFlags TCtrLink::Flags() const
{
    if (m_pCtr == nullptr)
        return {};
    TCSLock oLock(CvtLock());
    return m_pCtr->m_nCtrFlags;
}

// The events and both pointers are taken under one lock hold; fetching them separately could pair
// old events with newer pointers.
TCtrRingCopy TCtrLink::CopyEvents(int32_t AFrom, int32_t ACount) const
{
    TCtrRingCopy r;
    if (m_pCtr == nullptr)
        return r;
    const TController& c = *m_pCtr;
    TCSLock oLock(CvtLock());
    r.nRingLen = int32_t(c.m_aEvents.size());
    // The check avoids a remainder by zero while the ring has no slots.
    r.nStart = r.nRingLen == 0 ? 0 : AFrom % r.nRingLen;
    r.aEvents = CopyRingEvents(c.m_aEvents, AFrom, ACount);
    r.nEvWrIdx = c.m_nEvWrIdx;
    r.nEvRdIdx = c.m_nEvRdIdx;
    return r;
}

// Takes no lock and makes no null check; TakeNewEvents does both before calling it. The span
// points into the live ring, so it must not outlive that lock.
TCtrRingView TCtrLink::RingView() const
{
    const TController& c = *m_pCtr;
    return TCtrRingView{c.m_aEvents, c.m_nEvWrIdx, c.m_nEvReadIdx};
}

// If the write pointer is itself unknown, the fetch pointer stays -1. Unlike SetFetchFor and
// SetFetchIdxIfUnset, this does not wake the thread.
int16_t TCtrLink::StartFetchAtWriteIdx()
{
    if (m_pCtr == nullptr)
        return -1;
    TController& c = *m_pCtr;
    TCSLock oLock(CvtLock());
    if (c.m_nEvReadIdx == -1)
        c.m_nEvReadIdx = c.m_nEvWrIdx;
    return c.m_nEvWrIdx;
}

void TCtrLink::SetFetchFor(bool ALogOn, bool AMonitorOn, int32_t ALogPos)
{
    if (m_pCtr == nullptr)
        return;
    TController& c = *m_pCtr;
    {
        TCSLock oLock(CvtLock());
        // The order of the cases matters: the log's position overrides a fetch pointer that is
        // already set, while the monitor alone only fills in a missing one. ALogPos is narrowed to
        // 16 bits, so it must fit in them.
        if (!AMonitorOn && !ALogOn)
            c.m_nEvReadIdx = -1;
        else if (ALogOn)
            c.m_nEvReadIdx = int16_t(ALogPos);
        else if (c.m_nEvReadIdx == -1 && c.m_nEvWrIdx != -1)
            c.m_nEvReadIdx = c.m_nEvWrIdx;
    }
    // Called after the lock's block has ended, and also when the pointer did not change.
    m_pCtr->m_pCvt->UpdateThread();
}

void TCtrLink::SwitchOn()
{
    if (m_pCtr == nullptr)
        return;
    m_pCtr->m_pCvt->SetEnabled(true);
    m_pCtr->SetEnabled(true);
}

// Leaves the converter as it is, although SwitchOn switches on both.
void TCtrLink::SwitchOff()
{
    if (m_pCtr != nullptr)
        m_pCtr->SetEnabled(false);
}

// Carries the null check for the request methods below, which do nothing on an empty link. It
// takes no lock, so an action that touches shared state must rely on the controller method it
// calls.
template <class F> void TCtrLink::WithCtr(F&& AAction) const
{
    if (m_pCtr != nullptr)
        AAction(*m_pCtr);
}

void TCtrLink::RequestInfoLines()
{
    WithCtr([](TController& C) { C.StartReadCtrInfoLines(); });
}

void TCtrLink::RequestCvd19Counts()
{
    WithCtr([](TController& C) { C.StartReadCntCvd19(); });
}

void TCtrLink::RequestOpenDoor(bool AExit)
{
    WithCtr([AExit](TController& C) { C.StartOpenDoor(AExit); });
}

void TCtrLink::RequestFireMode(bool AOn)
{
    WithCtr([AOn](TController& C) { C.StartSetFireMode(AOn); });
}

void TCtrLink::RequestSecurityMode(bool AOn)
{
    WithCtr([AOn](TController& C) { C.StartSetSecurityMode(AOn); });
}

void TCtrLink::RequestAlarmMode(bool AOn)
{
    WithCtr([AOn](TController& C) { C.StartSetAlarmMode(AOn); });
}

void TCtrLink::RequestEcPower(bool AOn)
{
    WithCtr([AOn](TController& C) { C.StartSetEcPower(AOn); });
}

void TCtrLink::SetFetchIdxIfUnset(int16_t AIdx)
{
    if (m_pCtr == nullptr)
        return;
    TController& c = *m_pCtr;
    {
        TCSLock oLock(CvtLock());
        // Test and assignment share one lock hold, so no other holder can set the pointer in
        // between. Returning here also skips the wake-up.
        if (c.m_nEvReadIdx != -1)
            return;
        c.m_nEvReadIdx = AIdx;
    }
    m_pCtr->m_pCvt->UpdateThread();
}

// All four options change under one lock hold, so a reader that takes the same lock cannot see a
// mixture of old and new.
void TCtrLink::SetOptions(const TCtrLiveOptions& AOptions)
{
    if (m_pCtr == nullptr)
        return;
    TController& c = *m_pCtr;
    TCSLock oLock(CvtLock());
    c.m_fAutoSyncClock = AOptions.fAutoSyncClock;
    c.m_fOneReader = AOptions.fOneReader;
    c.m_fInvertReaders = AOptions.fInvertReaders;
    c.m_fQuickEventPolling = AOptions.fQuickEventPolling;
}

// The TCtrData is a temporary working on the controller for this one call, and the items are
// returned by value. An empty link gives an empty set.
TCtrParamItems TCtrLink::ParamItems(uint32_t AGroups) const
{
    return m_pCtr != nullptr ? TCtrData(*m_pCtr).ParamItems(AGroups) : TCtrParamItems();
}

// An empty link answers S_OK, so that result alone does not prove there is a controller.
HRESULT TCtrLink::GroupRefusal(TCtrParamKind AKind) const
{
    return m_pCtr != nullptr ? TCtrData(*m_pCtr).GroupRefusal(AKind) : S_OK;
}
