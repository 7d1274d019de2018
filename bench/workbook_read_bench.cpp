// Reading .xlsx workbooks: an operator's key list of 100,000 rows in a controller's 21 columns (the
// largest table in real use, written by the program's own export) against small files whose shared
// strings unpack to 250 MB: one string of that size, or 12 million short strings of which the sheet
// names the first or the last.
//
// Each read runs in a child process (forked) so that its memory is its own. Counters:
//   cpu_s     user and system time of the child
//   peak_mb   the child's peak resident memory above what it held before the read (its peak count is
//             reset first: a forked child starts with its parent's)
//   held_mb   the resident memory the read table holds, above the same
//   read      1 when the workbook was read, 0 when it was refused
//   file_kb   the size of the workbook file

#include "foundation/uExcelTable.h"
#include "foundation/uException.h"
#include "foundation/uZipFile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 BombSize = qint64(250) << 20;

QString WriteBook(const QString& AFile, const QByteArray& ASheetData, const QByteArray& AStrings)
{
    const QByteArray aBook = "<?xml version=\"1.0\"?><workbook xmlns:r=\"http://schemas.openxmlformats.org/"
                             "officeDocument/2006/relationships\"><sheets><sheet name=\"S\" sheetId=\"1\" "
                             "r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray aRels = "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" "
                             "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
                             "Target=\"sharedStrings.xml\"/></Relationships>";
    WriteZipFile(AFile, {{QStringLiteral("xl/workbook.xml"), aBook},
                         {QStringLiteral("xl/_rels/workbook.xml.rels"), aRels},
                         {QStringLiteral("xl/worksheets/sheet1.xml"),
                          "<?xml version=\"1.0\"?><worksheet><sheetData>" + ASheetData + "</sheetData></worksheet>"},
                         {QStringLiteral("xl/sharedStrings.xml"), AStrings}});
    return AFile;
}

QByteArray CellA1(int AIndex)
{
    return "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>" + QByteArray::number(AIndex) + "</v></c></row>";
}

QString OneLongString(const QString& AFile)
{
    QByteArray a = "<sst><si><t>";
    a += QByteArray(BombSize - 40, 'x');
    a += "</t></si></sst>";
    return WriteBook(AFile, CellA1(0), a);
}

// 12 million short strings; the sheet names the first or the last.
QString ManyStrings(const QString& AFile, bool ALast)
{
    const QByteArray aItem = "<si><t>abcdefgh</t></si>";
    const int nCount = int((BombSize - 20) / aItem.size());
    QByteArray a = "<sst>";
    a.reserve(BombSize);
    for (int i = 0; i < nCount; ++i)
        a += aItem;
    a += "</sst>";
    return WriteBook(AFile, CellA1(ALast ? nCount - 1 : 0), a);
}

QString KeyList(const QString& AFile)
{
    constexpr int Rows = 100000;
    constexpr int Cols = 21;
    TExcelTableExport x;
    x.Open(Cols, Rows + 1, AFile);
    for (int c = 0; c < Cols; ++c)
        x.SetValue(QStringLiteral("Column %1").arg(c + 1));
    x.NextRow();
    for (int r = 0; r < Rows; ++r) {
        x.SetValue(int64_t(r + 1));
        x.SetValue(QStringLiteral("%1,%2").arg(r % 256, 3, 10, QLatin1Char('0')).arg(r % 65536, 5, 10, QLatin1Char('0')));
        x.SetValue(int64_t(6));
        for (const char* s : {"-", "-", "+"})
            x.SetValue(QString::fromLatin1(s));
        x.SetValue(QStringLiteral("S"));
        x.SetValue(int64_t(r % 2));
        x.SetValue(int64_t(r));
        x.SetValue(QStringLiteral("-"));
        x.SetValue(QStringLiteral("Staff\\Day shift"));
        x.SetValue(int64_t(r));
        x.SetValue(QStringLiteral("-"));
        x.SetValue(QStringLiteral("Staff\\Night"));
        x.SetValue(QStringLiteral("Surname%1 Name%2 Second%3").arg(r).arg(r % 977).arg(r % 31));
        x.SetValue(QStringLiteral("Surname%1").arg(r));
        x.SetValue(QStringLiteral("Name%1").arg(r % 977));
        x.SetValue(QStringLiteral("Second%1").arg(r % 31));
        x.SetValue(QStringLiteral("Badge issued at the main desk, room %1").arg(r % 400));
        x.SetValue(QStringLiteral("/home/operator/photos/%1.jpg").arg(r));
        x.SetValue(QStringLiteral("2025-%1-%2 08:30:00").arg(1 + r % 12, 2, 10, QLatin1Char('0')).arg(1 + r % 28, 2, 10, QLatin1Char('0')));
        x.NextRow();
    }
    x.Commit();
    x.Close(false);
    return AFile;
}

struct TRead
{
    double fCpu = 0;
    double fPeakMb = 0;
    double fHeldMb = 0;
    bool fRead = false;
};

// A line "<AKey> <n> kB" of /proc/self/status, in kB; 0 when missing.
long StatusKb(const char* AKey)
{
    long n = 0;
    if (FILE* f = fopen("/proc/self/status", "r")) {
        char aLine[256];
        const size_t nKey = strlen(AKey);
        while (fgets(aLine, sizeof aLine, f))
            if (strncmp(aLine, AKey, nKey) == 0)
                n = atol(aLine + nKey);
        fclose(f);
    }
    return n;
}

TRead ReadInChild(const QString& AFile)
{
    TRead r;
    // What the child had before the read and held after it (kB), written by the child.
    auto* pKb = static_cast<long*>(mmap(nullptr, 2 * sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (pKb == MAP_FAILED)
        return r;
    pKb[0] = pKb[1] = 0;
    const pid_t nPid = fork();
    if (nPid == 0) {
        // What the parent freed stays resident in the child's heap, where the read would reuse it.
        malloc_trim(0);
        if (FILE* f = fopen("/proc/self/clear_refs", "w")) {
            fputs("5", f); // the peak starts from what is resident now
            fclose(f);
        }
        pKb[0] = StatusKb("VmRSS:");
        int nCode = 0;
        try {
            TExcelTableImport x;
            x.Load(AFile);
            pKb[1] = StatusKb("VmRSS:");
        } catch (const Exception& e) {
            fprintf(stderr, "%s\n", qPrintable(e.Message()));
            nCode = 1;
        }
        _exit(nCode);
    }
    int nStatus = 0;
    rusage ru{};
    if (nPid > 0 && wait4(nPid, &nStatus, 0, &ru) == nPid) {
        r.fCpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                 double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
        r.fPeakMb = double(ru.ru_maxrss - pKb[0]) / 1024.0;
        r.fHeldMb = pKb[1] > 0 ? double(pKb[1] - pKb[0]) / 1024.0 : 0;
        r.fRead = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    }
    munmap(pKb, 2 * sizeof(long));
    return r;
}

QTemporaryDir& Dir()
{
    static QTemporaryDir s_oDir;
    return s_oDir;
}

// The workbook made by AMake once per program, read once per iteration.
void BM_ReadWorkbook(benchmark::State& state, QString (*AMake)(const QString&), const char* AName)
{
    static std::map<std::string, QString> s_oFiles;
    QString& sFile = s_oFiles[AName];
    if (sFile.isEmpty())
        sFile = AMake(Dir().filePath(QString::fromLatin1(AName)));
    TRead r;
    for (auto _ : state)
        r = ReadInChild(sFile);
    state.counters["cpu_s"] = r.fCpu;
    state.counters["peak_mb"] = r.fPeakMb;
    state.counters["held_mb"] = r.fHeldMb;
    state.counters["read"] = r.fRead ? 1 : 0;
    state.counters["file_kb"] = double(QFileInfo(sFile).size()) / 1024.0;
}

QString ManyFirst(const QString& AFile)
{
    return ManyStrings(AFile, false);
}
QString ManyLast(const QString& AFile)
{
    return ManyStrings(AFile, true);
}

BENCHMARK_CAPTURE(BM_ReadWorkbook, key_list_100k, &KeyList, "keys.xlsx")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ReadWorkbook, one_250mb_string, &OneLongString, "long.xlsx")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ReadWorkbook, strings_250mb_first_named, &ManyFirst, "first.xlsx")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ReadWorkbook, strings_250mb_last_named, &ManyLast, "last.xlsx")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
