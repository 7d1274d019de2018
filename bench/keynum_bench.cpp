// Key numbers: writing and reading the built-in text forms, and lookups in a key index of 100,000 keys.
#include "foundation/uBKey.h"
#include "foundation/uKeyNum.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Measures how fast key numbers are turned into text and back, and how fast a sorted index of keys
// is built and searched. Fixed seeds make the inputs the same on every run, and all of them are
// prepared before the timed loops start. The text benchmarks draw on one shared sample of 1024
// numbers, while the three lookup benchmarks share one index and its list of 1024 probes, each
// built on first use. Every loop except the build's steps through its inputs with a counter masked
// by 1023, so those lists must hold 1024 entries.
std::vector<TKeyNum> RandomKeys(size_t ACount, uint32_t ASeed)
{
    std::mt19937_64 rng(ASeed);
    std::vector<TKeyNum> keys;
    keys.reserve(ACount);
    for (size_t i = 0; i < ACount; ++i) {
        TKeyNum k;
        k.SetAsUInt64(rng());
        // Some short numbers, as readers deliver them.
        if (i % 8 == 0)
            k.SetLength(3);
        keys.push_back(k);
    }
    return keys;
}

const std::vector<TKeyNum>& SampleKeys()
{
    // The count must stay 1024 to match the mask in the loops: after index 1023 the counter
    // reaches 1024, and 1024 & 1023 is 0 again.
    static const std::vector<TKeyNum> keys = RandomKeys(1024, 1);
    return keys;
}

void BM_Format(benchmark::State& state)
{
    const auto fmt = static_cast<TKeyNumFormat>(state.range(0));
    const auto& keys = SampleKeys();
    size_t i = 0;
    for (auto _ : state) {
        QString s = keys[i++ & 1023].ToString(fmt);
        // Keeps the compiler from dropping the conversion, whose result is otherwise unused.
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format)
    ->ArgName("fmt")
    ->Arg(static_cast<int>(TKeyNumFormat::knfUndef))
    ->Arg(static_cast<int>(TKeyNumFormat::knfDallas))
    ->Arg(static_cast<int>(TKeyNumFormat::knfEmMarine))
    ->Arg(static_cast<int>(TKeyNumFormat::knfEmMarineFa))
    ->Arg(static_cast<int>(TKeyNumFormat::knfDecimal4))
    ->Arg(static_cast<int>(TKeyNumFormat::knfDecimalR4))
    ->Arg(static_cast<int>(TKeyNumFormat::knfKeybCode))
    ->Arg(static_cast<int>(TKeyNumFormat::knfPhone));

void BM_Parse(benchmark::State& state)
{
    const auto fmt = static_cast<TKeyNumFormat>(state.range(0));
    // One text per sample key, made before timing so that the loop measures parsing alone.
    std::vector<QString> texts;
    std::mt19937 rng(5);
    for (const TKeyNum& k : SampleKeys()) {
        if (fmt == TKeyNumFormat::knfPhone || fmt == TKeyNumFormat::knfKeybCode) {
            // Random numbers hold nibbles above 9, which are no phone or keypad digits.
            QString s = fmt == TKeyNumFormat::knfPhone ? QStringLiteral("+") : QString();
            // Twelve decimal digits, which follow a plus sign for the phone form and stand alone
            // for the keypad form.
            for (int d = 0; d < 12; ++d)
                s += QChar(u'0' + static_cast<char16_t>(rng() % 10));
            texts.push_back(s);
        } else {
            texts.push_back(k.ToString(fmt));
        }
    }
    size_t i = 0;
    TKeyNum k;
    for (auto _ : state) {
        const bool fOk = k.TryParseStr(texts[i++ & 1023], fmt);
        benchmark::DoNotOptimize(fOk);
        benchmark::DoNotOptimize(k);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Parse)
    ->ArgName("fmt")
    ->Arg(static_cast<int>(TKeyNumFormat::knfDallas))
    ->Arg(static_cast<int>(TKeyNumFormat::knfEmMarine))
    ->Arg(static_cast<int>(TKeyNumFormat::knfEmMarineFa))
    ->Arg(static_cast<int>(TKeyNumFormat::knfDecimal4))
    ->Arg(static_cast<int>(TKeyNumFormat::knfDecimalR4))
    ->Arg(static_cast<int>(TKeyNumFormat::knfKeybCode))
    ->Arg(static_cast<int>(TKeyNumFormat::knfPhone));

void BM_ParseHexHL(benchmark::State& state)
{
    std::vector<QString> texts;
    for (const TKeyNum& k : SampleKeys())
        texts.push_back(k.ToHexHL());
    size_t i = 0;
    TKeyNum k;
    for (auto _ : state) {
        const bool fOk = k.TryParseHexHL(texts[i++ & 1023]);
        benchmark::DoNotOptimize(fOk);
        benchmark::DoNotOptimize(k);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseHexHL);

// An index of 100,000 keys, filled and sorted once.
struct TKeyIndexFixture
{
    static constexpr size_t KeyCount = 100000;

    TKeyIndexFixture()
    {
        for (const TKeyNum& n : RandomKeys(KeyCount, 2))
            m_oKeys.push_back(std::make_unique<TBKey>(n));
        std::vector<TBKey*> ptrs;
        for (auto& k : m_oKeys)
            ptrs.push_back(k.get());
        m_oMap.AddRange(ptrs);
        m_oMap.Sort();
        // Probes: half present, half absent.
        const std::vector<TKeyNum> absent = RandomKeys(512, 3);
        for (size_t i = 0; i < 512; ++i) {
            // The stride spreads the present probes over the index: i = 13 gives 102947 % 100000 =
            // 2947. As 7919 shares no factor with 100000, the 512 positions are all different.
            // Present probes land on even places and the others on odd ones, so the two kinds
            // alternate during a run.
            m_oProbes.push_back(m_oKeys[(i * 7919) % KeyCount]->m_rKeyNum);
            m_oProbes.push_back(absent[i]);
        }
    }

    std::vector<std::unique_ptr<TBKey>> m_oKeys;
    TNumToKeyMap<TBKey> m_oMap;
    std::vector<TKeyNum> m_oProbes;
};

TKeyIndexFixture& KeyIndex()
{
    // Built on the first call, which each lookup benchmark makes before its loop, so filling and
    // sorting are not timed.
    static TKeyIndexFixture f;
    return f;
}

void BM_KeyMapFind(benchmark::State& state)
{
    auto& f = KeyIndex();
    size_t i = 0;
    int idx = 0;
    for (auto _ : state) {
        const bool fFound = f.m_oMap.Find(f.m_oProbes[i++ & 1023], idx);
        benchmark::DoNotOptimize(fFound);
        benchmark::DoNotOptimize(idx);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyMapFind);

void BM_KeyMapFindRange(benchmark::State& state)
{
    auto& f = KeyIndex();
    size_t i = 0;
    int lo = 0;
    int hi = 0;
    for (auto _ : state) {
        const bool fFound = f.m_oMap.FindRange(f.m_oProbes[i++ & 1023], lo, hi);
        benchmark::DoNotOptimize(fFound);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyMapFindRange);

void BM_KeyMapFindSimilarRange(benchmark::State& state)
{
    auto& f = KeyIndex();
    size_t i = 0;
    int found = 0;
    int lo = 0;
    int hi = 0;
    for (auto _ : state) {
        // A copy, because shortening the number in place would change the probes shared with the
        // other lookups. The copy and the cut are part of the measured time.
        TKeyNum probe = f.m_oProbes[i++ & 1023];
        probe.SetLength(3); // a short number read from a card
        const bool fFound = f.m_oMap.FindSimilarRange(probe, found, lo, hi);
        benchmark::DoNotOptimize(fFound);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyMapFindSimilarRange);

void BM_KeyMapBuild(benchmark::State& state)
{
    const std::vector<TKeyNum> nums = RandomKeys(TKeyIndexFixture::KeyCount, 4);
    std::vector<std::unique_ptr<TBKey>> keys;
    std::vector<TBKey*> ptrs;
    for (const TKeyNum& n : nums) {
        keys.push_back(std::make_unique<TBKey>(n));
        // The pointer stays valid when the vector of owners grows, since only the owners move and
        // not the keys.
        ptrs.push_back(keys.back().get());
    }
    for (auto _ : state) {
        // A new map each round makes every sort start from the same unsorted order. Its
        // construction and destruction are timed too.
        TNumToKeyMap<TBKey> map;
        map.AddRange(ptrs);
        map.Sort();
        benchmark::DoNotOptimize(map.Count());
    }
    // Counted per key, not per map: each round adds 100,000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ptrs.size()));
}
BENCHMARK(BM_KeyMapBuild)->Unit(benchmark::kMillisecond);

} // namespace
