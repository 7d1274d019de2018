#include "foundation/uKeyFormat.h"
#include "foundation/uKeyNum.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int c_nKeys = 100000;

const TKeyFormat* Builtin(const QString& sTitle)
{
    static TKeyFormatList* pList = [] {
        auto* p = new TKeyFormatList;
        p->LoadDefaultFormats();
        return p;
    }();
    int nIndex = 0;
    return pList->SearchName(sTitle, nIndex) ? pList->Items(nIndex) : nullptr;
}

std::vector<TKeyNum> MakeKeys()
{
    std::vector<TKeyNum> aKeys(c_nKeys);
    uint64_t n = 0x0123456789ABull;
    for (TKeyNum& k : aKeys) {
        n = n * 6364136223846793005ull + 1442695040888963407ull;
        k.SetAsUInt64(n >> 16);
    }
    return aKeys;
}

void BM_FormatKeys(benchmark::State& state, const char* sTitle)
{
    const TKeyFormat* pFmt = Builtin(QString::fromUtf8(sTitle));
    const std::vector<TKeyNum> aKeys = MakeKeys();
    for (auto _ : state) {
        for (const TKeyNum& k : aKeys)
            benchmark::DoNotOptimize(k.FormatNum(pFmt));
    }
    state.SetItemsProcessed(state.iterations() * c_nKeys);
}

void BM_ParseKeys(benchmark::State& state, const char* sTitle)
{
    const TKeyFormat* pFmt = Builtin(QString::fromUtf8(sTitle));
    QStringList aTexts;
    for (const TKeyNum& k : MakeKeys())
        aTexts << k.FormatNum(pFmt);
    for (auto _ : state) {
        TKeyNum r;
        for (const QString& s : aTexts) {
            r.ParseStr1(s, pFmt, false);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * c_nKeys);
}

BENCHMARK_CAPTURE(BM_FormatKeys, Dallas, "Dallas")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatKeys, EmMarineFacility, "Em-Marine + Facility")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseKeys, Dallas, "Dallas")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseKeys, EmMarineFacility, "Em-Marine + Facility")->Unit(benchmark::kMillisecond);

} // namespace
