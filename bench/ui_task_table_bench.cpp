// The tasks tab's table on a document of 20,000 tasks (a trigger and an action each, a third of them
// run): rebuilding its rows with a search text that matches a tenth of them, against formatting the
// seven texts of every task by QString::arg, in the same run. Reports the table's time and its ratio
// to the formatting ("ratio" < 1: faster).
#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "model/uTaskActions.h"
#include "storage/uDbDoc.h"
#include "task_pages/uTaskViewData.h"
#include "ui_kit/uTableCtrl.h"

#include "QtBenchRig.h"

#include <benchmark/benchmark.h>


namespace {

constexpr int kTasks = 20000;

struct TBenchTasks
{
    TBenchTasks() : settings(true)
    {
        g_pAppSettings = &settings;
        app = std::make_unique<TApp>(true);
        g_pApp = app.get();
        g_pDbDoc = &doc;
        for (int i = 0; i < kTasks; ++i) {
            auto p = std::make_unique<TTask>();
            p->m_sName = QStringLiteral("Task %1").arg((i * 7919) % kTasks, 5, 10, QLatin1Char('0'));
            p->m_sDescription = QStringLiteral("Door %1 of building %2").arg(i % 40).arg(i % 7);
            p->SetEnabled(i % 4 != 0);
            p->m_oTriggers.Insert(-1, NewTaskTrigger(i % 2 ? TTaskTriggerType::tttDateTime
                                                           : TTaskTriggerType::tttAppStartedAndReady));
            p->m_oActions.Insert(-1, NewTaskAction(TTaskActionType::tatCreateBackup));
            if (i % 3 == 0) {
                p->m_hrResCode = 0;
                p->m_dtLastTime = 46000.5 + i / 1000.0;
            }
            doc.InsertTask(std::move(p), -1);
        }
    }
    ~TBenchTasks()
    {
        g_pDbDoc = nullptr;
        g_pApp = nullptr;
        g_pAppSettings = nullptr;
    }
    TAppSettings settings;
    std::unique_ptr<TApp> app;
    TDbDoc doc;
};

// The seven texts of every task, formatted by QString::arg: the work a row costs at the least.
int FormatPlain(const TTaskList& ATasks)
{
    int nChars = 0;
    int nRow = 0;
    for (const auto& p : ATasks) {
        ++nRow;
        const QString s = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                              .arg(p->Enabled() ? QStringLiteral("+") : QStringLiteral("-"))
                              .arg(nRow)
                              .arg(p->m_sName)
                              .arg(p->m_oTriggers.Count())
                              .arg(p->m_dtLastTime)
                              .arg(int(p->m_hrResCode))
                              .arg(p->m_sDescription);
        nChars += int(s.size());
    }
    return nChars;
}

void BM_RebuildWithSearch20000(benchmark::State& AState)
{
    TBenchTasks tasks;
    TTaskViewData vd(tasks.doc);
    TListView lv;
    vd.OnUpdateAllView = [&](TVirtualListViewData*) { lv.UpdateView(); };
    lv.resize(1000, 600);
    lv.SetViewData(&vd);
    lv.show();
    int nRows = 0;
    CompareWithReference(
        AState, [&] { vd.SetSearchText(QStringLiteral("building 3")); },
        [&] { benchmark::DoNotOptimize(FormatPlain(tasks.doc.m_oTasks)); }, TPostedEvents::Timed,
        [&] {
            nRows = vd.GetCount();
            vd.SetSearchText(QString());
        });
    AState.counters["rows"] = nRows;
}

} // namespace

BENCHMARK(BM_RebuildWithSearch20000)->UseManualTime()->Unit(benchmark::kMillisecond);
