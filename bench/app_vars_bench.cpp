// Application variables: a notification template of ten terms expanded for 100,000 controller events,
// against filling the same values into a fixed text with QString::arg.
#include "app/uAppVars.h"
#include "foundation/uAppTypes.h"
#include "foundation/uBKey.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uDateTimeFormat.h"
#include "model/uDbTypesCtrEvLog.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr size_t kEvents = 100000;

// The terms stand in the same order as the arguments in FillAll, so a term added, removed or moved
// here needs the same change there to keep the comparison fair.
const QString kTemplate = QStringLiteral(
    "%EventDate('yyyy-mm-dd hh:nn:ss')% %EventType% %EventDirect% %Keynum% %EventPos% %EventSubtype% "
    "%EventFlags% %EventMode% %KeyShort% %Name%");

// The events are built on the first call and shared by both sides. Each benchmark calls this once
// before its loop, so that building them is not timed, and the fixed seed gives the same events in
// every run.
const std::vector<TCtrEvent>& Events()
{
    static const std::vector<TCtrEvent> events = [] {
        std::mt19937 rng(7);
        std::vector<TCtrEvent> v(kEvents);
        for (TCtrEvent& e : v) {
            e.m_dtDateTime = 46000 + double(rng() % 1000000) / 1000;
            e.m_nEvType = rng() % 2 ? TCtrEventType::ceKeyOpen : TCtrEventType::cePassage;
            e.SetDirect(rng() % 2 ? TPassageDirection::pdIn : TPassageDirection::pdOut);
            e.m_aRaw = {4, uint8_t(rng()), uint8_t(rng()), 0, 0, 0, 0, 0};
            // The length must match the number of bytes the loop below fills.
            e.m_rKey.m_rKeyNum.nLen = 3;
            for (int i = 0; i < 3; ++i)
                e.m_rKey.m_rKeyNum.aDallas[size_t(i)] = uint8_t(rng());
        }
        return v;
    }();
    return events;
}

size_t ExpandAll(TAppVarMngr& AMngr)
{
    size_t nChars = 0;
    int32_t nPos = 0;
    const TCtrEvent* pEvent = nullptr;
    // Captures pEvent and nPos by reference, so one callback serves all events; the loop must set
    // pEvent before each expansion.
    const TAppVarMngr::TAppVarCallback fnCallback = [&](TAppVarMngr* Sender, TAppVarKind AVar, TAppVarValue& V) {
        // Looks up the event only while the value is still undefined; one that is already set is
        // left alone and the callback returns false.
        return V.m_nVar == TAppVarKind::avAppVarUndef &&
               Sender->TryGetAppVarValueForCtrEvent(AVar, nullptr, *pEvent, nPos, V);
    };
    for (const TCtrEvent& e : Events()) {
        pEvent = &e;
        nChars += size_t(AMngr.ExpandAppVariables(kTemplate, fnCallback).size());
        ++nPos;
    }
    return nChars;
}

size_t FillAll()
{
    size_t nChars = 0;
    int32_t nPos = 0;
    // Each arg() call replaces the lowest-numbered marker left, so the order of the calls below
    // decides which value lands where.
    const QString sText = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10");
    for (const TCtrEvent& e : Events()) {
        const TPassageDirection nDir = e.GetDirect();
        const QString s = sText.arg(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), e.m_dtDateTime))
                              .arg(CtrEventTypeToCode(e.m_nEvType))
                              .arg(nDir == TPassageDirection::pdIn ? QStringLiteral("1") : QStringLiteral("0"))
                              .arg(e.m_rKey.m_rKeyNum.FormatNumDef(nullptr, QString()))
                              .arg(nPos)
                              .arg(e.SubType())
                              .arg(e.EvFlags())
                              .arg(e.GetMode())
                              .arg(e.m_rKey.m_rKeyNum.IsShort() ? QStringLiteral("True") : QStringLiteral("False"))
                              .arg(CtrEventTypeToStr(e.m_nEvType));
        nChars += size_t(s.size());
        ++nPos;
    }
    return nChars;
}

void BM_ExpandTemplate(benchmark::State& state)
{
    // Made once outside the loop, so its construction is not part of the measured time.
    TAppVarMngr mngr;
    Events();
    for (auto _ : state)
        benchmark::DoNotOptimize(ExpandAll(mngr));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kEvents));
}
BENCHMARK(BM_ExpandTemplate)->Unit(benchmark::kMillisecond);

void BM_FillWithArg(benchmark::State& state)
{
    Events();
    for (auto _ : state)
        benchmark::DoNotOptimize(FillAll());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kEvents));
}
BENCHMARK(BM_FillWithArg)->Unit(benchmark::kMillisecond);

// Both in each iteration; the counter "ratio" is the template's time over QString::arg's.
void BM_TemplateToArgRatio(benchmark::State& state)
{
    TAppVarMngr mngr;
    Events();
    double rTemplate = 0, rArg = 0;
    // The two sides alternate, so a change in the machine's load during the run tends to touch
    // both. The benchmark's own reported time covers the two together; only the counter separates
    // them, as totals over all iterations: 3 s against 2 s gives 1.5.
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ExpandAll(mngr));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(FillAll());
        const auto t2 = std::chrono::steady_clock::now();
        rTemplate += std::chrono::duration<double>(t1 - t0).count();
        rArg += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = rArg > 0 ? rTemplate / rArg : 0;
}
BENCHMARK(BM_TemplateToArgRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
