// Reading a time-zone time with the program's scanner. A unit of its own: the scanner's header declares
// a TBits of its own that clashes with the key memory's.

#include "model/uDbTypesTzExchange.h"

#include "foundation/Zyb.Application.h"

bool ScanTzTime(const QString& AText, int& VHour, int& VMinute)
{
    int h = 0, m = 0;
    if (ScanStr(AText, QStringLiteral("%d:%d"), {&h, &m}) != 2)
        return false;
    VHour = h;
    VMinute = m;
    return true;
}
