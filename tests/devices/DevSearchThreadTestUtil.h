#pragma once

// The device search's thread for its tests: a thread of the test's own on a search object whose
// settings were published, the probes it finished, and pseudo-terminals the test plays the far end of.

#include "CvtThreadTestUtil.h"
#include "DispatcherTestUtil.h"
#include "devices/uDevSearch.h"
#include "foundation/uAppSettings.h"
#include "storage/uDbDoc.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// What a finished probe reported.
struct TProbeResult
{
    HRESULT nStatus = E_PENDING;
    TCvtModel nCvtModel = TCvtModel::CvtModelUndef;
    TRdModel nRdModel = TRdModel::rmModelUndef;
    int32_t nSn = -1;
    uint32_t nFwVersion = 0;
    QString sInfo;
};

// Search settings for quick tests: request time-outs short enough to wait out, long enough for an
// emulator on a busy machine to answer; one try; nothing searched by the object itself.
inline void UseQuickSearchSettings(TAppSettings& ASettings)
{
    ASettings.m_fCvtSearchOn = false;
    ASettings.m_nScanReaders = {};
    ASettings.m_nCvtRequestTO = 1500;
    ASettings.m_nCvtRequestTries = 1;
    ASettings.m_nOpenPortPeriod = 100;
    ASettings.m_nCvtConnectTO = 3000;
}

// A search thread run by the test on a disabled search object: probes are handed to it directly,
// as the object does, and taken from its done list by the test.
class TProbeRig
{
public:
    explicit TProbeRig(const std::function<void(TAppSettings&)>& ATune = {})
    {
        TestApp();
        UseQuickSearchSettings(m_oSettings);
        if (ATune)
            ATune(m_oSettings);
        m_oSearch = std::make_unique<TDevSearch>(&m_oDoc, &m_oSettings);
        // Enabling publishes the settings the search threads copy; the object's own thread goes
        // again when it is disabled, and the test's thread runs alone.
        m_oSearch->SetEnabled(true);
        m_oSearch->SetEnabled(false);
        m_oThread = std::make_unique<TDevSearchThread>(m_oSearch.get(), false);
    }
    ~TProbeRig() { m_oThread.reset(); }

    void Probe(TPortType APortType, const QString& AName, bool ADeskReader = false,
               TRdModel AModel = TRdModel::rmModelUndef)
    {
        auto o = std::make_unique<TDevScanPort>(APortType, AName, ADeskReader, AModel);
        {
            TCSLock oLock(m_oSearch->CS());
            m_oThread->m_oNewPorts.push_back(std::move(o));
        }
        m_oThread->PostMsgs({TDevSearchThread::TCvtSTMsg::cstmNewScanPort});
    }

    // The finished probe of the port, not taken yet. With ATake it is taken, as the search object
    // takes it, and the thread frees it (a later probe of the same name is then found).
    std::optional<TProbeResult> Done(const QString& AName, bool ATake = false)
    {
        std::optional<TProbeResult> r;
        {
            TCSLock oLock(m_oSearch->CS());
            for (const auto& p : m_oThread->m_oDonePorts) {
                if (p->m_sPortName != AName || p->m_nFlags.Contains(TDevScanPort::TCvtScanPortFlag::cspfDeleted))
                    continue;
                r = TProbeResult{p->m_nStatus, p->m_nCvtModel, p->m_nRdModel, p->m_nSn, p->m_nFwVersion, p->m_sInfo};
                if (ATake)
                    p->m_nFlags.Include(TDevScanPort::TCvtScanPortFlag::cspfDeleted);
                break;
            }
        }
        if (r && ATake)
            m_oThread->PostMsgs({TDevSearchThread::TCvtSTMsg::cstmCheckScanPorts});
        return r;
    }

    // Waits for the probe of the port to finish and takes it.
    std::optional<TProbeResult> WaitDone(const QString& AName, int AMs = kWaitBudgetMs)
    {
        std::optional<TProbeResult> r;
        WaitFor([&] { return (r = Done(AName, true)).has_value(); }, AMs);
        return r;
    }

    bool Running(const QString& AName) const
    {
        return m_oThread->FindComPort(AName) != nullptr || m_oThread->FindTcpPort(AName) != nullptr;
    }

    TDevSearchThread& Thread() { return *m_oThread; }

private:
    TDbDoc m_oDoc;
    TAppSettings m_oSettings{false};
    std::unique_ptr<TDevSearch> m_oSearch;
    std::unique_ptr<TDevSearchThread> m_oThread;
};

// A pseudo-terminal whose far end (the master) the test plays; Name() is the port a probe opens.
class TTestPty
{
public:
    TTestPty()
    {
        m_hMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_hMaster < 0 || grantpt(m_hMaster) != 0 || unlockpt(m_hMaster) != 0)
            return;
        termios t{};
        if (tcgetattr(m_hMaster, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(m_hMaster, TCSANOW, &t);
        }
        m_sName = QString::fromLocal8Bit(ptsname(m_hMaster));
    }
    ~TTestPty()
    {
        if (m_hMaster >= 0)
            ::close(m_hMaster);
    }
    TTestPty(const TTestPty&) = delete;
    TTestPty& operator=(const TTestPty&) = delete;

    bool IsValid() const { return !m_sName.isEmpty(); }
    const QString& Name() const { return m_sName; }
    // Takes what the program sent; all of it so far is kept in Received().
    const QByteArray& Received()
    {
        char a[256];
        ssize_t n;
        while ((n = ::read(m_hMaster, a, sizeof(a))) > 0)
            m_aReceived.append(a, n);
        return m_aReceived;
    }
    void Send(const QByteArray& AData) { (void)!::write(m_hMaster, AData.constData(), AData.size()); }

private:
    int m_hMaster = -1;
    QString m_sName;
    QByteArray m_aReceived;
};

// The bytes the emulator received on its line, from the line it logs when it ends; -1 when absent.
inline int EmuBytesIn(const QString& ALog)
{
    const auto m = QRegularExpression(QStringLiteral("line bytes in (\\d+)")).match(ALog);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
