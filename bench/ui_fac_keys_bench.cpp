// The facility keys table on a facility of 100,000 keys (a holder for every second key, a description
// for every key): rebuilding its rows with a search text that matches about a tenth of them and
// preparing one screen of cells (50 rows), against formatting every key number once in a plain loop,
// in the same run. Reports the table's time and its ratio to the formatting ("ratio" < 1: faster).

#include "FacBenchRig.h"
#include "QtBenchRig.h"

#include "facility_pages/uFacKeyViewData.h"
#include "model/uDbTypesFacPeople.h"
#include "ui_kit/uTableCtrl.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kKeys = 100000;
constexpr int kScreenRows = 50;

struct TBenchKeys : TFacBenchRig
{
    TBenchKeys() : fac(oFac), doc(oDoc)
    {
        for (int i = 0; i < kKeys / 2; ++i) {
            auto p = std::make_unique<TEmployee>();
            p->m_pFacility = &fac;
            p->SetNamesField(QStringLiteral("Name%1").arg(i), QStringLiteral("Family%1").arg(i % 977), QString());
            fac.m_oEmps.Add(std::move(p));
        }
        for (int i = 0; i < kKeys; ++i) {
            auto p = std::make_unique<TFacKey>();
            p->m_pFacility = &fac;
            p->m_rKeyNum.SetAsUInt64(0x10000000000ull + uint64_t(i) * 7919u);
            p->m_nKeyType = TKeyType::ktSimple;
            p->SetDescriptionField(QStringLiteral("Door %1 of building %2").arg(i % 40).arg(i % 10));
            if (i % 2 == 0)
                p->m_pEmployee = fac.m_oEmps[i / 2];
            fac.m_oKeys.Add(std::move(p));
        }
    }
    TFacility& fac;
    TDbDoc& doc;
};

// Every key number formatted once: the least a row costs.
int FormatPlain(const TFacility& AFac, const TKeyFormat* AFmt)
{
    int nChars = 0;
    for (const TFacKey* p : AFac.m_oKeys)
        nChars += int(p->m_rKeyNum.FormatNumDef(AFmt, QString()).size());
    return nChars;
}

void BM_KeyRowsWithSearch100000(benchmark::State& AState)
{
    TBenchKeys keys;
    TFacKeyViewData vd(keys.fac);
    TListView lv;
    vd.OnUpdateAllView = [&](TVirtualListViewData*) { lv.UpdateView(); };
    lv.resize(1000, 600);
    lv.SetViewData(&vd);
    vd.UpdateColumnState(&lv, false);
    lv.show();
    int nRows = 0;
    CompareWithReference(
        AState,
        [&] {
            vd.SetSearchText(QStringLiteral("building 3"));
            vd.DataHint(0, kScreenRows - 1);
        },
        [&] { benchmark::DoNotOptimize(FormatPlain(keys.fac, keys.doc.m_pKeyViewFmt)); }, TPostedEvents::Timed,
        [&] {
            nRows = vd.GetCount();
            vd.SetSearchText(QString());
        });
    AState.counters["rows"] = nRows;
}

} // namespace

BENCHMARK(BM_KeyRowsWithSearch100000)->UseManualTime()->Unit(benchmark::kMillisecond);
