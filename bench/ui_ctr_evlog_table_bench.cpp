// The event-log page's table over a current log file of 300,000 event lines: the rows built without a
// filter (no line read), the rows built with a search text that matches one key in 64 (every line
// read once), and one screen of rows (50) filled from the middle of the file; each against reading
// every line of the same file with QFile::readLine in the same run, the search's reference also doing
// the search's work the plain way: each line decoded and cut into its fields, the visible columns'
// texts made (the date in the locale's form, the direction's and the event's texts) and searched for
// the same text. Reports the table's time per round and its ratio to the reference ("ratio" < 1:
// faster; "found", the reference's, equals "rows", the table's); the search aims at a ratio of 5 at most.
// And the "Events log" page opened on a controller tab whose current log is that file (the page made,
// the log read, its rows built and painted once), against a plain QTableView with a sort proxy over the
// texts the table shows, made, filled and painted once (TablePageOpenRig.h).

#include "app/uApp.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uCtrEvLogViewData.h"
#include "controller_pages/uCtrEventTexts.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCtrEventLog.h"
#include "main_window/uTableSubPage.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uTableCtrl.h"

#include "QtBenchRig.h"
#include "TablePageOpenRig.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

namespace {

constexpr int kLines = 300000;
constexpr int kScreenRows = 50;

// The log, the current file in folder ADir: key openings and passages, 64 key texts, a day's worth of
// seconds.
QString WriteLog(const QString& ADir)
{
    const QString sFile = ADir + QStringLiteral("/ZOZI.csv");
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

// Where each field of a line of the log stands: the position first, then the settings' fields in order.
struct TLogFieldAt
{
    int m_nType = -1;
    int m_nDate = -1;
    int m_nDirect = -1;
    int m_nKey = -1;
    int m_nName = -1;
};

TLogFieldAt LogFieldsAt(const TAppSettings& ASettings)
{
    TLogFieldAt r;
    int n = 1;
    for (TEvLogParam p : ASettings.m_aEvLogOrder) {
        if (p == TEvLogParam::EvLogParamUndef || !ASettings.m_nEvLogSValues.Contains(p))
            continue;
        switch (p) {
        case TEvLogParam::elpEventType:
            r.m_nType = n;
            break;
        case TEvLogParam::elpEventDate:
            r.m_nDate = n;
            break;
        case TEvLogParam::elpDirection:
            r.m_nDirect = n;
            break;
        case TEvLogParam::elpKeyNumber:
            r.m_nKey = n;
            break;
        case TEvLogParam::elpEmployeeName:
            r.m_nName = n;
            break;
        default:
            break;
        }
        ++n;
    }
    return r;
}

// The fields of a line separated by ASep, a field in double quotes taken without them (a doubled quote
// inside is one).
QStringList SplitLogLine(QStringView ALine, QChar ASep)
{
    while (!ALine.isEmpty() && (ALine.back() == u'\n' || ALine.back() == u'\r'))
        ALine.chop(1);
    QStringList a;
    qsizetype i = 0;
    while (i <= ALine.size()) {
        if (i < ALine.size() && ALine[i] == u'"') {
            QString sField;
            for (++i; i < ALine.size(); ++i) {
                if (ALine[i] == u'"' && (i + 1 >= ALine.size() || ALine[i + 1] != u'"'))
                    break;
                if (ALine[i] == u'"')
                    ++i;
                sField += ALine[i];
            }
            a << sField;
            i += 2; // the closing quote and the separator
            continue;
        }
        qsizetype j = ALine.indexOf(ASep, i);
        if (j < 0)
            j = ALine.size();
        a << ALine.mid(i, j - i).toString();
        i = j + 1;
    }
    return a;
}

// The shown form of the logged dates ("dd.mm.yyyy hh:nn:ss"): the locale's short date, made once for a
// run of lines of the same day, and the logged time.
class TShownLogDate
{
public:
    QString Of(QStringView AField)
    {
        if (AField.size() < 19)
            return {};
        if (AField.left(10) != m_sDay) {
            m_sDay = AField.left(10).toString();
            m_sDayText =
                m_oLocale.toString(QDate(AField.mid(6, 4).toInt(), AField.mid(3, 2).toInt(), AField.left(2).toInt()),
                                   QLocale::ShortFormat);
        }
        QString s = m_sDayText;
        s += QLatin1Char(' ');
        s += AField.mid(11, 8);
        return s;
    }

private:
    QLocale m_oLocale;
    QString m_sDay;
    QString m_sDayText;
};

// What the table's search does, the plain way: every line read, decoded and cut into its fields, the
// texts of the visible columns (AVisible, bit id - 1) made as the table shows them (the position, the
// date, the direction's and the event's texts, the key, the name) and searched in column order until
// one matches. The number of lines found.
qint64 SearchAllLines(const QString& AFile, QChar ASep, const TQuickSearch& ASearch, uint64_t AVisible)
{
    QFile f(AFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const TLogFieldAt at = LogFieldsAt(*g_pAppSettings);
    TShownLogDate date;
    const auto shown = [AVisible](TEventsColumnId ACol) { return ((AVisible >> (int(ACol) - 1)) & 1) != 0; };
    const auto field = [](const QStringList& AFields, int AAt) {
        return AAt >= 0 && AAt < AFields.size() ? AFields[AAt] : QString();
    };
    qint64 n = 0;
    char buf[1024];
    qint64 nLen = 0;
    bool fHeader = true;
    while ((nLen = f.readLine(buf, sizeof(buf))) > 0) {
        if (std::exchange(fHeader, false))
            continue;
        const QStringList a = SplitLogLine(QString::fromLocal8Bit(buf, nLen), ASep);
        bool fOk = false;
        const int nPos = a.front().toInt(&fOk);
        if (!fOk)
            continue;
        const QString sDate = field(a, at.m_nDate);
        const TPassageDirection nDirect = field(a, at.m_nDirect).isEmpty() ? TPassageDirection::pdUndef
                                          : field(a, at.m_nDirect) == u"1" ? TPassageDirection::pdIn
                                                                           : TPassageDirection::pdOut;
        const auto nType = CtrEventCodeToType(uint8_t(field(a, at.m_nType).toInt() & 0xFF));
        using C = TEventsColumnId;
        if ((shown(C::EventsColIdx) && ASearch.CheckStr(QString::number(nPos))) ||
            (shown(C::EventsColDate) && !sDate.isEmpty() && ASearch.CheckStr(date.Of(sDate))) ||
            (shown(C::EventsColDirect) && ASearch.CheckStr(DirectionText(nDirect))) ||
            (shown(C::EventsColEvent) && ASearch.CheckStr(CtrEventTypeText(nType))) ||
            (shown(C::EventsColKeyNumber) && ASearch.CheckStr(field(a, at.m_nKey))) ||
            (shown(C::EventsColEmployee) && ASearch.CheckStr(field(a, at.m_nName))))
            ++n;
    }
    return n;
}

enum class TRound : uint8_t
{
    Unfiltered,
    Search,
    Screen
};

// The settings and the application core installed as the program's while the rig lives.
struct TBenchApp
{
    TBenchApp()
    {
        g_pAppSettings = &oSettings;
        pApp = std::make_unique<TApp>(true);
        g_pApp = pApp.get();
    }
    ~TBenchApp()
    {
        pApp.reset();
        g_pApp = nullptr;
        g_pAppSettings = nullptr;
    }
    TBenchApp(const TBenchApp&) = delete;
    TBenchApp& operator=(const TBenchApp&) = delete;

    TAppSettings oSettings{true};
    std::unique_ptr<TApp> pApp;
};

// A log file read by the event-log table, bound as the page binds them.
struct TLogTable
{
    explicit TLogTable(const QString& AFile)
    {
        oFile.SetFileName(AFile);
        oFile.OpenToRead();
        oVD.SetFile(&oFile);
        oVD.OnUpdateAllView = [this](TVirtualListViewData*) { oList.UpdateView(); };
        oList.SetViewData(&oVD);
    }
    ~TLogTable() { oList.SetViewData(nullptr); }
    TLogTable(const TLogTable&) = delete;
    TLogTable& operator=(const TLogTable&) = delete;

    TEvLogFile oFile;
    TCtrEvLogViewData oVD;
    TListView oList;
};

void RunEvLogTable(benchmark::State& AState, TRound ARound)
{
    TBenchApp app;
    QTemporaryDir dir;
    const QString sFile = WriteLog(dir.path());
    TLogTable table(sFile);
    TCtrEvLogViewData& vd = table.oVD;
    table.oList.resize(1000, 600);
    vd.UpdateColumnState(&table.oList, false);
    table.oList.show();
    const QString sSearch = QStringLiteral("97,1007");
    const TQuickSearch search(sSearch);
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
                nFound = SearchAllLines(sFile, table.oFile.CsvSep(), search, vd.VisibleColumns());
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

// A controller of the document (no database) that logs into a folder of its own, the current log
// remembered as the one its tab shows.
struct TBenchLogCtr
{
    TBenchLogCtr()
    {
        g_pDbDoc = &oDoc;
        auto p = std::make_unique<TCtrInfo>(&oPort);
        pCtrI = p.get();
        oPort.m_oCtrs.push_back(std::move(p));
        pCtrI->SetId(MakeCtrId(0x25, 77, 0), 192 + 8 * 2000);
        pCtrI->SetBankSizeAndFlags(192 + 8 * 2000, {});
        pCtrI->SetEvLogParams(true, true, QStringLiteral("log"), 0, TEvLogSplitMode::elsNone, nullptr, -1);
        pCtrI->SetEvLogShow(true, 0);
    }
    ~TBenchLogCtr()
    {
        oPort.m_oCtrs.clear();
        g_pDbDoc = nullptr;
    }
    TBenchLogCtr(const TBenchLogCtr&) = delete;
    TBenchLogCtr& operator=(const TBenchLogCtr&) = delete;

    TDbDoc oDoc;
    TCvtPortInfo oPort;
    TCtrInfo* pCtrI = nullptr;
};

void BM_EvLogPageOpened(benchmark::State& AState)
{
    TBenchApp app;
    QTemporaryDir dir;
    app.oSettings.m_sDocDir = dir.path();
    TBenchLogCtr ctr;
    const QString sFile = WriteLog(ctr.pCtrI->GetRealLogDirPath(true));
    const std::unique_ptr<TBenchTextModel> texts = ListTexts(TLogTable(sFile).oList);
    InstallControllerPages();
    TBenchPageHost host;
    std::unique_ptr<TfmControllerPg> tab;
    const int nPage = int(TCtrPageN::cpEventLog);
    ComparePageOpenWith(AState,
                        {[&] {
                             tab = std::make_unique<TfmControllerPg>(host);
                             tab->Init(TDocTabParam(ctr.pCtrI));
                             return static_cast<QWidget*>(tab.get());
                         },
                         [&] { tab->SelectPage(nPage); },
                         [&] {
                             auto* pPage = qobject_cast<TTableSubPage*>(tab->Pages().Page(nPage).m_pPage);
                             return pPage != nullptr ? pPage->List()->GetItemCount() : 0;
                         },
                         [&] {
                             tab->OnTabClose(false, false);
                             tab.reset();
                         }},
                        *texts);
    AState.counters["lines"] = kLines;
}

} // namespace

BENCHMARK(BM_EvLogTableUnfiltered)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvLogTableSearch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvLogTableScreen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvLogPageOpened)->UseManualTime()->Unit(benchmark::kMillisecond);
