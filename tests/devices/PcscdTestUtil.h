#pragma once

// A private pcscd for the smart-card tests: the daemon runs in a mount namespace of its own, where
// its fixed socket folder is a folder of the test, with the virtual reader driver (two reader slots
// that listen on loopback ports) as its only reader configuration. The test process reaches it
// through PCSCLITE_CSOCK_NAME, which the client library reads once: one daemon serves a whole
// test program. Cards are the virtual card program of tests/support on a slot's port.

#include "support/EmuProcess.h"
#include "support/WaitBudget.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// Last: pcsc-lite's header defines Windows type names (BYTE, DWORD, LONG) for everything after it.
#include <winscard.h>

class TPrivatePcscd
{
public:
    // The names pcscd gives the two slots of the virtual reader.
    static constexpr char kReader0[] = "Virtual PCD 00 00";
    static constexpr char kReader1[] = "Virtual PCD 00 01";

    ~TPrivatePcscd() { Stop(); }

    // Starts the daemon and waits for its socket; false with Error() when it cannot run here.
    bool Start()
    {
        if (!m_oDir.isValid())
            return Fail(QStringLiteral("no temporary folder"));
        m_nPort = FreePortPair();
        if (m_nPort == 0)
            return Fail(QStringLiteral("no two free loopback ports"));
        const QString sConf = m_oDir.filePath(QStringLiteral("conf"));
        const QString sRun = m_oDir.filePath(QStringLiteral("run"));
        QDir().mkpath(sConf);
        QDir().mkpath(sRun);
        QDir().mkpath(QStringLiteral("/run/pcscd"));
        QFile f(sConf + QStringLiteral("/vpcd"));
        if (!f.open(QIODevice::WriteOnly))
            return Fail(QStringLiteral("cannot write the reader configuration"));
        const QByteArray aPort = QByteArray::number(m_nPort, 16);
        f.write("FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME /dev/null:0x" + aPort
                + "\nLIBPATH /usr/lib/pcsc/drivers/serial/libifdvpcd.so\nCHANNELID 0x" + aPort + "\n");
        f.close();
        const QByteArray aScript = "mount --bind '" + QFile::encodeName(sRun) + "' /run/pcscd && exec pcscd -f -c '"
                                   + QFile::encodeName(sConf) + "'";
        const QByteArray aLog = QFile::encodeName(m_oDir.filePath(QStringLiteral("pcscd.log")));
        const int hLog = ::open(aLog.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (hLog < 0)
            return Fail(QStringLiteral("cannot write the daemon's log"));
        m_nPid = SpawnChild({QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                             QString::fromLocal8Bit(aScript)},
                            -1, hLog, QString());
        ::close(hLog);
        if (m_nPid < 0)
            return Fail(QStringLiteral("unshare cannot be started"));
        m_sSocket = sRun + QStringLiteral("/pcscd.comm");
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBudgetMs);
        // The socket's file is there from its bind, before the daemon listens: a client that connects
        // in between finds no service.
        while (!Accepts(m_sSocket)) {
            if (ChildEnded(m_nPid)) {
                m_nPid = -1;
                return Fail(QStringLiteral("pcscd ended: ") + Log());
            }
            if (std::chrono::steady_clock::now() >= tEnd)
                return Fail(QStringLiteral("pcscd made no socket: ") + Log());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        setenv("PCSCLITE_CSOCK_NAME", QFile::encodeName(m_sSocket).constData(), 1);
        return true;
    }

    // Whether a client can connect to the daemon's socket now.
    static bool Accepts(const QString& ASocket)
    {
        const QByteArray aPath = QFile::encodeName(ASocket);
        sockaddr_un addr{};
        if (aPath.size() >= qsizetype(sizeof(addr.sun_path)))
            return false;
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, aPath.constData(), size_t(aPath.size()));
        const int h = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (h < 0)
            return false;
        const bool fOk = ::connect(h, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
        ::close(h);
        return fOk;
    }

    void Stop()
    {
        if (m_nPid <= 0)
            return;
        ::kill(m_nPid, SIGTERM);
        WaitOrKillChild(m_nPid, 5000);
        m_nPid = -1;
    }

    // Waits until the daemon reports reader slot ASlot without a card; false when it did not in AMs.
    // The daemon sees a card taken away only at its next poll of the slot. A card put on before that
    // is taken by the driver for the old one (the daemon keeps the old answer to reset, and the
    // first command, sent to the old card's closed connection, fails), so a card is put on only
    // once the slot is seen empty, as a person would.
    bool WaitSlotEmpty(int ASlot, int AMs) const
    {
        SCARDCONTEXT hContext = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &hContext) != SCARD_S_SUCCESS)
            return false;
        SCARD_READERSTATE r{};
        r.szReader = ASlot == 0 ? kReader0 : kReader1;
        r.dwCurrentState = SCARD_STATE_UNAWARE;
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
        bool fEmpty = false;
        for (;;) {
            const auto nLeft =
                std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - std::chrono::steady_clock::now()).count();
            if (nLeft <= 0)
                break;
            const LONG nResult = SCardGetStatusChange(hContext, static_cast<DWORD>(nLeft), &r, 1);
            if (nResult != SCARD_S_SUCCESS && nResult != static_cast<LONG>(SCARD_E_TIMEOUT))
                break;
            fEmpty = (r.dwEventState & SCARD_STATE_EMPTY) != 0;
            if (fEmpty)
                break;
            r.dwCurrentState = r.dwEventState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
        }
        SCardReleaseContext(hContext);
        return fEmpty;
    }

    // The loopback port of reader slot ASlot (0 or 1), where a card connects.
    uint16_t SlotPort(int ASlot) const { return static_cast<uint16_t>(m_nPort + ASlot); }
    const QString& Error() const { return m_sError; }
    QString Log() const
    {
        QFile f(m_oDir.filePath(QStringLiteral("pcscd.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    bool Fail(const QString& AError)
    {
        m_sError = AError;
        return false;
    }

    // A port p with p and p + 1 free on loopback, found by binding both; 0 when none is found.
    static uint16_t FreePortPair()
    {
        for (int nTry = 0; nTry < 50; ++nTry) {
            const uint16_t p = FreePort(0);
            if (p != 0 && p < 65535 && FreePort(static_cast<uint16_t>(p + 1)) != 0)
                return p;
        }
        return 0;
    }
    static uint16_t FreePort(uint16_t APort)
    {
        const int h = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (h < 0)
            return 0;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(APort);
        socklen_t nLen = sizeof(a);
        uint16_t nPort = 0;
        if (::bind(h, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0
            && ::getsockname(h, reinterpret_cast<sockaddr*>(&a), &nLen) == 0)
            nPort = ntohs(a.sin_port);
        ::close(h);
        return nPort;
    }

    QTemporaryDir m_oDir;
    pid_t m_nPid = -1;
    uint16_t m_nPort = 0;
    QString m_sSocket;
    QString m_sError;
};
