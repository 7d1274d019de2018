/*
 * Brings the controllers found by a converter thread into the document and works out which ones
 * have vanished. MergeCtrScan marks all controllers of the thread's port, clears the mark of each
 * one in the scan map while CopyScanInfo updates it, and then treats those still marked as not
 * found. The scan map is read under the thread's lock, but the closing pass needs only the
 * document and the copied fScanInit.
 */
#include "main_window/connection_page/uConnectPgScan.h"

#include "devices/uConverter.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"

namespace {

using SF = TSCIFlag;

// The result covers only device information and presence. Changes in sensors, event indexes and
// modes go through their setters without being reported.
bool CopyScanInfo(TCtrInfo& ACtrI, const TScanCtrInfo& AInfo)
{
    bool fChanged = false;
    TCtrFlags nFlags = ACtrI.m_nCtrFlags;
    // Flags named in m_nInitCtrFlags are cleared before the scanned ones are added, so other
    // stored flags survive. Stored {A, B} with init {B, C} and scanned {C} gives {A, C}.
    nFlags -= AInfo.m_nInitCtrFlags;
    nFlags += AInfo.m_nCtrFlags;
    // A bank size of 0 in the scan keeps the stored one.
    const uint32_t nBankSize = AInfo.m_nBankSize != 0 ? AInfo.m_nBankSize : ACtrI.m_nBankSize;
    const TCtrMode nMode = AInfo.m_nFlags.Contains(SF::scifCtrModeValid) ? AInfo.m_nCtrMode : ACtrI.m_nCtrMode;
    // The scan carries no build date, so the stored one is kept only while the firmware version is
    // the same; a new version resets it to 0.
    const TDateTime dtBuild = ACtrI.m_nFwVersion == AInfo.m_nFwVersion ? ACtrI.m_dtFwBuild : 0;
    fChanged |= ACtrI.SetDeviceInfo(AInfo.m_nAddress, nFlags, AInfo.m_nFwVersion, dtBuild, nBankSize,
                                    AInfo.m_nPassPoint, nMode, nullptr);
    if (AInfo.m_nFlags.Contains(SF::scifSensorsValid))
        ACtrI.SetExtAskInfo(AInfo.m_nExtAskState, AInfo.m_n12V, AInfo.m_nCR2032, AInfo.m_nTemperature);
    else
        ACtrI.ResetSensorsValidFlag();
    ACtrI.SetEventIdxs(AInfo.m_nRdEvIdx, AInfo.m_nWrEvIdx);
    const TSCIFlags f = AInfo.m_nFlags;
    ACtrI.SetClockSync(f.Contains(SF::scifClockSyncValid), f.Contains(SF::scifClockSync));
    ACtrI.SetLockDoorMode(f.Contains(SF::scifLockDoorValid), f.Contains(SF::scifLockDoor));
    ACtrI.SetOldEmergOpenMode(f.Contains(SF::scifOldEmergOpenValid), f.Contains(SF::scifOldEmergOpen));
    ACtrI.SetFireMode(f.Contains(SF::scifFireValid), f.Contains(SF::scifFire));
    ACtrI.SetSecurityMode(f.Contains(SF::scifSecurityValid), f.Contains(SF::scifSecurity));
    ACtrI.SetAlarmMode(f.Contains(SF::scifAlarmValid), f.Contains(SF::scifAlarm));
    ACtrI.SetEcPower(f.Contains(SF::scifEcPowerValid), f.Contains(SF::scifEcPower));
    fChanged |= ACtrI.SetPresentFlag(true, true);
    return fChanged;
}

} // namespace

bool MergeCtrScan(TCvtThread& ACvt)
{
    if (!g_pDbDoc || !g_pDocDevices)
        return false;
    TCvtPortInfo* pPort = nullptr;
    if (!g_pDocDevices->m_oPortMap.TryGetPort(ACvt.PortType(), ACvt.PortName(), pPort))
        return false;
    bool fResult = false;
    TDocUpdateGuard upd;
    for (const auto& pCtr : pPort->m_oCtrs)
        pCtr->SetState(TCtrIStateFlag::ctrisMarked, true);
    bool fScanInit = false;
    {
        TCSLock lock(ACvt.m_oCS);
        fScanInit = ACvt.ScanCtrsInit();
        for (const auto& [nId, pInfo] : ACvt.ScanCtrMap()) {
            TCtrInfo* pCtr = g_pDbDoc->GetCtrInfo(nId);
            if (!pCtr) {
                pCtr = g_pDbDoc->NewCtrInfo(nId, pInfo->m_nAddress, pInfo->m_nBankSize, pInfo->m_nCtrFlags,
                                            pInfo->m_nFwVersion, 0, pInfo->m_nPassPoint, false, pPort, QString(),
                                            QString());
                fResult = true;
            }
            // A record created just above already has this port, so only known controllers are
            // moved.
            if (pCtr->m_pPort != pPort)
                fResult |= pCtr->SetPort(pPort);
            pCtr->SetState(TCtrIStateFlag::ctrisMarked, false);
            fResult |= CopyScanInfo(*pCtr, *pInfo);
        }
    }
    // The mark is cleared here too, so that none is left on this port's controllers after the
    // merge.
    for (const auto& pCtr : pPort->m_oCtrs) {
        if (!pCtr->HasState(TCtrIStateFlag::ctrisMarked))
            continue;
        pCtr->SetState(TCtrIStateFlag::ctrisMarked, false);
        fResult |= pCtr->SetPresentFlag(fScanInit, false);
    }
    return fResult;
}
