/*
 * Opens a non-blocking IPv4 datagram socket, sends on it and takes waiting datagrams one at a
 * time. A wake-up is one-shot: the handler given to m_oSel clears the poll mask, and ProcessEvents
 * sets it back to POLLIN, so without that call the socket wakes the thread no more. Addresses and
 * ports come in host byte order and are swapped just around the system calls.
 */
#include "devices/uDevSearchUdp.h"

#include "foundation/uException.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Larger than any answer a converter sends; a longer datagram is not an answer.
constexpr int kMaxDatagram = 1500;

[[noreturn]] void RaiseSockError(const char* AWhat, int AError)
{
    throw EOSError(QStringLiteral("UDP %1: %2").arg(QLatin1String(AWhat), QString::fromLocal8Bit(strerror(AError))),
                   AError);
}

} // namespace

TUdpScanPort::TUdpScanPort()
    : m_oSel([this](short) {
          m_oSel.SetMask(0);
          return true;
      })
{
}

TUdpScanPort::~TUdpScanPort()
{
    Close();
}

void TUdpScanPort::Open(uint32_t AAddr, bool ABroadcast, TEvent* AEvent)
{
    Close();
    const int h = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (h < 0)
        RaiseSockError("socket", errno);
    const int nOn = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(AAddr);
    if ((ABroadcast && setsockopt(h, SOL_SOCKET, SO_BROADCAST, &nOn, sizeof(nOn)) != 0) ||
        ::bind(h, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        // Saved before close(), which may overwrite errno.
        const int nErr = errno;
        ::close(h);
        RaiseSockError("bind", nErr);
    }
    m_hPort = h;
    m_nAddr = AAddr;
    m_oSel.Select(AEvent, h, POLLIN);
}

void TUdpScanPort::Close()
{
    if (m_hPort < 0)
        return;
    // The selection goes first: once closed, the descriptor number can be given to another file,
    // and the event would then poll that one.
    m_oSel.Select(nullptr, -1, 0);
    ::close(m_hPort);
    m_hPort = -1;
}

bool TUdpScanPort::SendTo(uint32_t AAddr, uint16_t APort, const QByteArray& AData, int& VError)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(AAddr);
    a.sin_port = htons(APort);
    if (::sendto(m_hPort, AData.constData(), static_cast<size_t>(AData.size()), MSG_DONTWAIT,
                 reinterpret_cast<sockaddr*>(&a), sizeof(a)) == AData.size())
        return true;
    VError = errno;
    return false;
}

bool TUdpScanPort::Receive(QByteArray& VData, uint32_t& VFrom)
{
    if (m_hPort < 0)
        return false;
    char aBuf[kMaxDatagram];
    sockaddr_in a{};
    for (;;) {
        // Set on each pass, because recvfrom overwrites it with the length of the sender's
        // address.
        socklen_t nLen = sizeof(a);
        // MSG_TRUNC makes recvfrom return the datagram's full length even when the buffer cut it:
        // a 1600-byte one gives n = 1600, more than 1500, and is reported empty, while one of
        // exactly 1500 bytes is kept.
        const ssize_t n = ::recvfrom(m_hPort, aBuf, sizeof(aBuf), MSG_DONTWAIT | MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&a), &nLen);
        if (n < 0) {
            const int nErr = errno;
            if (nErr == EINTR)
                continue;
            if (nErr == EAGAIN || nErr == EWOULDBLOCK)
                return false;
            // An unreachable host reported for an earlier request concerns that request only.
            if (nErr == ECONNREFUSED || nErr == EHOSTUNREACH || nErr == ENETUNREACH)
                continue;
            RaiseSockError("receive", nErr);
        }
        VFrom = a.sin_family == AF_INET ? ntohl(a.sin_addr.s_addr) : 0;
        VData = n <= static_cast<ssize_t>(sizeof(aBuf)) ? QByteArray(aBuf, static_cast<qsizetype>(n)) : QByteArray();
        return true;
    }
}

void TUdpScanPort::ProcessEvents()
{
    if (m_hPort >= 0)
        m_oSel.SetMask(POLLIN);
}
