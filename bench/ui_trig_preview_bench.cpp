// The date-and-time trigger page's preview of the next ten run times: a daily trigger started 30 years
// ago (about 11,000 steps from its start to today) against one started today, in the same run.
// Reports the old trigger's time and its ratio to today's ("ratio" > 1: slower).
#include "task_pages/uTTrigDateTimePgData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

namespace {

void BM_PreviewDaily30YearsOld(benchmark::State& AState)
{
    const TDateTime dtNow = EncodeDateTime(2026, 5, 4, 12, 0, 0, 0);
    TTTrigDateTimePgData old(EncodeDateTime(1996, 5, 4, 8, 0, 0, 0));
    TTTrigDateTimePgData today(EncodeDateTime(2026, 5, 4, 8, 0, 0, 0));
    old.m_fRepeat = true;
    today.m_fRepeat = true;
    double fOld = 0, fToday = 0;
    for (auto _ : AState) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(old.Preview(dtNow));
        const double a = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        benchmark::DoNotOptimize(today.Preview(dtNow));
        const double b = double(t.nsecsElapsed()) / 1e9;
        AState.SetIterationTime(a);
        fOld += a;
        fToday += b;
    }
    AState.counters["ratio"] = fToday > 0 ? fOld / fToday : 0;
}

} // namespace

BENCHMARK(BM_PreviewDaily30YearsOld)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
