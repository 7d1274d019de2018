/*
 * Checks parsed facility JSON and returns the first fault as a text, an empty string meaning that
 * none was found. FacilityJsonFault walks the top-level lists and hands the items of each to
 * FacListJsonFault, which picks the employee, key or tree check. Departments, areas and access
 * rights share the tree check, where TreeItemsFault and TreeNodeFault call each other down the
 * levels. Nothing throws on a fault until a caller passes the text to RefuseFacJson.
 */
#include "model/uFacJsonCheck.h"

#include "foundation/uException.h"
#include "foundation/uJsonCheck.h"
#include "model/uKeyJsonCheck.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// Looks the text up in the "TFacility" translation context, so the messages here share that
// context.
QString TrFacCheck(const char* AText)
{
    return QCoreApplication::translate("TFacility", AText);
}

QString TreeItemsFault(const char* AKey, const TJSONValue& AItems);

// A tree node: its name, comment and collapse flag, its own members, and its children under AKey.
QString TreeNodeFault(const char* AKey, const TJSONValue& ANode)
{
    if (QString s = JsonMembersFault(ANode, {JsonTextMember("name", true), JsonTextMember("comment"),
                                             JsonBoolMember("collapsed"), JsonArrayMember(AKey)});
        !s.isEmpty())
        return s;
    // Compares the characters, since the key arrives as a plain C string; the same goes for the
    // other tests of AKey.
    if (std::strcmp(AKey, "departments") == 0)
        if (QString s = JsonMembersFault(ANode, {JsonTextMember("accessRight")}); !s.isEmpty())
            return s;
    if (std::strcmp(AKey, "accessRights") == 0)
        if (QString s = JsonListFault(ANode, "ctrPerms", false, {TrFacCheck("controller %1")},
                                      [](const TJSONValue& APerm) {
                                          // The bounds of "ctrId" run from the signed 32-bit
                                          // minimum to the unsigned maximum, so an id reads
                                          // whether it was written as -1 or as 4294967295. "in"
                                          // and "out" must fit 16 bits.
                                          return JsonMembersFault(APerm,
                                                                  {JsonNumberMember("ctrId", kJsonInt32Min,
                                                                                    kJsonUInt32Max, true),
                                                                   JsonNumberMember("in", 0, 0xFFFF),
                                                                   JsonNumberMember("out", 0, 0xFFFF)});
                                      });
            !s.isEmpty())
            return s;
    // A node without a member AKey is a leaf and ends the recursion.
    const TJSONValue* pKids = JsonGetValue(ANode, AKey);
    return pKids != nullptr ? TreeItemsFault(AKey, *pKids) : QString();
}

// Gives the numbered label of an entry in a fault text. Keys other than the three tree lists get
// the employee label, so a new tree list needs a case here.
QString ItemWord(const char* AKey)
{
    if (std::strcmp(AKey, "departments") == 0)
        return TrFacCheck("department %1");
    if (std::strcmp(AKey, "areas") == 0)
        return TrFacCheck("area %1");
    if (std::strcmp(AKey, "accessRights") == 0)
        return TrFacCheck("access right %1");
    return TrFacCheck("employee %1");
}

// AKey names both the list and the member that holds a node's children: an area keeps its
// sub-areas under "areas" again.
QString TreeItemsFault(const char* AKey, const TJSONValue& AItems)
{
    return JsonItemsFault(AItems, {ItemWord(AKey), "name"},
                          [AKey](const TJSONValue& ANode) { return TreeNodeFault(AKey, ANode); });
}

QString EmployeeFault(const TJSONValue& AEmp)
{
    return JsonMembersFault(AEmp, {JsonTextMember("firstName"), JsonTextMember("lastName"),
                                   JsonTextMember("secondName"), JsonDateMember("birthDate"), JsonTextMember("post"),
                                   JsonTextMember("department"), JsonTextMember("accessRight"),
                                   JsonBoolMember("arIndividual"), JsonTextMember("phoneNumber"),
                                   JsonTextMember("email"), JsonTextMember("photo"), JsonTextMember("comment")});
}

QString CtrAreasFault(const TJSONValue& ACtr)
{
    return JsonMembersFault(ACtr, {JsonNumberMember("ctrId", kJsonInt32Min, kJsonUInt32Max, true),
                                   JsonTextMember("innerArea"), JsonTextMember("outerArea")});
}

} // namespace

// A key other than "employees" and "keys" is checked as a tree.
QString FacListJsonFault(const char* AKey, const TJSONValue& AItems)
{
    if (std::strcmp(AKey, "employees") == 0)
        return JsonItemsFault(AItems, {ItemWord(AKey), "lastName"}, &EmployeeFault);
    if (std::strcmp(AKey, "keys") == 0)
        return KeysJsonFault(AItems, &FacKeyJsonFault);
    return TreeItemsFault(AKey, AItems);
}

QString FacilityJsonFault(const TJSONValue& ARoot)
{
    if (const TJSONValue* pMain = JsonGetValue(ARoot, "main"))
        if (QString s = JsonMembersFault(*pMain, {JsonTextMember("name"), JsonTextMember("comment")}); !s.isEmpty())
            return JsonQuotedName("main") + QStringLiteral(": ") + s;
    for (const char* pKey : {"departments", "employees", "keys", "areas", "accessRights"}) {
        const TJSONValue* pList = JsonGetValue(ARoot, pKey);
        if (pList == nullptr)
            continue;
        // The wrapper object is checked before its items, so that a list of the wrong kind is
        // reported as such and its items are not visited.
        QString s = JsonMembersFault(*pList, {JsonNumberMember("sort", kJsonInt32Min, kJsonInt32Max),
                                              JsonArrayMember(pKey)});
        if (s.isEmpty())
            if (const TJSONValue* pItems = JsonGetValue(*pList, pKey))
                s = FacListJsonFault(pKey, *pItems);
        // Puts the list's name before the fault, which stops the walk at the first bad list.
        if (!s.isEmpty())
            return JsonQuotedName(pKey) + QStringLiteral(": ") + s;
    }
    return JsonListFault(ARoot, "ctrs", false, {TrFacCheck("controller %1")}, &CtrAreasFault);
}

void RefuseFacJson(const QString& AFault)
{
    if (!AFault.isEmpty())
        throw EConvertError(TrFacCheck("Nothing is imported; the data does not read: %1.").arg(AFault));
}
