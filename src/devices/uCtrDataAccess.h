#pragma once

// The controller object's own update operations, for TCtrData's files only: the controller keeps
// them for its converter thread, and TCtrData runs on that thread on the controller's behalf.

#include "devices/uController.h"

struct TCtrDataAccess : TController
{
    using TController::EnsureConnected;
    using TController::ReadInfoLines;
    using TController::SetCvd19Counts;
    using TController::UpdateCtrMode;
    using TController::UpdateEcState;
    using TController::UpdateLockDoor;
    using TController::UpdateOldEmergOpen;
};

// Calls a member made reachable above on AObj, e.g. CtrCall(ctr, &TCtrDataAccess::UpdateLockDoor, true, true).
template <typename TMember, typename... TArgs> auto CtrCall(TController& AObj, TMember AMember, TArgs&&... AArgs)
{
    return (AObj.*AMember)(std::forward<TArgs>(AArgs)...);
}
