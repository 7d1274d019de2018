// The device search's network ports in the document: the server ports whose hosts the thread
// resolves, and the converter and port records that the UDP answers and the identified clients of
// the listening ports stand for, marked present or absent.

#include "devices/uDevSearch.h"

#include "foundation/uFormat.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"

#include <algorithm>
#include <tuple>

namespace {

using TSTMsg = TDevSearchThread::TCvtSTMsg;
using TUFlag = TUdpCvtInfo::TUdpCvtInfoFlag;
using TSTFlag = TDevSearchThread::TCvtSTFlag;

// Returns a snapshot of pointers, so the caller's loop does not depend on the map's indexes. The
// comparison relies on the order of the TPortType values: from ptServer on, it must take in
// ptClient too, as UpdateNetPorts handles both.
std::vector<TCvtPortInfo*> PortRecords(const TCvtPortToInfoMap& AMap, TPortType AFrom)
{
    std::vector<TCvtPortInfo*> a;
    for (int i = 0; i < AMap.Count(); ++i)
        if (AMap[i]->m_nPortType >= AFrom)
            a.push_back(AMap[i]);
    return a;
}

} // namespace

// Builds the list from the document first and takes the lock only to hand it over.
void TDevSearch::RequestIpInfos()
{
    std::vector<TCvtIpInfo> aInfos;
    const TCvtPortToInfoMap& oMap = Doc().Devs().m_oPortMap;
    for (int i = 0; i < oMap.Count(); ++i)
        if (oMap[i]->m_nPortType == TPortType::ptServer)
            aInfos.push_back(TCvtIpInfo{oMap[i]->m_sPortName, oMap[i]->GetAlwaysPresent(), QString(), false, E_PENDING});
    {
        TCSLock oLock(m_oCS);
        if (!m_oTr)
            return;
        // Replaces a request the thread has not picked up yet. The flag tells a new empty list
        // from no request at all.
        m_oTr->m_oIpInfsReq = std::move(aInfos);
        m_oTr->m_fIpInfsNew = true;
    }
    // Also an empty list: the hosts asked directly are then forgotten.
    PostThreadMsg({TSTMsg::cstmIpInfo});
}

void TDevSearch::ApplyIpInfos()
{
    std::vector<TCvtIpInfo> aInfos;
    {
        TCSLock oLock(m_oCS);
        if (!m_oTr)
            return;
        // The swap leaves the thread's list empty, so each result is applied once and the lock is
        // held only briefly.
        aInfos.swap(m_oTr->m_oIpInfs);
    }
    TDbDoc& oDoc = Doc();
    TUpdateGuard<TDbDoc> oUpd(oDoc);
    // A host that failed to resolve leaves the stored address as it is, and a port that has left
    // the document since the request is skipped.
    for (auto it = aInfos.rbegin(); it != aInfos.rend(); ++it)
        if (it->m_nStatus == S_OK)
            if (TCvtPortInfo* p = oDoc.GetPortInfo(TPortType::ptServer, it->m_sPortName))
                p->SetRemoteIP(it->m_sIP);
}

// Marks all network ports, clears the mark on those the thread has seen, and treats what is still
// marked as absent. With AInit the states are set but no insert or remove events are sent.
void TDevSearch::UpdateNetPorts(bool AInit)
{
    TDbDoc& oDoc = Doc();
    TDbDocDevices& oDevs = oDoc.Devs();
    TUpdateGuard<TDbDoc> oUpd(oDoc);
    for (TCvtPortInfo* p : PortRecords(oDevs.m_oPortMap, TPortType::ptServer))
        p->SetState(TPortInfoState::pisMarked, true);

    bool fClientsInit = false;
    bool fUdpInit = false;
    std::vector<std::pair<QString, TUdpCvtInfo>> aAnswers;
    std::vector<TCvtClientInfo> aClients;
    // With the search off or without a thread, the lists stay empty and both flags false, so every
    // network port ends up not present.
    if (m_fEnabled && NetSearched()) {
        TCSLock oLock(m_oCS);
        if (m_oTr) {
            fClientsInit = m_oTr->m_nFlags.Contains(TSTFlag::cstfClientInit);
            fUdpInit = m_oTr->m_nFlags.Contains(TSTFlag::cstfUdpInfoInit);
            aAnswers.assign(m_oTr->m_oUdpInfos.begin(), m_oTr->m_oUdpInfos.end());
            aClients = m_oTr->IdentifiedClients();
        }
    }

    // Takes the port record of the type and name (creating it) for the converter, as seen.
    auto SeePort = [&](TPortType AType, const QString& AName, TCvtInfo* ACvt, const QString& AAddr) {
        // Clearing pisMarked is what saves the port from being set absent in the last loop.
        TCvtPortInfo* pPort = nullptr;
        if (!oDevs.m_oPortMap.TryGetPort(AType, AName, pPort))
            pPort = oDevs.NewPortInfo(AType, AName, -1, false, false, false, -1, ACvt);
        pPort->SetCvt(ACvt);
        pPort->SetState(TPortInfoState::pisMarked, false);
        pPort->SetRemoteIP(AAddr);
        return pPort;
    };

    for (auto it = aAnswers.rbegin(); it != aAnswers.rend(); ++it) {
        const TUdpCvtInfo& r = it->second;
        // The key starts with the address, ended by '_': "a.b.c.d_x" gives "a.b.c.d".
        const QString sAddr = it->first.left(it->first.indexOf(QLatin1Char('_')));
        TCvtInfo* pCvt = oDevs.GetCvtInfo(r.m_nModel, r.m_nSn);
        // An answer carries little about the converter, so an existing record gets only its
        // firmware version and lock state renewed.
        if (pCvt != nullptr)
            pCvt->SetFwVersionAndLockState(r.m_nFwVersion, static_cast<int8_t>(r.m_nLock));
        else
            pCvt = oDevs.NewCvtInfo(r.m_nModel, r.m_nSn, QString(), QString(), false, false, false,
                                    TCvtFwType::cvtfwUnknown, -1, static_cast<int8_t>(r.m_nLock), r.m_nFwVersion, 0,
                                    TCvtMode::CvtModeUndef,
                                    TCvtScanDevices{TCvtScanDevice::csdNetController, TCvtScanDevice::csdELock},
                                    TCtrScanMethod::ctrsmFast);
        // The converter is recorded, but no port is: it is not settled whether its ports would be
        // client or server ones.
        if (r.m_nFlags.Contains(TUFlag::ucifMaybeClient))
            continue;
        for (std::size_t i = 0; i < r.m_aLPorts.size(); ++i) {
            const uint16_t nPort = r.m_aLPorts[i];
            // Empty entries are skipped rather than removed, because index i must also match
            // m_sLConns[i] below.
            if (nPort == 0)
                continue;
            // For port 9000, serial number 1234 gives the client port "1234@9000", and address
            // a.b.c.d the server port "a.b.c.d:9000".
            TCvtPortInfo* pPort =
                r.m_nFlags.Contains(TUFlag::ucifClient)
                    ? SeePort(TPortType::ptClient, Format(QStringLiteral("%d@%d"), {r.m_nSn, int32_t(nPort)}), pCvt,
                              sAddr)
                    : SeePort(TPortType::ptServer, Format(QStringLiteral("%s:%d"), {sAddr, int32_t(nPort)}), pCvt,
                              sAddr);
            pPort->SetBusy(r.m_sLConns[i]);
        }
    }

    for (const TCvtClientInfo& c : aClients) {
        TCvtPortInfo* pPort = nullptr;
        // TakeCvtInfo is given the port's existing record, if there is one, so the lookup has to
        // come first.
        oDevs.m_oPortMap.TryGetPort(TPortType::ptClient, c.m_sPortName, pPort);
        bool fCreated = false;
        TCvtInfo* pCvt = TakeCvtInfo(pPort, c.m_nCvtModel, c.m_nSn, -1, c.m_nFwVersion, c.m_dtFwBuild, c.m_nMode,
                                     &fCreated);
        if (!fCreated)
            pCvt->SetDeviceInfo(c.m_nFwVersion, c.m_dtFwBuild, c.m_nAuthKey, c.m_nMode, c.m_sInfo);
        // If a UDP answer already named this port, the same record is found again and no second
        // one is made.
        SeePort(TPortType::ptClient, c.m_sPortName, pCvt, c.m_sKey);
    }

    // The events go out after the walk: a handler may change the document's port list.
    std::vector<std::tuple<bool, TPortType, QString>> aEvents;
    // Collected anew, since the loops above may have added records that the first snapshot lacks.
    for (TCvtPortInfo* p : PortRecords(oDevs.m_oPortMap, TPortType::ptServer)) {
        if (p->HasState(TPortInfoState::pisMarked)) {
            p->SetState(TPortInfoState::pisMarked, false);
            // Read before SetPresentFlag changes it: a remove event goes out only for a port that
            // was present until now.
            const bool fWasPresent = p->HasState(TPortInfoState::pisPresent);
            p->SetPresentFlag(p->m_nPortType == TPortType::ptClient ? fClientsInit : fUdpInit, false, true);
            if (!AInit && fWasPresent)
                aEvents.emplace_back(false, p->m_nPortType, p->m_sPortName);
        } else if (p->SetPresentFlag(true, true, true) && !AInit) {
            // SetPresentFlag comes first in the condition, so the port is set present even when
            // AInit suppresses the event.
            aEvents.emplace_back(true, p->m_nPortType, p->m_sPortName);
        }
    }
    for (const auto& [fInsert, nType, sName] : aEvents)
        if (fInsert)
            DoPortInsert(nType, sName, false);
        else
            DoPortRemove(nType, sName, false);
}

void TDevSearch::ProcessReconnectedClients()
{
    // The names are taken under the lock and the handlers run after its release, so they do not
    // keep the search thread waiting.
    QStringList aNames;
    {
        TCSLock oLock(m_oCS);
        if (m_oTr)
            aNames = m_oTr->TakeReconnectedClients();
    }
    for (const QString& sName : aNames)
        DoPortReady(TPortType::ptClient, sName, false);
}
