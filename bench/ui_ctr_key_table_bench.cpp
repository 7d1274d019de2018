// The key table of a controller's keys page over 65,536 keys in two joined banks of 32,768 cells:
// rebuilding its rows with a search text that matches every tenth key (an access mask) and preparing
// one screen of cells (50 rows), then rebuilding them without the search; against a
// QSortFilterProxyModel filtering a model that holds the same texts of the visible columns, in the
// same run. Reports the table's time per rebuild pair and its ratio to the proxy's ("ratio" < 1:
// faster).

#include "CtrBenchRig.h"
#include "app/uApp.h"
#include "controller_pages/uCtrKeyViewData.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrFlags.h"
#include "ui_kit/uTableCtrl.h"

#include "QtBenchRig.h"

#include <benchmark/benchmark.h>


#include <memory>

namespace {

constexpr int kKeys = 2 * TJoinedCtrRig::kCellsPerBank;
constexpr int kScreenRows = 50;
const QString kSearch = QStringLiteral("1-3");

struct TBenchKeyTable
{
    TBenchKeyTable() : settings(true)
    {
        g_pAppSettings = &settings;
        app = std::make_unique<TApp>(true);
        g_pApp = app.get();
        rig = std::make_unique<TJoinedCtrRig>();
        TCtrInfo& rCtr = *rig->pCtrI;
        TKeyIndexBatch batch(*rCtr.m_oCardsDump);
        for (int i = 0; i < kKeys; ++i) {
            const int n = rCtr.AddKey(TKeyNum(0x10000000000ull + uint64_t(i) * 7919u), TKeyType::ktSimple, 0, 0);
            TDKey* p = rCtr.m_oCardsDump->m_oKeys[n];
            const uint8_t nBank = uint8_t(i % 2);
            rCtr.SetKeyBankParams(p, nBank, nBank == 0 ? ckmCell | ckmAccess : ckmCellOut | ckmAccessOut, i / 2,
                                  false, i % 10 == 0 ? 0x05 : 255);
        }
    }
    ~TBenchKeyTable()
    {
        rig.reset();
        g_pApp = nullptr;
        g_pAppSettings = nullptr;
    }
    TAppSettings settings;
    std::unique_ptr<TApp> app;
    std::unique_ptr<TJoinedCtrRig> rig;
};

// A plain item model with the texts of the table's visible columns, one row per key.
void BM_CtrKeyTableRebuildAndSearch65536(benchmark::State& AState)
{
    TBenchKeyTable keys;
    TCtrKeyViewData vd(keys.rig->pCtrI);
    TListView lv;
    vd.OnUpdateAllView = [&](TVirtualListViewData*) { lv.UpdateView(); };
    lv.resize(1000, 600);
    lv.SetViewData(&vd);
    vd.UpdateColumnState(&lv, false);
    lv.show();
    const auto source = SameVisibleTexts<kCtrKeyColumnCount>(vd);
    QSortFilterProxyModel proxy;
    FilterAnyColumn(proxy, source.get());
    int nRows = 0, nProxyRows = 0;
    CompareWithReference(
        AState,
        [&] {
            vd.SetSearchText(kSearch);
            vd.DataHint(0, kScreenRows - 1);
            QCoreApplication::processEvents();
            nRows = vd.GetCount();
            vd.SetSearchText(QString());
            vd.DataHint(0, kScreenRows - 1);
        },
        [&] {
            proxy.setFilterFixedString(kSearch);
            nProxyRows = proxy.rowCount();
            proxy.setFilterFixedString(QString());
            benchmark::DoNotOptimize(proxy.rowCount());
        });
    AState.counters["rows"] = nRows;
    AState.counters["proxy_rows"] = nProxyRows;
}

} // namespace

BENCHMARK(BM_CtrKeyTableRebuildAndSearch65536)->UseManualTime()->Unit(benchmark::kMillisecond);
