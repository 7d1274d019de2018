// The connection page's device work clearing the lists (handles let go before the records),
// refreshing presence and rescanning the held ports, and rebooting network converters.
#include "main_window/connection_page/uConnectPgDevWork.h"

#include "app/uApp.h"
#include "devices/uDevSAppCmd.h"
#include "devices/uDevSearch.h"
#include "model/uDbDocDevices.h"
#include "storage/uDbDoc.h"

// Empties the device lists, refreshes presence and sends reboot commands. Clearing releases the
// page's handles before the records they refer to go. Both refreshes combine the same two steps,
// merging results and rescanning, in opposite order, and do so under one update guard.
void TConnDevWork::ClearDevices()
{
    m_oHs.Clear();
    if (g_pDbDoc)
        g_pDbDoc->ClearDevices();
}

void TConnDevWork::ClearCtrs()
{
    for (const auto& pCvtH : m_oHs.Items())
        while (!pCvtH->m_oCtrs.empty())
            m_oHs.CloseCtr(pCvtH->m_oCtrs.back()->CtrId(), pCvtH.get());
    if (g_pDbDoc)
        g_pDbDoc->ClearCtrs();
}

bool TConnDevWork::RefreshDevices()
{
    if (g_pDbDoc == nullptr)
        return false;
    TDocUpdateGuard oUpdate;
    g_pDbDoc->ResetCvtsPresent(true);
    if (g_pDevSearch != nullptr)
        g_pDevSearch->Rescan(true, false);
    RescanHeldPorts();
    DoCtrsUpdate();
    return true;
}

bool TConnDevWork::RefreshCtrs()
{
    if (g_pDbDoc == nullptr)
        return false;
    TDocUpdateGuard oUpdate;
    DoCtrsUpdate();
    RescanHeldPorts();
    return true;
}

void TConnDevWork::RescanHeldPorts()
{
    for (size_t i = 0; i < m_oHs.Items().size(); ++i) {
        TDispCvt* pCvt = m_oHs.Items()[i]->Cvt();
        TCvtPortInfo* pPortI = nullptr;
        if (g_pDocDevices->m_oPortMap.TryGetPort(pCvt->PortType(), pCvt->PortName(), pPortI))
            g_pDbDoc->ResetCtrsPresent(pPortI);
        // The scan request is posted to the converter's thread, and also when the port was not
        // found in the document. Converters with their search switched off are not asked.
        if (pCvt->CtrSearch())
            pCvt->PostThreadMsg(TCvtThread::TThreadMsg::tmScanCtrs);
    }
}

// Expects converters with a current port, as the page's filter guarantees. The result says that a
// command was queued, not that a converter rebooted.
bool TConnDevWork::RebootCvts(const std::vector<TCvtInfo*>& ACvts)
{
    bool fStarted = false;
    for (TCvtInfo* pCvtI : ACvts) {
        auto* pCmd = new TDevSAppCmd;
        // Holds the command until the end of this pass, beyond its handover to AddCmd.
        TZAppCmdRef oRef(pCmd);
        pCmd->m_sInitiator = pCvtI->GetDisplayName();
        pCmd->m_sCmdName = tr("Rebooting converter");
        // The key is cut to its low 32 bits: 0x100000005 would be sent as 5.
        pCmd->StartRebootIP(pCvtI->CurrentPort()->m_sRemoteIP, uint32_t(pCvtI->m_nAuthKey & 0xFFFFFFFF));
        g_pApp->AddCmd(pCmd);
        fStarted = true;
    }
    return fStarted;
}
