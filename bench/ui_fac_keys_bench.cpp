// The facility keys table on a facility of 100,000 keys (a holder for every second key, a description
// for every key), in the same run as a reference:
// - rebuilding its rows with a search text that matches about a tenth of them and preparing one screen
//   of cells (50 rows), against a plain loop making and searching each key's cells in the visible
//   columns as the table does;
// - the "Keys" page opened on a facility tab (made, its table filled, painted once), against a plain
//   QTableView with a sort proxy over the same texts, made, filled and painted once.
// Reports the table's time and its ratios to the reference ("ratio" of wall-clock, "cpu_ratio" of CPU
// time; < 1: faster); "found" (the reference's) equals "rows" (the table's).

#include "FacBenchRig.h"
#include "FacPageOpenRig.h"
#include "QtBenchRig.h"

#include "facility_pages/uFacKeyViewData.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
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

// The search the table runs, as a plain loop: each key's cells in the visible columns (AVisible, bit
// id - 1), made in column order and tested until one matches. The number of keys found.
int SearchPlain(const TFacility& AFac, const TKeyFormat* AFmt, uint64_t AVisible, const TQuickSearch& ASearch)
{
    using C = TFacKeyColumnId;
    const auto shown = [AVisible](C ACol) { return ((AVisible >> (int(ACol) - 1)) & 1) != 0; };
    int nFound = 0;
    for (const TFacKey* p : AFac.m_oKeys) {
        const TEmployee* pHolder = p->m_pEmployee;
        const TDepartment* pDep = pHolder != nullptr ? pHolder->m_pDepartment : nullptr;
        const bool fMatch =
            (shown(C::fkciIdx) && ASearch.CheckStr(QString::number(nFound + 1))) ||
            (shown(C::fkciNumber) && ASearch.CheckStr(p->m_rKeyNum.FormatNumDef(AFmt, QString()))) ||
            (shown(C::fkciShort) && ASearch.CheckFlag(p->m_rKeyNum.IsShort())) ||
            (shown(C::fkciDual) && ASearch.CheckFlag(p->m_rKeyNum.IsDual())) ||
            (shown(C::fkciFunctional) && ASearch.CheckFlag(p->m_fFunctional)) ||
            (shown(C::fkciType) && p->m_nKeyType != TKeyType::ktUndef &&
             ASearch.CheckStr(FacKeyTypeAbbr(p->m_nKeyType))) ||
            (shown(C::fkciEmployee) && pHolder != nullptr && ASearch.CheckStr(pHolder->GetFullName())) ||
            (shown(C::fkciDepartment) && pDep != nullptr && ASearch.CheckStr(pDep->GetPath())) ||
            (shown(C::fkciPhoto) && pHolder != nullptr && ASearch.CheckStr(pHolder->Photo())) ||
            (shown(C::fkciCreated) && ASearch.CheckDateTime(p->m_dtCreated)) ||
            (shown(C::fkciAccessRight) && p->m_pAccessRight != nullptr &&
             ASearch.CheckStr(p->m_pAccessRight->GetPath())) ||
            (shown(C::fkciArIndividual) && ASearch.CheckFlag(p->m_fArIndividual)) ||
            (shown(C::fkciDescription) && ASearch.CheckStr(p->Description()));
        nFound += fMatch ? 1 : 0;
    }
    return nFound;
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
    const QString sSearch = QStringLiteral("building 3");
    const TQuickSearch search(sSearch);
    int nRows = 0, nFound = 0;
    CompareWithReference(
        AState,
        [&] {
            vd.SetSearchText(sSearch);
            vd.DataHint(0, kScreenRows - 1);
        },
        [&] { nFound = SearchPlain(keys.fac, keys.doc.m_pKeyViewFmt, vd.VisibleColumns(), search); },
        TPostedEvents::Timed,
        [&] {
            nRows = vd.GetCount();
            vd.SetSearchText(QString());
        });
    AState.counters["rows"] = nRows;
    AState.counters["found"] = nFound;
}

void BM_KeysPageOpened100000(benchmark::State& AState)
{
    TBenchKeys keys;
    CompareFacPageOpen<TFacKeyViewData>(AState, keys.fac, TFacPageN::fpKeys);
}

} // namespace

BENCHMARK(BM_KeyRowsWithSearch100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysPageOpened100000)->UseManualTime()->Unit(benchmark::kMillisecond);
