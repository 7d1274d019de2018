#pragma once

// Date-times as text by patterns of the kind users write ("yyyy-mm-dd hh:nn:ss"), with the user's
// locale for names and the short date.

#include "foundation/uDateTime.h"

#include <QString>

#include <cstdint>
#include <limits>

// The pattern's letters: d dd (day), ddd dddd (day name), ddddd (short date), dddddd (long date),
// m mm (month; minutes right after an hour), mmm mmmm (month name), yy yyyy (year), h hh (hour),
// n nn (minutes), s ss (seconds), z zzz (milliseconds), t (short time), tt (long time), c (short date
// and, when there is one, the long time), am/pm and a/p (12-hour clock with the marker); text in
// quotes or apostrophes is copied, as is any other character.
QString FormatDateTime(const QString& AFormat, TDateTime ADateTime);
// The user's short date; the time as hh:mm:ss; both (the time left out at midnight).
QString DateToStr(TDateTime ADateTime);
QString TimeToStr(TDateTime ADateTime);
QString DateTimeToStr(TDateTime ADateTime);

// DateTimeToStr for many dates in a row that mostly share a day (the lines of an event log): the
// short date of a day is made once, when the first of its dates comes. Make a new one when the
// locale may have changed.
class TDateTimeStrMaker
{
public:
    QString Text(TDateTime ADateTime);

private:
    int64_t m_nDay = std::numeric_limits<int64_t>::min();
    QString m_sDate;
};
