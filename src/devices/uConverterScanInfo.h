#pragma once

// What a converter thread keeps of each controller found on its bus (TCvtThread::TScanCtrInfo and
// its companions). Records change only on the converter thread, their fields under its lock; other
// threads read them under the lock.

#include "foundation/uAppTypes.h"
#include "foundation/uSet.h"

#include <cstdint>

enum class TSCIFlag : uint8_t
{
    scifClockSyncValid,
    scifClockSync,
    scifCtrModeValid,
    scifLockDoorValid,
    scifLockDoor,
    scifOldEmergOpenValid,
    scifOldEmergOpen,
    scifFireValid,
    scifFire,
    scifSecurityValid,
    scifSecurity,
    scifAlarmValid,
    scifAlarm,
    scifEcPowerValid,
    scifEcPower,
    scifSensorsValid
};
using TSCIFlags = TSet<TSCIFlag, 16>;

enum class TScanCtrsMode : uint8_t
{
    scmIdle,
    scmPoolAddrs,
    scmAdvScan,
    scmRangeScan
};

struct TChangeCtrIdMsg
{
    uint32_t m_nOldCtrId = 0;
    uint32_t m_nNewCtrId = 0;
};

struct TScanCtrInfo
{
    TCtrModel m_nModel = TCtrModel::ctrModelUndef;
    uint8_t m_nModelCode = 0;
    uint8_t m_nAddress = 0;
    int32_t m_nSn = -1;
    uint16_t m_nFwVersion = 0;
    uint32_t m_nBankSize = 0;
    TPassPointType m_nPassPoint = TPassPointType::pptUndef;
    TCtrFlags m_nInitCtrFlags;
    TCtrFlags m_nCtrFlags;
    int16_t m_nWrEvIdx = -1;
    int16_t m_nRdEvIdx = -1;
    TSCIFlags m_nFlags;
    TCtrMode m_nCtrMode = TCtrMode::cmInactive;
    uint8_t m_n12V = 0;
    uint8_t m_nCR2032 = 0;
    uint8_t m_nTemperature = 0;
    uint8_t m_nExtAskState = 0;
    int8_t m_nSecDiff = 0;
    uint32_t m_nRtcAskTick = 0;
    uint32_t m_nExtAskTick = 0;
    bool m_fDeleted = false;

    // The record's controller id (model code, serial number, address).
    uint32_t CtrId() const;
};
