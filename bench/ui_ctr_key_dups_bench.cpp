// Selecting the duplicates of a key memory of 65,536 keys in which one key in ten repeats an earlier
// number, against sorting the same numbers, both in each iteration of the same run. The counter
// "ratio" is the selection's time over the sort's; "found" the duplicates selected.

#include "CtrBenchRig.h"

#include "controller_pages/uCtrKeyEdit.h"
#include "model/uDbTypesCardsDump.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kKeys = 65536;

// Key k has the number of key k - 5 when k % 10 is 9, else a number of its own.
void FillKeys(TCtrInfo& ACtrI)
{
    TCtrUpdateGuard upd(ACtrI);
    TKeyIndexBatch batch(*ACtrI.m_oCardsDump);
    for (int k = 0; k < kKeys; ++k) {
        const uint64_t n = k % 10 == 9 ? 0x3A0000000000ull + uint64_t(k - 5) * 977 : 0x3A0000000000ull + uint64_t(k) * 977;
        ACtrI.AddKey(TKeyNum(n), TKeyType::ktSimple, 0, 1);
    }
}

void BM_SelectDuplicatesToSortRatio(benchmark::State& state)
{
    TJoinedCtrRig rig;
    FillKeys(*rig.pCtrI);
    std::vector<uint64_t> aNumbers;
    for (const auto& p : rig.pCtrI->m_oCardsDump->m_oKeys)
        aNumbers.push_back(p->m_rKeyNum.GetData());
    double rSelect = 0;
    double rSort = 0;
    int nFound = 0;
    for (auto _ : state) {
        std::vector<uint64_t> aSorted = aNumbers;
        const auto t0 = std::chrono::steady_clock::now();
        nFound = SelectDuplicateKeys(*rig.pCtrI).m_nCount;
        const auto t1 = std::chrono::steady_clock::now();
        std::sort(aSorted.begin(), aSorted.end());
        benchmark::DoNotOptimize(aSorted.data());
        const auto t2 = std::chrono::steady_clock::now();
        rSelect += std::chrono::duration<double>(t1 - t0).count();
        rSort += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = rSort > 0 ? rSelect / rSort : 0;
    state.counters["found"] = nFound;
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_SelectDuplicatesToSortRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
