/*
 * Carries a port's byte stream over a non-blocking TCP socket, optionally wrapped in Telnet
 * framing. ProcessEvents is the centre: it polls the socket, settles a pending connection, lifts
 * psSending and psReceiving when the socket is ready again, receives, sends, and finally has
 * SelectEvents arm the one selection anew. Output waits in m_oOut as blocks already framed for the
 * wire, while input goes through _AddInData, which strips the framing before it reaches m_rIn.
 * Failures surface as exceptions, and those that end the connection set psDown, which changes how
 * _Close proceeds.
 */
#include "devices/uDevPortTcp.h"

#include "foundation/uFormat.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr uint8_t NVT_IAC = 0xFF;
constexpr uint8_t NVT_SB = 0xFA;
constexpr uint8_t NVT_SE = 0xF0;
// WILL to DONT are four consecutive codes, FB to FE, so _AddInData tests them as a range.
constexpr uint8_t NVT_WILL = 0xFB;
constexpr uint8_t NVT_DONT = 0xFE;
constexpr uint8_t NVT_COM_PORT_OPTION = 44;
constexpr uint8_t CPO_SET_BAUDRATE = 1;

// With these values a silent, unreachable peer is noticed after about 60 + 10 * 10 = 160 seconds.
constexpr int kKeepAliveIdleS = 60;
constexpr int kKeepAliveIntervalS = 10;
constexpr int kKeepAliveProbes = 10;
// Limits each single wait in _Close, not their sum: data that arrives starts a new wait.
constexpr int kDrainWaitMs = 10000;

// These errors mean the connection itself is gone. ProcessSockError sets psDown for them, while
// other errors leave the state alone.
bool IsConnectionLost(int nErr)
{
    return nErr == ECONNABORTED || nErr == ECONNRESET || nErr == EPIPE || nErr == ETIMEDOUT || nErr == ENETRESET;
}

} // namespace

TDevTcpPort::TDevTcpPort(TEvent* AEvent, bool AUseNvt)
    : m_fUseNvt(AUseNvt), m_oSel([this](short nRevents) { return OnSocketReady(nRevents); })
{
    FEvent = AEvent;
}

TDevTcpPort::~TDevTcpPort()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; the socket is closed by _Close regardless.
    }
}

bool TDevTcpPort::SplitPortName(const QString& AName, QString& AHost, QString& AService)
{
    // The last colon separates the service, so an IPv6 literal may contain others: "[::1]:4001"
    // gives host "::1" and service "4001". The service may also be a name, which is left to the
    // resolver.
    const qsizetype nColon = AName.lastIndexOf(u':');
    if (nColon <= 0 || nColon == AName.size() - 1)
        return false;
    AHost = AName.left(nColon);
    AService = AName.mid(nColon + 1);
    // The resolver would wrap a numeric port beyond 65535 round to another one.
    bool fNumeric = false;
    const uint nPort = AService.toUInt(&fNumeric);
    if (fNumeric && nPort > 65535)
        return false;
    if (AHost.size() > 2 && AHost.startsWith(u'[') && AHost.endsWith(u']'))
        AHost = AHost.mid(1, AHost.size() - 2);
    return true;
}

// 115200 is 0x0001C200 and gives FF FA 2C 01 00 01 C2 00 FF F0. For 65280 (0x0000FF00) the rate
// goes out as 00 00 FF FF 00, because a single FF would be read as the start of a command.
QByteArray TDevTcpPort::BaudRequest(uint32_t ABaud)
{
    const uint8_t aBody[] = {NVT_COM_PORT_OPTION,
                             CPO_SET_BAUDRATE,
                             static_cast<uint8_t>(ABaud >> 24),
                             static_cast<uint8_t>(ABaud >> 16),
                             static_cast<uint8_t>(ABaud >> 8),
                             static_cast<uint8_t>(ABaud)};
    QByteArray a;
    a.append(char(NVT_IAC)).append(char(NVT_SB));
    for (uint8_t b : aBody) {
        a.append(char(b));
        if (b == NVT_IAC)
            a.append(char(NVT_IAC));
    }
    a.append(char(NVT_IAC)).append(char(NVT_SE));
    return a;
}

bool TDevTcpPort::TryOpen()
{
    if (IsOpened())
        Close();
    QString sHost, sService;
    if (!SplitPortName(FPortName, sHost, sService))
        throw EDevPortError(ZR_E_BADPORTNAME, 0);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* pList = nullptr;
    // The lookup is synchronous, so this call can block even though the connection attempt does
    // not.
    const int nRes = getaddrinfo(sHost.toUtf8().constData(), sService.toUtf8().constData(), &hints, &pList);
    if (nRes != 0) {
        if (nRes == EAI_NONAME || nRes == EAI_NODATA)
            throw EDevPortError(ZR_E_PORTNOTFOUND, nRes);
        throw EDevPortError(ZR_E_BADPORTNAME, nRes == EAI_SYSTEM ? errno : nRes);
    }
    // Frees the address list on every way out, including the exceptions below.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> oList(pList, &freeaddrinfo);

    // Only the first address of the list is tried.
    const int h = socket(pList->ai_family, pList->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, pList->ai_protocol);
    if (h < 0) {
        const int nErr = errno;
        if (IsLoggable(TLogLevel::llError))
            AddLog(TLogMsgType::lmError, Format("WSASocket error #%d: %s", {nErr, SysErrorText(nErr)}));
        throw EDevPortError(ZR_E_PORTOPEN, nErr);
    }
    // Set before the try block because PrepareSocket, _SendBaud and SelectEvents work on m_hPort.
    m_hPort = h;
    try {
        PrepareSocket();
        m_nState.Clear();
        m_fBsMode = false;
        m_fLongNvtCmd = false;
        m_fNvtOption = false;
        m_fPeerClosed = false;
        if (connect(h, pList->ai_addr, pList->ai_addrlen) < 0) {
            const int nErr = errno;
            if (nErr == EINPROGRESS)
                m_nState.Include(TPortState::psConnecting);
            else if (nErr == ECONNREFUSED)
                throw EDevPortError(ZR_E_CONNREFUSED, nErr);
            else
                ProcessSockError(nErr);
        } else if (m_nBaud != 0 && m_fUseNvt) {
            // Reached when the connection is made at once; otherwise ProcessEvents sends the rate
            // after the connection is up.
            _SendBaud(m_nBaud);
        }
        SelectEvents();
    } catch (...) {
        // The selection is ended before the descriptor is closed, and m_hPort is reset so that the
        // port counts as closed after the failure.
        m_oSel.Select(nullptr, -1, 0);
        ::close(h);
        m_hPort = -1;
        m_nState.Clear();
        throw;
    }
    AddLog_Open();
    return true;
}

// Works on m_hPort, so the port must be open. TryOpen calls it and Attach does not; for an adopted
// socket the caller has to do so after Attach.
void TDevTcpPort::PrepareSocket()
{
    const int nOn = 1;
    CheckSockStatus(setsockopt(m_hPort, SOL_SOCKET, SO_KEEPALIVE, &nOn, sizeof(nOn)));
    CheckSockStatus(setsockopt(m_hPort, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleS, sizeof(int)));
    CheckSockStatus(setsockopt(m_hPort, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalS, sizeof(int)));
    CheckSockStatus(setsockopt(m_hPort, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof(int)));
}

void TDevTcpPort::Attach(int h)
{
    if (IsOpened())
        Close();
    m_hPort = h;
    // The sender and receiver also pass MSG_DONTWAIT, so they do not block even if the flag cannot
    // be set here.
    const int nFlags = fcntl(h, F_GETFL);
    if (nFlags >= 0)
        fcntl(h, F_SETFL, nFlags | O_NONBLOCK);
    m_nState.Clear();
    m_fBsMode = false;
    m_fLongNvtCmd = false;
    m_fNvtOption = false;
    m_fPeerClosed = false;
    try {
        // _SendBaud ends in SelectEvents by way of _DoSend, so only the other branch has to call
        // it.
        if (m_nBaud != 0 && m_fUseNvt)
            _SendBaud(m_nBaud);
        else
            SelectEvents();
    } catch (...) {
        // After a failure the socket goes back to the caller unclosed.
        Detach();
        throw;
    }
}

int TDevTcpPort::Detach()
{
    m_oSel.Select(nullptr, -1, 0);
    const int h = m_hPort;
    m_hPort = -1;
    m_nState.Clear();
    return h;
}

void TDevTcpPort::SetEvents(TEvent* AEvent, TEvent*, TEvent*)
{
    FEvent = AEvent;
    SelectEvents();
}

void TDevTcpPort::SelectEvents()
{
    if (!IsOpened() || FEvent == nullptr) {
        m_oSel.Select(nullptr, -1, 0);
        return;
    }
    short nMask;
    if (IsConnecting()) {
        // A non-blocking connect reports its end, good or bad, by making the socket writable.
        nMask = POLLOUT;
    } else {
        // After the peer's close the socket would stay readable for good and signal without end,
        // so nothing is asked for any more.
        nMask = m_fPeerClosed ? 0 : POLLIN | POLLRDHUP;
        // Room to write is asked for only while output is held up, since an idle socket is nearly
        // always writable.
        if (IsSending())
            nMask |= POLLOUT;
    }
    m_oSel.Select(FEvent, m_hPort, nMask);
}

bool TDevTcpPort::OnSocketReady(short)
{
    // Signalled once; ProcessEvents selects again what the state asks for.
    m_oSel.SetMask(0);
    return true;
}

// Reading SO_ERROR also clears it in the socket, so callers must keep the returned value; a second
// call would give 0.
int TDevTcpPort::SocketError() const
{
    int nErr = 0;
    socklen_t nLen = sizeof(nErr);
    if (getsockopt(m_hPort, SOL_SOCKET, SO_ERROR, &nErr, &nLen) < 0)
        return errno;
    return nErr;
}

void TDevTcpPort::SetConfig(uint32_t ABaud, uint8_t AStopBits, uint8_t AEventChar)
{
    FStopBits = AStopBits;
    FEventChar = AEventChar;
    // While connecting, the rate is only stored, and ProcessEvents sends it once the connection is
    // made. An unchanged rate is not sent again.
    if (IsOpened() && !IsConnecting() && ABaud != m_nBaud && m_fUseNvt)
        _SendBaud(ABaud);
    m_nBaud = ABaud;
}

void TDevTcpPort::ProcessEvents()
{
    if (!IsOpened())
        return;
    // The timeout of 0 makes this a mere look at the current state, so the method may be called at
    // any time, with or without a signal.
    pollfd p{m_hPort, POLLIN | POLLRDHUP | POLLOUT, 0};
    if (poll(&p, 1, 0) < 0)
        p.revents = 0;
    const short nRevents = p.revents;

    // The peer's close: reported once everything it sent has been read.
    if (m_fPeerClosed) {
        m_nState.Include(TPortState::psDown);
        throw EDevPortError(ZR_E_CVTNOTCONNECTED, 0);
    }
    // An error during connecting is left to the branch below: fetching it here would clear it and
    // lose the distinction between a refused and a failed connection.
    if (!IsConnecting() && (nRevents & POLLERR)) {
        if (const int nErr = SocketError(); nErr != 0) {
            m_nState.Include(TPortState::psDown);
            ProcessSockError(nErr);
        }
    }
    if (IsConnecting()) {
        if (!(nRevents & (POLLOUT | POLLERR | POLLHUP))) {
            SelectEvents();
            return;
        }
        // Lifted before _SendBaud, because _DoSend sends nothing while psConnecting is set.
        m_nState.Exclude(TPortState::psConnecting);
        if (const int nErr = SocketError(); nErr != 0) {
            m_nState.Include(TPortState::psDown);
            throw EDevPortError(nErr == ECONNREFUSED ? ZR_E_CONNREFUSED : ZR_E_PORTOPEN, nErr);
        }
        if (m_nBaud != 0 && m_fUseNvt)
            _SendBaud(m_nBaud);
    }
    if (IsSending() && (nRevents & (POLLOUT | POLLERR | POLLHUP)))
        m_nState.Exclude(TPortState::psSending);
    if (IsReceiving() && (nRevents & (POLLIN | POLLRDHUP | POLLERR | POLLHUP)))
        m_nState.Exclude(TPortState::psReceiving);
    // psReceiving means the last recv found the socket empty, so reading is tried only after the
    // poll above has lifted it.
    if (!IsReceiving())
        _DoReceive();
    if (!IsSending() && !m_oOut.empty())
        _DoSend();
    SelectEvents();
}

// Reads until the socket is empty: 1200 waiting bytes come as 512, 512 and 176, then the next recv
// would block and sets psReceiving. The result is true only if m_rIn grew, so a packet of nothing
// but Telnet commands does not count.
bool TDevTcpPort::_DoReceive()
{
    if (IsReceiving() || m_fPeerClosed)
        return false;
    bool fAny = false;
    for (;;) {
        const ssize_t n = recv(m_hPort, m_aReadBuf, sizeof(m_aReadBuf), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (CheckWouldBlock(-1))
                m_nState.Include(TPortState::psReceiving);
            break;
        }
        if (n == 0) {
            // Wake the owner so that its next ProcessEvents reports the close.
            m_fPeerClosed = true;
            if (FEvent != nullptr)
                FEvent->Set();
            break;
        }
        const int32_t nBefore = m_rIn.Size();
        _AddInData(m_aReadBuf, static_cast<int32_t>(n));
        fAny = fAny || m_rIn.Size() > nBefore;
    }
    return fAny;
}

// The three flags are members because a Telnet command can be split between two recv calls and
// must go on where it stopped. 41 FF FB 2C 42 leaves 41 42: FF sets m_fBsMode, FB sets
// m_fNvtOption, and 2C is dropped as the option. FF FF leaves one FF.
void TDevTcpPort::_AddInData(const uint8_t* AData, int32_t ACount)
{
    const int32_t nFrom = m_rIn.Size();
    if (!m_fUseNvt) {
        AddToIn(AData, ACount);
    } else {
        QByteArray aKept;
        aKept.reserve(ACount);
        for (int32_t i = 0; i < ACount; ++i) {
            const uint8_t b = AData[i];
            if (m_fNvtOption) {
                m_fNvtOption = false;
            } else if (m_fBsMode) {
                m_fBsMode = false;
                // Within a subnegotiation only FF F0 ends it; any other pair, a doubled FF
                // included, is dropped with the rest.
                if (m_fLongNvtCmd) {
                    if (b == NVT_SE)
                        m_fLongNvtCmd = false;
                } else if (b == NVT_IAC) {
                    aKept.append(char(b));
                } else if (b == NVT_SB) {
                    m_fLongNvtCmd = true;
                } else if (b >= NVT_WILL && b <= NVT_DONT) {
                    m_fNvtOption = true;
                }
            } else if (b == NVT_IAC) {
                m_fBsMode = true;
            } else if (!m_fLongNvtCmd) {
                aKept.append(char(b));
            }
        }
        AddToIn(aKept.constData(), static_cast<int32_t>(aKept.size()));
    }
    // Only the new bytes are searched, so a frame end already signalled does not signal again.
    if (m_rIn.Size() > nFrom && FEventChar != 0 && FEvent != nullptr && m_rIn.Pos(FEventChar, nFrom) >= 0)
        FEvent->Set();
}

void TDevTcpPort::Send(const void* AData, int32_t ACount)
{
    if (ACount > 0) {
        QByteArray a;
        const auto* p = static_cast<const uint8_t*>(AData);
        // 01 FF 02 is queued as 01 FF FF 02, while the log shows the caller's bytes undoubled.
        if (m_fUseNvt) {
            a.reserve(ACount + 8);
            for (int32_t i = 0; i < ACount; ++i) {
                a.append(char(p[i]));
                if (p[i] == NVT_IAC)
                    a.append(char(NVT_IAC));
            }
        } else {
            a = QByteArray(reinterpret_cast<const char*>(p), ACount);
        }
        m_oOut.push_back(std::move(a));
    }
    AddLog_Send(AData, ACount);
    // While connecting or held up, the block just waits in m_oOut; ProcessEvents sends it later.
    if (IsOpened() && !IsSending() && !IsConnecting())
        _DoSend();
}

void TDevTcpPort::_SendBaud(uint32_t ABaud)
{
    const QByteArray aReq = BaudRequest(ABaud);
    // Queued directly, since Send would double the FF bytes that frame the request. At the end of
    // the queue it cannot fall inside a block that is partly sent.
    m_oOut.push_back(aReq);
    LogData("<<", aReq.constData(), static_cast<int32_t>(aReq.size()));
    _DoSend();
}

void TDevTcpPort::_DoSend()
{
    if (IsSending() || IsConnecting() || !IsOpened())
        return;
    while (!m_oOut.empty()) {
        QByteArray& a = m_oOut.front();
        // MSG_NOSIGNAL turns a write to a broken connection into EPIPE; without it the SIGPIPE
        // signal would by default end the process.
        const ssize_t n = send(m_hPort, a.constData(), static_cast<size_t>(a.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (CheckWouldBlock(-1)) {
                m_nState.Include(TPortState::psSending);
                break;
            }
        }
        // From here n is not negative, because CheckWouldBlock raises for any failure other than a
        // full buffer. If 10 of 16 bytes were taken, 6 stay at the front.
        if (n < a.size()) {
            // The rest stays first in line; the write event resumes it.
            a.remove(0, n);
            m_nState.Include(TPortState::psSending);
            break;
        }
        m_oOut.pop_front();
    }
    SelectEvents();
}

void TDevTcpPort::Clear(bool AIn, bool AOut)
{
    // The Telnet flags are left alone, so the rest of a command already begun is still stripped
    // when it arrives.
    if (AIn)
        m_rIn.Clear();
    if (AOut)
        m_oOut.clear();
    AddLog_Clear(AIn, AOut);
}

int32_t TDevTcpPort::GetInCount()
{
    // Brings in what the socket holds before counting, which means that asking for the count can
    // also raise a connection error or the peer's close.
    if (IsOpened())
        ProcessEvents();
    return m_rIn.Size();
}

bool TDevTcpPort::Receive()
{
    bool fResult = false;
    for (;;) {
        // Progress is measured by the size of m_rIn, so the loop ends as soon as a pass adds no
        // data.
        const int32_t nBefore = m_rIn.Size();
        ProcessEvents();
        if (m_rIn.Size() <= nBefore)
            break;
        fResult = true;
        // Bytes that came before the peer's close are handed over first; the close follows.
        if (IsReceiving() || m_fPeerClosed)
            break;
    }
    return fResult;
}

int32_t TDevTcpPort::_FindEventChar(int32_t AOffset) const
{
    return m_rIn.Pos(FEventChar, AOffset);
}

void TDevTcpPort::Close()
{
    if (IsOpened())
        _Close();
}

void TDevTcpPort::_Close()
{
    m_oSel.Select(nullptr, -1, 0);
    // A connection that is already lost gets no orderly end, as waiting for the peer would only
    // delay the close.
    if (IsDown()) {
        shutdown(m_hPort, SHUT_RDWR);
    } else if (shutdown(m_hPort, SHUT_WR) == 0) {
        // Let the peer see the end of our data and finish its own before the socket goes.
        for (;;) {
            pollfd p{m_hPort, POLLIN | POLLRDHUP, 0};
            if (poll(&p, 1, kDrainWaitMs) <= 0)
                break;
            // What still arrives is read and thrown away: closing a socket with unread data makes
            // TCP reset the connection, which can cost the peer data it has not read yet.
            const ssize_t n = recv(m_hPort, m_aReadBuf, sizeof(m_aReadBuf), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                break;
        }
    }
    ::close(m_hPort);
    m_hPort = -1;
    m_nState.Clear();
    m_fPeerClosed = false;
    // Bytes of this connection must not reach the peer of the next one.
    m_oOut.clear();
    AddLog_Close();
}

void TDevTcpPort::CheckSockStatus(int AStatus)
{
    if (AStatus < 0)
        ProcessSockError(errno);
}

bool TDevTcpPort::CheckWouldBlock(int AStatus)
{
    if (AStatus >= 0)
        return false;
    // Saved before anything else can change errno.
    const int nErr = errno;
    if (nErr == EAGAIN || nErr == EWOULDBLOCK)
        return true;
    ProcessSockError(nErr);
    return false;
}

void TDevTcpPort::ProcessSockError(int AError)
{
    if (AError == 0)
        return;
    if (IsLoggable(TLogLevel::llError))
        AddLog(TLogMsgType::lmError, Format("Error %d", {AError}));
    if (IsConnectionLost(AError)) {
        // Set before raising, so that the Close that follows skips its wait for the peer.
        m_nState.Include(TPortState::psDown);
        throw EDevPortError(ZR_E_CVTNOTCONNECTED, AError);
    }
    throw EDevPortError(ZR_E_PORTIO, AError);
}
