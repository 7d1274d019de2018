#pragma once

// A converter thread wired to the device emulator, for the converter thread's tests.

#include "support/EmuProcess.h"
#include "support/WaitBudget.h"
#include "devices/uConverter.h"
#include "platform/uTick.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// A command whose work is a function run on the converter thread (through TTestCtr).
class TFnCmd : public TCvtCmd
{
public:
    std::function<HRESULT(TCvtThread&)> fn;
};

// A controller object that runs TFnCmd commands and counts what the thread calls.
class TTestCtr : public TBController
{
public:
    using TBController::TBController;

    void DoConnect() override
    {
        ++m_nConnectCalls;
        if (m_fnConnect)
            m_fnConnect();
    }
    void ClearScanCtrInfo(bool) override {}
    void ProcessStep() override
    {
        ++m_nSteps;
        if (m_fnStep)
            m_fnStep();
    }
    void ExecuteCmd() override
    {
        auto* p = dynamic_cast<TFnCmd*>(m_pCvt->CurrCmd());
        // Exceptions go on to the thread, which ends the command with their code.
        const HRESULT r = p != nullptr && p->fn ? p->fn(*m_pCvt) : E_NOTIMPL;
        m_pCvt->StopCurrCmd(r);
    }
    QString GetCmdTitle(const TCvtCmd*) const override { return QStringLiteral("Test command"); }
    void Disconnect(bool) override { ++m_nDisconnects; }

    std::atomic<int> m_nConnectCalls{0};
    std::atomic<int> m_nSteps{0};
    std::atomic<int> m_nDisconnects{0};
    std::function<void()> m_fnStep;
    std::function<void()> m_fnConnect;
};

// Polls APred every 10 ms for at most AMs; true when it held.
inline bool WaitFor(const std::function<bool()>& APred, int AMs = kWaitBudgetMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
    while (!APred()) {
        if (std::chrono::steady_clock::now() >= tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The emulator, a converter thread on its pseudo-terminal or loopback TCP port, and a controller
// object for function commands.
class TCvtRig
{
public:
    struct TOptions
    {
        QString sFamily = QStringLiteral("portan");
        bool fTcp = false;
        QStringList aArgs;
        TCvtModel nForceModel = TCvtModel::CvtModelUndef;
        bool fUseNormalMode = false;
        uint32_t nSpeed = 19200;
        uint32_t nRequestTO = 1000;
        int32_t nTries = 2;
        bool fEnabled = true;
        // A serial port reached through a link of its own, which PullPort removes. A freed
        // pseudo-terminal number is soon given to another process, so the pty's own path may
        // answer again after the emulator stopped.
        bool fLinkedPort = false;
    };

    ~TCvtRig()
    {
        if (m_oCvt)
            m_oCvt->Stop(true);
        m_oCvt.reset();
    }

    // Starts the emulator and creates the thread; the thread itself starts with Run.
    void Prepare(const TOptions& AOptions)
    {
        m_rOptions = AOptions;
        QStringList aArgs = AOptions.aArgs;
        if (AOptions.fTcp)
            aArgs << QStringLiteral("--tcp") << QStringLiteral("0") << QStringLiteral("--telnet");
        ASSERT_TRUE(m_oEmu.Start(AOptions.sFamily, aArgs)) << m_oEmu.Error().toStdString();
        m_oCvt = std::make_unique<TCvtThread>();
        const TPortType nType = AOptions.fTcp ? TPortType::ptServer : TPortType::ptComPort;
        QString sName = AOptions.fTcp ? QStringLiteral("127.0.0.1:") + m_oEmu.Endpoint() : m_oEmu.Endpoint();
        if (AOptions.fLinkedPort && !AOptions.fTcp) {
            m_sLink = m_oLinkDir.filePath(QStringLiteral("ttyUSB0"));
            ASSERT_TRUE(QFile::link(sName, m_sLink));
            sName = m_sLink;
        }
        m_oCvt->Setup(
            nType, sName, [this](TCvtThread*) { ++m_nNotifies; }, AOptions.nForceModel);
        m_oCvt->SetParams(AOptions.nSpeed, 0, 0, AOptions.fUseNormalMode, AOptions.nRequestTO, 0);
        m_oCvt->SetRequestTries(AOptions.nTries);
        m_oCvt->SetPeriods(INFINITE, INFINITE);
        m_oCvt->SetCtrSearch(false);
        m_oCvt->SetEnabled(AOptions.fEnabled);
        m_oCtr = std::make_unique<TTestCtr>(m_oCvt.get());
        m_oCtr->Setup(MakeCtrId(0x24, -1, 3), TCtrModel::ctrmQ7tNet);
    }

    void Run() { m_oCvt->Start(); }

    // The time-out of the requests from now on. A test that wants a request to time out shortens it
    // once connected: a converter's answer to the connect may take longer on a loaded machine.
    void SetRequestTO(uint32_t AMs)
    {
        m_oCvt->SetParams(m_rOptions.nSpeed, 0, 0, m_rOptions.fUseNormalMode, AMs, 0);
    }

    bool WaitConnected(int AMs = kWaitBudgetMs)
    {
        return WaitFor([this] { return m_oCvt->GetConnectionStatus() == TConnectionStatus::csConnected; }, AMs);
    }

    // Queues a converter-level command; the pointer stays valid until Take returns it.
    TCvtCmd* Add(uint8_t AKind, TCvtCmdArgs AArgs = {})
    {
        auto oCmd = std::make_unique<TCvtCmd>();
        oCmd->m_nCmdKind = AKind;
        oCmd->m_oArgs = std::move(AArgs);
        TCvtCmd* p = oCmd.get();
        m_oCvt->AddCmd(std::move(oCmd));
        return p;
    }

    TCvtCmd* AddFn(std::function<HRESULT(TCvtThread&)> AFn)
    {
        auto oCmd = std::make_unique<TFnCmd>();
        oCmd->m_pCtr = m_oCtr.get();
        oCmd->fn = std::move(AFn);
        TCvtCmd* p = oCmd.get();
        m_oCvt->AddCmd(std::move(oCmd));
        return p;
    }

    // Waits until the command has finished and been taken out of the queue.
    std::unique_ptr<TCvtCmd> Take(TCvtCmd* ACmd, int AMs = kWaitBudgetMs)
    {
        std::unique_ptr<TCvtCmd> oFound;
        WaitFor(
            [&] {
                for (;;) {
                    auto o = m_oCvt->ExtractDoneCmd();
                    if (!o)
                        break;
                    if (o.get() == ACmd)
                        oFound = std::move(o);
                    else
                        m_oOthers.push_back(std::move(o));
                }
                for (auto it = m_oOthers.begin(); it != m_oOthers.end(); ++it) {
                    if (it->get() == ACmd) {
                        oFound = std::move(*it);
                        m_oOthers.erase(it);
                        break;
                    }
                }
                return oFound != nullptr;
            },
            AMs);
        return oFound;
    }

    HRESULT Result(TCvtCmd* ACmd, int AMs = kWaitBudgetMs)
    {
        auto o = Take(ACmd, AMs);
        return o ? o->Status() : E_PENDING;
    }

    // Runs AFn on the converter thread and returns the command's result.
    HRESULT RunFn(std::function<HRESULT(TCvtThread&)> AFn) { return Result(AddFn(std::move(AFn))); }

    // The converter goes away: the emulator stops and a linked port's node disappears.
    void PullPort()
    {
        m_oEmu.Stop();
        if (!m_sLink.isEmpty())
            QFile::remove(m_sLink);
    }

    TCvtThread& Cvt() { return *m_oCvt; }
    TEmuProcess& Emu() { return m_oEmu; }

    TOptions m_rOptions;
    TEmuProcess m_oEmu;
    QTemporaryDir m_oLinkDir;
    QString m_sLink;
    std::unique_ptr<TCvtThread> m_oCvt;
    std::unique_ptr<TTestCtr> m_oCtr;
    std::vector<std::unique_ptr<TCvtCmd>> m_oOthers;
    std::atomic<int> m_nNotifies{0};
};
