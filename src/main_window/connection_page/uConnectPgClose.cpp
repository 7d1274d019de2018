// The connection page closing devices: a port with the converter and controller tabs that use it,
// converters, controller tabs, and the selected rows of either table.
#include "main_window/connection_page/ConnectPg.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgRows.h"
#include "main_window/uDevPageLinks.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocDevices.h"

namespace {

// Whether the page's handle and another handle drive the same converter thread.
bool SameCvtThread(const TCvtHandle* AH, const TCvtHandle* AOther)
{
    return AH != nullptr && AOther != nullptr && AH->m_pCvt == AOther->m_pCvt;
}

} // namespace

bool TfmConnectPg::CloseCvt(TCvtInfo* ACvtI, bool AForce)
{
    TCvtPortInfo* pPortI = ACvtI->CurrentPort();
    if (pPortI == nullptr)
        return true;
    TCvtH* pCvtH = m_oDevHs.CvtByPort(pPortI->m_nPortType, pPortI->m_sPortName, false);
    return pCvtH == nullptr || ClosePort(pPortI, pCvtH, AForce, false);
}

bool TfmConnectPg::ClosePort(TCvtPortInfo* APortI, bool AForce, bool AAuto)
{
    TCvtH* pCvtH = m_oDevHs.CvtByPort(APortI->m_nPortType, APortI->m_sPortName, false);
    return pCvtH == nullptr || ClosePort(APortI, pCvtH, AForce, AAuto);
}

bool TfmConnectPg::ClosePort(TCvtPortInfo* APortI, TCvtH* ACvtH, bool AForce, bool AAuto)
{
    // The port is known by type and name from here on: closing tabs may change the document.
    const TPortType nType = ACvtH->Cvt()->PortType();
    const QString sName = ACvtH->Cvt()->PortName();
    IPageHost& rHost = Host();
    for (int i = rHost.TabCount() - 1; i >= 0; --i) {
        TDocTabData* pTab = rHost.TabData(i);
        if (pTab == nullptr)
            continue;
        TCvtH* pCvtH = m_oDevHs.CvtByPort(nType, sName, false);
        const TCvtHandle* pOwn = pCvtH ? pCvtH->m_oCvtH : nullptr;
        if (auto* pCvtLink = pTab->m_nType == TDocTabType::DocTabConverter
                                 ? dynamic_cast<ICvtPageLink*>(pTab->GetView())
                                 : nullptr) {
            const TCvtInfo* pCvtI = pCvtLink->LinkCvtInfo();
            if ((pCvtI && pCvtI->CurrentPort() == APortI) || SameCvtThread(pOwn, pCvtLink->LinkCvtHandle())) {
                if (g_pAppSettings->m_fAutoCloseCvtPage)
                    rHost.CloseTab(i, false, true, false);
                else
                    pCvtLink->DoCvtDisconnect();
            }
        } else if (auto* pCtrLink = pTab->m_nType == TDocTabType::DocTabController
                                        ? dynamic_cast<ICtrPageLink*>(pTab->GetView())
                                        : nullptr) {
            const TCtrInfo* pCtrI = pCtrLink->LinkCtrInfo();
            if ((pCtrI && pCtrI->m_pPort == APortI) || SameCvtThread(pOwn, pCtrLink->LinkCvtHandle())) {
                if (g_pAppSettings->m_fCvtCloseCtrDocs) {
                    if (!rHost.CloseTab(i, !AForce, true, true))
                        return false;
                } else {
                    pCtrLink->DoCtrDisconnect();
                }
            }
        }
    }
    if (TCvtH* pCvtH = m_oDevHs.CvtByPort(nType, sName, false))
        EnableCtrsScan(pCvtH->m_oCvtH, false);
    m_oDevHs.CloseCvt(nType, sName);
    QString sSource = sName;
    if (g_pDbDoc != nullptr) {
        TDocUpdateGuard oUpdate;
        TCvtPortInfo* pPortI = nullptr;
        if (g_pDocDevices->m_oPortMap.TryGetPort(nType, sName, pPortI)) {
            pPortI->SetActivateFlag(false, true);
            TCvtInfo* pCvtI = pPortI->m_pCvtInfo;
            if (!AAuto) {
                pPortI->SetRestoreConnectFlag(false);
                if (pCvtI && !pCvtI->Activated())
                    pCvtI->SetRestoreConnectFlag(false);
            }
            if (pCvtI)
                sSource = pCvtI->GetDisplayName();
        }
    }
    if (m_oDevHs.Empty() && rHost.AutoAppExit())
        DoAutoUploadLogEvents();
    if (g_pApp)
        g_pApp->AddAppMsg(TLogMsgType::lmInfo, sSource, tr("Converter port \"%1\" is closed.").arg(sName));
    StatusChanged();
    return true;
}

bool TfmConnectPg::CloseCtr(TCtrInfo* ACtrI, bool AForce)
{
    const int nIdx = Host().FindCtrTab(ACtrI);
    return nIdx < 0 || Host().CloseTab(nIdx, !AForce, true, false);
}

bool TfmConnectPg::CloseAllItems(bool AForce)
{
    if (g_pDocDevices == nullptr)
        return true;
    // The objects first: closing may rebuild the lists.
    std::vector<TCvtInfo*> aCvts;
    for (const auto& pCvtI : g_pDocDevices->m_oCvts)
        aCvts.push_back(pCvtI.get());
    for (TCvtInfo* pCvtI : aCvts)
        if (!CloseCvt(pCvtI, AForce))
            return false;
    return true;
}

bool TfmConnectPg::CloseItems(bool AForce)
{
    return m_nCurrTableId == TTableId::tiDevs ? DevCloseItems(AForce) : CtrCloseItems(AForce);
}

bool TfmConnectPg::DevCloseItems(bool AForce)
{
    SetIdleIfCurrent(TTableId::tiDevs);
    // The objects first: closing may rebuild the rows.
    std::vector<std::pair<TDvdItemType, void*>> aItems;
    for (int i : SelectedDevRows(m_oDevVD))
        aItems.emplace_back(m_oDevVD.GetRec(i).m_nType, m_oDevVD.GetRec(i).m_pInfo);
    for (const auto& [nType, pInfo] : aItems) {
        bool fOk = true;
        switch (nType) {
        case TDvdItemType::DvdItemCvt:
            fOk = CloseCvt(static_cast<TCvtInfo*>(pInfo), AForce);
            break;
        case TDvdItemType::DvdItemPort:
            fOk = ClosePort(static_cast<TCvtPortInfo*>(pInfo), AForce, false);
            break;
        case TDvdItemType::DvdItemCtr:
            fOk = CloseCtr(static_cast<TCtrInfo*>(pInfo), AForce);
            break;
        case TDvdItemType::DvdItemUndef:
            break;
        }
        if (!fOk)
            return false;
    }
    return true;
}

bool TfmConnectPg::CtrCloseItems(bool AForce)
{
    SetIdleIfCurrent(TTableId::tiCtrs);
    std::vector<TCtrInfo*> aCtrs;
    for (int i : SelectedCtrRows(m_oCtrVD))
        if (TCtrInfo* pCtrI = m_oCtrVD.GetRec(i).Ctr())
            aCtrs.push_back(pCtrI);
    for (TCtrInfo* pCtrI : aCtrs) {
        const int nIdx = Host().FindCtrTab(pCtrI);
        if (nIdx >= 0 && !Host().CloseTab(nIdx, !AForce, true, false))
            return false;
    }
    return true;
}
