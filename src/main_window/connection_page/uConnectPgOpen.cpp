// The connection page opening devices: a converter port through the page's handle and its connect
// command, the command's end recorded in the document, controller tabs, connecting and toggling the
// selected rows.
#include "main_window/connection_page/ConnectPg.h"

#include "app/uApp.h"
#include "devices/uCvtAppCmd.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgRows.h"
#include "main_window/uDevPageLinks.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocDevices.h"
#include "ui_kit/uTableCtrl.h"

namespace {

constexpr uint32_t kIdleOpenSelectInfo = 0x1;

bool UseNormalModeOf(TDispCvt& ACvt)
{
    uint32_t nSpeed, nKey, nRequestTO, nCheckPeriod;
    bool fNormal;
    TCtrScanMethod nMethod;
    TCvtScanDevices nDevs;
    ACvt.GetParams(nSpeed, nKey, fNormal, nMethod, nDevs, nRequestTO, nCheckPeriod);
    return fNormal;
}

// Marks the controller of a controller tab's page; false for other tabs.
bool MarkCtrTabOpened(TDocTabData* ATab, bool AOpened)
{
    const auto* pLink = ATab && ATab->m_nType == TDocTabType::DocTabController
                            ? dynamic_cast<const ICtrPageLink*>(ATab->GetView())
                            : nullptr;
    if (pLink == nullptr || pLink->LinkCtrInfo() == nullptr)
        return false;
    pLink->LinkCtrInfo()->SetState(TCtrIStateFlag::ctrisTabOpened, AOpened);
    return true;
}

} // namespace

TfmConnectPg::TCvtH* TfmConnectPg::OpenCvtPort(TCvtPortInfo* APortI, bool AIdent, bool AAuto, bool AOpenTab)
{
    TCvtInfo* pCvtI = APortI->m_pCvtInfo;
    APortI->SetAutoConnectOk(true);
    APortI->SetState(TPortInfoState::pisRestoreConnectOk, true);
    if (pCvtI)
        pCvtI->SetState(TCvtInfoState::cvisRestoreConnectOk, true);
    const TCvtModel nModel = pCvtI ? pCvtI->m_nModel : TCvtModel::CvtModelUndef;
    const TPortType nType = APortI->m_nPortType;
    const QString sName = APortI->m_sPortName;
    int nHeldIdx = 0;
    const bool fHeld = m_oDevHs.SearchCvt(nType, sName, nHeldIdx);
    TCvtH* pCvtH = m_oDevHs.CvtByPort(nType, sName, true, nModel);
    TDispCvt* pCvt = pCvtH->Cvt();
    // A port the page holds and has switched on is never opened twice. A thread that another holder
    // (the new-converter dialog, a converter tab) switched on keeps its parameters, but the page still
    // opens the port as its own: its flags, and its connect command, whose end opens the tab.
    const bool fOnAlready = pCvt->Enabled();
    if (fOnAlready && fHeld)
        return pCvtH;
    try {
        if (!fOnAlready) {
            const int64_t nKey = nModel != TCvtModel::CvtModelUndef ? pCvtI->m_nAuthKey : APortI->m_nAuthKey;
            pCvt->SetOpenParams(uint32_t(APortI->m_nSpeed), nKey == -1 ? -1 : int64_t(nKey & 0xFFFFFFFF),
                                pCvtI != nullptr && pCvtI->UseNormalMode());
            pCvt->SetEnabled(true);
        }
        if (!AAuto) {
            TDocUpdateGuard oUpdate;
            if (pCvtI) {
                pCvtI->SetRestoreConnectFlag(true);
                pCvtI->SetDefaultPort(APortI, true);
            }
            APortI->SetRestoreConnectFlag(true);
        }
        if (!AIdent)
            return pCvtH;
        if (pCvt->Connected() && !fOnAlready) {
            EnableCtrsScan(pCvtH->m_oCvtH, true);
            if (Host().WindowVisible() && m_pLvDevices->isVisible() && m_pLvDevices->isEnabled())
                m_pLvDevices->setFocus();
            if (Host().AutoAppExit())
                DoAutoUploadLogEvents();
            return pCvtH;
        }
        auto* pCmd = new TCvtAppCmd;
        TZAppCmdRef oRef(pCmd);
        pCmd->m_sInitiator = pCvtI ? pCvtI->GetDisplayName() : sName;
        pCmd->m_fBgMode = true;
        pCmd->m_fAutoCmd = AAuto;
        pCmd->m_fOpenTab = AOpenTab;
        // The port, not the handle: the command may end after the page has let the port go.
        pCmd->FOnCmdDone = [this, nType, sName](TCvtAppCmd* ACmd) { CvtOpenDone(ACmd, nType, sName); };
        pCmd->StartCvtOpen(pCvtH->m_oCvtH);
        g_pApp->AddCmd(pCmd);
    } catch (...) {
        m_oDevHs.CloseCvt(nType, sName);
        throw;
    }
    return pCvtH;
}

void TfmConnectPg::CvtOpenDone(TCvtAppCmd* ACmd, TPortType APortType, const QString& APortName)
{
    TCvtH* pCvtH = m_oDevHs.CvtByPort(APortType, APortName, false);
    if (pCvtH == nullptr || g_pDbDoc == nullptr)
        return;
    TDispCvt* pCvt = pCvtH->Cvt();
    bool fCheckScanFinish = true;
    {
        TDocUpdateGuard oUpdate;
        const TConnectionStatus nStatus = pCvt->GetConnectionStatus();
        TCvtPortInfo* pPortI = nullptr;
        if (!g_pDocDevices->m_oPortMap.TryGetPort(APortType, APortName, pPortI)) {
            uint32_t nSpeed, nKey, nRequestTO, nCheckPeriod;
            bool fNormal;
            TCtrScanMethod nMethod;
            TCvtScanDevices nDevs;
            pCvt->GetParams(nSpeed, nKey, fNormal, nMethod, nDevs, nRequestTO, nCheckPeriod);
            pPortI = g_pDocDevices->NewPortInfo(APortType, APortName, int32_t(nSpeed), false, false, false,
                                                int64_t(nKey), nullptr);
        }
        pPortI->SetConnectionStatus(nStatus);
        if (pPortI->m_pCvtInfo && pPortI->m_pCvtInfo->m_nModel != TCvtModel::CvtModelUndef) {
            pPortI->SetActivateFlag(true, false);
            pPortI->m_pCvtInfo->SetActivateFlag(true, true);
        } else {
            pPortI->SetActivateFlag(true, true);
        }
        if (ACmd->m_hrStatus >= 0) {
            TCvtThread::TCvtInfoRec r = pCvt->GetCvtInfo();
            if (r.nModel == TCvtModel::CvtModelUndef)
                r.nModel = pCvt->ForceModel() != TCvtModel::CvtModelUndef ? pCvt->ForceModel()
                                                                            : TCvtModel::CvtModelQ814;
            TCvtInfo* pCur = pPortI->m_pCvtInfo;
            if (r.nAuthKey == -1 && pCur && pCur->m_nModel == TCvtModel::CvtModelUndef)
                r.nAuthKey = pPortI->m_nAuthKey;
            TCvtInfo* pCvtI = pCur && pCur->m_nModel == r.nModel && pCur->m_nSn == r.nSn ? pCur : nullptr;
            if (pCvtI == nullptr)
                pCvtI = g_pDbDoc->GetCvtInfo(r.nModel, r.nSn);
            if (pCvtI == nullptr)
                pCvtI = g_pDocDevices->NewCvtInfo(
                    r.nModel, r.nSn, QString(), QString(), UseNormalModeOf(*pCvt), false, false,
                    TCvtFwType::cvtfwUnknown, r.nAuthKey, -1, r.nFwVersion, r.dtFwBuild, r.nMode,
                    {TCvtScanDevice::csdNetController, TCvtScanDevice::csdELock}, TCtrScanMethod::ctrsmFast);
            if (pCvtI != pCur)
                pPortI->SetCvt(pCvtI);
            if (r.dtFwBuild == 0 && r.nFwVersion == pCvtI->m_nFwVersion)
                r.dtFwBuild = pCvtI->m_dtFwBuild;
            pCvtI->SetDeviceInfo(r.nFwVersion, r.dtFwBuild, r.nAuthKey, r.nMode, r.sLines);
            if (ACmd->m_fOpenTab && g_pAppSettings->m_fAutoOpenCvtPage)
                Host().OpenConverterTab(pCvtI, false);
            if (pCvt->Connected()) {
                fCheckScanFinish = false;
                if (!ACmd->m_fAutoCmd)
                    CvtFirmwareOffer(ACmd, pCvtH, pCvtI);
                // The offer may have run a modal loop: the port may be gone meanwhile.
                pCvtH = m_oDevHs.CvtByPort(APortType, APortName, false);
                if (pCvtH == nullptr)
                    return;
                EnableCtrsScan(pCvtH->m_oCvtH, true);
                if (isVisible()) {
                    if (m_pLvDevices->isVisible() && m_pLvDevices->isEnabled())
                        m_pLvDevices->setFocus();
                    else if (m_pLvCtrs->isVisible() && m_pLvCtrs->isEnabled())
                        m_pLvCtrs->setFocus();
                }
                if (Host().AutoAppExit())
                    DoAutoUploadLogEvents();
            }
        }
    }
    if (fCheckScanFinish)
        DoCheckScanFinish();
}

bool TfmConnectPg::OpenCvt(TCvtInfo* ACvtI, bool AConnect, bool AOpenTab)
{
    if (AConnect && ACvtI->CurrentPort())
        OpenCvtPort(ACvtI->CurrentPort(), true, false, true);
    if (AOpenTab)
        Host().OpenConverterTab(ACvtI, true);
    return true;
}

void TfmConnectPg::OpenCtr(TCtrInfo* ACtrI, bool AConnect, bool AActivateTab, bool AAutoMode)
{
    IPageHost& rHost = Host();
    if (ACtrI == nullptr)
        return;
    int nIdx = rHost.FindCtrTab(ACtrI);
    if (nIdx >= 0) {
        if (AActivateTab)
            rHost.SelectTab(nIdx);
    } else {
        nIdx = rHost.AddTab(TDocTabType::DocTabController, ACtrI, AAutoMode, AActivateTab);
        if (nIdx < 0)
            return;
        if (AConnect && !AAutoMode)
            ACtrI->SetRestoreConnectFlag(true);
        if (g_pAppSettings->m_fNoCtrScanWhileOpen && m_fScanFinish && !rHost.AutoAppExit())
            if (TCvtH* pCvtH = m_oDevHs.CvtByCtrId(ACtrI->Id()))
                pCvtH->Cvt()->SetCtrSearch(false);
    }
    if (!AConnect)
        return;
    TDocTabData* pTab = rHost.TabData(nIdx);
    if (auto* pLink = pTab ? dynamic_cast<ICtrPageLink*>(pTab->GetView()) : nullptr)
        pLink->DoCtrConnect();
}

bool TfmConnectPg::DevOpenCtr(bool AConnect, bool AActivateTab)
{
    bool fAny = false;
    for (int i : SelectedDevRows(m_oDevVD)) {
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(i);
        if (r.m_nType != TDvdItemType::DvdItemCtr)
            continue;
        fAny = true;
        OpenCtr(r.Ctr(), AConnect, AActivateTab, false);
    }
    SetIdleIfCurrent(TTableId::tiDevs);
    return fAny;
}

bool TfmConnectPg::OpenItemTab(bool AActivateTab)
{
    return m_nCurrTableId == TTableId::tiDevs ? DevOpenItemTab(AActivateTab) : CtrOpenItemTab(AActivateTab);
}

bool TfmConnectPg::DevOpenItemTab(bool AActivateTab)
{
    bool fAny = false;
    for (int i : SelectedDevRows(m_oDevVD)) {
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(i);
        if (r.m_nType == TDvdItemType::DvdItemCvt) {
            fAny = OpenCvt(r.Cvt(), false, true) || fAny;
        } else if (r.m_nType == TDvdItemType::DvdItemCtr) {
            OpenCtr(r.Ctr(), false, AActivateTab, false);
            fAny = true;
        }
    }
    return fAny;
}

bool TfmConnectPg::CtrOpenItemTab(bool AActivateTab)
{
    bool fAny = false;
    for (int i : SelectedCtrRows(m_oCtrVD))
        if (TCtrInfo* pCtrI = m_oCtrVD.GetRec(i).Ctr()) {
            OpenCtr(pCtrI, false, AActivateTab, false);
            fAny = true;
        }
    return fAny;
}

bool TfmConnectPg::ConnectItem(bool AForce, bool AActivateTab)
{
    return m_nCurrTableId == TTableId::tiDevs ? DevConnectItem(AForce, AActivateTab)
                                              : CtrConnectItem(AForce, AActivateTab);
}

bool TfmConnectPg::DevConnectItem(bool AForce, bool AActivateTab)
{
    bool fAny = false;
    for (int i : SelectedDevRows(m_oDevVD)) {
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(i);
        switch (r.m_nType) {
        case TDvdItemType::DvdItemCvt:
            if (r.Cvt()->m_nModel != TCvtModel::CvtModelUndef)
                fAny = OpenCvt(r.Cvt(), AForce || r.Cvt()->IsPresent(), false) || fAny;
            break;
        case TDvdItemType::DvdItemPort:
            if (r.Port()->m_nPortType != TPortType::ptPortUndef && (AForce || r.Port()->IsPresent())) {
                OpenCvtPort(r.Port(), true, false, true);
                fAny = true;
            }
            break;
        case TDvdItemType::DvdItemCtr:
            if (r.Ctr()->m_pPort && r.Ctr()->m_pPort->m_nPortType != TPortType::ptPortUndef) {
                OpenCtr(r.Ctr(), AForce || r.Ctr()->IsPresent(), AActivateTab, false);
                fAny = true;
            }
            break;
        case TDvdItemType::DvdItemUndef:
            break;
        }
    }
    return fAny;
}

bool TfmConnectPg::CtrConnectItem(bool AForce, bool AActivateTab)
{
    SetIdleIfCurrent(TTableId::tiCtrs);
    bool fAny = false;
    for (int i : SelectedCtrRows(m_oCtrVD))
        if (TCtrInfo* pCtrI = m_oCtrVD.GetRec(i).Ctr()) {
            OpenCtr(pCtrI, AForce || pCtrI->IsPresent(), AActivateTab, false);
            fAny = true;
        }
    return fAny;
}

bool TfmConnectPg::DevToggleItem(int AIdx, bool AForce)
{
    if (AIdx < 0 || AIdx >= m_oDevVD.GetCount())
        return false;
    const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(AIdx);
    switch (r.m_nType) {
    case TDvdItemType::DvdItemCvt:
        return ToggleCvt(r.Cvt(), AForce);
    case TDvdItemType::DvdItemPort:
        return TogglePort(r.Port(), AForce);
    case TDvdItemType::DvdItemCtr:
        return ToggleCtr(r.Ctr(), AForce, true);
    case TDvdItemType::DvdItemUndef:
        break;
    }
    return false;
}

bool TfmConnectPg::CtrToggleItem(int AIdx, bool AForce)
{
    if (AIdx < 0 || AIdx >= m_oCtrVD.GetCount())
        return false;
    TCtrInfo* pCtrI = m_oCtrVD.GetRec(AIdx).Ctr();
    return pCtrI != nullptr && ToggleCtr(pCtrI, AForce, true);
}

bool TfmConnectPg::ToggleCvt(TCvtInfo* ACvtI, bool AForce)
{
    if (ACvtI->m_nModel == TCvtModel::CvtModelUndef) {
        ACvtI->SetDevCollapseFlag(!ACvtI->DevCollapsed());
        return true;
    }
    if (ACvtI->CurrentPort())
        return TogglePort(ACvtI->CurrentPort(), AForce);
    return true;
}

bool TfmConnectPg::TogglePort(TCvtPortInfo* APortI, bool AForce)
{
    if (APortI->m_nPortType == TPortType::ptPortUndef) {
        APortI->SetDevCollapseFlag(!APortI->DevCollapsed());
        return true;
    }
    if (TCvtH* pCvtH = m_oDevHs.CvtByPort(APortI->m_nPortType, APortI->m_sPortName, false))
        return ClosePort(APortI, pCvtH, AForce, false);
    OpenCvtPort(APortI, true, false, true);
    return true;
}

bool TfmConnectPg::ToggleCtr(TCtrInfo* ACtrI, bool AForce, bool AActivateTab)
{
    if (ACtrI->TabOpened()) {
        const int nIdx = Host().FindCtrTab(ACtrI);
        return nIdx < 0 || Host().CloseTab(nIdx, !AForce, true, false);
    }
    OpenCtr(ACtrI, ACtrI->IsPresent(), AActivateTab, false);
    return true;
}

void TfmConnectPg::DocTabOpened(TDocTabData* ATab)
{
    if (MarkCtrTabOpened(ATab, true)) {
        m_pLvDevices->viewport()->update();
        RedrawCtrTable();
    }
    m_nIdleFlags |= kIdleOpenSelectInfo;
}

void TfmConnectPg::DocTabPreClose(TDocTabData* ATab)
{
    if (MarkCtrTabOpened(ATab, false)) {
        m_pLvDevices->viewport()->update();
        RedrawCtrTable();
        PostCheckEnableScanCtrs();
    }
    m_nIdleFlags |= kIdleOpenSelectInfo;
}

void TfmConnectPg::SetIdleIfCurrent(TTableId ATableId)
{
    if (m_nCurrTableId == ATableId)
        m_nIdleFlags |= kIdleOpenSelectInfo;
}
