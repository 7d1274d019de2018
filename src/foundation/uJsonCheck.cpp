/*
 * Checks JSON values against rules and answers with a text: empty when the value reads, otherwise
 * the first fault found. The functions nest. JsonListFault finds an array and passes it to
 * JsonItemsFault, which calls the caller's function on its elements; that function can use
 * JsonMembersFault, which asks JsonValueFault about the members. Each layer puts its own name in
 * front of what the inner one returned, giving texts such as 'port 2: "name" must be a text'. The
 * checked document is not changed.
 */
#include "foundation/uJsonCheck.h"

#include "foundation/uKeyNum.h"

#include <QCoreApplication>

namespace {

QString TrJsonCheck(const char* AText)
{
    // The context name is part of the translation key. With no matching translation, Qt returns
    // AText itself.
    return QCoreApplication::translate("TJsonCheck", AText);
}

} // namespace

QString JsonQuotedName(const char* AName)
{
    return QLatin1Char('"') + QString::fromUtf8(AName) + QLatin1Char('"');
}

QString JsonValueFault(const TJSONValue& AValue, const TJsonMemberRule& ARule)
{
    switch (ARule.m_nKind) {
    case TJsonMemberKind::jmkBool:
        return AValue.is_boolean() ? QString() : TrJsonCheck("must be true or false");
    case TJsonMemberKind::jmkText:
        return AValue.is_string() ? QString() : TrJsonCheck("must be a text");
    case TJsonMemberKind::jmkBits64:
        // True for signed and unsigned integers alike, so the full range from -2^63 to 2^64-1
        // passes. A number written as 1.0 is a float and fails.
        return AValue.is_number_integer() ? QString() : TrJsonCheck("must be a whole number");
    case TJsonMemberKind::jmkObject:
        return AValue.is_object() ? QString() : TrJsonCheck("must be an object");
    case TJsonMemberKind::jmkArray:
        return AValue.is_array() ? QString() : TrJsonCheck("must be a list");
    case TJsonMemberKind::jmkKeyNum: {
        QString s;
        TKeyNum rKey;
        return JsonTryGetStr(&AValue, s) && rKey.TryParseHexHL(s) ? QString() : TrJsonCheck("must be a key number in hexadecimal");
    }
    case TJsonMemberKind::jmkNumber: {
        int64_t n = 0;
        // The read fails for fractions and for integers above 2^63-1, so those end in the range
        // messages below as well.
        if (JsonTryGetInt64(&AValue, n) && n >= ARule.m_nLo && n <= ARule.m_nHi)
            return {};
        // The message names just the bounds that restrict something. A rule of 1 to kJsonInt64Max
        // reads "at least 1", and a rule of 0 to 255 reads "from 0 to 255".
        if (ARule.m_nLo == kJsonInt64Min && ARule.m_nHi == kJsonInt64Max)
            return TrJsonCheck("must be a whole number");
        if (ARule.m_nHi == kJsonInt64Max)
            return TrJsonCheck("must be a whole number of at least %1").arg(ARule.m_nLo);
        return TrJsonCheck("must be a whole number from %1 to %2").arg(ARule.m_nLo).arg(ARule.m_nHi);
    }
    }
    return {};
}

QString JsonMembersFault(const TJSONValue& AObj, std::initializer_list<TJsonMemberRule> ARules)
{
    if (!AObj.is_object())
        return TrJsonCheck("is not an object");
    // The order of the rules, not of the members in the document, decides which fault is reported
    // first.
    for (const TJsonMemberRule& r : ARules) {
        const TJSONValue* p = JsonGetValue(AObj, r.m_sName);
        // Null here means the name is absent. A member holding the JSON value null is present and
        // goes to its rule like any other value.
        if (p == nullptr) {
            if (r.m_fRequired)
                return TrJsonCheck("has no %1").arg(JsonQuotedName(r.m_sName));
            continue;
        }
        if (QString sWhy = JsonValueFault(*p, r); !sWhy.isEmpty())
            return JsonQuotedName(r.m_sName) + QLatin1Char(' ') + sWhy;
    }
    return {};
}

QString JsonObjectFault(const TJSONValue& AObj, const char* AName, const std::function<QString(const TJSONValue&)>& AFault)
{
    const TJSONValue* p = AObj.is_object() ? JsonGetValue(AObj, AName) : nullptr;
    // An AObj that is no object also ends here without a fault; JsonMembersFault is the check that
    // reports it.
    if (p == nullptr)
        return {};
    if (!p->is_object())
        return JsonQuotedName(AName) + QLatin1Char(' ') + TrJsonCheck("must be an object");
    const QString s = AFault(*p);
    return s.isEmpty() ? s : JsonQuotedName(AName) + QStringLiteral(": ") + s;
}

QString JsonItemsFault(const TJSONValue& AItems, const TJsonItemLabel& ALabel, const TJsonItemFaultFn& AItemFault)
{
    int i = 0;
    for (const TJSONValue& e : AItems) {
        ++i;
        // AItemFault must hold a function, since calling an empty std::function throws. The label
        // is built after a fault is found, so good elements cost no text work.
        const QString sWhy = AItemFault(e);
        if (sWhy.isEmpty())
            continue;
        QString sLabel = ALabel.m_sWord.arg(i);
        const TJSONValue* pName =
            ALabel.m_sNameMember != nullptr && e.is_object() ? JsonGetValue(e, ALabel.m_sNameMember) : nullptr;
        QString sName;
        // JsonTryGetStr would turn a number or a literal into text too, so is_string limits the
        // label to real strings. The name is added after the place was filled in, so a "%1" inside
        // it stays as it is.
        if (pName != nullptr && pName->is_string() && JsonTryGetStr(pName, sName) && !sName.isEmpty())
            sLabel += QStringLiteral(" (\"%1\")").arg(sName);
        return sLabel + QString::fromUtf8(ALabel.m_sSeparator) + sWhy;
    }
    return {};
}

QString JsonListFault(const TJSONValue& AObj, const char* AName, bool ARequired, const TJsonItemLabel& ALabel,
                      const TJsonItemFaultFn& AItemFault)
{
    const TJSONValue* pList = AObj.is_object() ? JsonGetValue(AObj, AName) : nullptr;
    if (pList == nullptr)
        return ARequired ? TrJsonCheck("has no %1").arg(JsonQuotedName(AName)) : QString();
    if (!pList->is_array())
        return JsonQuotedName(AName) + QLatin1Char(' ') + TrJsonCheck("must be a list");
    return JsonItemsFault(*pList, ALabel, AItemFault);
}
