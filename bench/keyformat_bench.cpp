// User-defined key formats (the built-in list's, which are data as a user's are) writing and reading
// 100,000 numbers, and the program's own text forms of the same numbers for comparison. The "Phone"
// format, which writes twelve values where the others write up to six, is also timed against every
// other built-in format in the same run: "x_slowest_other" is its time per number over that of the
// slowest of the others ("_cpu" of the running thread's CPU time).
#include "BenchClock.h"
#include "foundation/uKeyFormat.h"
#include "foundation/uKeyNum.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <string_view>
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

// Random numbers; with ADecimal every nibble a decimal digit, as phone numbers hold them.
std::vector<TKeyNum> MakeKeys(bool ADecimal = false)
{
    std::vector<TKeyNum> aKeys(c_nKeys);
    uint64_t n = 0x0123456789ABull;
    for (TKeyNum& k : aKeys) {
        n = n * 6364136223846793005ull + 1442695040888963407ull;
        uint64_t v = n >> 16;
        if (ADecimal) {
            uint64_t d = 0;
            for (int i = 0; i < 12; ++i)
                d |= ((v >> (4 * i)) % 16 % 10) << (4 * i);
            v = d;
        }
        k.SetAsUInt64(v);
    }
    return aKeys;
}

bool IsPhone(const char* sTitle)
{
    return std::string_view(sTitle) == "Phone";
}

void BM_FormatKeys(benchmark::State& state, const char* sTitle)
{
    const TKeyFormat* pFmt = Builtin(QString::fromUtf8(sTitle));
    const std::vector<TKeyNum> aKeys = MakeKeys(IsPhone(sTitle));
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
    for (const TKeyNum& k : MakeKeys(IsPhone(sTitle)))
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

// The program's own form of the same numbers.
void BM_FormatOwnForm(benchmark::State& state, TKeyNumFormat nForm)
{
    const std::vector<TKeyNum> aKeys = MakeKeys();
    for (auto _ : state) {
        for (const TKeyNum& k : aKeys)
            benchmark::DoNotOptimize(k.ToString(nForm));
    }
    state.SetItemsProcessed(state.iterations() * c_nKeys);
}

void BM_ParseOwnForm(benchmark::State& state, TKeyNumFormat nForm)
{
    QStringList aTexts;
    for (const TKeyNum& k : MakeKeys())
        aTexts << k.ToString(nForm);
    for (auto _ : state) {
        TKeyNum r;
        for (const QString& s : aTexts) {
            benchmark::DoNotOptimize(r.TryParseStr(s, nForm));
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * c_nKeys);
}

// Writes every number with the format, returning the time taken.
TSpan FormatTime(const TKeyFormat* pFmt, const std::vector<TKeyNum>& aKeys)
{
    return TimeOf([&] {
        for (const TKeyNum& k : aKeys)
            benchmark::DoNotOptimize(k.FormatNum(pFmt));
    });
}

// "Phone" against the slowest of the other built-in formats, each over its own numbers as above.
void BM_FormatPhoneAgainstOthers(benchmark::State& state)
{
    const char* const aOthers[] = {"Dallas", "Em-Marine", "Em-Marine + Facility", "Decimal", "Decimal (R)"};
    const std::vector<TKeyNum> aKeys = MakeKeys();
    const std::vector<TKeyNum> aPhones = MakeKeys(true);
    const TKeyFormat* pPhone = Builtin(QStringLiteral("Phone"));
    std::vector<const TKeyFormat*> aOtherFmts;
    for (const char* sTitle : aOthers)
        aOtherFmts.push_back(Builtin(QString::fromUtf8(sTitle)));
    if (!pPhone || std::count(aOtherFmts.begin(), aOtherFmts.end(), nullptr) > 0) {
        state.SkipWithError("a built-in format is missing");
        return;
    }
    TSpan rPhone;
    std::vector<TSpan> aOtherTimes(std::size(aOthers));
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(aOthers); ++i)
            aOtherTimes[i] += FormatTime(aOtherFmts[i], aKeys);
        rPhone += FormatTime(pPhone, aPhones);
    }
    TSpan rSlowest;
    for (const TSpan& r : aOtherTimes) {
        rSlowest.rWall = std::max(rSlowest.rWall, r.rWall);
        rSlowest.rCpu = std::max(rSlowest.rCpu, r.rCpu);
    }
    state.SetItemsProcessed(state.iterations() * c_nKeys);
    state.counters["x_slowest_other"] = rPhone.rWall / rSlowest.rWall;
    state.counters["x_slowest_other_cpu"] = rPhone.rCpu / rSlowest.rCpu;
}

BENCHMARK_CAPTURE(BM_FormatKeys, Dallas, "Dallas")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatKeys, EmMarineFacility, "Em-Marine + Facility")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatKeys, DecimalR, "Decimal (R)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatKeys, Phone, "Phone")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatPhoneAgainstOthers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseKeys, Dallas, "Dallas")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseKeys, EmMarineFacility, "Em-Marine + Facility")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseKeys, DecimalR, "Decimal (R)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseKeys, Phone, "Phone")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatOwnForm, Dallas, TKeyNumFormat::knfDallas)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatOwnForm, EmMarineFacility, TKeyNumFormat::knfEmMarineFa)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseOwnForm, Dallas, TKeyNumFormat::knfDallas)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseOwnForm, EmMarineFacility, TKeyNumFormat::knfEmMarineFa)->Unit(benchmark::kMillisecond);

} // namespace
