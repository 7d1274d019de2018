#pragma once

// What a key-number edit box takes for a key format: an edit mask in the masked edit's syntax
// (0 a required digit, 9 an optional one, A a required letter or digit, a an optional one, a
// backslash before a literal), the characters typing may insert and the maximum length.

#include <QString>

class TKeyFormat;

struct TKeyNumEditMask
{
    QString sEditMask;   // empty: no mask
    QString sValidChars; // the characters typing may insert
    int nMaxLength = 0;  // 0: no limit
};

// The mask of a print pattern ("%.3u,%.5u" gives "990,99990"); false when the pattern allows no
// mask (a decimal or hexadecimal field without width and precision, or one given by "*").
// VPositions counts the mask's positions; VHex and VDec tell which kinds of field it has.
bool KeyPatternToEditMask(const QString& APattern, QString& VMask, int& VPositions, bool& VHex, bool& VDec);

// The box settings for AFmt (none: digits and "_", 6 or 12 long); AShort for a 3-byte number.
TKeyNumEditMask KeyNumEditMask(const TKeyFormat* AFmt, bool AShort);
