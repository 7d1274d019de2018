// The connection page's automatic event-log upload (the automatic-exit mode): every controller marked
// for reconnection is opened in turn, its page reads its log, and when none is left the main window is
// told to exit; and the new events of controllers the page holds, appended to their event logs.
#include "main_window/connection_page/ConnectPg.h"

#include "devices/uCtrTypes.h"
#include "main_window/uDevPageLinks.h"
#include "model/uDbTypesCtrEvLog.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocDevices.h"

#include <QLabel>
#include <QVBoxLayout>

#include <span>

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

void TfmConnectPg::CreateCtrsStatusLabel(QVBoxLayout* ALayout)
{
    m_pLabCtrsStatus = new QLabel(this);
    m_pLabCtrsStatus->setObjectName(QStringLiteral("labCtrsStatus"));
    m_pLabCtrsStatus->setTextFormat(Qt::RichText);
    m_pLabCtrsStatus->setContentsMargins(4, 2, 4, 2);
    m_pLabCtrsStatus->hide();
    connect(m_pLabCtrsStatus, &QLabel::linkActivated, this, [this](const QString& ALink) {
        if (ALink == QStringLiteral("break"))
            BreakCtrAutoConnect();
    });
    ALayout->insertWidget(1, m_pLabCtrsStatus);
}

void TfmConnectPg::DoAutoUploadLogEvents()
{
    IPageHost& rHost = Host();
    if (!rHost.AutoAppExit() || g_pDbDoc == nullptr)
        return;
    int32_t nCount = 0, nTotal = 0, nProc = 0, nErrors = 0;
    const int32_t nQueue = 0;
    bool fAllDone = true;
    for (TCvtPortInfo* pPortI : UploadPorts()) {
        TCvtH* pCvtH = nullptr;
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
                pCvtH = m_oDevHs.CvtByPort(nType, sName, false);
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
    if (nCount != m_nAUELCount || nTotal != m_nAUELTotal || nProc != m_nAUELProc || nQueue != m_nAUELQueue ||
        nErrors != m_nAUELErrors) {
        m_nAUELCount = nCount;
        m_nAUELTotal = nTotal;
        m_nAUELProc = nProc;
        m_nAUELQueue = nQueue;
        m_nAUELErrors = nErrors;
        UpdateCtrsStatusLabel();
    }
    if (fAllDone) {
        rHost.SetAutoAppExit(false);
        rHost.PostAutoExit();
        UpdateCtrsStatusLabel();
    }
}

void TfmConnectPg::UpdateCtrsStatusLabel()
{
    if (m_pLabCtrsStatus == nullptr)
        return;
    if (!Host().AutoAppExit()) {
        m_pLabCtrsStatus->hide();
        return;
    }
    m_pLabCtrsStatus->setText(
        tr("Auto unloading event log... %1/%2 (%3 in progress, %4 in queue, %5 errors). <a href=\"break\">Cancel</a>")
            .arg(m_nAUELCount)
            .arg(m_nAUELTotal)
            .arg(m_nAUELProc)
            .arg(m_nAUELQueue)
            .arg(m_nAUELErrors));
    m_pLabCtrsStatus->show();
}

void TfmConnectPg::BreakCtrAutoConnect()
{
    Host().SetAutoAppExit(false);
    UpdateCtrsStatusLabel();
}

TEvLogAppendRange EvLogAppendRange(int32_t APos, int32_t ARead, int32_t ARingLen)
{
    TEvLogAppendRange r;
    r.nNewPos = ARead;
    // No ring yet, or a position or read index outside it: nothing to append, the log restarts at the
    // read index.
    if (ARingLen <= 0 || ARead < 0 || ARead >= ARingLen || (APos != -1 && (APos < 0 || APos >= ARingLen)))
        return r;
    r.nFrom = APos == -1 ? ARead : APos;
    r.nCount = APos == -1 ? ARingLen : TCtrEventRange::Distance(int16_t(APos), int16_t(ARead), int16_t(ARingLen));
    return r;
}

void TfmConnectPg::CheckEventLogNew(TCtrHandle* ACtrH)
{
    TCtrInfo* pCtrI = g_pDbDoc ? g_pDbDoc->GetCtrInfo(ACtrH->m_pCtr->CtrId()) : nullptr;
    if (pCtrI == nullptr || !pCtrI->EventLog())
        return;
    TDispCtr* pCtr = ACtrH->m_pCtr;
    TDocUpdateGuard oUpdate;
    TCSLock oLock(ACtrH->m_pCvt->m_oCS);
    if (pCtr->m_nEvReadIdx < 0)
        return;
    const TEvLogAppendRange r =
        EvLogAppendRange(pCtrI->m_nEvLogIdx, pCtr->m_nEvReadIdx, int32_t(pCtr->m_aEvents.size()));
    if (r.nCount > 0)
        pCtrI->AddEvLogs(std::span<const TCtrEvent>(pCtr->m_aEvents), r.nFrom, r.nCount);
    pCtrI->SetEvLogIdx(r.nNewPos);
}
