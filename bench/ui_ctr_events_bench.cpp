// The events page over a 16,384-event ring: copying the whole ring out of the controller object's
// buffer from ring index 10,000 on (across the ring's end, as "Read all" does after the read), then
// rebuilding its table under the global event filter (key openings and passages pass, other types and
// never-written slots do not) with a search text that matches one key in 64 and preparing one screen
// of cells (50 rows), and rebuilding it again without the search; against a QSortFilterProxyModel
// filtering a model that holds the same texts of the visible columns, in the same run. Reports the
// page's time per round and its ratio to the proxy's ("ratio" < 1: faster).

#include "CtrBenchRig.h"
#include "app/uApp.h"
#include "controller_pages/uCtrEventViewData.h"
#include "controller_pages/uCtrEventsPgRules.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrEvLog.h"
#include "ui_kit/uTableCtrl.h"

#include "QtBenchRig.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRing = 16384;
constexpr int kScreenRows = 50;
constexpr int kStart = 10000;

// A ring of key openings and passages, the key numbers running through 64 values, with one slot in 16
// a restart (filtered out) and the last 256 never written.
std::vector<TCtrEvent> MakeRing()
{
    std::vector<TCtrEvent> a(kRing);
    for (int i = 0; i < kRing - 256; ++i) {
        TCtrEvent& e = a[size_t(i)];
        const bool fKey = i % 2 == 0;
        e.m_nEvType = i % 16 == 15 ? TCtrEventType::ceReboot
                      : fKey       ? TCtrEventType::ceKeyOpen
                                   : TCtrEventType::cePassage;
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

void BM_EventsPageCopyRingRebuildAndSearch(benchmark::State& AState)
{
    TAppSettings settings(true);
    g_pAppSettings = &settings;
    settings.m_fCtrEventFilter = true;
    settings.m_nCtrEventMask =
        CtrEventTypeToBit(TCtrEventType::ceKeyOpen) | CtrEventTypeToBit(TCtrEventType::cePassage);
    auto app = std::make_unique<TApp>(true);
    g_pApp = app.get();
    {
        TJoinedCtrRig rig;
        rig.pCtrI->m_nMaxEvents = kRing;
        const std::vector<TCtrEvent> ring = MakeRing();
        const QString sSearch = TKeyNum(0x5A0000ull + 7u * 4099u).FormatNumDef(rig.pCtrI->m_pKeyViewFmt, QString());
        TCtrEventViewData vd(rig.pCtrI);
        TListView lv;
        vd.OnUpdateAllView = [&](TVirtualListViewData*) { lv.UpdateView(); };
        lv.resize(1000, 600);
        lv.SetViewData(&vd);
        vd.m_aEvents = CopyRingEvents(ring, kStart, kRing);
        vd.m_nStartCtrIdx = kStart;
        vd.UpdateColumnState(&lv, false);
        lv.show();
        const auto source = SameVisibleTexts<kEventsColumnCount>(vd);
        QSortFilterProxyModel proxy;
        FilterAnyColumn(proxy, source.get());
        int nRows = 0, nProxyRows = 0;
        CompareWithReference(
            AState,
            [&] {
                vd.m_aEvents = CopyRingEvents(ring, kStart, kRing);
                vd.m_nStartCtrIdx = kStart;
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
        AState.counters["rows"] = nRows;
        AState.counters["proxy_rows"] = nProxyRows;
        lv.SetViewData(nullptr);
    }
    app.reset();
    g_pApp = nullptr;
    g_pAppSettings = nullptr;
}

} // namespace

BENCHMARK(BM_EventsPageCopyRingRebuildAndSearch)->UseManualTime()->Unit(benchmark::kMillisecond);
