/*
 * Converts a delay between seconds and milliseconds, limiting what was entered.
 */
#include "task_pages/uTActDelayPgData.h"

#include <algorithm>
#include <cmath>

uint32_t DelaySecondsToMs(double ASeconds)
{
    // NaN and infinities become the minimum, as clamp cannot order NaN. The largest result,
    // 999999000, fits 32 bits.
    const double s = std::isfinite(ASeconds) ? std::clamp(ASeconds, DelayMinSeconds, DelayMaxSeconds) : DelayMinSeconds;
    return uint32_t(std::llround(s * 1000.0));
}

double DelayMsToSeconds(uint32_t AMilliseconds)
{
    return double(AMilliseconds) / 1000.0;
}
