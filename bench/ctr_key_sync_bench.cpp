// A key write of a controller with two joined banks of 32,768 cells: the preparation of all 65,536
// cells from the key memory and, after the write, the test of every written cell against the key
// memory (each cell in step gets its sync bit). The counter "x_copy" is their time over copying the
// same cells once, measured in the same iteration.

#include "CtrBenchRig.h"

#include "controller_work/uCtrKeySync.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kCellsPerBank = TJoinedCtrRig::kCellsPerBank;

double Seconds(std::chrono::steady_clock::time_point AFrom)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AFrom).count();
}

struct TSyncRig : TJoinedCtrRig
{
    std::array<TCtrBank, 2> aBanks{};

    TSyncRig()
    {
        {
            TCtrUpdateGuard upd(*pCtrI);
            TKeyIndexBatch oBatch(*pCtrI->m_oCardsDump);
            for (int k = 0; k < 2 * kCellsPerBank; ++k)
                pCtrI->AddKey(TKeyNum(0x10000000ull + uint64_t(k) * 7919u), TKeyType::ktSimple, 0, 1);
        }
        pCtrI->DoAutoSetKeyCell();
        for (TCtrBank& b : aBanks)
            b.m_aKeys.assign(kCellsPerBank, TCtrKey());
    }
    // The controller confirms every cell written; the key memory's cells are out of step again.
    void Confirm()
    {
        for (TCtrBank& b : aBanks)
            for (TCtrKey& c : b.m_aKeys)
                c.m_nSyncStatus = TCtrSyncStatus::ssSucc;
        for (TDBank& b : pCtrI->m_oCardsDump->m_aBanks)
            b.m_oKeySync.ClearAll();
        pCtrI->m_fCardsSync = false;
    }
};

void BM_KeyWritePrepareAndCellTest(benchmark::State& state)
{
    TSyncRig rig;
    double rSync = 0, rCopy = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int n = PrepareKeyCells(*rig.pCtrI, rig.aBanks, {-1, -1}, kCellsPerBank, TKeySyncChoice{true, true, 0});
        rSync += Seconds(t0);
        benchmark::DoNotOptimize(n);
        state.PauseTiming();
        rig.Confirm();
        state.ResumeTiming();
        const auto t1 = std::chrono::steady_clock::now();
        std::array<std::vector<TCtrKey>, 2> aCells{rig.aBanks[0].m_aKeys, rig.aBanks[1].m_aKeys};
        {
            TCtrUpdateGuard upd(*rig.pCtrI);
            MarkWrittenKeyCells(*rig.pCtrI, aCells);
            rig.pCtrI->UpdateCardsSyncFlag();
        }
        rSync += Seconds(t1);
        const auto t2 = std::chrono::steady_clock::now();
        std::array<std::vector<TCtrKey>, 2> aCopy{rig.aBanks[0].m_aKeys, rig.aBanks[1].m_aKeys};
        benchmark::DoNotOptimize(aCopy[1].data());
        rCopy += Seconds(t2);
    }
    state.counters["x_copy"] = rCopy > 0 ? rSync / rCopy : 0;
    state.counters["in_step"] = rig.pCtrI->m_fCardsSync ? 1 : 0;
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kCellsPerBank);
}
BENCHMARK(BM_KeyWritePrepareAndCellTest)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
