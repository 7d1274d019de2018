/*
 * Turns date-times into text, either as fixed short-date and hh:mm:ss texts or by a pattern read
 * from left to right. The number is first split into calendar and clock parts, and the string is
 * built from those. Names and dates follow the default QLocale, while the colon-separated time is
 * put together by hand whatever the locale. DateTimeToStr and TDateTimeStrMaker share one helper
 * for adding the time and differ in whether the date text is made anew or kept from the previous
 * call.
 */
#include "foundation/uDateTimeFormat.h"

#include <QLocale>

namespace {

// Pads but never cuts: 5 at width 2 gives "05", while 12345 at width 4 stays "12345".
QString DtfPad(int AValue, int AWidth)
{
    return QString::number(AValue).rightJustified(AWidth, QLatin1Char('0'));
}

// The 12-hour marker at APos (am/pm, a/p, ampm, any case); its length, 0 when there is none.
int DtfMarkerLength(const QString& AFormat, int APos)
{
    const QStringView s = QStringView(AFormat).mid(APos);
    if (s.startsWith(u"am/pm", Qt::CaseInsensitive))
        return 5;
    if (s.startsWith(u"a/p", Qt::CaseInsensitive))
        return 3;
    if (s.startsWith(u"ampm", Qt::CaseInsensitive))
        return 4;
    return 0;
}

// The whole pattern is searched ahead of formatting because the marker usually follows the hour it
// changes, as in "h:nn am/pm".
bool DtfHasMarker(const QString& AFormat)
{
    for (int i = 0; i < AFormat.size(); ++i)
        if (DtfMarkerLength(AFormat, i) > 0)
            return true;
    return false;
}

// The calendar day of a date-time, without the time zone a local QDateTime consults.
QDate DateOfDateTime(TDateTime ADateTime)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(ADateTime, y, m, d);
    return QDate(y, m, d);
}

// Writes the last two decimal digits of a value that must not be negative: 7 gives "07".
void AppendTwoDigits(QString& VText, int AValue)
{
    VText += QLatin1Char(char('0' + AValue / 10 % 10));
    VText += QLatin1Char(char('0' + AValue % 10));
}

// hh:mm:ss
void AppendTimeText(QString& VText, int AHour, int AMin, int ASec)
{
    AppendTwoDigits(VText, AHour);
    VText += QLatin1Char(':');
    AppendTwoDigits(VText, AMin);
    VText += QLatin1Char(':');
    AppendTwoDigits(VText, ASec);
}

// ADate (the short date of ADateTime) and, unless ADateTime is at midnight, its time.
QString WithTimeText(const QString& ADate, TDateTime ADateTime)
{
    int h = 0, n = 0, s = 0, z = 0;
    DecodeTime(ADateTime, h, n, s, z);
    // Milliseconds are not looked at, so half a second past midnight still gives the date alone.
    if (h == 0 && n == 0 && s == 0)
        return ADate;
    QString sText;
    // Nine more characters: the space and the eight of hh:mm:ss.
    sText.reserve(ADate.size() + 9);
    sText += ADate;
    sText += QLatin1Char(' ');
    AppendTimeText(sText, h, n, s);
    return sText;
}

} // namespace

QString DateToStr(TDateTime ADateTime)
{
    return QLocale().toString(DateOfDateTime(ADateTime), QLocale::ShortFormat);
}

QString TimeToStr(TDateTime ADateTime)
{
    int h = 0, n = 0, s = 0, z = 0;
    DecodeTime(ADateTime, h, n, s, z);
    QString sText;
    sText.reserve(8);
    AppendTimeText(sText, h, n, s);
    return sText;
}

QString DateTimeToStr(TDateTime ADateTime)
{
    return WithTimeText(DateToStr(ADateTime), ADateTime);
}

QString TDateTimeStrMaker::Text(TDateTime ADateTime)
{
    int64_t nDays = 0, nMSecs = 0;
    SplitDateTime(ADateTime, nDays, nMSecs);
    // m_nDay starts at the smallest int64_t, which no real day number equals, so the first call
    // makes the date text. Only the day is compared, so a changed locale goes unnoticed while the
    // day stays the same.
    if (nDays != m_nDay) {
        m_sDate = DateToStr(ADateTime);
        m_nDay = nDays;
    }
    return WithTimeText(m_sDate, ADateTime);
}

QString FormatDateTime(const QString& AFormat, TDateTime ADateTime)
{
    int y = 0, mo = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    DecodeDateTime(ADateTime, y, mo, d, h, n, s, z);
    const QLocale loc;
    const bool f12 = DtfHasMarker(AFormat);
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    const int hShown = f12 ? h12 : h;
    QString sResult;
    bool fAfterHour = false;
    int i = 0;
    while (i < AFormat.size()) {
        const QChar c = AFormat[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int nEnd = AFormat.indexOf(c, i + 1);
            // Without a closing quote the text runs to the end of the pattern; i then becomes size
            // + 1, which still ends the loop.
            const int nStop = nEnd < 0 ? AFormat.size() : nEnd;
            sResult += AFormat.mid(i + 1, nStop - i - 1);
            i = nStop + 1;
            continue;
        }
        // Tested before the letter runs, since otherwise the m in "am/pm" would be taken for a
        // month or minutes.
        if (const int nMarker = DtfMarkerLength(AFormat, i)) {
            const bool fPm = h >= 12;
            const QString sMarker = AFormat.mid(i, nMarker);
            // The marker's length tells its spelling and so where its halves lie: in "am/pm" the
            // afternoon half starts at 3, in "a/p" at 2.
            if (nMarker == 3) // a/p keeps the letter case of the pattern
                sResult += fPm ? sMarker.mid(2, 1) : sMarker.left(1);
            else if (nMarker == 5)
                sResult += fPm ? sMarker.mid(3, 2) : sMarker.left(2);
            else
                sResult += fPm ? QStringLiteral("PM") : QStringLiteral("AM");
            i += nMarker;
            continue;
        }
        const QChar u = c.toUpper();
        // A token is a run of one letter in either case, so "Mm" counts as two.
        int nCount = 1;
        while (i + nCount < AFormat.size() && AFormat[i + nCount].toUpper() == u)
            ++nCount;
        bool fHourToken = false;
        switch (u.unicode()) {
        case 'Y':
            sResult += nCount <= 2 ? DtfPad(y % 100, 2) : DtfPad(y, 4);
            break;
        case 'M':
            // In "h:mm" the colon leaves the flag set, so mm means minutes. The minutes then clear
            // it, and a later mm is the month again.
            if (fAfterHour)
                sResult += nCount == 1 ? QString::number(n) : DtfPad(n, 2);
            else if (nCount <= 2)
                sResult += nCount == 1 ? QString::number(mo) : DtfPad(mo, 2);
            else
                sResult += loc.monthName(mo, nCount == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'D': {
            // QLocale::dayName also counts from 1 for Monday, so the number is passed on
            // unchanged.
            const int nDow = DayOfTheWeek(ADateTime); // 1 Monday
            if (nCount <= 2)
                sResult += nCount == 1 ? QString::number(d) : DtfPad(d, 2);
            else if (nCount <= 4)
                sResult += loc.dayName(nDow, nCount == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else if (nCount == 5)
                sResult += DateToStr(ADateTime);
            else
                sResult += loc.toString(DateOfDateTime(ADateTime), QLocale::LongFormat);
            break;
        }
        case 'H':
            sResult += nCount == 1 ? QString::number(hShown) : DtfPad(hShown, 2);
            fHourToken = true;
            break;
        case 'N':
            sResult += nCount == 1 ? QString::number(n) : DtfPad(n, 2);
            break;
        case 'S':
            sResult += nCount == 1 ? QString::number(s) : DtfPad(s, 2);
            break;
        case 'Z':
            sResult += nCount < 3 ? QString::number(z) : DtfPad(z, 3);
            break;
        case 'T':
            // Takes h rather than hShown, so this token stays on the 24-hour clock even beside a
            // marker.
            sResult += nCount == 1 ? DtfPad(h, 2) + QLatin1Char(':') + DtfPad(n, 2) : TimeToStr(ADateTime);
            break;
        case 'C':
            sResult += DateToStr(ADateTime);
            if (h != 0 || n != 0 || s != 0)
                sResult += QLatin1Char(' ') + TimeToStr(ADateTime);
            break;
        default:
            sResult += AFormat.mid(i, nCount);
            i += nCount;
            continue; // other characters leave the hour context as it is
        }
        // Reached only by letter tokens: an hour sets the flag and any other one clears it.
        fAfterHour = fHourToken;
        i += nCount;
    }
    return sResult;
}
