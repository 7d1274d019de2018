#pragma once

// The guard of a page's or dialog's handlers: the work runs, and an error it raises reaches the operator
// instead of the event loop. Main thread only.

#include <exception>
#include <functional>

using TErrorShow = std::function<void(std::exception_ptr)>;

// Runs AWork; an error it raises is shown by AShow (without one, in the application's error box).
// False after an error.
bool Guarded(const std::function<void()>& AWork, const TErrorShow& AShow = {});
