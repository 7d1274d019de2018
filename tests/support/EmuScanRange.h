#pragma once

// The controller search's time-out of a serial-number range question in tests against the device
// emulator: one the emulator meets on a machine loaded several times over with a ThreadSanitizer build
// (the settings' default of 60 ms, and 200 ms, missed controllers at a load of 60 on 8 cores). Silence
// and the garbled answer of several controllers wait it out, so it is no longer than needed.
inline constexpr int kEmuScanRangeTimeOutMs = 450;
