#pragma once

// The connection page's immediate commands to the selected controllers: open the door, the door-lock,
// evacuation, security and alarm modes, power, the clock and the controller mode. Each qualifying
// controller gets one background application command through the converter handle that the page
// already holds for its port (none is ever opened for it); the program messages report each
// command's start and end. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TCtrInfo;
class TCvtHandle;
class TCvtPortInfo;

enum class TConnCtrCmd : uint8_t
{
    ccOpenDoor,
    ccLockDoor,
    ccToggleLockDoor,
    ccEvacuation,
    ccToggleEvacuation,
    ccSecurity,
    ccAlarm,
    ccPower,
    ccSyncClock,
    ccCtrMode
};

struct TConnCtrCmdArgs
{
    TConnCtrCmd m_nCmd = TConnCtrCmd::ccOpenDoor;
    bool m_fOn = false; // on, lock, or to exit for the door
    TCtrMode m_nMode = TCtrMode::cmNormal;
};

// The command of a main-window action kind; false for kinds that send nothing from this page.
bool CtrCmdOfAction(TMyActionKind AKind, TConnCtrCmdArgs& VArgs);
// Whether a controller takes the command: present or always present, on a port of a known type, and
// with the feature the command needs.
bool CtrQualifiesForCmd(const TCtrInfo& ACtrI, TConnCtrCmd ACmd);
// The two times a door-lock command sends: 0 and 0 to lock; to unlock the doors' open times, 3000 for a
// second door the controller does not have.
std::pair<uint16_t, uint16_t> LockDoorTimes(const TCtrInfo& ACtrI, bool ALock);

// The bus address a controller command carries: the low 8 bits of the controller's address.
uint8_t CmdCtrAddress(int32_t AAddress);

// The converter handle the page holds for a port, or null.
using TCvtHandleOfPort = std::function<TCvtHandle*(const TCvtPortInfo& APortI)>;
// Sends the command to each controller in order that qualifies and whose converter the page holds;
// the others are passed over. Returns how many commands were started.
int SendCtrCmd(const std::vector<TCtrInfo*>& ACtrs, const TConnCtrCmdArgs& AArgs, const TCvtHandleOfPort& AHandleOf);
