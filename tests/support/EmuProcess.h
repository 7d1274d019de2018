#pragma once

// The device emulator (tests/support/device_emulator.py) as a child process started with
// posix_spawn, for the device and window tests and the benchmarks. Needs only QtCore and POSIX.

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

// The device emulator started with posix_spawn. QProcess starts children in a way that leaves
// ThreadSanitizer blind to the starting thread's later locks (every lock the test thread takes
// afterwards looks absent), which would hide real races behind false ones in the sanitizer runs.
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
        const QByteArray sErr = QFile::encodeName(m_oDir.filePath(QStringLiteral("emulator.log")));
        QList<QByteArray> aArgs{"python3", QFile::encodeName(AScript)};
        for (const QString& s : AArgs)
            aArgs << s.toUtf8();
        std::vector<char*> argv;
        for (QByteArray& a : aArgs)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, aIn[0], 0);
        posix_spawn_file_actions_adddup2(&fa, aOut[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, sErr.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nRes = posix_spawnp(&m_nPid, "python3", &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(aIn[0]);
        ::close(aOut[1]);
        m_hIn = aIn[1];
        m_hOut = aOut[0];
        if (nRes != 0) {
            m_nPid = -1;
            return Fail(QStringLiteral("spawn"));
        }
        QByteArray aLine;
        while (!aLine.contains('\n')) {
            pollfd p{m_hOut, POLLIN, 0};
            char c[256];
            if (::poll(&p, 1, 20000) <= 0)
                return Fail(QStringLiteral("no READY line: ") + Log());
            const ssize_t n = ::read(m_hOut, c, sizeof(c));
            if (n <= 0)
                return Fail(QStringLiteral("no READY line: ") + Log());
            aLine.append(c, n);
        }
        const QString sLine = QString::fromUtf8(aLine).trimmed();
        if (!sLine.startsWith(QStringLiteral("READY ")))
            return Fail(QStringLiteral("unexpected first line: ") + sLine);
        m_sEndpoint = sLine.mid(6);
        return true;
    }

    // Closes the emulator's standard input, which ends it; kills it when it does not end.
    void Stop()
    {
        if (m_hIn >= 0)
            ::close(m_hIn);
        m_hIn = -1;
        if (m_nPid > 0) {
            WaitOrKill(m_nPid, 3000);
            m_nPid = -1;
        }
        if (m_hOut >= 0)
            ::close(m_hOut);
        m_hOut = -1;
    }

    // Writes a command line ("reconnect", "udp-mute", "udp-unmute") to the emulator's standard input.
    bool Command(const QByteArray& ALine)
    {
        const QByteArray a = ALine + '\n';
        return m_hIn >= 0 && ::write(m_hIn, a.constData(), static_cast<size_t>(a.size())) == a.size();
    }

    // tests/support/device_emulator.py. The tests know the test folder by an absolute path; __FILE__
    // may be relative to the build folder (a compiler cache makes it so), which is not where tests run.
    static QString ScriptPath() { return SupportPath(QStringLiteral("device_emulator.py")); }
    static QString SupportPath(const QString& AName)
    {
#ifdef BRELV_TEST_DATA_DIR
        return QStringLiteral(BRELV_TEST_DATA_DIR "/../support/") + AName;
#else
        return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../support/") + AName;
#endif
    }

    // Waits up to AMs for the child to end, then kills it; it is reaped either way.
    static void WaitOrKill(pid_t APid, int AMs)
    {
        int nStatus = 0;
        bool fEnded = false;
        for (int i = 0; i < AMs / 10 && !fEnded; ++i) {
            fEnded = waitpid(APid, &nStatus, WNOHANG) == APid;
            if (!fEnded)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!fEnded) {
            ::kill(APid, SIGKILL);
            waitpid(APid, &nStatus, 0);
        }
    }

    const QString& Endpoint() const { return m_sEndpoint; }
    const QString& Error() const { return m_sError; }
    QString Log() const
    {
        QFile f(m_oDir.filePath(QStringLiteral("emulator.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    bool Fail(const QString& AError)
    {
        m_sError = AError;
        return false;
    }

    QTemporaryDir m_oDir;
    pid_t m_nPid = -1;
    int m_hIn = -1;
    int m_hOut = -1;
    QString m_sEndpoint;
    QString m_sError;
};
