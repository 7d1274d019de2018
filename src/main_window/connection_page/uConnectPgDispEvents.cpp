// The connection page's listener to the device dispatcher: the document kept in step with what every
// converter thread and controller object reports, whoever opened them.
#include "main_window/connection_page/uConnectPgDispEvents.h"

#include "app/uApp.h"
#include "devices/uCtrLink.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppTypes.h"
#include "model/uDbDocDevices.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>

namespace {

using TCvtN = TCvtThread::TCvtNotification;

// Gives null without a document or when the port is not in it; the callers then have nothing to
// record and leave quietly.
TCvtPortInfo* DispPortOf(const TCvtThread* ACvt)
{
    TCvtPortInfo* pPortI = nullptr;
    if (g_pDocDevices != nullptr)
        g_pDocDevices->m_oPortMap.TryGetPort(ACvt->PortType(), ACvt->PortName(), pPortI);
    return pPortI;
}

// Found by the controller's present id, so the map has to be re-keyed when an id changes, as
// DevDisp_CtrIdChanged does.
TCtrInfo* DispCtrOf(const TDispCtr* ACtr)
{
    return g_pDbDoc ? g_pDbDoc->GetCtrInfo(ACtr->CtrId()) : nullptr;
}

} // namespace

// The handlers are set before the dispatcher is attached, so no event can arrive to an empty one.
// They capture this, so the listener must not be moved. With a null dispatcher it is simply never
// attached.
TConnDispListener::TConnDispListener(TDevDispatcher* ADispatcher, TConnDevHandles& AHandles)
    : m_rHandles(AHandles), m_oDispEvents(std::make_unique<TDevDispatcherEvents>())
{
    m_oDispEvents->OnCvtNotify = [this](TDevDispatcher*, TDispCvt* ACvt, TCvtNotifs AMsgs) {
        DevDispCvtNotify(ACvt, AMsgs);
    };
    m_oDispEvents->OnOpenCvt = [this](TDevDispatcher*, TDispCvt* ACvt, TCvtNotifs) { DevDispOpenCvt(ACvt); };
    m_oDispEvents->OnCloseCvt = [this](TDevDispatcher*, TDispCvt* ACvt, TCvtNotifs) { DevDispCloseCvt(ACvt); };
    m_oDispEvents->OnCtrNotify = [this](TDevDispatcher*, TDispCtr* ACtr, TCtrNotifs AMsgs) {
        DevDispCtrNotify(ACtr, AMsgs);
    };
    m_oDispEvents->OnOpenCtr = [this](TDevDispatcher*, TDispCtr* ACtr, TCtrNotifs) { DevDispOpenCtr(ACtr); };
    m_oDispEvents->OnCloseCtr = [this](TDevDispatcher*, TDispCtr* ACtr, TCtrNotifs) { DevDispCloseCtr(ACtr); };
    if (ADispatcher != nullptr)
        m_oDispEvents->SetMultiCaster(ADispatcher);
}

TConnDispListener::~TConnDispListener() = default;

// ---- converters ----------------------------------------------------------------------------------

void TConnDispListener::DevDispCvtNotify(TDispCvt* ACvt, TCvtNotifs AMsgs)
{
    if (AMsgs.Contains(TCvtN::cvtnConnectChanged))
        CvtDisp_CvtConnectChange(ACvt);
    if (AMsgs.Contains(TCvtN::cvtnCtrIdChanged))
        DevDisp_CtrIdChanged(ACvt);
}

// Only the port is marked: which converter sits behind it is not certain until it connects, and
// CvtDisp_CvtConnectChange marks that one.
void TConnDispListener::DevDispOpenCvt(TDispCvt* ACvt)
{
    if (TCvtPortInfo* pPortI = DispPortOf(ACvt))
        pPortI->SetActivateFlag(true, true);
}

void TConnDispListener::DevDispCloseCvt(TDispCvt* ACvt)
{
    if (TCvtPortInfo* pPortI = DispPortOf(ACvt))
        pPortI->SetActivateFlag(false, true);
}

// Does for any holder's converter what CvtOpenDone does for the page's own command. Both can run
// for one open, so each first looks for an existing record, and the second finds the one the first
// has tied to the port. A change to these rules belongs in both places.
void TConnDispListener::CvtDisp_CvtConnectChange(TDispCvt* ACvt)
{
    const TConnectionStatus nStatus = ACvt->GetConnectionStatus();
    {
        TDocUpdateGuard oUpdate;
        TCvtPortInfo* pPortI = DispPortOf(ACvt);
        if (pPortI == nullptr)
            return;
        pPortI->SetConnectionStatus(nStatus);
        // Leaves the method, not just the block, so neither callback runs for a converter that is
        // connecting or lost.
        if (nStatus != TConnectionStatus::csConnected)
            return;
        TCvtThread::TCvtInfoRec r = ACvt->GetCvtInfo();
        TCvtInfo* pCur = pPortI->m_pCvtInfo;
        // The port's key stands in when the device reports none and the port's converter has no
        // model yet.
        if (r.nAuthKey == -1 && pCur && pCur->m_nModel == TCvtModel::CvtModelUndef)
            r.nAuthKey = pPortI->m_nAuthKey;
        // Needed before the search below, which goes by model and serial number.
        if (r.nModel == TCvtModel::CvtModelUndef)
            r.nModel = ACvt->ForceModel() != TCvtModel::CvtModelUndef ? ACvt->ForceModel() : TCvtModel::CvtModelQ814;
        // Tried in order: the port's present record, the document's, a new one. A port tied to
        // serial 12 that now answers as 15 fails the first test and is moved to the record of 15.
        TCvtInfo* pCvtI = pCur && pCur->m_nModel == r.nModel && pCur->m_nSn == r.nSn ? pCur : nullptr;
        if (pCvtI == nullptr)
            pCvtI = g_pDbDoc->GetCvtInfo(r.nModel, r.nSn);
        if (pCvtI == nullptr) {
            uint32_t nSpeed, nKey, nRequestTO, nCheckPeriod;
            bool fNormal;
            TCtrScanMethod nMethod;
            TCvtScanDevices nDevs;
            // A new record takes its normal-mode flag from the running thread, so it agrees with
            // how the port was opened.
            ACvt->GetParams(nSpeed, nKey, fNormal, nMethod, nDevs, nRequestTO, nCheckPeriod);
            pCvtI = g_pDocDevices->NewCvtInfo(r.nModel, r.nSn, QString(), QString(), fNormal, false, false,
                                              TCvtFwType::cvtfwUnknown, r.nAuthKey, -1, r.nFwVersion, r.dtFwBuild,
                                              r.nMode, {TCvtScanDevice::csdNetController, TCvtScanDevice::csdELock},
                                              TCtrScanMethod::ctrsmFast);
        }
        if (pCvtI != pCur)
            pPortI->SetCvt(pCvtI);
        if (pCvtI->m_nModel != TCvtModel::CvtModelUndef) {
            // SetDeviceInfo is given the key along with the rest, so a key the record already
            // knows is put back first instead of passing -1 over it.
            if (r.nAuthKey == -1)
                r.nAuthKey = pCvtI->m_nAuthKey;
            // With version 5 reported without a date, a record at version 5 lends its date; a
            // record at version 4 does not, and the date stays 0.
            if (r.dtFwBuild == 0 && r.nFwVersion == pCvtI->m_nFwVersion)
                r.dtFwBuild = pCvtI->m_dtFwBuild;
            pCvtI->SetDeviceInfo(r.nFwVersion, r.dtFwBuild, r.nAuthKey, r.nMode, r.sLines);
        }
        pPortI->SetActivateFlag(true, false);
        pCvtI->SetActivateFlag(true, true);
        // Called inside the guard, so the document changes made by switching the scan belong to
        // the same update.
        if (OnCvtConnected)
            OnCvtConnected(ACvt);
    }
    // The guard has ended here, so the callback may open or close tabs against a finished document
    // update.
    if (OnCvtConnectedUpdated)
        OnCvtConnectedUpdated(ACvt);
}

// Empties the converter's queue of id changes in order, which lets chains work: after 5 to 6 has
// been re-keyed, a following 6 to 7 finds the controller under 6.
void TConnDispListener::DevDisp_CtrIdChanged(TDispCvt* ACvt)
{
    TDocUpdateGuard oUpdate;
    TChangeCtrIdMsg r;
    while (ACvt->GetNextChgAddrMsg(r)) {
        // Skipped messages are still taken off the queue. A new id that already belongs to a
        // controller is refused, as inserting it would push that controller out of the map.
        if (g_pDbDoc == nullptr || r.m_nOldCtrId == r.m_nNewCtrId || g_pDbDoc->GetCtrInfo(r.m_nNewCtrId) != nullptr)
            continue;
        TCtrInfo* pCtrI = g_pDbDoc->GetCtrInfo(r.m_nOldCtrId);
        if (pCtrI == nullptr)
            continue;
        // Id and map key must change together, since lookups go through the map. The record itself
        // stays the same object, so pointers to it remain valid, and the bank size is kept.
        pCtrI->SetId(r.m_nNewCtrId, pCtrI->BankSize());
        g_pDbDoc->m_oCtrMap.remove(r.m_nOldCtrId);
        g_pDbDoc->m_oCtrMap.insert(r.m_nNewCtrId, pCtrI);
    }
}

// ---- controllers ---------------------------------------------------------------------------------

void TConnDispListener::DevDispCtrNotify(TDispCtr* ACtr, TCtrNotifs AMsgs)
{
    using N = TCtrNotification;
    if (AMsgs.Contains(N::ctrnConnectChanged))
        DevDisp_CtrConnectChange(ACtr);
    // One call handles all these modes, with the set passed on so that only the reported ones are
    // written.
    if (AMsgs.Contains(N::ctrnLockDoorChanged) || AMsgs.Contains(N::ctrnOldEmergOpenChanged) ||
        AMsgs.Contains(N::ctrnFireModeChanged) || AMsgs.Contains(N::ctrnSecurityModeChanged) ||
        AMsgs.Contains(N::ctrnAlarmModeChanged) || AMsgs.Contains(N::ctrnEcStateChanged))
        DevDisp_CtrStatusChanged(ACtr, AMsgs);
    if (AMsgs.Contains(N::ctrnCtrModeChanged))
        if (TCtrInfo* pCtrI = DispCtrOf(ACtr))
            pCtrI->SetCtrMode(TCtrLink(ACtr).Status().nCtrMode);
    // The context must stay TfmConnectPg although the class is another one: translations are
    // looked up by context and text together.
    if (AMsgs.Contains(N::ctrnEvIdxsCorrected))
        DevDisp_CtrNotice(ACtr, QCoreApplication::translate("TfmConnectPg", "Event pointers corrected"));
    if (AMsgs.Contains(N::ctrnClockSynchronized))
        DevDisp_CtrNotice(ACtr, QCoreApplication::translate("TfmConnectPg", "Controller clock is synchronized"));
    if (AMsgs.Contains(N::ctrnClockIncorrect))
        DevDisp_CtrNotice(ACtr, QCoreApplication::translate("TfmConnectPg", "Incorrect date and time of the controller clock"));
}

void TConnDispListener::DevDispOpenCtr(TDispCtr* ACtr)
{
    if (TCtrInfo* pCtrI = DispCtrOf(ACtr))
        pCtrI->SetActivateFlag(true);
}

// The status is set outright, without asking the object that is closing.
void TConnDispListener::DevDispCloseCtr(TDispCtr* ACtr)
{
    if (TCtrInfo* pCtrI = DispCtrOf(ACtr)) {
        pCtrI->SetConnectionStatus(TConnectionStatus::csDisconnected);
        pCtrI->SetActivateFlag(false);
    }
}

// Besides the status, this gives a controller its starting position in the event log the first
// time it connects with its log turned on.
void TConnDispListener::DevDisp_CtrConnectChange(TDispCtr* ACtr)
{
    TCtrInfo* pCtrI = DispCtrOf(ACtr);
    if (pCtrI == nullptr)
        return;
    const TCtrLink oLink(ACtr);
    const TConnectionStatus nStatus = oLink.ConnectionStatus();
    pCtrI->SetConnectionStatus(nStatus);
    // -1 means that no position has been stored. With -1 stored and 120 read from the controller,
    // 120 is kept; at the next connection the stored 120 stops the method here, so reading goes on
    // from the stored place.
    if (nStatus != TConnectionStatus::csConnected || !pCtrI->EventLog() || pCtrI->m_nEvLogIdx != -1)
        return;
    const int16_t nRdIdx = oLink.Status().nEvRdIdx;
    // The controller has no read position to offer yet; the stored -1 stays, and a later
    // connection tries again.
    if (nRdIdx == -1)
        return;
    pCtrI->SetEvLogIdx(nRdIdx);
    // The page's own controller object reads from that position on.
    if (TConnCvtH* pCvtH = m_rHandles.CvtByPort(ACtr->Cvt()->PortType(), ACtr->Cvt()->PortName(), false)) {
        int nIdx;
        // nIdx is set by SearchCtr and used only when that succeeds. Serves then confirms that the
        // page's handle belongs to this very object before its read position is refreshed.
        if (pCvtH->SearchCtr(ACtr->CtrId(), nIdx) && oLink.Serves(pCvtH->m_oCtrs[size_t(nIdx)]->m_oCtrH))
            pCvtH->m_oCtrs[size_t(nIdx)]->UpdateCtrEvReadIdx();
    }
}

// Writes only the modes named in the set, although the status holds them all, so the others keep
// the document's state. The status is read once, which makes all values come from the same moment.
void TConnDispListener::DevDisp_CtrStatusChanged(TDispCtr* ACtr, TCtrNotifs AMsgs)
{
    using N = TCtrNotification;
    TCtrInfo* pCtrI = DispCtrOf(ACtr);
    if (pCtrI == nullptr)
        return;
    const TCtrStatus st = TCtrLink(ACtr).Status();
    const bool fLockDoor = st.fLockDoor, fOldEmergOpen = st.fOldEmergOpen, fFire = st.fFireMode;
    const bool fSecurity = st.fSecurityMode, fAlarm = st.fAlarmMode;
    const uint8_t nEcState = st.nEcState;
    // Groups the changes, as one notification can alter several modes.
    TDocUpdateGuard oUpdate;
    if (AMsgs.Contains(N::ctrnLockDoorChanged))
        pCtrI->SetLockDoorMode(true, fLockDoor);
    if (AMsgs.Contains(N::ctrnOldEmergOpenChanged))
        pCtrI->SetOldEmergOpenMode(true, fOldEmergOpen);
    if (AMsgs.Contains(N::ctrnFireModeChanged))
        pCtrI->SetFireMode(true, fFire);
    if (AMsgs.Contains(N::ctrnSecurityModeChanged))
        pCtrI->SetSecurityMode(true, fSecurity);
    if (AMsgs.Contains(N::ctrnAlarmModeChanged))
        pCtrI->SetAlarmMode(true, fAlarm);
    if (AMsgs.Contains(N::ctrnEcStateChanged))
        pCtrI->SetEcState(true, nEcState);
}

// A controller missing from the document is still named in the message, from its id and model.
// Without the application object the notice is dropped.
void TConnDispListener::DevDisp_CtrNotice(TDispCtr* ACtr, const QString& AText)
{
    if (g_pApp == nullptr)
        return;
    const TCtrInfo* pCtrI = DispCtrOf(ACtr);
    const QString sSource = pCtrI ? pCtrI->GetDisplayName() : CtrIdModelToDisplayName(ACtr->CtrId(), ACtr->Model());
    g_pApp->AddAppMsg(TLogMsgType::lmInfo, sSource, AText);
}
