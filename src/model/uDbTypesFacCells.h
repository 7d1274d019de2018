#pragma once

// The texts of the employee and key tables' cells that are not plain text (the flags are the common flag
// cells of uAppEnv.h): key types, dates and date-times, written by the exports and read back by the
// imports. Main thread only (the texts follow the loaded interface language and the user's locale).

#include "foundation/uBKey.h"
#include "foundation/uDateTime.h"

#include <QString>

// " ", "S", "B", "M" by key type (localisable).
QString FacKeyTypeText(TKeyType AType);
// The blocking text gives ktBlocking and the master text ktMaster (ASCII case ignored); anything else
// ktSimple.
TKeyType FacCellKeyType(const QString& ACell);

// The user locale's short date format with four-digit years, so that every year reads back; empty for 0.
QString FacDateText(TDateTime ADate);
// A date-time: the date as above, then the time as "HH:mm:ss"; empty for 0.
QString FacDateTimeText(TDateTime ADateTime);
// False, VDate untouched, when the cell is not such a date. ISO "yyyy-MM-dd" is also taken, and a
// number as a spreadsheet stores a date (days since 1899-12-30; the time of day is dropped).
bool TryFacCellDate(const QString& ACell, TDateTime& VDate);
// A date-time as written above, or a date alone (midnight); ISO "yyyy-MM-ddTHH:mm:ss" and a spreadsheet's
// date number are also taken.
bool TryFacCellDateTime(const QString& ACell, TDateTime& VDateTime);
