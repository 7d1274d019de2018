#pragma once

#include <cstdint>

// Milliseconds since the user's last keyboard or mouse input, from the X server's screen-saver
// extension. False when that is unknown: no X display, no extension, or a build without libXss.
// Any thread may call it (each call opens its own display connection).
bool TryGetUserIdleMs(uint32_t& nIdleMs);
