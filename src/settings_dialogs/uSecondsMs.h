#pragma once

// The seconds edits of the settings pages store whole milliseconds. A value is converted from its
// decimal digits as typed, not from its binary double: 1.001 s is 1001 ms (1.001 * 1000 as a double
// is 1000.9999...), and the fraction of a millisecond is dropped (0.0019 s is 1 ms).

#include <QString>

#include <cstdint>
#include <optional>

class QLocale;

// The milliseconds of a seconds text in ALocale's number format (its decimal point, or "."; group
// separators ignored), truncated toward zero and kept within the 32-bit range (9999999 s gives
// 2147483647, never a wrapped value); negative for a negative text. None when the text is no number.
std::optional<int32_t> SecondsTextToMs(const QString& AText, const QLocale& ALocale);

// What a seconds edit (least value 0.001 s) stores for its text: its milliseconds, at least 1; a
// negative text stores ANegative when given (the converter's -1, no time-out), else 1 as well.
int32_t SecondsEditToMs(const QString& AText, const QLocale& ALocale, std::optional<int32_t> ANegative = {});

// The seconds that show AMs milliseconds (2500 gives 2.5).
double MsToSeconds(int32_t AMs);
