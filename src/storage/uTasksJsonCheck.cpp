#include "storage/uTasksJsonCheck.h"

#include "foundation/uKeyNum.h"

#include <QCoreApplication>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kUInt32Max = std::numeric_limits<uint32_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

enum class TMemberKind : uint8_t
{
    mkBool,
    mkText,
    mkNumber, // an integer from m_nLo to m_nHi
    mkBits64, // any integer: its 64 bits are the value
    mkKeyNum  // a text holding a key number in hexadecimal
};

struct TMemberRule
{
    const char* m_sName;
    TMemberKind m_nKind;
    int64_t m_nLo = 0;
    int64_t m_nHi = 0;
};

QString Tr(const char* AText)
{
    return QCoreApplication::translate("TDbDoc", AText);
}

QString Quoted(const char* AName)
{
    return QLatin1Char('"') + QLatin1String(AName) + QLatin1Char('"');
}

// What is wrong with the member's value; empty when it reads.
QString ValueFault(const TJSONValue& AValue, const TMemberRule& ARule)
{
    switch (ARule.m_nKind) {
    case TMemberKind::mkBool:
        return AValue.is_boolean() ? QString() : Tr("must be true or false");
    case TMemberKind::mkText:
        return AValue.is_string() ? QString() : Tr("must be a text");
    case TMemberKind::mkBits64:
        return AValue.is_number_integer() ? QString() : Tr("must be a whole number");
    case TMemberKind::mkKeyNum: {
        QString s;
        TKeyNum rKey;
        return JsonTryGetStr(&AValue, s) && rKey.TryParseHexHL(s) ? QString() : Tr("must be a key number in hexadecimal");
    }
    case TMemberKind::mkNumber: {
        int64_t n = 0;
        if (JsonTryGetInt64(&AValue, n) && n >= ARule.m_nLo && n <= ARule.m_nHi)
            return {};
        if (ARule.m_nHi == kInt64Max)
            return Tr("must be a whole number of at least %1").arg(ARule.m_nLo);
        return Tr("must be a whole number from %1 to %2").arg(ARule.m_nLo).arg(ARule.m_nHi);
    }
    }
    return {};
}

// The first member of AObj that does not read by its rule; members that are missing are not looked at.
QString MembersFault(const TJSONValue& AObj, std::initializer_list<TMemberRule> ARules)
{
    for (const TMemberRule& r : ARules)
        if (const TJSONValue* p = JsonGetValue(AObj, r.m_sName))
            if (QString sWhy = ValueFault(*p, r); !sWhy.isEmpty())
                return Quoted(r.m_sName) + QLatin1Char(' ') + sWhy;
    return {};
}

// The type of a trigger or an action, or the fault that keeps it from being one of ALo to AHi.
QString TypeFault(const TJSONValue& AObj, int64_t ALo, int64_t AHi, int64_t& VType)
{
    if (!AObj.is_object())
        return Tr("is not an object");
    const TJSONValue* p = JsonGetValue(AObj, "type");
    if (p == nullptr)
        return Tr("has no \"type\"");
    if (!JsonTryGetInt64(p, VType) || VType < ALo || VType > AHi)
        return Tr("\"type\" %1 is not a known type").arg(QString::fromStdString(p->dump()));
    return {};
}

QString TriggerFault(const TJSONValue& AObj)
{
    int64_t nType = 0;
    if (QString s = TypeFault(AObj, 1, 5, nType); !s.isEmpty())
        return s;
    if (nType <= 3)
        if (QString s = MembersFault(AObj, {{"ctrSelType", TMemberKind::mkNumber, 0, 3},
                                            {"ctrGroup", TMemberKind::mkText},
                                            {"ctrId", TMemberKind::mkNumber, 0, kUInt32Max}});
            !s.isEmpty())
            return s;
    if (nType == 1)
        return MembersFault(AObj, {{"events", TMemberKind::mkBits64},
                                   {"directs", TMemberKind::mkNumber, 0, kInt64Max},
                                   {"conditions", TMemberKind::mkNumber, 0, kInt64Max},
                                   {"key", TMemberKind::mkKeyNum},
                                   {"numFlags", TMemberKind::mkNumber, 0, kInt64Max},
                                   {"username", TMemberKind::mkText},
                                   {"comment", TMemberKind::mkText}});
    if (nType == 4) {
        int64_t nMode = 0;
        JsonTryGetInt64(AObj, "mode", nMode);
        return MembersFault(AObj, {{"datetime", TMemberKind::mkNumber, kInt64Min, kInt64Max},
                                   {"lastTime", TMemberKind::mkNumber, kInt64Min, kInt64Max},
                                   {"mode", TMemberKind::mkNumber, 0, 4},
                                   {"subMode", TMemberKind::mkNumber, 0, nMode == 3 ? 1 : 2},
                                   {"period", TMemberKind::mkNumber, 0, kUInt32Max},
                                   {"items", TMemberKind::mkBits64},
                                   {"fromEnd", TMemberKind::mkBool},
                                   {"dayMode", TMemberKind::mkNumber, 1, nMode == 3 ? 4 : 8}});
    }
    return {};
}

QString ActionFault(const TJSONValue& AObj)
{
    int64_t nType = 0;
    if (QString s = TypeFault(AObj, 1, 9, nType); !s.isEmpty())
        return s;
    switch (nType) {
    case 1:
        return MembersFault(AObj, {{"command", TMemberKind::mkText},
                                   {"arguments", TMemberKind::mkText},
                                   {"initialDir", TMemberKind::mkText},
                                   {"showWnd", TMemberKind::mkNumber, kInt32Min, kInt32Max},
                                   {"waitCompletion", TMemberKind::mkBool}});
    case 2:
        return MembersFault(AObj, {{"file", TMemberKind::mkText}, {"volume", TMemberKind::mkNumber, 0, kUInt32Max}});
    case 3:
        return MembersFault(AObj, {{"to", TMemberKind::mkText},
                                   {"subject", TMemberKind::mkText},
                                   {"message", TMemberKind::mkText}});
    case 4:
        if (JsonGetValue(AObj, "notifType") == nullptr)
            return Tr("has no \"notifType\"");
        // Icon 0 is "no icon", as the program writes it.
        return MembersFault(AObj, {{"notifType", TMemberKind::mkNumber, 1, 3},
                                   {"iconType", TMemberKind::mkNumber, 0, 3},
                                   {"title", TMemberKind::mkText},
                                   {"message", TMemberKind::mkText}});
    case 5:
        return MembersFault(AObj, {{"to", TMemberKind::mkText},
                                   {"message", TMemberKind::mkText},
                                   {"format", TMemberKind::mkNumber, 0, 2},
                                   {"silent", TMemberKind::mkBool},
                                   {"noPreview", TMemberKind::mkBool}});
    case 9:
        return MembersFault(AObj, {{"delay", TMemberKind::mkNumber, 0, kUInt32Max}});
    default:
        return {};
    }
}

// The first fault of the items of the list AName ("triggers" or "actions"), prefixed by the item's
// place; a task needs at least one item of each list.
QString ItemsFault(const TJSONValue& ATask, const char* AName, const QString& AItemWord,
                   QString (*AItemFault)(const TJSONValue&))
{
    const TJSONValue* pList = JsonGetValue(ATask, AName);
    if (pList == nullptr)
        return Tr("has no %1").arg(Quoted(AName));
    if (!pList->is_array())
        return Quoted(AName) + QLatin1Char(' ') + Tr("must be a list");
    if (pList->empty())
        return Quoted(AName) + QLatin1Char(' ') + Tr("is empty: a task needs at least one");
    int i = 0;
    for (const TJSONValue& e : *pList) {
        ++i;
        if (QString s = AItemFault(e); !s.isEmpty())
            return AItemWord.arg(i) + QLatin1Char(' ') + s;
    }
    return {};
}

QString TaskFault(const TJSONValue& ATask)
{
    if (!ATask.is_object())
        return Tr("is not an object");
    if (QString s = MembersFault(ATask, {{"enabled", TMemberKind::mkBool},
                                         {"startWhenAvailable", TMemberKind::mkBool},
                                         {"runOnce", TMemberKind::mkBool},
                                         {"name", TMemberKind::mkText},
                                         {"comment", TMemberKind::mkText},
                                         {"lastTime", TMemberKind::mkNumber, kInt64Min, kInt64Max},
                                         {"resultCode", TMemberKind::mkNumber, kInt32Min, kInt32Max}});
        !s.isEmpty())
        return s;
    if (QString s = ItemsFault(ATask, "triggers", Tr("trigger %1"), &TriggerFault); !s.isEmpty())
        return s;
    return ItemsFault(ATask, "actions", Tr("action %1"), &ActionFault);
}

} // namespace

QString TasksJsonFault(const TJSONValue& ATasks)
{
    int i = 0;
    for (const TJSONValue& e : ATasks) {
        ++i;
        const QString sWhy = TaskFault(e);
        if (sWhy.isEmpty())
            continue;
        const TJSONValue* pName = e.is_object() ? JsonGetValue(e, "name") : nullptr;
        QString sName;
        const QString sEntry = pName != nullptr && pName->is_string() && JsonTryGetStr(pName, sName)
                                   ? Tr("Task %1 (\"%2\")").arg(i).arg(sName)
                                   : Tr("Task %1").arg(i);
        return Tr("%1: %2.").arg(sEntry, sWhy);
    }
    return {};
}
