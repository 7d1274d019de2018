// A controller's 8,000 keys written to and read back from every exchange format: the key tables
// (CSV, XLSX, ODS, all 21 columns), the key file (JSON) and the BaseQ7T key base of its facility
// (dBase). The import merges into a controller that already holds the keys, with the clear option,
// so every row is matched against the key memory. Memory only: no database is open.

#include "foundation/uExcelTable.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uTableExport.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Keys = 8000;
// Indexed by the benchmark argument, the same number Writer and Reader switch on: 0 is csv, 1
// xlsx, 2 ods. The order here, those two functions and the DenseRange bounds must change together.
const char* kSuffix[] = {"csv", "xlsx", "ods"};

std::vector<TCtrKeyColumnId> AllColumns()
{
    std::vector<TCtrKeyColumnId> a;
    // Starts at 1, so the enumerator with value 0 is left out. Every number up to ckciCreated is
    // cast to a column, so a column numbered above ckciCreated would not be covered.
    for (int n = 1; n <= int(TCtrKeyColumnId::ckciCreated); ++n)
        a.push_back(TCtrKeyColumnId(n));
    return a;
}

// The program's document, for the controllers' facility links, for the benchmark's lifetime.
struct TBenchDoc
{
    // The pointer is set once oDoc is built and cleared before oDoc is destroyed. Each benchmark
    // declares this object ahead of its controllers, so they are destroyed while the document is
    // still installed.
    TBenchDoc() { g_pDbDoc = &oDoc; }
    ~TBenchDoc() { g_pDbDoc = nullptr; }
    TDbDoc oDoc;
};

// A two-bank controller with Keys keys, every fifth with a holder and a description.
std::unique_ptr<TCtrInfo> BigController(bool AWithKeys)
{
    auto c = std::make_unique<TCtrInfo>(nullptr);
    // 192 bytes plus 8 for each key: 192 + 8 * 8000 = 64192.
    const uint32_t nBankSize = 192 + 8 * Keys;
    c->SetId(0x00250000u | 1234u, nBankSize);
    c->SetBankSizeAndFlags(nBankSize, TCtrFlags({TCtrFlag::ctrfTwoBanks}));
    c->OpenCardsDump();
    // The key memory is open but empty here, which makes the controller a target for an import.
    if (!AWithKeys)
        return c;
    for (int i = 0; i < Keys; ++i) {
        // The step of 7919 keeps the numbers distinct, and the types cycle through 1, 2, 3. The
        // returned index is used at once to reach the new key.
        const int32_t n = c->AddKey(TKeyNum(0x10000000u + uint64_t(i) * 7919u), TKeyType(1 + i % 3), 0, 0);
        TDKey* k = c->m_oCardsDump->m_oKeys[n];
        // The cast wraps at 256, so key 255 gets 255 and key 256 gets 0 again.
        c->SetKeyBankParams(k, 0, ckmAccess, -1, false, uint8_t(i));
        if (i % 5 == 0)
            c->SetKeyEmployee(k, ckmEmployee | ckmDescription, QStringLiteral("Holder %1 Name").arg(i),
                              QStringLiteral("Key %1").arg(i), QString());
    }
    c->DoAutoSetKeyCell();
    return c;
}

std::unique_ptr<TBTableExport> Writer(int64_t AKind)
{
    if (AKind == 1)
        return std::make_unique<TExcelTableExport>();
    if (AKind == 2)
        return std::make_unique<TOOCalcTableExport>();
    // Any kind other than 1 or 2 ends up as CSV.
    auto p = std::make_unique<TCsvTableExport>();
    p->m_fUtf8 = true;
    return p;
}

std::unique_ptr<TBTableImport> Reader(int64_t AKind)
{
    if (AKind == 1)
        return std::make_unique<TExcelTableImport>();
    if (AKind == 2)
        return std::make_unique<TOOCalcTableImport>();
    return std::make_unique<TCsvTableImport>();
}

void BM_ExportCtrKeys(benchmark::State& state)
{
    TBenchDoc doc;
    QTemporaryDir dir;
    const auto c = BigController(true);
    const QString sFile = dir.filePath(QStringLiteral("keys.") + QLatin1String(kSuffix[state.range(0)]));
    for (auto _ : state) {
        // A new writer for each pass, so its construction is part of the measured time.
        auto w = Writer(state.range(0));
        c->ExportKeys(sFile, *w, AllColumns());
    }
    state.SetItemsProcessed(state.iterations() * Keys);
}
BENCHMARK(BM_ExportCtrKeys)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ImportCtrKeys(benchmark::State& state)
{
    TBenchDoc doc;
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("keys.") + QLatin1String(kSuffix[state.range(0)]));
    const auto c = BigController(true);
    {
        // The file is written once, outside the timed loop, from the controller that later reads
        // it, so its rows carry numbers that controller already holds.
        auto w = Writer(state.range(0));
        c->ExportKeys(sFile, *w, AllColumns());
    }
    for (auto _ : state) {
        auto r = Reader(state.range(0));
        c->ImportKeys(sFile, nullptr, *r, {}, true);
    }
    state.SetItemsProcessed(state.iterations() * Keys);
}
BENCHMARK(BM_ImportCtrKeys)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_CtrKeyFile(benchmark::State& state)
{
    TBenchDoc doc;
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("keys.json"));
    const auto c = BigController(true);
    for (auto _ : state) {
        // Both directions are timed together, yet the items count each key once, so the reported
        // rate is for whole round trips.
        c->ExportKeysToJsonFile14(sFile);
        c->ImportKeysFromJsonFile14(sFile, true);
    }
    state.SetItemsProcessed(state.iterations() * Keys);
}
BENCHMARK(BM_CtrKeyFile)->Unit(benchmark::kMillisecond);

void BM_CtrKeyList(benchmark::State& state)
{
    TBenchDoc doc;
    const auto c = BigController(true);
    // Filled by the first import and not emptied by the loop, so only the first pass is sure to
    // meet an empty key memory.
    const auto d = BigController(false);
    for (auto _ : state) {
        const TJSONObject j = c->ExportKeysToJson(0);
        d->ImportKeysFromJson(j, -1);
    }
    state.SetItemsProcessed(state.iterations() * Keys);
}
BENCHMARK(BM_CtrKeyList)->Unit(benchmark::kMillisecond);

void BM_KeyBase(benchmark::State& state)
{
    TBenchDoc doc;
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("keys.dbf"));
    const auto c = BigController(true);
    TFacility* pFac = c->GetFacility();
    for (int i = 0; i < Keys; ++i) {
        TDKey* k = c->m_oCardsDump->m_oKeys[i];
        // The base is exported from the facility, not from the controller, so a key without a
        // facility key is given a description first. Keys that have one keep their holder and
        // description.
        if (!c->GetFacKey(k))
            c->SetKeyEmployee(k, ckmDescription, QString(), QStringLiteral("Key %1").arg(i), QString());
    }
    for (auto _ : state) {
        pFac->ExportKeysToBaseQ7tDb(sFile);
        c->ImportFromBaseQ7tDb(sFile, false, false, {}, true);
    }
    state.SetItemsProcessed(state.iterations() * Keys);
}
BENCHMARK(BM_KeyBase)->Unit(benchmark::kMillisecond);

} // namespace
