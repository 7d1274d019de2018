#pragma once

// How long a test waits for work done on another thread or in another process (a device thread, the
// device emulator, a child program, a modal dialog opened from a queued call) before it gives up. One
// budget for all such waits: a sanitizer build on a machine loaded by parallel builds still has to meet
// it. A passing test never waits it out, so it only bounds how long a failing test takes to fail.
inline constexpr int kWaitBudgetMs = 120000;
