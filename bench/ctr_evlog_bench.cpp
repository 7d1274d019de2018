// Appending 100,000 events to a controller's event log, split by day (about 1,000 events a day, so
// the run also archives a hundred days), with the three handbooks written beside the log first.

#include "app/uApp.h"
#include "devices/uCtrTypes.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCtrEventLog.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int EventCount = 100000;
constexpr int EventsPerDay = 1000;

void BM_AppendEvents(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir oDir;
        TAppSettings oSettings(false);
        oSettings.m_sDocDir = oDir.path();
        oSettings.m_chCsvSep = QLatin1Char(';');
        TApp oApp;
        TDbDoc oDoc;
        g_pAppSettings = &oSettings;
        g_pApp = &oApp;
        g_pDbDoc = &oDoc;
        TCvtPortInfo oPort;
        auto p = std::make_unique<TCtrInfo>(&oPort);
        TCtrInfo& c = *p;
        oPort.m_oCtrs.push_back(std::move(p));
        c.SetId(MakeCtrId(0x25, 77, 0), 192 + 8 * 2000);
        c.SetBankSizeAndFlags(192 + 8 * 2000, {});
        c.OpenCardsDump();
        for (int i = 0; i < 2000; ++i)
            c.AddKey(TKeyNum(0x100000ull + uint64_t(i)), TKeyType::ktSimple, 0, 0);
        c.SetEvLogParams(true, true, QStringLiteral("log"), 0, TEvLogSplitMode::elsByDay, nullptr, -1);
        c.UpdateHandBook(true);
        c.InitCurrentEventLog();
        TCtrEvent ev;
        ev.m_nEvType = TCtrEventType::ceKeyOpen;
        ev.m_aRaw = {3, 1, 0, 0, 0, 0, 0, 0};
        const TDateTime dtStart = EncodeDate(2024, 1, 1);
        state.ResumeTiming();

        for (int i = 0; i < EventCount; ++i) {
            ev.m_dtDateTime = dtStart + double(i / EventsPerDay) + double(i % EventsPerDay) / (EventsPerDay + 1);
            ev.m_rKey.m_rKeyNum = TKeyNum(0x100000ull + uint64_t(i % 2000));
            ev.m_nKeyIdx = int16_t(i % 2000);
            c.AddEvLog(i % c.MaxEvents(), ev);
        }

        state.PauseTiming();
        c.CloseCurrEvLog();
        c.CloseCardsDump(false);
        oPort.m_oCtrs.clear();
        g_pDbDoc = nullptr;
        g_pApp = nullptr;
        g_pAppSettings = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * EventCount);
}
BENCHMARK(BM_AppendEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
