/*
 * Runs socat and ser2net as child processes, so that tests have a serial line without hardware and
 * a Telnet access server in front of a serial device. Both constructors return only after probing
 * the result itself, the two terminal links or an accepted connection, or after the wait ran out,
 * and record the outcome in m_fReady. The far terminal is opened once, on first use, and the same
 * handle serves reading and writing. Child processes are asked to terminate and killed if they
 * have not ended after 3 s.
 */
#include "PtyPair.h"
#include "WaitBudget.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace {

// The condition is tested before the clock, so it runs at least once, even with nMs 0.
bool WaitUntil(int nMs, const std::function<bool()>& f)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (!f()) {
        if (std::chrono::steady_clock::now() > tEnd)
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

TSocatPtyPair::TSocatPtyPair()
{
    m_oSocat.setProgram(QStringLiteral("socat"));
    // socat makes the two names as links to the terminals it creates; raw and echo=0 keep it from
    // altering bytes or sending them back.
    m_oSocat.setArguments(
        {QStringLiteral("pty,raw,echo=0,link=") + Near(), QStringLiteral("pty,raw,echo=0,link=") + Far()});
    m_oSocat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_oSocat.start();
    // A started process has not yet made its links, hence the second wait for both of them.
    m_fReady = m_oSocat.waitForStarted(20000) &&
               WaitUntil(kWaitBudgetMs, [&] { return QFileInfo::exists(Near()) && QFileInfo::exists(Far()); });
}

TSocatPtyPair::~TSocatPtyPair()
{
    // Unplug leaves this handle open, so it is closed here even when the test has already
    // unplugged.
    if (m_hFar >= 0)
        close(m_hFar);
    Unplug();
}

int TSocatPtyPair::FarFd()
{
    if (m_hFar < 0) {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal; O_NONBLOCK
        // makes a write to a full terminal return, so that WriteFar can limit its wait.
        m_hFar = open(QFile::encodeName(Far()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_hFar >= 0) {
            termios t{};
            tcgetattr(m_hFar, &t);
            cfmakeraw(&t);
            tcsetattr(m_hFar, TCSANOW, &t);
        }
    }
    return m_hFar;
}

void TSocatPtyPair::WriteFar(const QByteArray& a)
{
    const int h = FarFd();
    qsizetype nDone = 0;
    while (nDone < a.size()) {
        const ssize_t n = write(h, a.constData() + nDone, a.size() - nDone);
        if (n > 0) {
            nDone += n;
        } else {
            // Nothing was taken: waits up to 3 s for room, and drops the rest without a report if
            // none comes.
            pollfd p{h, POLLOUT, 0};
            if (poll(&p, 1, 3000) <= 0)
                break;
        }
    }
}

QByteArray TSocatPtyPair::ReadFar(int nBytes, int nMs)
{
    const int h = FarFd();
    QByteArray a;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (a.size() < nBytes) {
        // The time left shrinks with every round, so nMs limits the whole call and not each read.
        const auto nLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - std::chrono::steady_clock::now()).count();
        pollfd p{h, POLLIN, 0};
        if (nLeft <= 0 || poll(&p, 1, static_cast<int>(nLeft)) <= 0)
            break;
        char buf[4096];
        const ssize_t n = read(h, buf, sizeof(buf));
        if (n <= 0)
            break;
        // A read takes whatever is there, so the result can exceed nBytes: asked for 10, chunks of
        // 4 and 9 bytes return 13.
        a.append(buf, n);
    }
    return a;
}

void TSocatPtyPair::Unplug()
{
    // Makes a second call, such as the destructor's after a test's own, do nothing.
    if (m_oSocat.state() != QProcess::NotRunning) {
        m_oSocat.terminate();
        if (!m_oSocat.waitForFinished(3000)) {
            m_oSocat.kill();
            m_oSocat.waitForFinished(3000);
        }
    }
}

uint16_t FreeTcpPort()
{
    const int h = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is 0, so the kernel picks a free one, which getsockname reads back.
    bind(h, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t nLen = sizeof(a);
    getsockname(h, reinterpret_cast<sockaddr*>(&a), &nLen);
    close(h);
    return ntohs(a.sin_port);
}

TSer2net::TSer2net(const QString& sDevice, uint32_t nBaud)
{
    m_nPort = FreeTcpPort();
    const QString sConfig = m_oDir.filePath(QStringLiteral("ser2net.yaml"));
    QFile f(sConfig);
    if (!f.open(QIODevice::WriteOnly))
        return;
    // At 9600 baud the connector ends in "9600n81". With kickolduser a new connection takes over
    // from the one before it.
    f.write(QStringLiteral("%YAML 1.1\n---\n"
                           "connection: &test\n"
                           "    accepter: telnet(rfc2217),tcp,127.0.0.1,%1\n"
                           "    enable: on\n"
                           "    options:\n"
                           "      kickolduser: true\n"
                           "    connector: serialdev,%2,%3n81,local\n")
                .arg(m_nPort)
                .arg(sDevice)
                .arg(nBaud)
                .toUtf8());
    // Writes out the buffered text before ser2net reads the file.
    f.close();
    m_oProc.setProgram(QStringLiteral("ser2net"));
    // -n keeps ser2net in the foreground, so that m_oProc remains the process to terminate.
    m_oProc.setArguments({QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-c"), sConfig,
                          QStringLiteral("-P"), m_oDir.filePath(QStringLiteral("ser2net.pid"))});
    m_oProc.setProcessChannelMode(QProcess::MergedChannels);
    m_oProc.start();
    if (!m_oProc.waitForStarted(20000))
        return;
    m_fReady = WaitUntil(kWaitBudgetMs, [&] {
        const int h = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_nPort);
        const bool fOk = ::connect(h, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        close(h);
        return fOk;
    });
}

TSer2net::~TSer2net()
{
    if (m_oProc.state() != QProcess::NotRunning) {
        m_oProc.terminate();
        if (!m_oProc.waitForFinished(3000)) {
            m_oProc.kill();
            m_oProc.waitForFinished(3000);
        }
    }
}
