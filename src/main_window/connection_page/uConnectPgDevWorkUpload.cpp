// The connection page's device work uploading event logs automatically (the automatic-exit mode):
// every controller marked for reconnection is opened in turn, its page reads its log, and when none is
// left the main window is told to exit; and the new events of controllers the page holds, appended to
// their event logs.
#include "main_window/connection_page/uConnectPgDevWork.h"

#include "controller_work/uCtrEvLogFeed.h"
#include "main_window/uDevPageLinks.h"
#include "main_window/uPageHost.h"
#include "model/uDbDocDevices.h"
#include "storage/uDbDoc.h"

namespace {

// A port the upload leaves out: its presence is known, it is absent, and it is not always present.
bool UploadPortRuledOut(const TCvtPortInfo& APortI)
{
    return APortI.HasState(TPortInfoState::pisPresentInit) && !APortI.HasState(TPortInfoState::pisPresent) &&
           !APortI.AlwaysPresent();
}

// The ports whose controllers an automatic run takes, in the document's order.
std::vector<TCvtPortInfo*> UploadPorts()
{
    std::vector<TCvtPortInfo*> a;
    if (g_pDocDevices == nullptr)
        return a;
    for (const auto& pCvtI : g_pDocDevices->m_oCvts) {
        if (pCvtI->UseNormalMode()) {
            for (const auto& pPortI : pCvtI->m_oPorts)
                if (pPortI->RestoreConnect())
                    a.push_back(pPortI.get());
        } else if (pCvtI->RestoreConnect() && pCvtI->CurrentPort()) {
            a.push_back(pCvtI->CurrentPort());
        }
    }
    return a;
}

} // namespace

void TConnDevWork::DoAutoUploadLogEvents()
{
    IPageHost& rHost = m_rHost;
    if (!rHost.AutoAppExit() || g_pDbDoc == nullptr)
        return;
    int32_t nCount = 0, nTotal = 0, nProc = 0, nErrors = 0;
    const int32_t nQueue = 0;
    bool fAllDone = true;
    for (TCvtPortInfo* pPortI : UploadPorts()) {
        TConnCvtH* pCvtH = nullptr;
        const TPortType nType = pPortI->m_nPortType;
        const QString sName = pPortI->m_sPortName;
        // Opening a port or a tab may change the port's list: walked by index.
        for (size_t j = 0; j < pPortI->m_oCtrs.size(); ++j) {
            TCtrInfo* pCtrI = pPortI->m_oCtrs[j].get();
            if (!pCtrI->RestoreConnect())
                continue;
            ++nTotal;
            if (pCtrI->HasState(TCtrIStateFlag::ctrisUploadDone)) {
                ++nCount;
                continue;
            }
            if (UploadPortRuledOut(*pPortI)) {
                pCtrI->SetState(TCtrIStateFlag::ctrisUploadDone, true);
                ++nErrors;
                continue;
            }
            ++nProc;
            if (pCvtH == nullptr) {
                pCvtH = OpenCvtPort(pPortI, true, true, true);
                // The open may have ended the pass through a nested one, or left the port.
                if (!rHost.AutoAppExit())
                    return;
                pCvtH = m_oHs.CvtByPort(nType, sName, false);
                if (pCvtH == nullptr) {
                    pCtrI->SetState(TCtrIStateFlag::ctrisUploadDone, true);
                    ++nErrors;
                    --nProc;
                    continue;
                }
            }
            TDispCvt* pCvt = pCvtH->Cvt();
            if (!pCvt->ConnectInit()) {
                fAllDone = false;
                continue;
            }
            if (!pCvt->Connected()) {
                pCtrI->SetState(TCtrIStateFlag::ctrisUploadDone, true);
                ++nErrors;
                --nProc;
                continue;
            }
            if (const int nTab = rHost.FindCtrTab(pCtrI); nTab >= 0) {
                const auto* pLink = dynamic_cast<const ICtrPageLink*>(rHost.TabData(nTab)->GetView());
                const HRESULT hr = pLink ? pLink->AutoProcessRes() : E_FAIL;
                if (hr == ICtrPageLink::kAutoProcessRunning) {
                    fAllDone = false;
                } else {
                    --nProc;
                    ++nCount;
                    if (hr < 0)
                        ++nErrors;
                    pCtrI->SetState(TCtrIStateFlag::ctrisUploadDone, true);
                    rHost.CloseTab(nTab, false, true, true);
                }
                continue;
            }
            if (pCtrI->IsPresent()) {
                pCtrI->SetState(TCtrIStateFlag::ctrisAutoConnectOk, true);
                OpenCtr(pCtrI, true, false, true);
                fAllDone = false;
                continue;
            }
            if (pCvt->CtrSearch() && !pCvt->ScanCtrsInit()) {
                fAllDone = false;
                continue;
            }
            pCtrI->SetState(TCtrIStateFlag::ctrisUploadDone, true);
            ++nErrors;
            --nProc;
        }
    }
    if (!rHost.AutoAppExit())
        return;
    if (const TUploadCounts oNow{nCount, nTotal, nProc, nQueue, nErrors}; !(oNow == m_oUpload)) {
        m_oUpload = oNow;
        UploadChanged();
    }
    if (fAllDone) {
        rHost.SetAutoAppExit(false);
        rHost.PostAutoExit();
        UploadChanged();
    }
}

void TConnDevWork::BreakCtrAutoConnect()
{
    m_rHost.SetAutoAppExit(false);
    UploadChanged();
}

void TConnDevWork::CheckEventLogNew(TCtrHandle* ACtrH)
{
    if (TCtrInfo* pCtrI = g_pDbDoc ? g_pDbDoc->GetCtrInfo(ACtrH->m_pCtr->CtrId()) : nullptr)
        ::CheckEventLogNew(ACtrH, *pCtrI);
}
