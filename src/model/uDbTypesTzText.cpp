// The texts of time-zone cells. A unit of its own: the scanner's header declares a TBits of its own
// that clashes with the key memory's.

#include "model/uDbTypesTzExchange.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uFormat.h"
#include "foundation/uGuiTypes.h"

#include <QtGlobal>

QString TzDowsToStr(uint8_t ADows)
{
    QString s = LoadResString("MTWTFSS").left(7);
    for (int i = 0; i < s.size(); ++i)
        if (!(ADows & (1u << i)))
            s[i] = QLatin1Char('-');
    return s;
}

bool TryStrToTzDows(const QString& AText, uint8_t& VDows)
{
    if (AText.isEmpty())
        return false;
    uint8_t n = 0;
    for (int i = 0; i < qMin<int>(7, int(AText.size())); ++i)
        if (AText[i] != QLatin1Char('-'))
            n |= uint8_t(1u << i);
    VDows = n;
    return true;
}

QString TzTimeToStr(int AHour, int AMinute)
{
    return Format(QStringLiteral("%.2d:%.2d"), {AHour, AMinute});
}

bool TryStrToTzTime(const QString& AText, int& VHour, int& VMinute)
{
    int h = 0, m = 0;
    if (ScanStr(AText, QStringLiteral("%d:%d"), {&h, &m}) != 2)
        return false;
    VHour = h;
    VMinute = m;
    return true;
}
