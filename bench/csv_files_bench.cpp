// Writing and reading 100,000 CSV rows and appending and reading 100,000 event-log lines, each beside
// references measured in the same run on the same bytes: "x_plain" is the ratio to one write() per
// line, "x_fwrite" to a buffered fwrite() through a 64 KiB buffer (synced to the disk where ours
// syncs: the CSV writer's commit), and "x_read" (for reading) to read() in 64 KiB blocks finding
// every line end with memchr(), "x_read_cpu" the same of the running thread's CPU time (the file is in
// the page cache: it was just written). The CSV cells' texts are made before the writer is timed; the
// CSV reader's bytes per second are those of the file read.
#include "BenchClock.h"
#include "foundation/uCtrEventLog.h"
#include "foundation/uTableExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <unistd.h>
#include <vector>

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

// Writes the lines through stdio with a 64 KiB buffer, as the reference of a buffered writer; with
// fSync the data is synced to the disk at the end, as the CSV writer's commit does.
double BufferedWriteSeconds(const QString& sPath, const QList<QByteArray>& lines, bool fSync = false)
{
    static char aBuf[65536];
    auto t0 = std::chrono::steady_clock::now();
    FILE* f = std::fopen(QFile::encodeName(sPath).constData(), "wb");
    std::setvbuf(f, aBuf, _IOFBF, sizeof(aBuf));
    for (const QByteArray& l : lines)
        if (std::fwrite(l.constData(), 1, size_t(l.size()), f) != size_t(l.size()))
            break;
    std::fflush(f);
    if (fSync)
        ::fdatasync(fileno(f));
    std::fclose(f);
    return Seconds(t0);
}

// Reads the file with read() in 64 KiB blocks and finds every line end with memchr(), as the
// reference of a reader.
TSpan BlockReadTime(const QString& sPath)
{
    static char aBuf[65536];
    const TStamp t0;
    const int fd = ::open(QFile::encodeName(sPath).constData(), O_RDONLY | O_CLOEXEC);
    int64_t nLines = 0;
    for (;;) {
        const ssize_t n = ::read(fd, aBuf, sizeof(aBuf));
        if (n <= 0)
            break;
        for (const char *p = aBuf, *e = aBuf + n; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(e - p))));
             ++p)
            ++nLines;
    }
    ::close(fd);
    benchmark::DoNotOptimize(nLines);
    return Since(t0);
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

// The cell texts of the table, made before the writer is timed: an export has its values at hand.
struct TCsvSample
{
    TCsvSample()
    {
        for (int i = 0; i < nRows; ++i) {
            m_aNames.push_back(QStringLiteral("Employee %1").arg(i));
            m_aDepts.push_back(QStringLiteral("Dept; %1").arg(i % 50));
            m_aKeys.push_back(QStringLiteral("%1").arg(0xAB0000 + i, 6, 16, QLatin1Char('0')));
        }
    }
    std::vector<QString> m_aNames, m_aDepts, m_aKeys;
    QString m_sComment = QStringLiteral("says \"hi\"");
};

const TCsvSample& CsvSample()
{
    static const TCsvSample sample;
    return sample;
}

void WriteCsv(const QString& sPath)
{
    const TCsvSample& t = CsvSample();
    TCsvTableExport exp;
    exp.Open(5, nRows + 1, sPath);
    for (const char* s : {"Number", "Name", "Department", "Key", "Comment"})
        exp.SetValue(s);
    exp.NextRow();
    for (size_t i = 0; i < nRows; ++i) {
        exp.SetValue(int64_t(i));
        exp.SetValue(t.m_aNames[i]);
        exp.SetValue(t.m_aDepts[i]);
        exp.SetValue(t.m_aKeys[i]);
        exp.SetValue(t.m_sComment);
        exp.NextRow();
    }
    exp.Close(false);
}

void BM_CsvWrite100k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sPath = dir.filePath("t.csv");
    double rOurs = 0, rPlain = 0, rBuffered = 0;
    CsvSample();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        WriteCsv(sPath);
        rOurs += Seconds(t0);
        state.PauseTiming();
        const QList<QByteArray> lines = FileLines(sPath);
        rPlain += PlainWriteSeconds(dir.filePath("plain.csv"), lines);
        rBuffered += BufferedWriteSeconds(dir.filePath("buffered.csv"), lines, true);
        state.ResumeTiming();
    }
    state.counters["x_plain"] = rOurs / rPlain;
    state.counters["x_fwrite"] = rOurs / rBuffered;
}
BENCHMARK(BM_CsvWrite100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CsvRead100k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sPath = dir.filePath("t.csv");
    WriteCsv(sPath);
    TSpan rOurs, rRead;
    int64_t nCells = 0;
    for (auto _ : state) {
        const TStamp t0;
        TCsvTableImport imp;
        imp.Load(sPath);
        QString s;
        do {
            do {
                imp.GetAsString(s);
                ++nCells;
            } while (imp.NextColumn(1));
        } while (imp.NextRow());
        rOurs += Since(t0);
        state.PauseTiming();
        rRead += BlockReadTime(sPath);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(nCells);
    state.SetBytesProcessed(state.iterations() * QFileInfo(sPath).size());
    state.counters["x_read"] = rOurs.rWall / rRead.rWall;
    state.counters["x_read_cpu"] = rOurs.rCpu / rRead.rCpu;
}
BENCHMARK(BM_CsvRead100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EvLogAppend100k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sPath = dir.filePath(CurrEvLogFileName);
    double rOurs = 0, rPlain = 0, rBuffered = 0;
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
        const QList<QByteArray> lines = FileLines(sPath);
        rPlain += PlainWriteSeconds(dir.filePath("plain.csv"), lines);
        rBuffered += BufferedWriteSeconds(dir.filePath("buffered.csv"), lines);
        state.ResumeTiming();
    }
    state.counters["x_plain"] = rOurs / rPlain;
    state.counters["x_fwrite"] = rOurs / rBuffered;
}
BENCHMARK(BM_EvLogAppend100k)->Unit(benchmark::kMillisecond)->Iterations(3);

TEvLogRec SampleEvent(int i)
{
    TEvLogRec r;
    r.m_nEvPos = i;
    r.m_nTypeId = 3;
    r.m_dtDate = 45000 + i / 1000.0;
    r.m_nDirect = TPassageDirection::pdIn;
    r.m_sKeyNum = QStringLiteral("[0029] 12345");
    r.m_sUserName = QStringLiteral("Employee");
    return r;
}

// What a controller's event read delivers: the events of one read appended at once (1,000 a batch).
void BM_EvLogAppendBatches100k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sPath = dir.filePath(CurrEvLogFileName);
    double rOurs = 0, rBuffered = 0;
    TEvLogParsOrder order;
    order.fill(TEvLogParam::EvLogParamUndef);
    for (int i = 0; i < 15; ++i)
        order[i] = static_cast<TEvLogParam>(i + 2);
    std::vector<TEvLogRec> aRecs;
    for (int i = 0; i < nRows; ++i)
        aRecs.push_back(SampleEvent(i));
    constexpr size_t nBatch = 1000;
    for (auto _ : state) {
        QFile::remove(sPath);
        auto t0 = std::chrono::steady_clock::now();
        {
            TCurrEvLogFile f;
            f.SetFileName(sPath);
            f.SetParsOrder(order);
            f.Open(false);
            for (size_t i = 0; i < aRecs.size(); i += nBatch)
                f.AddEvents(std::span<const TEvLogRec>(aRecs.data() + i, std::min(nBatch, aRecs.size() - i)));
        }
        rOurs += Seconds(t0);
        state.PauseTiming();
        rBuffered += BufferedWriteSeconds(dir.filePath("buffered.csv"), FileLines(sPath));
        state.ResumeTiming();
    }
    state.counters["x_fwrite"] = rOurs / rBuffered;
}
BENCHMARK(BM_EvLogAppendBatches100k)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    TSpan rOursSpan, rRead;
    for (auto _ : state) {
        const TStamp t0;
        TEvLogFile f;
        f.SetFileName(sPath);
        f.OpenToRead();
        TEvLogRec r;
        for (int i = 0; i < f.EventCount(); ++i)
            f.GetEvent(i, r);
        benchmark::DoNotOptimize(r.m_nEvPos);
        const TSpan rRun = Since(t0);
        rOurs += rRun.rWall;
        rOursSpan += rRun;
        state.PauseTiming();
        rPlain += PlainWriteSeconds(dir.filePath("plain.csv"), lines);
        rRead += BlockReadTime(sPath);
        state.ResumeTiming();
    }
    state.counters["x_plain"] = rOurs / rPlain;
    state.counters["x_read"] = rOursSpan.rWall / rRead.rWall;
    state.counters["x_read_cpu"] = rOursSpan.rCpu / rRead.rCpu;
}
BENCHMARK(BM_EvLogIndexAndRead100k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
