/*
 * Walks a parsed document section by section and returns the first fault as a message, or an empty
 * text when none is found. CtrDocJsonFault hands each top-level section to a checker, which tests
 * plain members against a rule list and passes nested objects and lists on to further checkers.
 * The first non-empty text ends the walk, so the order of the checks decides which of several
 * faults is reported. While a fault travels outwards, the names of the sections around it are put
 * in front. Nothing is stored or changed on the way, so a caller can run the check before it
 * applies anything.
 */
#include "model/uCtrDocJsonCheck.h"

#include "foundation/uJsonCheck.h"
#include "model/uDbTypesCtrDoc.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uKeyJsonCheck.h"

#include <QCoreApplication>

namespace {

// The messages belong to the translation context TCtrInfo. Under another context name Qt would not
// find their translations and would show the source text.
QString TrCtrDocCheck(const char* AText)
{
    return QCoreApplication::translate("TCtrInfo", AText);
}

// The bounds are those of an unsigned byte, so 255 is the largest value accepted and 256 is a
// fault.
TJsonMemberRule ByteMember(const char* AName)
{
    return JsonNumberMember(AName, 0, 0xFF);
}

TJsonMemberRule WordMember(const char* AName)
{
    return JsonNumberMember(AName, 0, 0xFFFF);
}

TJsonMemberRule IntMember(const char* AName)
{
    return JsonNumberMember(AName, kJsonInt32Min, kJsonInt32Max);
}

// A missing time passes, and one that is present must be a string that TryStrToTzTime can convert.
// The hour and minute it yields are dropped, since only the success of the conversion matters
// here.
QString TzTimeFault(const TJSONValue& AZone, const char* AName)
{
    const TJSONValue* p = JsonGetValue(AZone, AName);
    QString s;
    int h = 0, m = 0;
    // The null test has to come first, because the tests after it read through p.
    if (p == nullptr || (p->is_string() && JsonTryGetStr(p, s) && TCtrInfo::TryStrToTzTime(s, h, m)))
        return {};
    return JsonQuotedName(AName) + QLatin1Char(' ') + TrCtrDocCheck("must be a time as hh:mm");
}

// Checks one zone and then its "out" member with this same function, so a zone nested there obeys
// the same rules. The rule list comes first, so an "out" that is not an object is reported before
// the descent into it.
QString TzFault(const TJSONValue& AZone)
{
    if (QString s = JsonMembersFault(AZone, {JsonBoolMember("sync"), JsonBoolMember("enabled"), ByteMember("dows"),
                                             JsonNumberMember("mode", 0, 4), JsonTextMember("comment"),
                                             JsonObjectMember("out")});
        !s.isEmpty())
        return s;
    if (QString s = TzTimeFault(AZone, "from"); !s.isEmpty())
        return s;
    if (QString s = TzTimeFault(AZone, "to"); !s.isEmpty())
        return s;
    return JsonObjectFault(AZone, "out", &TzFault);
}

QString LockTimesFault(const TJSONValue& ATimes)
{
    // Times in milliseconds, kept by the door in tenths of a second of 16 bits.
    constexpr int64_t kMaxTime = 0xFFFF * 100 + 99;
    // The upper limit is the last millisecond value whose tenths still fit 16 bits: 6553599 / 100
    // gives 65535, while 6553600 would give 65536. Raising it would let through times that the
    // 16-bit form cannot hold.
    if (QString s = JsonMembersFault(ATimes, {JsonNumberMember("open", 0, kMaxTime), JsonNumberMember("let", 0, kMaxTime),
                                              JsonNumberMember("max", 0, kMaxTime), ByteMember("sync"),
                                              JsonBoolMember("bigTime")});
        !s.isEmpty())
        return s;
    return JsonObjectFault(ATimes, "out", &LockTimesFault);
}

// Reports faults in "times" before those in "apbTime", whose "minutes" may use the full range of
// 16 bits, up to 65535.
QString LockFault(const TJSONValue& ALock)
{
    if (QString s = JsonObjectFault(ALock, "times", &LockTimesFault); !s.isEmpty())
        return s;
    return JsonObjectFault(ALock, "apbTime", [](const TJSONValue& AApb) {
        return JsonMembersFault(AApb, {JsonBoolMember("sync"), JsonBoolMember("enabled"), WordMember("minutes")});
    });
}

// Checks the clock flag, then both zone lists with the same zone checker. The list's name is added
// here, so that a bad zone 3 in "timeZones" can be told from a bad zone 3 in "modeTimeZones".
QString ScheduleFault(const TJSONValue& ASched)
{
    if (QString s = JsonMembersFault(ASched, {JsonBoolMember("syncClock")}); !s.isEmpty())
        return s;
    if (QString s = JsonListFault(ASched, "timeZones", false, {TrCtrDocCheck("time zone %1")}, &TzFault); !s.isEmpty())
        return JsonQuotedName("timeZones") + QStringLiteral(": ") + s;
    if (QString s = JsonListFault(ASched, "modeTimeZones", false, {TrCtrDocCheck("time zone %1")}, &TzFault);
        !s.isEmpty())
        return JsonQuotedName("modeTimeZones") + QStringLiteral(": ") + s;
    return {};
}

QString EvLogFault(const TJSONValue& AEvLog)
{
    if (QString s = JsonMembersFault(AEvLog, {JsonBoolMember("enabled"), JsonBoolMember("individual"),
                                              JsonTextMember("dir"), IntMember("min"),
                                              JsonNumberMember("splitMode", 0, 2), IntMember("readIdx"),
                                              JsonBoolMember("showEnabled"), JsonDateMember("showDate")});
        !s.isEmpty())
        return s;
    // A key format by its name, or in older documents by its number.
    const TJSONValue* pFmt = JsonGetValue(AEvLog, "keyFormat");
    // Tested by hand because two kinds are allowed: a string or a whole number passes, a fraction
    // such as 2.5 does not. Whether the name or number stands for a known format is not checked
    // here.
    if (pFmt != nullptr && !pFmt->is_string() && !pFmt->is_number_integer())
        return JsonQuotedName("keyFormat") + QLatin1Char(' ') + TrCtrDocCheck("must be a text");
    return {};
}

// Shared by the sections "electroControl", "fire" and "secure", which differ only in the name of
// their second byte: "delay", "temp" or "time".
QString FlagsFault(const TJSONValue& AObj, const char* AValueName)
{
    return JsonMembersFault(AObj, {ByteMember("flags"), ByteMember(AValueName), JsonBoolMember("sync")});
}

QString KeysFault(const TJSONValue& AKeys)
{
    // This rule comes before the lookup below, so a "keys" member of another kind is reported here
    // and is not handed to KeysJsonFault as a list.
    if (QString s = JsonMembersFault(AKeys, {IntMember("keysSort"), JsonArrayMember("keys")}); !s.isEmpty())
        return s;
    const TJSONValue* pArr = JsonGetValue(AKeys, "keys");
    // A section without "keys" is accepted and gives the empty text.
    return pArr != nullptr ? KeysJsonFault(*pArr, &CtrKeyJsonFault) : QString();
}

} // namespace

// Each block returns at once on a fault, so a later section is looked at only when the earlier
// ones passed. A new section needs a block of its own here, otherwise its contents go unchecked.
QString CtrDocJsonFault(const TJSONValue& ARoot)
{
    if (QString s = JsonObjectFault(ARoot, "main", [](const TJSONValue& AMain) {
            return JsonMembersFault(AMain, {JsonBoolMember("oneReader"), JsonBoolMember("invertReaders"),
                                            JsonBoolMember("quickEventPolling")});
        });
        !s.isEmpty())
        return s;
    if (QString s = JsonObjectFault(ARoot, "lock", &LockFault); !s.isEmpty())
        return s;
    if (QString s = JsonObjectFault(ARoot, "schedule", &ScheduleFault); !s.isEmpty())
        return s;
    if (QString s = JsonObjectFault(ARoot, "keys", &KeysFault); !s.isEmpty())
        return s;
    if (QString s = JsonObjectFault(ARoot, "electroControl", [](const TJSONValue& o) { return FlagsFault(o, "delay"); });
        !s.isEmpty())
        return s;
    if (QString s = JsonObjectFault(ARoot, "fire", [](const TJSONValue& o) { return FlagsFault(o, "temp"); });
        !s.isEmpty())
        return s;
    if (QString s = JsonObjectFault(ARoot, "secure", [](const TJSONValue& o) { return FlagsFault(o, "time"); });
        !s.isEmpty())
        return s;
    if (QString s = JsonObjectFault(ARoot, "antiCovid", [](const TJSONValue& AAc) {
            return JsonListFault(AAc, MaxCvdArrayKey, false, {TrCtrDocCheck("limit %1")}, [](const TJSONValue& e) {
                return JsonMembersFault(e, {JsonBoolMember("enabled"), WordMember("max"), JsonBoolMember("sync")});
            });
        });
        !s.isEmpty())
        return s;
    if (QString s = JsonObjectFault(ARoot, "eventMonitor",
                                    [](const TJSONValue& o) { return JsonMembersFault(o, {JsonBoolMember("enabled")}); });
        !s.isEmpty())
        return s;
    return JsonObjectFault(ARoot, "eventLog", &EvLogFault);
}

// Takes the array itself and not an object that holds it, so the message starts at the zone,
// without the "timeZones" prefix that ScheduleFault adds.
QString TzListJsonFault(const TJSONValue& ATzs)
{
    return JsonItemsFault(ATzs, {TrCtrDocCheck("time zone %1")}, &TzFault);
}
