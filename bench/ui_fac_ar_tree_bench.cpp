// The access-rights table on a facility of 20,000 rights six levels deep, rebuilt with a search text
// against a plain depth-first walk testing each name with it, in the same run (FacTreeBenchRig.h).

#include "FacTreeBenchRig.h"

#include "facility_pages/uFacArViewData.h"

namespace {

void BM_ArTreeRowsWithSearch20000(benchmark::State& AState)
{
    TFacTreeBenchRig<TAccessRight> rights(&TFacility::m_oARs);
    RunFacTreeRowsWithSearch<TAccessRight, TFacArViewData>(AState, rights, TFacArColumnId::farciAccessRight);
}

} // namespace

BENCHMARK(BM_ArTreeRowsWithSearch20000)->UseManualTime()->Unit(benchmark::kMillisecond);
