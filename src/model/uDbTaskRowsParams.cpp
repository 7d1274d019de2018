// The settings texts of task triggers and actions (column params of tables trig and act).

#include "model/uDbTaskRows.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uTaskActions.h"
#include "model/uTaskTriggers.h"

namespace TDbTaskRows {
namespace {

using TSel = TCtrTaskTrigger::TCtrSelType;

// Converts the settings of task triggers and actions to JSON text for a params column and back.
// For writing, an object is built according to the item's kind or class and then turned into text;
// for reading, ParseObject accepts the text and the values go into an item that already exists
// with the right class. The key names link the two directions, so a key renamed in a writer must
// be renamed in its reader, and texts already stored keep the old name. This check marks the
// trigger kinds that carry a controller selection.
bool IsCtrKind(TTaskTriggerType AType)
{
    return AType == TTaskTriggerType::tttCtrEvent || AType == TTaskTriggerType::tttCtrConnectLost ||
           AType == TTaskTriggerType::tttCtrConnectRestore;
}

// Gives an empty result both for text that does not parse and for valid JSON of another sort, such
// as 5 or [1, 2], so callers need a single test before they look up keys.
std::optional<TJSONValue> ParseObject(const QString& AText)
{
    std::optional<TJSONValue> oJson = JsonParse(AText.toUtf8());
    if (oJson && !oJson->is_object())
        oJson.reset();
    return oJson;
}

void ReadCtrSelection(TCtrTaskTrigger& ATrigger, const TJSONValue& AObj, const TCtrGroupIdMap& AGroups,
                      const TCtrIdMap& ACtrs)
{
    // Starting from no selection means that a group or controller missing from the maps leaves the
    // trigger with none, not with a pointer it held before.
    ATrigger.SetSelection(TSel::cstNone, nullptr, nullptr);
    int32_t nSelType = -1;
    // A ctrSelType that is missing or outside 0 to 3 goes on to the older form below. The range
    // check also comes before the cast to TSel.
    if (JsonTryGetInt(AObj, "ctrSelType", nSelType) && nSelType >= 0 && nSelType <= 3) {
        int64_t nGroupId = 0;
        uint32_t nCtrId = 0;
        switch (static_cast<TSel>(nSelType)) {
        case TSel::cstNone:
        case TSel::cstAllCtrs:
            ATrigger.SetSelection(static_cast<TSel>(nSelType), nullptr, nullptr);
            break;
        case TSel::cstGroup:
            if (JsonTryGetInt64(AObj, "groupDbId", nGroupId))
                if (TCtrGroup* pGroup = AGroups.value(nGroupId, nullptr))
                    ATrigger.SetSelection(TSel::cstGroup, pGroup, nullptr);
            break;
        case TSel::cstCtr:
            // The key here is the controller's own 32-bit id, not its record id as for groups,
            // which matches what TaskTriggerParams writes.
            if (JsonTryGetUInt(AObj, "ctrUrn", nCtrId))
                if (TCtrInfo* pCtrI = ACtrs.value(nCtrId, nullptr))
                    ATrigger.SetSelection(TSel::cstCtr, nullptr, pCtrI);
            break;
        }
        // Keeps the older form from being applied on top. TaskTriggerParams writes ctrUrn 0 for a
        // controller selection without a controller, and without this return that 0 would be read
        // below as all controllers.
        return;
    }
    // The older form names the controller only: 0 stands for all of them.
    uint32_t nCtrId = 0;
    if (!JsonTryGetUInt(AObj, "ctrUrn", nCtrId))
        return;
    // A ctrUrn of 0 selects all controllers and 1234 the one with that id; if the map has no 1234,
    // the selection stays none.
    if (nCtrId == 0)
        ATrigger.SetSelection(TSel::cstAllCtrs, nullptr, nullptr);
    else if (TCtrInfo* pCtrI = ACtrs.value(nCtrId, nullptr))
        ATrigger.SetSelection(TSel::cstCtr, nullptr, pCtrI);
}

void ReadEventFilter(TCtrEventTaskTrigger& ATrigger, const TJSONValue& AObj)
{
    JsonTryGetByte(AObj, "directs", ATrigger.m_nDirectMask);
    JsonTryGetUInt64(AObj, "events", ATrigger.m_nEvents);
    JsonTryGetByte(AObj, "conditions", ATrigger.m_nConditions);
    int64_t nKeyNum = 0;
    // The number is stored signed and the cast gives the unsigned one back: -1 becomes
    // 18446744073709551615. It is tried on a local TKeyNum, so a number that TrySetData refuses
    // leaves the trigger's own unchanged.
    if (JsonTryGetInt64(AObj, "keyNum", nKeyNum)) {
        TKeyNum rKeyNum;
        if (rKeyNum.TrySetData(static_cast<uint64_t>(nKeyNum)))
            ATrigger.m_rKeyNum = rKeyNum;
    }
    JsonTryGetStr(AObj, "employee", ATrigger.m_sUsername);
    JsonTryGetStr(AObj, "keyDesc", ATrigger.m_sDescription);
}

void ReadSchedule(TDateTimeTaskTrigger& ATrigger, const TJSONValue& AObj)
{
    JsonTryGetDateTime(AObj, "begTime", ATrigger.m_dtDateTime);
    uint8_t n = 0;
    // Kinds this program does not know are not taken: they would compute no run time at all.
    if (JsonTryGetByte(AObj, "repMode", n) && n <= uint8_t(TDtRepeatMode::dtrmByYears))
        ATrigger.m_nRepeatMode = static_cast<TDtRepeatMode>(n);
    JsonTryGetByte(AObj, "subMode", ATrigger.m_nRepeatSubMode);
    JsonTryGetUInt(AObj, "period", ATrigger.m_nInterval);
    JsonTryGetUInt64(AObj, "items", ATrigger.m_nItems);
    JsonTryGetBool(AObj, "fromEnd", ATrigger.m_fFromEnd);
    // The byte is shared with repMode, but the && ensures it is used only after dayMode itself has
    // been read.
    if (JsonTryGetByte(AObj, "dayMode", n) && n <= uint8_t(TDtDayMode::dtdmDowInYearR))
        ATrigger.m_nDayMode = static_cast<TDtDayMode>(n);
    // The last time is part of the same text as the schedule, so UpdateTaskTriggerParams is enough
    // to store it.
    JsonTryGetDateTime(AObj, "lastTime", ATrigger.m_dtLastTime);
}

// Reads an enumeration stored as a number, taking it only when it names one of its AMax + 1 members.
template <class E> void ReadEnum(const TJSONValue& AObj, std::string_view AName, E& VValue, uint8_t AMax)
{
    // Read into a local byte first, so VValue is untouched when the key is missing or its number
    // too large: with AMax 2, a stored 3 changes nothing. This needs members numbered from 0
    // without gaps.
    uint8_t n = 0;
    if (JsonTryGetByte(AObj, AName, n) && n <= AMax)
        VValue = static_cast<E>(n);
}

} // namespace

TJSONObject TaskTriggerParams(const TTaskTrigger& ATrigger)
{
    TJSONObject o = TJSONObject::object();
    if (IsCtrKind(ATrigger.m_nType)) {
        if (const auto* pCtrT = dynamic_cast<const TCtrTaskTrigger*>(&ATrigger)) {
            JsonAddInt(o, "ctrSelType", static_cast<int32_t>(pCtrT->m_nSelType));
            // A null group or controller is written as id 0, so the kind of selection is still
            // stored. Reading looks the id up and, with no such entry in the map, ends with no
            // selection.
            if (pCtrT->m_nSelType == TSel::cstGroup)
                JsonAddInt64(o, "groupDbId", pCtrT->SelGroup() ? pCtrT->SelGroup()->m_nDbRecId : 0);
            else if (pCtrT->m_nSelType == TSel::cstCtr)
                JsonAddUInt(o, "ctrUrn", pCtrT->SelCtr() ? pCtrT->SelCtr()->m_nId : 0);
        }
    }
    // Not an else of the test above, because a controller event is a controller kind as well and
    // gets both sets of keys.
    if (ATrigger.m_nType == TTaskTriggerType::tttCtrEvent) {
        if (const auto* p = dynamic_cast<const TCtrEventTaskTrigger*>(&ATrigger)) {
            JsonAddInt(o, "directs", p->m_nDirectMask);
            JsonAddUInt64(o, "events", p->m_nEvents);
            JsonAddInt(o, "conditions", p->m_nConditions);
            JsonAddInt64(o, "keyNum", static_cast<int64_t>(p->m_rKeyNum.GetData()));
            JsonAddStr(o, "employee", p->m_sUsername);
            JsonAddStr(o, "keyDesc", p->m_sDescription);
        }
    } else if (ATrigger.m_nType == TTaskTriggerType::tttDateTime) {
        if (const auto* p = dynamic_cast<const TDateTimeTaskTrigger*>(&ATrigger)) {
            JsonAddDateTime(o, "begTime", p->m_dtDateTime);
            // Modes are stored by number, so renumbering the members of these enumerations would
            // change the meaning of stored texts.
            JsonAddInt(o, "repMode", static_cast<int32_t>(p->m_nRepeatMode));
            JsonAddInt(o, "subMode", p->m_nRepeatSubMode);
            JsonAddUInt(o, "period", p->m_nInterval);
            JsonAddUInt64(o, "items", p->m_nItems);
            JsonAddBool(o, "fromEnd", p->m_fFromEnd);
            JsonAddInt(o, "dayMode", static_cast<int32_t>(p->m_nDayMode));
            JsonAddDateTime(o, "lastTime", p->m_dtLastTime);
        }
    }
    return o;
}

QString TaskTriggerParamsText(const TTaskTrigger& ATrigger)
{
    return QString::fromUtf8(JsonToText(TaskTriggerParams(ATrigger)));
}

void ReadTaskTriggerParams(TTaskTrigger& ATrigger, const QString& AText, const TCtrGroupIdMap& AGroups,
                           const TCtrIdMap& ACtrs)
{
    const std::optional<TJSONValue> oObj = ParseObject(AText);
    if (!oObj)
        return;
    // The kind must be set before the call, as these tests go by m_nType. The cast then passes
    // over an object whose class does not fit its kind.
    if (IsCtrKind(ATrigger.m_nType))
        if (auto* pCtrT = dynamic_cast<TCtrTaskTrigger*>(&ATrigger))
            ReadCtrSelection(*pCtrT, *oObj, AGroups, ACtrs);
    if (ATrigger.m_nType == TTaskTriggerType::tttCtrEvent) {
        if (auto* p = dynamic_cast<TCtrEventTaskTrigger*>(&ATrigger))
            ReadEventFilter(*p, *oObj);
    } else if (ATrigger.m_nType == TTaskTriggerType::tttDateTime) {
        if (auto* p = dynamic_cast<TDateTimeTaskTrigger*>(&ATrigger))
            ReadSchedule(*p, *oObj);
    }
}

TJSONObject TaskActionParams(const TTaskAction& AAction)
{
    TJSONObject o = TJSONObject::object();
    // The action's class decides here, not its m_nType, and the first cast that fits ends the
    // chain. An action of a class not listed gives an empty object.
    if (const auto* p = dynamic_cast<const TProgTaskAction*>(&AAction)) {
        JsonAddStr(o, "prog", p->m_sProg);
        JsonAddStr(o, "args", p->m_sArguments);
        JsonAddStr(o, "dir", p->m_sInitialDir);
        JsonAddInt(o, "showCmd", p->m_nShowWnd);
        JsonAddBool(o, "wait", p->m_fWaitProg);
    } else if (const auto* p = dynamic_cast<const TSoundTaskAction*>(&AAction)) {
        JsonAddStr(o, "sound", p->m_sSoundFile);
        JsonAddUInt(o, "volume", p->m_nSoundVolume);
    } else if (const auto* p = dynamic_cast<const TEMailTaskAction*>(&AAction)) {
        // Other actions use the keys recipient and message too. They do not clash, since a text is
        // read back into the class made from its row's act_type.
        JsonAddStr(o, "recipient", p->m_sTo);
        JsonAddStr(o, "subject", p->m_sSubject);
        JsonAddStr(o, "message", p->m_sMessage);
    } else if (const auto* p = dynamic_cast<const TShowNotifTaskAction*>(&AAction)) {
        JsonAddInt(o, "notifType", static_cast<int32_t>(p->m_nNotifType));
        JsonAddInt(o, "iconType", static_cast<int32_t>(p->m_nIconType));
        JsonAddStr(o, "title", p->m_sTitle);
        JsonAddStr(o, "message", p->m_sText);
    } else if (const auto* p = dynamic_cast<const TSendTgTaskAction*>(&AAction)) {
        JsonAddStr(o, "recipient", p->m_sTo);
        JsonAddStr(o, "message", p->m_sMessage);
        JsonAddInt(o, "format", static_cast<int32_t>(p->m_nFormat));
        JsonAddBool(o, "silent", p->m_fSilent);
        JsonAddBool(o, "noPreview", p->m_fNoPreview);
    } else if (const auto* p = dynamic_cast<const TDelayTaskAction*>(&AAction)) {
        JsonAddUInt(o, "delay", p->m_nMilliseconds);
    }
    return o;
}

QString TaskActionParamsText(const TTaskAction& AAction)
{
    return QString::fromUtf8(JsonToText(TaskActionParams(AAction)));
}

void ReadTaskActionParams(TTaskAction& AAction, const QString& AText)
{
    const std::optional<TJSONValue> oObj = ParseObject(AText);
    if (!oObj)
        return;
    const TJSONValue& o = *oObj;
    // The branches mirror those of TaskActionParams; a field written there but not read here would
    // be lost on loading.
    if (auto* p = dynamic_cast<TProgTaskAction*>(&AAction)) {
        JsonTryGetStr(o, "prog", p->m_sProg);
        JsonTryGetStr(o, "args", p->m_sArguments);
        JsonTryGetStr(o, "dir", p->m_sInitialDir);
        JsonTryGetInt(o, "showCmd", p->m_nShowWnd);
        JsonTryGetBool(o, "wait", p->m_fWaitProg);
    } else if (auto* p = dynamic_cast<TSoundTaskAction*>(&AAction)) {
        JsonTryGetStr(o, "sound", p->m_sSoundFile);
        JsonTryGetUInt(o, "volume", p->m_nSoundVolume);
    } else if (auto* p = dynamic_cast<TEMailTaskAction*>(&AAction)) {
        JsonTryGetStr(o, "recipient", p->m_sTo);
        JsonTryGetStr(o, "subject", p->m_sSubject);
        JsonTryGetStr(o, "message", p->m_sMessage);
    } else if (auto* p = dynamic_cast<TShowNotifTaskAction*>(&AAction)) {
        // Each bound is the last member of its enumeration, so a member added after it must take
        // its place here to be loaded.
        ReadEnum(o, "notifType", p->m_nNotifType, uint8_t(TNotificationType::ntBalloonTip));
        ReadEnum(o, "iconType", p->m_nIconType, uint8_t(TLogMsgType::lmError));
        JsonTryGetStr(o, "title", p->m_sTitle);
        JsonTryGetStr(o, "message", p->m_sText);
    } else if (auto* p = dynamic_cast<TSendTgTaskAction*>(&AAction)) {
        JsonTryGetStr(o, "recipient", p->m_sTo);
        JsonTryGetStr(o, "message", p->m_sMessage);
        ReadEnum(o, "format", p->m_nFormat, uint8_t(TTgTextFormat::ttfHTML));
        JsonTryGetBool(o, "silent", p->m_fSilent);
        JsonTryGetBool(o, "noPreview", p->m_fNoPreview);
    } else if (auto* p = dynamic_cast<TDelayTaskAction*>(&AAction)) {
        JsonTryGetUInt(o, "delay", p->m_nMilliseconds);
    }
}

} // namespace TDbTaskRows
