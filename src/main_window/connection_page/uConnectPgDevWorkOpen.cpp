// The connection page's device work opening and toggling: a converter port through the page's handle
// and its connect command, the command's end recorded in the document, controller tabs; the messages
// of the page's own handles and its listener to the dispatcher.
#include "main_window/connection_page/uConnectPgDevWork.h"

#include "app/uApp.h"
#include "devices/uCvtAppCmd.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgScan.h"
#include "main_window/uDevFirmware.h"
#include "main_window/uDevPageLinks.h"
#include "main_window/uPageHost.h"
#include "model/uDbDocDevices.h"
#include "storage/uDbDoc.h"

namespace {

using TCvtN = TCvtThread::TCvtNotification;

// GetParams hands back all its values through references, so every one needs a variable although
// only the normal-mode flag is returned. CvtOpenDone uses it when it adds a converter the document
// does not know yet.
bool UseNormalModeOf(TDispCvt& ACvt)
{
    uint32_t nSpeed, nKey, nRequestTO, nCheckPeriod;
    bool fNormal;
    TCtrScanMethod nMethod;
    TCvtScanDevices nDevs;
    ACvt.GetParams(nSpeed, nKey, fNormal, nMethod, nDevs, nRequestTO, nCheckPeriod);
    return fNormal;
}

} // namespace

// The dispatcher is passed as a function, so the handle list asks the host for it instead of
// keeping a pointer. All three lambdas capture this, so the object must stay at one address while
// the handles live.
TConnDevWork::TConnDevWork(IPageHost& AHost)
    : m_rHost(AHost),
      m_oHs([this] { return m_rHost.Dispatcher(); }, [this](TCvtHandle* AH, TCvtNotifs AMsgs) { CvtHMessage(AH, AMsgs); },
            [this](TCtrHandle* AH, TCtrNotifs AMsgs) { CtrHMessage(AH, AMsgs); })
{
}

// Done in the destructor body, while every member that the captured callbacks touch still exists.
TConnDevWork::~TConnDevWork()
{
    StopListening();
}

// The listener goes first: it holds a reference to m_oHs, and whatever clearing the handles sets
// off should no longer reach the callbacks set in Listen.
void TConnDevWork::StopListening()
{
    m_oListener.reset();
    m_oHs.Clear();
}

void TConnDevWork::StatusChanged() const
{
    if (OnStatusChanged)
        OnStatusChanged();
}

void TConnDevWork::UploadChanged() const
{
    if (OnUploadChanged)
        OnUploadChanged();
}

// With AIdent false the port is only switched on and recorded; no connect command runs. AAuto
// leaves the document's restore flags alone, and AOpenTab is carried in the command to
// CvtOpenDone. A caller that passes AIdent should look the handle up again afterwards, because
// nested work may have let the port go.
TConnCvtH* TConnDevWork::OpenCvtPort(TCvtPortInfo* APortI, bool AIdent, bool AAuto, bool AOpenTab)
{
    TCvtInfo* pCvtI = APortI->m_pCvtInfo;
    // Set ahead of the early return below, so a port that is already held and on gets these marks
    // too.
    APortI->SetAutoConnectOk(true);
    APortI->SetState(TPortInfoState::pisRestoreConnectOk, true);
    if (pCvtI)
        pCvtI->SetState(TCvtInfoState::cvisRestoreConnectOk, true);
    const TCvtModel nModel = pCvtI ? pCvtI->m_nModel : TCvtModel::CvtModelUndef;
    const TPortType nType = APortI->m_nPortType;
    const QString sName = APortI->m_sPortName;
    int nHeldIdx = 0;
    // Must be asked before CvtByPort: that call makes the handle when there is none, after which
    // the port would count as held every time.
    const bool fHeld = m_oHs.SearchCvt(nType, sName, nHeldIdx);
    // The true asks for a handle to be made, so the result is used without a null test; lookups
    // that pass false have to make one.
    TConnCvtH* pCvtH = m_oHs.CvtByPort(nType, sName, true, nModel);
    TDispCvt* pCvt = pCvtH->Cvt();
    // A port the page holds and has switched on is never opened twice. A thread that another holder
    // (the new-converter dialog, a converter tab) switched on keeps its parameters, but the page still
    // opens the port as its own: its flags, and its connect command, whose end opens the tab.
    const bool fOnAlready = pCvt->Enabled();
    if (fOnAlready && fHeld)
        return pCvtH;
    try {
        if (!fOnAlready) {
            // A known model takes the key from the converter's record, otherwise from the port. A
            // known model also implies that pCvtI is not null, as nModel was derived from it.
            const int64_t nKey = nModel != TCvtModel::CvtModelUndef ? pCvtI->m_nAuthKey : APortI->m_nAuthKey;
            // -1 is the mark for no key and must pass unmasked, or it would turn into the ordinary
            // value 4294967295. Other keys keep their low 32 bits: 0x100000005 becomes 5.
            pCvt->SetOpenParams(uint32_t(APortI->m_nSpeed), nKey == -1 ? -1 : int64_t(nKey & 0xFFFFFFFF),
                                pCvtI != nullptr && pCvtI->UseNormalMode());
            pCvt->SetEnabled(true);
        }
        // Only an open asked for by the user changes what is restored next time and which port is
        // the converter's default.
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
        // A thread that is connected as soon as it is switched on needs no command, so the scan
        // starts right here. One that was on beforehand goes through the command instead, whose
        // end updates the document and opens the tab.
        if (pCvt->Connected() && !fOnAlready) {
            EnableCtrsScan(pCvtH->m_oCvtH, true);
            if (OnCvtConnectedFocus)
                OnCvtConnectedFocus(false);
            // This pass may run inside the one that called OpenCvtPort, which is why
            // DoAutoUploadLogEvents checks the exit mode and finds the handle anew after the call.
            if (m_rHost.AutoAppExit())
                DoAutoUploadLogEvents();
            return pCvtH;
        }
        auto* pCmd = new TCvtAppCmd;
        // Taken before anything that can throw, so the command has an owner from the start.
        TZAppCmdRef oRef(pCmd);
        pCmd->m_sInitiator = pCvtI ? pCvtI->GetDisplayName() : sName;
        pCmd->m_fBgMode = true;
        pCmd->m_fAutoCmd = AAuto;
        pCmd->m_fOpenTab = AOpenTab;
        // The port, not the handle: the command may end after the page has let the port go.
        pCmd->FOnCmdDone = [this, nType, sName](TCvtAppCmd* ACmd) { CvtOpenDone(ACmd, nType, sName); };
        // Started only when its fields and FOnCmdDone are set, so that even a command that ends at
        // once finds them.
        pCmd->StartCvtOpen(pCvtH->m_oCvtH);
        g_pApp->AddCmd(pCmd);
    } catch (...) {
        // Without this a failed open would leave the handle in the list, and the next attempt
        // would take the port for one already held. The caller still gets the exception.
        m_oHs.CloseCvt(nType, sName);
        throw;
    }
    return pCvtH;
}

// Records the end of a connect command, failed or not. The port is looked up by type and name
// without making a handle; if the page has closed it meanwhile, the result is dropped.
void TConnDevWork::CvtOpenDone(TCvtAppCmd* ACmd, TPortType APortType, const QString& APortName)
{
    TConnCvtH* pCvtH = m_oHs.CvtByPort(APortType, APortName, false);
    if (pCvtH == nullptr || g_pDbDoc == nullptr)
        return;
    TDispCvt* pCvt = pCvtH->Cvt();
    // Stays true when the command failed or the converter is not connected: no scan will then
    // report its end, so the check has to be made here. A connected converter gets there through
    // cvtnScanCtrsInit in CvtHMessage.
    bool fCheckScanFinish = true;
    {
        TDocUpdateGuard oUpdate;
        const TConnectionStatus nStatus = pCvt->GetConnectionStatus();
        TCvtPortInfo* pPortI = nullptr;
        // A port missing from the document is added with the speed and key the thread really runs
        // with, and no converter yet.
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
        // Success codes of an HRESULT are zero or positive, failures negative. A failed command
        // has changed only the port's status and the activate flags.
        if (ACmd->m_hrStatus >= 0) {
            TCvtThread::TCvtInfoRec r = pCvt->GetCvtInfo();
            // The model is settled before any search, since records are found by model and serial
            // number: first the reported one, then the forced one, then Q814.
            if (r.nModel == TCvtModel::CvtModelUndef)
                r.nModel = pCvt->ForceModel() != TCvtModel::CvtModelUndef ? pCvt->ForceModel()
                                                                            : TCvtModel::CvtModelQ814;
            TCvtInfo* pCur = pPortI->m_pCvtInfo;
            // While the port's converter has no model, the key is kept on the port, matching the
            // choice made in OpenCvtPort.
            if (r.nAuthKey == -1 && pCur && pCur->m_nModel == TCvtModel::CvtModelUndef)
                r.nAuthKey = pPortI->m_nAuthKey;
            // The port's present record is kept only if model and serial both match. If the port
            // is tied to serial 100 and serial 205 answers, 205 is searched in the document,
            // created if absent, and the port is moved to it.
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
            // A missing build date is filled from the record only for the same firmware version;
            // after an update the old date would be wrong.
            if (r.dtFwBuild == 0 && r.nFwVersion == pCvtI->m_nFwVersion)
                r.dtFwBuild = pCvtI->m_dtFwBuild;
            pCvtI->SetDeviceInfo(r.nFwVersion, r.dtFwBuild, r.nAuthKey, r.nMode, r.sLines);
            if (ACmd->m_fOpenTab && g_pAppSettings->m_fAutoOpenCvtPage)
                m_rHost.OpenConverterTab(pCvtI, false);
            if (pCvt->Connected()) {
                fCheckScanFinish = false;
                if (!ACmd->m_fAutoCmd)
                    CvtFirmwareOffer(ACmd, pCvtH, pCvtI);
                // The offer may have run a modal loop: the port may be gone meanwhile.
                pCvtH = m_oHs.CvtByPort(APortType, APortName, false);
                if (pCvtH == nullptr)
                    return;
                EnableCtrsScan(pCvtH->m_oCvtH, true);
                if (OnCvtConnectedFocus)
                    OnCvtConnectedFocus(true);
                if (m_rHost.AutoAppExit())
                    DoAutoUploadLogEvents();
            }
        }
    }
    // Outside the guard's block, so the document update above has ended. This converter may have
    // been the last one the first scan was waiting for.
    if (fCheckScanFinish)
        DoCheckScanFinish();
}

// A converter without a current port is not connected, but its tab still opens and the result is
// still true.
bool TConnDevWork::OpenCvt(TCvtInfo* ACvtI, bool AConnect, bool AOpenTab)
{
    if (AConnect && ACvtI->CurrentPort())
        OpenCvtPort(ACvtI->CurrentPort(), true, false, true);
    if (AOpenTab)
        m_rHost.OpenConverterTab(ACvtI, true);
    return true;
}

// An existing tab is reused, and AActivateTab decides whether it comes to the front. Automatic
// runs do not mark the controller for reconnection, because that mark is what selects the
// controllers they work on.
void TConnDevWork::OpenCtr(TCtrInfo* ACtrI, bool AConnect, bool AActivateTab, bool AAutoMode)
{
    IPageHost& rHost = m_rHost;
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
        // The search stops at once only after the first scans are over; before that,
        // DoCheckScanFinish posts the same adjustment later. In an automatic run it goes on, since
        // controllers still to be uploaded may not have been found yet.
        if (g_pAppSettings->m_fNoCtrScanWhileOpen && m_fScanFinish && !rHost.AutoAppExit())
            if (TConnCvtH* pCvtH = m_oHs.CvtByCtrId(ACtrI->Id()))
                pCvtH->Cvt()->SetCtrSearch(false);
    }
    if (!AConnect)
        return;
    TDocTabData* pTab = rHost.TabData(nIdx);
    // The cast gives null for a missing view or one that is not a controller page, and then
    // nothing is connected.
    if (auto* pLink = pTab ? dynamic_cast<ICtrPageLink*>(pTab->GetView()) : nullptr)
        pLink->DoCtrConnect();
}

// A record without a model only folds or unfolds in the list. Otherwise the current port is
// toggled, and without one nothing happens and the result is true.
bool TConnDevWork::ToggleCvt(TCvtInfo* ACvtI, bool AForce)
{
    if (ACvtI->m_nModel == TCvtModel::CvtModelUndef) {
        ACvtI->SetDevCollapseFlag(!ACvtI->DevCollapsed());
        return true;
    }
    if (ACvtI->CurrentPort())
        return TogglePort(ACvtI->CurrentPort(), AForce);
    return true;
}

bool TConnDevWork::TogglePort(TCvtPortInfo* APortI, bool AForce)
{
    if (APortI->m_nPortType == TPortType::ptPortUndef) {
        APortI->SetDevCollapseFlag(!APortI->DevCollapsed());
        return true;
    }
    // The page's own handle decides the direction, not whether the thread is on: a port that only
    // another holder has opened is opened here as well, not closed.
    if (TConnCvtH* pCvtH = m_oHs.CvtByPort(APortI->m_nPortType, APortI->m_sPortName, false))
        return ClosePort(APortI, pCvtH, AForce, false);
    OpenCvtPort(APortI, true, false, true);
    return true;
}

bool TConnDevWork::ToggleCtr(TCtrInfo* ACtrI, bool AForce, bool AActivateTab)
{
    if (ACtrI->TabOpened()) {
        const int nIdx = m_rHost.FindCtrTab(ACtrI);
        // A controller marked as open whose tab is not found counts as closed.
        return nIdx < 0 || m_rHost.CloseTab(nIdx, !AForce, true, false);
    }
    OpenCtr(ACtrI, ACtrI->IsPresent(), AActivateTab, false);
    return true;
}

void TConnDevWork::CvtFirmwareOffer(TCvtAppCmd* ACmd, TConnCvtH* ACvtH, TCvtInfo* ACvtI)
{
    if (ACvtH != nullptr && ACvtI != nullptr)
        OfferCvtFirmwareUpdate(ACvtH->m_oCvtH, *ACvtI, ACmd->m_fAutoCmd, PageFwOfferHost(m_rHost));
}

// Called again, it replaces the earlier listener. With the no-scan setting on, a connecting
// converter with two attached controllers has its search switched off, one with none has it
// switched on; converters the page does not hold are skipped.
void TConnDevWork::Listen()
{
    m_oListener = std::make_unique<TConnDispListener>(m_rHost.Dispatcher(), m_oHs);
    m_oListener->OnCvtConnected = [this](TDispCvt* ACvt) {
        if (TConnCvtH* pCvtH = m_oHs.CvtByPort(ACvt->PortType(), ACvt->PortName(), false))
            EnableCtrsScan(pCvtH->m_oCvtH, !g_pAppSettings->m_fNoCtrScanWhileOpen || ACvt->AttachCtrCount() == 0);
    };
    // Called after the listener's document update has ended, because the upload pass opens and
    // closes tabs.
    m_oListener->OnCvtConnectedUpdated = [this](TDispCvt*) {
        if (m_rHost.AutoAppExit())
            DoAutoUploadLogEvents();
    };
}

// One set may carry several messages, so each is tested on its own. Once m_fScanFinish is set,
// later cvtnScanCtrsInit messages no longer repeat the check.
void TConnDevWork::CvtHMessage(TCvtHandle* ASender, TCvtNotifs AMsgs)
{
    if (AMsgs.Contains(TCvtN::cvtnScanCtrsInit) && !m_fScanFinish)
        DoCheckScanFinish();
    if (AMsgs.Contains(TCvtN::cvtnScanCtrsChanged))
        MergeCtrScan(*ASender->m_pCvt);
    if (AMsgs.Contains(TCvtN::cvtnScanCtrsBegin) || AMsgs.Contains(TCvtN::cvtnScanCtrsEnd))
        StatusChanged();
}

void TConnDevWork::CtrHMessage(TCtrHandle* ASender, TCtrNotifs AMsgs)
{
    if (AMsgs.Contains(TCtrNotification::ctrnConnectChanged) && !ASender->m_pCtr->Enabled()) {
        m_oHs.CloseCtr(ASender->m_pCtr->CtrId(), nullptr);
        // ASender is the handle just closed, so it must not be used for the events below.
        return;
    }
    if (AMsgs.Contains(TCtrNotification::ctrnNewEvents))
        CheckEventLogNew(ASender);
}
