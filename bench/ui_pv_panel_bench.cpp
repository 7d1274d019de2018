// A photo-verification panel stepping Back from the newest to the oldest match and Next back again
// through 16,384 monitor entries of which one in eight matches its filter (key openings at the entry
// among passages and exit key openings), against a linear scan of the same entries for the same
// predicate in both directions, in the same run. Reports the panel's time per round and its ratio to
// the scan's ("ratio" < 1: faster).

#include "QtBenchRig.h"
#include "controller_pages/uPVPanel.h"
#include "model/uDbTypesCtrEvLog.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 16384;

TMonEventList MakeEntries()
{
    TMonEventList a;
    for (int i = 0; i < kEntries; ++i) {
        TCtrEvent e;
        const bool fKey = i % 4 == 0;
        e.m_nEvType = fKey ? TCtrEventType::ceKeyOpen : TCtrEventType::cePassage;
        e.SetDirect(i % 8 == 0 ? TPassageDirection::pdIn : TPassageDirection::pdOut);
        e.m_rKey.m_rKeyNum = TKeyNum(0x5A0000ull + uint64_t(i % 64));
        a.push_back(std::make_unique<TMonCtrEvent>(46000.0, i, e));
    }
    return a;
}

void BM_PVPanelBackAndNextThrough16384(benchmark::State& AState)
{
    const TMonEventList entries = MakeEntries();
    TPVFilter filter;
    filter.nEventMask = CtrEventTypeToBit(TCtrEventType::ceKeyOpen);
    filter.nDirectMask = 1;
    int nSteps = 0, nScanned = 0;
    CompareWithReference(
        AState,
        [&] {
            TPVPanel panel;
            panel.ShowNewest(entries, filter);
            nSteps = 0;
            while (panel.Back(entries, filter))
                ++nSteps;
            while (panel.Next(entries, filter))
                ++nSteps;
            benchmark::DoNotOptimize(panel.EvOffset());
        },
        [&] {
            nScanned = 0;
            for (int i = kEntries - 1; i >= 0; --i)
                nScanned += filter.Matches(*entries[size_t(i)]) ? 1 : 0;
            for (int i = 0; i < kEntries; ++i)
                nScanned += filter.Matches(*entries[size_t(i)]) ? 1 : 0;
            benchmark::DoNotOptimize(nScanned);
        },
        TPostedEvents::Ignored);
    AState.counters["steps"] = nSteps;
    AState.counters["matches"] = nScanned / 2;
}
BENCHMARK(BM_PVPanelBackAndNextThrough16384)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
