// The UDP search for network converters on the search thread: the rounds of requests (a broadcast
// from every adapter address, then the requests sent directly to known hosts outside the local
// subnets), the answers, and the resolution of the configured server ports that yields those hosts.

#include "devices/uDevSearchUdp.h"

#include "devices/uCvtTexts.h"
#include "devices/uDevSearch.h"
#include "devices/uDevSearchListener.h"
#include "devices/uDevSearchThread.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "platform/uNetAdapters.h"
#include "platform/uTick.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

using TUFlag = TUdpCvtInfo::TUdpCvtInfoFlag;

const QByteArray kSeekRequest = QByteArrayLiteral("SEEK Q814IP");
// The pause between two rounds of requests, ms.
constexpr uint32_t kRoundPeriod = 500;
// Stands in m_nUdpI for the direct round. As INT32_MAX it lies beyond any address index, and
// UdpScan tests for it before each increment, because adding one to it would overflow.
constexpr int32_t kDirectRound = INT32_MAX;

// Decides whether the owner hears of an answer. ucifMark and ucifMaybeClient are left out on
// purpose: they are bookkeeping of the running search, and comparing them would report an
// unchanged converter again on each search.
bool SameAnswer(const TUdpCvtInfo& A, const TUdpCvtInfo& B)
{
    return A.m_nModel == B.m_nModel && A.m_nSn == B.m_nSn && A.m_nFwVersion == B.m_nFwVersion &&
           A.m_nLock == B.m_nLock && A.m_aLPorts == B.m_aLPorts && A.m_sLConns == B.m_sLConns &&
           A.m_nFlags.Contains(TUFlag::ucifClient) == B.m_nFlags.Contains(TUFlag::ucifClient);
}

// The address of a "host:port" name, resolved for UDP; S_OK or the failure.
HRESULT ResolveHost(const QString& AName, uint32_t& VAddr)
{
    const qsizetype nColon = AName.lastIndexOf(QLatin1Char(':'));
    // Catches both a name without a colon (-1) and one with an empty host (0).
    if (nColon <= 0)
        return ZR_E_BADPORTNAME;
    const QString sHost = AName.left(nColon);
    // A dotted address is taken as it stands, so the resolver is asked for real host names only.
    if (TryStrToIp4(sHost, VAddr))
        return S_OK;
    addrinfo rHints{};
    rHints.ai_family = AF_INET;
    rHints.ai_socktype = SOCK_DGRAM;
    rHints.ai_protocol = IPPROTO_UDP;
    addrinfo* pList = nullptr;
    const int nRes = getaddrinfo(sHost.toUtf8().constData(), AName.mid(nColon + 1).toUtf8().constData(), &rHints, &pList);
    if (nRes != 0) {
        if (nRes == EAI_NONAME || nRes == EAI_NODATA)
            return ZR_E_PORTNOTFOUND;
        // errno holds the reason only for EAI_SYSTEM; for the other resolver codes it may be a
        // stale value, hence the general E_FAIL.
        return nRes == EAI_SYSTEM ? HResultFromErrno(errno) : E_FAIL;
    }
    // Only the first address of the list is used. The cast holds because the hints restrict the
    // answer to AF_INET, and ntohl gives the host byte order that Ip4ToStr and the subnet test
    // work with.
    VAddr = ntohl(reinterpret_cast<const sockaddr_in*>(pList->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(pList);
    return S_OK;
}

} // namespace

bool InLocalSubnet(uint32_t AAddr, const std::vector<TNetAdapter>& AAdapters)
{
    for (const TNetAdapter& a : AAdapters)
        if (a.m_fUp && a.m_fBroadcast && !a.m_fLoopback)
            for (const TNetAdapterAddr& r : a.m_aAddrs)
                if ((AAddr & r.m_nMask) == (r.m_nAddr & r.m_nMask))
                    return true;
    return false;
}

// Marks every known converter as unanswered; each answer takes its mark away, and UdpStopScan
// erases the entries that still have one. Sockets left from a search still running are kept and
// served on.
void TDevSearchThread::UdpStartScan()
{
    if (IsLoggable(TLogLevel::llDebug))
        AddLog(TLogMsgType::lmInfo, QStringLiteral("UDP"), QStringLiteral("Scanning..."));
    SetFlag(TCvtSTFlag::cstfNeedUdpScan, false);
    {
        TCSLock oLock(FOwner->m_oCS);
        for (auto& [sKey, r] : m_oUdpInfos)
            r.m_nFlags.Include(TUFlag::ucifMark);
    }
    m_nUdpTries = 0;
    m_nUdpI = -1;
    // Must be set before UdpScan, which can finish the whole search in this very call when there
    // is nothing to send, and then clears the flag through UdpStopScan. Set afterwards, it would
    // stay on for a search that has ended.
    SetFlag(TCvtSTFlag::cstfUdpScan, true);
    UdpScan();
}

// Advances the search as far as it can go without waiting, then returns. Take adapters with two
// addresses and one address: round 0 sends from both, round 1 (500 ms later) from the first only,
// round 2 (at 1000 ms) directly to the known hosts. With a 2000 ms request time-out the try ends
// at about 3000 ms, when the last socket closes.
void TDevSearchThread::UdpScan()
{
    bool fNotify = false;
    // Raised also when a round fails: answers taken before the failure are reported.
    struct TNotifyOnExit
    {
        TDevSearchThread* m_pThread;
        bool& m_fNotify;
        ~TNotifyOnExit()
        {
            if (m_fNotify)
                m_pThread->SendNotifications(TCvtSTN::cstnUdpInfo);
        }
    } oNotify{this, fNotify};

    for (;;) {
        bool fDue = false;
        if (m_nUdpI == -1) {
            // Runs before the index leaves -1, so if listing the adapters throws, the next call
            // starts the round afresh. Each try lists them again and so picks up adapters that
            // came or went.
            _UdpInitAddrs();
            m_nUdpI = 0;
            fDue = true;
        } else if (m_nUdpI != kDirectRound && !WaitUntil(m_nUdpTick, kRoundPeriod)) {
            ++m_nUdpI;
            fDue = true;
        }
        bool fAllClosed;
        for (;;) {
            if (fDue)
                UdpSendRound();
            // Computed anew on each turn, after the sockets were served, since ProcessUdpPort
            // closes a socket whose time is up. Closed sockets stay in the list until
            // UdpFreePorts.
            fAllClosed = true;
            for (auto it = m_oUdpPorts.rbegin(); it != m_oUdpPorts.rend(); ++it)
                if ((*it)->IsOpened()) {
                    ProcessUdpPort(it->get(), fNotify);
                    fAllClosed = fAllClosed && !(*it)->IsOpened();
                }
            if (m_oSingleUdp && m_oSingleUdp->IsOpened()) {
                ProcessUdpPort(m_oSingleUdp.get(), fNotify);
                fAllClosed = fAllClosed && !m_oSingleUdp->IsOpened();
            }
            // A round that left nothing to wait for is followed by the next one at once.
            if (fAllClosed && m_nUdpI != kDirectRound) {
                ++m_nUdpI;
                fDue = true;
                continue;
            }
            break;
        }
        if (!fAllClosed || m_nUdpI != kDirectRound)
            return;
        // The try has ended.
        ++m_nUdpTries;
        bool fMissing;
        {
            TCSLock oLock(FOwner->m_oCS);
            fMissing = std::any_of(m_oUdpInfos.begin(), m_oUdpInfos.end(),
                                   [](const auto& e) { return e.second.m_nFlags.Contains(TUFlag::ucifMark); });
        }
        // Another try is made only for known converters that have not answered. With an empty map
        // one try is enough, whatever m_nUdpTries says; with a limit of 2, a silent known
        // converter gets one repeat.
        if (m_nUdpTries < m_rSettings.m_nUdpTries && fMissing) {
            UdpFreePorts();
            m_nUdpI = -1;
            continue;
        }
        UdpStopScan();
        return;
    }
}

// Uses m_nUdpI as the address index on all adapters at once, with a new socket per address; an
// adapter with fewer addresses sits the round out. When no adapter has that index, the round turns
// into the direct one.
bool TDevSearchThread::UdpSendRound()
{
    bool fAny = false;
    bool fSent = false;
    for (const auto& aAddrs : m_oUdpAddrs) {
        if (m_nUdpI >= static_cast<int32_t>(aAddrs.size()))
            continue;
        fAny = true;
        const auto [nAddr, nMask] = aAddrs[static_cast<std::size_t>(m_nUdpI)];
        auto o = std::make_unique<TUdpScanPort>();
        o->Open(nAddr, true, m_hUdpEvent);
        o->m_nMask = nMask;
        int nErr = 0;
        // A failed broadcast abandons the round by exception, and the socket, not yet in the list,
        // is freed with it. A failed direct request further down only skips its host.
        if (!o->SendTo(m_rSettings.m_nUdpBroadcast, m_rSettings.m_nUdpPort, kSeekRequest, nErr))
            throw EOSError(QStringLiteral("UDP broadcast from %1: %2").arg(Ip4ToStr(nAddr), QString::fromLocal8Bit(strerror(nErr))),
                           nErr);
        o->m_nSendTick = GetTickCount();
        m_oUdpPorts.push_back(std::move(o));
        fSent = true;
        if (IsLoggable(TLogLevel::llDebug))
            AddLog(TLogMsgType::lmInfo, QStringLiteral("UDP ") + Ip4ToStr(m_rSettings.m_nUdpBroadcast),
                   QStringLiteral("<<< SEEK Q814IP"));
    }
    if (!fAny) {
        m_nUdpI = kDirectRound;
        if (!m_oUdpIps.empty()) {
            // A search started again while the last one waited on its direct requests finds that
            // port still here, maybe timed out and closed by now.
            if (!m_oSingleUdp)
                m_oSingleUdp = std::make_unique<TUdpScanPort>();
            if (!m_oSingleUdp->IsOpened())
                m_oSingleUdp->Open(0, false, m_hUdpEvent);
            for (const uint32_t nIp : m_oUdpIps) {
                int nErr = 0;
                if (!m_oSingleUdp->SendTo(nIp, m_rSettings.m_nUdpPort, kSeekRequest, nErr))
                    continue;
                // One socket serves all direct hosts, so its time-out counts from the last request
                // that went out.
                m_oSingleUdp->m_nSendTick = GetTickCount();
                fSent = true;
                if (IsLoggable(TLogLevel::llDebug))
                    AddLog(TLogMsgType::lmInfo, QStringLiteral("UDP ") + Ip4ToStr(nIp), QStringLiteral("<< SEEK Q814IP"));
            }
        }
    }
    // The tick starts the pause before the next round. A round that sent nothing leaves it alone.
    if (fSent) {
        m_nUdpTick = GetTickCount();
        LowerWait(static_cast<uint32_t>(m_rSettings.m_nUdpRequestTO));
    }
    return fAny;
}

// Reads everything that has arrived before looking at the deadline, so an answer already received
// still counts when the thread comes late. A socket ends by being closed, which UdpScan takes as
// nothing more to wait for; an error ends just this socket and not the search.
void TDevSearchThread::ProcessUdpPort(TUdpScanPort* AUdpScan, bool& VNotify)
{
    try {
        AUdpScan->ProcessEvents();
        QByteArray aData;
        uint32_t nFrom = 0;
        while (AUdpScan->Receive(aData, nFrom)) {
            const QString sFrom = Ip4ToStr(nFrom);
            if (IsLoggable(TLogLevel::llDebug))
                AddLog(TLogMsgType::lmInfo, QStringLiteral("UDP ") + sFrom,
                       QStringLiteral(">> ") + DebugLog().EncodeData(aData.constData(), int32_t(aData.size()), false));
            // Only the hosts asked may answer: those of the broadcast's subnet, or those asked directly.
            const bool fAsked =
                AUdpScan == m_oSingleUdp.get()
                    ? std::binary_search(m_oUdpIps.begin(), m_oUdpIps.end(), nFrom)
                    : (nFrom & AUdpScan->m_nMask) == (AUdpScan->m_nAddr & AUdpScan->m_nMask);
            if (fAsked && TakeUdpAnswer(sFrom, aData))
                VNotify = true;
        }
        if (!WaitUntil(AUdpScan->m_nSendTick, static_cast<uint32_t>(m_rSettings.m_nUdpRequestTO)))
            AUdpScan->Close();
    } catch (...) {
        if (IsLoggable(TLogLevel::llError))
            AddLog(TLogMsgType::lmError, QStringLiteral("UDP"),
                   QStringLiteral("Scan port error: ") + ExceptionMessage(std::current_exception()));
        AUdpScan->Close();
    }
}

// Works out the client flags before taking the lock, which is allowed because the thread may read
// its listeners without it. It then stores the answer and removes the mark even if nothing
// changed. A change of ucifMaybeClient alone returns false.
bool TDevSearchThread::TakeUdpAnswer(const QString& AAddr, const QByteArray& ADatagram)
{
    // The text ends at the first zero byte, or at the end of the datagram if there is none.
    const qsizetype nZero = ADatagram.indexOf('\0');
    const QString sText = QString::fromLatin1(nZero >= 0 ? ADatagram.left(nZero) : ADatagram);
    TUdpCvtInfo r;
    uint16_t nPort1 = 0, nPort2 = 0;
    if (!ParseUdpCvtAnswer(sText, r.m_nModel, r.m_nSn, r.m_nFwVersion, nPort1, nPort2, r.m_sLConns[0], r.m_sLConns[1],
                           r.m_nLock))
        return false;
    r.m_aLPorts = {nPort1, nPort2};
    bool fClient = false;
    bool fMaybeClient = false;
    for (const uint16_t nPort : r.m_aLPorts) {
        const TCvtListener* pListener = nPort != 0 ? FindListenerByPort(nPort) : nullptr;
        if (pListener == nullptr)
            continue;
        // A closed listener cannot tell whether the converter is connected, so the question stays
        // open for UpdateUdpCvtInfos.
        if (!pListener->IsOpened()) {
            fMaybeClient = true;
        } else if (pListener->FindClientByIP(AAddr) != nullptr) {
            fClient = true;
            // A client found on one link settles it, whatever the other link left open.
            fMaybeClient = false;
            // Until cstfClientInit is set, a missing client on an open listener proves nothing
            // yet; after that it means not connected.
            break;
        } else if (!HasFlag(TCvtSTFlag::cstfClientInit)) {
            fMaybeClient = true;
        }
    }
    if (fClient)
        r.m_nFlags.Include(TUFlag::ucifClient);
    const QString sKey = AAddr + QLatin1Char('_') + QString::number(r.m_nSn);
    TCSLock oLock(FOwner->m_oCS);
    bool fChanged = false;
    auto it = m_oUdpInfos.find(sKey);
    if (it == m_oUdpInfos.end()) {
        it = m_oUdpInfos.emplace(sKey, r).first;
        fChanged = true;
    } else if (!SameAnswer(it->second, r)) {
        it->second = r;
        fChanged = true;
    }
    TUdpCvtInfo& e = it->second;
    if (fMaybeClient)
        e.m_nFlags.Include(TUFlag::ucifMaybeClient);
    else
        e.m_nFlags.Exclude(TUFlag::ucifMaybeClient);
    e.m_nFlags.Exclude(TUFlag::ucifMark);
    return fChanged;
}

// Only collects the socket events. All sockets signal the same event, so each open one has to be
// asked; the datagrams themselves are read in ProcessUdpPort.
void TDevSearchThread::ProcessUdpPortEvent()
{
    for (auto it = m_oUdpPorts.rbegin(); it != m_oUdpPorts.rend(); ++it)
        if ((*it)->IsOpened())
            (*it)->ProcessEvents();
    if (m_oSingleUdp && m_oSingleUdp->IsOpened())
        m_oSingleUdp->ProcessEvents();
}

void TDevSearchThread::UdpFreePorts()
{
    m_oUdpPorts.clear();
    m_oSingleUdp.reset();
}

// Ends the search after its last try: drops the converters that answered in none of the tries and
// tells the owner if the list changed.
void TDevSearchThread::UdpStopScan()
{
    SetFlag(TCvtSTFlag::cstfUdpScan, false);
    UdpFreePorts();
    // From here the tick marks the end of the search rather than the last round, and the wait is
    // lowered to the search period. A period of -1 sets no such limit.
    m_nUdpTick = GetTickCount();
    if (m_rSettings.m_fCvtIP && m_rSettings.m_nUdpScanPeriod != -1)
        LowerWait(static_cast<uint32_t>(m_rSettings.m_nUdpScanPeriod));
    bool fChanged = false;
    {
        TCSLock oLock(FOwner->m_oCS);
        for (auto it = m_oUdpInfos.begin(); it != m_oUdpInfos.end();) {
            if (it->second.m_nFlags.Contains(TUFlag::ucifMark)) {
                it = m_oUdpInfos.erase(it);
                fChanged = true;
            } else {
                ++it;
            }
        }
        // The first search decides which network ports are absent, so the owner is told of it.
        if (!m_nFlags.Contains(TCvtSTFlag::cstfUdpInfoInit)) {
            m_nFlags.Include(TCvtSTFlag::cstfUdpInfoInit);
            fChanged = true;
        }
    }
    if (fChanged)
        SendNotifications(TCvtSTN::cstnUdpInfo);
    if (IsLoggable(TLogLevel::llDebug))
        AddLog(TLogMsgType::lmInfo, QStringLiteral("UDP"), QStringLiteral("Scan Complete"));
}

void TDevSearchThread::_UdpInitAddrs()
{
    m_oUdpAddrs.clear();
    for (const TNetAdapter& a : GetNetAdapters()) {
        // Adapters without a broadcast flag are kept here, though InLocalSubnet skips them, so
        // hosts behind them are also asked directly.
        if (!a.m_fUp || a.m_fLoopback || a.m_aAddrs.empty())
            continue;
        std::vector<std::pair<uint32_t, uint32_t>> aAddrs;
        for (const TNetAdapterAddr& r : a.m_aAddrs)
            aAddrs.emplace_back(r.m_nAddr, r.m_nMask);
        m_oUdpAddrs.push_back(std::move(aAddrs));
    }
}

// Settles the entries marked ucifMaybeClient once their listeners are open. Unlike TakeUdpAnswer
// it does not look at cstfClientInit: an open listener without a client from that address counts
// as not connected.
void TDevSearchThread::UpdateUdpCvtInfos()
{
    bool fChanged = false;
    {
        TCSLock oLock(FOwner->m_oCS);
        for (auto& [sKey, r] : m_oUdpInfos) {
            if (!r.m_nFlags.Contains(TUFlag::ucifMaybeClient))
                continue;
            const QString sAddr = sKey.left(sKey.indexOf(QLatin1Char('_')));
            bool fUnknown = false;
            bool fClient = false;
            for (const uint16_t nPort : r.m_aLPorts) {
                const TCvtListener* pListener = nPort != 0 ? FindListenerByPort(nPort) : nullptr;
                if (pListener == nullptr)
                    continue;
                if (!pListener->IsOpened())
                    fUnknown = true;
                else if (pListener->FindClientByIP(sAddr) != nullptr)
                    fClient = true;
            }
            // Stays undecided only if a listener is still closed and no other link has shown a
            // client.
            if (fUnknown && !fClient)
                continue;
            r.m_nFlags.Exclude(TUFlag::ucifMaybeClient);
            if (fClient)
                r.m_nFlags.Include(TUFlag::ucifClient);
            else
                r.m_nFlags.Exclude(TUFlag::ucifClient);
            fChanged = true;
        }
    }
    if (fChanged)
        SendNotifications(TCvtSTN::cstnUdpInfo);
}

// Takes the owner's list, resolves it without the lock, since name look-ups can take long and the
// main thread needs that lock, and hands the results back. Names that failed are returned too,
// with their failure code and no address.
void TDevSearchThread::UpdateIpInfos()
{
    std::vector<TCvtIpInfo> aInfos;
    {
        TCSLock oLock(FOwner->m_oCS);
        aInfos.swap(m_oIpInfsReq);
        m_fIpInfsNew = false;
    }
    m_oUdpIps.clear();
    HRESULT nError = S_OK;
    std::vector<TNetAdapter> aAdapters;
    if (!aInfos.empty()) {
        try {
            aAdapters = GetNetAdapters();
        } catch (...) {
            // Without adapters every resolved host looks non-local, so the hosts are asked
            // directly instead of being missed; the error is only logged.
            nError = ExceptionToStatus(std::current_exception());
        }
    }
    for (TCvtIpInfo& e : aInfos) {
        uint32_t nAddr = 0;
        e.m_nStatus = ResolveHost(e.m_sPortName, nAddr);
        if (Failed(e.m_nStatus))
            continue;
        e.m_sIP = Ip4ToStr(nAddr);
        e.m_fBroadcast = InLocalSubnet(nAddr, aAdapters);
        // Only hosts the broadcast cannot reach are asked directly, and not those marked as always
        // present.
        if (!e.m_fBroadcast && !e.m_fAlwaysPresent) {
            // Inserts in ascending order and skips an address already there, so two server ports
            // on one host lead to a single request.
            const auto it = std::lower_bound(m_oUdpIps.begin(), m_oUdpIps.end(), nAddr);
            if (it == m_oUdpIps.end() || *it != nAddr)
                m_oUdpIps.insert(it, nAddr);
        }
    }
    {
        TCSLock oLock(FOwner->m_oCS);
        // A newer list was handed over meanwhile: its own resolution follows.
        if (!m_fIpInfsNew)
            m_oIpInfs = std::move(aInfos);
    }
    if (Failed(nError) && IsLoggable(TLogLevel::llError))
        DebugLog().AddMsg(TLogMsgType::lmError, QString(),
                          QStringLiteral("UpdateIpInfos error: ") + ReturnCodeToText(nError));
    SendNotifications(TCvtSTN::cstnIpInfo);
}
