// The tasks document "Brelvapp.Tasks": tasks with their triggers and actions, written to files and the
// clipboard and read back into the task list.

#include "storage/uDbDoc.h"

#include "database/uDb.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "foundation/uJson.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTaskRows.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDocJson.h"
#include "storage/uDbDocTrans.h"
#include "storage/uTasksJsonCheck.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Both strings go into the "info" object of each export. The import takes its rows from "tasks"
// alone and looks at neither value, so raising the version does not by itself make older documents
// unreadable.
constexpr const char* TasksDocName = "Brelvapp.Tasks";
constexpr const char* TasksDocVersion = "1.1";

using TSel = TCtrTaskTrigger::TCtrSelType;
using TTT = TTaskTriggerType;
using TAT = TTaskActionType;

// The three trigger kinds that carry a controller selection. TriggerToJson and TriggerFromJson
// both ask here, so a kind added to this test gets its selection written and read back alike.
bool IsCtrTrigger(TTT AType)
{
    return AType == TTT::tttCtrEvent || AType == TTT::tttCtrConnectLost || AType == TTT::tttCtrConnectRestore;
}

// ---- writing ----

void AddSchedule(TJSONObject& o, const TDateTimeTaskTrigger& T)
{
    JsonAddDateTime(o, "datetime", T.m_dtDateTime);
    JsonAddDateTime(o, "lastTime", T.m_dtLastTime);
    // The mode is stored as its enum number, and ReadSchedule accepts 0 to 4. Renumbering
    // TDtRepeatMode would change the meaning of documents already written.
    JsonAddInt(o, "mode", static_cast<int32_t>(T.m_nRepeatMode));
    const uint8_t nSub = T.m_nRepeatSubMode;
    auto period = [&] { JsonAddUInt(o, "period", T.m_nInterval); };
    auto items = [&] { JsonAddUInt64(o, "items", T.m_nItems); };
    auto fromEnd = [&] { JsonAddBool(o, "fromEnd", T.m_fFromEnd); };
    auto dayMode = [&] { JsonAddInt(o, "dayMode", static_cast<int32_t>(T.m_nDayMode)); };
    // Only the fields that the mode and sub-mode use are written. ReadSchedule reads the same
    // fields by the same cases, so a change to one switch needs its twin in the other. Weeks with
    // sub-mode 2, for example, gives subMode, items and fromEnd, but no period.
    switch (T.m_nRepeatMode) {
    case TDtRepeatMode::dtrmNoRepeat:
        break;
    case TDtRepeatMode::dtrmByDays:
        JsonAddInt(o, "subMode", nSub);
        // By days, sub-mode 0 writes the period, 1 the items, and 2 the items together with
        // fromEnd. Weeks differ in that sub-mode 1 has fromEnd as well.
        if (nSub == 0)
            period();
        else if (nSub <= 2)
            items();
        if (nSub == 2)
            fromEnd();
        break;
    case TDtRepeatMode::dtrmByWeeks:
        JsonAddInt(o, "subMode", nSub);
        if (nSub == 0) {
            period();
        } else if (nSub <= 2) {
            items();
            fromEnd();
        }
        break;
    case TDtRepeatMode::dtrmByMonths:
        JsonAddInt(o, "subMode", nSub);
        if (nSub == 0)
            period();
        else if (nSub == 1)
            items();
        // The day mode belongs to every monthly schedule, whichever sub-mode chose between period
        // and items.
        dayMode();
        break;
    case TDtRepeatMode::dtrmByYears:
        period();
        dayMode();
        break;
    }
}

// The fields are chosen by the object's class and by m_nType together. A trigger whose class and
// kind do not agree gets its type and leaves out the fields that fail the test.
TJSONObject TriggerToJson(const TTaskTrigger& ATrigger)
{
    TJSONObject o = TJSONObject::object();
    JsonAddInt(o, "type", static_cast<int32_t>(ATrigger.m_nType));
    if (const auto* pCtrT = dynamic_cast<const TCtrTaskTrigger*>(&ATrigger); pCtrT && IsCtrTrigger(ATrigger.m_nType)) {
        JsonAddInt(o, "ctrSelType", static_cast<int32_t>(pCtrT->m_nSelType));
        // The group travels as its path and the controller as its id, because ReadSelection has to
        // find both again in whatever document does the reading. Each is written only when the
        // trigger has one.
        if (const TCtrGroup* pGroup = pCtrT->SelGroup())
            JsonAddStr(o, "ctrGroup", pGroup->GetPath(), true);
        if (const TCtrInfo* pCtr = pCtrT->SelCtr())
            JsonAddUInt(o, "ctrId", pCtr->m_nId);
    }
    // The event filter is for tttCtrEvent alone; connection lost and restored triggers end with
    // their selection.
    if (const auto* p = dynamic_cast<const TCtrEventTaskTrigger*>(&ATrigger);
        p && ATrigger.m_nType == TTT::tttCtrEvent) {
        JsonAddUInt64(o, "events", p->m_nEvents);
        JsonAddInt(o, "conditions", p->m_nConditions);
        JsonAddInt(o, "directs", p->m_nDirectMask);
        JsonAddStr(o, "key", p->m_rKeyNum.ToHexHL());
        // The number flags have a key of their own beside the hex text, and ReadEventFilter puts
        // the two together again.
        JsonAddUInt(o, "numFlags", TKeyNum::NumFlagsToUInt(p->m_rKeyNum.GetNumFlags()));
        JsonAddStr(o, "username", p->m_sUsername, true);
        JsonAddStr(o, "comment", p->m_sDescription, true);
    }
    if (const auto* p = dynamic_cast<const TDateTimeTaskTrigger*>(&ATrigger); p && ATrigger.m_nType == TTT::tttDateTime)
        AddSchedule(o, *p);
    return o;
}

// The first class that matches decides the fields, and an action that matches none is written with
// its type only. Keys such as "to" and "message" serve several classes, so they have a meaning
// only together with "type".
TJSONObject ActionToJson(const TTaskAction& AAction)
{
    TJSONObject o = TJSONObject::object();
    JsonAddInt(o, "type", static_cast<int32_t>(AAction.m_nType));
    if (const auto* p = dynamic_cast<const TProgTaskAction*>(&AAction)) {
        JsonAddStr(o, "command", p->m_sProg, true);
        JsonAddStr(o, "arguments", p->m_sArguments, true);
        JsonAddStr(o, "initialDir", p->m_sInitialDir, true);
        JsonAddInt(o, "showWnd", p->m_nShowWnd);
        JsonAddBool(o, "waitCompletion", p->m_fWaitProg);
    } else if (const auto* p = dynamic_cast<const TSoundTaskAction*>(&AAction)) {
        JsonAddStr(o, "file", p->m_sSoundFile, true);
        JsonAddUInt(o, "volume", p->m_nSoundVolume);
    } else if (const auto* p = dynamic_cast<const TEMailTaskAction*>(&AAction)) {
        JsonAddStr(o, "to", p->m_sTo, true);
        JsonAddStr(o, "subject", p->m_sSubject, true);
        JsonAddStr(o, "message", p->m_sMessage, true);
    } else if (const auto* p = dynamic_cast<const TShowNotifTaskAction*>(&AAction)) {
        JsonAddInt(o, "notifType", static_cast<int32_t>(p->m_nNotifType));
        JsonAddInt(o, "iconType", static_cast<int32_t>(p->m_nIconType));
        JsonAddStr(o, "title", p->m_sTitle, true);
        JsonAddStr(o, "message", p->m_sText, true);
    } else if (const auto* p = dynamic_cast<const TSendTgTaskAction*>(&AAction)) {
        JsonAddStr(o, "to", p->m_sTo, true);
        JsonAddStr(o, "message", p->m_sMessage, true);
        JsonAddInt(o, "format", static_cast<int32_t>(p->m_nFormat));
        JsonAddBool(o, "silent", p->m_fSilent);
        JsonAddBool(o, "noPreview", p->m_fNoPreview);
    } else if (const auto* p = dynamic_cast<const TDelayTaskAction*>(&AAction)) {
        JsonAddUInt(o, "delay", p->m_nMilliseconds);
    }
    return o;
}

// Writes one task as an object that TaskFromJson can read. A task without triggers or without
// actions gets no such key at all, which reads back as an empty list.
TJSONObject TaskToJson(const TTask& ATask)
{
    TJSONObject o = TJSONObject::object();
    JsonAddBool(o, "enabled", ATask.Enabled());
    JsonAddStr(o, "name", ATask.m_sName, true);
    JsonAddStr(o, "comment", ATask.m_sDescription, true);
    JsonAddDateTime(o, "lastTime", ATask.m_dtLastTime);
    JsonAddInt(o, "resultCode", ATask.m_hrResCode);
    JsonAddBool(o, "startWhenAvailable", ATask.StartWhenAvailable());
    JsonAddBool(o, "runOnce", ATask.RunOnce());
    if (ATask.m_oTriggers.Count() > 0) {
        TJSONArray a = TJSONArray::array();
        for (const auto& p : ATask.m_oTriggers)
            a.push_back(TriggerToJson(*p));
        o["triggers"] = std::move(a);
    }
    if (ATask.m_oActions.Count() > 0) {
        TJSONArray a = TJSONArray::array();
        for (const auto& p : ATask.m_oActions)
            a.push_back(ActionToJson(*p));
        o["actions"] = std::move(a);
    }
    return o;
}

// ---- reading ----

// A number of at least 0 (any integer width); false for anything else.
bool TryGetNonNegative(const TJSONValue& AObj, std::string_view AName, uint64_t& VValue)
{
    // A negative or unreadable number leaves VValue as it was: -1 returns false and the caller
    // keeps the value it had. Callers can therefore use one variable for several fields, provided
    // they test the result each time.
    int64_t n = 0;
    if (!JsonTryGetInt64(AObj, AName, n) || n < 0)
        return false;
    VValue = static_cast<uint64_t>(n);
    return true;
}

// Finds the trigger's group or controller again in ADoc. The selection type is raised from cstNone
// only once its target is found, so a trigger never claims a group or controller it has no pointer
// to.
void ReadSelection(TCtrTaskTrigger& T, const TJSONValue& o, const TDbDoc& ADoc)
{
    TSel nSel = TSel::cstNone;
    TCtrGroup* pGroup = nullptr;
    TCtrInfo* pCtr = nullptr;
    auto findCtr = [&] {
        uint32_t nId = 0;
        // The lookup result is assigned inside the condition: for an id the document does not
        // know, pCtr stays null and the selection stays cstNone.
        if (JsonTryGetUInt(o, "ctrId", nId) && (pCtr = ADoc.GetCtrInfo(nId)) != nullptr)
            nSel = TSel::cstCtr;
    };
    int32_t n = 0;
    if (JsonTryGetIntInRange(o, "ctrSelType", 0, 3, n)) {
        switch (static_cast<TSel>(n)) {
        case TSel::cstNone:
        case TSel::cstAllCtrs:
            nSel = static_cast<TSel>(n);
            break;
        case TSel::cstGroup: {
            QString sPath;
            // The path must lead to an existing group; no group is created for a path that is not
            // found.
            if (JsonTryGetStr(o, "ctrGroup", sPath) && (pGroup = ADoc.GetCtrGroupByPath(sPath)) != nullptr)
                nSel = TSel::cstGroup;
            break;
        }
        case TSel::cstCtr:
            findCtr();
            break;
        }
    } else {
        // Without a selection type from 0 to 3, a "ctrId" on its own still selects that
        // controller.
        findCtr();
    }
    T.SetSelection(nSel, pGroup, pCtr);
}

void ReadEventFilter(TCtrEventTaskTrigger& T, const TJSONValue& o)
{
    // Each field that is missing or does not read keeps the value the new trigger was made with.
    JsonTryGetUInt64(o, "events", T.m_nEvents);
    uint64_t n = 0;
    // Only the two low bits are kept, so 7 is stored as 3.
    if (TryGetNonNegative(o, "directs", n))
        T.m_nDirectMask = static_cast<uint8_t>(n & 3);
    // The value is cut to its low byte before it goes into the 8-bit field: 0x1FF becomes 0xFF.
    if (TryGetNonNegative(o, "conditions", n))
        T.m_nConditions = static_cast<uint8_t>(n & 0xFF);
    QString sKey;
    TKeyNum rKey;
    if (JsonTryGetStr(o, "key", sKey) && rKey.TryParseHexHL(sKey))
        T.m_rKeyNum = rKey;
    // The flags come after the key, because assigning rKey replaces the whole key number and would
    // wipe out flags set earlier.
    if (TryGetNonNegative(o, "numFlags", n))
        T.m_rKeyNum.SetNumFlags(TKeyNum::UIntToNumFlags(static_cast<uint32_t>(n)));
    JsonTryGetStr(o, "username", T.m_sUsername);
    JsonTryGetStr(o, "comment", T.m_sDescription);
}

void ReadSchedule(TDateTimeTaskTrigger& T, const TJSONValue& o)
{
    JsonTryGetDateTime(o, "datetime", T.m_dtDateTime);
    JsonTryGetDateTime(o, "lastTime", T.m_dtLastTime);
    int32_t n = 0;
    // A mode outside 0 to 4 is ignored, and the switch below then follows the mode the trigger
    // already has.
    if (JsonTryGetIntInRange(o, "mode", 0, 4, n))
        T.m_nRepeatMode = static_cast<TDtRepeatMode>(n);
    // Reads the sub-mode up to the given limit and returns the one now in force. When the number
    // is missing or too large the trigger's own sub-mode comes back, so the cases below work with
    // what is really stored.
    auto subMode = [&](int32_t AMax) {
        if (JsonTryGetIntInRange(o, "subMode", 0, AMax, n))
            T.m_nRepeatSubMode = static_cast<uint8_t>(n);
        return T.m_nRepeatSubMode;
    };
    auto period = [&] { JsonTryGetUInt(o, "period", T.m_nInterval); };
    auto items = [&] { JsonTryGetUInt64(o, "items", T.m_nItems); };
    auto fromEnd = [&] { JsonTryGetBool(o, "fromEnd", T.m_fFromEnd); };
    // The limit depends on the repeat mode: months accept day modes 1 to 4, years 1 to 8. A
    // monthly schedule with day mode 6 keeps its default.
    auto dayMode = [&](int32_t AMax) {
        if (JsonTryGetIntInRange(o, "dayMode", 1, AMax, n))
            T.m_nDayMode = static_cast<TDtDayMode>(n);
    };
    switch (T.m_nRepeatMode) {
    case TDtRepeatMode::dtrmNoRepeat:
        break;
    case TDtRepeatMode::dtrmByDays:
        switch (subMode(2)) {
        case 0:
            period();
            break;
        case 1:
            items();
            break;
        case 2:
            items();
            fromEnd();
            break;
        }
        break;
    case TDtRepeatMode::dtrmByWeeks:
        if (const uint8_t nSub = subMode(2); nSub == 0) {
            period();
        } else if (nSub <= 2) {
            items();
            fromEnd();
        }
        break;
    case TDtRepeatMode::dtrmByMonths:
        if (const uint8_t nSub = subMode(1); nSub == 0)
            period();
        else if (nSub == 1)
            items();
        dayMode(4);
        break;
    case TDtRepeatMode::dtrmByYears:
        period();
        dayMode(8);
        break;
    }
    // The next run time is not part of the document, so it is worked out here. This must stay
    // last, after the dates, the mode and its details have been filled in.
    T.UpdateNextTime(0);
}

// Returns null for a type outside 1 to 5 or one that NewTaskTrigger makes nothing for, and
// TaskFromJson then leaves that trigger out. References that are not found in ADoc do not make it
// fail; they only empty the selection.
std::unique_ptr<TTaskTrigger> TriggerFromJson(const TJSONValue& o, const TDbDoc& ADoc)
{
    int32_t nType = 0;
    if (!JsonTryGetIntInRange(o, "type", 1, 5, nType))
        return nullptr;
    const auto nKind = static_cast<TTT>(nType);
    std::unique_ptr<TTaskTrigger> pTrig = NewTaskTrigger(nKind);
    if (!pTrig)
        return nullptr;
    // TriggerToJson goes by m_nType as well as by the class, so the kind read must be stored for
    // the trigger to be written back with the same fields.
    pTrig->m_nType = nKind;
    if (auto* p = dynamic_cast<TCtrTaskTrigger*>(pTrig.get()); p && IsCtrTrigger(nKind))
        ReadSelection(*p, o, ADoc);
    if (auto* p = dynamic_cast<TCtrEventTaskTrigger*>(pTrig.get()))
        ReadEventFilter(*p, o);
    if (auto* p = dynamic_cast<TDateTimeTaskTrigger*>(pTrig.get()))
        ReadSchedule(*p, o);
    return pTrig;
}

// Reads what ActionToJson writes, by the same chain of classes. Fields that do not read keep their
// defaults; null comes back for a type outside 1 to 9, for one that NewTaskAction makes nothing
// for, and for a notification without a valid kind.
std::unique_ptr<TTaskAction> ActionFromJson(const TJSONValue& o)
{
    int32_t nType = 0;
    if (!JsonTryGetIntInRange(o, "type", 1, 9, nType))
        return nullptr;
    std::unique_ptr<TTaskAction> pAct = NewTaskAction(static_cast<TAT>(nType));
    if (!pAct)
        return nullptr;
    pAct->m_nType = static_cast<TAT>(nType);
    int32_t n = 0;
    if (auto* p = dynamic_cast<TProgTaskAction*>(pAct.get())) {
        JsonTryGetStr(o, "command", p->m_sProg);
        JsonTryGetStr(o, "arguments", p->m_sArguments);
        JsonTryGetStr(o, "initialDir", p->m_sInitialDir);
        JsonTryGetInt(o, "showWnd", p->m_nShowWnd);
        JsonTryGetBool(o, "waitCompletion", p->m_fWaitProg);
    } else if (auto* p = dynamic_cast<TSoundTaskAction*>(pAct.get())) {
        JsonTryGetStr(o, "file", p->m_sSoundFile);
        JsonTryGetUInt(o, "volume", p->m_nSoundVolume);
    } else if (auto* p = dynamic_cast<TEMailTaskAction*>(pAct.get())) {
        JsonTryGetStr(o, "to", p->m_sTo);
        JsonTryGetStr(o, "subject", p->m_sSubject);
        JsonTryGetStr(o, "message", p->m_sMessage);
    } else if (auto* p = dynamic_cast<TShowNotifTaskAction*>(pAct.get())) {
        // The notification kind is the one field an action cannot do without. The icon below is
        // optional and keeps its default when it is not 1 to 3.
        if (!JsonTryGetIntInRange(o, "notifType", 1, 3, n))
            return nullptr;
        p->m_nNotifType = static_cast<TNotificationType>(n);
        if (JsonTryGetIntInRange(o, "iconType", 1, 3, n))
            p->m_nIconType = static_cast<TLogMsgType>(n);
        JsonTryGetStr(o, "title", p->m_sTitle);
        JsonTryGetStr(o, "message", p->m_sText);
    } else if (auto* p = dynamic_cast<TSendTgTaskAction*>(pAct.get())) {
        JsonTryGetStr(o, "to", p->m_sTo);
        JsonTryGetStr(o, "message", p->m_sMessage);
        if (JsonTryGetIntInRange(o, "format", 0, 2, n))
            p->m_nFormat = static_cast<TTgTextFormat>(n);
        JsonTryGetBool(o, "silent", p->m_fSilent);
        JsonTryGetBool(o, "noPreview", p->m_fNoPreview);
    } else if (auto* p = dynamic_cast<TDelayTaskAction*>(pAct.get())) {
        JsonTryGetUInt(o, "delay", p->m_nMilliseconds);
    }
    return pAct;
}

// Builds a task that belongs to no list yet. ADoc is only used to look up groups and controllers,
// so the document does not change until InsertTask takes the task.
std::unique_ptr<TTask> TaskFromJson(const TJSONValue& o, const TDbDoc& ADoc)
{
    auto pTask = std::make_unique<TTask>();
    bool f = false;
    // The three switches are set only when their key reads as a boolean; otherwise the defaults of
    // a new TTask stand.
    if (JsonTryGetBool(o, "enabled", f))
        pTask->SetEnabled(f);
    if (JsonTryGetBool(o, "startWhenAvailable", f))
        pTask->SetStartWhenAvailable(f);
    if (JsonTryGetBool(o, "runOnce", f))
        pTask->SetRunOnce(f);
    JsonTryGetStr(o, "name", pTask->m_sName);
    JsonTryGetStr(o, "comment", pTask->m_sDescription);
    JsonTryGetDateTime(o, "lastTime", pTask->m_dtLastTime);
    // A run that was under way when the file was written is not under way here.
    int32_t nRes = 0;
    if (JsonTryGetInt(o, "resultCode", nRes) && nRes != E_PENDING)
        pTask->m_hrResCode = nRes;
    const TJSONValue* pArr = nullptr;
    // Entries are added in document order. One that is not an object, or that gives no trigger, is
    // passed over and the rest still join the task.
    if (JsonTryGetArray(o, "triggers", pArr))
        for (const TJSONValue& e : *pArr)
            if (e.is_object())
                if (auto pTrig = TriggerFromJson(e, ADoc))
                    pTask->m_oTriggers.Insert(-1, std::move(pTrig));
    if (JsonTryGetArray(o, "actions", pArr))
        for (const TJSONValue& e : *pArr)
            if (e.is_object())
                if (auto pAct = ActionFromJson(e))
                    pTask->m_oActions.Insert(-1, std::move(pAct));
    return pTask;
}

// The task list of a tasks document ({"tasks":{"tasks":[...]}}), or null.
const TJSONValue* TaskRowsOf(const TJSONValue& AJson)
{
    // The result points into AJson and is not a copy, so AJson has to outlive its use.
    const TJSONValue* pTasks = nullptr;
    const TJSONValue* pArr = nullptr;
    if (!JsonTryGetObject(AJson, "tasks", pTasks) || !JsonTryGetArray(*pTasks, "tasks", pArr))
        return nullptr;
    return pArr;
}

// Whether the document holds at least one task it can read.
bool HasTaskRow(const TJSONValue& AJson)
{
    const TJSONValue* pArr = TaskRowsOf(AJson);
    // One object among the entries is enough. An empty list and a document without a list both
    // give false.
    return pArr && std::any_of(pArr->begin(), pArr->end(), [](const TJSONValue& e) { return e.is_object(); });
}

// A task list with an entry that does not read is refused whole, before anything changes.
void CheckTaskRows(const TJSONValue& ATasks)
{
    // An empty text from TasksJsonFault means there is no fault; any other text is shown to the
    // user in the message.
    const QString sFault = TasksJsonFault(ATasks);
    if (!sFault.isEmpty())
        throw Exception(QCoreApplication::translate("TDbDoc", "The tasks are not imported; nothing has changed. %1")
                            .arg(sFault));
}

} // namespace

// With ACheckFlag set, only the tasks whose state contains AFlag are written; otherwise AFlag has
// no effect. The "tasks" object is there even when no task qualifies, and then holds an empty
// list.
TJSONObject TDbDoc::ExportTasksToJson(bool ACheckFlag, TTaskState AFlag) const
{
    TJSONObject oRoot = TJSONObject::object();
    TJSONObject oInfo = TJSONObject::object();
    JsonAddStr(oInfo, "name", QString::fromLatin1(TasksDocName));
    JsonAddStr(oInfo, "version", QString::fromLatin1(TasksDocVersion));
    oRoot["info"] = std::move(oInfo);
    TJSONArray aTasks = TJSONArray::array();
    for (const auto& pTask : m_oTasks)
        if (!ACheckFlag || pTask->m_nState.Contains(AFlag))
            aTasks.push_back(TaskToJson(*pTask));
    TJSONObject oTasks = TJSONObject::object();
    oTasks["tasks"] = std::move(aTasks);
    oRoot["tasks"] = std::move(oTasks);
    return oRoot;
}

void TDbDoc::ExportTasksToJsonFile(const QString& AFilename) const
{
    // The check is off, so tsSelected is only a filler argument and every task is exported.
    JsonSaveToFile(ExportTasksToJson(false, TTaskState::tsSelected), AFilename,
                   g_pAppSettings && g_pAppSettings->m_fPrettyJson);
}

// Inserts the document's tasks at AInsertIdx, or at the end when the index is negative or too
// large. A document without a task list is passed over in silence, one with a faulty list throws,
// and a failure on the way takes out what was already inserted.
void TDbDoc::ImportTasksFromJson(const TJSONValue& AJson, int AInsertIdx)
{
    const TJSONValue* pArr = TaskRowsOf(AJson);
    if (!pArr)
        return;
    // The check stands before the update guard and the transaction, so a refusal has nothing to
    // undo.
    CheckTaskRows(*pArr);
    TUpdateGuard<TDbDoc> upd(*this);
    // Declared after the guard and so destroyed before it: when an exception leaves, the
    // transaction is rolled back first and the update ends afterwards.
    TDocTrans trans(Db());
    // With 3 tasks in the list, both -1 and 7 become 3, while 1 stays 1.
    int nIdx = AInsertIdx < 0 || AInsertIdx > m_oTasks.Count() ? m_oTasks.Count() : AInsertIdx;
    std::vector<const TTask*> aInserted;
    try {
        for (const TJSONValue& e : *pArr) {
            std::unique_ptr<TTask> pTask = TaskFromJson(e, *this);
            // The plain pointer is taken before the task is moved away, since pTask is empty after
            // the call to InsertTask.
            const TTask* pNew = pTask.get();
            // InsertTask returns the place the task really took, and the next one goes right
            // behind it. Three tasks imported at 2 land at 2, 3 and 4, in document order.
            nIdx = InsertTask(std::move(pTask), nIdx) + 1;
            // Noted only after InsertTask has returned: a task that the database refused is not in
            // the list and needs no removal.
            aInserted.push_back(pNew);
        }
        trans.Commit();
    } catch (...) {
        // The transaction takes the rows back: the tasks inserted so far leave the list as well.
        for (int i = m_oTasks.Count() - 1; i >= 0; --i)
            if (std::find(aInserted.begin(), aInserted.end(), m_oTasks[i]) != aInserted.end())
                m_oTasks.Extract(i);
        throw;
    }
}

void TDbDoc::ImportTasksFromJsonFile(const QString& AFilename, bool AClear)
{
    // The file is read before anything is cleared, so a file that does not read loses nothing.
    QString sWhy;
    const std::optional<TJSONValue> oRoot = JsonLoadFromFile(AFilename, &sWhy);
    if (!oRoot)
        throw Exception(QStringLiteral("The file \"%1\" is not read: %2.").arg(AFilename, sWhy));
    // Nor is anything cleared for a document without a task to read.
    if (!HasTaskRow(*oRoot))
        throw Exception(LoadResString("Bad file format."));
    // ImportTasksFromJson makes the same check, but by then the old tasks would be cleared
    // already. HasTaskRow has just returned true, so the pointer is not null here.
    CheckTaskRows(*TaskRowsOf(*oRoot));
    TUpdateGuard<TDbDoc> upd(*this);
    TDocTrans trans(Db());
    // The cleared tasks are kept aside until the import has gone through, and come back when it fails.
    std::vector<std::unique_ptr<TTask>> aCleared;
    if (AClear && m_oTasks.Count() > 0) {
        if (Db().GetOpened())
            TDbTaskRows::ClearTasks(Db());
        // Tasks are taken from the end, so A, B, C are set aside as C, B, A.
        while (m_oTasks.Count() > 0)
            aCleared.push_back(m_oTasks.Extract(m_oTasks.Count() - 1));
        AddUpdateFlag(TDbDocUFlag::ddufTasks);
    }
    // The tasks that stay are noted by address, so that the clean-up can tell them from the
    // imported ones. After a clear this is empty, and everything in the list then counts as
    // imported.
    std::vector<const TTask*> aKept;
    for (const auto& p : m_oTasks)
        aKept.push_back(p.get());
    try {
        ImportTasksFromJson(*oRoot, -1);
        trans.Commit();
    } catch (...) {
        // ImportTasksFromJson removes its own tasks when it fails. This loop is needed for the
        // case where the import went through and the Commit after it throws.
        for (int i = m_oTasks.Count() - 1; i >= 0; --i)
            if (std::find(aKept.begin(), aKept.end(), m_oTasks[i]) == aKept.end())
                m_oTasks.Extract(i);
        while (!aCleared.empty()) {
            // Taking from the back turns C, B, A round again, so the old tasks return in the order
            // A, B, C.
            m_oTasks.Insert(-1, std::move(aCleared.back()));
            aCleared.pop_back();
        }
        throw;
    }
}
