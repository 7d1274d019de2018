#pragma once

// The settings that converter threads and controller objects read while they work. Worker threads
// must not read the settings object of the main thread, so the main thread publishes a copy here
// (TDevDispatcher::UpdateCommonCtrSettings) and workers take the current copy at every use.
// Periods in ms; 0xFFFFFFFF means never.

#include <cstdint>

class TAppSettings;

struct TDevSettings
{
    uint32_t m_nCtrReconnectPeriod = 5000;
    uint32_t m_nRtcAskPeriod = 3000;
    uint32_t m_nExtAskPeriod = 3000;
    int32_t m_nSyncClockSec = 60;
    bool m_fFixEventPtrs = false;
    bool m_fAdvCheckAtWrite = false;
    // Controller scan.
    uint32_t m_nCtrScanTO = 500;
    int32_t m_nCtrScanTries = 1;
    int32_t m_nCtrScanTries2 = 3;
    bool m_fReassignAddrs = true;
    bool m_fReassignAddr1 = false;
    bool m_fExCtrScan = false;
    // Seconds.
    uint32_t m_nScanRangeTO = 60;
};

// Any thread.
TDevSettings GetDevSettings();
void SetDevSettings(const TDevSettings& ASettings);
// The copy of the settings object's values (main thread).
TDevSettings DevSettingsFrom(const TAppSettings& ASettings);
