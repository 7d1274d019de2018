// Opening the whole document: 200 controllers whose stored key memories hold 2,000 keys each, a facility
// of 50,000 employees and 100,000 keys. The load time is compared with the time the sqlite3 program
// needs to read the same tables in full ("SELECT *" of each); ratio_to_sqlite3 reports the quotient.

#include "DocBenchFile.h"
#include "database/uDb.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <QProcess>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace DocBench;

// Times the opening of one large document inside this process and sets it against the sqlite3
// program reading the same tables. File() constructs the shared document file on its first call,
// so both benchmarks call it before their loops to keep that work out of the results. The two
// helpers measure themselves and return seconds, which the benchmarks hand over as manual time.
TDocFile& File()
{
    static TDocFile f;
    return f;
}

struct TLoaded
{
    std::size_t nCtrs = 0;
    std::size_t nEmps = 0;
    std::size_t nKeys = 0;
};

// Only construction, SetFileName and Open lie between the two clock readings; counting and closing
// come afterwards.
double OpenDocumentSeconds(TLoaded& VLoaded)
{
    TDocFile& f = File();
    const auto t0 = std::chrono::steady_clock::now();
    TDbDoc oDoc;
    g_pDbDoc = &oDoc;
    oDoc.SetFileName(f.sFile);
    oDoc.Open(true);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    VLoaded.nCtrs = oDoc.m_oCtrs.size();
    // The caller passes the same struct every round and the loop below adds to it, so without this
    // reset a second round would report twice the employees and keys.
    VLoaded.nEmps = VLoaded.nKeys = 0;
    for (const auto& pFac : oDoc.m_oFacs) {
        VLoaded.nEmps += static_cast<std::size_t>(pFac->m_oEmps.Count());
        VLoaded.nKeys += static_cast<std::size_t>(pFac->m_oKeys.Count());
    }
    oDoc.Close(false);
    // Both globals are cleared before oDoc is destroyed at the return, so g_pDbDoc does not keep
    // pointing at a dead local.
    g_pDbDoc = nullptr;
    g_pDocDevices = nullptr;
    return s;
}

// The sqlite3 program reading every table of the schema in full, its output thrown away.
double Sqlite3ReadSeconds()
{
    QStringList aSql;
    for (const QString& sTag : TDb::TableTags())
        aSql << QStringLiteral("SELECT * FROM %1;").arg(sTag);
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    const auto t0 = std::chrono::steady_clock::now();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File().sFile, aSql.join(QLatin1Char(' '))});
    // A failed start, a run beyond 120 seconds or a non-zero exit code gives -1, which callers
    // recognise because a real duration is not negative.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_OpenDocument(benchmark::State& state)
{
    File();
    TLoaded oLoaded;
    double fTotal = 0;
    for (auto _ : state) {
        const double s = OpenDocumentSeconds(oLoaded);
        state.SetIterationTime(s);
        fTotal += s;
    }
    // The counts are those of the last round, as each load overwrites them.
    if (oLoaded.nCtrs != CtrCount || oLoaded.nEmps != EmpCount || oLoaded.nKeys != FacKeyCount)
        state.SkipWithError("the document did not load everything");
    // Starts above any real duration so that the first run replaces it; the fastest of three runs
    // is kept.
    double fSqlite = 1e9;
    for (int i = 0; i < 3; ++i) {
        const double s = Sqlite3ReadSeconds();
        if (s < 0) {
            state.SkipWithError("the sqlite3 program failed");
            return;
        }
        fSqlite = std::min(fSqlite, s);
    }
    state.counters["controllers"] = CtrCount;
    state.counters["employees"] = EmpCount;
    state.counters["facility_keys"] = FacKeyCount;
    state.counters["sqlite3_ms"] = fSqlite * 1000;
    // Mean load time over the best sqlite3 time: 2.0 s in total over 5 iterations is 0.4 s, and
    // against 0.2 s that gives 2.
    state.counters["ratio_to_sqlite3"] = fTotal / static_cast<double>(state.iterations()) / fSqlite;
}
BENCHMARK(BM_OpenDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Sqlite3ReadTables(benchmark::State& state)
{
    File();
    for (auto _ : state) {
        const double s = Sqlite3ReadSeconds();
        if (s < 0) {
            state.SkipWithError("the sqlite3 program failed");
            return;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_Sqlite3ReadTables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
