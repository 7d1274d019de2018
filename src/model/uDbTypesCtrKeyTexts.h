#pragma once

// The cell texts of a controller's key table (its flags are the common flag cells of uAppEnv.h): key
// types by their abbreviations ("S", "B", "M"), access as "Never", "Ever" or "1234567" with "-" for
// every zone the key may not use, and creation dates in the program's date-time form. Each text is the
// interface language's when the application object is there, else the default language's. Main
// thread only.

#include "foundation/uBKey.h"
#include "foundation/uDateTime.h"
#include "foundation/uKeyNum.h"

#include <QString>
#include <cstdint>

QString KeyTypeAbbr(TKeyType AType);
// The blocking or master abbreviation in any case, else ktSimple.
TKeyType ReadKeyTypeAbbr(const QString& AText);

// "Never" for 0, "Ever" for 255, else "1234567" with the character of every clear bit made "-".
QString KeyAccessText(uint8_t AAccess);
// "Never" and "Ever" in any case give 0 and 255; otherwise each of the first seven characters that is
// not "-" sets the bit of its position. False, VAccess unchanged, for an empty text.
bool TryReadKeyAccessText(const QString& AText, uint8_t& VAccess);

// A key cell of a key table: a dual number as the exports write one, two parts in "(...)" (read by the
// format) or "<...>" (keypad codes) joined by "+", else the number as the key format AFormat reads it.
bool TryReadKeyCellNum(const QString& ACell, const TKeyFormat* AFormat, TKeyNum& VNum);

// The program's date-time form of key tables: the locale's short date with a four-digit year, a
// blank, and the time as "HH:mm:ss".
QString KeyDateTimeToStr(TDateTime ADate);
// Reads that form (and the same date without the time); false when the text is no such date.
bool TryStrToKeyDateTime(const QString& AText, TDateTime& VDate);
