// The connection page rescanning the ports of the selected rows of the device tree.
#include "main_window/connection_page/ConnectPg.h"

#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgRows.h"
#include "model/uDbDocDevices.h"
#include "storage/uDbDoc.h"

bool TfmConnectPg::DevRescanCtrs()
{
    if (g_pDbDoc == nullptr)
        return false;
    // The mark works in reverse: every port gets it, and the ports to rescan are those that lose
    // it below.
    g_pDbDoc->AddAllPortStateFlag(TPortInfoState::pisMarked);
    bool fAny = false;
    for (int i : SelectedDevRows(m_oDevVD)) {
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(i);
        TCvtPortInfo* pPortI = nullptr;
        if (r.m_nType == TDvdItemType::DvdItemCvt)
            pPortI = r.Cvt()->CurrentPort();
        else if (r.m_nType == TDvdItemType::DvdItemPort)
            pPortI = r.Port();
        else if (r.m_nType == TDvdItemType::DvdItemCtr)
            pPortI = r.Ctr()->m_pPort;
        // Testing the mark makes a port count once however many rows lead to it. With a converter,
        // its current port and a controller on that port selected, the first row clears the mark
        // and the other two change nothing.
        if (pPortI && pPortI->m_nPortType != TPortType::ptPortUndef && pPortI->HasState(TPortInfoState::pisMarked)) {
            pPortI->SetState(TPortInfoState::pisMarked, false);
            fAny = true;
        }
    }
    if (!fAny)
        return false;
    // The guard spans the whole loop, so the settings update stays open across all the rescans
    // instead of closing after each port.
    TUpdateGuard<TAppSettings> oSettings(*g_pAppSettings);
    for (int i = 0; i < g_pDocDevices->m_oPortMap.Count(); ++i) {
        TCvtPortInfo* pPortI = g_pDocDevices->m_oPortMap[i];
        if (!pPortI->HasState(TPortInfoState::pisMarked))
            m_oDevWork.RescanCtrs(pPortI);
    }
    return true;
}

bool TfmConnectPg::GetStatusInfo(TDocStatusInfo& VInfo)
{
    return m_oDevWork.GetScanStatus(VInfo);
}
