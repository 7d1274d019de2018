// The controller tab's device work: the end of the connect, the handle's callbacks, and the reading of
// parameters after a connect with their transfer into the controller record.
#include "app/uApp.h"
#include "app/uCtrKeyMerge.h"
#include "app/uCtrTabWork.h"
#include "devices/uCtrData.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTime.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDocDevices.h"

#include <algorithm>

namespace {

bool HasGroup(uint32_t AMask, TCtrParamKind AKind)
{
    // The shift binds tighter than the mask: for a kind of value 3, a mask of 8 gives 8 >> 3 = 1,
    // so the group is in it.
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
void MarkKeyCells(TController& ACtr, int ABank)
{
    std::vector<TCtrKey>& aKeys = ACtr.m_aBanks[size_t(ABank)].m_aKeys;
    // The cell count is capped by both the array and the controller's bank limit, so the loops
    // below stay inside the array.
    const int n = int(std::min<size_t>(aKeys.size(), ACtr.m_nBankMaxKeys));
    for (int i = 0; i < n; ++i)
        MarkRead(aKeys[size_t(i)]);
    const int nTop = ACtr.m_aKeyTopIdxs[size_t(ABank)];
    // A negative top leaves all n cells pending, and so does a top beyond the last of them.
    if (nTop < 0 || n == 0 || n - 1 < nTop)
        return;
    // With n = 8 and a top of 5, cells 7, 6 and 5 become disabled and in step, while cells 0 to 4
    // stay pending for the read.
    for (int i = n - 1; i >= nTop; --i) {
        aKeys[size_t(i)].m_fEnabled = false;
        aKeys[size_t(i)].m_nSyncStatus = TCtrSyncStatus::ssSucc;
    }
}

} // namespace

// ---- the end of the connect ------------------------------------------------------------------------------

void TCtrTabWork::CtrOpenDone(TCvtAppCmd* ACmd)
{
    // The status is taken first, so that ACmd is not needed once its handler has been removed.
    const HRESULT nStatus = ACmd->m_hrStatus;
    RemoveCmdHandler(ACmd);
    // A failed connect ends the automatic run with its status and leaves the record as it was.
    if (nStatus < 0) {
        SetAutoProcessStatus(nStatus);
        return;
    }
    if (m_oCtrH == nullptr)
        return;
    TDispCtr* pCtr = m_oCtrH->m_pCtr;
    int32_t nAddress;
    TCtrFlags nFlags;
    uint16_t nFwVersion;
    TDateTime dtBuild;
    uint32_t nBankSize;
    TPassPointType nPassPoint;
    TCtrMode nMode;
    {
        // The device fields are copied together under the converter's lock, so they belong to one
        // state. The record, the log and the hooks are then served without holding it.
        TCSLock oLock(m_oCtrH->m_pCvt->m_oCS);
        nAddress = pCtr->m_nAddress & 0xFF;
        nFlags = pCtr->m_nCtrFlags;
        nFwVersion = pCtr->m_nFwVersion;
        dtBuild = pCtr->m_dtFwBuild;
        nBankSize = pCtr->m_nBankSize;
        nPassPoint = pCtr->m_nPassPoint;
        nMode = pCtr->m_nCtrMode;
        // The build date comes with the information lines.
        if (!pCtr->GetInfoLinesInit() && nFwVersion == m_pCtrI->m_nFwVersion)
            dtBuild = m_pCtrI->m_dtFwBuild;
    }
    // This also covers a build date that is still 0 although the information lines are in. The
    // record's date is reused only for the same firmware version, since another version would have
    // a date of its own.
    if (dtBuild == 0 && nFwVersion == m_pCtrI->m_nFwVersion)
        dtBuild = m_pCtrI->m_dtFwBuild;
    if (DebugLog().IsLoggable(TLogLevel::llDebug, TLogComponent::lcUndef))
        DebugLog().AddMsg(TLogMsgType::lmInfo, QStringLiteral("CtrTab"),
                          Format(QStringLiteral("Connected: Address=%d, CtrFlags=0x%.4x, BankSize=%d"),
                                 {nAddress, CtrFlagsToInt(nFlags), nBankSize}));
    // No information lines are passed here; CtrH_InfoLines stores them when they arrive.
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
    // The reread starts only when the settings select at least one group of the mask.
    if ((g_pAppSettings->m_nCtrRACParams.ToBits() & kRereadGroupsMask) != 0)
        RereadCtrParams();
}

// The event read pointer of the controller object, when it has none yet: with the event log where the
// log stopped (the controller's own read pointer at first), with only the monitor at the write pointer.
void TCtrTabWork::SetEventReadIdx()
{
    // The handle must exist here, as it is used without a check; CtrOpenDone returns earlier when
    // there is none.
    TDispCtr* pCtr = m_oCtrH->m_pCtr;
    TCvtThread* pCvt = m_oCtrH->m_pCvt;
    int16_t nReadIdx, nRdIdx, nWrIdx;
    {
        TCSLock oLock(pCvt->m_oCS);
        nReadIdx = pCtr->m_nEvReadIdx;
        nRdIdx = pCtr->m_nEvRdIdx;
        nWrIdx = pCtr->m_nEvWrIdx;
    }
    // A pointer that is already set is kept, so a repeated call does not move the reading back or
    // forward.
    if (nReadIdx != -1)
        return;
    int32_t nNew = -1;
    if (m_pCtrI->EventLog()) {
        // If the record has no position and the controller's pointer is 40, the record is set to
        // 40 and reading starts there. If the record already stands at 25, 25 is used and the 40
        // is ignored.
        if (m_pCtrI->m_nEvLogIdx == -1 && nRdIdx != -1)
            m_pCtrI->SetEvLogIdx(nRdIdx);
        nNew = m_pCtrI->m_nEvLogIdx;
    } else if (m_pCtrI->EventMonitor() && nWrIdx != -1) {
        nNew = nWrIdx;
    }
    // With no known position the pointer stays at -1, and a later call can still set it.
    if (nNew == -1)
        return;
    {
        TCSLock oLock(pCvt->m_oCS);
        // The lock was released while the record was consulted, so the pointer may have been set
        // meanwhile. It is tested again, and a value found there wins.
        if (pCtr->m_nEvReadIdx == -1)
            pCtr->m_nEvReadIdx = int16_t(nNew);
    }
    pCvt->UpdateThread();
}

// ---- the handle's callbacks -----------------------------------------------------------------------------------

void TCtrTabWork::CvtH_OnMessage(TCvtHandle*, TCvtNotifs AMsgs)
{
    if (AMsgs.Contains(TCvtThread::TCvtNotification::cvtnConnectChanged) && Hooks.CvtConnectChanged)
        Hooks.CvtConnectChanged();
}

// One call can carry several notifications, so they are tested one by one and not as alternatives.
// The command flag is refreshed first, CheckEventLogNew runs before the NewEvents hook, and
// CtrNotify comes last, after this object's own handling.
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
    int32_t nAddress;
    {
        TCSLock oLock(m_oCtrH->m_pCvt->m_oCS);
        nAddress = m_oCtrH->m_pCtr->m_nAddress & 0xFF;
    }
    TCtrInfo& r = *m_pCtrI;
    // SetDeviceInfo takes the whole set of values, so the record's own ones are handed back and
    // only the address is new. The pointer to its present information lines passes those on as
    // well.
    r.SetDeviceInfo(nAddress, r.m_nCtrFlags, r.m_nFwVersion, r.m_dtFwBuild, r.m_nBankSize, r.m_nPassPoint, r.m_nCtrMode,
                    &r.m_sInfoLines);
}

void TCtrTabWork::CtrH_InfoLines()
{
    QString sLines;
    uint16_t nFwVersion;
    TDateTime dtBuild;
    {
        TCSLock oLock(m_oCtrH->m_pCvt->m_oCS);
        // Until the lines are complete nothing is taken, and the record keeps its version and
        // build date.
        if (!m_oCtrH->m_pCtr->GetInfoLinesInit())
            return;
        sLines = m_oCtrH->m_pCtr->m_sInfoLines;
        nFwVersion = m_oCtrH->m_pCtr->m_nFwVersion;
        dtBuild = m_oCtrH->m_pCtr->m_dtFwBuild;
    }
    TCtrInfo& r = *m_pCtrI;
    // The version and the build date go in together with the lines, all three from one locked
    // copy; the remaining values are the record's own.
    r.SetDeviceInfo(r.m_nAddress, r.m_nCtrFlags, nFwVersion, dtBuild, r.m_nBankSize, r.m_nPassPoint, r.m_nCtrMode,
                    &sLines);
}

void TCtrTabWork::CtrH_EventIdxsChanged()
{
    bool fUnknown;
    {
        TCSLock oLock(m_oCtrH->m_pCvt->m_oCS);
        // One unknown pointer, write or read, is enough for the warning. It is sent after the lock
        // is released.
        fUnknown = m_oCtrH->m_pCtr->m_nEvWrIdx == -1 || m_oCtrH->m_pCtr->m_nEvRdIdx == -1;
    }
    if (fUnknown)
        g_pApp->AddAppMsg(TLogMsgType::lmWarning, m_fnTabName(), tr("Incorrect event pointers"), Now());
}

void TCtrTabWork::CtrH_ExtAskChanged()
{
    uint8_t nState, n12V, nCR2032, nTemperature;
    {
        // The four values are copied under one lock, so the record does not mix two answers of the
        // controller.
        TCSLock oLock(m_oCtrH->m_pCvt->m_oCS);
        const TDispCtr& c = *m_oCtrH->m_pCtr;
        nState = c.m_nCtrState;
        n12V = c.m_n12V;
        nCR2032 = c.m_nCR2032;
        nTemperature = c.m_nTemperature;
    }
    m_pCtrI->SetExtAskInfo(nState, n12V, nCR2032, nTemperature);
}

// ---- reading the parameters after a connect -------------------------------------------------------------------

uint32_t TCtrTabWork::PrepareRereadParams(std::vector<TGroupNotRead>& VNotRead)
{
    // Marks the selected items of the controller object as pending reads and returns the mask of
    // groups to ask for. Selected groups that the device layer refuses go into VNotRead with their
    // reason. The lock is held to the end, so the marks appear to other lock holders as one
    // change.
    const uint32_t nAsk = uint32_t(g_pAppSettings->m_nCtrRACParams.ToBits());
    TController& c = *m_oCtrH->m_pCtr;
    TCSLock oLock(m_oCtrH->m_pCvt->m_oCS);
    const TCtrFlags f = c.m_nCtrFlags;
    uint32_t nGroups = 0;
    const int nDoors = c.GetIOCount();
    // The doors index the banks, so only banks of existing doors are marked here.
    for (int d = 0; d < nDoors; ++d) {
        TCtrBank& rBank = c.m_aBanks[size_t(d)];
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
        // With dual zones the time zones of bank 1 are needed even when there is one door and the
        // loop above marked bank 0 only. Marking them twice does no harm, because MarkRead just
        // sets the same two values again.
        if (f.Contains(TCtrFlag::ctrfDualZone))
            for (TCtrTimeZone& z : c.m_aBanks[1].m_aTimeZones)
                MarkRead(z);
        if (f.Contains(TCtrFlag::ctrfModes))
            for (TCtrTimeZone& z : c.m_aModeTZs)
                MarkRead(z);
        nGroups |= GroupBit(TCtrParamKind::ctrpTimeZones);
    }
    // The groups of a single item or block: only where the controller has them, and only where the
    // device layer can read them; a group it would pass over is not asked for.
    auto readable = [&](TCtrParamKind AKind, bool AHas) {
        // A group that is not selected, or that the controller lacks, is left out silently; only a
        // refusal by the device layer is recorded.
        if (!HasGroup(nAsk, AKind) || !AHas)
            return false;
        if (const HRESULT nReason = TCtrData(c).GroupRefusal(AKind); nReason < 0) {
            VNotRead.push_back({AKind, nReason});
            return false;
        }
        nGroups |= GroupBit(AKind);
        return true;
    };
    // The call does more than test: it adds the group's bit or records the refusal. Each group
    // therefore needs exactly one call, and its items are marked only when its bit was set.
    if (readable(TCtrParamKind::ctrpEC, f.Contains(TCtrFlag::ctrfElectro)))
        MarkRead(c.m_rElConfig);
    if (readable(TCtrParamKind::ctrpSecurity, f.Contains(TCtrFlag::ctrfExtAsk)))
        MarkRead(c.m_rSecurity);
    if (readable(TCtrParamKind::ctrpFire, f.Contains(TCtrFlag::ctrfExtAsk)))
        MarkRead(c.m_rFire);
    if (readable(TCtrParamKind::ctrpApbTime, f.Contains(TCtrFlag::ctrfAPB)))
        MarkRead(c.m_rApbTime);
    if (readable(TCtrParamKind::ctrpCvd19Maxs, f.Contains(TCtrFlag::ctrfAntiCovid)))
        for (auto& m : c.m_aCvd19Maxs)
            MarkRead(m);
    return nGroups;
}

void TCtrTabWork::ReportNotRead(const std::vector<TGroupNotRead>& ANotRead)
{
    // The title needs the controller's number and bank size; they are copied once, so the lock is
    // not held while messages are added.
    uint32_t nCtrId, nBankSize;
    {
        TCSLock oLock(m_oCtrH->m_pCvt->m_oCS);
        nCtrId = m_oCtrH->m_pCtr->m_nCtrId;
        nBankSize = m_oCtrH->m_pCtr->m_nBankSize;
    }
    for (const TGroupNotRead& r : ANotRead) {
        // A mask of just this group's bit gives the title of a read of that group alone, so each
        // refused group gets its own message.
        const QString sTitle = TController::CmdTitle(TController::TCmdKind::cReadCtrParams,
                                                     {int64_t(GroupBit(r.nKind)), 0, 0, 0}, nCtrId, nBankSize);
        g_pApp->AddAppMsg(TLogMsgType::lmError, m_fnTabName(),
                          TZAppCmd::FailureText(sTitle, ReturnCodeToText(r.nReason), false), Now());
    }
}

void TCtrTabWork::RereadCtrParams()
{
    if (m_oCtrH == nullptr)
        return;
    std::vector<TGroupNotRead> aNotRead;
    const uint32_t nGroups = PrepareRereadParams(aNotRead);
    // Refusals are reported before the test for an empty mask, so they are shown even when no
    // readable group remains.
    ReportNotRead(aNotRead);
    // Nothing readable asked for: no command, which would report a read that read nothing.
    if (nGroups == 0)
        return;
    // The mask is captured by value, so the finish handler transfers what this command asked for
    // even if the settings change during the read.
    StartParamsCmd(
        false, nGroups, [this, nGroups](TCvtAppCmd* C) { RereadCtrParamsDone(C, nGroups); }, true);
}

void TCtrTabWork::RereadCtrParamsDone(TCvtAppCmd* ACmd, uint32_t AGroups)
{
    // Without a usable result the record is not touched.
    if (!TakeCmdResult(ACmd))
        return;
    // The guards end in reverse order: the controller's update closes before the document's.
    TDocUpdateGuard oDocUpdate;
    TCtrUpdateGuard oCtrUpdate(*m_pCtrI);
    if (HasGroup(AGroups, TCtrParamKind::ctrpLockTimes))
        ApplyLockTimes();
    if (HasGroup(AGroups, TCtrParamKind::ctrpTimeZones))
        ApplyTimeZones();
    // The keys need the record's card dump to merge into; without one they are skipped.
    if (HasGroup(AGroups, TCtrParamKind::ctrpKeys) && m_pCtrI->m_oCardsDump) {
        TCtrReadKeys oRead;
        {
            TCSLock oLock(m_oCtrH->m_pCvt->m_oCS);
            // The cells are taken out under the lock and merged after it, so the converter is not
            // held up by the merge.
            oRead = TakeReadKeyCells(*m_oCtrH->m_pCtr);
        }
        // This must be read before the merge, which can set the same flag. Afterwards the
        // operator's unsaved changes could not be told from those of the controller.
        const bool fOperatorChanges = m_pCtrI->m_oCardsDump->m_fModified;
        MergeReadKeys(*m_pCtrI, oRead);
        // What the controller reported is stored at once, as its lock times and time zones are: the
        // tab shows a change only for what the operator changed and has not saved yet.
        if (!fOperatorChanges && m_pCtrI->m_oCardsDump->m_fModified)
            m_pCtrI->SaveCardsDump();
    }
    if (HasGroup(AGroups, TCtrParamKind::ctrpEC) && m_pCtrI->HasFlag(TCtrFlag::ctrfElectro)) {
        TElectroConfig rEc;
        {
            TCSLock oLock(m_oCtrH->m_pCvt->m_oCS);
            rEc = m_oCtrH->m_pCtr->m_rElConfig;
        }
        // Only a block that was read successfully is stored; otherwise the record keeps its former
        // values.
        if (rEc.m_nSyncStatus == TCtrSyncStatus::ssSucc)
            m_pCtrI->SetEcParams(rEc.m_nPowerConfig, rEc.m_nPowerDelay, true);
    }
}
