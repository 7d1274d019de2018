/*
 * Checks a task list and returns the first fault as one sentence, or an empty string. Each task
 * has its own members checked first, then its triggers, then its actions. For a trigger or an
 * action the type is read before anything else, because it decides which members are checked and
 * within what limits. Inner functions return fragments without a full stop, and the outermost one
 * closes the sentence.
 */
#include "storage/uTasksJsonCheck.h"

#include "foundation/uJsonCheck.h"

#include <QCoreApplication>

#include <cstdint>

namespace {

QString TrTaskCheck(const char* AText)
{
    // Shares the "TDbDoc" translation context with the devices check, so the texts must be filed
    // there to be translated.
    return QCoreApplication::translate("TDbDoc", AText);
}

// The type of a trigger or an action, or the fault that keeps it from being one of ALo to AHi.
QString TypeFault(const TJSONValue& AObj, int64_t ALo, int64_t AHi, int64_t& VType)
{
    // The order matters: a member can be looked up only in an object, and a missing type gets its
    // own message.
    if (!AObj.is_object())
        return TrTaskCheck("is not an object");
    const TJSONValue* p = JsonGetValue(AObj, "type");
    if (p == nullptr)
        return TrTaskCheck("has no \"type\"");
    // VType is compared only after a successful read. The raw JSON goes into the message, so a
    // type given as text is shown with its quotes, as it stands in the document.
    if (!JsonTryGetInt64(p, VType) || VType < ALo || VType > AHi)
        return TrTaskCheck("\"type\" %1 is not a known type").arg(QString::fromStdString(p->dump()));
    return {};
}

QString TriggerFault(const TJSONValue& AObj)
{
    int64_t nType = 0;
    if (QString s = TypeFault(AObj, 1, 5, nType); !s.isEmpty())
        return s;
    // Types 1 to 3 share the controller selection members. Type 1 then goes on to its own list
    // below, while 2 and 3 have nothing more to check.
    if (nType <= 3)
        if (QString s = JsonMembersFault(AObj, {JsonNumberMember("ctrSelType", 0, 3), JsonTextMember("ctrGroup"),
                                                JsonNumberMember("ctrId", 0, kJsonUInt32Max)});
            !s.isEmpty())
            return s;
    // The masks run from 0 to the 64-bit signed maximum, so a negative number is refused.
    if (nType == 1)
        return JsonMembersFault(AObj, {JsonBitsMember("events"), JsonNumberMember("directs", 0, kJsonInt64Max),
                                       JsonNumberMember("conditions", 0, kJsonInt64Max), JsonKeyNumMember("key"),
                                       JsonNumberMember("numFlags", 0, kJsonInt64Max), JsonTextMember("username"),
                                       JsonTextMember("comment")});
    if (nType == 4) {
        // The mode is read ahead because it sets the limits of two other members. With mode 3,
        // "subMode" ends at 1 and "dayMode" at 4; otherwise they end at 2 and 8. So "subMode" 2
        // passes with mode 1 and is a fault with mode 3.
        int64_t nMode = 0;
        JsonTryGetInt64(AObj, "mode", nMode);
        return JsonMembersFault(AObj, {JsonDateMember("datetime"), JsonDateMember("lastTime"),
                                       JsonNumberMember("mode", 0, 4), JsonNumberMember("subMode", 0, nMode == 3 ? 1 : 2),
                                       JsonNumberMember("period", 0, kJsonUInt32Max), JsonBitsMember("items"),
                                       JsonBoolMember("fromEnd"), JsonNumberMember("dayMode", 1, nMode == 3 ? 4 : 8)});
    }
    // Type 5 arrives here directly: beyond its type, none of its members are checked.
    return {};
}

QString ActionFault(const TJSONValue& AObj)
{
    int64_t nType = 0;
    // The limits admit 1 to 9, yet the switch has no case for 6, 7 and 8; those pass by the
    // default branch with their members unchecked.
    if (QString s = TypeFault(AObj, 1, 9, nType); !s.isEmpty())
        return s;
    switch (nType) {
    case 1:
        return JsonMembersFault(AObj, {JsonTextMember("command"), JsonTextMember("arguments"),
                                       JsonTextMember("initialDir"),
                                       JsonNumberMember("showWnd", kJsonInt32Min, kJsonInt32Max),
                                       JsonBoolMember("waitCompletion")});
    case 2:
        return JsonMembersFault(AObj, {JsonTextMember("file"), JsonNumberMember("volume", 0, kJsonUInt32Max)});
    case 3:
        return JsonMembersFault(AObj, {JsonTextMember("to"), JsonTextMember("subject"), JsonTextMember("message")});
    // "notifType" is the one action member marked as required.
    case 4:
        // Icon 0 is "no icon", as the program writes it.
        return JsonMembersFault(AObj, {JsonNumberMember("notifType", 1, 3, true), JsonNumberMember("iconType", 0, 3),
                                       JsonTextMember("title"), JsonTextMember("message")});
    case 5:
        return JsonMembersFault(AObj, {JsonTextMember("to"), JsonTextMember("message"), JsonNumberMember("format", 0, 2),
                                       JsonBoolMember("silent"), JsonBoolMember("noPreview")});
    case 9:
        return JsonMembersFault(AObj, {JsonNumberMember("delay", 0, kJsonUInt32Max)});
    default:
        return {};
    }
}

// A task needs at least one item of each list ("triggers" or "actions").
QString ItemsFault(const TJSONValue& ATask, const char* AName, const QString& AItemWord, QString (*AItemFault)(const TJSONValue&))
{
    // An empty array is caught here to get its own message; a missing list or one of another kind
    // is left to the list check, which is told that the list is required.
    const TJSONValue* pList = JsonGetValue(ATask, AName);
    if (pList != nullptr && pList->is_array() && pList->empty())
        return JsonQuotedName(AName) + QLatin1Char(' ') + TrTaskCheck("is empty: a task needs at least one");
    // Triggers and actions have no name member, hence the null, and a space joins the entry to its
    // fault: "trigger 1" and "type" 9 read on as one phrase.
    return JsonListFault(ATask, AName, true, {AItemWord, nullptr, " "}, AItemFault);
}

QString TaskFault(const TJSONValue& ATask)
{
    if (QString s = JsonMembersFault(ATask, {JsonBoolMember("enabled"), JsonBoolMember("startWhenAvailable"),
                                             JsonBoolMember("runOnce"), JsonTextMember("name"), JsonTextMember("comment"),
                                             JsonDateMember("lastTime"),
                                             JsonNumberMember("resultCode", kJsonInt32Min, kJsonInt32Max)});
        !s.isEmpty())
        return s;
    // Triggers are checked ahead of actions, so a task with faults in both reports the trigger.
    if (QString s = ItemsFault(ATask, "triggers", TrTaskCheck("trigger %1"), &TriggerFault); !s.isEmpty())
        return s;
    return ItemsFault(ATask, "actions", TrTaskCheck("action %1"), &ActionFault);
}

} // namespace

QString TasksJsonFault(const TJSONValue& ATasks)
{
    const QString sFault = JsonItemsFault(ATasks, {TrTaskCheck("Task %1"), "name"}, &TaskFault);
    // An empty result must stay empty, since that is how the caller knows the list passed; the
    // full stop is added just to a real fault.
    return sFault.isEmpty() ? sFault : sFault + QLatin1Char('.');
}
