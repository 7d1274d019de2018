// The area list of a facility as a table of 50,000 rows (50 buildings of 1,000 rooms each), exported
// and imported as CSV, XLSX and ODS (memory only: no database is open).

#include "foundation/uExcelTable.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uTableExport.h"
#include "model/uDbTypesFacility.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A benchmark argument from 0 to 2 picks the file suffix, the writer and the reader, so kSuffix,
// Writer and Reader must keep the same order of formats. The facility is built before the timed
// loop. The export run writes it to one path on every pass, while the import run writes the file
// once and then reads it into a new facility on every pass. Both report areas per second, with the
// buildings counted as well as the rooms.
constexpr int Buildings = 50;
constexpr int Rooms = 1000;
const std::vector<TFacAreaColumnId> kCols = {TFacAreaColumnId::faciArea, TFacAreaColumnId::faciNoC,
                                             TFacAreaColumnId::faciDescription};
// Indexed directly by state.range(0), so a further format needs an entry here, a branch in Writer
// and Reader and a wider DenseRange.
const char* kSuffix[] = {"csv", "xlsx", "ods"};

std::unique_ptr<TFacility> BigFacility()
{
    auto f = std::make_unique<TFacility>();
    for (int b = 0; b < Buildings; ++b) {
        TArea* pB = f->NewArea(QStringLiteral("Building %1").arg(b), QStringLiteral("Site part %1").arg(b), false,
                               nullptr, -1);
        for (int r = 0; r < Rooms; ++r)
            f->NewArea(QStringLiteral("Room %1").arg(r), QStringLiteral("Room %1 of building %2").arg(r).arg(b), false,
                       pB, -1);
    }
    return f;
}

std::unique_ptr<TBTableExport> Writer(int64_t AKind)
{
    if (AKind == 1)
        return std::make_unique<TExcelTableExport>();
    if (AKind == 2)
        return std::make_unique<TOOCalcTableExport>();
    // Kind 0 ends up here, as would a number without a branch above; the flag is set while the
    // pointer still has the concrete type.
    auto p = std::make_unique<TCsvTableExport>();
    p->m_fUtf8 = true;
    return p;
}

std::unique_ptr<TBTableImport> Reader(int64_t AKind)
{
    if (AKind == 1)
        return std::make_unique<TExcelTableImport>();
    if (AKind == 2)
        return std::make_unique<TOOCalcTableImport>();
    return std::make_unique<TCsvTableImport>();
}

void BM_ExportAreas(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto f = BigFacility();
    const QString sFile = dir.filePath(QStringLiteral("areas.") + QLatin1String(kSuffix[state.range(0)]));
    for (auto _ : state) {
        auto w = Writer(state.range(0));
        f->ExportAreas(sFile, *w, kCols);
    }
    // Each building is an area too: 50 * (1000 + 1) = 50,050 per pass.
    state.SetItemsProcessed(state.iterations() * Buildings * (Rooms + 1));
}
BENCHMARK(BM_ExportAreas)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ImportAreas(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("areas.") + QLatin1String(kSuffix[state.range(0)]));
    {
        // The scope frees the source facility and the writer before timing starts, so only the
        // file is left for the loop.
        const auto f = BigFacility();
        auto w = Writer(state.range(0));
        f->ExportAreas(sFile, *w, kCols);
    }
    for (auto _ : state) {
        TFacility f;
        auto r = Reader(state.range(0));
        f.ImportAreas(sFile, *r, false);
        benchmark::DoNotOptimize(f.m_oAreas.Count());
    }
    state.SetItemsProcessed(state.iterations() * Buildings * (Rooms + 1));
}
BENCHMARK(BM_ImportAreas)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
