/*
 * Walks a converter list from the outside in and returns the text of the first fault found, or an
 * empty string. Each level checks its own members first and then hands its nested object or list
 * to the next function: converter, its info, its ports, their controllers, and each controller's
 * info. The functions keep no state and change nothing in the JSON.
 */
#include "storage/uDevicesJsonCheck.h"

#include "foundation/uJsonCheck.h"

#include <QCoreApplication>

namespace {

QString TrDevCheck(const char* AText)
{
    // The texts are looked up in the "TDbDoc" translation context, so another context name here
    // would miss the translations filed under it.
    return QCoreApplication::translate("TDbDoc", AText);
}

// Unsigned 32-bit values (ids, versions, keys) are read by their low 32 bits, so a signed form reads too.
TJsonMemberRule Bits32Member(const char* AName, bool ARequired = false)
{
    // The range joins the signed and unsigned forms: -1 and 4294967295 both pass and have the same
    // low 32 bits, while 4294967296 is refused.
    return JsonNumberMember(AName, kJsonInt32Min, kJsonUInt32Max, ARequired);
}

TJsonMemberRule Int32Member(const char* AName)
{
    return JsonNumberMember(AName, kJsonInt32Min, kJsonInt32Max);
}

QString CtrInfoFault(const TJSONValue& AInfo)
{
    return JsonMembersFault(AInfo, {Int32Member("sn"), Int32Member("address"), Bits32Member("fwVersion"),
                                    JsonDateMember("fwBuildDate"), Bits32Member("bankSize"), Bits32Member("ctrFlags"),
                                    JsonNumberMember("passPoint", 0, 11)});
}

QString CtrFault(const TJSONValue& ACtr)
{
    // The id is the one required member and must not be negative, unlike the 32-bit values that
    // also accept a signed form.
    if (QString s = JsonMembersFault(ACtr, {JsonNumberMember("id", 0, kJsonUInt32Max, true), JsonTextMember("name"),
                                            JsonTextMember("comment"), JsonBoolMember("connect"),
                                            JsonDateMember("connectDate"), JsonTextMember("innerArea"),
                                            JsonTextMember("outerArea"), JsonObjectMember("info")});
        !s.isEmpty())
        return s;
    // The member check above has already refused an "info" of another kind, so this step only has
    // to look inside it.
    return JsonObjectFault(ACtr, "info", &CtrInfoFault);
}

QString PortFault(const TJSONValue& APort)
{
    // A port must state its type, from 0 to 5; its other members are optional.
    if (QString s = JsonMembersFault(
            APort, {JsonNumberMember("portType", 0, 5, true), JsonTextMember("portName"), JsonTextMember("computerName"),
                    Bits32Member("authKey"), Int32Member("speed"), JsonBoolMember("connect"),
                    JsonBoolMember("alwaysPresent"), JsonBoolMember("dontLook"), JsonBoolMember("default"),
                    JsonBoolMember("collapsed"), JsonDateMember("connectDate")});
        !s.isEmpty())
        return s;
    // The list is not required, so a port without "controllers" passes. The braces give the
    // wording of an entry and the member that holds its name, which build the prefix of the fault.
    return JsonListFault(APort, "controllers", false, {TrDevCheck("controller %1"), "name"}, &CtrFault);
}

QString CvtInfoFault(const TJSONValue& AInfo)
{
    // A mode out of range reads as unknown, as the program writes an unknown one (-1).
    return JsonMembersFault(AInfo, {Bits32Member("fwVersion"), JsonDateMember("fwBuildDate"), Int32Member("mode"),
                                    Int32Member("lock")});
}

QString CvtFault(const TJSONValue& ACvt)
{
    // The model is required and limited to 0 to 15; a fault here ends the check before info or
    // ports are looked at.
    if (QString s = JsonMembersFault(
            ACvt, {JsonNumberMember("model", 0, 15, true), Int32Member("sn"), JsonTextMember("name"),
                   JsonTextMember("comment"), JsonBoolMember("connect"), JsonBoolMember("collapsed"),
                   JsonBoolMember("normalMode"), Int32Member("deviceTypes"), JsonNumberMember("scanMethod", 0, 2),
                   Bits32Member("authKey"), JsonDateMember("connectDate"), JsonObjectMember("info")});
        !s.isEmpty())
        return s;
    if (QString s = JsonObjectFault(ACvt, "info", &CvtInfoFault); !s.isEmpty())
        return s;
    // Ports come last, so a fault in the converter's info is reported ahead of one in its ports.
    return JsonListFault(ACvt, "ports", false, {TrDevCheck("port %1"), "portName"}, &PortFault);
}

} // namespace

QString DevicesJsonFault(const TJSONValue& ACvts)
{
    return JsonItemsFault(ACvts, {TrDevCheck("converter %1"), "name"}, &CvtFault);
}
