// The keys page's file import at full size: 65,536 keys read from a CSV table and from a JSON key file
// into the empty key memory of a controller with two joined banks of 32,768 cells, as the page's
// importers run them. The counter "x_parse" is the import's time over reading the same file's rows
// into key numbers without the key memory (the table reader and the key format for CSV, the JSON
// parser and the hexadecimal number for JSON), measured in the same iteration.

#include "CtrBenchRig.h"

#include "foundation/uJson.h"
#include "foundation/uTableExport.h"
#include "model/uDbTypesCardsDump.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kKeys = 2 * TJoinedCtrRig::kCellsPerBank;

double Seconds(const std::function<void()>& AWork)
{
    const auto t0 = std::chrono::steady_clock::now();
    AWork();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct TImportRig : TJoinedCtrRig
{
    QTemporaryDir oDir;
    QString sCsv = oDir.filePath(QStringLiteral("keys.csv"));
    QString sJson = oDir.filePath(QStringLiteral("keys.json"));

    TImportRig()
    {
        {
            TCtrUpdateGuard upd(*pCtrI);
            TKeyIndexBatch batch(*pCtrI->m_oCardsDump);
            for (int i = 0; i < kKeys; ++i)
                pCtrI->AddKey(TKeyNum(0x0A000000ull + uint64_t(i) * 7919u), TKeyType::ktSimple, 0, 1);
        }
        pCtrI->ExportKeysToCsv(sCsv, {TCtrKeyColumnId::ckciNumber, TCtrKeyColumnId::ckciAccess});
        pCtrI->ExportKeysToJsonFile14(sJson);
        pCtrI->ClearKeys();
    }

    // The CSV file's rows read into key numbers as the import reads its number column.
    int ParseCsv() const
    {
        TCsvTableImport csv;
        csv.Load(sCsv);
        int n = 0;
        QString sCell;
        // Loading stands on the titles' row; the number is the first column.
        while (csv.NextRow()) {
            TKeyNum num;
            if (csv.GetAsString(sCell) && num.TryParseStr2(sCell, pCtrI->m_pKeyViewFmt))
                ++n;
        }
        return n;
    }
    // The JSON file's entries read into key numbers.
    int ParseJson() const
    {
        const std::optional<TJSONValue> oDoc = JsonLoadFromFile(sJson);
        int n = 0;
        if (!oDoc)
            return n;
        const TJSONValue* pList = JsonGetValue(*oDoc, "keys");
        const TJSONValue* pKeys = pList != nullptr ? JsonGetValue(*pList, "keys") : nullptr;
        if (pKeys == nullptr)
            return n;
        QString sKey;
        for (const TJSONValue& v : *pKeys) {
            TKeyNum num;
            if (JsonTryGetStr(v, "key", sKey) && num.TryParseHexHL(sKey))
                ++n;
        }
        return n;
    }
};

void Report(benchmark::State& state, const TImportRig& ARig, double AImport, double AParse, int AParsed)
{
    state.counters["x_parse"] = AParse > 0 ? AImport / AParse : 0;
    state.counters["keys"] = double(ARig.pCtrI->m_oCardsDump->m_oKeys.Count());
    state.counters["parsed"] = double(AParsed);
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}

// Each iteration empties the key memory (untimed), imports the file and parses it.
void RunImport(benchmark::State& state, const std::function<void(TImportRig&)>& AImport,
               const std::function<int(const TImportRig&)>& AParse)
{
    TImportRig rig;
    double rImport = 0, rParse = 0;
    int nParsed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.pCtrI->ClearKeys();
        state.ResumeTiming();
        rImport += Seconds([&] { AImport(rig); });
        rParse += Seconds([&] { nParsed = AParse(rig); });
    }
    Report(state, rig, rImport, rParse, nParsed);
}

void BM_ImportCsvIntoEmptyMemory(benchmark::State& state)
{
    RunImport(
        state, [](TImportRig& r) { r.pCtrI->ImportFromCsv(r.sCsv, r.pCtrI->m_pKeyViewFmt, {}, true); },
        [](const TImportRig& r) { return r.ParseCsv(); });
}
BENCHMARK(BM_ImportCsvIntoEmptyMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportJsonIntoEmptyMemory(benchmark::State& state)
{
    RunImport(
        state, [](TImportRig& r) { r.pCtrI->ImportKeysFromJsonFile14(r.sJson, true); },
        [](const TImportRig& r) { return r.ParseJson(); });
}
BENCHMARK(BM_ImportJsonIntoEmptyMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
