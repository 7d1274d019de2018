#pragma once

// The check an imported JSON entry passes before any of it is taken: each member the reader knows has
// its kind (and range), and the members the entry needs are there. A reader that took a member of the
// wrong kind as absent would replace good data with defaults; a check of the whole document first lets
// a refused file change nothing. Members the reader does not know are left alone.

#include "foundation/uJson.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>

enum class TJsonMemberKind : uint8_t
{
    jmkBool,
    jmkText,
    jmkNumber, // an integer from m_nLo to m_nHi
    jmkBits64, // any integer: its 64 bits are the value
    jmkKeyNum, // a text holding a key number in hexadecimal
    jmkObject,
    jmkArray
};

struct TJsonMemberRule
{
    const char* m_sName;
    TJsonMemberKind m_nKind;
    int64_t m_nLo = 0;
    int64_t m_nHi = 0;
    bool m_fRequired = false;
};

inline constexpr int64_t kJsonInt32Min = std::numeric_limits<int32_t>::min();
inline constexpr int64_t kJsonInt32Max = std::numeric_limits<int32_t>::max();
inline constexpr int64_t kJsonUInt32Max = std::numeric_limits<uint32_t>::max();
inline constexpr int64_t kJsonInt64Min = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kJsonInt64Max = std::numeric_limits<int64_t>::max();

// Rules by kind; ARequired marks a member the entry cannot go without.
inline TJsonMemberRule JsonBoolMember(const char* AName)
{
    return {AName, TJsonMemberKind::jmkBool};
}
inline TJsonMemberRule JsonTextMember(const char* AName, bool ARequired = false)
{
    return {AName, TJsonMemberKind::jmkText, 0, 0, ARequired};
}
inline TJsonMemberRule JsonNumberMember(const char* AName, int64_t ALo, int64_t AHi, bool ARequired = false)
{
    return {AName, TJsonMemberKind::jmkNumber, ALo, AHi, ARequired};
}
inline TJsonMemberRule JsonBitsMember(const char* AName)
{
    return {AName, TJsonMemberKind::jmkBits64};
}
inline TJsonMemberRule JsonKeyNumMember(const char* AName, bool ARequired = false)
{
    return {AName, TJsonMemberKind::jmkKeyNum, 0, 0, ARequired};
}
inline TJsonMemberRule JsonObjectMember(const char* AName)
{
    return {AName, TJsonMemberKind::jmkObject};
}
inline TJsonMemberRule JsonArrayMember(const char* AName)
{
    return {AName, TJsonMemberKind::jmkArray};
}
// Seconds since 1970 as the date writers give them.
inline TJsonMemberRule JsonDateMember(const char* AName)
{
    return JsonNumberMember(AName, kJsonInt64Min, kJsonInt64Max);
}

// The member name in double quotes, as the faults name members.
QString JsonQuotedName(const char* AName);

// What is wrong with AValue by the rule ('must be a text'); empty when it reads.
QString JsonValueFault(const TJSONValue& AValue, const TJsonMemberRule& ARule);

// The first member of AObj that breaks its rule ('"name" must be a text', 'has no "key"'); empty when
// every member reads. An entry that is no object is a fault of its own ('is not an object').
QString JsonMembersFault(const TJSONValue& AObj, std::initializer_list<TJsonMemberRule> ARules);

// The fault of the member AName of AObj by AFault, as '"name": ...'; '"name" must be an object' when it
// is no object; empty when the member is missing or reads.
QString JsonObjectFault(const TJSONValue& AObj, const char* AName, const std::function<QString(const TJSONValue&)>& AFault);

// How JsonItemsFault names an element: AWord with %1 for its place from 1 ("port %1"), the text of its
// member ANameMember in brackets when it has one ('port 2 ("10.0.0.5:1000")'), then ASeparator and the
// element's own fault.
struct TJsonItemLabel
{
    QString m_sWord;
    const char* m_sNameMember = nullptr;
    const char* m_sSeparator = ": ";
};

using TJsonItemFaultFn = std::function<QString(const TJSONValue&)>;

// The first fault of the elements of the array AItems, each given by AItemFault and prefixed by the
// element's label; empty when every element reads.
QString JsonItemsFault(const TJSONValue& AItems, const TJsonItemLabel& ALabel, const TJsonItemFaultFn& AItemFault);

// The fault of the member AName of AObj as a list of entries: 'has no "..."' when ARequired and it is
// missing, '"..." must be a list' when it is no array, else the first fault of its items (see
// JsonItemsFault); empty for a missing list that is not required.
QString JsonListFault(const TJSONValue& AObj, const char* AName, bool ARequired, const TJsonItemLabel& ALabel,
                      const TJsonItemFaultFn& AItemFault);
