// The database layer under load: many statements in one transaction, walking many rows, nested
// transaction levels and a backup of a large file.

#include "database/uDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Puts TDb under four loads: bulk inserts, a full row walk, nested transactions and backups. Each
// benchmark first builds its own TBenchFile, which fills a fresh database in a temporary folder
// outside the timed loop, and then works on it through TBenchDb, whose using-declarations make the
// SQL calls public. Nothing is shared between benchmarks, so the rows one of them writes do not
// reach the next.
class TBenchDb : public TDb
{
public:
    using TDb::ExecSql;
    using TDb::InsertSql;
    using TDb::OpenSql;
};

// A prepared database in a temporary folder with nRows facility rows.
struct TBenchFile
{
    explicit TBenchFile(int nRows)
    {
        m_oDb.SetFileName(m_oDir.filePath(QStringLiteral("bench_2.db")));
        m_oDb.Open();
        m_oDb.Prepare();
        // One transaction around all inserts spares a commit per row, which matters when the
        // backup benchmark asks for 200,000 rows.
        TDbTransactionPtr pTrans = m_oDb.BeginTransaction();
        for (int i = 0; i < nRows; ++i)
            m_oDb.InsertSql(QStringLiteral("INSERT INTO fac (title, description, list_order) VALUES (:p0, :p1, :p2)"),
                            {QStringLiteral("Facility %1").arg(i), QStringLiteral("description of the facility"), i});
        m_oDb.EndTransaction(pTrans, true);
    }
    ~TBenchFile() { m_oDb.Close(); }

    // Must stay declared before m_oDb: members are destroyed in reverse order, so the folder is
    // removed only after the database object is gone.
    QTemporaryDir m_oDir;
    TBenchDb m_oDb;
};

void BM_InsertRowsInOneTransaction(benchmark::State& state)
{
    TBenchFile f(1);
    const int nRows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TDbTransactionPtr pTrans = f.m_oDb.BeginTransaction();
        for (int i = 0; i < nRows; ++i)
            f.m_oDb.InsertSql(QStringLiteral("INSERT INTO post (title, fac_id) VALUES (:p0, :p1)"),
                              {QStringLiteral("Post %1").arg(i), 1});
        f.m_oDb.EndTransaction(pTrans, false);
    }
    state.SetItemsProcessed(state.iterations() * nRows);
}
BENCHMARK(BM_InsertRowsInOneTransaction)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WalkRows(benchmark::State& state)
{
    const int nRows = static_cast<int>(state.range(0));
    TBenchFile f(nRows);
    for (auto _ : state) {
        int64_t nSum = 0;
        TDbQuery& q = f.m_oDb.OpenSql(QStringLiteral("SELECT fac_id, title, description, list_order FROM fac"));
        for (; !q.Eof(); q.Next()) {
            nSum += q.AsInt64(0) + q.AsString(1).size() + q.AsString(2).size() + q.AsInt64(3);
        }
        // q is only a reference, so leaving the scope does not end the query; it is closed here
        // before the next round opens the statement again.
        q.Close();
        benchmark::DoNotOptimize(nSum);
    }
    state.SetItemsProcessed(state.iterations() * nRows);
}
BENCHMARK(BM_WalkRows)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NestedTransactionLevels(benchmark::State& state)
{
    TBenchFile f(1);
    // Stays open across the whole loop, so each inner transaction is a nested level and never the
    // outermost one.
    TDbTransactionPtr pOuter = f.m_oDb.BeginTransaction();
    for (auto _ : state) {
        TDbTransactionPtr pInner = f.m_oDb.BeginTransaction();
        f.m_oDb.SetTitle(QStringLiteral("fac"), 1, QStringLiteral("x"));
        f.m_oDb.EndTransaction(pInner, true);
    }
    f.m_oDb.EndTransaction(pOuter, false);
}
BENCHMARK(BM_NestedTransactionLevels);

void BM_BackupOfALargeFile(benchmark::State& state)
{
    TBenchFile f(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        // The growing number gives each round a new target, b_1.bak, then b_2.bak.
        const QString sFile = f.m_oDir.filePath(QStringLiteral("b_%1.bak").arg(++n));
        f.m_oDb.CreateBackup(sFile);
        state.PauseTiming();
        QFile::remove(sFile);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupOfALargeFile)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
