// The search thread's listening ports: following the owner's list of ports to listen on, opening
// them and retrying, serving their clients, and lending a client's connection to a converter
// thread through the open and close commands.

#include "devices/uDevSearchListener.h"

#include "devices/uDevPortTcp.h"
#include "devices/uDevSearch.h"
#include "model/uDbTypesPortNames.h"
#include "platform/uTick.h"

#include <algorithm>

namespace {

using TFlag = TDevScanPort::TCvtScanPortFlag;
using TLFlag = TCvtListener::TCvtListenerFlag;

// Needs text on both sides of the '@' before the parser is asked: "123@" has nAt 3 and size 4, so
// 4 < 4 fails and the name is refused. The outputs count only when the result is true.
bool ParseClientName(const QString& AName, int32_t& VSn, uint16_t& VPort)
{
    const qsizetype nAt = AName.indexOf(QLatin1Char('@'));
    return nAt > 0 && nAt + 1 < AName.size() && TryParseClientPortName(AName, VSn, VPort);
}

} // namespace

TCriticalSection& TDevSearchThread::OwnerCS() const
{
    return FOwner->m_oCS;
}

// Binary search, so m_oListeners must stay sorted by port; UpdateListenPorts inserts at the
// matching place to keep it so. With listeners on 1000 and 3000, a search for 2000 lands on 3000
// and the equality test turns that into null.
TCvtListener* TDevSearchThread::FindListenerByPort(uint16_t ATcpPort) const
{
    const auto it = std::lower_bound(m_oListeners.begin(), m_oListeners.end(), ATcpPort,
                                     [](const auto& o, uint16_t n) { return o->m_nTcpPort < n; });
    return it != m_oListeners.end() && (*it)->m_nTcpPort == ATcpPort ? it->get() : nullptr;
}

TDevScanPort* TDevSearchThread::FindIdentifiedClient(uint16_t ATcpPort, int32_t ASn) const
{
    const TCvtListener* pListener = FindListenerByPort(ATcpPort);
    return pListener != nullptr ? pListener->FindClientBySn(ASn) : nullptr;
}

// Takes no lock itself, although listeners and clients are removed under the owner's lock, so a
// call from another thread has to hold that lock. Clients still identifying themselves have
// another status and are left out.
std::vector<TCvtClientInfo> TDevSearchThread::IdentifiedClients() const
{
    std::vector<TCvtClientInfo> a;
    for (const auto& l : m_oListeners)
        for (const auto& [sKey, c] : l->m_oClients)
            if (c->m_nStatus == S_OK)
                a.push_back(TCvtClientInfo{sKey, c->m_sPortName, c->m_nCvtModel, c->m_nSn, c->m_nFwVersion,
                                           c->m_dtFwBuild, c->m_nMode, c->m_nAuthKey, c->m_sInfo});
    return a;
}

// Clears the flag while collecting, so one reconnection is reported by a single call.
QStringList TDevSearchThread::TakeReconnectedClients()
{
    QStringList a;
    for (const auto& l : m_oListeners)
        for (const auto& [sKey, c] : l->m_oClients)
            if (c->m_nStatus == S_OK && c->m_nFlags.Contains(TFlag::cspfReconnect)) {
                c->m_nFlags.Exclude(TFlag::cspfReconnect);
                a << c->m_sPortName;
            }
    return a;
}

// Mark and sweep: existing listeners are marked, those still wanted are unmarked, and what stays
// marked is removed. With listeners 1000 and 2000 and a wanted list of 2000 and 3000, 2000 is
// kept, 3000 is added and 1000 goes.
void TDevSearchThread::UpdateListenPorts()
{
    for (const auto& l : m_oListeners)
        l->m_nFlags.Include(TLFlag::clfMark);
    // The list is copied so that the lock is not held while listeners are looked up and created.
    std::vector<uint16_t> aPorts;
    {
        TCSLock oLock(FOwner->m_oCS);
        aPorts = FOwner->m_oListenPorts;
    }
    bool fNeedOpen = false;
    for (const uint16_t nPort : aPorts) {
        if (TCvtListener* pListener = FindListenerByPort(nPort)) {
            pListener->m_nFlags.Exclude(TLFlag::clfMark);
            if (!pListener->IsOpened())
                fNeedOpen = true;
            else
                pListener->UpdatePortForward();
            continue;
        }
        // A new listener carries no mark and so survives the sweep below. It is inserted before
        // the next port is looked at, so a port listed twice finds it and gets no second listener.
        auto o = std::make_unique<TCvtListener>(this, nPort);
        o->m_nFlags.Include(TLFlag::clfOpen);
        const auto it = std::lower_bound(m_oListeners.begin(), m_oListeners.end(), nPort,
                                         [](const auto& p, uint16_t n) { return p->m_nTcpPort < n; });
        {
            TCSLock oLock(FOwner->m_oCS);
            m_oListeners.insert(it, std::move(o));
        }
        fNeedOpen = true;
    }
    // A listener that still has to open restarts the period in which clients may connect;
    // ProcessClients ends it after m_nAllClientTimeout. With an empty port list there is nobody to
    // wait for, and the period ends at once.
    if (fNeedOpen) {
        SetFlag(TCvtSTFlag::cstfNeedOpenListeners, true);
        SetFlag(TCvtSTFlag::cstfClientInit, false);
        m_nClientInitTick = GetTickCount();
    } else {
        SetFlag(TCvtSTFlag::cstfNeedOpenListeners, false);
        if (aPorts.empty() && !HasFlag(TCvtSTFlag::cstfClientInit)) {
            SetFlag(TCvtSTFlag::cstfClientInit, true);
            UpdateUdpCvtInfos();
        }
    }
    bool fClientsGone = false;
    // Runs backwards so that erasing an entry does not shift the ones still to be visited.
    for (std::size_t i = m_oListeners.size(); i-- > 0;) {
        if (!m_oListeners[i]->m_nFlags.Contains(TLFlag::clfMark))
            continue;
        // Declared outside the locked block: the listener and its clients are destroyed at the end
        // of the pass, after the lock is left, and can still be read for the messages below.
        std::unique_ptr<TCvtListener> o;
        {
            TCSLock oLock(FOwner->m_oCS);
            o = std::move(m_oListeners[i]);
            m_oListeners.erase(m_oListeners.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (o->IsOpened())
            AddCvtLMsg(o->m_nTcpPort, false, S_OK, 0);
        fClientsGone = fClientsGone || !o->m_oClients.empty();
    }
    // The owner's client port records follow the clients that went with their listeners.
    if (fClientsGone)
        SendNotifications(TCvtSTN::cstnClient);
}

void TDevSearchThread::ProcessClients()
{
    const uint32_t nPeriod = m_rSettings.m_nOpenListenerPeriod;
    for (std::size_t i = m_oListeners.size(); i-- > 0;) {
        TCvtListener* l = m_oListeners[i].get();
        if (!l->IsOpened()) {
            // A listener that has not been tried yet is due at once, others after the period. The
            // flag then holds for the rest of the walk, so closed listeners on lower ports are
            // tried in the same pass; it is cleared at the end.
            if (l->m_nOpenTries == 0 || !WaitUntil(l->m_nOpenTick, nPeriod))
                SetFlag(TCvtSTFlag::cstfNeedOpenListeners, true);
            if (HasFlag(TCvtSTFlag::cstfNeedOpenListeners)) {
                if (!l->TryOpen())
                    LowerWait(nPeriod);
                AddCvtLMsg(l->m_nTcpPort, true, l->m_nStatus, l->m_nOpenTries);
            }
        }
        ServeClients(l, &TCvtListener::ProcessClient);
    }
    if (!HasFlag(TCvtSTFlag::cstfClientInit) && !WaitUntil(m_nClientInitTick, m_rSettings.m_nAllClientTimeout)) {
        SetFlag(TCvtSTFlag::cstfClientInit, true);
        UpdateUdpCvtInfos();
        // Client port records not seen by now are known to be absent.
        SendNotifications(TCvtSTN::cstnClient);
    }
    SetFlag(TCvtSTFlag::cstfNeedOpenListeners, false);
}

// Works on a copy of the keys and pointers because RemoveClient erases from the map being served.
// AServe returns false to have its client dropped; it must not remove other clients itself, or the
// copied pointers would dangle.
void TDevSearchThread::ServeClients(TCvtListener* AListener, bool (TCvtListener::*AServe)(TDevScanPort*))
{
    std::vector<std::pair<QString, TDevScanPort*>> aClients;
    for (const auto& [sKey, c] : AListener->m_oClients)
        aClients.emplace_back(sKey, c.get());
    for (auto it = aClients.rbegin(); it != aClients.rend(); ++it)
        if (!(AListener->*AServe)(it->second))
            RemoveClient(AListener, it->first);
}

void TDevSearchThread::RemoveClient(TCvtListener* AListener, const QString& AKey)
{
    // Holds the client past the locked block, so its connection is destroyed without the owner's
    // lock.
    std::unique_ptr<TDevScanPort> o;
    {
        TCSLock oLock(FOwner->m_oCS);
        const auto it = AListener->m_oClients.find(AKey);
        if (it == AListener->m_oClients.end())
            return;
        o = std::move(it->second);
        AListener->m_oClients.erase(it);
    }
    // A converter that had been identified before is gone from the owner's records too.
    if (o->m_sPortName.contains(QLatin1Char('@')))
        SendNotifications(TCvtSTN::cstnClient);
}

void TDevSearchThread::ProcessClientEvent()
{
    for (std::size_t i = m_oListeners.size(); i-- > 0;) {
        TCvtListener* l = m_oListeners[i].get();
        if (l->IsOpened()) {
            try {
                l->ProcessEvents();
            } catch (...) {
                // A listener that throws is closed, and the new tick makes ProcessClients count
                // the retry period from this failure. The other listeners are still served.
                l->Close();
                l->m_nOpenTick = GetTickCount();
                LowerWait(m_rSettings.m_nOpenListenerPeriod);
            }
        }
        // Clients keep their connections while their listener is closed.
        ServeClients(l, &TCvtListener::ProcessClientPortEvents);
    }
}

void TDevSearchThread::CloseListeners()
{
    // The swap empties the shared list under the lock; the closing itself then runs without
    // holding up other threads.
    std::vector<std::unique_ptr<TCvtListener>> a;
    {
        TCSLock oLock(FOwner->m_oCS);
        a.swap(m_oListeners);
    }
    for (auto& o : a)
        o->Close();
}

// A return without _StopOpenPortCmd leaves the command pending, and ProcessCmds tries it again
// later. That happens while the converter identifies itself again or its connection is lent out; a
// bad name or a missing converter ends the command with an error.
void TDevSearchThread::ProcessOpenClientCmd(TDevSearchCmd* ACmd)
{
    int32_t nSn = 0;
    uint16_t nTcpPort = 0;
    if (!ParseClientName(ACmd->m_sPortName, nSn, nTcpPort)) {
        _StopOpenPortCmd(ACmd, ZR_E_BADPORTNAME);
        return;
    }
    TCvtListener* pListener = FindListenerByPort(nTcpPort);
    TDevScanPort* pClient = pListener != nullptr ? pListener->FindClientBySn(nSn) : nullptr;
    if (pClient == nullptr) {
        // A converter known under this name that is identifying itself again is waited for.
        if (pListener != nullptr)
            for (const auto& [sKey, c] : pListener->m_oClients)
                if (c->m_nStatus == E_PENDING && c->m_nSn == nSn && c->m_sPortName.contains(QLatin1Char('@')))
                    return;
        _StopOpenPortCmd(ACmd, ZR_E_CVTNOTCONNECTED);
        return;
    }
    // Lent out to another converter thread: wait until it is given back.
    if (!pClient->m_oPort)
        return;
    if (!pClient->m_oPort->IsOpened()) {
        _StopOpenPortCmd(ACmd, ZR_E_CVTNOTCONNECTED);
        return;
    }
    {
        // Pending is tested again under the same lock as the move, so the connection does not go
        // to a command that has ended meanwhile. The move leaves the client's m_oPort empty, which
        // is what marks it as lent.
        TCSLock oLock(FOwner->m_oCS);
        if (!ACmd->Pending())
            return;
        ACmd->m_oPort = std::move(pClient->m_oPort);
    }
    // Has to come before the command is stopped: stopping signals the caller, who may then take
    // the port.
    ACmd->m_oPort->m_rIn.Clear();
    _StopOpenPortCmd(ACmd, S_OK);
}

// Gives a lent connection back to its client. If it is down, or the client is gone or has a new
// connection, the port simply stays in the command, and the caller of this method deals with it.
void TDevSearchThread::ReturnClientPort(TDevSearchCmd* ACmd)
{
    int32_t nSn = 0;
    uint16_t nTcpPort = 0;
    if (!ACmd->m_oPort || !ACmd->m_oPort->IsOpened() || ACmd->m_oPort->IsDown() ||
        !ParseClientName(ACmd->m_sPortName, nSn, nTcpPort))
        return;
    TDevScanPort* pClient = FindIdentifiedClient(nTcpPort, nSn);
    // A client that connected again meanwhile keeps its new connection.
    if (pClient == nullptr || (pClient->m_oPort && pClient->m_oPort->IsOpened()))
        return;
    // Takes the client's old, closed port out so that it is freed after the lock is left.
    std::unique_ptr<TDevPort> oOld;
    {
        TCSLock oLock(FOwner->m_oCS);
        oOld = std::move(pClient->m_oPort);
        pClient->m_oPort = std::move(ACmd->m_oPort);
    }
    oOld.reset();
    pClient->m_oPort->m_rIn.Clear();
    // Lending removed the port's events in _StopOpenPortCmd; attaching the listening event again
    // lets the client's traffic wake this thread.
    pClient->m_oPort->SetEvents(m_hListenEvent, nullptr, nullptr);
}

void TDevSearchThread::ProcessCloseClientCmd(TDevSearchCmd* ACmd)
{
    ReturnClientPort(ACmd);
    // A port taken back has left the command empty, so this closes just a connection that its
    // client did not take.
    if (ACmd->m_oPort && ACmd->m_oPort->IsOpened())
        ACmd->m_oPort->Close();
    StopCmd(ACmd, S_OK);
}
