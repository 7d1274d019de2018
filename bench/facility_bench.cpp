// A large facility: loading 50,000 employees and 100,000 keys (with their trees) from a database file,
// and computing the entry access of every key on each of 200 controllers.

#include "database/uDb.h"
#include "model/uDbFacPlumbing.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacility.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Fills a database with a synthetic facility and measures how long it takes to read it into
// objects and to ask every key for its access on every controller. TFixture writes the rows once
// and keeps the controller objects, and Fixture() shares that one instance between both
// benchmarks. Load() builds a new TFacility from the rows on each call, handing the controller map
// to the loading of the rights.
constexpr int CtrCount = 200;
constexpr int RightCount = 60; // 20 top-level rights with two levels below each
constexpr int DepCount = 100;
constexpr int EmpCount = 50000;
constexpr int KeyCount = 100000;

struct TFixture
{
    QTemporaryDir oDir;
    TDb oDb;
    std::vector<std::unique_ptr<TCtrInfo>> aCtrs;
    // Finds a controller by its database id, the ctr_id of its row. The pointers do not own; the
    // objects belong to aCtrs and stay in place on the heap when that vector grows.
    QHash<int64_t, TCtrInfo*> oCtrMap;

    TFixture()
    {
        oDb.SetFileName(oDir.filePath(QStringLiteral("bench_2.db")));
        oDb.Open();
        oDb.Prepare();
        // The fixed seed gives the same data on every run. Adding, removing or reordering a draw
        // changes all the rows generated after it.
        std::mt19937 rng(42);
        auto exec = [&](const QString& s, std::initializer_list<TDbValue> v = {}) { TDbFacPlumbing::Exec(oDb, s, v); };
        TDbTransactionPtr t = oDb.BeginTransaction();
        exec(QStringLiteral("INSERT INTO cvt (cvt_id) VALUES (1)"));
        exec(QStringLiteral("INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (1, 1, 'COM1', 1)"));
        exec(QStringLiteral("INSERT INTO fac (fac_id, title, list_order) VALUES (1, 'Site', 0)"));
        for (int i = 1; i <= CtrCount; ++i) {
            exec(QStringLiteral("INSERT INTO ctr (ctr_id, model_code, sn, addr, bank_size, ctr_flags, pass_point, "
                                "port_id) VALUES (:p0, 1, :p1, -1, 1024, 0, 0, 1)"),
                 {i, i});
            auto p = std::make_unique<TCtrInfo>(nullptr);
            // This id is separate from the record id in the next line: controller 1 gets 0x211EEF
            // here but has record id 1, and the map uses the latter.
            p->m_nId = 0x00210000u + static_cast<uint32_t>(i) * 7919u;
            p->m_nDbRecId = i;
            // The raw pointer has to be taken before the move below, which leaves p empty.
            oCtrMap.insert(i, p.get());
            aCtrs.push_back(std::move(p));
        }
        // Rights: each top-level right grants on 40 controllers; children narrow it down.
        for (int i = 1; i <= RightCount; ++i) {
            // Rights 1 to 20 have no parent and each later one hangs 20 below its own number, so
            // 45 is under 25 and 25 under 5. A parent always has the lower number and is therefore
            // already inserted.
            const int nParent = i <= 20 ? 0 : i - 20;
            exec(QStringLiteral("INSERT INTO ar (ar_id, title, parent_ar_id, fac_id) VALUES (:p0, :p1, :p2, 1)"),
                 {i, QStringLiteral("r%1").arg(i), nParent ? TDbValue(nParent) : TDbValue()});
            for (int j = 0; j < 40; ++j) {
                const int nCtr = 1 + static_cast<int>(rng() % CtrCount);
                // About one word in ten is 0x100, the others lie between 0 and 0x7F; entry and
                // exit get the same word.
                const int nWord = rng() % 10 == 0 ? 0x100 : static_cast<int>(rng() % 0x80);
                exec(QStringLiteral("INSERT INTO ar_ctr (ar_id, ctr_id, in_tzs, out_tzs) VALUES (:p0, :p1, :p2, "
                                    ":p3)"),
                     {i, nCtr, nWord, nWord});
            }
        }
        // The first ten departments are roots and the rest hang directly under one of them: 37
        // goes under 1 + 37 % 10 = 8.
        for (int i = 1; i <= DepCount; ++i)
            exec(QStringLiteral("INSERT INTO dep (dep_id, title, parent_dep_id, ar_id, fac_id) VALUES (:p0, :p1, :p2, "
                                ":p3, 1)"),
                 {i, QStringLiteral("d%1").arg(i), i > 10 ? TDbValue(1 + i % 10) : TDbValue(),
                  1 + static_cast<int>(rng() % RightCount)});
        // About a quarter of the employees get a right of their own, the others a null;
        // ar_individual is drawn separately and is set for about one in twenty.
        for (int i = 1; i <= EmpCount; ++i)
            exec(QStringLiteral("INSERT INTO emp (emp_id, first_name, last_name, second_name, dep_id, ar_id, "
                                "ar_individual, fac_id) VALUES (:p0, :p1, :p2, '', :p3, :p4, :p5, 1)"),
                 {i, QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i),
                  1 + static_cast<int>(rng() % DepCount),
                  rng() % 4 == 0 ? TDbValue(1 + static_cast<int>(rng() % RightCount)) : TDbValue(), rng() % 20 == 0});
        // The first 95,000 keys go round the employees: keys 1 and 50,001 both belong to employee
        // 1. Employees up to 45,000 thus hold two keys and the rest one, while the last 5,000 keys
        // have no employee.
        for (int i = 1; i <= KeyCount; ++i)
            exec(QStringLiteral("INSERT INTO card (card_id, card_number, card_type, emp_Id, ar_id, fac_id) VALUES "
                                "(:p0, :p1, 1, :p2, :p3, 1)"),
                 {i, static_cast<int64_t>(TKeyNum(0x100000u + static_cast<uint64_t>(rng())).GetData()),
                  i <= 2 * EmpCount - 5000 ? TDbValue(1 + (i - 1) % EmpCount) : TDbValue(),
                  rng() % 8 == 0 ? TDbValue(1 + static_cast<int>(rng() % RightCount)) : TDbValue()});
        oDb.EndTransaction(t, true);
    }

    // Extract moves the facility out of the local list, so it outlives that list and belongs to
    // the caller.
    std::unique_ptr<TFacility> Load()
    {
        TFacOwnList<TFacility> oList;
        TDbFacRows::GetFacilities(oDb, oList);
        std::unique_ptr<TFacility> f = oList.Extract(0);
        QHash<int64_t, TArea*> oAreas;
        TDbFacRows::GetAreas(oDb, *f, oAreas);
        TDbFacRows::GetARs(oDb, *f, oCtrMap);
        TDbFacRows::GetDepartments(oDb, *f);
        TDbFacRows::GetEmployeesAndKeys(oDb, *f);
        return f;
    }
};

TFixture& Fixture()
{
    static TFixture f;
    return f;
}

void BM_LoadFacility(benchmark::State& state)
{
    TFixture& fx = Fixture();
    for (auto _ : state) {
        std::unique_ptr<TFacility> f = fx.Load();
        benchmark::DoNotOptimize(f.get());
        // Freeing the loaded objects is kept out of the measured time.
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
    state.counters["employees"] = EmpCount;
    state.counters["keys"] = KeyCount;
}
BENCHMARK(BM_LoadFacility)->Unit(benchmark::kMillisecond);

void BM_AccessOfEveryKeyOnEveryController(benchmark::State& state)
{
    TFixture& fx = Fixture();
    std::unique_ptr<TFacility> f = fx.Load();
    int64_t nGranted = 0;
    for (auto _ : state) {
        // Reset each round so that the counter shows the grants of a single pass, however many
        // iterations run.
        nGranted = 0;
        for (const auto& pCtr : fx.aCtrs) {
            for (TFacKey* k : f->m_oKeys) {
                uint8_t n;
                if (k->GetAccessForCtr(pCtr.get(), 0, n))
                    ++nGranted;
            }
        }
        benchmark::DoNotOptimize(nGranted);
    }
    // One pass makes 100,000 * 200 = 20 million lookups; the flag multiplies that by the
    // iterations and divides by the time, giving lookups per second.
    state.counters["lookups"] =
        benchmark::Counter(static_cast<double>(KeyCount) * CtrCount, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["granted"] = static_cast<double>(nGranted);
}
BENCHMARK(BM_AccessOfEveryKeyOnEveryController)->Unit(benchmark::kMillisecond);

} // namespace
