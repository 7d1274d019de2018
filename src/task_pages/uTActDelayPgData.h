#pragma once

// The delay action page's rule without its screen: the delay is entered in seconds with tenths and
// stored in milliseconds.

#include <cstdint>

constexpr double DelayMinSeconds = 0.1;
constexpr double DelayMaxSeconds = 999999;

// The milliseconds of a delay in seconds, the product rounded (32.3 s is 32300 ms, which the binary
// 32.3 times 1000 falls just short of), within 0.1 to 999999 s.
uint32_t DelaySecondsToMs(double ASeconds);
double DelayMsToSeconds(uint32_t AMilliseconds);
