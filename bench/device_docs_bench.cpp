// The document's device lists at a large installation: sorting the device tree and the flat list of
// 5,000 controllers by name (a locale comparison per step), and a devices document of 2,000 controllers
// written and read back into a document on a real database file.

#include "app/uApp.h"
#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct TBenchDoc
{
    QTemporaryDir oDir;
    TAppSettings oSettings{true};
    std::unique_ptr<TApp> pApp;
    std::unique_ptr<TDbDoc> pDoc;

    // A document with APorts ports of one network converter and ACtrs controllers spread over them; the
    // database is open when AOpenDb.
    TBenchDoc(int APorts, int ACtrs, bool AOpenDb)
    {
        oSettings.m_sBackupDir = oDir.filePath(QStringLiteral("bak"));
        g_pAppSettings = &oSettings;
        pApp = std::make_unique<TApp>(true);
        g_pApp = pApp.get();
        g_pDocDevices = nullptr;
        pDoc = std::make_unique<TDbDoc>();
        g_pDbDoc = pDoc.get();
        pDoc->SetFileName(oDir.filePath(QStringLiteral("bench_2.db")));
        if (AOpenDb)
            pDoc->Open(true);
        TUpdateGuard<TDbDoc> upd(*pDoc);
        TCvtInfo* pCvt = pDoc->Devs().NewCvtInfo(TCvtModel::CvtModelQ814Vosk, 7, QStringLiteral("net"), {}, false,
                                                 false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0,
                                                 TCvtMode::CvtModeUndef, {}, TCtrScanMethod::ctrsmAuto);
        std::vector<TCvtPortInfo*> aPorts;
        for (int i = 0; i < APorts; ++i)
            aPorts.push_back(pDoc->Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("10.0.%1.1:1000").arg(i), -1,
                                                      false, false, false, -1, pCvt));
        TDbTransactionPtr pTrans = AOpenDb ? pDoc->Db().BeginTransaction() : nullptr;
        for (int i = 0; i < ACtrs; ++i) {
            // Names in a scrambled order, mixed case, so that every sort has work to do.
            const int n = (i * 7919) % ACtrs;
            const QString sName = (n % 2 ? QStringLiteral("Door %1") : QStringLiteral("door %1")).arg(n);
            pDoc->NewCtrInfo(MakeCtrId(0x25, i + 1, 0), i % 250, 1024, {}, 0, 0, TPassPointType::pptDoor, false,
                             aPorts[size_t(i % APorts)], sName, QString());
        }
        if (pTrans)
            pDoc->Db().EndTransaction(pTrans, true);
    }
    ~TBenchDoc()
    {
        pDoc->Close(false);
        pDoc.reset();
        g_pDbDoc = nullptr;
        g_pApp = nullptr;
        g_pAppSettings = nullptr;
    }
};

void BM_SortByName(benchmark::State& state)
{
    TBenchDoc doc(10, 5000, false);
    int32_t nSort = int32_t(TCtrColumnId::cciName);
    for (auto _ : state) {
        nSort = -nSort; // the other direction each time, so that each round really reorders
        doc.pDoc->SetCtrSort(nSort);
        doc.pDoc->SetDevSort(nSort > 0 ? int32_t(TDevColumnId::dciName) : -int32_t(TDevColumnId::dciName));
    }
    state.SetItemsProcessed(state.iterations() * 5000 * 2);
}
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);

void BM_DevicesDocumentRoundTrip(benchmark::State& state)
{
    TBenchDoc doc(20, 2000, true);
    const QString sFile = doc.oDir.filePath(QStringLiteral("devices.json"));
    for (auto _ : state) {
        doc.pDoc->ExportDevicesToJsonFile(sFile);
        doc.pDoc->ImportDevicesFromJson(sFile);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_DevicesDocumentRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
