// The connection page switching the controller search of its converters: on after a converter
// connects, off while controller tabs are open (when the settings ask for it), the check that every
// first scan is over, the scan's progress in the status bar, and rescanning the selected ports.
#include "main_window/connection_page/ConnectPg.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgRows.h"
#include "main_window/connection_page/uConnectPgScan.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocDevices.h"

#include <QMetaObject>

namespace {

TCvtPortInfo* ScanSwitchPortOf(const TCvtThread* ACvt)
{
    TCvtPortInfo* pPortI = nullptr;
    if (g_pDocDevices != nullptr)
        g_pDocDevices->m_oPortMap.TryGetPort(ACvt->PortType(), ACvt->PortName(), pPortI);
    return pPortI;
}

} // namespace

bool TfmConnectPg::GetStatusInfo(TDocStatusInfo& VInfo)
{
    for (const auto& pCvtH : m_oDevHs.Items()) {
        TDispCvt* pCvt = pCvtH->Cvt();
        int32_t nCurr = 0;
        int32_t nEnd = 0;
        if (!pCvt->CtrSearch() || !pCvt->GetCtrSearchState(nCurr, nEnd))
            continue;
        VInfo.pStatus = tr("Scanning of controlers");
        VInfo.nCurrent = nCurr;
        VInfo.nTotal = nEnd;
        return true;
    }
    return false;
}

void TfmConnectPg::EnableCtrsScan(TCvtHandle* ACvtH, bool AEnable)
{
    const bool fOn = ACvtH != nullptr && ACvtH->m_pCvt->CtrSearch();
    if (fOn == AEnable || ACvtH == nullptr)
        return;
    TDispCvt* pCvt = ACvtH->m_pCvt;
    if (AEnable) {
        pCvt->SetCtrSearch(true);
        pCvt->PostThreadMsg(TCvtThread::TThreadMsg::tmScanCtrs);
        DoCtrsUpdate(true);
    } else {
        pCvt->SetCtrSearch(false);
        if (TCvtPortInfo* pPortI = ScanSwitchPortOf(pCvt))
            g_pDbDoc->ResetCtrsPresent(pPortI);
    }
    StatusChanged();
}

void TfmConnectPg::DoCheckScanFinish()
{
    m_fScanFinish = true;
    for (const auto& pCvtH : m_oDevHs.Items()) {
        TDispCvt* pCvt = pCvtH->Cvt();
        // A converter that failed to connect scans nothing: its scan is not waited for.
        if (!pCvt->ConnectInit() || (pCvt->Connected() && pCvt->CtrSearch() && !pCvt->ScanCtrsInit())) {
            m_fScanFinish = false;
            return;
        }
    }
    DoCtrsUpdate(true);
    if (Host().AutoAppExit())
        DoAutoUploadLogEvents();
    PostCheckEnableScanCtrs();
}

bool TfmConnectPg::DoCtrsUpdate(bool)
{
    bool fChanged = false;
    TDocUpdateGuard oUpdate;
    // A merge may call back into the page; the list is walked by index.
    for (size_t i = 0; i < m_oDevHs.Items().size(); ++i) {
        TDispCvt* pCvt = m_oDevHs.Items()[i]->Cvt();
        if (pCvt->CtrSearch())
            fChanged = MergeCtrScan(*pCvt) || fChanged;
    }
    return fChanged;
}

void TfmConnectPg::PostCheckEnableScanCtrs()
{
    QMetaObject::invokeMethod(this, [this] { PmCheckEnableScanCtrs(); }, Qt::QueuedConnection);
}

void TfmConnectPg::PmCheckEnableScanCtrs()
{
    if (g_pAppSettings == nullptr || !g_pAppSettings->m_fNoCtrScanWhileOpen)
        return;
    bool fSwitched = false;
    for (const auto& pCvtH : m_oDevHs.Items()) {
        TDispCvt* pCvt = pCvtH->Cvt();
        const bool fWanted = pCvt->AttachCtrCount() == 0;
        if (pCvt->CtrSearch() != fWanted) {
            pCvt->SetCtrSearch(fWanted);
            fSwitched = true;
        }
    }
    if (fSwitched)
        StatusChanged();
}

bool TfmConnectPg::DevRescanCtrs()
{
    if (g_pDbDoc == nullptr)
        return false;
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
        if (pPortI && pPortI->m_nPortType != TPortType::ptPortUndef && pPortI->HasState(TPortInfoState::pisMarked)) {
            pPortI->SetState(TPortInfoState::pisMarked, false);
            fAny = true;
        }
    }
    if (!fAny)
        return false;
    TUpdateGuard<TAppSettings> oSettings(*g_pAppSettings);
    for (int i = 0; i < g_pDocDevices->m_oPortMap.Count(); ++i) {
        TCvtPortInfo* pPortI = g_pDocDevices->m_oPortMap[i];
        if (!pPortI->HasState(TPortInfoState::pisMarked))
            RescanCtrs(pPortI);
    }
    return true;
}

void TfmConnectPg::RescanCtrs(TCvtPortInfo* APort)
{
    g_pDbDoc->ResetCtrsPresent(APort);
    if (TCvtH* pCvtH = m_oDevHs.CvtByPort(APort->m_nPortType, APort->m_sPortName, false))
        pCvtH->Cvt()->PostThreadMsg(TCvtThread::TThreadMsg::tmScanCtrs);
}
