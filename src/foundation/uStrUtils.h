#pragma once

#include <QString>

// Removes leading and trailing characters up to U+0020 (control characters and blanks), as Delphi's
// Trim does; QString::trimmed would also remove other white space and keep control characters.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// Ordinal comparison of UTF-16 code units: <0, 0, >0.
int CompareStr(const QString& a, const QString& b);
bool SameStr(const QString& a, const QString& b);
// Ordinal comparison with ASCII letters folded to upper case (others compared as they are).
int CompareText(const QString& a, const QString& b);
bool SameText(const QString& a, const QString& b);
// Case-insensitive comparison by the user's locale (the system's AnsiCompareText).
int AnsiCompareText(const QString& a, const QString& b);
bool AnsiSameText(const QString& a, const QString& b);
// Case-sensitive comparison by the user's locale.
int AnsiCompareStr(const QString& a, const QString& b);
