// Loading and saving the key memory of a controller with 8,000 keys through a real database file, and
// the heap the open memory takes per key.

#include "database/uDb.h"
#include "model/uDbCtrPlumbing.h"
#include "model/uDbCtrRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

// The benchmarks share one TKeyMemoryDb, which Db() builds on first use and which lasts until the
// program ends. Its constructor stores a converter, a port and a controller in a temporary
// database, fills the key memory and closes it. The load run reopens that memory on each pass, the
// save run keeps it open and writes it repeatedly, and the blob run converts it in memory. Each
// leaves the memory closed again for the next one.
constexpr int KeyCount = 8000;
// Comes to 192 + 64,000 = 64,192, and grows along with KeyCount.
constexpr uint32_t BankSize = 192 + 8 * KeyCount; // one bank with a cell for every key

// A document with one stored controller whose key memory holds KeyCount keys.
struct TKeyMemoryDb
{
    // Declared first and so destroyed last: the folder must outlast the document whose database
    // file lies in it.
    QTemporaryDir oDir;
    TDbDoc oDoc;
    TCvtPortInfo oPort;
    TCtrInfo* pCtrI = nullptr;

    TKeyMemoryDb()
    {
        g_pDbDoc = &oDoc;
        TDb& db = oDoc.Db();
        db.SetFileName(oDir.filePath(QStringLiteral("bench_2.db")));
        db.Open();
        db.Prepare();
        const int64_t nCvt = TDbCtrPlumbing::Insert(db, QStringLiteral("INSERT INTO cvt(model, sn) VALUES(1, 1)"), {});
        // The records build on each other: the converter's id goes into the port's row, and the
        // port's id is in oPort before the controller made for that port is added.
        oPort.m_nDbRecId = TDbCtrPlumbing::Insert(
            db, QStringLiteral("INSERT INTO port(port_type, port_name, cvt_id) VALUES(2, 'b:1', :p0)"), {nCvt});
        auto p = std::make_unique<TCtrInfo>(&oPort);
        p->SetId(MakeCtrId(0x25, 77, 0), BankSize);
        p->SetBankSizeAndFlags(BankSize, {});
        TDbCtrRows::AddCtr(db, *p, false);
        // Taken before the move; the vector then owns the controller, which stays at the same
        // address.
        pCtrI = p.get();
        oPort.m_oCtrs.push_back(std::move(p));
        pCtrI->OpenCardsDump();
        // The step of 7919 keeps the numbers distinct, and the date moves on by one day after
        // every 100 keys, which spreads them over 80 days.
        for (int i = 0; i < KeyCount; ++i)
            pCtrI->AddKey(TKeyNum(0x10000000ull + static_cast<uint64_t>(i) * 7919u), TKeyType::ktSimple, 0,
                          EncodeDate(2025, 1, 1) + i / 100);
        pCtrI->DoAutoSetKeyCell();
        pCtrI->CloseCardsDump(true);
    }
    ~TKeyMemoryDb()
    {
        // The controllers go first, while the database is open and the global still points to the
        // document.
        oPort.m_oCtrs.clear();
        oDoc.Db().Close();
        g_pDbDoc = nullptr;
    }
};

TKeyMemoryDb& Db()
{
    static TKeyMemoryDb db;
    return db;
}

void BM_LoadKeyMemory(benchmark::State& state)
{
    TCtrInfo& c = *Db().pCtrI;
    size_t nBytes = 0;
    for (auto _ : state) {
        // Counts the heap in use before and after opening, so the difference is what the open
        // memory holds; the value of the last pass is reported.
        const size_t nBefore = mallinfo2().uordblks;
        TCardsDump* pDump = c.OpenCardsDump();
        nBytes = mallinfo2().uordblks - nBefore;
        if (pDump->m_oKeys.Count() != KeyCount)
            state.SkipWithError("the stored key memory did not load");
        c.CloseCardsDump(false);
    }
    state.counters["keys"] = KeyCount;
    state.counters["bytes_per_key"] = static_cast<double>(nBytes) / KeyCount;
    state.SetItemsProcessed(state.iterations() * KeyCount);
}
BENCHMARK(BM_LoadKeyMemory)->Unit(benchmark::kMillisecond);

void BM_SaveKeyMemory(benchmark::State& state)
{
    TCtrInfo& c = *Db().pCtrI;
    c.OpenCardsDump();
    for (auto _ : state) {
        // Set again on every pass, so that each save finds the memory marked as changed.
        c.SetCardsDumpModifiedFlag(true);
        c.SaveCardsDump();
    }
    // Must come before the close below, as it reads the open key memory.
    state.counters["blob_bytes"] = static_cast<double>(TDbCtrRows::CardsDumpToBlob(*c.m_oCardsDump).size());
    state.SetItemsProcessed(state.iterations() * KeyCount);
    c.CloseCardsDump(false);
}
BENCHMARK(BM_SaveKeyMemory)->Unit(benchmark::kMillisecond);

// The blob alone, without the engine: encoding and decoding.
void BM_KeyMemoryBlobRoundTrip(benchmark::State& state)
{
    TCtrInfo& c = *Db().pCtrI;
    c.OpenCardsDump();
    TCardsDump d;
    // The target gets the controller's own key limit before anything is decoded into it, and is
    // then reused for every pass.
    d.SetMaxBankKeys(1, c.MaxBankKeys());
    for (auto _ : state) {
        const QByteArray a = TDbCtrRows::CardsDumpToBlob(*c.m_oCardsDump);
        TDbCtrRows::BlobToCardsDump(a, false, d);
        benchmark::DoNotOptimize(d.m_oKeys.Count());
    }
    state.SetItemsProcessed(state.iterations() * KeyCount);
    c.CloseCardsDump(false);
}
BENCHMARK(BM_KeyMemoryBlobRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
