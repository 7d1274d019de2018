#pragma once

// Inside the key-number text unit: the readers of the hexadecimal, Dallas and Em-Marine-with-facility
// forms. Each form has a direct reader of the text exactly as its writer gives it, which declines any
// other text, and a general reader that judges everything else a user or a file may hold. TKeyNum's
// TryParse* call the direct reader first, so both must give the same number for every text.

#include "foundation/uKeyNum.h"

#include <QStringView>

#include <cstdint>

namespace KeyNumText {

// Number bytes read from a text, least significant first.
struct TNumBytes
{
    uint8_t aBytes[TKeyNum::MaxLen] = {};
    int nCount = 0;
};

struct TEmMarineParts
{
    uint8_t nSeries = 0;
    uint16_t nNumber = 0;
    uint32_t nFacility = 0;
};

// "0000004F2A91": at most twelve hexadecimal digits and nothing else.
bool TryReadWrittenHexHL(QStringView AStr, TNumBytes& VNum);
// "00 00 00 4F 2A 91": one to six pairs of hexadecimal digits, one blank between pairs.
bool TryReadWrittenDallas(QStringView AStr, TNumBytes& VNum);
// "[00 1A 2B] 012,34567": three hexadecimal pairs in brackets, three and five decimal digits, in range.
bool TryReadWrittenEmMarineFa(QStringView AStr, TEmMarineParts& VParts);

// The last twelve characters, read backwards two per byte (a lone first character is a byte alone).
bool ReadHexHL(QStringView AStr, TNumBytes& VNum);
// As ReadHexHL over the whole text, with blanks skipped where a byte begins.
bool ReadDallas(QStringView AStr, TNumBytes& VNum);
// A text holding "]": the facility pairs between the first character and "]", then the decimal digit runs
// around the first "," after it. Texts without "]" are Em-Marine texts without a facility.
bool ReadEmMarineFaWithFacility(QStringView AStr, TEmMarineParts& VParts);

} // namespace KeyNumText
