#pragma once

// The device dispatcher against the device emulator, with the Qt main loop driven by the test.

#include "support/EmuProcess.h"
#include "support/EmuScanRange.h"
#include "support/EventWait.h"
#include "support/WaitBudget.h"
#include "devices/uDevDispatcher.h"
#include "devices/uDevSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

inline QCoreApplication& TestApp()
{
    static int argc = 1;
    static char sArg0[] = "test";
    static char* argv[] = {sArg0, nullptr};
    // An interface test has its QApplication already.
    static QCoreApplication* pApp =
        QCoreApplication::instance() != nullptr ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *pApp;
}

// Runs the main loop until APred holds or AMs have passed; returns APred().
inline bool PumpUntil(const std::function<bool()>& APred, int AMs = kWaitBudgetMs)
{
    TestApp();
    QElapsedTimer t;
    t.start();
    while (!APred()) {
        if (t.elapsed() >= AMs)
            return false;
        ProcessEventsOrWait(5);
    }
    return true;
}

// The time-out of a request to the emulator: one it meets on a loaded machine.
inline constexpr uint32_t kEmuRequestTimeOutMs = 1500;

// Fast scans for the tests: short time-outs, scans only when asked.
inline void UseFastDevSettings()
{
    TDevSettings r;
    r.m_nCtrScanTO = 150;
    r.m_nCtrScanTries = 1;
    r.m_nCtrScanTries2 = 1;
    r.m_nScanRangeTO = kEmuScanRangeTimeOutMs;
    r.m_nRtcAskPeriod = 1000;
    r.m_nCtrReconnectPeriod = 1000;
    SetDevSettings(r);
}

class TDispRig
{
public:
    struct TOptions
    {
        QString sFamily = QStringLiteral("portan");
        bool fTcp = false;
        QStringList aArgs;
        bool fCtrSearch = true;
        TCtrScanMethod nScanMethod = TCtrScanMethod::ctrsmPollAddrs;
        TCvtScanDevices nScanDevs{TCvtScanDevice::csdNetController};
        bool fEnabled = true;
    };

    TDispRig() { TestApp(); }
    ~TDispRig()
    {
        m_oDisp.reset();
        m_oEmu.Stop();
    }

    void Start(const TOptions& AOptions)
    {
        m_rOptions = AOptions;
        UseFastDevSettings();
        QStringList aArgs = AOptions.aArgs;
        if (AOptions.fTcp)
            aArgs << QStringLiteral("--tcp") << QStringLiteral("0") << QStringLiteral("--telnet");
        ASSERT_TRUE(m_oEmu.Start(AOptions.sFamily, aArgs)) << m_oEmu.Error().toStdString();
        m_oDisp = std::make_unique<TDevDispatcher>();
        m_oDisp->m_fnPrepareCvt = [this](TDispCvt* ACvt) {
            ACvt->SetParams(19200, 0, 0, false, kEmuRequestTimeOutMs, 0);
            ACvt->SetRequestTries(2);
            ACvt->SetPeriods(500, INFINITE);
            ACvt->SetCtrSearch(m_rOptions.fCtrSearch);
            ACvt->SetCtrScanParam(m_rOptions.nScanMethod, m_rOptions.nScanDevs);
            ACvt->SetEnabled(m_rOptions.fEnabled);
        };
    }

    TPortType PortType() const { return m_rOptions.fTcp ? TPortType::ptServer : TPortType::ptComPort; }
    QString PortName() const
    {
        return m_rOptions.fTcp ? QStringLiteral("127.0.0.1:") + m_oEmu.Endpoint() : m_oEmu.Endpoint();
    }

    TCvtHandle* OpenCvt(TCvtHandleMessageEvent AOnMessage = nullptr)
    {
        return m_oDisp->CreateCvtHandle(PortType(), PortName(), std::move(AOnMessage));
    }

    // Runs the command to its end on the main loop; its status, or E_PENDING on time-out.
    template <class F> HRESULT Run(F AStart, int AMs = kWaitBudgetMs)
    {
        HRESULT nResult = E_PENDING;
        bool fDone = false;
        AStart([&](TDDCvtCmd* c) {
            nResult = c->Status();
            // Bytes of its own: data shared with the converter thread and detached here would be
            // released inside Qt, where the thread sanitizer cannot see it ordered before the thread's free.
            m_aLastData = QByteArray(c->m_aData.constData(), c->m_aData.size());
            const TCtrParamsArgs* pParams = c->ArgsIf<TCtrParamsArgs>();
            m_oLastParams = pParams != nullptr ? std::optional<TCtrParamsArgs>(*pParams) : std::nullopt;
            fDone = true;
        });
        PumpUntil([&] { return fDone; }, AMs);
        return nResult;
    }

    TOptions m_rOptions;
    TEmuProcess m_oEmu;
    std::unique_ptr<TDevDispatcher> m_oDisp;
    QByteArray m_aLastData;
    // What the last parameter command carried back.
    std::optional<TCtrParamsArgs> m_oLastParams;
};
