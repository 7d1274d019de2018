// The date-and-time trigger page's preview of the next ten run times: a daily trigger started 30 years
// ago (about 11,000 steps from its start to today) against one started today, in the same run.
// Reports the old trigger's time and its ratio to today's ("ratio" > 1: slower).
#include "task_pages/uTTrigDateTimePgData.h"

#include "QtBenchRig.h"

#include <benchmark/benchmark.h>


namespace {

void BM_PreviewDaily30YearsOld(benchmark::State& AState)
{
    const TDateTime dtNow = EncodeDateTime(2026, 5, 4, 12, 0, 0, 0);
    TTTrigDateTimePgData old(EncodeDateTime(1996, 5, 4, 8, 0, 0, 0));
    TTTrigDateTimePgData today(EncodeDateTime(2026, 5, 4, 8, 0, 0, 0));
    old.m_fRepeat = true;
    today.m_fRepeat = true;
    CompareWithReference(
        AState, [&] { benchmark::DoNotOptimize(old.Preview(dtNow)); },
        [&] { benchmark::DoNotOptimize(today.Preview(dtNow)); }, TPostedEvents::Ignored);
}

} // namespace

BENCHMARK(BM_PreviewDaily30YearsOld)->UseManualTime()->Unit(benchmark::kMillisecond);
