// The departments table on a facility of 20,000 departments six levels deep, rebuilt with a search
// text against a plain depth-first walk testing each name with it, in the same run (FacTreeBenchRig.h).

#include "FacTreeBenchRig.h"

#include "facility_pages/uFacDepViewData.h"

namespace {

void BM_DepTreeRowsWithSearch20000(benchmark::State& AState)
{
    TFacTreeBenchRig<TDepartment> deps(&TFacility::m_oDeps);
    RunFacTreeRowsWithSearch<TDepartment, TFacDepViewData>(AState, deps, TFacDepColumnId::fdciDepartment);
}

} // namespace

BENCHMARK(BM_DepTreeRowsWithSearch20000)->UseManualTime()->Unit(benchmark::kMillisecond);
