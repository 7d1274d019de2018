#pragma once

// A controller's doors: lock times and schedule time zones, and the stored form of a time zone.

#include "foundation/uAppTypes.h"

#include <QString>
#include <array>
#include <cstdint>

class TCtrInfo;
struct TCtrTimeZone;

// A time zone as the program keeps and stores it (rows of table "tz").
struct TDbTimeZone
{
    static constexpr int8_t NeverIdx = -2; // 254 as a byte
    static constexpr int8_t EverIdx = -1;  // 255 as a byte

    int64_t m_nDbRecId = 0; // 0 until stored
    TCtrInfo* m_pCtrInfo = nullptr;
    uint8_t m_nBank = 0; // door index
    int8_t m_nIdx = 0;   // 0..6 schedule zone, 7 and 8 mode zone, -2 never, -1 always
    bool m_fEnabled = false;
    uint8_t m_nBeginHour = 0;
    uint8_t m_nBeginMinute = 0;
    uint8_t m_nEndHour = 0;
    uint8_t m_nEndMinute = 0;
    uint8_t m_nDows = 0; // bit 0 Monday .. bit 6 Sunday
    TCtrMode m_nCtrMode = TCtrMode::cmInactive;
    QString m_sDescription;

    // Controller, door and zone index; the end becomes 23:59 and the mode cmNormal; the rest is kept.
    void Init(TCtrInfo* ACtrI, uint8_t ABank, int8_t ATzIdx);
    // The enabled flag; days, times and mode only when the zone is enabled. Sync fields untouched.
    void CopyTo(TCtrTimeZone& VDest) const;
    // The enabled flag; days, times (low 8 bits) and mode only when the source is enabled.
    void Assign(const TCtrTimeZone& ASource);
    // False when the enabled flags differ, true when both are disabled; else days and times (and the
    // mode when AMode) decide.
    bool SameTimeZone(const TCtrTimeZone& A, bool AMode) const;
};

// One door of a controller (rows of table "io").
class TCtrIO
{
public:
    static constexpr int TzCount = 7;

    // Lock times 30, 0, 0; no sync bits; the seven zones initialised for this door; the fixed zones.
    TCtrIO(TCtrInfo* ACtrI, uint8_t ABankIdx);
    virtual ~TCtrIO() = default;

    int64_t m_nDbRecId = 0;
    bool m_fBigTime = false;
    std::array<uint16_t, 3> m_aLTimes{30, 0, 0}; // 0.1 s: open, opening control, closing control
    uint8_t m_nLTimeSync = 0;                    // bit per lock time
    std::array<TDbTimeZone, TzCount> m_aTimeZones;
    uint8_t m_nTzSync = 0; // bit per schedule zone
    TDbTimeZone m_rNeverTimeZone;
    TDbTimeZone m_rEverTimeZone;
};
