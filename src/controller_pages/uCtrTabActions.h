#pragma once

// The window actions a controller tab handles itself (the door, mode, security, alarm, evacuation and
// power commands, and a few services of later pages): whether an action is the tab's, its enabled
// and checked state from the controller record, and its run through the tab's device work. Plain
// functions, tested without a screen. Main thread only.

#include "foundation/uGuiTypes.h"

class TCtrInfo;
class TCtrTabWork;

struct TCtrActionState
{
    bool fEnabled = false;
    bool fCheckable = false;
    bool fChecked = false;
};

// Whether the tab answers the action itself (other kinds go to the current sub-page).
bool IsCtrTabAction(TMyActionKind AType);
// ACanCmd: the tab may start controller commands (connected or connecting).
TCtrActionState CtrTabActionState(TMyActionKind AType, const TCtrInfo& ACtrI, bool ACanCmd);
// Runs an enabled action of the tab; false for a kind that is not the tab's.
bool CtrTabActionExecute(TMyActionKind AType, TCtrTabWork& AWork);
