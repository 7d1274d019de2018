// A listening port for converters that connect in: opening and closing the socket, its UPnP
// mapping, accepting connections, and the identification of each client.

#include "devices/uDevSearchListener.h"

#include "devices/uCvtTexts.h"
#include "devices/uDevPortTcp.h"
#include "devices/uDevSearch.h"
#include "foundation/uFileUtils.h"
#include "foundation/uFormat.h"
#include "foundation/uNetUtils.h"
#include "platform/uTick.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

namespace {

using TFlag = TDevScanPort::TCvtScanPortFlag;
using TLFlag = TCvtListener::TCvtListenerFlag;
using TSTN = TDevSearchThread::TCvtSTN;

// The pause between accepting a converter and asking it who it is, ms.
constexpr int kIdentDelayMs = 75;

QString SysMessage(int AError)
{
    // strerror gives text in the locale's encoding, hence the local 8-bit conversion.
    return QString::fromLocal8Bit(strerror(AError));
}

bool IsPending(const TDevScanPort& AClient)
{
    // E_PENDING as a client's status means that its identification is still running; S_OK means
    // identified, and another value that it failed.
    return AClient.m_nStatus == E_PENDING;
}

// A client that was identified before keeps its "%d@%d" name while it is identified again.
bool HadIdentity(const TDevScanPort& AClient)
{
    // A new client is named after its peer address and port, which has no '@'; the name gets one
    // when ProcessClientPortEvents stores the first identity.
    return AClient.m_sPortName.contains(QLatin1Char('@'));
}

} // namespace

EDevListenerError::EDevListenerError(HRESULT AError)
    : Exception(Format(QStringLiteral("CvtListener Error (code 0x%.8x)."), {static_cast<uint32_t>(AError)})),
      m_nError(AError)
{
}

// Opens nothing yet: the socket is created by TryOpen, and until then m_hSocket is -1 and IsOpened
// is false.
TCvtListener::TCvtListener(TDevSearchThread* AOwner, uint16_t ATcpPort)
    : FOwner(AOwner), m_nTcpPort(ATcpPort), m_sName(QStringLiteral("L%1").arg(ATcpPort)),
      m_oSel([this](short) {
          // Signalled once; ProcessEvents selects again.
          m_oSel.SetMask(0);
          // An empty mask keeps a connection that is still waiting in the queue from signalling
          // again and again before ProcessEvents has accepted it.
          return true;
      })
{
}

TCvtListener::~TCvtListener()
{
    // The selection is dropped before the descriptor is closed, since the system may give the same
    // number to the next file or socket opened.
    m_oSel.Select(nullptr, -1, 0);
    m_oClients.clear();
    if (m_hSocket >= 0)
        ::close(m_hSocket);
    m_hSocket = -1;
    if (m_nFlags.Contains(TLFlag::clfUPnp))
        TUPnP_PortMapTable::Remove(m_nTcpPort, QStringLiteral("TCP"));
}

bool TCvtListener::IsLoggable(TLogLevel ALevel) const
{
    return FOwner->IsLoggable(ALevel);
}

void TCvtListener::AddLog(TLogMsgType AMsgType, const QString& AMsgText) const
{
    FOwner->AddLog(AMsgType, m_sName, AMsgText);
}

// Call it only while the listener is closed, since a new socket replaces m_hSocket without closing
// the one held there. Failure is reported by the result and m_nStatus rather than by an exception.
bool TCvtListener::TryOpen()
{
    m_sName = QStringLiteral("L%1").arg(m_nTcpPort);
    m_nStatus = S_OK;
    // The socket must be non-blocking: ProcessAccept calls accept4 until it reports that nothing
    // is left, and a blocking socket would hang the search thread there.
    const int h = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (h < 0) {
        m_nStatus = ZR_E_OUTOFRESOURCES;
    } else {
        // Stored before bind and listen, so that when either fails, the Close call below finds the
        // socket and frees it.
        m_hSocket = h;
        // A port left in TIME_WAIT by the previous run can be listened on at once; a port another
        // program listens on still cannot.
        const int nOn = 1;
        setsockopt(h, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(m_nTcpPort);
        if (::bind(h, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(h, SOMAXCONN) != 0) {
            // Saved at once, because logging and formatting may make calls that overwrite errno.
            const int nErr = errno;
            if (nErr == EADDRINUSE) {
                m_nStatus = ZR_E_PORTACCESSDENIED;
                if (IsLoggable(TLogLevel::llError))
                    AddLog(TLogMsgType::lmError, QStringLiteral("Listening port is busy"));
            } else {
                m_nStatus = ZR_E_PORTOPEN;
                if (IsLoggable(TLogLevel::llError))
                    AddLog(TLogMsgType::lmError,
                           Format(QStringLiteral("Failed to open a listening port (code %d): %s"),
                                  {nErr, SysMessage(nErr)}));
            }
        } else {
            m_oSel.Select(FOwner->m_hListenEvent, h, POLLIN);
            if (IsLoggable(TLogLevel::llInfo))
                AddLog(TLogMsgType::lmInfo, QStringLiteral("Listening port is open"));
            // A refused mapping does not fail the opening. The flag then stays off, and a later
            // UpdatePortForward tries again.
            if (FOwner->m_rSettings.m_fForwardPorts && AddUPnPMapping())
                m_nFlags.Include(TLFlag::clfUPnp);
        }
    }
    // If socket() itself failed, m_hSocket is still -1 and Close returns without doing anything.
    if (Failed(m_nStatus))
        Close();
    // The tick and the count record each attempt, successful or not. The count stops at INT_MAX,
    // as going past it would be signed overflow.
    m_nOpenTick = GetTickCount();
    if (m_nOpenTries < INT_MAX)
        ++m_nOpenTries;
    return IsOpened();
}

void TCvtListener::Close()
{
    // Makes repeated calls harmless and keeps the "closed" message from being logged for a socket
    // that was not open.
    if (!IsOpened())
        return;
    m_oSel.Select(nullptr, -1, 0);
    ::close(m_hSocket);
    m_hSocket = -1;
    // The flag records that this listener added the mapping, so only its own mapping is removed,
    // and only once.
    if (m_nFlags.Contains(TLFlag::clfUPnp)) {
        TUPnP_PortMapTable::Remove(m_nTcpPort, QStringLiteral("TCP"));
        m_nFlags.Exclude(TLFlag::clfUPnp);
    }
    if (IsLoggable(TLogLevel::llInfo))
        AddLog(TLogMsgType::lmInfo, QStringLiteral("Listening port is closed"));
}

bool TCvtListener::AddUPnPMapping()
{
    // The same number is passed for both ports, so the mapping follows the listening port.
    return TUPnP_PortMapTable::Add(true, m_nTcpPort, m_nTcpPort, GetLocalIpAddr(), QStringLiteral("TCP"),
                                   QStringLiteral("Brelvane/") + VersionToStr(GetAppVersion()));
}

bool TCvtListener::UpdatePortForward()
{
    const bool fOn = FOwner->m_rSettings.m_fForwardPorts;
    // The flag stands for the current state and the setting for the wanted one; when they agree,
    // nothing is sent to the router.
    if (m_nFlags.Contains(TLFlag::clfUPnp) == fOn)
        return true;
    if (!fOn) {
        const bool fOk = TUPnP_PortMapTable::Remove(m_nTcpPort, QStringLiteral("TCP"));
        // Cleared even when the removal failed, so the removal is not tried again on the next
        // call. A failed addition below leaves the flag off instead, and so is repeated.
        m_nFlags.Exclude(TLFlag::clfUPnp);
        return fOk;
    }
    if (!AddUPnPMapping())
        return false;
    m_nFlags.Include(TLFlag::clfUPnp);
    return true;
}

void TCvtListener::CheckSockError(int AError)
{
    // Zero is an ordinary case: POLLERR can be reported while SO_ERROR no longer holds an error.
    if (AError == 0)
        return;
    if (IsLoggable(TLogLevel::llError))
        AddLog(TLogMsgType::lmError, Format(QStringLiteral("System Error (code %d): %s"), {AError, SysMessage(AError)}));
    // The status is stored before the throw, so it can still be read from the listener once the
    // exception has been handled.
    m_nStatus = AError == ENETDOWN ? ZR_E_WSAENETDOWN : E_FAIL;
    throw EDevListenerError(m_nStatus);
}

// Asks the socket for its present state instead of relying on what woke the thread, so a call
// without any event only arms the selection again.
void TCvtListener::ProcessEvents()
{
    if (!IsOpened())
        return;
    pollfd p{m_hSocket, POLLIN, 0};
    // After a failed poll revents counts as empty: this pass accepts nothing, and the selection is
    // armed again below.
    if (::poll(&p, 1, 0) < 0)
        p.revents = 0;
    // poll reports a descriptor that is not open through revents and not through errno, so the
    // matching code is supplied here.
    if (p.revents & POLLNVAL)
        CheckSockError(EBADF);
    if (p.revents & POLLERR) {
        // Reading SO_ERROR also clears it, so the value must be used now. If the query itself
        // fails, its own errno takes the place of the socket's error.
        int nErr = 0;
        socklen_t nLen = sizeof(nErr);
        if (getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &nErr, &nLen) < 0)
            nErr = errno;
        CheckSockError(nErr);
    }
    if (p.revents & POLLIN)
        ProcessAccept();
    // Armed again only after the queue has been emptied. When CheckSockError throws, this is
    // skipped and the selection stays as it was.
    if (IsOpened())
        m_oSel.SetMask(POLLIN);
}

// One signal may stand for several waiting connections, so it accepts until the queue is empty.
void TCvtListener::ProcessAccept()
{
    for (;;) {
        sockaddr_storage a{};
        socklen_t nLen = sizeof(a);
        const int h = ::accept4(m_hSocket, reinterpret_cast<sockaddr*>(&a), &nLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (h < 0) {
            // An interrupted call, or a peer that gave up while still in the queue, concerns only
            // that one attempt; the listener goes on with the next.
            const int nErr = errno;
            if (nErr == EINTR || nErr == ECONNABORTED)
                continue;
            if (nErr == EAGAIN || nErr == EWOULDBLOCK)
                return;
            CheckSockError(nErr);
            return;
        }
        // The accepted socket until a port has adopted it.
        int hSocket = h;
        // Exactly one owner holds the descriptor at any time: hSocket until StartIdent has
        // attached it, then the port. The catch block therefore closes it only while hSocket is
        // not negative.
        std::unique_ptr<TDevPort> oPort;
        try {
            const QString sPeer = SockAddrToStr(reinterpret_cast<sockaddr*>(&a), static_cast<int>(nLen));
            if (IsLoggable(TLogLevel::llInfo))
                AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("! Incoming connection %s"), {sPeer}));
            // The remote port is cut off because it changes with each connection: "a.b.c.d:50123"
            // and later "a.b.c.d:50200" both give the key "a.b.c.d" and so find the same client.
            const qsizetype nColon = sPeer.lastIndexOf(QLatin1Char(':'));
            const QString sKey = nColon >= 0 ? sPeer.left(nColon) : sPeer;
            auto oTcp = std::make_unique<TDevTcpPort>(FOwner->m_hListenEvent);
            oTcp->FPortName = sPeer;
            oTcp->FLogComponent = TLogComponent::lcDevSearch;
            oPort = std::move(oTcp);
            TDevScanPort* pClient = FindClientByIP(sKey);
            if (pClient == nullptr) {
                auto oClient =
                    std::make_unique<TDevScanPort>(TPortType::ptClient, sPeer, false, TRdModel::rmModelUndef);
                // Done before the lock is taken, since it sleeps and sends, and the main thread
                // would have to wait meanwhile. If it throws, the new client is dropped without
                // having been in the list.
                StartIdent(oClient.get(), oPort, hSocket);
                {
                    TCSLock oLock(FOwner->OwnerCS());
                    oClient->m_oPort = std::move(oPort);
                    m_oClients.emplace(sKey, std::move(oClient));
                }
                if (IsLoggable(TLogLevel::llInfo))
                    AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Client %s is connected"), {sKey}));
            } else {
                // The converter connected again: its old connection (or none, while it is lent
                // out) gives way to the new one, which must identify itself before it is offered
                // again, since any device may have taken over the address.
                std::unique_ptr<TDevPort> oOld;
                // The old connection is still in place here, so if this throws, the client keeps
                // its port and its status.
                StartIdent(pClient, oPort, hSocket);
                {
                    TCSLock oLock(FOwner->OwnerCS());
                    oOld = std::move(pClient->m_oPort);
                    pClient->m_oPort = std::move(oPort);
                    // The name, serial number and model are kept on purpose:
                    // ProcessClientPortEvents compares them with the new answer. The pending
                    // status alone hides the client from FindClientBySn.
                    pClient->m_nStatus = E_PENDING;
                    pClient->m_nFlags.Exclude(TFlag::cspfReconnect);
                }
                // The old port is destroyed after the lock is released, so that closing a
                // connection does not hold up the main thread.
                oOld.reset();
                if (IsLoggable(TLogLevel::llInfo))
                    AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Client %s is reconnected"), {sKey}));
            }
        } catch (...) {
            if (hSocket >= 0)
                ::close(hSocket);
            throw;
        }
    }
}

void TCvtListener::StartIdent(TDevScanPort* AClient, std::unique_ptr<TDevPort>& VPort, int& VSocket)
{
    auto& oTcp = static_cast<TDevTcpPort&>(*VPort);
    // If Attach throws, VSocket still holds the descriptor and the caller closes it; after the
    // next line the port is responsible for it.
    oTcp.Attach(VSocket);
    VSocket = -1;
    oTcp.PrepareSocket();
    oTcp.SetConfig(kCvtRequestBaud, 0, kLineEnd);
    // This blocks the whole search thread for each accepted connection: ten waiting in the queue
    // take at least 750 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdentDelayMs));
    oTcp.Send(kCvtInfoRequest, sizeof(kCvtInfoRequest));
    // While part of the request is still unsent, cspfReceive stays off; ProcessClientPortEvents
    // sets it once the output is gone and starts the answer time anew.
    if (oTcp.IsSending())
        AClient->m_nFlags.Exclude(TFlag::cspfReceive);
    else
        AClient->m_nFlags.Include(TFlag::cspfReceive);
    AClient->m_nRequestTick = GetTickCount();
    FOwner->LowerWait(static_cast<uint32_t>(FOwner->m_rSettings.m_nCvtRequestTO));
}

TDevScanPort* TCvtListener::FindClientBySn(int32_t ASn) const
{
    // The status is checked too, because a client that is being identified again still carries its
    // earlier serial number. With duplicates, the first in the order of the address strings wins.
    for (const auto& [sKey, o] : m_oClients)
        if (o->m_nStatus == S_OK && o->m_nSn == ASn)
            return o.get();
    return nullptr;
}

QString TCvtListener::ClientKey(const TDevScanPort* AClient) const
{
    for (const auto& [sKey, o] : m_oClients)
        if (o.get() == AClient)
            return sKey;
    // For a client that is not in the list, which has no key, the port name serves in messages.
    return AClient->m_sPortName;
}

TDevScanPort* TCvtListener::FindClientByIP(const QString& AAddr) const
{
    const auto it = m_oClients.find(AAddr);
    return it != m_oClients.end() ? it->second.get() : nullptr;
}

// Covers the converter that stays silent: no port event would come for it, so the time has to be
// checked on each pass.
bool TCvtListener::ProcessClient(TDevScanPort* AClient)
{
    if (!IsPending(*AClient))
        return true;
    if (FOwner->WaitUntil(AClient->m_nRequestTick, static_cast<uint32_t>(FOwner->m_rSettings.m_nCvtRequestTO)))
        return true;
    // The caller must remove the client on false; this call has closed its port and set its status
    // but leaves it in the list.
    StopClientIdent(AClient, ZR_E_NOANSWER);
    return false;
}

bool TCvtListener::ProcessClientPortEvents(TDevScanPort* AClient)
{
    TDevPort* pPort = AClient->m_oPort.get();
    // A client has no port while its connection is lent out or after it broke. An identified one
    // is kept for its next connection; one with a failed status is to be removed.
    if (pPort == nullptr || !pPort->IsOpened())
        return IsPending(*AClient) || AClient->m_nStatus == S_OK;
    try {
        pPort->ProcessEvents();
        if (!IsPending(*AClient)) {
            // Nothing is asked of an identified converter here; what it sends meanwhile is dropped.
            if (pPort->Receive())
                pPort->Clear(true, false);
            return true;
        }
        // The request has only now gone out completely, so the time for the answer is counted from
        // here and not from the first attempt to send.
        if (!AClient->m_nFlags.Contains(TFlag::cspfReceive) && !pPort->IsSending()) {
            AClient->m_nFlags.Include(TFlag::cspfReceive);
            AClient->m_nRequestTick = GetTickCount();
            FOwner->LowerWait(static_cast<uint32_t>(FOwner->m_rSettings.m_nCvtRequestTO));
        }
        if (AClient->m_nFlags.Contains(TFlag::cspfReceive)) {
            // The answer may arrive in pieces. They gather in m_rIn, and nothing is parsed until
            // the text is complete.
            pPort->Receive();
            if (CvtInfoTextComplete(pPort->m_rIn)) {
                // Latin-1 turns each byte into one character, so no byte is lost or merged and
                // positions in the text equal positions in the buffer.
                const QString sText =
                    QString::fromLatin1(reinterpret_cast<const char*>(pPort->m_rIn.Data()), pPort->m_rIn.Size());
                pPort->m_rIn.Clear();
                TCvtModel nModel;
                int32_t nSn;
                uint32_t nFwVersion;
                TDateTime dtFwBuild;
                TCvtMode nMode;
                int32_t nInfoPos = -1;
                int64_t nAuthKey = -1;
                if (!ParseCvtInfoText(sText, nModel, nSn, nFwVersion, dtFwBuild, nMode, &nInfoPos, &nAuthKey)) {
                    StopClientIdent(AClient, ZR_E_BADANSWER);
                } else {
                    // Must be worked out before the fields below are overwritten. Client
                    // "1234@9000" answering with 1234 and the same model counts as reconnected;
                    // with serial number 1235 it is only announced as a client.
                    const bool fSame = HadIdentity(*AClient) && AClient->m_nSn == nSn && AClient->m_nCvtModel == nModel;
                    {
                        TCSLock oLock(FOwner->OwnerCS());
                        AClient->m_nCvtModel = nModel;
                        AClient->m_nSn = nSn;
                        AClient->m_nFwVersion = nFwVersion;
                        AClient->m_dtFwBuild = dtFwBuild;
                        AClient->m_nMode = nMode;
                        AClient->m_nAuthKey = nAuthKey;
                        AClient->m_sInfo = nInfoPos >= 0 ? sText.mid(nInfoPos) : QString();
                        // Serial number 1234 on listening port 9000 gives "1234@9000".
                        // UpdateNetPorts builds the names of client ports in the same form, so
                        // both must change together.
                        AClient->m_sPortName = Format(QStringLiteral("%d@%d"), {nSn, int32_t(m_nTcpPort)});
                        if (fSame)
                            AClient->m_nFlags.Include(TFlag::cspfReconnect);
                    }
                    // Logged before the main thread is told, so that the log keeps the order of events.
                    if (IsLoggable(TLogLevel::llDebug))
                        AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Client %s identified: %s s/n:%d firmware v%s"),
                                                           {ClientKey(AClient),
                                                            nModel == TCvtModel::CvtModelUndef ? QString()
                                                                                               : CvtModelToStr(nModel),
                                                            nSn, VersionToStr(nFwVersion)}));
                    // The status turns to S_OK only after the identity has been stored, so a
                    // reader that checks it under the lock does not see a half-filled client. The
                    // notifications follow for the same reason.
                    StopClientIdent(AClient, S_OK);
                    FOwner->SendNotifications(TSTN::cstnClient);
                    if (fSame)
                        FOwner->SendNotifications(TSTN::cstnClientReconn);
                }
            }
        }
    } catch (...) {
        // For a pending client this sets the failure and drops the port, so the block below finds
        // none. For an identified one it only clears the input; the status stays S_OK and the
        // block below drops the port.
        StopClientIdent(AClient, TDevSearchThread::ExceptionToStatus(std::current_exception()));
        // An identified converter whose connection broke keeps its identity for its next connection.
        if (AClient->m_oPort && AClient->m_oPort->IsOpened()) {
            std::unique_ptr<TDevPort> oOld;
            {
                TCSLock oLock(FOwner->OwnerCS());
                // Moved out under the lock but destroyed after it, as in ProcessAccept.
                oOld = std::move(AClient->m_oPort);
            }
            oOld.reset();
            if (IsLoggable(TLogLevel::llInfo))
                AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Client %s is disconnected"), {ClientKey(AClient)}));
        }
    }
    // False only after a failed identification; a broken connection of an identified client still
    // gives true.
    return IsPending(*AClient) || AClient->m_nStatus == S_OK;
}

// Leaves the client in the list even on failure, so callers can go on using AClient after it
// returns.
void TCvtListener::StopClientIdent(TDevScanPort* AClient, HRESULT AStatus)
{
    if (AClient->m_oPort)
        AClient->m_oPort->m_rIn.Clear();
    const QString sClient = ClientKey(AClient);
    // The first outcome stands: a client already identified or failed keeps its status and, here,
    // its port.
    if (!IsPending(*AClient))
        return;
    {
        TCSLock oLock(FOwner->OwnerCS());
        AClient->m_nStatus = AStatus;
    }
    if (Succeeded(AStatus))
        return;
    if (IsLoggable(TLogLevel::llError)) {
        if (AStatus == ZR_E_NOANSWER)
            AddLog(TLogMsgType::lmError,
                   Format(QStringLiteral("Timeout of the identification of the Client %s"), {sClient}));
        else
            AddLog(TLogMsgType::lmError, Format(QStringLiteral("Client %s could not be identified (code 0x%.8X): %s"),
                                                {sClient, static_cast<uint32_t>(AStatus), ReturnCodeToText(AStatus)}));
    }
    // No port is also possible here, for instance when it was moved out earlier; then there is
    // nothing to close or to report.
    if (AClient->m_oPort) {
        std::unique_ptr<TDevPort> oOld;
        {
            TCSLock oLock(FOwner->OwnerCS());
            oOld = std::move(AClient->m_oPort);
        }
        oOld.reset();
        if (IsLoggable(TLogLevel::llInfo))
            AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Client %s is disconnected"), {sClient}));
    }
}
