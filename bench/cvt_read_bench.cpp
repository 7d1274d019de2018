// Reading 8 KiB of a controller's memory through a converter thread and the device emulator on a
// pseudo-terminal set to 57600 baud, in requests of 128 bytes, against the time the same bytes
// would take on a real line (10 bits per byte at the baud rate). Reported counters: the bytes
// exchanged per read, the wire time in ms and the ratio of the measured time to it.

#include "../tests/support/EmuProcess.h"
#include "devices/uConverter.h"
#include "devices/uPortanProto.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace {

constexpr uint32_t kBaud = 57600;
constexpr int kTotal = 8192;
constexpr int kChunk = 128;

class TFnCmd : public TCvtCmd
{
public:
    std::function<HRESULT(TCvtThread&)> fn;
};

class TBenchCtr : public TBController
{
public:
    using TBController::TBController;
    void DoConnect() override {}
    void ClearScanCtrInfo(bool) override {}
    void ProcessStep() override {}
    void ExecuteCmd() override
    {
        auto* p = static_cast<TFnCmd*>(m_pCvt->CurrCmd());
        m_pCvt->StopCurrCmd(p->fn(*m_pCvt));
    }
    QString GetCmdTitle(const TCvtCmd*) const override { return QStringLiteral("Read memory"); }
    void Disconnect(bool) override {}
};

HRESULT RunOnThread(TCvtThread& ACvt, TBenchCtr& ACtr, std::function<HRESULT(TCvtThread&)> AFn)
{
    auto oCmd = std::make_unique<TFnCmd>();
    oCmd->m_pCtr = &ACtr;
    oCmd->fn = std::move(AFn);
    TCvtCmd* p = oCmd.get();
    ACvt.AddCmd(std::move(oCmd));
    for (;;) {
        if (auto o = ACvt.ExtractDoneCmd(); o && o.get() == p)
            return o->Status();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void BM_Read8KiBAt57600(benchmark::State& state)
{
    TEmuProcess oEmu;
    if (!oEmu.Start(QStringLiteral("portan"), {QStringLiteral("--bank-size"), QStringLiteral("16384")})) {
        state.SkipWithError(oEmu.Error().toStdString().c_str());
        return;
    }
    TCvtThread oCvt;
    oCvt.Setup(TPortType::ptComPort, oEmu.Endpoint(), nullptr, TCvtModel::CvtModelQ814);
    oCvt.SetParams(kBaud, 0, 0, false, 2000, 0);
    oCvt.SetPeriods(INFINITE, INFINITE);
    oCvt.SetCtrSearch(false);
    oCvt.SetEnabled(true);
    TBenchCtr oCtr(&oCvt);
    oCtr.Setup(MakeCtrId(0x24, -1, 3), TCtrModel::ctrmQ7tNet);
    oCvt.Start();

    int64_t nBytes = 0;
    auto fnRead = [&nBytes](TCvtThread& t) {
        const uint8_t nRead = TCvtProto::ReadCmdFromModelCode(0x24);
        for (int nOffset = 0; nOffset < kTotal; nOffset += kChunk) {
            const uint8_t* p = nullptr;
            t.SendCtrRead(3, nRead, 0, CtrMem::AreaBank, uint16_t(nOffset), uint8_t(kChunk), p);
            // The request as sent, and the reply: start and end bytes, two lead bytes, type,
            // address, command, the data and the check byte (the memory read holds no byte that
            // needs stuffing).
            nBytes += t.Prot().m_rOutData.Size() + kChunk + 8;
        }
        return S_OK;
    };
    if (RunOnThread(oCvt, oCtr, [](TCvtThread& t) { return t.CheckConnect() ? S_OK : t.LastError(); }) != S_OK) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    std::chrono::steady_clock::duration tTotal{};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const HRESULT hr = RunOnThread(oCvt, oCtr, fnRead);
        tTotal += std::chrono::steady_clock::now() - t0;
        if (hr != S_OK) {
            state.SkipWithError("read failed");
            break;
        }
    }
    const double nIterations = double(state.iterations());
    const double nBytesPerRead = double(nBytes) / nIterations;
    const double fWireMs = nBytesPerRead * 10.0 * 1000.0 / kBaud;
    const double fMeasuredMs = std::chrono::duration<double, std::milli>(tTotal).count() / nIterations;
    state.counters["bytes"] = nBytesPerRead;
    state.counters["wire_ms"] = fWireMs;
    state.counters["ratio"] = fMeasuredMs / fWireMs;
    oCvt.Stop(true);
}

BENCHMARK(BM_Read8KiBAt57600)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
