#pragma once

// The device emulator (tests/support/device_emulator.py) as a child process started with
// posix_spawn, for the device and window tests and the benchmarks. Needs only QtCore and POSIX.

#include "ChildProcess.h"
#include "SystemPython.h"
#include "WaitBudget.h"
#ifdef BRELV_HAS_TEST_PATHS
#include "TestPaths.h"
#endif

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// The device emulator started with posix_spawn (see ChildProcess.h).
class TEmuProcess
{
public:
    ~TEmuProcess() { Stop(); }

    bool Start(const QString& AFamily, const QStringList& AArgs = {})
    {
        return StartScript(ScriptPath(), QStringList{QStringLiteral("--family"), AFamily} + AArgs);
    }

    // Another Python program of tests/support that prints the same READY line and ends when its
    // standard input closes.
    bool StartScript(const QString& AScript, const QStringList& AArgs)
    {
        int aIn[2], aOut[2];
        if (pipe2(aIn, O_CLOEXEC) != 0 || pipe2(aOut, O_CLOEXEC) != 0)
            return Fail(QStringLiteral("pipe"));
        m_nPid = SpawnChild(QStringList{SystemPython(), AScript} + AArgs, aIn[0], aOut[1],
                            m_oDir.filePath(QStringLiteral("emulator.log")));
        ::close(aIn[0]);
        ::close(aOut[1]);
        m_hIn = aIn[1];
        m_hOut = aOut[0];
        if (m_nPid < 0)
            return Fail(QStringLiteral("spawn"));
        // Python starting on a machine loaded by parallel sanitizer builds takes its time; a signal
        // (a child of an earlier test ending) only interrupts the wait.
        QByteArray aLine;
        QElapsedTimer oWait;
        oWait.start();
        while (!aLine.contains('\n')) {
            pollfd p{m_hOut, POLLIN, 0};
            char c[256];
            const qint64 nLeft = kWaitBudgetMs - oWait.elapsed();
            const int nReady = nLeft > 0 ? ::poll(&p, 1, int(nLeft)) : 0;
            if (nReady < 0 && errno == EINTR)
                continue;
            if (nReady <= 0)
                return Fail(QStringLiteral("no READY line: ") + Log());
            const ssize_t n = ::read(m_hOut, c, sizeof(c));
            if (n <= 0)
                return Fail(QStringLiteral("no READY line: ") + Log());
            aLine.append(c, n);
        }
        const QString sLine = QString::fromUtf8(aLine).trimmed();
        if (!sLine.startsWith(QStringLiteral("READY ")))
            return Fail(QStringLiteral("unexpected first line: ") + sLine);
        m_sEndpoint = PrivateName(sLine.mid(6));
        return true;
    }

    // Closes the emulator's standard input, which ends it; kills it when it does not end.
    void Stop()
    {
        if (m_hIn >= 0)
            ::close(m_hIn);
        m_hIn = -1;
        if (m_nPid > 0) {
            WaitOrKillChild(m_nPid, 3000);
            m_nPid = -1;
        }
        if (m_hOut >= 0)
            ::close(m_hOut);
        m_hOut = -1;
        // A converter of this test's program that outlives its emulator must not find, by the same
        // name, the terminal the kernel gives the next emulator of another test.
        if (!m_sLink.isEmpty())
            ::unlink(QFile::encodeName(m_sLink).constData());
    }

    // Writes a command line ("reconnect", "udp-mute", "udp-unmute") to the emulator's standard input.
    bool Command(const QByteArray& ALine)
    {
        const QByteArray a = ALine + '\n';
        return m_hIn >= 0 && ::write(m_hIn, a.constData(), static_cast<size_t>(a.size())) == a.size();
    }

    // The first controller's memory at a place as it is now (empty when the emulator does not answer
    // within ATimeoutMs): the "dump" line asks the emulator to log it.
    QByteArray Memory(int ABank, int AArea, int AOffset, int ALength, int ATimeoutMs = 20000)
    {
        const QString sPrefix =
            QStringLiteral("memory %1 %2 %3 ").arg(ABank).arg(AArea, 2, 16, QLatin1Char('0')).arg(AOffset);
        const qsizetype nBefore = Log().count(sPrefix);
        if (!Command(QStringLiteral("dump:%1:%2:%3:%4").arg(ABank).arg(AArea).arg(AOffset).arg(ALength).toLatin1()))
            return {};
        QElapsedTimer t;
        t.start();
        // The emulator's line can be read while it is still being written: only a whole one counts.
        for (;;) {
            const QString sLog = Log();
            if (sLog.count(sPrefix) > nBefore) {
                const qsizetype nAt = sLog.lastIndexOf(sPrefix) + sPrefix.size();
                const qsizetype nEnd = sLog.indexOf(QLatin1Char('\n'), nAt);
                if (nEnd >= 0)
                    return QByteArray::fromHex(sLog.mid(nAt, nEnd - nAt).toLatin1());
            }
            if (t.elapsed() > ATimeoutMs)
                return {};
            ::poll(nullptr, 0, 5);
        }
    }

    // tests/support/device_emulator.py. The tests know the test folder by an absolute path; __FILE__
    // may be relative to the build folder (a compiler cache makes it so), which is not where tests run.
    static QString ScriptPath() { return SupportPath(QStringLiteral("device_emulator.py")); }
    static QString SupportPath(const QString& AName)
    {
#ifdef BRELV_HAS_TEST_PATHS
        return TestSourceDir() + QStringLiteral("/support/") + AName;
#else
        return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../support/") + AName;
#endif
    }

    const QString& Endpoint() const { return m_sEndpoint; }
    const QString& Error() const { return m_sError; }
    QString Log() const
    {
        QFile f(m_oDir.filePath(QStringLiteral("emulator.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The whole lines logged from byte VOffset on, which moves past them (a line still being written
    // waits for the next call).
    QString LogSince(qint64& VOffset) const
    {
        QFile f(m_oDir.filePath(QStringLiteral("emulator.log")));
        if (!f.open(QIODevice::ReadOnly) || !f.seek(VOffset))
            return {};
        const QByteArray a = f.readAll();
        const qsizetype nEnd = a.lastIndexOf('\n') + 1;
        VOffset += nEnd;
        return QString::fromUtf8(a.left(nEnd));
    }

private:
    // Pseudo-terminal numbers are handed out again at once: under a loaded parallel run a program whose
    // emulator stopped reconnected to another test's emulator by its old name, and held it (a serial
    // port is opened exclusively). The terminal is named to the program by a link of this emulator's
    // own, kept across restarts of this object and removed when it stops. The link lives under /dev
    // (in /dev/shm), where the program takes a name for a serial port.
    QString PrivateName(const QString& ATerminal)
    {
        if (!ATerminal.startsWith(QStringLiteral("/dev/pts/")))
            return ATerminal;
        if (!m_oLinkDir)
            m_oLinkDir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/brelv-emu-XXXXXX"));
        if (!m_oLinkDir->isValid())
            return ATerminal;
        m_sLink = m_oLinkDir->filePath(QStringLiteral("tty"));
        const QByteArray aLink = QFile::encodeName(m_sLink);
        ::unlink(aLink.constData());
        return ::symlink(QFile::encodeName(ATerminal).constData(), aLink.constData()) == 0 ? m_sLink : ATerminal;
    }

    bool Fail(const QString& AError)
    {
        m_sError = AError;
        return false;
    }

    QTemporaryDir m_oDir;
    std::unique_ptr<QTemporaryDir> m_oLinkDir;
    QString m_sLink;
    pid_t m_nPid = -1;
    int m_hIn = -1;
    int m_hOut = -1;
    QString m_sEndpoint;
    QString m_sError;
};
