// Writing 1,000 keys to a controller and reading them back through the parameter commands, over the
// device emulator on a pseudo-terminal set to 57600 baud, against the time the bytes exchanged
// would take on a real line (10 bits per byte at the baud rate). The emulator counts the bytes on
// the line; the connection's own exchange, measured apart, is left out. Reported counters: bytes
// per write-and-read, the wire time in ms and the ratio of the measured time to it. A pseudo-terminal
// does not pace bytes at its baud rate, so a ratio below 1 only says the program keeps up with the line.

#include "../tests/support/EmuProcess.h"
#include "LineWireTime.h"
#include "devices/uController.h"
#include "devices/uCtrData.h"
#include "devices/uCvtProto.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr uint32_t kBaud = 57600;
constexpr uint32_t kBankSize = 16384;
constexpr int kKeys = 1000;
constexpr uint32_t kKeysMask = 1u << int(TCtrParamKind::ctrpKeys);

class TFnCmd : public TCvtCmd
{
public:
    std::function<HRESULT(TCvtThread&)> fn;
};

class TBenchCtr : public TController
{
public:
    using TController::TController;
    void ExecuteCmd() override
    {
        if (auto* p = dynamic_cast<TFnCmd*>(m_pCvt->CurrCmd())) {
            m_pCvt->StopCurrCmd(p->fn(*m_pCvt));
            return;
        }
        if (!TCtrData(*this).ExecuteCmd())
            TController::ExecuteCmd();
    }
    void Prime()
    {
        TCSLock oLock(m_pCvt->m_oCS);
        TCvtProto::RWCmdFromModelCode(0x24, m_nReadCmd, m_nWriteCmd);
        m_nBankSize = kBankSize;
        m_nKeySize = 8;
        m_nBankMaxKeys = (kBankSize - 192) / 8;
        m_aBanks[0].m_aKeys.assign(m_nBankMaxKeys, TCtrKey());
        m_aEvents.assign(kBankSize / 8, TCtrEvent());
        m_nKeyNumFmt = TKeyNumFormat::knfDallas;
        m_aKeyTopIdxs = {0, -1};
        m_nConnectStatus = TConnectionStatus::csConnected;
    }
};

HRESULT Run(TCvtThread& ACvt, std::unique_ptr<TCvtCmd> ACmd)
{
    TCvtCmd* p = ACmd.get();
    ACvt.AddCmd(std::move(ACmd));
    for (;;) {
        if (auto o = ACvt.ExtractDoneCmd(); o && o.get() == p)
            return o->Status();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

HRESULT RunKind(TCvtThread& ACvt, TBenchCtr& ACtr, TController::TCmdKind AKind, uint32_t AMask)
{
    auto o = std::make_unique<TCvtCmd>();
    o->m_pCtr = &ACtr;
    o->m_nCmdKind = uint8_t(AKind);
    o->m_oArgs = TCtrParamsArgs{AMask, std::nullopt, S_OK};
    return Run(ACvt, std::move(o));
}

HRESULT RunFn(TCvtThread& ACvt, TBenchCtr& ACtr, std::function<HRESULT(TCvtThread&)> AFn)
{
    auto o = std::make_unique<TFnCmd>();
    o->m_pCtr = &ACtr;
    o->fn = std::move(AFn);
    return Run(ACvt, std::move(o));
}

void SetKeys(TBenchCtr& ACtr, TCtrSyncMode AMode)
{
    ACtr.Lock();
    for (int i = 0; i < kKeys; ++i) {
        TCtrKey& k = ACtr.m_aBanks[0].m_aKeys[size_t(i)];
        if (AMode == TCtrSyncMode::smWrite) {
            k.m_fEnabled = true;
            k.m_rKeyNum = TKeyNum(uint64_t(0xA00000 + i));
            k.m_nKeyType = TKeyType::ktSimple;
            k.m_nAccess = 0xFF;
        }
        k.m_nSyncMode = AMode;
        k.m_nSyncStatus = TCtrSyncStatus::ssPending;
    }
    ACtr.Unlock();
}

// A session with the emulator: the converter connected and the controller primed. ABody runs
// while it is up; the line's byte count comes back when the emulator has ended.
int64_t Session(const std::function<bool(TCvtThread&, TBenchCtr&)>& ABody, QString& VError)
{
    TEmuProcess oEmu;
    if (!oEmu.Start(QStringLiteral("portan"), {QStringLiteral("--bank-size"), QString::number(kBankSize)})) {
        VError = oEmu.Error();
        return -1;
    }
    {
        TCvtThread oCvt;
        oCvt.Setup(TPortType::ptComPort, oEmu.Endpoint(), nullptr, TCvtModel::CvtModelQ814);
        oCvt.SetParams(kBaud, 0, 0, false, 2000, 0);
        oCvt.SetPeriods(INFINITE, INFINITE);
        oCvt.SetCtrSearch(false);
        oCvt.SetEnabled(true);
        TBenchCtr oCtr(&oCvt);
        oCtr.Setup(MakeCtrId(0x24, -1, 3), TCtrModel::ctrmQ7tNet);
        oCvt.Start();
        const HRESULT hr = RunFn(oCvt, oCtr, [&oCtr](TCvtThread& t) {
            if (!t.CheckConnect())
                return t.LastError();
            oCtr.Prime();
            return S_OK;
        });
        const bool fOk = hr == S_OK && ABody(oCvt, oCtr);
        oCvt.Stop(true);
        if (!fOk) {
            VError = QStringLiteral("the exchange failed");
            return -1;
        }
    }
    oEmu.Stop();
    return EmuLineBytes(oEmu.Log(), VError);
}

void BM_WriteAndReadBack1000KeysAt57600(benchmark::State& state)
{
    QString sError;
    const int64_t nConnectBytes = Session([](TCvtThread&, TBenchCtr&) { return true; }, sError);
    if (nConnectBytes < 0) {
        state.SkipWithError(sError.toStdString().c_str());
        return;
    }
    std::chrono::steady_clock::duration tTotal{};
    int64_t nRuns = 0;
    const int64_t nBytes = Session(
        [&](TCvtThread& ACvt, TBenchCtr& ACtr) {
            for (auto _ : state) {
                SetKeys(ACtr, TCtrSyncMode::smWrite);
                const auto t0 = std::chrono::steady_clock::now();
                if (RunKind(ACvt, ACtr, TController::TCmdKind::cWriteCtrParams, kKeysMask) != S_OK)
                    return false;
                const auto tWritten = std::chrono::steady_clock::now();
                state.PauseTiming();
                SetKeys(ACtr, TCtrSyncMode::smRead);
                state.ResumeTiming();
                const auto t1 = std::chrono::steady_clock::now();
                if (RunKind(ACvt, ACtr, TController::TCmdKind::cReadCtrParams, kKeysMask) != S_OK)
                    return false;
                tTotal += std::chrono::steady_clock::now() - t1 + (tWritten - t0);
                ++nRuns;
            }
            return true;
        },
        sError);
    if (nBytes < 0 || nRuns == 0) {
        state.SkipWithError(sError.toStdString().c_str());
        return;
    }
    SetWireCounters(state, nBytes, nConnectBytes, nRuns, tTotal, kBaud);
}

BENCHMARK(BM_WriteAndReadBack1000KeysAt57600)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
