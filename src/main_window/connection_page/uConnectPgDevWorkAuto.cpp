// The connection page's device work acting without the operator: converters, ports and controllers
// reconnected at start or kept connected while present, and the controllers named on the command
// line. Each automatic step acts once per change of the item's presence (the already-dealt-with state
// bits).
#include "main_window/connection_page/uConnectPgDevWork.h"

#include "app/uApp.h"
#include "app/uAppCmdLineInfo.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesPortNames.h"
#include "storage/uDbDoc.h"

namespace {

// Connects and disconnects devices without the operator, following their presence and their stored
// wishes. Two mechanisms run side by side: restoring reopens what was marked for reconnection,
// with its tab, if the settings allow it, while auto-connect holds or releases a handle without
// opening a tab. Each has its own state bit, set before acting, so repeated checks do nothing
// until the bit is cleared elsewhere. Command-line controllers are fed into the restoring path by
// setting their reconnection mark; command-line ports are opened directly.
bool PortAvailable(const TCvtPortInfo& APortI)
{
    return APortI.AlwaysPresent() || APortI.IsPresent();
}

bool CvtAvailable(const TCvtInfo& ACvtI)
{
    return ACvtI.AlwaysPresent() || ACvtI.IsPresent();
}

bool CtrAvailable(const TCtrInfo& ACtrI)
{
    return ACtrI.AlwaysPresent() || ACtrI.IsPresent();
}

} // namespace

void TConnDevWork::CheckCvtAutoConnect()
{
    if (g_pDocDevices == nullptr)
        return;
    const bool fRestore = g_pAppSettings->m_fCvtRestoreConnect;
    // Opening and closing change the document: the list is walked by index, and re-read each time.
    for (size_t i = g_pDocDevices->m_oCvts.size(); i-- > 0;) {
        // The list may have shrunk since the last pass. If it went from 5 entries to 2 while i was
        // 4, the passes for 3 and 2 are skipped and the walk resumes at 1.
        if (i >= g_pDocDevices->m_oCvts.size())
            continue;
        TCvtInfo* pCvtI = g_pDocDevices->m_oCvts[i].get();
        if (pCvtI->m_nModel == TCvtModel::CvtModelUndef)
            continue;
        // In this mode presence and the connection wishes are judged for each port; otherwise,
        // below, the converter's own flags decide and its current port is used.
        if (pCvtI->UseNormalMode()) {
            for (size_t j = 0; j < pCvtI->m_oPorts.size(); ++j) {
                TCvtPortInfo* pPortI = pCvtI->m_oPorts[j].get();
                if (pPortI->m_nPortType == TPortType::ptPortUndef)
                    continue;
                // Until presence has been determined once, "not present" would mean "not known
                // yet", and acting on it would use up the one-time bits too early.
                if (!pPortI->AlwaysPresent() && !pPortI->HasState(TPortInfoState::pisPresentInit))
                    continue;
                // Converters that are not network models are handled through their current port
                // alone; network models may have several ports connected.
                if (pPortI != pCvtI->CurrentPort() && !TCvtThread::IsNetCvtModel(pCvtI->m_nModel))
                    continue;
                const bool fAvailable = PortAvailable(*pPortI);
                if (!pPortI->Activated() && !pPortI->HasState(TPortInfoState::pisRestoreConnectOk) && fAvailable &&
                    pPortI->RestoreConnect() && fRestore) {
                    // Marked before the opening, so that a check triggered by the opening does not
                    // start a second one.
                    pPortI->SetState(TPortInfoState::pisRestoreConnectOk, true);
                    OpenCvtPort(pPortI, true, true, true);
                }
                if (pPortI->AutoConnect() && !pPortI->AutoConnectOk()) {
                    pPortI->SetAutoConnectOk(true);
                    // Looked up after the restoring step, so a port which that step has just
                    // opened counts as held and is not opened again.
                    const bool fHeld = m_oHs.CvtByPort(pPortI->m_nPortType, pPortI->m_sPortName, false) != nullptr;
                    if (fAvailable && !fHeld)
                        OpenCvtPort(pPortI, true, true, false);
                    else if (!fAvailable && fHeld)
                        m_oHs.CloseCvt(pPortI->m_nPortType, pPortI->m_sPortName);
                }
            }
            continue;
        }
        if (!pCvtI->AlwaysPresent() && !pCvtI->HasState(TCvtInfoState::cvisPresentInit))
            continue;
        const bool fAvailable = CvtAvailable(*pCvtI);
        TCvtPortInfo* pPortI = pCvtI->CurrentPort();
        if (!pCvtI->Activated() && !pCvtI->HasState(TCvtInfoState::cvisRestoreConnectOk) && fAvailable &&
            pCvtI->RestoreConnect() && fRestore) {
            pCvtI->SetState(TCvtInfoState::cvisRestoreConnectOk, true);
            // The restore bit is already set at this point, so a converter without a current port
            // uses up its attempt.
            if (pPortI)
                OpenCvtPort(pPortI, true, true, true);
        }
        if (pCvtI->AutoConnect() && !pCvtI->AutoConnectOk()) {
            pCvtI->SetAutoConnectOk(true);
            // Read again because the opening above may have changed which port is current.
            pPortI = pCvtI->CurrentPort();
            const bool fHeld = pPortI && m_oHs.CvtByPort(pPortI->m_nPortType, pPortI->m_sPortName, false) != nullptr;
            if (fAvailable && pPortI && !fHeld)
                OpenCvtPort(pPortI, true, true, false);
            else if (!fAvailable && fHeld)
                m_oHs.CloseCvt(pPortI->m_nPortType, pPortI->m_sPortName);
        }
    }
}

void TConnDevWork::CheckCtrAutoConnect()
{
    if (g_pDocDevices == nullptr)
        return;
    bool fTabOpened = false;
    {
        // The inner block ends the update guard before the event-log upload is started below.
        TDocUpdateGuard oUpdate;
        const bool fRestore = g_pAppSettings->m_fCtrRestoreConnect;
        // Tabs and handles opened below may change the page's list: walked by index.
        for (size_t i = 0; i < m_oHs.Items().size(); ++i) {
            TConnCvtH* pCvtH = m_oHs.Items()[i].get();
            TCvtPortInfo* pPortI = nullptr;
            // A handle whose port is not in the document has no controller list to walk.
            if (!g_pDocDevices->m_oPortMap.TryGetPort(pCvtH->Cvt()->PortType(), pCvtH->Cvt()->PortName(), pPortI))
                continue;
            for (size_t j = 0; j < pPortI->m_oCtrs.size(); ++j) {
                TCtrInfo* pCtrI = pPortI->m_oCtrs[j].get();
                if (!pCtrI->AlwaysPresent() && !pCtrI->HasState(TCtrIStateFlag::ctrisPresentInit))
                    continue;
                const bool fAvailable = CtrAvailable(*pCtrI);
                if (!pCtrI->Activated() && !pCtrI->HasState(TCtrIStateFlag::ctrisRestoreConnectOk) && fAvailable &&
                    pCtrI->RestoreConnect() && fRestore) {
                    pCtrI->SetState(TCtrIStateFlag::ctrisRestoreConnectOk, true);
                    // The tab is opened without being activated, so restoring several controllers
                    // does not keep switching the operator's view.
                    OpenCtr(pCtrI, true, false, true);
                    fTabOpened = true;
                }
                if (pCtrI->AutoConnectOk())
                    continue;
                // Set even for controllers without the auto-connect wish, because the step below
                // also releases handles that are no longer wanted.
                pCtrI->SetState(TCtrIStateFlag::ctrisAutoConnectOk, true);
                const bool fWanted = fAvailable && pCtrI->AutoConnect();
                int nIdx;
                const bool fHeld = pCvtH->SearchCtr(pCtrI->Id(), nIdx);
                // Wanted and not held opens a handle; held and not wanted closes it. A controller
                // that is present but has auto-connect off is therefore closed if it was held.
                if (fWanted && !fHeld)
                    m_oHs.OpenCtr(pCvtH, pCtrI);
                else if (!fWanted && fHeld)
                    m_oHs.CloseCtr(pCtrI->Id(), pCvtH);
            }
        }
    }
    // Started once after the whole walk, however many tabs were opened.
    if (fTabOpened)
        DoAutoUploadLogEvents();
}

// Opens nothing itself: it sets the reconnection mark, and CheckCtrAutoConnect opens the tab once
// the controller is available on a held port and the restore setting is on. Ids the document does
// not know are skipped.
void TConnDevWork::SetAutoCtrs(const std::vector<uint32_t>& ACtrIds)
{
    if (g_pDbDoc != nullptr) {
        TDocUpdateGuard oUpdate;
        for (uint32_t nId : ACtrIds)
            if (TCtrInfo* pCtrI = g_pDbDoc->GetCtrInfo(nId))
                pCtrI->SetRestoreConnectFlag(true);
    }
    if (m_rHost.AutoAppExit())
        DoAutoUploadLogEvents();
}

void TConnDevWork::OpenCommandLinePorts()
{
    const TAppCmdLineInfo* pInfo = g_pAppCmdLineInfo;
    // SetAutoCtrs starts the upload itself when the application is to exit on its own, so the
    // other branch covers the case without ids and the upload is requested once.
    if (pInfo && !pInfo->m_aAutoCtrIds.empty())
        SetAutoCtrs(pInfo->m_aAutoCtrIds);
    else if (m_rHost.AutoAppExit())
        DoAutoUploadLogEvents();
    if (pInfo == nullptr || g_pDbDoc == nullptr)
        return;
    if (!pInfo->m_sPort.isEmpty()) {
        const TPortType nType = GetPortTypeByName(pInfo->m_sPort);
        QString sName = pInfo->m_sPort;
        int64_t nKey = -1;
        bool fUsable = nType != TPortType::ptPortUndef;
        // A proxy name also carries a key; it is split into the plain port name and nKey, and the
        // port is dropped if that fails. Other types keep the name as given and the key -1.
        if (fUsable && nType == TPortType::ptProxy)
            fUsable = ExtractPortAuthKey(pInfo->m_sPort, sName, nKey);
        if (fUsable) {
            // A speed of 0 or below counts as not given, so 0 becomes 57600 while 19200 is kept.
            const int32_t nSpeed = pInfo->m_nSpeed > 0 ? pInfo->m_nSpeed : 57600;
            if (TCvtPortInfo* pPortI = g_pDbDoc->AddOrUpdateCvt(nType, sName, pInfo->m_nModel, nSpeed, false,
                                                                TCvtFwType::cvtfwUnknown, nKey, false))
                OpenCvtPort(pPortI, true, false, true);
        }
    }
    for (const QString& sPort : pInfo->m_aPorts) {
        if (sPort.isEmpty())
            continue;
        const TPortType nType = GetPortTypeByName(sPort);
        TCvtPortInfo* pPortI = nullptr;
        // Unlike m_sPort above, which is added to the document when needed, these ports are opened
        // only if the document already has them.
        if (nType != TPortType::ptPortUndef && g_pDocDevices->m_oPortMap.TryGetPort(nType, sPort, pPortI))
            OpenCvtPort(pPortI, true, false, true);
    }
}

