// The connection page's device work switching the controller search of its converters: on after a
// converter connects, off while controller tabs are open (when the settings ask for it), the check that
// every first scan is over, the scan's progress, and rescanning a port.
#include "main_window/connection_page/uConnectPgDevWork.h"

#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgScan.h"
#include "main_window/uPageHost.h"
#include "model/uDbDocDevices.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uDocTabData.h"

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

bool TConnDevWork::GetScanStatus(TDocStatusInfo& VInfo) const
{
    for (const auto& pCvtH : m_oHs.Items()) {
        TDispCvt* pCvt = pCvtH->Cvt();
        int32_t nCurr = 0;
        int32_t nEnd = 0;
        if (!pCvt->CtrSearch() || !pCvt->GetCtrSearchState(nCurr, nEnd))
            continue;
        VInfo.pStatus = tr("Scanning of controllers");
        VInfo.nCurrent = nCurr;
        VInfo.nTotal = nEnd;
        return true;
    }
    return false;
}

void TConnDevWork::EnableCtrsScan(TCvtHandle* ACvtH, bool AEnable)
{
    const bool fOn = ACvtH != nullptr && ACvtH->CtrSearch();
    if (fOn == AEnable || ACvtH == nullptr)
        return;
    TDispCvt* pCvt = ACvtH->m_pCvt;
    if (AEnable) {
        pCvt->SetCtrSearch(true);
        pCvt->PostThreadMsg(TCvtThread::TThreadMsg::tmScanCtrs);
        DoCtrsUpdate();
    } else {
        pCvt->SetCtrSearch(false);
        if (TCvtPortInfo* pPortI = ScanSwitchPortOf(pCvt))
            g_pDbDoc->ResetCtrsPresent(pPortI);
    }
    StatusChanged();
}

void TConnDevWork::DoCheckScanFinish()
{
    m_fScanFinish = true;
    for (const auto& pCvtH : m_oHs.Items()) {
        TDispCvt* pCvt = pCvtH->Cvt();
        // A converter that failed to connect scans nothing: its scan is not waited for.
        if (!pCvt->ConnectInit() || (pCvt->Connected() && pCvt->CtrSearch() && !pCvt->ScanCtrsInit())) {
            m_fScanFinish = false;
            return;
        }
    }
    DoCtrsUpdate();
    if (m_rHost.AutoAppExit())
        DoAutoUploadLogEvents();
    PostCheckEnableScanCtrs();
}

bool TConnDevWork::DoCtrsUpdate()
{
    bool fChanged = false;
    TDocUpdateGuard oUpdate;
    // A merge may call back into the page; the list is walked by index.
    for (size_t i = 0; i < m_oHs.Items().size(); ++i) {
        TDispCvt* pCvt = m_oHs.Items()[i]->Cvt();
        if (pCvt->CtrSearch())
            fChanged = MergeCtrScan(*pCvt) || fChanged;
    }
    return fChanged;
}

void TConnDevWork::PostCheckEnableScanCtrs()
{
    QMetaObject::invokeMethod(&m_oPostCtx, [this] { PmCheckEnableScanCtrs(); }, Qt::QueuedConnection);
}

void TConnDevWork::PmCheckEnableScanCtrs()
{
    if (g_pAppSettings == nullptr || !g_pAppSettings->m_fNoCtrScanWhileOpen)
        return;
    bool fSwitched = false;
    for (const auto& pCvtH : m_oHs.Items()) {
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

void TConnDevWork::RescanCtrs(TCvtPortInfo* APort)
{
    g_pDbDoc->ResetCtrsPresent(APort);
    if (TConnCvtH* pCvtH = m_oHs.CvtByPort(APort->m_nPortType, APort->m_sPortName, false))
        pCvtH->Cvt()->PostThreadMsg(TCvtThread::TThreadMsg::tmScanCtrs);
}
