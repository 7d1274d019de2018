// Writing and reading 100,000 CSV rows and appending 100,000 event-log lines, each beside the time
// that one plain write() loop needs for the same bytes (the counter "x_plain" is the ratio).
#include "foundation/uCtrEventLog.h"
#include "foundation/uTableExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int nRows = 100000;

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Writes the lines of a file with one write() per line, as the reference.
double PlainWriteSeconds(const QString& sPath, const QList<QByteArray>& lines)
{
    auto t0 = std::chrono::steady_clock::now();
    int fd = ::open(QFile::encodeName(sPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (const QByteArray& l : lines)
        if (::write(fd, l.constData(), l.size()) != l.size())
            break;
    ::close(fd);
    return Seconds(t0);
}

QList<QByteArray> FileLines(const QString& sPath)
{
    QFile f(sPath);
    f.open(QIODevice::ReadOnly);
    QList<QByteArray> lines;
    while (!f.atEnd())
        lines.append(f.readLine());
    return lines;
}

void WriteCsv(const QString& sPath)
{
    TCsvTableExport exp;
    exp.Open(5, nRows + 1, sPath);
    for (const char* s : {"Number", "Name", "Department", "Key", "Comment"})
        exp.SetValue(s);
    exp.NextRow();
    for (int i = 0; i < nRows; ++i) {
        exp.SetValue(int64_t(i));
        exp.SetValue(QStringLiteral("Employee %1").arg(i));
        exp.SetValue(QStringLiteral("Dept; %1").arg(i % 50));
        exp.SetValue(QStringLiteral("%1").arg(0xAB0000 + i, 6, 16, QLatin1Char('0')));
        exp.SetValue(QStringLiteral("says \"hi\""));
        exp.NextRow();
    }
    exp.Close(false);
}

void BM_CsvWrite100k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sPath = dir.filePath("t.csv");
    double rOurs = 0, rPlain = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        WriteCsv(sPath);
        rOurs += Seconds(t0);
        state.PauseTiming();
        rPlain += PlainWriteSeconds(dir.filePath("plain.csv"), FileLines(sPath));
        state.ResumeTiming();
    }
    state.counters["x_plain"] = rOurs / rPlain;
}
BENCHMARK(BM_CsvWrite100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CsvRead100k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sPath = dir.filePath("t.csv");
    WriteCsv(sPath);
    const QList<QByteArray> lines = FileLines(sPath);
    double rOurs = 0, rPlain = 0;
    int64_t nCells = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        TCsvTableImport imp;
        imp.Load(sPath);
        QString s;
        do {
            do {
                imp.GetAsString(s);
                ++nCells;
            } while (imp.NextColumn(1));
        } while (imp.NextRow());
        rOurs += Seconds(t0);
        state.PauseTiming();
        rPlain += PlainWriteSeconds(dir.filePath("plain.csv"), lines);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(nCells);
    state.counters["x_plain"] = rOurs / rPlain;
}
BENCHMARK(BM_CsvRead100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EvLogAppend100k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sPath = dir.filePath(CurrEvLogFileName);
    double rOurs = 0, rPlain = 0;
    TEvLogParsOrder order;
    order.fill(TEvLogParam::EvLogParamUndef);
    for (int i = 0; i < 15; ++i)
        order[i] = static_cast<TEvLogParam>(i + 2);
    for (auto _ : state) {
        QFile::remove(sPath);
        auto t0 = std::chrono::steady_clock::now();
        {
            TCurrEvLogFile f;
            f.SetFileName(sPath);
            f.SetParsOrder(order);
            f.Open(false);
            TEvLogRec r;
            r.m_nTypeId = 3;
            r.m_nDirect = TPassageDirection::pdIn;
            r.m_sKeyNum = QStringLiteral("[0029] 12345");
            r.m_sUserName = QStringLiteral("Employee");
            for (int i = 0; i < nRows; ++i) {
                r.m_nEvPos = i;
                r.m_dtDate = 45000 + i / 1000.0;
                f.AddEvent(r);
            }
        }
        rOurs += Seconds(t0);
        state.PauseTiming();
        rPlain += PlainWriteSeconds(dir.filePath("plain.csv"), FileLines(sPath));
        state.ResumeTiming();
    }
    state.counters["x_plain"] = rOurs / rPlain;
}
BENCHMARK(BM_EvLogAppend100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EvLogIndexAndRead100k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sPath = dir.filePath(CurrEvLogFileName);
    {
        TCurrEvLogFile f;
        f.SetFileName(sPath);
        f.Open(false);
        TEvLogRec r;
        for (int i = 0; i < nRows; ++i) {
            r.m_nEvPos = i;
            r.m_dtDate = 45000 + i / 1000.0;
            f.AddEvent(r);
        }
    }
    const QList<QByteArray> lines = FileLines(sPath);
    double rOurs = 0, rPlain = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        TEvLogFile f;
        f.SetFileName(sPath);
        f.OpenToRead();
        TEvLogRec r;
        for (int i = 0; i < f.EventCount(); ++i)
            f.GetEvent(i, r);
        benchmark::DoNotOptimize(r.m_nEvPos);
        rOurs += Seconds(t0);
        state.PauseTiming();
        rPlain += PlainWriteSeconds(dir.filePath("plain.csv"), lines);
        state.ResumeTiming();
    }
    state.counters["x_plain"] = rOurs / rPlain;
}
BENCHMARK(BM_EvLogIndexAndRead100k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
