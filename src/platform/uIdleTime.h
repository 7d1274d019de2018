#pragma once

#include <cstdint>

// Milliseconds since the user's last keyboard or mouse input, from the X server's screen-saver
// extension. False when that is unknown: no X display, no extension, no libXss (opened at the first
// call), or a build without it.
// Any thread may call it (each call opens its own display connection).
bool TryGetUserIdleMs(uint32_t& nIdleMs);
