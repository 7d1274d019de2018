#pragma once

#include <QString>
#include <cstdint>

// The converter protocols' lines in the debug log (component "converter"): damaged frames as
// errors, unusual refusal codes as warnings, requests and replies with their bytes at debug level.
namespace ProtoLog {
void Error(const char* ASource, const QString& AText);
void Warning(const char* ASource, const QString& AText);
// AHead followed by the bytes in hexadecimal; the text is built only when debug lines are wanted.
void Traffic(const char* ASource, const QString& AHead, const uint8_t* AData, int32_t ACount);
bool TrafficWanted();
} // namespace ProtoLog
