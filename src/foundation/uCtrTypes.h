#pragma once

#include "foundation/uAppTypes.h"
#include "foundation/uBKey.h"
#include "foundation/uDateTime.h"
#include "foundation/uKeyNum.h"

#include <QString>
#include <array>
#include <vector>
#include <cstdint>

// Values decoded from and encoded for door controllers. Plain records, copied by assignment.

enum class TCtrSyncMode : uint8_t { smNone, smRead, smWrite };
enum class TCtrSyncStatus : uint8_t { ssUndef, ssPending, ssSucc, ssFail };

enum class TCtrNotification : uint8_t
{
    ctrnConnectChanged,
    ctrnAddressChanged,
    ctrnCtrInfoChanged,
    ctrnInfoLinesInit,
    ctrnInfoLinesChanged,
    ctrnKeyTopIdxChanged,
    ctrnCtrModeChanged,
    ctrnClockSynchronized,
    ctrnClockIncorrect,
    ctrnEventIdxsChanged,
    ctrnLastKeyNum,
    ctrnNewEvents,
    ctrnEvIdxsCorrected,
    ctrnCntCvd19Changed,
    ctrnExtAskChanged,
    ctrnLockDoorChanged,
    ctrnOldEmergOpenChanged,
    ctrnFireModeChanged,
    ctrnSecurityModeChanged,
    ctrnAlarmModeChanged,
    ctrnEcStateChanged,
};

// A key as a controller's key record holds it.
struct TCtrKey
{
    bool m_fEnabled = false;
    TKeyNum m_rKeyNum;
    TKeyType m_nKeyType = TKeyType::ktUndef;
    uint8_t m_nKeyFlags = 0;
    uint8_t m_nAccess = 0;
    TCtrSyncMode m_nSyncMode = TCtrSyncMode::smNone;
    TCtrSyncStatus m_nSyncStatus = TCtrSyncStatus::ssUndef;

    // Copies the enabled flag and, when the source is enabled, number, type, flags and access.
    void Assign(const TCtrKey& ASource);
    bool SameKey(const TCtrKey& A) const;
};

// One time zone of a door or of a controller mode; hours and minutes of the day.
struct TCtrTimeZone
{
    bool m_fEnabled = false;
    uint8_t m_nDows = 0; // bit 0 Monday .. bit 6 Sunday
    uint16_t m_nBegHour = 0;
    uint16_t m_nBegMin = 0;
    uint16_t m_nEndHour = 0;
    uint16_t m_nEndMin = 0;
    TCtrMode m_nMode = TCtrMode::cmInactive;
    TCtrSyncMode m_nSyncMode = TCtrSyncMode::smNone;
    TCtrSyncStatus m_nSyncStatus = TCtrSyncStatus::ssUndef;

    // Copies the enabled flag and, only when the source is enabled, days, times and mode.
    void Assign(const TCtrTimeZone& ASource);
    bool SameTimeZone(const TCtrTimeZone& A, bool AMode) const;
};

// Anti-passback time.
struct TApbTimeConfig
{
    bool m_fEnabled = false;
    uint16_t m_nMinutes = 0;
    TCtrSyncMode m_nSyncMode = TCtrSyncMode::smNone;
    TCtrSyncStatus m_nSyncStatus = TCtrSyncStatus::ssUndef;

    void Assign(const TApbTimeConfig& ASource);
    bool SameConfig(const TApbTimeConfig& A) const;
};

// One occupancy limit of a controller.
struct TCvd19Max
{
    bool m_fEnabled = false;
    uint16_t m_nLimit = 0;
    TCtrSyncMode m_nSyncMode = TCtrSyncMode::smNone;
    TCtrSyncStatus m_nSyncStatus = TCtrSyncStatus::ssUndef;

    void Assign(const TCvd19Max& ASource);
};

struct TSecurityConfig
{
    uint8_t m_nSrcFlags = 0;
    uint8_t m_nAlarmTime = 0;
    TCtrSyncMode m_nSyncMode = TCtrSyncMode::smNone;
    TCtrSyncStatus m_nSyncStatus = TCtrSyncStatus::ssUndef;

    void Assign(const TSecurityConfig& ASource) { Assign(ASource.m_nSrcFlags, ASource.m_nAlarmTime); }
    void Assign(uint8_t ASrcFlags, uint8_t AAlarmTime);
    bool SameConfig(const TSecurityConfig& A) const { return SameConfig(A.m_nSrcFlags, A.m_nAlarmTime); }
    bool SameConfig(uint8_t ASrcFlags, uint8_t AAlarmTime) const;
};

struct TFireConfig
{
    uint8_t m_nSrcFlags = 0;
    uint8_t m_nLimitTemp = 0;
    TCtrSyncMode m_nSyncMode = TCtrSyncMode::smNone;
    TCtrSyncStatus m_nSyncStatus = TCtrSyncStatus::ssUndef;

    void Assign(const TFireConfig& ASource) { Assign(ASource.m_nSrcFlags, ASource.m_nLimitTemp); }
    void Assign(uint8_t ASrcFlags, uint8_t ALimitTemp);
    bool SameConfig(const TFireConfig& A) const { return SameConfig(A.m_nSrcFlags, A.m_nLimitTemp); }
    bool SameConfig(uint8_t ASrcFlags, uint8_t ALimitTemp) const;
};

struct TElectroConfig
{
    uint8_t m_nPowerConfig = 0;
    uint8_t m_nPowerDelay = 0;
    TCtrSyncMode m_nSyncMode = TCtrSyncMode::smNone;
    TCtrSyncStatus m_nSyncStatus = TCtrSyncStatus::ssUndef;

    void Assign(const TElectroConfig& ASource);
    bool SameConfig(const TElectroConfig& A) const;
};

// A controller's clock as read: fields as stored, the year put into the PC's century.
struct TCtrClock
{
    int nYear = 0, nMonth = 0, nDay = 0, nDayOfWeek = 0; // day of week 1 Monday .. 7 Sunday
    int nHour = 0, nMinute = 0, nSecond = 0;
};

// A run of events in a controller's ring; signed 16-bit arithmetic as the controller counts.
struct TCtrEventRange
{
    int16_t nIdx = 0;
    int16_t nCount = 0;

    int16_t GetEndIdx(int16_t AMax) const { return int16_t((nIdx + nCount) % AMax); }
    static int16_t GetNextIdx(int16_t AIdx, int16_t AMax) { return int16_t((AIdx + 1) % AMax); }
    static int16_t GetPrevIdx(int16_t AIdx, int16_t AMax) { return AIdx == 0 ? int16_t(AMax - 1) : int16_t(AIdx - 1); }
    static int16_t Distance(int16_t AFrom, int16_t ATo, int16_t AMax)
    {
        return ATo >= AFrom ? int16_t(ATo - AFrom) : int16_t(ATo + AMax - AFrom);
    }
};

// Which parts of an event record carry meaning.
enum class TCtrEventFormat : uint8_t
{
    cefUndef,
    cefPass,
    cefPower,
    cefECState,
    cefCtrMode,
    cefFireState,
    cefSecurityState,
    cefHotel,
    cefKeyNumber,
};

// One event as read from a controller's ring, decoded.
struct TCtrEvent
{
    TDateTime m_dtDateTime = 0; // local; 0 when the record carries no usable date
    TCtrEventType m_nEvType = TCtrEventType::ceUndef;
    uint8_t m_nFlags = 0; // bits 0-1 passage direction, bit 7 valid
    int8_t m_nKeyBankN = -1;
    int16_t m_nKeyIdx = -1;
    TCtrKey m_rKey;
    // The raw record: byte 0 event code, byte 1 flags, byte 2 subtype, bytes 3-7 time (BCD).
    std::array<uint8_t, 8> m_aRaw{};

    uint8_t TypeCode() const { return m_aRaw[0]; }
    uint8_t EvFlags() const { return m_aRaw[1]; }
    uint8_t SubType() const { return m_aRaw[2]; }

    TPassageDirection GetDirect() const { return TPassageDirection(m_nFlags & 3); }
    void SetDirect(TPassageDirection AValue) { m_nFlags = uint8_t((m_nFlags & ~3) | (uint8_t(AValue) & 3)); }
    bool GetValid() const { return (m_nFlags & 0x80) != 0; }
    void SetValid(bool AValue) { m_nFlags = uint8_t(AValue ? m_nFlags | 0x80 : m_nFlags & 0x7F); }
    // The controller's raw mode number (0 to 3) carried by mode and hotel events, else 0.
    uint8_t GetMode() const;
    void Clear();
    QString EventToLogStr() const;
};

// One lock time of a door: the controller's 16-bit value times 100, with its sync state.
struct TCtrLockTime
{
    uint32_t m_nValue = 0;
    TCtrSyncMode m_nSyncMode = TCtrSyncMode::smNone;
    TCtrSyncStatus m_nSyncStatus = TCtrSyncStatus::ssUndef;
};

// What the controller object keeps of one key bank: lock times in the order open, control-close,
// control-open.
struct TCtrBank
{
    std::array<TCtrLockTime, 3> m_aLockTimes{};
    bool m_fBigTime = false;
    std::array<TCtrTimeZone, 7> m_aTimeZones{};
    std::vector<TCtrKey> m_aKeys;
};
