/*
 * Picks which event of a growing list a panel shows and steps to earlier or later events that pass
 * its filter. The position is kept as a distance from the newest entry, so NewEvents must be told
 * of each addition to keep it on the same event. Stepping and the menu lists share CollectMatches,
 * which builds on FindPrevEv and FindNextEv. The back and next flags are worked out by ShowEntry.
 */
#include "controller_pages/uPVPanel.h"

#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrEvLog.h"

// Copies the masks, so later changes of the settings do not reach an existing filter. APanIdx must
// be a valid panel index; it is not checked here.
TPVFilter TPVFilter::FromSettings(const TAppSettings& ASettings, int APanIdx)
{
    TPVFilter r;
    const TPVPanelSettings& rPanel = ASettings.m_aPVPanels[size_t(APanIdx)];
    r.nEventMask = rPanel.m_nEventMask;
    r.nDirectMask = rPanel.m_nDirectMask;
    r.fGlobalFilter = ASettings.m_fCtrEventFilter;
    r.nGlobalMask = ASettings.m_nCtrEventMask;
    return r;
}

bool TPVFilter::Matches(const TMonEvent& AEntry) const
{
    const TMonCtrEvent* p = AsCtrEvent(AEntry);
    if (p == nullptr)
        return false;
    const uint64_t nBit = CtrEventTypeToBit(p->m_rInfo.m_nEvType);
    // The panel's mask must contain the event type, and so must the program-wide mask when that
    // filter is switched on.
    if ((nEventMask & nBit) == 0 || (fGlobalFilter && (nGlobalMask & nBit) == 0))
        return false;
    const int nDirect = int(p->m_rInfo.GetDirect());
    // Direction n is tested against bit n - 1, so direction 2 needs mask bit 0x2. Events without a
    // direction pass, and an empty mask lets every direction through.
    return nDirect == 0 || nDirectMask == 0 || (nDirectMask & (1u << (nDirect - 1))) != 0;
}

// Searches towards older entries, including AEvStart itself. -1 stands for the newest entry, so a
// caller stepping down from index 0 must not pass 0 - 1; other negative starts find nothing.
int FindPrevEv(const TMonEventList& AEntries, const TPVFilter& AFilter, int AEvStart)
{
    const int nCount = int(AEntries.size());
    if (AEvStart == -1)
        AEvStart = nCount - 1;
    for (int i = std::min(AEvStart, nCount - 1); i >= 0; --i)
        if (AFilter.Matches(*AEntries[size_t(i)]))
            return i;
    return -1;
}

int FindNextEv(const TMonEventList& AEntries, const TPVFilter& AFilter, int AEvStart)
{
    const int nCount = int(AEntries.size());
    for (int i = std::max(AEvStart, 0); i < nCount; ++i)
        if (AFilter.Matches(*AEntries[size_t(i)]))
            return i;
    return -1;
}

// With 10 entries and an offset of 3 this is 10 - 3 - 1 = 6. An offset equal to the size, which
// NewEvents uses as its cap, also gives -1.
int TPVPanel::ShownIndex(const TMonEventList& AEntries) const
{
    return m_nEvOffset == -1 ? -1 : int(AEntries.size()) - m_nEvOffset - 1;
}

// AIdx must be a valid index. Both flags are computed from the list as it is now.
void TPVPanel::ShowEntry(const TMonEventList& AEntries, const TPVFilter& AFilter, int AIdx)
{
    m_nEvOffset = int32_t(AEntries.size()) - AIdx - 1;
    const TMonCtrEvent* p = AsCtrEvent(*AEntries[size_t(AIdx)]);
    if (p != nullptr)
        m_rEvent = p->m_rInfo;
    else
        m_rEvent = TCtrEvent();
    // The test for AIdx > 0 keeps -1 from reaching FindPrevEv, which would search from the newest
    // entry.
    m_fBackEnabled = AIdx > 0 && FindPrevEv(AEntries, AFilter, AIdx - 1) != -1;
    m_fNextEnabled = FindNextEv(AEntries, AFilter, AIdx + 1) != -1;
}

void TPVPanel::ShowNothing()
{
    m_nEvOffset = -1;
    m_rEvent = TCtrEvent();
    m_fBackEnabled = false;
    m_fNextEnabled = false;
}

void TPVPanel::ShowNewest(const TMonEventList& AEntries, const TPVFilter& AFilter)
{
    if (!ShowNewestIfAny(AEntries, AFilter))
        ShowNothing();
}

// Leaves the shown event and the flags untouched when nothing matches; ShowNewest clears them in
// that case.
bool TPVPanel::ShowNewestIfAny(const TMonEventList& AEntries, const TPVFilter& AFilter)
{
    const int i = FindPrevEv(AEntries, AFilter, -1);
    if (i == -1)
        return false;
    ShowEntry(AEntries, AFilter, i);
    return true;
}

int TPVPanel::BackStart(const TMonEventList& AEntries) const
{
    // Nothing shown: from the newest entry; an entry that dropped off the front: nothing earlier.
    if (m_nEvOffset == -1)
        return -1;
    // This is the index just before the shown one: 10 entries and an offset of 3 show index 6 and
    // start at 5. For index 0 the result is -1, so -2 is returned to keep it apart from "start at
    // the newest".
    const int n = int(AEntries.size()) - m_nEvOffset - 2;
    return n < 0 ? -2 : n;
}

int TPVPanel::NextStart(const TMonEventList& AEntries) const
{
    // The index after the shown one, 10 - 3 = 7 in the same example; it may equal the size, and
    // then FindNextEv finds nothing.
    return m_nEvOffset == -1 ? 0 : int(AEntries.size()) - m_nEvOffset;
}


// Returns indexes in stepping order, nearest first, and at most ALimit of them; a limit of 0 or
// less gives an empty list.
std::vector<int> TPVPanel::CollectMatches(const TMonEventList& AEntries, const TPVFilter& AFilter, bool AForward,
                                          int ALimit) const
{
    std::vector<int> a;
    if (AEntries.empty())
        return a;
    int i = AForward ? NextStart(AEntries) : BackStart(AEntries);
    if (i == -2)
        return a;
    while (int(a.size()) < ALimit) {
        i = AForward ? FindNextEv(AEntries, AFilter, i) : FindPrevEv(AEntries, AFilter, i);
        if (i < 0)
            break;
        a.push_back(i);
        // Down from the entry before this one: 0 is the oldest, and -1 would mean the newest again.
        if (!AForward && i == 0)
            break;
        i += AForward ? 1 : -1;
    }
    return a;
}

std::vector<int> TPVPanel::PrevMatches(const TMonEventList& AEntries, const TPVFilter& AFilter) const
{
    return CollectMatches(AEntries, AFilter, false, MaxMenuItems);
}

std::vector<int> TPVPanel::NextMatches(const TMonEventList& AEntries, const TPVFilter& AFilter) const
{
    return CollectMatches(AEntries, AFilter, true, MaxMenuItems);
}

// Moves only if all ASteps matches exist. With earlier matches at 5, 4 and 1, three steps back
// show index 1, while four return false and change nothing.
bool TPVPanel::Go(const TMonEventList& AEntries, const TPVFilter& AFilter, bool AForward, int ASteps)
{
    const std::vector<int> a = CollectMatches(AEntries, AFilter, AForward, ASteps);
    if (ASteps < 1 || int(a.size()) < ASteps)
        return false;
    ShowEntry(AEntries, AFilter, a.back());
    return true;
}

// Call it after the entries were added, with ACount as the number added at the end.
bool TPVPanel::NewEvents(const TMonEventList& AEntries, const TPVFilter& AFilter, int ACount)
{
    if (ACount <= 0)
        return false;
    const int nCount = int(AEntries.size());
    if (m_nEvOffset != -1)
        m_nEvOffset = std::min(m_nEvOffset + ACount, int32_t(nCount));
    // A later match already existed, so an older event is being viewed and the panel stays on it.
    // Otherwise it moves to the newest match among the added entries.
    if (m_fNextEnabled)
        return false;
    for (int i = nCount - 1; i >= std::max(nCount - ACount, 0); --i)
        if (AFilter.Matches(*AEntries[size_t(i)])) {
            ShowEntry(AEntries, AFilter, i);
            return true;
        }
    return false;
}
