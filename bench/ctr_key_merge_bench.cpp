// The key merge after a key read: the read cells of a controller with two joined banks (32,768 cells
// each) merged into its key memory, once into a memory that already holds the same keys (a read that
// finds nothing new) and once into an empty memory (every key added and placed; the keys a bank adds
// are indexed with one sort, so the merge grows about linearly: compare items per second at a
// quarter of the cells). The counter "x_qhash" is the merge's time over filling a QHash with the same
// numbers, measured in the same iteration.

#include "CtrBenchRig.h"

#include "controller_work/uCtrKeyMerge.h"

#include <QHash>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kCellsPerBank = TJoinedCtrRig::kCellsPerBank;

uint64_t Number(int ABank, int ACell)
{
    return 0x10000000ull + uint64_t(ABank * kCellsPerBank + ACell) * 7919u;
}

struct TMergeRig : TJoinedCtrRig
{
    TCtrReadKeys oRead;

    // ACells read cells per bank.
    explicit TMergeRig(int ACells = kCellsPerBank)
    {
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < ACells; ++i) {
                TReadKeyCell c;
                c.nCell = i;
                c.rKey.m_fEnabled = true;
                c.rKey.m_rKeyNum = TKeyNum(Number(b, i));
                c.rKey.m_nKeyType = TKeyType::ktSimple;
                c.rKey.m_nAccess = 255;
                oRead.aBanks[size_t(b)].push_back(c);
            }
    }
    // The merge's time, in seconds.
    double Merge()
    {
        TKeyMergeOptions o;
        o.fLog = false;
        const auto t0 = std::chrono::steady_clock::now();
        MergeReadKeys(*pCtrI, oRead, o);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Filling a QHash with the same numbers, in seconds.
    double FillHash() const
    {
        const auto t0 = std::chrono::steady_clock::now();
        QHash<uint64_t, int> h;
        for (int b = 0; b < 2; ++b)
            for (const TReadKeyCell& c : oRead.aBanks[size_t(b)])
                h.insert(c.rKey.m_rKeyNum.GetData(), c.nCell);
        benchmark::DoNotOptimize(h.size());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

void Report(benchmark::State& state, const TMergeRig& ARig, double AMerge, double AHash)
{
    state.counters["x_qhash"] = AHash > 0 ? AMerge / AHash : 0;
    state.counters["keys"] = double(ARig.pCtrI->m_oCardsDump->m_oKeys.Count());
    state.SetItemsProcessed(int64_t(state.iterations()) *
                            int64_t(ARig.oRead.aBanks[0].size() + ARig.oRead.aBanks[1].size()));
}

void BM_MergeIntoEqualMemory(benchmark::State& state)
{
    TMergeRig rig;
    rig.Merge();
    double rMerge = 0, rHash = 0;
    for (auto _ : state) {
        rMerge += rig.Merge();
        rHash += rig.FillHash();
    }
    Report(state, rig, rMerge, rHash);
}
BENCHMARK(BM_MergeIntoEqualMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MergeIntoEmptyMemory(benchmark::State& state)
{
    TMergeRig rig(int(state.range(0)));
    double rMerge = 0, rHash = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.pCtrI->ClearKeys();
        state.ResumeTiming();
        rMerge += rig.Merge();
        rHash += rig.FillHash();
    }
    Report(state, rig, rMerge, rHash);
}
BENCHMARK(BM_MergeIntoEmptyMemory)
    ->Arg(kCellsPerBank / 4)
    ->Arg(kCellsPerBank)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
