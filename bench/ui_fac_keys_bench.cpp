// The facility keys table on a facility of 100,000 keys (a holder for every second key, a description
// for every key): rebuilding its rows with a search text that matches about a tenth of them and
// preparing one screen of cells (50 rows), against formatting every key number once in a plain loop,
// in the same run. Reports the table's time and its ratio to the formatting ("ratio" < 1: faster).

#include "FacBenchRig.h"
#include "UiBenchMain.h"

#include "facility_pages/uFacKeyViewData.h"
#include "model/uDbTypesFacPeople.h"
#include "ui_kit/uTableCtrl.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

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
            p->m_sFirstName = QStringLiteral("Name%1").arg(i);
            p->m_sLastName = QStringLiteral("Family%1").arg(i % 977);
            fac.m_oEmps.Add(std::move(p));
        }
        for (int i = 0; i < kKeys; ++i) {
            auto p = std::make_unique<TFacKey>();
            p->m_pFacility = &fac;
            p->m_rKeyNum.SetAsUInt64(0x10000000000ull + uint64_t(i) * 7919u);
            p->m_nKeyType = TKeyType::ktSimple;
            p->m_sDescription = QStringLiteral("Door %1 of building %2").arg(i % 40).arg(i % 10);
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
    double fOurs = 0, fPlain = 0;
    int nRows = 0;
    for (auto _ : AState) {
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        vd.SetSearchText(QStringLiteral("building 3"));
        vd.DataHint(0, kScreenRows - 1);
        QCoreApplication::processEvents();
        const double a = double(t.nsecsElapsed()) / 1e9;
        nRows = vd.GetCount();
        vd.SetSearchText(QString());
        QCoreApplication::processEvents();
        t.restart();
        benchmark::DoNotOptimize(FormatPlain(keys.fac, keys.doc.m_pKeyViewFmt));
        const double b = double(t.nsecsElapsed()) / 1e9;
        AState.SetIterationTime(a);
        fOurs += a;
        fPlain += b;
    }
    AState.counters["rows"] = nRows;
    AState.counters["ratio"] = fPlain > 0 ? fOurs / fPlain : 0;
}

} // namespace

BENCHMARK(BM_KeyRowsWithSearch100000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunUiBenchmarks(argc, argv);
}
