#pragma once

// Stored options and run-time state of converter and port records (bit n = ordinal n). The options are
// kept in the database rows; the state bits never are.

#include "foundation/uSet.h"

#include <cstdint>

enum class TCvtInfoOption : uint8_t
{
    cvioUseNormalMode,
    cvioHidden,
    cvioAutoConnect,
};
using TCvtInfoOptions = TSet<TCvtInfoOption, 8>;

enum class TCvtInfoState : uint8_t
{
    cvisDevSelected,
    cvisEditing,
    cvisDevCollapsed,
    cvisDbDevCollapsed,
    cvisPresentInit,
    cvisPresent,
    cvisAlwaysPresent,
    cvisActivated,
    cvisRestoreConnect,
    cvisRestoreConnectOk,
    cvisAutoConnectOk,
    cvisMarked,
    cvisNewFwVersion,
};
using TCvtInfoStates = TSet<TCvtInfoState, 16>;

enum class TPortInfoOption : uint8_t
{
    pioAlwaysPresent,
    pioRestoreConnect,
    pioAutoConnect,
};
using TPortInfoOptions = TSet<TPortInfoOption, 8>;

enum class TPortInfoState : uint8_t
{
    pisDevSelected,
    pisDevCollapsed,
    pisDbDevCollapsed,
    pisPresentInit,
    pisPresent,
    pisActivated,
    pisRestoreConnectOk,
    pisAutoConnectOk,
    pisMarked,
};
using TPortInfoStates = TSet<TPortInfoState, 16>;
