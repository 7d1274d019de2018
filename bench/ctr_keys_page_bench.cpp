// The keys page's write of a full key bank (2,024 cells) and its read-back, started as the page starts
// them (the tab's forced key synchronisation: every cell, the cells travelling with their commands),
// through the device dispatcher and the converter thread to the device emulator on a pseudo-terminal
// set to 57600 baud: the path beside the core's key-bank benchmark (ctr_keys_bench.cpp), with the
// key memory, the database and the tab's completions in it. Reported counters: bytes on the line per
// write-and-read, the wire time they take at the baud rate (10 bits per byte) in ms, and the ratio of
// the measured time to it (the target is 1.05 at most). The emulator counts the bytes on the line;
// the connection's own exchange, measured apart, is left out, and the controller's periodic polling is
// switched off so that only the keys travel. A pseudo-terminal does not pace bytes at its baud rate, so
// a ratio below 1 only says the program keeps up with the line.

#include "../tests/support/EmuProcess.h"
#include "../tests/support/EventWait.h"
#include "LineWireTime.h"
#include "app/uApp.h"
#include "controller_work/uCtrTabWork.h"
#include "devices/uDevDispatcher.h"
#include "devices/uDevSettings.h"
#include "foundation/uAppSettings.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

namespace {

constexpr uint32_t kBaud = 57600;
constexpr uint32_t kBankSize = 16384;
constexpr int kCells = int(kBankSize - 192) / 8;
constexpr uint8_t kModelCode = 0x24;
// The longest the bench waits for one step (ms): a whole bank at the baud rate takes seconds.
constexpr int kStepLimitMs = 600000;

QCoreApplication& BenchApp()
{
    static int argc = 1;
    static char sArg0[] = "bench";
    static char* argv[] = {sArg0, nullptr};
    static QCoreApplication* pApp =
        QCoreApplication::instance() != nullptr ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *pApp;
}

bool PumpUntil(const std::function<bool()>& APred)
{
    BenchApp();
    QElapsedTimer t;
    t.start();
    while (!APred()) {
        if (t.elapsed() >= kStepLimitMs)
            return false;
        ProcessEventsOrWait(5);
    }
    return true;
}

// The emulator's controller as a record of a document on a real database file, with a key for each
// cell, and the controller tab's device work connected to it. The program's objects are installed
// while the session lives.
class TKeysPageSession
{
public:
    TKeysPageSession()
    {
        BenchApp();
        m_oSettings.m_sBackupDir = m_oDir.path() + QStringLiteral("/bak");
        m_oSettings.m_nCtrRACParams = {};
        g_pAppSettings = &m_oSettings;
        m_oApp = std::make_unique<TApp>(true);
        g_pApp = m_oApp.get();
        TDevSettings r;
        r.m_nRtcAskPeriod = INFINITE;
        r.m_nExtAskPeriod = INFINITE;
        r.m_nCtrReconnectPeriod = INFINITE;
        SetDevSettings(r);
    }
    ~TKeysPageSession()
    {
        m_oWork.reset();
        if (m_oApp)
            m_oApp->m_oDevDispatcher.reset();
        m_oEmu.Stop();
        if (m_oDoc)
            m_oDoc->Close(false);
        m_oDoc.reset();
        g_pDbDoc = nullptr;
        g_pDocDevices = nullptr;
        g_pApp = nullptr;
        m_oApp.reset();
        g_pAppSettings = nullptr;
    }
    TKeysPageSession(const TKeysPageSession&) = delete;
    TKeysPageSession& operator=(const TKeysPageSession&) = delete;

    // False with the reason in VError when the emulator, the document or the connection failed.
    bool Start(QString& VError)
    {
        const QStringList aArgs{QStringLiteral("--bank-size"), QString::number(kBankSize),
                                QStringLiteral("--model-code"), QString::number(kModelCode)};
        if (!m_oEmu.Start(QStringLiteral("portan"), aArgs)) {
            VError = m_oEmu.Error();
            return false;
        }
        g_pDocDevices = nullptr;
        m_oDoc = std::make_unique<TDbDoc>();
        g_pDbDoc = m_oDoc.get();
        m_oDoc->SetFileName(m_oDir.path() + QStringLiteral("/Brelvapp_2.db"));
        m_oDoc->Open(true);
        TDbDocDevices& rDevs = m_oDoc->Devs();
        TCvtInfo* pCvt = rDevs.NewCvtInfo(TCvtModel::CvtModelQ814, 12345, QStringLiteral("Pty"), QString(), false,
                                          false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0, TCvtMode::CvtModeUndef,
                                          TCvtScanDevices{TCvtScanDevice::csdNetController}, TCtrScanMethod::ctrsmAuto);
        TCvtPortInfo* pPort =
            rDevs.NewPortInfo(TPortType::ptComPort, m_oEmu.Endpoint(), -1, false, false, false, -1, pCvt);
        m_pCtrI = m_oDoc->NewCtrInfo(MakeCtrId(kModelCode, 0x1234, 3), 3, kBankSize, {}, 0, 0, TPassPointType::pptUndef,
                                     false, pPort, QStringLiteral("Gate"), QString());
        m_pCtrI->OpenCardsDump();
        {
            TCtrUpdateGuard oUpdate(*m_pCtrI);
            for (int k = 0; k < kCells; ++k)
                m_pCtrI->AddKey(TKeyNum(0x300000ull + uint64_t(k) * 7), TKeyType::ktSimple, 0, 1);
        }
        m_oApp->m_oDevDispatcher = std::make_unique<TDevDispatcher>();
        m_oApp->m_oDevDispatcher->m_fnPrepareCvt = [](TDispCvt* ACvt) {
            ACvt->SetParams(kBaud, 0, 0, false, 2000, 0);
            ACvt->SetPeriods(INFINITE, INFINITE);
            ACvt->SetCtrSearch(false);
        };
        m_oWork = std::make_unique<TCtrTabWork>(
            m_pCtrI, [this] { return m_oApp->m_oDevDispatcher.get(); }, [] { return QStringLiteral("Gate tab"); });
        m_oWork->DoCtrConnect();
        if (!PumpUntil([&] { return m_oWork->CmdCount() == 0 && m_oWork->IsCtrConnected(); })) {
            VError = QStringLiteral("no connection: ") + m_oEmu.Log().right(2000);
            return false;
        }
        return true;
    }

    // The page's write of every cell; true when the key memory is in step with the controller after it.
    bool WriteAll() { return Sync(true); }
    // The page's read of every cell into the key memory; true when every key came back in step.
    bool ReadAll() { return Sync(false) && m_pCtrI->m_oCardsDump->m_oKeys.Count() == kCells; }

    // Ends the connection and the emulator; the bytes the line carried, or -1 (the reason in VError).
    int64_t StopAndCountBytes(QString& VError)
    {
        m_oWork.reset();
        m_oApp->m_oDevDispatcher.reset();
        m_oEmu.Stop();
        return EmuLineBytes(m_oEmu.Log(), VError);
    }

private:
    bool Sync(bool AWrite)
    {
        if (!m_oWork->DoSyncKeys(AWrite, true, 0))
            return false;
        return PumpUntil([&] { return m_oWork->CmdCount() == 0; }) && m_pCtrI->m_fCardsSync;
    }

    QTemporaryDir m_oDir;
    TAppSettings m_oSettings{true};
    std::unique_ptr<TApp> m_oApp;
    std::unique_ptr<TDbDoc> m_oDoc;
    TEmuProcess m_oEmu;
    TCtrInfo* m_pCtrI = nullptr;
    std::unique_ptr<TCtrTabWork> m_oWork;
};

void BM_KeysPageWritesAndReadsAFullBankAt57600(benchmark::State& state)
{
    QString sError;
    int64_t nConnectBytes = -1;
    {
        TKeysPageSession oConnectOnly;
        if (oConnectOnly.Start(sError))
            nConnectBytes = oConnectOnly.StopAndCountBytes(sError);
    }
    if (nConnectBytes < 0) {
        state.SkipWithError(sError.toStdString().c_str());
        return;
    }
    TKeysPageSession oSession;
    if (!oSession.Start(sError)) {
        state.SkipWithError(sError.toStdString().c_str());
        return;
    }
    std::chrono::steady_clock::duration tTotal{};
    int64_t nRuns = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!oSession.WriteAll() || !oSession.ReadAll()) {
            state.SkipWithError("the page's write or read did not end in step");
            return;
        }
        tTotal += std::chrono::steady_clock::now() - t0;
        ++nRuns;
    }
    const int64_t nBytes = oSession.StopAndCountBytes(sError);
    if (nBytes < 0 || nRuns == 0) {
        state.SkipWithError(sError.toStdString().c_str());
        return;
    }
    SetWireCounters(state, nBytes, nConnectBytes, nRuns, tTotal, kBaud);
}

BENCHMARK(BM_KeysPageWritesAndReadsAFullBankAt57600)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
