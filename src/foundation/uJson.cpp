/*
 * Builds and reads JSON values in memory on top of nlohmann's ordered_json. The object writers
 * reach their slot through Member, which creates the object or the member when needed. The readers
 * come in two forms: one takes a value pointer, checks its kind and sets the result; the other
 * looks a member up with JsonGetValue and hands the pointer on, so a missing member arrives as
 * null and reads as false. Integer readers rest on GetInt64 when the number must fit a range and
 * on GetBits64 when its bits count. Pointers handed out refer into the caller's document and live
 * no longer than it does.
 */
#include "foundation/uJson.h"

#include "foundation/uStrUtils.h"

#include <limits>

namespace {

// Returns the slot to assign to: the existing member, or a new one appended at the end. On a value
// that is neither null nor an object, operator[] with a name throws. ordered_json keeps its
// members in a vector, so use the reference before another member is added.
TJSONValue& Member(TJSONValue& AObj, std::string_view AName)
{
    if (AObj.is_null())
        AObj = TJSONValue::object();
    return AObj[std::string(AName)];
}

std::string ToUtf8(const QString& s)
{
    return s.toStdString();
}

// A JSON integer as a signed 64-bit number; unsigned values above the signed range do not fit.
bool GetInt64(const TJSONValue* v, int64_t& n)
{
    if (v == nullptr)
        return false;
    // The library's parser stores non-negative integers as unsigned, and is_number_integer is true
    // for those as well. The unsigned test has to come first, or 9223372036854775808 would be
    // converted to a negative number instead of refused.
    if (v->is_number_unsigned()) {
        const uint64_t u = v->get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max()))
            return false;
        n = int64_t(u);
        return true;
    }
    if (v->is_number_integer()) {
        n = v->get<int64_t>();
        return true;
    }
    return false;
}

// A JSON integer as its 64 bits (negative numbers in two's complement).
bool GetBits64(const TJSONValue* v, uint64_t& n)
{
    if (v == nullptr || !v->is_number_integer())
        return false;
    // Both kinds end as the same 64 bits: -1 and 18446744073709551615 give one result.
    n = v->is_number_unsigned() ? v->get<uint64_t>() : uint64_t(v->get<int64_t>());
    return true;
}

// Narrows through the signed 64-bit number, so T's limits must fit in int64_t. For uint8_t, 255
// passes while 256 and -1 are refused, and AOut is written after the last test.
template <typename T> bool GetRanged(const TJSONValue* v, T& AOut)
{
    int64_t n = 0;
    if (!GetInt64(v, n) || n < int64_t(std::numeric_limits<T>::min()) || n > int64_t(std::numeric_limits<T>::max()))
        return false;
    AOut = T(n);
    return true;
}

} // namespace

void JsonAddDateTime(TJSONValue& AObj, std::string_view AName, TDateTime AValue)
{
    // Leaves before Member is called, so a null AObj stays null and an older member of that name
    // keeps its value.
    if (AValue == 0)
        return;
    // The milliseconds of 1970-01-01, worked out once. One day and 1.5 s later the difference is
    // 86401500, which is written as 86401.
    static const int64_t nEpochMs = DateTimeToMilliseconds(UnixDateDelta);
    // Integer division truncates toward zero, so 0.5 s before 1970 is written as 0.
    Member(AObj, AName) = (DateTimeToMilliseconds(AValue) - nEpochMs) / 1000;
}

void JsonAddBool(TJSONValue& AObj, std::string_view AName, bool AValue)
{
    Member(AObj, AName) = AValue;
}
void JsonAddInt(TJSONValue& AObj, std::string_view AName, int32_t AValue)
{
    Member(AObj, AName) = AValue;
}
void JsonAddUInt(TJSONValue& AObj, std::string_view AName, uint32_t AValue)
{
    Member(AObj, AName) = AValue;
}
void JsonAddInt64(TJSONValue& AObj, std::string_view AName, int64_t AValue)
{
    Member(AObj, AName) = AValue;
}

void JsonAddUInt64(TJSONValue& AObj, std::string_view AName, uint64_t AValue)
{
    // The largest value, 2^64-1, is stored as -1. JsonTryGetUInt64 turns it back without loss,
    // because GetBits64 takes the bits of negative numbers too.
    Member(AObj, AName) = int64_t(AValue);
}

void JsonAddFloat(TJSONValue& AObj, std::string_view AName, double AValue)
{
    Member(AObj, AName) = AValue;
}

void JsonAddStr(TJSONValue& AObj, std::string_view AName, const QString& AValue, bool /*AEscape*/)
{
    Member(AObj, AName) = ToUtf8(AValue);
}

void JsonArrayAddStr(TJSONValue& AArr, const QString& AValue, bool /*AEscape*/)
{
    if (AArr.is_null())
        AArr = TJSONValue::array();
    AArr.push_back(ToUtf8(AValue));
}

// Handles just these four characters. A double quote or another control character passes through
// unchanged, so the result is not a complete JSON string literal.
QString JsonEscapeStr(const QString& AText)
{
    QString r;
    r.reserve(AText.size());
    for (const QChar c : AText) {
        switch (c.unicode()) {
        case '\t':
            r += QLatin1String("\\t");
            break;
        case '\n':
            r += QLatin1String("\\n");
            break;
        case '\r':
            r += QLatin1String("\\r");
            break;
        case '\\':
            r += QLatin1String("\\\\");
            break;
        default:
            r += c;
        }
    }
    return r;
}

const TJSONValue* JsonGetValue(const TJSONValue& AObj, std::string_view AName)
{
    if (!AObj.is_object())
        return nullptr;
    const auto it = AObj.find(std::string(AName));
    // Points at the element inside AObj, not at a copy. Adding or removing members can leave it
    // dangling.
    return it == AObj.end() ? nullptr : &*it;
}

TJSONValue* JsonGetValue(TJSONValue& AObj, std::string_view AName)
{
    if (!AObj.is_object())
        return nullptr;
    const auto it = AObj.find(std::string(AName));
    return it == AObj.end() ? nullptr : &*it;
}

bool JsonTryGetStr(const TJSONValue* AValue, QString& AOut)
{
    if (AValue == nullptr)
        return false;
    // Objects and arrays also return true, with an empty text. A caller that needs a real string
    // must test is_string first, as JsonItemsFault does.
    switch (AValue->type()) {
    case TJSONValue::value_t::string:
        AOut = Utf8TextToStr(AValue->get_ref<const std::string&>());
        break;
    case TJSONValue::value_t::number_integer:
        AOut = QString::number(AValue->get<int64_t>());
        break;
    // Kept apart from the signed case so that numbers from 2^63 up keep their decimal text.
    case TJSONValue::value_t::number_unsigned:
        AOut = QString::number(AValue->get<uint64_t>());
        break;
    case TJSONValue::value_t::number_float:
        AOut = QString::fromLatin1(JsonFloatToText(AValue->get<double>()));
        break;
    case TJSONValue::value_t::boolean:
        AOut = AValue->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case TJSONValue::value_t::null:
        AOut = QStringLiteral("null");
        break;
    default:
        AOut.clear();
        break;
    }
    return true;
}

bool JsonTryGetInt(const TJSONValue* AValue, int32_t& AOut)
{
    return GetRanged(AValue, AOut);
}
bool JsonTryGetWord(const TJSONValue* AValue, uint16_t& AOut)
{
    return GetRanged(AValue, AOut);
}
bool JsonTryGetByte(const TJSONValue* AValue, uint8_t& AOut)
{
    return GetRanged(AValue, AOut);
}
bool JsonTryGetInt64(const TJSONValue* AValue, int64_t& AOut)
{
    return GetInt64(AValue, AOut);
}
bool JsonTryGetUInt64(const TJSONValue* AValue, uint64_t& AOut)
{
    return GetBits64(AValue, AOut);
}

bool JsonTryGetUInt(const TJSONValue* AValue, uint32_t& AOut)
{
    uint64_t n = 0;
    if (!GetBits64(AValue, n))
        return false;
    // Keeps the low 32 bits and refuses no integer for its size: 4294967297 gives 1 and -1 gives
    // 4294967295.
    AOut = uint32_t(n);
    return true;
}

bool JsonTryGetFloat(const TJSONValue* AValue, double& AOut)
{
    // Integers count as numbers here. This matters because JsonFloatToText writes 100.0 as "100",
    // which the parser reads back as an integer. Integers beyond 2^53 may be rounded.
    if (AValue == nullptr || !AValue->is_number())
        return false;
    AOut = AValue->get<double>();
    return true;
}

bool JsonTryGetBool(const TJSONValue* AValue, bool& AOut)
{
    if (AValue == nullptr || !AValue->is_boolean())
        return false;
    AOut = AValue->get<bool>();
    return true;
}

bool JsonTryGetDateTime(const TJSONValue* AValue, TDateTime& AOut)
{
    int64_t n = 0;
    if (!GetInt64(AValue, n))
        return false;
    AOut = n == 0 ? 0.0 : UnixToDateTime(n);
    return true;
}

bool JsonTryGetObject(const TJSONValue* AValue, const TJSONValue*& AOut)
{
    if (AValue == nullptr || !AValue->is_object())
        return false;
    AOut = AValue;
    return true;
}

bool JsonTryGetObject(TJSONValue* AValue, TJSONValue*& AOut)
{
    if (AValue == nullptr || !AValue->is_object())
        return false;
    AOut = AValue;
    return true;
}

bool JsonTryGetArray(const TJSONValue* AValue, const TJSONValue*& AOut)
{
    if (AValue == nullptr || !AValue->is_array())
        return false;
    AOut = AValue;
    return true;
}

bool JsonTryGetArray(TJSONValue* AValue, TJSONValue*& AOut)
{
    if (AValue == nullptr || !AValue->is_array())
        return false;
    AOut = AValue;
    return true;
}

// Defines the by-name form of a reader. The inner call has the same name but passes a pointer, so
// overload resolution picks the pointer form and the macro does not call itself.
#define BRELV_JSON_MEMBER_READER(Name, Type)                                                                           \
    bool Name(const TJSONValue& AObj, std::string_view AName, Type& AOut)                                              \
    {                                                                                                                  \
        return Name(JsonGetValue(AObj, AName), AOut);                                                                  \
    }

BRELV_JSON_MEMBER_READER(JsonTryGetStr, QString)
BRELV_JSON_MEMBER_READER(JsonTryGetInt, int32_t)
BRELV_JSON_MEMBER_READER(JsonTryGetUInt, uint32_t)
BRELV_JSON_MEMBER_READER(JsonTryGetInt64, int64_t)
BRELV_JSON_MEMBER_READER(JsonTryGetUInt64, uint64_t)
BRELV_JSON_MEMBER_READER(JsonTryGetWord, uint16_t)
BRELV_JSON_MEMBER_READER(JsonTryGetByte, uint8_t)
BRELV_JSON_MEMBER_READER(JsonTryGetFloat, double)
BRELV_JSON_MEMBER_READER(JsonTryGetBool, bool)
BRELV_JSON_MEMBER_READER(JsonTryGetDateTime, TDateTime)
BRELV_JSON_MEMBER_READER(JsonTryGetObject, const TJSONValue*)
BRELV_JSON_MEMBER_READER(JsonTryGetArray, const TJSONValue*)
#undef BRELV_JSON_MEMBER_READER

bool JsonTryGetObject(TJSONValue& AObj, std::string_view AName, TJSONValue*& AOut)
{
    // Written out because the macro takes a const object. With AObj not const, the lookup gives a
    // pointer through which the caller can change the member in place.
    return JsonTryGetObject(JsonGetValue(AObj, AName), AOut);
}

bool JsonTryGetArray(TJSONValue& AObj, std::string_view AName, TJSONValue*& AOut)
{
    return JsonTryGetArray(JsonGetValue(AObj, AName), AOut);
}

int JsonArrayCount(const TJSONValue& AArr)
{
    // The kind test is needed: size() gives 1 for a string or number and the member count for an
    // object.
    return AArr.is_array() ? int(AArr.size()) : 0;
}
