// Loading the tasks of a document from its database: every task with two triggers (a date-time
// schedule and the program's start) and two actions (a program to run and a delay), as the loader
// reads them on every open.
//
// BM_LoadTasks/N: one load of N tasks; the counter us_per_task is the time per task.
// BM_LoadTasksGrowth: each iteration loads 1,000, 10,000 and 40,000 tasks; the counters are the ratios
//   of the 10k and 40k times to 10 and 40 times the 1k time (1.0: the cost grows linearly).

#include "database/uDb.h"
#include "model/uDbTaskRows.h"
#include "model/uTaskActions.h"
#include "model/uTaskTriggers.h"
#include "model/uTaskTypes.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

// A prepared database in a temporary folder with N tasks of two triggers and two actions each.
struct TTaskFile
{
    explicit TTaskFile(int ACount)
    {
        m_oDb.SetFileName(m_oDir.filePath(QStringLiteral("tasks_2.db")));
        m_oDb.Open();
        m_oDb.Prepare();
        const QString sSchedule = TDbTaskRows::TaskTriggerParamsText(*NewTaskTrigger(TTaskTriggerType::tttDateTime));
        const QString sStart =
            TDbTaskRows::TaskTriggerParamsText(*NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));
        const QString sRun = TDbTaskRows::TaskActionParamsText(*NewTaskAction(TTaskActionType::tatRunProg));
        const QString sDelay = TDbTaskRows::TaskActionParamsText(*NewTaskAction(TTaskActionType::tatDelay));
        TDbTransactionPtr pTrans = m_oDb.BeginTransaction();
        for (int i = 1; i <= ACount; ++i) {
            TDbPlumbing::Exec(m_oDb,
                              QStringLiteral("INSERT INTO task (task_id, title, description, error_text) "
                                             "VALUES (:p0, :p1, '', '')"),
                              {i, QStringLiteral("Task %1").arg(i)});
            const auto trig = [&](TTaskTriggerType AType, int AOrder, const QString& AParams) {
                TDbPlumbing::Exec(m_oDb,
                                  QStringLiteral("INSERT INTO trig (trig_type, list_order, params, task_id) "
                                                 "VALUES (:p0, :p1, :p2, :p3)"),
                                  {int(AType), AOrder, AParams, i});
            };
            const auto act = [&](TTaskActionType AType, int AOrder, const QString& AParams) {
                TDbPlumbing::Exec(m_oDb,
                                  QStringLiteral("INSERT INTO act (act_type, list_order, params, task_id) "
                                                 "VALUES (:p0, :p1, :p2, :p3)"),
                                  {int(AType), AOrder, AParams, i});
            };
            trig(TTaskTriggerType::tttDateTime, 0, sSchedule);
            trig(TTaskTriggerType::tttAppStartedAndReady, 1, sStart);
            act(TTaskActionType::tatRunProg, 0, sRun);
            act(TTaskActionType::tatDelay, 1, sDelay);
        }
        m_oDb.EndTransaction(pTrans, true);
    }
    ~TTaskFile() { m_oDb.Close(); }

    // The time of one load, in seconds.
    double Load() const
    {
        TTaskList oList;
        const auto t0 = std::chrono::steady_clock::now();
        TDbTaskRows::GetTasks(const_cast<TDb&>(m_oDb), oList, {}, {});
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(oList.Count());
        return std::chrono::duration<double>(t1 - t0).count();
    }

    QTemporaryDir m_oDir;
    TDb m_oDb;
};

// One file per size for the whole program: filling the 40k file takes longer than loading it.
const TTaskFile& FileOf(int ACount)
{
    static std::map<int, std::unique_ptr<TTaskFile>> s_oFiles;
    std::unique_ptr<TTaskFile>& p = s_oFiles[ACount];
    if (!p)
        p = std::make_unique<TTaskFile>(ACount);
    return *p;
}

void BM_LoadTasks(benchmark::State& state)
{
    const int nCount = int(state.range(0));
    const TTaskFile& f = FileOf(nCount);
    double fTotal = 0;
    for (auto _ : state)
        fTotal += f.Load();
    state.counters["us_per_task"] = fTotal / double(state.iterations()) / nCount * 1e6;
    state.SetItemsProcessed(state.iterations() * nCount);
}
BENCHMARK(BM_LoadTasks)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_LoadTasksGrowth(benchmark::State& state)
{
    const TTaskFile& f1 = FileOf(1000);
    const TTaskFile& f10 = FileOf(10000);
    const TTaskFile& f40 = FileOf(40000);
    double t1 = 0, t10 = 0, t40 = 0;
    for (auto _ : state) {
        t1 += f1.Load();
        t10 += f10.Load();
        t40 += f40.Load();
    }
    state.counters["ratio_10k"] = t10 / (10 * t1);
    state.counters["ratio_40k"] = t40 / (40 * t1);
}
BENCHMARK(BM_LoadTasksGrowth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
