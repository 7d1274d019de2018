// The facility employees table on a facility of 50,000 employees (departments, posts and descriptions
// on many of them), in the same run as a reference:
// - rebuilding its rows with a search text that matches about a tenth of them and preparing one screen
//   of cells (50 rows), against a plain loop making and searching each employee's cells in the visible
//   columns as the table does;
// - the "Employees" page opened on a facility tab (made, its table filled, painted once), against a
//   plain QTableView with a sort proxy over the same texts, made, filled and painted once.
// Reports the table's time and its ratios to the reference ("ratio" of wall-clock, "cpu_ratio" of CPU
// time; < 1: faster); "found" (the reference's) equals "rows" (the table's).

#include "FacBenchRig.h"
#include "FacPageOpenRig.h"
#include "QtBenchRig.h"

#include "facility_pages/uFacEmpViewData.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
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

// The search the table runs, as a plain loop: each employee's cells in the visible columns (AVisible,
// bit id - 1), made in column order and tested until one matches. The number of employees found.
int SearchPlain(const TFacility& AFac, uint64_t AVisible, const TQuickSearch& ASearch)
{
    using C = TFacEmpColumnId;
    const auto shown = [AVisible](C ACol) { return ((AVisible >> (int(ACol) - 1)) & 1) != 0; };
    int nFound = 0;
    for (const TEmployee* p : AFac.m_oEmps) {
        const bool fMatch =
            (shown(C::feciIdx) && ASearch.CheckStr(QString::number(nFound + 1))) ||
            (shown(C::feciLastName) && ASearch.CheckStr(p->LastName())) ||
            (shown(C::feciFirstName) && ASearch.CheckStr(p->FirstName())) ||
            (shown(C::feciSecondName) && ASearch.CheckStr(p->SecondName())) ||
            (shown(C::feciFullName) && ASearch.CheckStr(p->GetFullName())) ||
            (shown(C::feciBirthDate) && ASearch.CheckDate(p->m_dtBirthDate)) ||
            (shown(C::feciPost) && p->m_pPost != nullptr && ASearch.CheckStr(p->m_pPost->m_sTitle)) ||
            (shown(C::feciDepartment) && p->m_pDepartment != nullptr &&
             ASearch.CheckStr(p->m_pDepartment->GetPath())) ||
            (shown(C::feciPhone) && ASearch.CheckStr(p->PhoneNumber())) ||
            (shown(C::feciEMail) && ASearch.CheckStr(p->EMail())) ||
            (shown(C::feciPhoto) && ASearch.CheckStr(p->Photo())) ||
            (shown(C::feciKeys) && ASearch.CheckStr(QString::number(p->m_aKeys.size()))) ||
            (shown(C::feciAccessRight) && p->m_pAccessRight != nullptr &&
             ASearch.CheckStr(p->m_pAccessRight->GetPath())) ||
            (shown(C::feciArIndividual) && ASearch.CheckFlag(p->m_fArIndividual)) ||
            (shown(C::feciDescription) && ASearch.CheckStr(p->Description()));
        nFound += fMatch ? 1 : 0;
    }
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
    int nRows = 0, nFound = 0;
    CompareWithReference(
        AState,
        [&] {
            vd.SetSearchText(kSearch);
            vd.DataHint(0, kScreenRows - 1);
        },
        [&] { nFound = SearchPlain(emps.fac, vd.VisibleColumns(), search); }, TPostedEvents::Timed,
        [&] {
            nRows = vd.GetCount();
            vd.SetSearchText(QString());
        });
    AState.counters["rows"] = nRows;
    AState.counters["found"] = nFound;
}

void BM_EmployeesPageOpened50000(benchmark::State& AState)
{
    TBenchEmps emps;
    CompareFacPageOpen<TFacEmpViewData>(AState, emps.fac, TFacPageN::fpEmployees);
}

} // namespace

BENCHMARK(BM_EmployeeRowsWithSearch50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmployeesPageOpened50000)->UseManualTime()->Unit(benchmark::kMillisecond);
