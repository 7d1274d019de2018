// The controller tab's device work: the end of the connect, the handle's callbacks, and the reading of
// parameters after a connect with their transfer into the controller record.
#include "app/uApp.h"
#include "controller_work/uCtrKeyMerge.h"
#include "controller_work/uCtrTabWork.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTime.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrInfo.h"

#include <algorithm>

namespace {

bool HasGroup(uint32_t AMask, TCtrParamKind AKind)
{
    return (AMask >> int(AKind) & 1) != 0;
}

uint32_t GroupBit(TCtrParamKind AKind)
{
    return 1u << int(AKind);
}

template <class T> void MarkRead(T& AItem)
{
    AItem.m_nSyncMode = TCtrSyncMode::smRead;
    AItem.m_nSyncStatus = TCtrSyncStatus::ssPending;
}

// The key cells a read is to serve; cells above the bank's top are empty and in step at once.
void MarkKeyCells(TCtrParamItems& AItems, int ABank)
{
    std::vector<TCtrKey>& aKeys = AItems.aBanks[size_t(ABank)].m_aKeys;
    const int n = int(std::min<size_t>(aKeys.size(), AItems.nBankMaxKeys));
    for (int i = 0; i < n; ++i)
        MarkRead(aKeys[size_t(i)]);
    const int nTop = AItems.aKeyTopIdxs[size_t(ABank)];
    if (nTop < 0 || n == 0 || n - 1 < nTop)
        return;
    for (int i = n - 1; i >= nTop; --i) {
        aKeys[size_t(i)].m_fEnabled = false;
        aKeys[size_t(i)].m_nSyncStatus = TCtrSyncStatus::ssSucc;
    }
}

} // namespace

// ---- the end of the connect ------------------------------------------------------------------------------

void TCtrTabWork::CtrOpenDone(TCvtAppCmd* ACmd)
{
    const HRESULT nStatus = ACmd->m_hrStatus;
    RemoveCmdHandler(ACmd);
    if (nStatus < 0) {
        SetAutoProcessStatus(nStatus);
        return;
    }
    if (m_oCtrH == nullptr)
        return;
    const TCtrStatus st = Live().Status();
    const int32_t nAddress = st.nAddress & 0xFF;
    const TCtrFlags nFlags = st.nCtrFlags;
    const uint16_t nFwVersion = st.nFwVersion;
    TDateTime dtBuild = st.dtFwBuild;
    const uint32_t nBankSize = st.nBankSize;
    const TPassPointType nPassPoint = st.nPassPoint;
    const TCtrMode nMode = st.nCtrMode;
    // The build date comes with the information lines.
    if (!st.fInfoLinesInit && nFwVersion == m_pCtrI->m_nFwVersion)
        dtBuild = m_pCtrI->m_dtFwBuild;
    if (dtBuild == 0 && nFwVersion == m_pCtrI->m_nFwVersion)
        dtBuild = m_pCtrI->m_dtFwBuild;
    if (DebugLog().IsLoggable(TLogLevel::llDebug, TLogComponent::lcUndef))
        DebugLog().AddMsg(TLogMsgType::lmInfo, QStringLiteral("CtrTab"),
                          Format(QStringLiteral("Connected: Address=%d, CtrFlags=0x%.4x, BankSize=%d"),
                                 {nAddress, CtrFlagsToInt(nFlags), nBankSize}));
    m_pCtrI->SetDeviceInfo(nAddress, nFlags, nFwVersion, dtBuild, nBankSize, nPassPoint, nMode, nullptr);
    SetEventReadIdx();
    if (g_pAppSettings->m_fCtrUpdateFW && Hooks.IsPageFocused && Hooks.IsPageFocused() && Hooks.OfferFirmware)
        Hooks.OfferFirmware();
    if (Hooks.AutoAppExit && Hooks.AutoAppExit()) {
        // Without an event log there is nothing to upload: the automatic run must not wait for it.
        if (m_pCtrI->EventLog())
            StartUploadLogEvents();
        else
            SetAutoProcessStatus(S_OK);
    }
    if ((g_pAppSettings->m_nCtrRACParams.ToBits() & kRereadGroupsMask) != 0)
        RereadCtrParams();
}

// The event read pointer of the controller object, when it has none yet: with the event log where the
// log stopped (the controller's own read pointer at first), with only the monitor at the write pointer.
void TCtrTabWork::SetEventReadIdx()
{
    TCtrLink oLink = Link();
    const TCtrStatus st = oLink.Status();
    const int16_t nRdIdx = st.nEvRdIdx, nWrIdx = st.nEvWrIdx;
    if (st.nEvFetchIdx != -1)
        return;
    int32_t nNew = -1;
    if (m_pCtrI->EventLog()) {
        if (m_pCtrI->m_nEvLogIdx == -1 && nRdIdx != -1)
            m_pCtrI->SetEvLogIdx(nRdIdx);
        nNew = m_pCtrI->m_nEvLogIdx;
    } else if (m_pCtrI->EventMonitor() && nWrIdx != -1) {
        nNew = nWrIdx;
    }
    if (nNew == -1)
        return;
    oLink.SetFetchIdxIfUnset(int16_t(nNew));
}

// ---- the handle's callbacks -----------------------------------------------------------------------------------

void TCtrTabWork::CvtH_OnMessage(TCvtHandle*, TCvtNotifs AMsgs)
{
    if (AMsgs.Contains(TCvtThread::TCvtNotification::cvtnConnectChanged) && Hooks.CvtConnectChanged)
        Hooks.CvtConnectChanged();
}

void TCtrTabWork::CtrH_OnMessage(TCtrHandle*, TCtrNotifs AMsgs)
{
    using N = TCtrNotification;
    if (AMsgs.Contains(N::ctrnConnectChanged))
        m_fCanCtrCmd = CtrEnabled();
    if (AMsgs.Contains(N::ctrnNewEvents)) {
        CheckEventLogNew();
        if (Hooks.NewEvents)
            Hooks.NewEvents();
    }
    if (AMsgs.Contains(N::ctrnAddressChanged))
        CtrH_AddressChanged();
    if (AMsgs.Contains(N::ctrnInfoLinesInit))
        CtrH_InfoLines();
    if (AMsgs.Contains(N::ctrnLastKeyNum) && Hooks.LastKeyChanged)
        Hooks.LastKeyChanged();
    if (AMsgs.Contains(N::ctrnEventIdxsChanged))
        CtrH_EventIdxsChanged();
    if (AMsgs.Contains(N::ctrnExtAskChanged))
        CtrH_ExtAskChanged();
    if (Hooks.CtrNotify)
        Hooks.CtrNotify(AMsgs);
}

void TCtrTabWork::CtrH_AddressChanged()
{
    const int32_t nAddress = Live().Status().nAddress & 0xFF;
    TCtrInfo& r = *m_pCtrI;
    r.SetDeviceInfo(nAddress, r.m_nCtrFlags, r.m_nFwVersion, r.m_dtFwBuild, r.m_nBankSize, r.m_nPassPoint, r.m_nCtrMode,
                    &r.m_sInfoLines);
}

void TCtrTabWork::CtrH_InfoLines()
{
    const TCtrStatus st = Live().Status();
    if (!st.fInfoLinesInit)
        return;
    TCtrInfo& r = *m_pCtrI;
    r.SetDeviceInfo(r.m_nAddress, r.m_nCtrFlags, st.nFwVersion, st.dtFwBuild, r.m_nBankSize, r.m_nPassPoint,
                    r.m_nCtrMode, &st.sInfoLines);
}

void TCtrTabWork::CtrH_EventIdxsChanged()
{
    const TCtrStatus st = Live().Status();
    if (st.nEvWrIdx == -1 || st.nEvRdIdx == -1)
        g_pApp->AddAppMsg(TLogMsgType::lmWarning, m_fnTabName(), tr("Incorrect event pointers"), Now());
}

void TCtrTabWork::CtrH_ExtAskChanged()
{
    const TCtrStatus st = Live().Status();
    m_pCtrI->SetExtAskInfo(st.nCtrState, st.n12V, st.nCR2032, st.nTemperature);
}

// ---- reading the parameters after a connect -------------------------------------------------------------------

uint32_t TCtrTabWork::PrepareRereadParams(std::vector<TGroupNotRead>& VNotRead, TCtrParamItems& VItems)
{
    const uint32_t nAsk = uint32_t(g_pAppSettings->m_nCtrRACParams.ToBits());
    TCtrLink oLink = Link();
    const TCtrFlags f = oLink.Flags();
    const int nDoors = oLink.IOCount();
    TCtrParamItems& c = VItems;
    c = oLink.ParamItems(nAsk);
    uint32_t nGroups = 0;
    for (int d = 0; d < nDoors; ++d) {
        TCtrBank& rBank = c.aBanks[size_t(d)];
        if (HasGroup(nAsk, TCtrParamKind::ctrpLockTimes)) {
            nGroups |= GroupBit(TCtrParamKind::ctrpLockTimes);
            for (TCtrLockTime& t : rBank.m_aLockTimes)
                MarkRead(t);
        }
        if (HasGroup(nAsk, TCtrParamKind::ctrpTimeZones)) {
            nGroups |= GroupBit(TCtrParamKind::ctrpTimeZones);
            for (TCtrTimeZone& z : rBank.m_aTimeZones)
                MarkRead(z);
        }
        if (HasGroup(nAsk, TCtrParamKind::ctrpKeys)) {
            nGroups |= GroupBit(TCtrParamKind::ctrpKeys);
            MarkKeyCells(c, d);
        }
    }
    if (HasGroup(nAsk, TCtrParamKind::ctrpTimeZones)) {
        if (f.Contains(TCtrFlag::ctrfDualZone))
            for (TCtrTimeZone& z : c.aBanks[1].m_aTimeZones)
                MarkRead(z);
        if (f.Contains(TCtrFlag::ctrfModes))
            for (TCtrTimeZone& z : c.aModeTZs)
                MarkRead(z);
        nGroups |= GroupBit(TCtrParamKind::ctrpTimeZones);
    }
    // The groups of a single item or block: only where the controller has them, and only where the
    // device layer can read them; a group it would pass over is not asked for.
    auto readable = [&](TCtrParamKind AKind, bool AHas) {
        if (!HasGroup(nAsk, AKind) || !AHas)
            return false;
        if (const HRESULT nReason = oLink.GroupRefusal(AKind); nReason < 0) {
            VNotRead.push_back({AKind, nReason});
            return false;
        }
        nGroups |= GroupBit(AKind);
        return true;
    };
    if (readable(TCtrParamKind::ctrpEC, f.Contains(TCtrFlag::ctrfElectro)))
        MarkRead(c.rElConfig);
    if (readable(TCtrParamKind::ctrpSecurity, f.Contains(TCtrFlag::ctrfExtAsk)))
        MarkRead(c.rSecurity);
    if (readable(TCtrParamKind::ctrpFire, f.Contains(TCtrFlag::ctrfExtAsk)))
        MarkRead(c.rFire);
    if (readable(TCtrParamKind::ctrpApbTime, f.Contains(TCtrFlag::ctrfAPB)))
        MarkRead(c.rApbTime);
    if (readable(TCtrParamKind::ctrpCvd19Maxs, f.Contains(TCtrFlag::ctrfAntiCovid)))
        for (auto& m : c.aCvd19Maxs)
            MarkRead(m);
    return nGroups;
}

void TCtrTabWork::ReportNotRead(const std::vector<TGroupNotRead>& ANotRead)
{
    for (const TGroupNotRead& r : ANotRead) {
        const QString sTitle = TController::ParamsTitle(false, GroupBit(r.nKind));
        g_pApp->AddAppMsg(TLogMsgType::lmError, m_fnTabName(),
                          TZAppCmd::FailureText(sTitle, ReturnCodeToText(r.nReason), false), Now());
    }
}

void TCtrTabWork::RereadCtrParams()
{
    if (m_oCtrH == nullptr)
        return;
    std::vector<TGroupNotRead> aNotRead;
    TCtrParamItems rItems;
    const uint32_t nGroups = PrepareRereadParams(aNotRead, rItems);
    ReportNotRead(aNotRead);
    // Nothing readable asked for: no command, which would report a read that read nothing.
    if (nGroups == 0)
        return;
    StartParamsCmd(
        false, nGroups, [this, nGroups](TCvtAppCmd* C) { RereadCtrParamsDone(C, nGroups); }, true, &rItems);
}

void TCtrTabWork::RereadCtrParamsDone(TCvtAppCmd* ACmd, uint32_t AGroups)
{
    const TCtrParamItems* pDone = TakeParamsDone(ACmd);
    if (pDone == nullptr)
        return;
    TDocUpdateGuard oDocUpdate;
    TCtrUpdateGuard oCtrUpdate(*m_pCtrI);
    if (HasGroup(AGroups, TCtrParamKind::ctrpLockTimes))
        ApplyLockTimes(*pDone);
    if (HasGroup(AGroups, TCtrParamKind::ctrpTimeZones))
        ApplyTimeZones(*pDone);
    if (HasGroup(AGroups, TCtrParamKind::ctrpKeys) && m_pCtrI->m_oCardsDump) {
        const TCtrReadKeys oRead = TakeReadKeyCells(*pDone, Link().Flags());
        const bool fOperatorChanges = m_pCtrI->m_oCardsDump->m_fModified;
        MergeReadKeys(*m_pCtrI, oRead);
        // What the controller reported is stored at once, as its lock times and time zones are: the
        // tab shows a change only for what the operator changed and has not saved yet.
        if (!fOperatorChanges && m_pCtrI->m_oCardsDump->m_fModified)
            m_pCtrI->SaveCardsDump();
    }
    if (HasGroup(AGroups, TCtrParamKind::ctrpEC) && m_pCtrI->HasFlag(TCtrFlag::ctrfElectro)) {
        const TElectroConfig& rEc = pDone->rElConfig;
        if (rEc.m_nSyncStatus == TCtrSyncStatus::ssSucc)
            m_pCtrI->SetEcParams(rEc.m_nPowerConfig, rEc.m_nPowerDelay, true);
    }
}
