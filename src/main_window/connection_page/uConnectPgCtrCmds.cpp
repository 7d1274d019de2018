/*
 * Translates a menu action into a controller command and sends it to the selected controllers.
 * CtrCmdOfAction fills the arguments once for the whole selection; SendCtrCmd then tests each
 * controller, asks for its converter handle and starts a separate command for it. Toggle commands
 * get their direction only at that last step, from the state of the controller concerned, so one
 * action can switch two controllers in opposite directions.
 */
#include "main_window/connection_page/uConnectPgCtrCmds.h"

#include "app/uApp.h"
#include "devices/uCvtAppCmd.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

namespace {

using C = TConnCtrCmd;
using K = TMyActionKind;

constexpr uint16_t kNoSecondDoorTime = 3000;

// One of the flags is enough; an empty list gives false.
bool HasAnyFlag(const TCtrInfo& ACtrI, std::initializer_list<TCtrFlag> AFlags)
{
    for (TCtrFlag f : AFlags)
        if (ACtrI.CtrFlags().Contains(f))
            return true;
    return false;
}

// Picks the call that matches the command. The caller has already checked that the controller
// qualifies, so nothing is tested again here.
void StartOne(TCvtAppCmd& ACmd, TCvtHandle* ACvtH, const TCtrInfo& ACtrI, const TConnCtrCmdArgs& AArgs)
{
    using S = TCtrIStateFlag;
    const uint8_t nAddr = CmdCtrAddress(ACtrI.m_nAddress);
    const uint32_t nId = ACtrI.m_nId;
    switch (AArgs.m_nCmd) {
    case C::ccOpenDoor:
        ACmd.StartOpenDoor(ACvtH, nAddr, AArgs.m_fOn, nId, ACtrI.m_nModel);
        break;
    case C::ccLockDoor:
    case C::ccToggleLockDoor: {
        // A lock mode known to be on is switched off; one that is off or not read yet is switched on.
        const bool fLock = AArgs.m_nCmd == C::ccLockDoor
                               ? AArgs.m_fOn
                               : !(ACtrI.HasState(S::ctrisLockDoorValid) && ACtrI.HasState(S::ctrisLockDoor));
        // Locking and unlocking use the same call and differ only in the two times.
        const auto [t1, t2] = LockDoorTimes(ACtrI, fLock);
        ACmd.StartSetLockDoorMode(ACvtH, nAddr, nId, t1, t2);
        break;
    }
    case C::ccEvacuation:
        ACmd.CvtSetEvacuationMode(ACvtH, nAddr, nId, AArgs.m_fOn);
        break;
    case C::ccToggleEvacuation:
        // Switches on only if neither state is set. With either ctrisOldEmergOpen or ctrisFireMode
        // set, the toggle switches off.
        ACmd.CvtSetEvacuationMode(ACvtH, nAddr, nId,
                                  !ACtrI.HasState(S::ctrisOldEmergOpen) && !ACtrI.HasState(S::ctrisFireMode));
        break;
    case C::ccSecurity:
        ACmd.CvtSetSecurityMode(ACvtH, nAddr, nId, AArgs.m_fOn);
        break;
    case C::ccAlarm:
        ACmd.CvtSetAlarmMode(ACvtH, nAddr, nId, AArgs.m_fOn);
        break;
    case C::ccPower:
        ACmd.CvtSetEcPower(ACvtH, nAddr, nId, AArgs.m_fOn);
        break;
    case C::ccSyncClock:
        ACmd.CvtSyncClock(ACvtH, nAddr, nId);
        break;
    case C::ccCtrMode:
        ACmd.CvtSetCtrMode(ACvtH, nAddr, nId, AArgs.m_nMode);
        break;
    }
}

} // namespace

// Higher bits are dropped without an error: 0x105 becomes 0x05, and -1 becomes 255.
uint8_t CmdCtrAddress(int32_t AAddress)
{
    return uint8_t(AAddress & 0xFF);
}

// Writes to VArgs only when it returns true; for other kinds the caller's arguments stay as they
// were.
bool CtrCmdOfAction(TMyActionKind AKind, TConnCtrCmdArgs& VArgs)
{
    // Replaces all the fields, so no switch or mode is left over from an earlier use of VArgs.
    auto set = [&VArgs](C ACmd, bool AOn = false) {
        VArgs = TConnCtrCmdArgs{ACmd, AOn, TCtrMode::cmNormal};
        return true;
    };
    switch (AKind) {
    // For the door the flag means the direction, not on or off: false opens to enter, true to
    // exit.
    case K::maOpenToEnter:
        return set(C::ccOpenDoor, false);
    case K::maOpenToExit:
        return set(C::ccOpenDoor, true);
    case K::maLockDoor:
        return set(C::ccLockDoor, true);
    case K::maUnlockDoor:
        return set(C::ccLockDoor, false);
    // The flag stays false and is not used; StartOne works out the direction for each controller.
    case K::maLockDoorMode:
        return set(C::ccToggleLockDoor);
    case K::maCtrEvacuationOn:
        return set(C::ccEvacuation, true);
    case K::maCtrEvacuationOff:
        return set(C::ccEvacuation, false);
    case K::maEvacuationMode:
        return set(C::ccToggleEvacuation);
    case K::maCtrSecurityOn:
        return set(C::ccSecurity, true);
    case K::maCtrSecurityOff:
        return set(C::ccSecurity, false);
    case K::maCtrAlarmOn:
        return set(C::ccAlarm, true);
    case K::maCtrAlarmOff:
        return set(C::ccAlarm, false);
    case K::maCtrPowerOn:
        return set(C::ccPower, true);
    case K::maCtrPowerOff:
        return set(C::ccPower, false);
    case K::maCtrSyncClock:
        return set(C::ccSyncClock);
    case K::maCtrModeNormal:
    case K::maCtrModeBlock:
    case K::maCtrModeFree:
    case K::maCtrModeWait:
        set(C::ccCtrMode);
        // Replaces the normal mode that set has just stored. The mode is the number of the kind
        // less 103, so the four kinds must keep their distance from the values of TCtrMode;
        // renumbering either enum would send a different mode.
        VArgs.m_nMode = TCtrMode(int(AKind) - 103);
        return true;
    default:
        return false;
    }
}

// Presence and a port of a known type are required for every command, which is why SendCtrCmd can
// follow m_pPort without a test. The features are tested only after that.
bool CtrQualifiesForCmd(const TCtrInfo& ACtrI, TConnCtrCmd ACmd)
{
    if (!(ACtrI.IsPresent() || ACtrI.AlwaysPresent()) || !ACtrI.m_pPort ||
        ACtrI.m_pPort->m_nPortType == TPortType::ptPortUndef)
        return false;
    switch (ACmd) {
    case C::ccEvacuation:
    case C::ccToggleEvacuation:
        return HasAnyFlag(ACtrI, {TCtrFlag::ctrfOldEmergOpen, TCtrFlag::ctrfExtAsk});
    case C::ccSecurity:
    case C::ccAlarm:
        return HasAnyFlag(ACtrI, {TCtrFlag::ctrfExtAsk});
    case C::ccPower:
        return HasAnyFlag(ACtrI, {TCtrFlag::ctrfElectro});
    case C::ccCtrMode:
        return HasAnyFlag(ACtrI, {TCtrFlag::ctrfModes});
    // Door opening, door lock and clock need no feature flag.
    default:
        return true;
    }
}

// Each missing door has its own default. If the first door's time is 500 and there is no second
// door, unlocking gives 500 and 3000; without a first door its time is 0.
std::pair<uint16_t, uint16_t> LockDoorTimes(const TCtrInfo& ACtrI, bool ALock)
{
    if (ALock)
        return {0, 0};
    const uint16_t t1 = ACtrI.m_aIOs[0] ? ACtrI.m_aIOs[0]->m_aLTimes[0] : 0;
    const uint16_t t2 = ACtrI.m_aIOs[1] ? ACtrI.m_aIOs[1]->m_aLTimes[0] : kNoSecondDoorTime;
    return {t1, t2};
}

int SendCtrCmd(const std::vector<TCtrInfo*>& ACtrs, const TConnCtrCmdArgs& AArgs, const TCvtHandleOfPort& AHandleOf)
{
    int nSent = 0;
    for (const TCtrInfo* pCtr : ACtrs) {
        // A controller that does not take the command is passed over, like one whose converter the page
        // does not hold: the controllers selected after it still get theirs.
        if (!CtrQualifiesForCmd(*pCtr, AArgs.m_nCmd))
            continue;
        // An empty function is treated like a null handle: the controller is skipped and not
        // counted.
        TCvtHandle* pCvtH = AHandleOf ? AHandleOf(*pCtr->m_pPort) : nullptr;
        if (!pCvtH)
            continue;
        auto* pCmd = new TCvtAppCmd;
        // Takes hold of the command before it is started and keeps it until the end of the pass,
        // through StartOne and AddCmd.
        TZAppCmdRef oRef(pCmd);
        // The initiator and the background mode are set before StartOne, so they are in place when
        // the command starts.
        pCmd->m_sInitiator = pCtr->GetDisplayName();
        pCmd->m_fBgMode = true;
        StartOne(*pCmd, pCvtH, *pCtr, AArgs);
        if (g_pApp)
            g_pApp->AddCmd(pCmd);
        // Counts started commands, not finished ones; a later failure does not show in the result.
        ++nSent;
    }
    return nSent;
}
