/*
 * Three switches over the same action kinds answer three questions for a controller tab: whether
 * the kind is the tab's own, how its button should look, and what to run. The look is worked out
 * afresh from the controller record and the caller's ACanCmd, and nothing is kept between calls.
 * Execution does not check the look again, so the caller must run only kinds whose state came back
 * enabled. A new kind needs an entry in all three: the state switch leaves an unlisted kind
 * disabled, and the execute switch falls back to the membership list.
 */
#include "controller_pages/uCtrTabActions.h"

#include "controller_work/uCtrTabWork.h"
#include "model/uDbTypesCtrInfo.h"

namespace {

using A = TMyActionKind;
using S = TCtrIStateFlag;

bool HasMode(const TCtrInfo& ACtrI, TCtrMode AMode)
{
    return ACtrI.m_nCtrMode == AMode;
}

} // namespace

// Besides routing, this list decides what CtrTabActionExecute returns for a kind it has no case
// for.
bool IsCtrTabAction(TMyActionKind AType)
{
    switch (AType) {
    case A::maOpenToEnter:
    case A::maOpenToExit:
    case A::maLockDoor:
    case A::maUnlockDoor:
    case A::maLockDoorMode:
    case A::maCtrEvacuationOff:
    case A::maCtrEvacuationOn:
    case A::maEvacuationMode:
    case A::maCtrSecurityOff:
    case A::maCtrSecurityOn:
    case A::maCtrSecurityMode:
    case A::maCtrAlarmOff:
    case A::maCtrAlarmOn:
    case A::maCtrAlarmMode:
    case A::maCtrPowerOff:
    case A::maCtrPowerOn:
    case A::maCtrPowerMode:
    case A::maCtrSyncClock:
    case A::maRefreshHandbook:
    case A::maPhotoVerif:
    case A::maCtrModeNormal:
    case A::maCtrModeBlock:
    case A::maCtrModeFree:
    case A::maCtrModeWait:
        return true;
    default:
        return false;
    }
}

// The result starts with all flags false, so a kind without a case stays disabled and not
// checkable. The checked flag is read from the record without regard to ACanCmd, so a mode can be
// shown as checked while its action is disabled.
TCtrActionState CtrTabActionState(TMyActionKind AType, const TCtrInfo& ACtrI, bool ACanCmd)
{
    TCtrActionState r;
    const bool fExtAsk = ACtrI.HasFlag(TCtrFlag::ctrfExtAsk);
    // Either flag is enough for the evacuation commands, while security and alarm need ctrfExtAsk
    // itself.
    const bool fEvacuation = ACanCmd && (ACtrI.HasFlag(TCtrFlag::ctrfOldEmergOpen) || fExtAsk);
    // Only bit 0 of m_nEcFlags enables the power actions; a value of 2 leaves them disabled.
    const bool fPower = ACanCmd && (ACtrI.m_nEcFlags & 1) != 0;
    const bool fModes = ACanCmd && ACtrI.HasFlag(TCtrFlag::ctrfModes);
    switch (AType) {
    case A::maOpenToEnter:
    case A::maOpenToExit:
        r.fEnabled = ACanCmd;
        break;
    case A::maCtrEvacuationOff:
    case A::maCtrEvacuationOn:
        r.fEnabled = fEvacuation;
        break;
    case A::maEvacuationMode:
        r.fEnabled = fEvacuation;
        r.fCheckable = true;
        // Either of the two states counts as evacuation being on.
        r.fChecked = ACtrI.HasState(S::ctrisOldEmergOpen) || ACtrI.HasState(S::ctrisFireMode);
        break;
    case A::maCtrSecurityOff:
    case A::maCtrSecurityOn:
    case A::maCtrAlarmOff:
    case A::maCtrAlarmOn:
        r.fEnabled = ACanCmd && fExtAsk;
        break;
    case A::maCtrSecurityMode:
        r.fEnabled = ACanCmd && fExtAsk;
        r.fCheckable = true;
        r.fChecked = ACtrI.HasState(S::ctrisSecurityMode);
        break;
    case A::maCtrAlarmMode:
        r.fEnabled = ACanCmd && fExtAsk;
        r.fCheckable = true;
        r.fChecked = ACtrI.HasState(S::ctrisAlarmMode);
        break;
    case A::maCtrPowerOff:
    case A::maCtrPowerOn:
        r.fEnabled = fPower;
        break;
    case A::maCtrPowerMode:
        r.fEnabled = fPower;
        r.fCheckable = true;
        // Bit 0 of m_nEcState counts only while ctrisEcStateValid is set; without it the action
        // shows unchecked even if the bit is 1.
        r.fChecked = ACtrI.HasState(S::ctrisEcStateValid) && (ACtrI.m_nEcState & 1) != 0;
        break;
    case A::maCtrModeNormal:
    case A::maCtrModeBlock:
    case A::maCtrModeFree:
    case A::maCtrModeWait: {
        // The array is indexed by the distance from maCtrModeNormal, so the four action kinds must
        // stay consecutive and in the order of this array. For maCtrModeFree the distance is 2,
        // which picks cmFree. Inserting a kind between them would shift the index and check the
        // wrong mode or read past the end.
        static constexpr TCtrMode c_aModes[] = {TCtrMode::cmNormal, TCtrMode::cmBlock, TCtrMode::cmFree,
                                                TCtrMode::cmWait};
        r.fEnabled = fModes;
        r.fCheckable = true;
        r.fChecked = HasMode(ACtrI, c_aModes[int(AType) - int(A::maCtrModeNormal)]);
        break;
    }
    // These two send no controller command through ACanCmd's gate, so they stay enabled when
    // commands may not start.
    case A::maRefreshHandbook:
    case A::maPhotoVerif:
        r.fEnabled = true;
        break;
    case A::maLockDoor:
    case A::maUnlockDoor:
    case A::maCtrSyncClock:
        r.fEnabled = ACanCmd;
        break;
    case A::maLockDoorMode:
        r.fEnabled = ACanCmd;
        r.fCheckable = true;
        r.fChecked = ACtrI.HasState(S::ctrisLockDoor);
        break;
    default:
        break;
    }
    return r;
}

// Each case makes one call on AWork and returns true, which says that the kind was the tab's, not
// that the device carried the command out.
bool CtrTabActionExecute(TMyActionKind AType, TCtrTabWork& AWork)
{
    switch (AType) {
    case A::maOpenToEnter:
        AWork.DoOpenDoor(false);
        return true;
    case A::maOpenToExit:
        AWork.DoOpenDoor(true);
        return true;
    case A::maCtrEvacuationOff:
        AWork.SetEvacuationMode(false);
        return true;
    case A::maCtrEvacuationOn:
        AWork.SetEvacuationMode(true);
        return true;
    case A::maEvacuationMode:
        AWork.ToggleEvacuationMode();
        return true;
    case A::maCtrSecurityOff:
        AWork.SetSecurityMode(false);
        return true;
    case A::maCtrSecurityOn:
        AWork.SetSecurityMode(true);
        return true;
    case A::maCtrSecurityMode:
        AWork.ToggleSecurityMode();
        return true;
    case A::maCtrAlarmOff:
        AWork.SetAlarmMode(false);
        return true;
    case A::maCtrAlarmOn:
        AWork.SetAlarmMode(true);
        return true;
    case A::maCtrAlarmMode:
        AWork.ToggleAlarmMode();
        return true;
    case A::maCtrPowerOff:
        AWork.PowerOff();
        return true;
    case A::maCtrPowerOn:
        AWork.PowerOn();
        return true;
    case A::maCtrPowerMode:
        AWork.TogglePowerMode();
        return true;
    case A::maCtrModeNormal:
        AWork.SetCtrMode(TCtrMode::cmNormal);
        return true;
    case A::maCtrModeBlock:
        AWork.SetCtrMode(TCtrMode::cmBlock);
        return true;
    case A::maCtrModeFree:
        AWork.SetCtrMode(TCtrMode::cmFree);
        return true;
    case A::maCtrModeWait:
        AWork.SetCtrMode(TCtrMode::cmWait);
        return true;
    case A::maLockDoor:
        AWork.SetLockDoorMode(true);
        return true;
    case A::maUnlockDoor:
        AWork.SetLockDoorMode(false);
        return true;
    case A::maLockDoorMode:
        AWork.ToggleLockDoorMode();
        return true;
    case A::maCtrSyncClock:
        AWork.SyncClock();
        return true;
    case A::maRefreshHandbook:
        AWork.RefreshHandbook();
        return true;
    default:
        // A kind of the tab without a case above, such as maPhotoVerif, returns true with nothing
        // run; a foreign kind returns false.
        return IsCtrTabAction(AType);
    }
}
