/*
 * Keeps one process-wide copy of the device settings behind a mutex and hands it out by value, so
 * a reader's snapshot stays as it was when SetDevSettings later replaces the shared one. Until the
 * first SetDevSettings, readers get the defaults of TDevSettings.
 */
#include "devices/uDevSettings.h"

#include "foundation/uAppSettings.h"

#include <mutex>

namespace {

std::mutex g_oMutex;
TDevSettings g_rSettings;

} // namespace

TDevSettings GetDevSettings()
{
    std::lock_guard<std::mutex> oLock(g_oMutex);
    return g_rSettings;
}

void SetDevSettings(const TDevSettings& ASettings)
{
    std::lock_guard<std::mutex> oLock(g_oMutex);
    g_rSettings = ASettings;
}

TDevSettings DevSettingsFrom(const TAppSettings& s)
{
    TDevSettings r;
    r.m_nCtrReconnectPeriod = s.m_nCtrReconnectPeriod;
    // The cast turns -1 into 0xFFFFFFFF, the value for never.
    r.m_nRtcAskPeriod = uint32_t(s.m_nRtcAskPeriod);
    r.m_nExtAskPeriod = uint32_t(s.m_nExtAskPeriod);
    r.m_nSyncClockSec = s.m_nSyncClockSec;
    r.m_fFixEventPtrs = s.m_fFixEventPtrs;
    r.m_fAdvCheckAtWrite = s.m_fAdvCheckAtWrite;
    r.m_nCtrScanTO = uint32_t(s.m_nCtrScanTO);
    r.m_nCtrScanTries = s.m_nCtrScanTries;
    r.m_nCtrScanTries2 = s.m_nCtrScanTries2;
    r.m_fReassignAddrs = s.m_fReassignAddrs;
    r.m_fReassignAddr1 = s.m_fReassignAddr1;
    r.m_fExCtrScan = s.m_fExCtrScan;
    r.m_nScanRangeTO = uint32_t(s.m_nScanRangeTO);
    return r;
}
