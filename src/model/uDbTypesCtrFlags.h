#pragma once

// The flag sets of a controller record: change flags delivered to observers, stored options and the
// run-time state, plus the key change mask of the key-memory operations.

#include "foundation/uSet.h"

#include <array>
#include <cstdint>

// Change flags of a controller record (bit = ordinal), delivered as a 64-bit set.
enum class TCtrIUFlag : uint8_t
{
    ciufName,
    ciufDescription,
    ciufCtrFlags,
    ciufBankSize,
    ciufPort,
    ciufAddress,
    ciufFwInfo,
    ciufExtAsk,
    ciufEventIdxs,
    ciufClockSync,
    ciufLockDoor,
    ciufEvacuation,
    ciufSecurityMode,
    ciufAlarmMode,
    ciufEcState,
    ciufPassPoint,
    ciufInfoLines,
    ciufCtrMode,
    ciufInnerArea,
    ciufOuterArea,
    ciufConnect,
    ciufPresent,
    ciufActivated,
    ciufOptions,
    ciufEvLogView,
    ciufEvMonEnable,
    ciufEvLogEnable,
    ciufEvLogSets,
    ciufKeyViewFmt,
    ciufFire,
    ciufSecurity,
    ciufApbTime,
    ciufElectro,
    ciufMaxCvds,
    ciufLockTime,
    ciufTimeZone,
    ciufKeys,
    ciufCdModified,
    ciufShowCells,
    ciufHidden,
    ciufXParam,
};
using TCtrIUFlags = TSet<TCtrIUFlag, 64>;

// Options stored in the controller's row (bit n of a 16-bit set).
enum class TCtrInfoOption : uint8_t
{
    ctrioAlwaysPresent,
    ctrioRestoreConnect,
    ctrioAutoSyncClock,
    ctrioOneReader,
    ctrioInvertReaders,
    ctrioQuickEvent,
    ctrioEventMonitor,
    ctrioEventLog,
    ctrioEvLogIndividual,
    ctrioEvLogShow,
    ctrioShowCells,
    ctrioHidden,
    ctrioAutoConnect,
};
using TCtrInfoOptions = TSet<TCtrInfoOption, 16>;

// Run-time state of a controller record; never stored (bit n of a 32-bit set).
enum class TCtrIStateFlag : uint8_t
{
    ctrisDevSelected,
    ctrisCtrSelected,
    ctrisEditing,
    ctrisMarked,
    ctrisPresentInit,
    ctrisPresent,
    ctrisActivated,
    ctrisUploadDone,
    ctrisRestoreConnectOk,
    ctrisAutoConnectOk,
    ctrisTabOpened,
    ctrisNewFwVersion,
    ctrisClockSyncValid,
    ctrisClockSync,
    ctrisLockDoorValid,
    ctrisLockDoor,
    ctrisOldEmergOpenValid,
    ctrisOldEmergOpen,
    ctrisFireValid,
    ctrisFireMode,
    ctrisSecurityValid,
    ctrisSecurityMode,
    ctrisAlarmModeValid,
    ctrisAlarmMode,
    ctrisEcPowerValid,
    ctrisEcPower,
    ctrisSensorsValid,
    ctrisEcStateValid,
};
using TCtrInfoState = TSet<TCtrIStateFlag, 32>;

// Occupancy limits, one per access index 0 to 7.
using TMaxCvdArray = std::array<uint16_t, 8>;

// Key change mask: which attributes of a key an operation changes.
constexpr uint32_t ckmNumber = 0x01;
constexpr uint32_t ckmType = 0x02;
constexpr uint32_t ckmShort = 0x04;
constexpr uint32_t ckmFunctional = 0x08;
constexpr uint32_t ckmDual = 0x10;
constexpr uint32_t ckmKeyFlags = 0x20;
constexpr uint32_t ckmCell = 0x100;
constexpr uint32_t ckmBlocked = 0x200;
constexpr uint32_t ckmAccess = 0x400;
constexpr uint32_t ckmCellOut = 0x1000;
constexpr uint32_t ckmBlockedOut = 0x2000;
constexpr uint32_t ckmAccessOut = 0x4000;
constexpr uint32_t ckmEmployee = 0x10000;
constexpr uint32_t ckmDescription = 0x20000;
constexpr uint32_t ckmPhoto = 0x40000;
constexpr uint32_t ckmKeyAttrs = 0x3F;
constexpr uint32_t ckmAllBanks = 0x7700;

// Bits of a controller key's flag byte.
constexpr uint8_t dkfFunctional = 0x02;
constexpr uint8_t dkfDual = 0x04;
constexpr uint8_t dkfShort = 0x20;

// Run-time marks of a controller key (TDKey::m_nFlags).
constexpr uint32_t dkmSelected = 0x01;
constexpr uint32_t dkmSelectedOut = 0x02;
constexpr uint32_t dkmDelete = 0x04;
constexpr uint32_t dkmNoInAccess = 0x08;
constexpr uint32_t dkmNoOutAccess = 0x10;
constexpr uint32_t dkmFacKeyKnown = 0x20;
