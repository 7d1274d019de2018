/*
 * Turns whatever a callable throws, derived from std::exception or not, into a shown message and a
 * false result.
 */
#include "ui_kit/uErrorGuard.h"

#include "app/uAppMsgBox.h"

bool Guarded(const std::function<void()>& AWork, const TErrorShow& AShow)
{
    try {
        AWork();
        return true;
    } catch (...) {
        if (AShow)
            AShow(std::current_exception());
        else
            ShowAppException(std::current_exception());
        return false;
    }
}
