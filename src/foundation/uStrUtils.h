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

// True when the text holds a UTF-16 surrogate without its other half, which no UTF-8 text (a file,
// the database) can carry.
bool HasUnpairedSurrogate(QStringView s);
// Every surrogate without its other half becomes U+FFFD, the replacement character, which is what a
// UTF-8 decoder makes of such a unit; texts read from files pass through it before they are kept.
void ReplaceUnpairedSurrogates(QString& s);
// UTF-8 text to a string that keeps a U+FEFF at its start, which QString::fromUtf8 takes for a
// byte-order mark and drops: a stored or exchanged text reads back as it was written.
QString Utf8TextToStr(QByteArrayView a);
