#pragma once

// The device search on a fake sysfs tree and a real database file, with the Qt main loop driven by
// the test; pseudo-terminals stand in for the adapters, so what a probe sends can be read.

#include "DispatcherTestUtil.h"
#include "devices/uDevSearch.h"
#include "foundation/uAppSettings.h"
#include "storage/DevDocTestUtil.h"
#include "support/FakeSysfs.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QStringList>

// A pseudo-terminal whose far end the test holds: the near end is what the device node links to.
class TPtyPeer
{
public:
    TPtyPeer()
    {
        char sName[256] = {};
        if (openpty(&m_hMaster, &m_hSlave, sName, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(m_hSlave, &t);
        cfmakeraw(&t);
        tcsetattr(m_hSlave, TCSANOW, &t);
        fcntl(m_hMaster, F_SETFL, fcntl(m_hMaster, F_GETFL) | O_NONBLOCK);
        m_sPath = QString::fromLocal8Bit(sName);
    }
    ~TPtyPeer()
    {
        if (m_hMaster >= 0)
            ::close(m_hMaster);
        if (m_hSlave >= 0)
            ::close(m_hSlave);
    }
    TPtyPeer(const TPtyPeer&) = delete;
    TPtyPeer& operator=(const TPtyPeer&) = delete;

    const QString& Path() const { return m_sPath; }
    // Everything the near end sent so far (kept).
    const QByteArray& Received()
    {
        char a[256];
        for (ssize_t n; (n = ::read(m_hMaster, a, sizeof(a))) > 0;)
            m_aIn.append(a, n);
        return m_aIn;
    }

private:
    int m_hMaster = -1;
    int m_hSlave = -1;
    QString m_sPath;
    QByteArray m_aIn;
};

// Records the search's port events as "Insert <node>", "Remove <node>", "Ready <node> desk|-".
class TSearchEventLog : public TDevSearchEvents
{
public:
    explicit TSearchEventLog(const TFakeSysfs& AFs) : m_rFs(AFs)
    {
        OnPortInsert = [this](void*, TPortType, const QString& n, bool) { Add(QStringLiteral("Insert "), n); };
        OnPortRemove = [this](void*, TPortType, const QString& n, bool) { Add(QStringLiteral("Remove "), n); };
        OnPortReady = [this](void*, TPortType, const QString& n, bool d) {
            Add(QStringLiteral("Ready "), n + (d ? QStringLiteral(" desk") : QStringLiteral(" -")));
        };
    }
    bool Has(const QString& AEntry) const { return m_aLog.contains(AEntry); }

    QStringList m_aLog;

private:
    void Add(const QString& AKind, const QString& AName)
    {
        QString s = AName;
        s.replace(m_rFs.DevRoot() + QLatin1Char('/'), QString());
        m_aLog << AKind + s;
    }
    const TFakeSysfs& m_rFs;
};

class DevSearchTest : public DevDocFixture
{
protected:
    void SetUp() override
    {
        DevDocFixture::SetUp();
        TestApp();
        ASSERT_TRUE(m_oFs.IsValid());
        m_pOldSettings = g_pAppSettings;
        g_pAppSettings = &m_oSettings;
        TAppSettings& s = m_oSettings;
        s.m_fCvtSearchOn = true;
        s.m_nCvtSearchTypes = {TCvtType::cvtUSB};
        s.m_nScanReaders = {TReaderType::rUsbReader};
        s.m_aListenItems.clear();
        s.m_aExcludeCom.clear();
        s.m_aNotCvtPorts.clear();
        s.m_nInsertComDelay = 200;
        s.m_nCvtRequestTO = 1500;
        s.m_nCvtRequestTries = 1;
        s.m_nOpenPortPeriod = 100;
        s.m_nCvtConnectTO = 2000;
    }
    void TearDown() override
    {
        m_oEvents.SetMultiCaster(nullptr);
        m_oSearch.reset();
        g_pAppSettings = m_pOldSettings;
        DevDocFixture::TearDown();
    }

    TDevSearch& Search()
    {
        if (!m_oSearch) {
            m_oSearch = std::make_unique<TDevSearch>(m_pDoc.get(), &m_oSettings, m_oFs.SysRoot(), m_oFs.DevRoot());
            m_oEvents.SetMultiCaster(m_oSearch.get());
        }
        return *m_oSearch;
    }

    QString Node(const QString& AName) const { return m_oFs.PortName(AName); }

    // The listed ports as "<node> desk|- <cvt model> <reader model>".
    QStringList Listed()
    {
        QStringList a;
        TCSLock oLock(Search().CS());
        for (const TDevComPortInfo& e : Search().m_oComPorts)
            a << QStringLiteral("%1 %2 %3 %4")
                     .arg(QString(e.m_sPortName).replace(m_oFs.DevRoot() + QLatin1Char('/'), QString()),
                          e.m_fDeskReader ? QStringLiteral("desk") : QStringLiteral("-"))
                     .arg(static_cast<int>(e.m_nCvtModel))
                     .arg(static_cast<int>(e.m_nRdModel));
        return a;
    }

    bool IsListed(const QString& AName)
    {
        TCSLock oLock(Search().CS());
        for (const TDevComPortInfo& e : Search().m_oComPorts)
            if (e.m_sPortName == Node(AName))
                return true;
        return false;
    }

    TCvtPortInfo* ComRecord(const QString& AName) const
    {
        return m_pDoc->GetPortInfo(TPortType::ptComPort, Node(AName));
    }

    // A serial-port record made by the user, not present.
    TCvtPortInfo* AddComRecord(const QString& AName)
    {
        return m_pDevs->NewPortInfo(TPortType::ptComPort, Node(AName), -1, false, false, false, -1, nullptr);
    }

    // Runs the main loop for a while so that a probe that should not start would show itself.
    static void Settle(int AMs = 500)
    {
        PumpUntil([] { return false; }, AMs);
    }

    TFakeSysfs m_oFs;
    TAppSettings m_oSettings{false};
    TAppSettings* m_pOldSettings = nullptr;
    TSearchEventLog m_oEvents{m_oFs};
    std::unique_ptr<TDevSearch> m_oSearch;
};
