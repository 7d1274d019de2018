// The access-rights table on a facility of 20,000 rights six levels deep (every level expanded):
// rebuilding its rows with a search text that one name in a hundred holds (each match shown with its
// ancestors, the connectors computed) and preparing one screen of cells (50 rows), against a plain
// depth-first walk that tests every name with the same search, in the same run. Reports the table's
// time and its ratio to the walk ("ratio" < 1: faster).

#include "FacBenchRig.h"
#include "QtBenchRig.h"

#include "facility_pages/uFacArViewData.h"
#include "model/uDbTypesFacTrees.h"
#include "ui_kit/uTableCtrl.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRights = 20000;
constexpr int kLevels = 6;
constexpr int kFanOut = 5;
constexpr int kScreenRows = 50;

struct TBenchRights : TFacBenchRig
{
    TBenchRights()
    {
        while (m_nMade < kRights)
            Add(oFac.m_oARs, nullptr, 0);
    }
    void Add(TFacOwnList<TAccessRight>& AList, TAccessRight* AParent, int ALevel)
    {
        auto p = std::make_unique<TAccessRight>(AParent);
        p->m_pFacility = &oFac;
        p->m_sName = m_nMade % 100 == 7 ? QStringLiteral("Gate %1 west").arg(m_nMade)
                                        : QStringLiteral("Right %1 of level %2").arg(m_nMade).arg(ALevel);
        p->m_sDescription = QStringLiteral("Door group %1").arg(m_nMade % 37);
        ++m_nMade;
        TAccessRight* pNode = p.get();
        AList.Add(std::move(p));
        for (int i = 0; i < kFanOut && ALevel + 1 < kLevels && m_nMade < kRights; ++i)
            Add(pNode->m_oARs, pNode, ALevel + 1);
    }
    int m_nMade = 0;
};

// Every name tested once in a plain depth-first walk: the least a rebuild with a search costs.
int WalkPlain(const TFacOwnList<TAccessRight>& AList, const TQuickSearch& ASearch)
{
    int n = 0;
    for (const TAccessRight* p : AList)
        n += (ASearch.CheckStr(p->m_sName) ? 1 : 0) + WalkPlain(p->m_oARs, ASearch);
    return n;
}

void BM_ArTreeRowsWithSearch20000(benchmark::State& AState)
{
    TBenchRights rights;
    TFacArViewData vd(rights.oFac);
    TListView lv;
    vd.OnUpdateAllView = [&](TVirtualListViewData*) { lv.UpdateView(); };
    lv.resize(1000, 600);
    lv.SetOptions({TTableOption::toTreeMode, TTableOption::toExpColBtn, TTableOption::toHasLines});
    lv.SetViewData(&vd);
    vd.UpdateColumnState(&lv, false);
    vd.SetSearchColId(TFacArColumnId::farciAccessRight);
    lv.show();
    const QString sSearch = QStringLiteral("gate");
    int nRows = 0;
    CompareWithReference(
        AState,
        [&] {
            vd.SetSearchText(sSearch);
            vd.DataHint(0, kScreenRows - 1);
        },
        [&] {
            const TQuickSearch search(sSearch);
            benchmark::DoNotOptimize(WalkPlain(rights.oFac.m_oARs, search));
        },
        TPostedEvents::Timed,
        [&] {
            nRows = vd.GetCount();
            vd.SetSearchText(QString());
        });
    AState.counters["rights"] = rights.m_nMade;
    AState.counters["rows"] = nRows;
}

} // namespace

BENCHMARK(BM_ArTreeRowsWithSearch20000)->UseManualTime()->Unit(benchmark::kMillisecond);
