// The rules of a photo-verification panel without widgets: which monitor entries its filter lets
// through (event kinds, directions, the settings' global filter, connection entries), the search
// back and forth across the list's ends, stepping with Back and Next and their drop-downs of at most
// 50 entries, and how a panel takes a batch of new entries (following the newest match, or keeping
// the entry the user went back to).

#include "controller_pages/uPVPanel.h"

#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrEvLog.h"

#include <gtest/gtest.h>

namespace {

using T = TCtrEventType;
using D = TPassageDirection;

// Makes a controller entry for the monitor. The mark goes into the first raw byte, where Mark()
// reads it back, so a test can tell entries apart by position. It is cut to eight bits, so marks
// are distinct only up to 255.
std::unique_ptr<TMonEvent> Entry(T AType, D ADirect = D::pdIn, int AMark = 0)
{
    TCtrEvent e;
    e.m_nEvType = AType;
    e.SetDirect(ADirect);
    e.m_aRaw[0] = uint8_t(AMark);
    return std::make_unique<TMonCtrEvent>(45000.0, AMark, e);
}

// Lets through key openings alone, by default in both directions (mask 3 is bits 1 and 2). The
// global filter's fields keep their defaults; tests that need them set them afterwards.
TPVFilter KeyOpenFilter(uint32_t ADirectMask = 3)
{
    TPVFilter f;
    f.nEventMask = CtrEventTypeToBit(T::ceKeyOpen);
    f.nDirectMask = ADirectMask;
    return f;
}

// Entries from a pattern: 'k' a key opening (marked by its index), '.' a passage, 'c' a lost connection.
TMonEventList Entries(const std::string& APattern)
{
    TMonEventList a;
    for (size_t i = 0; i < APattern.size(); ++i) {
        // The index in the pattern is the index in the list, so expected positions can be read off
        // the string. Characters other than 'k' and 'c' become passages.
        if (APattern[i] == 'k')
            a.push_back(Entry(T::ceKeyOpen, D::pdIn, int(i)));
        else if (APattern[i] == 'c')
            a.push_back(std::make_unique<TMonEvent>(TAppEventType::aeCtrConnectLost, 45000.0));
        else
            a.push_back(Entry(T::cePassage, D::pdIn, int(i)));
    }
    return a;
}

// Adds entries at the end as the monitor would, with marks that go on from the list's length. The
// pattern may hold only 'k' and '.': a 'c' makes a plain TMonEvent, for which the cast below would
// be invalid.
void Append(TMonEventList& AList, const std::string& APattern)
{
    const size_t nBase = AList.size();
    TMonEventList a = Entries(APattern);
    for (size_t i = 0; i < a.size(); ++i) {
        // Entries() numbers from 0 on each call, so the mark is set again: the third entry added
        // to a list of three gets 3 + 2 = 5.
        static_cast<TMonCtrEvent*>(a[i].get())->m_rInfo.m_aRaw[0] = uint8_t(nBase + i);
        AList.push_back(std::move(a[i]));
    }
}

// Reads the panel's own copy of the event, not the list, so it checks what is on show. Meaningful
// only while the panel has an event.
int Mark(const TPVPanel& APanel)
{
    return APanel.Event().m_aRaw[0];
}

TEST(PVFilter, KindsDirectionsAndTheGlobalFilter)
{
    struct Case
    {
        const char* name;
        T type;
        D direct;
        uint32_t directMask;
        bool global;
        uint64_t globalMask;
        bool match;
    };
    const uint64_t all = ~uint64_t(0);
    const uint64_t noKeyOpen = all & ~CtrEventTypeToBit(T::ceKeyOpen);
    // An entry must pass the panel's kinds, then its directions, then the global filter if that is
    // on. An undefined direction passes an entry panel, and a direction mask of 0 acts like 3.
    const Case cases[] = {
        {"key opening at the entry, entry panel", T::ceKeyOpen, D::pdIn, 1, false, all, true},
        {"key opening at the exit, entry panel", T::ceKeyOpen, D::pdOut, 1, false, all, false},
        {"no direction matches an entry panel", T::ceKeyOpen, D::pdUndef, 1, false, all, true},
        {"exit panel takes the exit", T::ceKeyOpen, D::pdOut, 2, false, all, true},
        {"exit panel skips the entry", T::ceKeyOpen, D::pdIn, 2, false, all, false},
        {"a direction mask of 0 takes both", T::ceKeyOpen, D::pdOut, 0, false, all, true},
        {"a kind outside the panel's mask", T::cePassage, D::pdIn, 3, false, all, false},
        {"global filter on without the kind", T::ceKeyOpen, D::pdIn, 3, true, noKeyOpen, false},
        {"global filter off: its mask is not asked", T::ceKeyOpen, D::pdIn, 3, false, noKeyOpen, true},
        {"global filter on with the kind", T::ceKeyOpen, D::pdIn, 3, true, all, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPVFilter f = KeyOpenFilter(c.directMask);
        f.fGlobalFilter = c.global;
        f.nGlobalMask = c.globalMask;
        EXPECT_EQ(f.Matches(*Entry(c.type, c.direct)), c.match);
    }
    EXPECT_FALSE(KeyOpenFilter().Matches(TMonEvent(TAppEventType::aeCtrConnectLost, 45000.0)))
        << "only controller events match";
}

TEST(PVFilter, FromTheSettingsPanelAndGlobalFilter)
{
    TAppSettings s(true);
    // Panel 0 takes key openings at the exit. The event checked last fits both, so its refusal can
    // come only from the global mask, which has passages alone.
    s.m_aPVPanels[0] = TPVPanelSettings{CtrEventTypeToBit(T::ceKeyOpen), 2};
    s.m_fCtrEventFilter = true;
    s.m_nCtrEventMask = CtrEventTypeToBit(T::cePassage);
    const TPVFilter f = TPVFilter::FromSettings(s, 0);
    EXPECT_EQ(f.nEventMask, CtrEventTypeToBit(T::ceKeyOpen));
    EXPECT_EQ(f.nDirectMask, 2u);
    EXPECT_TRUE(f.fGlobalFilter);
    EXPECT_FALSE(f.Matches(*Entry(T::ceKeyOpen, D::pdOut))) << "the global filter lacks the kind";
}

TEST(PVFind, BackAndForthAcrossTheEnds)
{
    // The matches stand at 0, 3 and 7, the connection entry at 5, and the last index is 8.
    const TMonEventList a = Entries("k..k.c.k.");
    const TPVFilter f = KeyOpenFilter();
    struct Case
    {
        bool prev;
        int start;
        int found;
    };
    // The start itself is examined, so 7 finds 7. Backwards, -1 means from the end and a start
    // past the end (20) is treated the same, but -2 finds nothing. Forwards, a start after the
    // last match finds nothing and does not wrap round.
    const Case cases[] = {
        {true, -1, 7},  {true, 8, 7},  {true, 7, 7},   {true, 6, 3},  {true, 2, 0},
        {true, 0, 0},   {true, 20, 7}, {true, -2, -1}, {false, 0, 0}, {false, 1, 3},
        {false, 4, 7},  {false, 8, -1}, {false, 9, -1}, {false, 40, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.prev ? "prev from " : "next from ") << c.start);
        EXPECT_EQ(c.prev ? FindPrevEv(a, f, c.start) : FindNextEv(a, f, c.start), c.found);
    }
    EXPECT_EQ(FindPrevEv(TMonEventList(), f, -1), -1) << "an empty monitor";
    EXPECT_EQ(FindPrevEv(Entries("..c."), f, -1), -1) << "no match at all";
}

TEST(PVPanel, StepsBackAndNextThroughTheMatches)
{
    const TMonEventList a = Entries("k..k.c.k.");
    const TPVFilter f = KeyOpenFilter();
    TPVPanel p;
    EXPECT_FALSE(p.HasEvent());
    EXPECT_TRUE(p.ShowNewestIfAny(a, f));
    EXPECT_EQ(Mark(p), 7);
    // The offset counts the entries after the shown one, matching or not: nine entries with 7 on
    // show leave one, index 8.
    EXPECT_EQ(p.EvOffset(), 1);
    EXPECT_TRUE(p.BackEnabled());
    // Off although a passage follows at index 8: the newest match is on show.
    EXPECT_FALSE(p.NextEnabled());
    EXPECT_FALSE(p.Next(a, f)) << "nothing later";
    ASSERT_TRUE(p.Back(a, f));
    EXPECT_EQ(Mark(p), 3);
    EXPECT_TRUE(p.BackEnabled());
    EXPECT_TRUE(p.NextEnabled());
    ASSERT_TRUE(p.Back(a, f));
    EXPECT_EQ(Mark(p), 0);
    EXPECT_FALSE(p.BackEnabled()) << "the oldest entry";
    // A failed step has to leave the panel as it was, which the mark after it confirms.
    EXPECT_FALSE(p.Back(a, f));
    EXPECT_EQ(Mark(p), 0) << "Back without an earlier match changes nothing";
    ASSERT_TRUE(p.Next(a, f));
    EXPECT_EQ(Mark(p), 3);

    TPVPanel q;
    EXPECT_TRUE(q.Next(a, f)) << "with nothing shown Next starts at the oldest entry";
    EXPECT_EQ(Mark(q), 0);
    TPVPanel r;
    EXPECT_TRUE(r.Back(a, f)) << "with nothing shown Back starts at the newest entry";
    EXPECT_EQ(Mark(r), 7);

    // Without a match the panel stays empty, and -1 stands for "no offset", as 0 would mean the
    // last entry is on show.
    TPVPanel none;
    none.ShowNewest(Entries("..."), f);
    EXPECT_FALSE(none.HasEvent());
    EXPECT_EQ(none.EvOffset(), -1);
}

TEST(PVPanel, DropDownsListAtMostFiftyNearestFirst)
{
    TMonEventList a;
    // Gives 120 entries with the matches on even indexes 0 to 118, so one match back is always two
    // entries back.
    for (int i = 0; i < 60; ++i)
        Append(a, "k.");
    const TPVFilter f = KeyOpenFilter();
    TPVPanel p;
    p.ShowNewest(a, f); // entry 118
    const std::vector<int> prev = p.PrevMatches(a, f);
    // There are 59 earlier matches, so the list is cut by the limit and not by running out of
    // entries.
    ASSERT_EQ(prev.size(), size_t(TPVPanel::MaxMenuItems));
    EXPECT_EQ(prev.front(), 116) << "the nearest first";
    // The fiftieth match back from 118 is entry 18.
    EXPECT_EQ(prev.back(), 118 - 2 * 50);
    EXPECT_TRUE(p.NextMatches(a, f).empty());

    // Counts matches, not entries: three back from 118 are 116, 114 and 112.
    ASSERT_TRUE(p.GoBack(a, f, 3));
    EXPECT_EQ(p.ShownIndex(a), 112);
    // Before 112 stand the matches 0 to 110, which are 56. Asking for one more fails as a whole
    // instead of stopping at the oldest.
    EXPECT_FALSE(p.GoBack(a, f, 57)) << "fewer than 57 earlier matches";
    EXPECT_EQ(p.ShownIndex(a), 112);
    ASSERT_EQ(p.NextMatches(a, f), (std::vector<int>{114, 116, 118}));
    ASSERT_TRUE(p.GoNext(a, f, 2));
    EXPECT_EQ(p.ShownIndex(a), 116);

    TPVPanel first;
    first.ShowEntry(a, f, 0);
    EXPECT_TRUE(first.PrevMatches(a, f).empty()) << "nothing before the oldest entry";
    // From entry 0 there are 59 later matches, so the limit is tested in this direction too.
    EXPECT_EQ(first.NextMatches(a, f).size(), size_t(TPVPanel::MaxMenuItems));
}

TEST(PVPanel, NewBatchesFollowTheNewestMatch)
{
    const TPVFilter f = KeyOpenFilter();
    {
        SCOPED_TRACE("three new, the first and the third match");
        TMonEventList a = Entries("k..");
        TPVPanel p;
        p.ShowNewest(a, f);
        Append(a, "k.k");
        // The last argument is the size of the batch already appended, so NewEvents must be called
        // after the list has grown. Here the list has six entries with matches at 0, 3 and 5, and
        // the panel jumps straight to 5.
        EXPECT_TRUE(p.NewEvents(a, f, 3));
        EXPECT_EQ(p.ShownIndex(a), 5);
        EXPECT_EQ(p.EvOffset(), 0);
        EXPECT_FALSE(p.NextEnabled());
        ASSERT_TRUE(p.Back(a, f));
        EXPECT_EQ(p.ShownIndex(a), 3) << "Back reaches the first of the batch";
    }
    {
        SCOPED_TRACE("non-matching entries after the newest");
        TMonEventList a = Entries("k.k");
        TPVPanel p;
        p.ShowNewest(a, f);
        ASSERT_EQ(p.EvOffset(), 0);
        Append(a, "...");
        // Nothing new to show, yet the call is needed: the offset is counted from the end and must
        // grow by the three passages. With six entries, 6 - 1 - 3 = 2 is still the same entry.
        EXPECT_FALSE(p.NewEvents(a, f, 3));
        EXPECT_EQ(p.ShownIndex(a), 2) << "the same entry";
        EXPECT_EQ(p.EvOffset(), 3);
        ASSERT_TRUE(p.Back(a, f));
        EXPECT_EQ(p.ShownIndex(a), 0);
    }
    {
        SCOPED_TRACE("a panel the user went back on keeps its entry");
        TMonEventList a = Entries("k.k");
        TPVPanel p;
        p.ShowNewest(a, f);
        // Having gone back is what stops the panel from following: a later match exists, so the
        // new opening must not replace the one being looked at.
        ASSERT_TRUE(p.Back(a, f));
        Append(a, "k");
        EXPECT_FALSE(p.NewEvents(a, f, 1));
        EXPECT_EQ(p.ShownIndex(a), 0);
        ASSERT_TRUE(p.Next(a, f));
        EXPECT_EQ(p.ShownIndex(a), 2);
        ASSERT_TRUE(p.Next(a, f));
        EXPECT_EQ(p.ShownIndex(a), 3) << "Next leads to the new entry";
    }
    {
        SCOPED_TRACE("a panel showing nothing takes the first match");
        TMonEventList a = Entries("..");
        TPVPanel p;
        p.ShowNewest(a, f);
        Append(a, "k.");
        EXPECT_TRUE(p.NewEvents(a, f, 2));
        // The only match is at 2. The two passages before it do not count for Back, which stays
        // off.
        EXPECT_EQ(p.ShownIndex(a), 2);
        EXPECT_FALSE(p.BackEnabled());
        // A batch of 0 changes nothing, even though the list does hold a match.
        EXPECT_FALSE(p.NewEvents(a, f, 0)) << "an empty batch";
    }
}

TEST(PVPanel, AnEntryDroppedOffTheFrontKeepsItsCopy)
{
    const TPVFilter f = KeyOpenFilter();
    TMonEventList a = Entries("k..");
    TPVPanel p;
    p.ShowNewest(a, f);
    ASSERT_EQ(p.ShownIndex(a), 0);
    // Trimmed to three entries as the monitor does, then three passages appended.
    a.clear();
    // The shown opening is no longer in the list; the panel is told only of three new entries, as
    // after any other batch.
    Append(a, "...");
    EXPECT_FALSE(p.NewEvents(a, f, 3));
    // The offset was 2 and the batch adds 3, but the sum of 5 is held to the list's length.
    EXPECT_EQ(p.EvOffset(), 3) << "at most the number of entries";
    // 3 - 1 - 3 gives -1, the index that tells that the shown entry has left the list.
    EXPECT_EQ(p.ShownIndex(a), -1);
    EXPECT_EQ(p.Event().m_nEvType, T::ceKeyOpen) << "the copy stays on show";
    EXPECT_FALSE(p.Back(a, f)) << "nothing before the front";
    EXPECT_TRUE(p.PrevMatches(a, f).empty());
}

} // namespace
