#pragma once

// The database statements of tasks with their triggers and actions (tables task, trig and act), of the
// user-defined key formats (keyfmt) and of the desktop-reader records (rd). A trigger's and an action's
// own settings are one compact JSON object per row (column params). Loaders empty their target first;
// adders store the new row id in the object's m_nDbRecId; every engine error raises EDbError.
// Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uJson.h"
#include "foundation/uReturnCodes.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

class TDb;
class TCtrGroup;
class TCtrInfo;
class TKeyFormat;
class TKeyFormatList;
class TTask;
class TTaskAction;
class TTaskList;
class TTaskTrigger;

namespace TDbTaskRows {
using TCtrGroupIdMap = QHash<int64_t, TCtrGroup*>; // groups by record id
using TCtrIdMap = QHash<uint32_t, TCtrInfo*>;      // controllers by 32-bit controller id

// ---- settings texts ----
// The trigger's settings as a JSON object: for controller triggers "ctrSelType" and "groupDbId" or
// "ctrUrn"; for event triggers then the filter; for date-time triggers the schedule; {} for the others.
TJSONObject TaskTriggerParams(const TTaskTrigger& ATrigger);
QString TaskTriggerParamsText(const TTaskTrigger& ATrigger);
// Reads a params text into the trigger. Text that is not a JSON object leaves every field as it was; a key
// that is absent or does not read leaves its field. The selected group and controller must be in the maps.
void ReadTaskTriggerParams(TTaskTrigger& ATrigger, const QString& AText, const TCtrGroupIdMap& AGroups,
                           const TCtrIdMap& ACtrs);
TJSONObject TaskActionParams(const TTaskAction& AAction);
QString TaskActionParamsText(const TTaskAction& AAction);
void ReadTaskActionParams(TTaskAction& AAction, const QString& AText);

// ---- tasks ----
// Every task with its triggers and actions, each list in list_order; rows of unknown trigger or action
// kinds are skipped.
void GetTasks(TDb& ADb, TTaskList& VList, const TCtrGroupIdMap& AGroups, const TCtrIdMap& ACtrs);
// Stores the task with all its triggers and actions in one transaction, or nothing: on a failure the
// transaction is rolled back, the record ids of the task and its items are as they were, and the error
// passes on. Every trigger and action becomes a new row of this task, also one that carries the record id
// of a row elsewhere (which is left alone).
void AddTask(TDb& ADb, TTask& ATask);
void SetTaskProperties(TDb& ADb, int64_t AId, bool AEnable, const QString& AName, const QString& ADescription,
                       bool AStartWhenAvailable, bool ARunOnce);
void SetTaskEnable(TDb& ADb, int64_t AId, bool AEnable);
void SetTaskName(TDb& ADb, int64_t AId, const QString& AName);
void SetTaskDescription(TDb& ADb, int64_t AId, const QString& ADescription);
void SetTaskStatus(TDb& ADb, int64_t AId, TDateTime ALastTime, HRESULT AResCode, const QString& AErrorText);
// Inserts the trigger at AIdx of the task's list (when it has no record id; the id is then set) or
// updates its kind, list order (AIdx) and settings.
void UpdateTaskTrigger(TDb& ADb, TTask& ATask, int AIdx);
void UpdateTaskTriggerParams(TDb& ADb, const TTaskTrigger& ATrigger);
void UpdateTaskAction(TDb& ADb, TTask& ATask, int AIdx);
void DeleteTaskTrigger(TDb& ADb, int64_t AId);
void DeleteTaskAction(TDb& ADb, int64_t AId);
// The task row goes with its triggers and actions.
void RemoveTask(TDb& ADb, int64_t AId);
void ClearTasks(TDb& ADb);

// ---- key formats ----
void GetKeyFormats(TDb& ADb, TKeyFormatList& VList);
void AddKeyFormat(TDb& ADb, TKeyFormat& AFmt);
void SetKeyFormat(TDb& ADb, const TKeyFormat& AFmt);
// Controllers that referred to the format refer to none afterwards.
void RemoveKeyFormat(TDb& ADb, int64_t AId);

// ---- desktop readers ----
// Rows whose port kind is not 1 to 5 are skipped; a model outside 1 to 12 loads as undefined.
void GetReaders(TDb& ADb, std::vector<TRdInfo>& VList);
void AddReader(TDb& ADb, TRdInfo& AReader);
void SetReaderInfo(TDb& ADb, int64_t AId, TRdModel AModel, int32_t ASn, uint32_t AFwVersion, TDateTime AFwBuild);
void RemoveReader(TDb& ADb, int64_t AId);
} // namespace TDbTaskRows
