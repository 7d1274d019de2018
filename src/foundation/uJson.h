#pragma once

#include "foundation/uDateTime.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

// The JSON object model of the program: members keep their order, 64-bit integers stay exact.
// Objects, arrays and plain values share the one type; the three names say what a caller expects.
using TJSONValue = nlohmann::ordered_json;
using TJSONObject = TJSONValue;
using TJSONArray = TJSONValue;

// ---- Writers: each adds one member to an object (AObj becomes an object when it is null) ----
// A member that already exists is replaced, so a key occurs once in the written text.

// Whole seconds from 1970-01-01 00:00 to AValue on the same local clock, truncated toward zero
// (negative before 1970); nothing is added for the empty date 0.
void JsonAddDateTime(TJSONValue& AObj, std::string_view AName, TDateTime AValue);
void JsonAddBool(TJSONValue& AObj, std::string_view AName, bool AValue);
void JsonAddInt(TJSONValue& AObj, std::string_view AName, int32_t AValue);
void JsonAddUInt(TJSONValue& AObj, std::string_view AName, uint32_t AValue);
void JsonAddInt64(TJSONValue& AObj, std::string_view AName, int64_t AValue);
// Stored as the signed 64-bit number with the same bits (values from 2^63 appear negative).
void JsonAddUInt64(TJSONValue& AObj, std::string_view AName, uint64_t AValue);
void JsonAddFloat(TJSONValue& AObj, std::string_view AName, double AValue);
// The text writer escapes every string itself (see JsonToText), so the stored text is always the
// caller's own text: with AEscape set or not, a tab, line feed, carriage return or backslash is
// written as \t, \n, \r or \\ and reads back unchanged. AEscape is kept for the callers that name
// the strings which may hold them.
void JsonAddStr(TJSONValue& AObj, std::string_view AName, const QString& AValue, bool AEscape = false);
void JsonArrayAddStr(TJSONValue& AArr, const QString& AValue, bool AEscape = false);

// The text with tab, line feed, carriage return and backslash turned into \t, \n, \r and \\.
// For text that leaves the JSON model by another road; never store its result in a JSON value,
// the writer would escape the backslashes a second time.
QString JsonEscapeStr(const QString& AText);

// ---- Readers: true and AOut set only when the value exists and has the right kind and range;
// otherwise false with AOut untouched. AValue may be null (no value). ----

// The member AName of AObj; null when AObj is not an object or has no such member.
const TJSONValue* JsonGetValue(const TJSONValue& AObj, std::string_view AName);
TJSONValue* JsonGetValue(TJSONValue& AObj, std::string_view AName);

// Any value: a string's content, a number's or literal's text, empty for an object or array.
bool JsonTryGetStr(const TJSONValue* AValue, QString& AOut);
// The integer readers take integer numbers only (no fraction, no exponent).
bool JsonTryGetInt(const TJSONValue* AValue, int32_t& AOut);     // -2^31 .. 2^31-1
bool JsonTryGetUInt(const TJSONValue* AValue, uint32_t& AOut);   // any 64-bit number, low 32 bits
bool JsonTryGetInt64(const TJSONValue* AValue, int64_t& AOut);   // the signed 64-bit range
bool JsonTryGetUInt64(const TJSONValue* AValue, uint64_t& AOut); // the bits of a signed 64-bit number
bool JsonTryGetWord(const TJSONValue* AValue, uint16_t& AOut);   // 0 .. 65535
bool JsonTryGetByte(const TJSONValue* AValue, uint8_t& AOut);    // 0 .. 255
bool JsonTryGetFloat(const TJSONValue* AValue, double& AOut);    // any number
bool JsonTryGetBool(const TJSONValue* AValue, bool& AOut);       // the literals only
// An integer number of seconds since 1970-01-01 00:00; 0 gives the empty date.
bool JsonTryGetDateTime(const TJSONValue* AValue, TDateTime& AOut);
bool JsonTryGetObject(const TJSONValue* AValue, const TJSONValue*& AOut);
bool JsonTryGetObject(TJSONValue* AValue, TJSONValue*& AOut);
bool JsonTryGetArray(const TJSONValue* AValue, const TJSONValue*& AOut);
bool JsonTryGetArray(TJSONValue* AValue, TJSONValue*& AOut);

// The same readers over the member AName of an object.
bool JsonTryGetStr(const TJSONValue& AObj, std::string_view AName, QString& AOut);
bool JsonTryGetInt(const TJSONValue& AObj, std::string_view AName, int32_t& AOut);
bool JsonTryGetUInt(const TJSONValue& AObj, std::string_view AName, uint32_t& AOut);
bool JsonTryGetInt64(const TJSONValue& AObj, std::string_view AName, int64_t& AOut);
bool JsonTryGetUInt64(const TJSONValue& AObj, std::string_view AName, uint64_t& AOut);
bool JsonTryGetWord(const TJSONValue& AObj, std::string_view AName, uint16_t& AOut);
bool JsonTryGetByte(const TJSONValue& AObj, std::string_view AName, uint8_t& AOut);
bool JsonTryGetFloat(const TJSONValue& AObj, std::string_view AName, double& AOut);
bool JsonTryGetBool(const TJSONValue& AObj, std::string_view AName, bool& AOut);
bool JsonTryGetDateTime(const TJSONValue& AObj, std::string_view AName, TDateTime& AOut);
bool JsonTryGetObject(const TJSONValue& AObj, std::string_view AName, const TJSONValue*& AOut);
bool JsonTryGetObject(TJSONValue& AObj, std::string_view AName, TJSONValue*& AOut);
bool JsonTryGetArray(const TJSONValue& AObj, std::string_view AName, const TJSONValue*& AOut);
bool JsonTryGetArray(TJSONValue& AObj, std::string_view AName, TJSONValue*& AOut);

// The number of elements of an array; 0 for any other value.
int JsonArrayCount(const TJSONValue& AArr);

// ---- Text and files ----

// Compact UTF-8 text without blanks. Strings escape the double quote, the backslash and every
// control character (\t, \n, \r, \b, \f, else \u00XX); other characters are written as they are.
// Numbers: integers in decimal, doubles with up to 15 significant digits as "1.5", "100", "1E20",
// "1.5E-7"; a double that is not finite is written as null.
QByteArray JsonToText(const TJSONValue& AValue);
// A double as JsonToText writes it.
QByteArray JsonFloatToText(double AValue);
// The compact text rewritten with CR LF line breaks and ANIndent blanks per level (see the .cpp).
QByteArray JsonPrettyPrint(const QByteArray& ACompact, int ANIndent);
QByteArray JsonPrettyPrint(const TJSONValue& AValue, int ANIndent);
// Objects and arrays nest at most this deep in a text that JsonParse reads; the program's own
// documents nest a few levels.
inline constexpr int JsonMaxDepth = 512;
// JsonLoadFromFile reads files of at most this many bytes; the largest document of the program
// (a controller's key memory, a site with its employees) stays far below.
inline constexpr qint64 JsonMaxFileSize = 64 * 1024 * 1024;

// UTF-8 JSON text to a value; none when it is not valid JSON or nests deeper than JsonMaxDepth, with
// the reason in AWhy when given. A control character or an unknown escape left raw inside a string
// (as older writers produced) is read as the character itself.
std::optional<TJSONValue> JsonParse(const QByteArray& AUtf8, QString* AWhy = nullptr);

// The whole file parsed as UTF-8 JSON; none when it is not valid JSON (see JsonParse). Raises
// EFOpenError when the file is missing, cannot be read or is larger than JsonMaxFileSize.
std::optional<TJSONValue> JsonLoadFromFile(const QString& AFileName, QString* AWhy = nullptr);
// Writes JsonToText (or its pretty form, indent 2) as UTF-8 without a byte-order mark. The file is
// replaced only once the whole text is written; raises EFCreateError on failure.
void JsonSaveToFile(const TJSONValue& AObj, const QString& AFileName, bool APretty);
