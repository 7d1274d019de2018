/*
 * Checks the members of a key element read from JSON and reports the first fault as text, an empty
 * string meaning that none was found. Facility and controller keys share the check of number,
 * flags, type and date, then each adds its own members. A check runs only when the one before it
 * found nothing. KeysJsonFault runs either check over a list of elements through a function
 * pointer.
 */
#include "model/uKeyJsonCheck.h"

#include "foundation/uJsonCheck.h"

#include <QCoreApplication>

namespace {

// The number and type every key element carries. Type 0 is a key of no type, as the writers give it.
QString KeyNumFault(const TJSONValue& AKey)
{
    // The range of numFlags spans signed and unsigned 32-bit values, so flags with the top bit set
    // pass whether written as -1 or as 4294967295.
    return JsonMembersFault(AKey, {JsonKeyNumMember("key", true),
                                   JsonNumberMember("numFlags", kJsonInt32Min, kJsonUInt32Max),
                                   JsonNumberMember("type", 0, 3), JsonDateMember("createDate")});
}

// Serves the key element itself and its "out" object, which carry the same three members.
QString BankFault(const TJSONValue& ABank)
{
    return JsonMembersFault(ABank, {JsonNumberMember("cell", kJsonInt32Min, kJsonInt32Max), JsonBoolMember("blocked"),
                                    JsonNumberMember("access", 0, 0xFF)});
}

} // namespace

QString FacKeyJsonFault(const TJSONValue& AKey)
{
    if (QString s = KeyNumFault(AKey); !s.isEmpty())
        return s;
    return JsonMembersFault(AKey, {JsonBoolMember("functional"), JsonBoolMember("arIndividual"),
                                   JsonTextMember("employee"), JsonTextMember("comment"),
                                   JsonTextMember("accessRight")});
}

QString CtrKeyJsonFault(const TJSONValue& AKey)
{
    if (QString s = KeyNumFault(AKey); !s.isEmpty())
        return s;
    if (QString s = JsonMembersFault(AKey, {JsonNumberMember("keyFlags", 0, 0xFF), JsonObjectMember("out"),
                                            JsonTextMember("name"), JsonTextMember("comment"), JsonTextMember("photo")});
        !s.isEmpty())
        return s;
    if (QString s = BankFault(AKey); !s.isEmpty())
        return s;
    // The member check above has already refused an "out" that is not an object; a key without one
    // gets null here and passes.
    const TJSONValue* pOut = JsonGetValue(AKey, "out");
    const QString s = pOut != nullptr ? BankFault(*pOut) : QString();
    // The prefix tells a fault inside "out" from one in the key's own member of the same name.
    return s.isEmpty() ? s : JsonQuotedName("out") + QStringLiteral(": ") + s;
}

QString KeysJsonFault(const TJSONValue& AItems, QString (*AKeyFault)(const TJSONValue&))
{
    return JsonItemsFault(AItems, {QCoreApplication::translate("TKeyJson", "key %1"), "key"}, AKeyFault);
}
