// The event-log page's table over a current log file of 300,000 event lines: the rows built without a
// filter (no line read), the rows built with a search text that matches one key in 64 (every line
// read once), and one screen of rows (50) filled from the middle of the file; each against reading
// every line of the same file with QFile::readLine in the same run, the search's reference also
// searching each line's text for the same text, case ignored. Reports the table's time per round and
// its ratio to the reference ("ratio" < 1: faster); the search aims at a ratio of 5 at most.

#include "app/uApp.h"
#include "controller_pages/uCtrEvLogViewData.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCtrEventLog.h"
#include "model/uDbTypesCtrEvLog.h"
#include "ui_kit/uTableCtrl.h"

#include "QtBenchRig.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kLines = 300000;
constexpr int kScreenRows = 50;

// The log: key openings and passages, 64 key texts, a day's worth of seconds.
QString WriteLog(const QTemporaryDir& ADir)
{
    const QString sFile = ADir.filePath(QStringLiteral("ZOZI.csv"));
    TEvLogFile w;
    w.SetFileName(sFile);
    w.SetEvLogSValues(g_pAppSettings->m_nEvLogSValues);
    w.SetParsOrder(g_pAppSettings->m_aEvLogOrder);
    w.OpenToWrite(false);
    std::vector<TEvLogRec> aRecs(1000);
    for (int i = 0; i < kLines; i += int(aRecs.size())) {
        for (size_t k = 0; k < aRecs.size(); ++k) {
            const int n = i + int(k);
            TEvLogRec& r = aRecs[k];
            r.m_nEvPos = n % 16384;
            r.m_nTypeId = CtrEventTypeToCode(n % 2 == 0 ? TCtrEventType::ceKeyOpen : TCtrEventType::cePassage);
            r.m_dtDate = EncodeDateTime(2026, 1 + (n / 86400) % 12, 1, (n / 3600) % 24, (n / 60) % 60, n % 60, 0);
            r.m_nDirect = n % 4 == 0 ? TPassageDirection::pdIn : TPassageDirection::pdOut;
            r.m_sKeyNum =
                n % 2 == 0 ? QStringLiteral("%1,%2").arg(90 + (n / 2) % 64).arg(1000 + (n / 2) % 64) : QString();
            r.m_sUserName = n % 2 == 0 ? QStringLiteral("Holder %1").arg((n / 2) % 64) : QString();
        }
        w.AddEvents(aRecs);
    }
    return sFile;
}

qint64 ReadAllLines(const QString& AFile)
{
    QFile f(AFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 n = 0;
    char buf[1024];
    while (f.readLine(buf, sizeof(buf)) > 0)
        ++n;
    return n;
}

// What a search does at the least: every line read and its text searched for ASearch, case ignored.
// The number of lines that hold it.
qint64 SearchAllLines(const QString& AFile, const QString& ASearch)
{
    QFile f(AFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 n = 0;
    char buf[1024];
    qint64 nLen = 0;
    while ((nLen = f.readLine(buf, sizeof(buf))) > 0)
        if (QString::fromLatin1(buf, nLen).contains(ASearch, Qt::CaseInsensitive))
            ++n;
    return n;
}

enum class TRound : uint8_t
{
    Unfiltered,
    Search,
    Screen
};

void RunEvLogTable(benchmark::State& AState, TRound ARound)
{
    TAppSettings settings(true);
    g_pAppSettings = &settings;
    auto app = std::make_unique<TApp>(true);
    g_pApp = app.get();
    {
        QTemporaryDir dir;
        const QString sFile = WriteLog(dir);
        TEvLogFile file;
        file.SetFileName(sFile);
        file.OpenToRead();
        TCtrEvLogViewData vd;
        vd.SetFile(&file);
        TListView lv;
        vd.OnUpdateAllView = [&](TVirtualListViewData*) { lv.UpdateView(); };
        lv.resize(1000, 600);
        lv.SetViewData(&vd);
        vd.UpdateColumnState(&lv, false);
        lv.show();
        const QString sSearch = QStringLiteral("97,1007");
        if (ARound == TRound::Screen)
            vd.UpdateAllView();
        int nRows = 0;
        qint64 nLines = 0;
        qint64 nFound = 0;
        int nScreen = 0;
        CompareWithReference(
            AState,
            [&] {
                switch (ARound) {
                case TRound::Unfiltered:
                    vd.UpdateAllView();
                    break;
                case TRound::Search:
                    vd.SetSearchText(sSearch);
                    break;
                case TRound::Screen:
                    nScreen = (nScreen + 9973) % (kLines - kScreenRows);
                    vd.DataHint(nScreen, nScreen + kScreenRows - 1);
                    break;
                }
                QCoreApplication::processEvents();
                nRows = vd.GetCount();
            },
            [&] {
                if (ARound == TRound::Search)
                    nFound = SearchAllLines(sFile, sSearch);
                else
                    nLines = ReadAllLines(sFile);
            },
            TPostedEvents::Timed,
            [&] {
                if (ARound == TRound::Search)
                    vd.SetSearchText(QString());
            });
        AState.counters["rows"] = nRows;
        if (ARound == TRound::Search)
            AState.counters["found"] = double(nFound);
        else
            AState.counters["lines"] = double(nLines);
        lv.SetViewData(nullptr);
    }
    app.reset();
    g_pApp = nullptr;
    g_pAppSettings = nullptr;
}

void BM_EvLogTableUnfiltered(benchmark::State& AState)
{
    RunEvLogTable(AState, TRound::Unfiltered);
}

void BM_EvLogTableSearch(benchmark::State& AState)
{
    RunEvLogTable(AState, TRound::Search);
}

void BM_EvLogTableScreen(benchmark::State& AState)
{
    RunEvLogTable(AState, TRound::Screen);
}

} // namespace

BENCHMARK(BM_EvLogTableUnfiltered)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvLogTableSearch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvLogTableScreen)->UseManualTime()->Unit(benchmark::kMillisecond);
