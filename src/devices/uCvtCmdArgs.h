#pragma once

// The arguments of the device commands, one struct per command (or per family of commands that take
// the same values). A command holds exactly one of them (TCvtCmdArgs); its executor takes the one its
// kind expects. What a command brings back (a mode read, parameter items read or confirmed) is
// written into the same struct before the command ends, so its completion carries it.

#include "foundation/uAppTypes.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uReturnCodes.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

// The controller a converter-level command acts on: its bus address and its id.
struct TCtrTarget
{
    uint8_t nAddress = 0;
    uint32_t nCtrId = 0;
};

// ---- converter-level commands ------------------------------------------------------------------------

// Controller firmware: the image travels in the command's data.
struct TCtrFirmwareArgs
{
    uint32_t nCtrId = 0;
    // The information-line text written with the image.
    QByteArray sInfoText;
};

struct TSetCtrAddressArgs
{
    uint32_t nCtrId = 0;
    TCtrModel nModel = TCtrModel::ctrModelUndef;
    uint8_t nNewAddress = 0;
};

struct TCvtOpenDoorArgs
{
    TCtrTarget rCtr;
    bool fExit = false;
    TCtrModel nModel = TCtrModel::ctrModelUndef;
};

// The door-lock mode: the open time written into each bank (0 locks the door), in ms.
struct TLockDoorArgs
{
    TCtrTarget rCtr;
    std::array<uint16_t, 2> aOpenTimes{};
};

// A mode switched on or off on a controller: emergency release, fire, evacuation, security, alarm, power.
struct TCtrSwitchArgs
{
    TCtrTarget rCtr;
    bool fOn = false;
};

struct TCvtCtrModeArgs
{
    TCtrTarget rCtr;
    TCtrMode nMode = TCtrMode::cmInactive;
};

struct TCvtSyncClockArgs
{
    TCtrTarget rCtr;
};

// ---- controller commands -----------------------------------------------------------------------------

struct TNewAddressArgs
{
    uint8_t nNewAddress = 0;
};

// The mode to write, or (reading) the mode the controller reported.
struct TCtrModeArgs
{
    TCtrMode nMode = TCtrMode::cmInactive;
};

struct TOpenDoorArgs
{
    bool fExit = false;
};

struct TOnOffArgs
{
    bool fOn = false;
};

// The memory read: bit b for bank b (bit 2 the events' area); the bytes come back in the command's data.
struct TReadMemoryArgs
{
    uint32_t nBanks = 0;
};

// The parameter items a parameter command writes from, and reads or confirms into. Each group
// (TCtrParamKind) has its own fields; the key cells travel only with the key group.
struct TCtrParamItems
{
    // Lock times and big-time flags, time zones, and (with the key group) key cells per bank.
    std::array<TCtrBank, 2> aBanks{};
    // The mode zones (time-zone group).
    std::array<TCtrTimeZone, 2> aModeTZs{};
    // What the key group's cells are laid out by (read only).
    std::array<int16_t, 2> aKeyTopIdxs{-1, -1};
    uint32_t nBankMaxKeys = 0;
    // The power control's configuration; it travels with the zone of bank 0 at kEcZoneIdx.
    TElectroConfig rElConfig;
    TSecurityConfig rSecurity;
    TFireConfig rFire;
    TApbTimeConfig rApbTime;
    std::array<TCvd19Max, 8> aCvd19Maxs{};

    // The time zone of bank 0 the power control's schedule is kept in.
    static constexpr int kEcZoneIdx = 6;
};

// The bit of a parameter group in a group mask.
constexpr uint32_t ParamGroupBit(TCtrParamKind AKind)
{
    return 1u << unsigned(AKind);
}

// A parameter command: the groups it serves and the items it takes with it. The controller object
// takes the carried items of those groups when the command starts and hands them back, as they were
// read or confirmed, when it ends (also when it fails), with the failure for a group it passed over
// and left pending (S_OK when it served every pending item). Without carried items the command
// serves what the controller object holds (the device layer's own use).
struct TCtrParamsArgs
{
    uint32_t nGroups = 0;
    std::optional<TCtrParamItems> oItems;
    HRESULT nPassedOver = S_OK;
};

// An events read: ACount ring entries from AFirst on; with fUpdateRdIdx the controller's read pointer
// follows.
struct TReadEventsArgs
{
    int32_t nFirst = 0;
    int32_t nCount = 0;
    bool fUpdateRdIdx = false;
};

using TCvtCmdArgs = std::variant<std::monostate, TCtrFirmwareArgs, TSetCtrAddressArgs, TCvtOpenDoorArgs, TLockDoorArgs,
                                 TCtrSwitchArgs, TCvtCtrModeArgs, TCvtSyncClockArgs, TNewAddressArgs, TCtrModeArgs,
                                 TOpenDoorArgs, TOnOffArgs, TReadMemoryArgs, TCtrParamsArgs, TReadEventsArgs>;
