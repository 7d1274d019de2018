// Opening the document of a large installation (DocBenchFile.h) in a fresh process, as the program does on
// start, against the sqlite3 program selecting the same data.
//
// Each load runs in a child process (this program started again with --load-child) that opens the document
// on a cold heap, reports the load's own time and CPU time, closes the document and exits. The reference is
// the sqlite3 program running the SELECT statements that the load itself ran, with their values filled in:
// a traced load (--trace-child) records them first. Both are started the same way and timed from the start
// to the end of the process; the CPU time of a process is its user plus system time.
//
// BM_FreshProcessLoadTiny does the same with a tiny document of the same shape (two controllers, five
// employees, eight keys), which measures what the process's start and end cost.
//
// Counters (medians over the iterations, each iteration one load and one sqlite3 run):
//   load_cpu_ratio     CPU time of the load inside the child / CPU time of the sqlite3 process
//   load_ratio         time of the load inside the child / time of the sqlite3 process
//   process_ratio      time of the whole child process / time of the sqlite3 process
//   process_cpu_ratio  CPU time of the whole child process / CPU time of the sqlite3 process
// No peak resident memory is reported: a started process inherits its starter's peak at exec.
// BM_DocumentHeap reports the heap the loaded document holds, per facility key, and what the keys alone
// hold (the heap given back when they are dropped), per key; then what the employees hold (given back
// when they are dropped after the keys), per facility key as well, which tells the rest of the heap apart.

#include "DocBenchFile.h"
#include "database/uDb.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <malloc.h>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace DocBench;

constexpr const char* LoadChildArg = "--load-child";
constexpr const char* TraceChildArg = "--trace-child";

double Seconds(const timespec& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Now(clockid_t nClock)
{
    timespec t{};
    clock_gettime(nClock, &t);
    return Seconds(t);
}

// ---- the child ----

struct TChildReport
{
    double fLoadSeconds = 0;
    double fLoadCpuSeconds = 0;
    int nCtrs = 0;
    int nEmps = 0;
    int nKeys = 0;
};

void CountLoaded(const TDbDoc& ADoc, TChildReport& VReport)
{
    VReport.nCtrs = static_cast<int>(ADoc.m_oCtrs.size());
    for (const auto& pFac : ADoc.m_oFacs) {
        VReport.nEmps += pFac->m_oEmps.Count();
        VReport.nKeys += pFac->m_oKeys.Count();
    }
}

int TraceStatement(unsigned, void*, void* pStmt, void*)
{
    char* s = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(pStmt));
    if (s != nullptr && (strncmp(s, "SELECT", 6) == 0 || strncmp(s, "WITH", 4) == 0))
        printf("%s;\n", s);
    sqlite3_free(s);
    return 0;
}

// Opens the document as the program does and reports on stdout; with ATrace the report is the SELECT
// statements of the load, one per line, with their values.
int RunChild(const char* AFile, bool ATrace)
{
    TAppSettings oSettings{true};
    g_pAppSettings = &oSettings;
    TChildReport r;
    {
        const double t0 = Now(CLOCK_MONOTONIC);
        const double c0 = Now(CLOCK_PROCESS_CPUTIME_ID);
        TDbDoc oDoc;
        g_pDbDoc = &oDoc;
        oDoc.SetFileName(QString::fromLocal8Bit(AFile));
        if (ATrace) {
            oDoc.Db().Open();
            sqlite3_trace_v2(TDbPlumbing::Handle(oDoc.Db()), SQLITE_TRACE_STMT, TraceStatement, nullptr);
        }
        oDoc.Open(false);
        r.fLoadSeconds = Now(CLOCK_MONOTONIC) - t0;
        r.fLoadCpuSeconds = Now(CLOCK_PROCESS_CPUTIME_ID) - c0;
        CountLoaded(oDoc, r);
        oDoc.Close(false);
        g_pDbDoc = nullptr;
    }
    if (!ATrace)
        printf("%.9f %.9f %d %d %d\n", r.fLoadSeconds, r.fLoadCpuSeconds, r.nCtrs, r.nEmps, r.nKeys);
    g_pAppSettings = nullptr;
    return 0;
}

// ---- the parent ----

struct TProcessRun
{
    bool fOk = false;
    double fSeconds = 0;
    double fCpuSeconds = 0;
    std::string sOut;
};

// Starts the program with its arguments, its standard output read into sOut (or thrown away), and times
// it from the start to the end.
TProcessRun RunProcess(const std::vector<std::string>& AArgs, bool AKeepOutput)
{
    TProcessRun r;
    int aPipe[2] = {-1, -1};
    if (AKeepOutput && pipe(aPipe) != 0)
        return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (AKeepOutput) {
        posix_spawn_file_actions_adddup2(&fa, aPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&fa, aPipe[0]);
        posix_spawn_file_actions_addclose(&fa, aPipe[1]);
    } else {
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> aArgv;
    for (const std::string& s : AArgs)
        aArgv.push_back(const_cast<char*>(s.c_str()));
    aArgv.push_back(nullptr);
    const double t0 = Now(CLOCK_MONOTONIC);
    pid_t nPid = 0;
    const int nErr = posix_spawnp(&nPid, aArgv[0], &fa, nullptr, aArgv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (AKeepOutput)
        close(aPipe[1]);
    if (nErr != 0) {
        if (AKeepOutput)
            close(aPipe[0]);
        return r;
    }
    if (AKeepOutput) {
        char aBuf[65536];
        ssize_t n = 0;
        while ((n = read(aPipe[0], aBuf, sizeof aBuf)) > 0)
            r.sOut.append(aBuf, static_cast<size_t>(n));
        close(aPipe[0]);
    }
    int nStatus = 0;
    rusage ru{};
    if (wait4(nPid, &nStatus, 0, &ru) != nPid)
        return r;
    r.fSeconds = Now(CLOCK_MONOTONIC) - t0;
    r.fCpuSeconds = Seconds({ru.ru_utime.tv_sec, ru.ru_utime.tv_usec * 1000}) +
                    Seconds({ru.ru_stime.tv_sec, ru.ru_stime.tv_usec * 1000});
    r.fOk = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    return r;
}

std::string SelfPath()
{
    char aBuf[4096];
    const ssize_t n = readlink("/proc/self/exe", aBuf, sizeof aBuf - 1);
    return n > 0 ? std::string(aBuf, static_cast<size_t>(n)) : std::string();
}

TDocFile& File()
{
    static TDocFile f;
    return f;
}

TDocFile& TinyFile()
{
    static TDocFile f(TinyDoc);
    return f;
}

// The SELECT statements of one traced load of the file, written beside it for sqlite3 to read.
std::string WriteReferenceSql(const TDocFile& AFile)
{
    const TProcessRun r = RunProcess({SelfPath(), TraceChildArg, AFile.sFile.toStdString()}, true);
    if (!r.fOk || r.sOut.empty())
        return std::string();
    const QString sPath = AFile.oDir.filePath(QStringLiteral("load.sql"));
    QFile f(sPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(r.sOut.data(), static_cast<qint64>(r.sOut.size())) < 0)
        return std::string();
    return sPath.toStdString();
}

double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a.empty() ? 0 : a[a.size() / 2];
}

void FreshProcessLoads(benchmark::State& state, const TDocFile& AFile, const std::string& ASql)
{
    const std::string sDb = AFile.sFile.toStdString();
    if (ASql.empty()) {
        state.SkipWithError("the traced load failed");
        return;
    }
    std::vector<double> aLoad, aLoadCpu, aProc, aProcCpu, aSql, aSqlCpu;
    for (auto _ : state) {
        const TProcessRun c = RunProcess({SelfPath(), LoadChildArg, sDb}, true);
        TChildReport r;
        if (!c.fOk || sscanf(c.sOut.c_str(), "%lf %lf %d %d %d", &r.fLoadSeconds, &r.fLoadCpuSeconds, &r.nCtrs,
                             &r.nEmps, &r.nKeys) != 5) {
            state.SkipWithError("the loading process failed");
            return;
        }
        if (r.nCtrs != AFile.oShape.nCtrs || r.nEmps != AFile.oShape.nEmps || r.nKeys != AFile.oShape.nKeys) {
            state.SkipWithError("the document did not load everything");
            return;
        }
        const TProcessRun s = RunProcess({"sqlite3", "-batch", sDb, ".read " + ASql}, false);
        if (!s.fOk) {
            state.SkipWithError("the sqlite3 program failed");
            return;
        }
        state.SetIterationTime(c.fSeconds);
        aLoad.push_back(r.fLoadSeconds);
        aLoadCpu.push_back(r.fLoadCpuSeconds);
        aProc.push_back(c.fSeconds);
        aProcCpu.push_back(c.fCpuSeconds);
        aSql.push_back(s.fSeconds);
        aSqlCpu.push_back(s.fCpuSeconds);
    }
    const double fSql = Median(aSql);
    const double fSqlCpu = Median(aSqlCpu);
    state.counters["load_ms"] = Median(aLoad) * 1000;
    state.counters["load_cpu_ms"] = Median(aLoadCpu) * 1000;
    state.counters["process_ms"] = Median(aProc) * 1000;
    state.counters["process_cpu_ms"] = Median(aProcCpu) * 1000;
    state.counters["sqlite3_ms"] = fSql * 1000;
    state.counters["sqlite3_cpu_ms"] = fSqlCpu * 1000;
    state.counters["load_ratio"] = Median(aLoad) / fSql;
    state.counters["load_cpu_ratio"] = Median(aLoadCpu) / fSqlCpu;
    state.counters["process_ratio"] = Median(aProc) / fSql;
    state.counters["process_cpu_ratio"] = Median(aProcCpu) / fSqlCpu;
}

void BM_FreshProcessLoad(benchmark::State& state)
{
    static const std::string sSql = WriteReferenceSql(File());
    FreshProcessLoads(state, File(), sSql);
}
BENCHMARK(BM_FreshProcessLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// The same with a tiny document, where the start and the end of the process are nearly all of its time.
void BM_FreshProcessLoadTiny(benchmark::State& state)
{
    static const std::string sSql = WriteReferenceSql(TinyFile());
    FreshProcessLoads(state, TinyFile(), sSql);
}
BENCHMARK(BM_FreshProcessLoadTiny)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_DocumentHeap(benchmark::State& state)
{
    File();
    double fDocPerKey = 0;
    double fKeyBytes = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t nBefore = HeapInUse();
        TDbDoc oDoc;
        g_pDbDoc = &oDoc;
        oDoc.SetFileName(File().sFile);
        oDoc.Open(false);
        oDoc.Close(false);
        const size_t nLoaded = HeapInUse();
        int nKeys = 0;
        for (const auto& pFac : oDoc.m_oFacs) {
            nKeys += pFac->m_oKeys.Count();
            for (TEmployee* pEmp : pFac->m_oEmps)
                pEmp->m_aKeys = TEmpKeyList();
            *pFac->m_oKeyMap = TNumToKeyMap<TFacKey>();
            pFac->m_oKeys = TFacOwnList<TFacKey>();
        }
        const size_t nWithoutKeys = HeapInUse();
        if (nKeys != FacKeyCount) {
            state.SkipWithError("the document did not load everything");
            return;
        }
        int nEmps = 0;
        for (const auto& pFac : oDoc.m_oFacs) {
            nEmps += pFac->m_oEmps.Count();
            pFac->m_oEmps = decltype(pFac->m_oEmps)();
        }
        const size_t nWithoutEmps = HeapInUse();
        if (nEmps != EmpCount) {
            state.SkipWithError("the document did not load every employee");
            return;
        }
        state.counters["employee_bytes_per_facility_key"] = double(nWithoutKeys - nWithoutEmps) / nKeys;
        fDocPerKey = static_cast<double>(nLoaded - nBefore) / nKeys;
        fKeyBytes = static_cast<double>(nLoaded - nWithoutKeys) / nKeys;
        g_pDbDoc = nullptr;
        g_pDocDevices = nullptr;
    }
    state.counters["document_heap_per_facility_key"] = fDocPerKey;
    state.counters["bytes_per_facility_key"] = fKeyBytes;
}
BENCHMARK(BM_DocumentHeap)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], LoadChildArg) == 0)
        return RunChild(argv[2], false);
    if (argc == 3 && strcmp(argv[1], TraceChildArg) == 0)
        return RunChild(argv[2], true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
