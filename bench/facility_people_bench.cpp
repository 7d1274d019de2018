// A large facility's people: 50,000 employees and 100,000 keys imported from CSV tables into an empty
// facility, then the whole facility saved as its JSON file; and that file read into an empty facility. Argument 0 works
// in memory only, 1 with the document's database open on a file (every row written through, one transaction per
// import).

#include "database/uDb.h"
#include "foundation/uTableExport.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// Both benchmarks generate the same two CSV tables in a temporary directory and then time work on
// a facility that starts empty. While the clock is stopped, each pass makes its own folder, a
// TBenchDoc that takes over the global g_pDbDoc and, with argument 1, the facility's entry in the
// database. The first benchmark times both imports and the JSON export, the second the reading of
// such a JSON file. Employees go in before keys, because the key rows refer to them by name.
constexpr int Employees = 50000;
constexpr int Keys = 100000;

void WriteFile(const QString& AName, const QByteArray& AText)
{
    QFile f(AName);
    // A short write counts as a failure too, so no benchmark runs on a truncated table.
    if (!f.open(QIODevice::WriteOnly) || f.write(AText) != AText.size())
        throw std::runtime_error("cannot write the benchmark's tables");
}

// Employees in 100 departments with 20 posts; keys of scattered numbers, two per employee.
void WriteTables(const QString& AEmps, const QString& AKeys)
{
    QByteArray e = "Last Name;First Name;Second Name;Department;Position;Phone;Description;\r\n";
    // Row 1234 reads Last1234, First237, department 34 and post 14. The last names never repeat,
    // which keeps the full names distinct although first names recur every 997 rows.
    for (int i = 0; i < Employees; ++i)
        e += "Last" + QByteArray::number(i) + ";First" + QByteArray::number(i % 997) + ";Second;Plant\\Dep " +
             QByteArray::number(i % 100) + ";Post " + QByteArray::number(i % 20) + ";+1 555 " + QByteArray::number(i) +
             ";employee number " + QByteArray::number(i) + ";\r\n";
    WriteFile(AEmps, e);
    // The fixed seed gives the same keys on every run. The mask leaves random bits only above the
    // low 24, and i + 1 is at most 100,000, so it fits below them without overlap.
    std::mt19937_64 rnd(27);
    QByteArray k = "Key;Type;Employee;Description;\r\n";
    for (int i = 0; i < Keys; ++i) {
        // Keys 2468 and 2469 both belong to employee 1234, written here as "Last1234 First237
        // Second". The name pattern has to stay in step with the employee rows above.
        const int nEmp = i / 2;
        // Distinct low three bytes, so no two numbers are merged as similar.
        k += QByteArray::number(qulonglong((rnd() & 0xFFFFFF000000ull) | uint64_t(i + 1))) + ";S;Last" +
             QByteArray::number(nEmp) + " First" + QByteArray::number(nEmp % 997) + " Second;key " +
             QByteArray::number(i) + ";\r\n";
    }
    WriteFile(AKeys, k);
}

// The program's one document, on a database file when ADb is set.
class TBenchDoc
{
public:
    TBenchDoc(const QTemporaryDir& ADir, bool ADb)
    {
        // The member initializer has already built m_oDoc, so the global can point to it before
        // the database is opened. ADir must outlive this object, since the database file lies in
        // it.
        m_pOld = g_pDbDoc;
        g_pDbDoc = m_oDoc.get();
        if (!ADb)
            return;
        TDb& db = m_oDoc->Db();
        db.SetFileName(ADir.filePath(QStringLiteral("bench_2.db")));
        db.Open();
        db.Prepare();
    }
    ~TBenchDoc()
    {
        // The destructor's body runs before m_oDoc is destroyed, so the database is closed and the
        // former document is back in place before this one goes away.
        if (m_oDoc->Db().GetOpened())
            m_oDoc->Db().Close();
        g_pDbDoc = m_pOld;
    }
    // Null tells the caller that the run works in memory only.
    TDb* OpenDb() const { return m_oDoc->Db().GetOpened() ? &m_oDoc->Db() : nullptr; }

private:
    std::unique_ptr<TDbDoc> m_oDoc = std::make_unique<TDbDoc>();
    TDbDoc* m_pOld = nullptr;
};

void BM_ImportPeopleAndSaveFacilityFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sEmps = dir.filePath(QStringLiteral("emps.csv"));
    const QString sKeys = dir.filePath(QStringLiteral("keys.csv"));
    WriteTables(sEmps, sKeys);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString sSub = QStringLiteral("run%1").arg(n++);
        QDir(dir.path()).mkdir(sSub);
        // QTemporaryDir creates only the last folder of its template, so the run folder must exist
        // first. Being declared before doc, this folder is removed only after the database in it
        // has been closed.
        QTemporaryDir dbDir(dir.filePath(sSub + QStringLiteral("/XXXXXX")));
        TBenchDoc doc(dbDir, state.range(0) == 1);
        auto f = std::make_unique<TFacility>();
        f->m_sName = QStringLiteral("Plant");
        if (TDb* pDb = doc.OpenDb())
            TDbFacRows::AddFacility(*pDb, *f, 0);
        state.ResumeTiming();

        TCsvTableImport e;
        // Must match the separator that WriteTables puts between the fields.
        e.m_chDelim = QLatin1Char(';');
        f->ImportEmployees(sEmps, e, false);
        TCsvTableImport k;
        k.m_chDelim = QLatin1Char(';');
        f->ImportKeys(sKeys, nullptr, k, false);
        f->ExportToJsonFile(dbDir.filePath(QStringLiteral("plant.json")));

        state.PauseTiming();
        // Checked with the clock stopped; a row that was dropped or merged would make the timing
        // stand for less work than reported.
        if (f->m_oEmps.Count() != Employees || f->m_oKeys.Count() != Keys)
            state.SkipWithError("the tables did not import whole");
        state.counters["file_MiB"] = double(QFileInfo(dbDir.filePath(QStringLiteral("plant.json"))).size()) / (1 << 20);
        // Frees the facility off the clock, while its document still exists.
        f.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (Employees + Keys));
}
// One fixed pass per argument, instead of repeating until the library's minimum time is reached.
BENCHMARK(BM_ImportPeopleAndSaveFacilityFile)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The facility file of the same facility read into an empty facility.
void BM_ReadFacilityFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sEmps = dir.filePath(QStringLiteral("emps.csv"));
    const QString sKeys = dir.filePath(QStringLiteral("keys.csv"));
    const QString sFile = dir.filePath(QStringLiteral("plant.json"));
    WriteTables(sEmps, sKeys);
    {
        // The file is always made without a database, so both arguments read the same kind of
        // input. Leaving the scope frees the facility first and then puts the former document
        // back.
        TBenchDoc doc(dir, false);
        TFacility f;
        TCsvTableImport e;
        e.m_chDelim = QLatin1Char(';');
        f.ImportEmployees(sEmps, e, false);
        TCsvTableImport k;
        k.m_chDelim = QLatin1Char(';');
        f.ImportKeys(sKeys, nullptr, k, false);
        f.ExportToJsonFile(sFile);
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString sSub = QStringLiteral("read%1").arg(n++);
        QDir(dir.path()).mkdir(sSub);
        QTemporaryDir dbDir(dir.filePath(sSub + QStringLiteral("/XXXXXX")));
        TBenchDoc doc(dbDir, state.range(0) == 1);
        auto f = std::make_unique<TFacility>();
        if (TDb* pDb = doc.OpenDb())
            TDbFacRows::AddFacility(*pDb, *f, 0);
        state.ResumeTiming();

        f->ImportFromJsonFile(sFile, false);

        state.PauseTiming();
        if (f->m_oEmps.Count() != Employees || f->m_oKeys.Count() != Keys)
            state.SkipWithError("the file did not read whole");
        f.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (Employees + Keys));
}
BENCHMARK(BM_ReadFacilityFile)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
