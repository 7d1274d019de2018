/*
 * Turns a page host into a confirmation callback; it keeps AHost by reference, so the host must
 * outlive it.
 */
#include "main_window/uHostConfirm.h"

#include "main_window/uPageHost.h"

TKeyNumEntry::TConfirm HostKeyNumConfirm(IPageHost& AHost, QWidget* AParent)
{
    return [&AHost, AParent](const QString& AText, TConfirmFlag AFlag) {
        return !AHost.CanConfirm(AFlag) || AHost.Confirm(AText, AFlag, AParent);
    };
}
