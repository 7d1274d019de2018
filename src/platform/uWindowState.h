#pragma once

// The state of a desktop window as the X server knows it.

// True when the window AWindow (an X window id) covers exactly the bounds of the monitor it is on;
// false when there is no X display, the window cannot be read or no monitor holds it. Main thread
// only (it sets the process's X error handler for the time of the call).
bool IsWindowFullScreen(unsigned long AWindow);
