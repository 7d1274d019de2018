#pragma once

// The live controller as the controller tab's work and its pages reach it for their rules: whether a
// controller object stands behind the tab, the state shown from it, the items a parameter command starts
// from, the parameter commands and the direct requests the tab's edits send. Over the tab's controller
// handle it is the device layer's link and the converter thread behind it (TCtrTabWork's own); a test
// hands the work one that answers from a state it sets and records what is sent, so that a page's rules
// run without a converter thread. The rest (event ranges, key cells, fetch positions) stays on the
// handle's TCtrLink, which over no handle reads the defaults and changes nothing.
// Main thread only.

#include "devices/uCtrLink.h"
#include "devices/uCvtAppCmd.h"

#include <cstdint>

// A request the converter thread serves in its own time, outside the command list.
enum class TCtrRequestKind
{
    OpenDoor, // fOn: the exit door
    SecurityMode,
    AlarmMode,
    FireMode,
    EcPower,
    Cvd19Counts,
};

struct TCtrRequest
{
    TCtrRequestKind nKind = TCtrRequestKind::OpenDoor;
    bool fOn = false;
    bool operator==(const TCtrRequest&) const = default;
};

class ICtrLive
{
public:
    using TCmdDone = TCvtAppCmd::TAppCmdDoneEvent;

    virtual ~ICtrLive() = default;

    // A controller object stands behind the tab; it is switched on; it is connected.
    virtual bool Exists() const = 0;
    virtual bool Enabled() const = 0;
    virtual bool Connected() const = 0;
    virtual TCtrStatus Status() const = 0;
    // The items of the groups in AGroups (bits of TCtrParamKind) as the controller object holds them now.
    virtual TCtrParamItems ParamItems(uint32_t AGroups) const = 0;
    // Starts a parameter command of AGroups, a write or a read, carrying AItems when given (else the items
    // as the controller object holds them now); AOnCmdDone, when given, runs when it ends, and the
    // command's completion carries what was read or confirmed (TCvtAppCmd::ParamsDone). The command
    // handed over, or null when none was.
    virtual TCvtAppCmd* StartParams(bool AWrite, uint32_t AGroups, const TCtrParamItems* AItems, TCmdDone AOnCmdDone,
                                    bool ASkipSuccMsg) = 0;
    virtual void Request(const TCtrRequest& ARequest) = 0;

protected:
    ICtrLive() = default;
    ICtrLive(const ICtrLive&) = default;
    ICtrLive& operator=(const ICtrLive&) = default;
};
