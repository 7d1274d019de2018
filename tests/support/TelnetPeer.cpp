/*
 * Plays the remote end of a TCP or Telnet connection on a thread of its own. The thread accepts
 * clients, one current at a time, stores what they send both raw and with the Telnet commands
 * taken out, and answers baud rate commands. The test's thread reads that state under m_oLock or
 * waits on m_oCond for it to change. Since the thread sleeps in poll without a time limit, a byte
 * in the m_aWake pipe tells it to look at the flags and the client handle again.
 */
#include "TelnetPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

TTelnetPeer::TTelnetPeer(bool fTelnet, QByteArray sGreeting, const char* sHost, uint16_t nPort)
    : m_fTelnet(fTelnet), m_sGreeting(std::move(sGreeting)), m_sHost(QString::fromLatin1(sHost))
{
    m_hListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(nPort);
    if (inet_pton(AF_INET, sHost, &a.sin_addr) != 1)
        throw std::runtime_error("TTelnetPeer: not an IPv4 address");
    // Has to be set before bind; it lets a fixed port be bound again while old connections on it
    // are still in TIME_WAIT.
    const int nOne = 1;
    if (m_hListen >= 0)
        setsockopt(m_hListen, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof(nOne));
    if (m_hListen < 0 || bind(m_hListen, reinterpret_cast<sockaddr*>(&a), sizeof(a)) < 0 || listen(m_hListen, 4) < 0)
        throw std::runtime_error("TTelnetPeer: cannot listen");
    // With nPort 0 the kernel chose the port, so the real one is read back.
    socklen_t nLen = sizeof(a);
    getsockname(m_hListen, reinterpret_cast<sockaddr*>(&a), &nLen);
    m_nPort = ntohs(a.sin_port);
    if (pipe(m_aWake) < 0)
        throw std::runtime_error("TTelnetPeer: no pipe");
    // Started last, because Run uses the listening socket and the pipe at once.
    m_oThread = std::thread([this] { Run(); });
}

TTelnetPeer::~TTelnetPeer()
{
    {
        std::lock_guard g(m_oLock);
        m_fStop = true;
    }
    // Without this byte the thread could stay in poll and join would never return. The handles are
    // closed only after join, when the thread no longer uses them.
    [[maybe_unused]] ssize_t n = write(m_aWake[1], "x", 1);
    m_oThread.join();
    if (m_hClient >= 0)
        close(m_hClient);
    close(m_hListen);
    close(m_aWake[0]);
    close(m_aWake[1]);
}

void TTelnetPeer::Run()
{
    for (;;) {
        // poll skips an entry whose handle is -1, so the third one stays idle without a client or
        // while reading is off.
        pollfd p[3] = {{m_aWake[0], POLLIN, 0}, {m_hListen, POLLIN, 0}, {-1, POLLIN, 0}};
        {
            std::lock_guard g(m_oLock);
            if (m_fStop)
                return;
            // While reading is off, received bytes pile up in the kernel until the client can send
            // no more, and a client that hangs up goes unnoticed.
            if (m_fReading)
                p[2].fd = m_hClient;
        }
        if (poll(p, 3, -1) < 0)
            continue;
        if (p[0].revents) {
            char buf[16];
            [[maybe_unused]] ssize_t n = read(m_aWake[0], buf, sizeof(buf));
        }
        if (p[1].revents & POLLIN) {
            const int h = accept4(m_hListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (h >= 0) {
                std::lock_guard g(m_oLock);
                // A new client replaces the current one and starts with empty buffers and a fresh
                // decoder; the baud rates and errors collected so far stay.
                if (m_hClient >= 0)
                    close(m_hClient);
                m_hClient = h;
                ++m_nClients;
                m_fClientClosed = false;
                m_aRaw.clear();
                m_aData.clear();
                m_nState = 0;
                // Sent under the lock, so the greeting goes out before anything SendRaw writes to
                // this client.
                if (!m_sGreeting.isEmpty())
                    send(h, m_sGreeting.constData(), m_sGreeting.size(), MSG_NOSIGNAL);
                m_oCond.notify_all();
            }
        }
        if (p[2].fd >= 0 && p[2].revents) {
            char buf[4096];
            const ssize_t n = recv(p[2].fd, buf, sizeof(buf), 0);
            std::lock_guard g(m_oLock);
            if (n > 0) {
                TakeBytes(buf, static_cast<int>(n));
            } else if (m_hClient == p[2].fd) {
                close(m_hClient);
                m_hClient = -1;
                m_fClientClosed = true;
            }
            m_oCond.notify_all();
        }
    }
}

// Called with m_oLock held. m_nState outlives the call, so a command split between two reads is
// still decoded: 0 is plain data, 1 follows an IAC (0xFF), 2 expects an option byte, 3 is inside a
// subnegotiation and 4 follows an IAC there. The bytes 41 FF FF 42 give the data 41 FF 42.
void TTelnetPeer::TakeBytes(const char* p, int n)
{
    m_aRaw.append(p, n);
    if (!m_fTelnet) {
        m_aData.append(p, n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(p[i]);
        switch (m_nState) {
        case 0:
            if (b == 0xFF)
                m_nState = 1;
            else
                m_aData.append(char(b));
            break;
        case 1:
            if (b == 0xFF) {
                m_aData.append(char(0xFF));
                m_nState = 0;
            } else if (b == 0xFA) {
                m_aSub.clear();
                m_nState = 3;
            } else if (b >= 0xFB && b <= 0xFE) {
                // WILL, WONT, DO and DONT carry one option byte, which state 2 drops; they get no
                // answer.
                m_nState = 2;
            } else if (b == 0xF0) {
                m_aErrors.push_back(QStringLiteral("SE outside a subnegotiation"));
                m_nState = 0;
            } else {
                // Other commands, such as NOP, are complete after this byte.
                m_nState = 0;
            }
            break;
        case 2:
            m_nState = 0;
            break;
        case 3:
            if (b == 0xFF)
                m_nState = 4;
            else
                m_aSub.append(char(b));
            break;
        case 4:
            if (b == 0xFF) {
                m_aSub.append(char(0xFF));
                m_nState = 3;
            } else if (b == 0xF0) {
                OnSubnegotiation(m_aSub);
                m_nState = 0;
            } else {
                // The pair is recorded and dropped, and collecting goes on until IAC SE.
                m_aErrors.push_back(QStringLiteral("IAC %1 inside a subnegotiation").arg(b, 2, 16, QChar(u'0')));
                m_nState = 3;
            }
            break;
        }
    }
}

void TTelnetPeer::OnSubnegotiation(const QByteArray& a)
{
    if (a.size() < 2 || static_cast<uint8_t>(a[0]) != 44) {
        m_aErrors.push_back(QStringLiteral("subnegotiation of another option: ") + QString::fromLatin1(a.toHex(' ')));
        return;
    }
    // Doubled FF bytes were already reduced to one, so a valid command has exactly 6 bytes here.
    if (static_cast<uint8_t>(a[1]) != 1 || a.size() != 6) {
        m_aErrors.push_back(QStringLiteral("COM-PORT command not SET-BAUDRATE with 4 bytes: ") +
                            QString::fromLatin1(a.toHex(' ')));
        return;
    }
    const auto* u = reinterpret_cast<const uint8_t*>(a.constData());
    // Most significant byte first: 2C 01 00 00 25 80 gives 9600.
    const uint32_t nRate = (uint32_t(u[2]) << 24) | (uint32_t(u[3]) << 16) | (uint32_t(u[4]) << 8) | u[5];
    m_aRates.push_back(nRate);
    // The access server's answer: the same command plus 100, with the rate now in force.
    QByteArray r("\xff\xfa\x2c\x65", 4);
    for (int i = 2; i < 6; ++i) {
        r.append(char(u[i]));
        // An FF in the rate is doubled so the client does not take it for a command: rate 255 goes
        // out as 00 00 00 FF FF.
        if (u[i] == 0xFF)
            r.append(char(0xFF));
    }
    r.append("\xff\xf0", 2);
    if (m_hClient >= 0)
        send(m_hClient, r.constData(), r.size(), MSG_NOSIGNAL);
}

namespace {
// The condition is tested under the lock, so no change slips in between test and wait. One that
// already holds returns at once; after nMs its last value is returned.
template <typename F> bool WaitFor(std::mutex& m, std::condition_variable& c, int nMs, F f)
{
    std::unique_lock g(m);
    return c.wait_for(g, std::chrono::milliseconds(nMs), f);
}
} // namespace

bool TTelnetPeer::WaitClient(int nMs)
{
    return WaitFor(m_oLock, m_oCond, nMs, [&] { return m_hClient >= 0; });
}

bool TTelnetPeer::WaitData(int nBytes, int nMs)
{
    // Counts everything since the client connected, because reading Data takes nothing out: after
    // 4 bytes, waiting for 3 more means asking for 7.
    return WaitFor(m_oLock, m_oCond, nMs, [&] { return m_aData.size() >= nBytes; });
}

bool TTelnetPeer::WaitBaudRates(size_t nCount, int nMs)
{
    return WaitFor(m_oLock, m_oCond, nMs, [&] { return m_aRates.size() >= nCount; });
}

bool TTelnetPeer::WaitClientClosed(int nMs)
{
    // Only Run sets this flag, when a read finds the connection ended; CloseClient does not, and a
    // new client clears it.
    return WaitFor(m_oLock, m_oCond, nMs, [&] { return m_fClientClosed; });
}

// Copies, not shared buffers: Qt checks whether a buffer is shared without the ordering
// ThreadSanitizer needs, so the peer's thread growing or freeing a buffer the caller still shares
// would be reported as a race.
QByteArray TTelnetPeer::Raw() const
{
    std::lock_guard g(m_oLock);
    return QByteArray(m_aRaw.constData(), m_aRaw.size());
}

QByteArray TTelnetPeer::Data() const
{
    std::lock_guard g(m_oLock);
    return QByteArray(m_aData.constData(), m_aData.size());
}

std::vector<uint32_t> TTelnetPeer::BaudRates() const
{
    std::lock_guard g(m_oLock);
    return m_aRates;
}

std::vector<QString> TTelnetPeer::Errors() const
{
    std::lock_guard g(m_oLock);
    return m_aErrors;
}

int TTelnetPeer::ClientCount() const
{
    std::lock_guard g(m_oLock);
    return m_nClients;
}

// Without a client the bytes are dropped silently. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE that would end the test program.
void TTelnetPeer::SendRaw(const QByteArray& a)
{
    std::lock_guard g(m_oLock);
    if (m_hClient >= 0)
        send(m_hClient, a.constData(), a.size(), MSG_NOSIGNAL);
}

void TTelnetPeer::SetReading(bool fOn)
{
    {
        std::lock_guard g(m_oLock);
        m_fReading = fOn;
    }
    // A poll already under way still has the old set of handles; the byte makes Run build it anew.
    [[maybe_unused]] ssize_t n = write(m_aWake[1], "x", 1);
}

void TTelnetPeer::CloseClient(bool fReset)
{
    std::lock_guard g(m_oLock);
    if (m_hClient < 0)
        return;
    if (fReset) {
        // Lingering for 0 seconds makes close reset the connection instead of ending it in order.
        linger l{1, 0};
        setsockopt(m_hClient, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    }
    close(m_hClient);
    m_hClient = -1;
    [[maybe_unused]] ssize_t n = write(m_aWake[1], "x", 1);
}
