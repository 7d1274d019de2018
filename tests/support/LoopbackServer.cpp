/*
 * Starts the Python helper scripts as child processes and supplies the certificates the HTTPS one
 * serves. Each server object owns a pipe to its script's input and learns the port from the first
 * line the script prints, so the constructor returns once the script listens, has ended or has
 * used up the wait. Closing the input pipe is what ends the script. The certificate folder is
 * shared by the whole test program and made on first use.
 */
#include "LoopbackServer.h"
#include "ChildProcess.h"
#include "SystemPython.h"
#include "TestPaths.h"
#include "WaitBudget.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "app/uCurlSession.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

QString TestSupportFile(const QString& AName)
{
    return TestSourceDir() + QStringLiteral("/support/") + AName;
}

bool MakeTestCerts(const QString& AFolder)
{
    const pid_t nPid =
        SpawnChild({QStringLiteral("/bin/sh"), TestSupportFile(QStringLiteral("make_test_certs.sh")), AFolder}, -1, -1,
                   AFolder + QStringLiteral("/make_test_certs.log"));
    return nPid > 0 && WaitOrKillChild(nPid, 120000) == 0;
}

QString SharedTestCerts()
{
    static QTemporaryDir s_oDir;
    // Initialised after s_oDir, whose folder it needs. The result is kept, so a failed run is not
    // tried again by later calls.
    static const bool s_fMade = MakeTestCerts(s_oDir.path());
    if (!s_fMade)
        return {};
    SetCurlCaFile(s_oDir.filePath(QStringLiteral("ca.pem")));
    return s_oDir.path();
}

bool PollUntil(const std::function<bool()>& APred, int ASeconds)
{
    const QDeadlineTimer deadline(ASeconds * 1000);
    while (!APred()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<QJsonObject> ReadJsonLines(const QString& AFileName)
{
    std::vector<QJsonObject> r;
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    // The piece after the final line end is empty and skipped; a line that is not valid JSON still
    // adds an empty object.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            r.push_back(QJsonDocument::fromJson(line).object());
    return r;
}

TLoopbackServer::TLoopbackServer(const QString& AScript, const QStringList& AArgs)
{
    int aIn[2], aOut[2];
    if (pipe2(aIn, O_CLOEXEC) != 0)
        return;
    if (pipe2(aOut, O_CLOEXEC) != 0) {
        ::close(aIn[0]);
        ::close(aIn[1]);
        return;
    }
    // The child gets the read end of its input and the write end of its output. The parent's
    // copies of both are closed right after, otherwise the read below would not see the end of the
    // output when the script dies.
    m_nPid = SpawnChild(QStringList{SystemPython(), TestSupportFile(AScript)} + AArgs, aIn[0],
                        aOut[1], m_oDir.filePath(QStringLiteral("stderr.log")));
    ::close(aIn[0]);
    ::close(aOut[1]);
    m_hIn = aIn[1];
    const int hOut = aOut[0];
    QByteArray sOut;
    // Python loading its TLS support on a loaded machine takes its time.
    const QDeadlineTimer deadline(kWaitBudgetMs);
    while (m_nPid > 0 && !deadline.hasExpired() && !sOut.contains('\n')) {
        pollfd p{hOut, POLLIN, 0};
        // Waits in slices of 100 ms so that the deadline is checked even while the script is
        // silent.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char aBuf[256];
        const ssize_t n = ::read(hOut, aBuf, sizeof(aBuf));
        if (n <= 0)
            break; // the script ended
        sOut.append(aBuf, n);
    }
    // The scripts print nothing else: their output is not read further.
    ::close(hOut);
    // "PORT 40123\n" gives 40123; with any other start m_nPort stays 0.
    if (sOut.startsWith("PORT "))
        m_nPort = static_cast<uint16_t>(sOut.mid(5).trimmed().toUInt());
}

TLoopbackServer::~TLoopbackServer()
{
    // Has to come before the wait, since the script runs until its input ends.
    if (m_hIn >= 0)
        ::close(m_hIn);
    if (m_nPid > 0)
        WaitOrKillChild(m_nPid, 5000);
}

QString TLoopbackServer::ErrorOutput()
{
    QFile f(m_oDir.filePath(QStringLiteral("stderr.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::unique_ptr<TLoopbackServer> StartHttpsServer(const QString& ALog, const QString& ARoot)
{
    const QString sCerts = SharedTestCerts();
    return std::make_unique<TLoopbackServer>(
        QStringLiteral("https_server.py"),
        QStringList{ALog, QStringLiteral("--cert"), sCerts + QStringLiteral("/server.pem"), QStringLiteral("--key"),
                    sCerts + QStringLiteral("/server.key"), QStringLiteral("--root"), ARoot});
}
