#pragma once

// One panel of the photo-verification window without its widgets: the filter it shows monitor
// entries by (event kinds, directions, and the settings' global event filter), the entry it shows
// (by its distance from the newest entry, so that it stays put while new entries are appended), a
// copy of that entry's event, and the rules of stepping back and forth through the matching entries
// and of taking new ones. Entry indexes count from the oldest entry (0). Main thread only.

#include "foundation/uCtrTypes.h"
#include "model/uMonEvents.h"

#include <cstdint>
#include <vector>

class TAppSettings;

// What a panel lets through.
struct TPVFilter
{
    uint64_t nEventMask = 0;  // by the event type's mask bit (CtrEventTypeToBit)
    uint32_t nDirectMask = 0; // bit 0 entry, bit 1 exit; 0 lets every direction through
    bool fGlobalFilter = false;
    uint64_t nGlobalMask = ~uint64_t(0);

    // Panel APanIdx of the settings with the settings' global event filter.
    static TPVFilter FromSettings(const TAppSettings& ASettings, int APanIdx);
    // Only controller events match: of a kind in the panel's mask (and the global mask while that
    // filter is on), without a direction or in one the panel lets through.
    bool Matches(const TMonEvent& AEntry) const;
};

// The first match from AEvStart down to the oldest entry (-1: from the newest); -1 when none.
int FindPrevEv(const TMonEventList& AEntries, const TPVFilter& AFilter, int AEvStart);
// The first match from AEvStart up to the newest entry; -1 when none or AEvStart lies beyond the newest.
int FindNextEv(const TMonEventList& AEntries, const TPVFilter& AFilter, int AEvStart);

class TPVPanel
{
public:
    // The most matches a drop-down of Back or Next lists.
    static constexpr int MaxMenuItems = 50;

    int32_t EvOffset() const { return m_nEvOffset; }
    bool HasEvent() const { return m_nEvOffset != -1; }
    const TCtrEvent& Event() const { return m_rEvent; }
    bool BackEnabled() const { return m_fBackEnabled; }
    bool NextEnabled() const { return m_fNextEnabled; }
    // The index of the entry shown (-1 when none); an entry that dropped off the front gives -1 too.
    int ShownIndex(const TMonEventList& AEntries) const;

    // Shows entry AIdx: its offset and a copy of its event, Back and Next by the matches around it.
    void ShowEntry(const TMonEventList& AEntries, const TPVFilter& AFilter, int AIdx);
    // Nothing shown, both buttons off.
    void ShowNothing();
    // The newest match, or nothing when none (after a change of the settings).
    void ShowNewest(const TMonEventList& AEntries, const TPVFilter& AFilter);
    // Shows the newest match when there is one; without one the panel keeps what it shows.
    bool ShowNewestIfAny(const TMonEventList& AEntries, const TPVFilter& AFilter);

    // Where Back and Next start their search: before and after the entry shown (the newest and the
    // oldest entry when nothing is shown).
    int BackStart(const TMonEventList& AEntries) const;
    int NextStart(const TMonEventList& AEntries) const;
    // Back and Next: the nearest earlier or later match is shown; false, nothing changed, without one.
    bool Back(const TMonEventList& AEntries, const TPVFilter& AFilter) { return Go(AEntries, AFilter, false, 1); }
    bool Next(const TMonEventList& AEntries, const TPVFilter& AFilter) { return Go(AEntries, AFilter, true, 1); }
    // The drop-downs: the indexes of up to MaxMenuItems earlier or later matches, the nearest first.
    std::vector<int> PrevMatches(const TMonEventList& AEntries, const TPVFilter& AFilter) const;
    std::vector<int> NextMatches(const TMonEventList& AEntries, const TPVFilter& AFilter) const;
    // Item n (from 1) of a drop-down: walks n matches back or forth and shows the one reached; false,
    // nothing changed, when fewer are found.
    bool GoBack(const TMonEventList& AEntries, const TPVFilter& AFilter, int ASteps)
    {
        return Go(AEntries, AFilter, false, ASteps);
    }
    bool GoNext(const TMonEventList& AEntries, const TPVFilter& AFilter, int ASteps)
    {
        return Go(AEntries, AFilter, true, ASteps);
    }

    // After ACount entries were appended (the oldest may have been dropped before): the entry shown
    // keeps its place; a panel on the newest match (Next off) takes the newest matching new entry.
    // True when the panel took one.
    bool NewEvents(const TMonEventList& AEntries, const TPVFilter& AFilter, int ACount);

private:
    bool Go(const TMonEventList& AEntries, const TPVFilter& AFilter, bool AForward, int ASteps);
    std::vector<int> CollectMatches(const TMonEventList& AEntries, const TPVFilter& AFilter, bool AForward,
                                    int ALimit) const;

    int32_t m_nEvOffset = -1;
    TCtrEvent m_rEvent;
    bool m_fBackEnabled = false;
    bool m_fNextEnabled = false;
};
