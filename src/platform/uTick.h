#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, from a monotonic clock; wraps around after about 49.7 days
// like the 32-bit tick count the device timeouts are written against. Any thread may call it.
uint32_t GetTickCount();
