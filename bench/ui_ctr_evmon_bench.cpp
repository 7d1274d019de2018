// The event monitor over a 16,384-event ring: taking 16,384 new events (two batches of 8,192 across
// the ring's end) into a monitor kept at 16,384 rows, which drops as many old entries, then rebuilding
// its table with a search text that matches one key in 64 and preparing one screen of cells (50 rows),
// and rebuilding it again without the search; against a QSortFilterProxyModel filtering a model that
// holds the same texts of the visible columns, in the same run. Reports the monitor's time per round
// and its ratio to the proxy's ("ratio" < 1: faster).

#include "CtrBenchRig.h"
#include "app/uApp.h"
#include "controller_pages/uCtrEvMonViewData.h"
#include "controller_pages/uCtrMonitor.h"
#include "foundation/uAppSettings.h"
#include "ui_kit/uTableCtrl.h"

#include "QtBenchRig.h"

#include <benchmark/benchmark.h>


#include <memory>

namespace {

constexpr int kRing = 16384;
constexpr int kScreenRows = 50;

// A ring of key openings and passages, the key numbers running through 64 values.
std::vector<TCtrEvent> MakeRing()
{
    std::vector<TCtrEvent> a(kRing);
    for (int i = 0; i < kRing; ++i) {
        TCtrEvent& e = a[size_t(i)];
        const bool fKey = i % 2 == 0;
        e.m_nEvType = fKey ? TCtrEventType::ceKeyOpen : TCtrEventType::cePassage;
        e.m_aRaw[0] = fKey ? 4 : 16;
        e.SetValid(true);
        e.SetDirect(i % 4 == 0 ? TPassageDirection::pdIn : TPassageDirection::pdOut);
        e.m_dtDateTime = EncodeDateTime(2026, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i / 60) % 60, 0);
        if (fKey) {
            e.m_rKey.m_rKeyNum = TKeyNum(0x5A0000ull + uint64_t((i / 2) % 64) * 4099u);
            e.m_nKeyIdx = int16_t((i / 2) % 64);
            e.m_nKeyBankN = 0;
        }
    }
    return a;
}

void BM_EvMonTake16384RebuildAndSearch(benchmark::State& AState)
{
    TAppSettings settings(true);
    g_pAppSettings = &settings;
    auto app = std::make_unique<TApp>(true);
    g_pApp = app.get();
    {
        TJoinedCtrRig rig;
        const std::vector<TCtrEvent> ring = MakeRing();
        const QString sSearch = TKeyNum(0x5A0000ull + 7u * 4099u).FormatNumDef(rig.pCtrI->m_pKeyViewFmt, QString());
        TCtrMonitor mon;
        mon.AddTaken(TakeFromRing(0, 0, kRing - 1, ring), kRing, 1.0);
        mon.AddTaken(TakeFromRing(mon.EvMonReadIdx(), 0, 0, ring), kRing, 1.0);
        TCtrEvMonViewData vd(rig.pCtrI);
        vd.SetList(&mon.Entries());
        TListView lv;
        vd.OnUpdateAllView = [&](TVirtualListViewData*) { lv.UpdateView(); };
        lv.resize(1000, 600);
        lv.SetViewData(&vd);
        vd.UpdateColumnState(&lv, false);
        lv.show();
        const auto source = SameVisibleTexts<kEventsColumnCount>(vd);
        QSortFilterProxyModel proxy;
        FilterAnyColumn(proxy, source.get());
        int nRows = 0, nProxyRows = 0;
        CompareWithReference(
            AState,
            [&] {
                const int16_t nHalf = int16_t((mon.EvMonReadIdx() + kRing / 2) % kRing);
                mon.AddTaken(TakeFromRing(mon.EvMonReadIdx(), nHalf, nHalf, ring), kRing, 1.0);
                mon.AddTaken(TakeFromRing(mon.EvMonReadIdx(), 0, int16_t((nHalf + kRing / 2) % kRing), ring), kRing,
                             1.0);
                vd.SetSearchText(sSearch);
                vd.DataHint(0, kScreenRows - 1);
                QCoreApplication::processEvents();
                nRows = vd.GetCount();
                vd.SetSearchText(QString());
                vd.DataHint(0, kScreenRows - 1);
            },
            [&] {
                proxy.setFilterFixedString(sSearch);
                nProxyRows = proxy.rowCount();
                proxy.setFilterFixedString(QString());
                benchmark::DoNotOptimize(proxy.rowCount());
            });
        AState.counters["entries"] = mon.Count();
        AState.counters["rows"] = nRows;
        AState.counters["proxy_rows"] = nProxyRows;
        lv.SetViewData(nullptr);
    }
    app.reset();
    g_pApp = nullptr;
    g_pAppSettings = nullptr;
}

} // namespace

BENCHMARK(BM_EvMonTake16384RebuildAndSearch)->UseManualTime()->Unit(benchmark::kMillisecond);
