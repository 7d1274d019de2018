// The facility employees table on a facility of 50,000 employees (departments, posts and descriptions
// on many of them), in the same run as a reference:
// - rebuilding its rows with a search text that matches about a tenth of them and preparing one screen
//   of cells (50 rows), against a plain loop testing each employee's full name with the same search;
// - the "Employees" page opened on a facility tab (made, its table filled, painted once), against a
//   plain QTableView with a sort proxy over the same texts, made, filled and painted once.
// Reports the table's time and its ratios to the reference ("ratio" of wall-clock, "cpu_ratio" of CPU
// time; < 1: faster).

#include "FacBenchRig.h"
#include "FacPageOpenRig.h"
#include "QtBenchRig.h"

#include "facility_pages/uFacEmpViewData.h"
#include "model/uDbTypesFacPeople.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableViewData.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEmployees = 50000;
constexpr int kScreenRows = 50;
const QString kSearch = QStringLiteral("family3");

struct TBenchEmps : TFacBenchRig
{
    TBenchEmps() : fac(oFac)
    {
        for (int i = 0; i < 20; ++i) {
            auto p = std::make_unique<TPost>();
            p->m_pFacility = &fac;
            p->m_sTitle = QStringLiteral("Post %1").arg(i);
            fac.m_oPosts->Insert(std::move(p));
        }
        for (int i = 0; i < kEmployees; ++i) {
            auto p = std::make_unique<TEmployee>();
            p->m_pFacility = &fac;
            p->SetNamesField(QStringLiteral("Name%1").arg(i), QStringLiteral("Family%1").arg(i % 10),
                             QStringLiteral("Second%1").arg(i % 31));
            p->SetPhoneNumberField(QStringLiteral("+1 555 %1").arg(i, 6, 10, QLatin1Char('0')));
            p->SetDescriptionField(QStringLiteral("Shift %1\rnotes").arg(i % 3));
            if (i % 3 == 0)
                p->m_pPost = (*fac.m_oPosts)[i % 20];
            fac.m_oEmps.Add(std::move(p));
        }
    }
    TFacility& fac;
};

// Every full name tested once with the search: the least a row costs.
int SearchPlain(const TFacility& AFac, const TQuickSearch& ASearch)
{
    int nFound = 0;
    for (const TEmployee* p : AFac.m_oEmps)
        nFound += ASearch.CheckStr(p->GetFullName()) ? 1 : 0;
    return nFound;
}

void BM_EmployeeRowsWithSearch50000(benchmark::State& AState)
{
    TBenchEmps emps;
    TFacEmpViewData vd(emps.fac);
    TListView lv;
    vd.OnUpdateAllView = [&](TVirtualListViewData*) { lv.UpdateView(); };
    lv.resize(1000, 600);
    lv.SetViewData(&vd);
    vd.UpdateColumnState(&lv, false);
    lv.show();
    const TQuickSearch search(kSearch);
    int nRows = 0;
    CompareWithReference(
        AState,
        [&] {
            vd.SetSearchText(kSearch);
            vd.DataHint(0, kScreenRows - 1);
        },
        [&] { benchmark::DoNotOptimize(SearchPlain(emps.fac, search)); }, TPostedEvents::Timed,
        [&] {
            nRows = vd.GetCount();
            vd.SetSearchText(QString());
        });
    AState.counters["rows"] = nRows;
}

void BM_EmployeesPageOpened50000(benchmark::State& AState)
{
    TBenchEmps emps;
    CompareFacPageOpen<TFacEmpViewData>(AState, emps.fac, TFacPageN::fpEmployees);
}

} // namespace

BENCHMARK(BM_EmployeeRowsWithSearch50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmployeesPageOpened50000)->UseManualTime()->Unit(benchmark::kMillisecond);
