// Task, trigger and action rows (tables task, trig, act), key-format rows (keyfmt) and reader rows (rd).

#include "model/uDbTaskRows.h"

#include "database/uDb.h"
#include "database/uDbAccess.h"
#include "foundation/uKeyFormat.h"
#include "model/uTaskTypes.h"

#include <QHash>

namespace TDbTaskRows {
namespace {

// Loads and stores tasks with their triggers and actions, and keeps the simpler tables of key
// formats and desktop readers. GetTasks fills the list first and then attaches triggers and
// actions with one query each, through a hash from task id to object. AddTask stores a whole task
// in a transaction by passing its items to UpdateTaskTrigger and UpdateTaskAction, which insert an
// item with record id 0 and update any other. The loaders read columns by position, so a changed
// SELECT list means changed indexes below it.
const QString TaskTag = QStringLiteral("task");
const QString TrigTag = QStringLiteral("trig");
const QString ActTag = QStringLiteral("act");

// Ends a walk of a statement also when the walk fails.
struct TCloseQuery
{
    TDbQuery& q;
    // Runs when the enclosing block ends, so the extent of that block decides when the statement
    // is closed; GetTasks relies on this.
    ~TCloseQuery() { q.Close(); }
};

// Each task's triggers, in one pass over the table: its rows come in list order.
void LoadTriggers(TDb& ADb, const QHash<int64_t, TTask*>& ATasks, const TCtrGroupIdMap& AGroups, const TCtrIdMap& ACtrs)
{
    // The rows are appended as they come, so the sort by list_order is what restores the order:
    // rows with 0, 1 and 2 end at indexes 0, 1 and 2.
    TDbQuery& q = TDbPlumbing::Open(
        ADb, QStringLiteral("SELECT trig_id, trig_type, params, task_id FROM trig ORDER BY task_id, list_order"));
    TCloseQuery close{q};
    for (; !q.Eof(); q.Next()) {
        TTask* pTask = ATasks.value(q.AsInt64(3));
        // Checked as a plain number before the cast, so NewTaskTrigger is asked only for kinds
        // within the known range. A kind added after the last one needs the upper bound moved, or
        // its rows would be skipped.
        const int64_t nType = q.AsInt64(1);
        if (!pTask || nType < int64_t(TTaskTriggerType::tttCtrEvent) ||
            nType > int64_t(TTaskTriggerType::tttAppStartedAndReady))
            continue;
        // The object is made before its settings are read, because ReadTaskTriggerParams goes by
        // the trigger's kind and class to decide which keys to take.
        std::unique_ptr<TTaskTrigger> pTrig = NewTaskTrigger(static_cast<TTaskTriggerType>(nType));
        pTrig->m_nDbRecId = q.AsInt64(0);
        ReadTaskTriggerParams(*pTrig, q.AsString(2), AGroups, ACtrs);
        pTask->m_oTriggers.Insert(-1, std::move(pTrig));
    }
}

// Each task's actions, in one pass over the table.
void LoadActions(TDb& ADb, const QHash<int64_t, TTask*>& ATasks)
{
    TDbQuery& q = TDbPlumbing::Open(
        ADb, QStringLiteral("SELECT act_id, act_type, params, task_id FROM act ORDER BY task_id, list_order"));
    TCloseQuery close{q};
    for (; !q.Eof(); q.Next()) {
        TTask* pTask = ATasks.value(q.AsInt64(3));
        const int64_t nType = q.AsInt64(1);
        // A skipped row stays in the table and leaves no gap in the list: if the middle one of
        // three is of an unknown kind, the others load at indexes 0 and 1.
        if (!pTask || nType < int64_t(TTaskActionType::tatRunProg) || nType > int64_t(TTaskActionType::tatDelay))
            continue;
        std::unique_ptr<TTaskAction> pAct = NewTaskAction(static_cast<TTaskActionType>(nType));
        pAct->m_nDbRecId = q.AsInt64(0);
        ReadTaskActionParams(*pAct, q.AsString(2));
        pTask->m_oActions.Insert(-1, std::move(pAct));
    }
}

} // namespace

// ---- tasks ----

void GetTasks(TDb& ADb, TTaskList& VList, const TCtrGroupIdMap& AGroups, const TCtrIdMap& ACtrs)
{
    VList.Clear();
    // Plain pointers to tasks that VList owns. They stay valid after the hand-over, because moving
    // a unique_ptr does not move the task it points to.
    QHash<int64_t, TTask*> oById;
    {
        // The block closes this statement before LoadTriggers and LoadActions open theirs. There
        // is no ORDER BY, so the order of the tasks is up to the database engine.
        TDbQuery& q = TDbPlumbing::Open(ADb, QStringLiteral("SELECT task_id, enable, title, description, swa, "
                                                            "run_once, last_time, last_status, error_text FROM task"));
        TCloseQuery close{q};
        for (; !q.Eof(); q.Next()) {
            auto pTask = std::make_unique<TTask>();
            pTask->m_nDbRecId = q.AsInt64(0);
            pTask->SetEnabled(q.AsBoolean(1));
            pTask->m_sName = q.AsString(2);
            pTask->m_sDescription = q.AsString(3);
            pTask->SetStartWhenAvailable(q.AsBoolean(4));
            pTask->SetRunOnce(q.AsBoolean(5));
            pTask->m_dtLastTime = TDb::GetFieldDateTime(q, 6);
            pTask->m_hrResCode = static_cast<HRESULT>(q.AsInt64(7));
            pTask->m_sErrorText = q.AsString(8);
            // Must come before the Insert: after the move pTask.get() would return null, and the
            // task's triggers and actions would find no owner.
            oById.insert(pTask->m_nDbRecId, pTask.get());
            VList.Insert(-1, std::move(pTask));
        }
    }
    LoadTriggers(ADb, oById, AGroups, ACtrs);
    LoadActions(ADb, oById);
}

// Clears the record id of each trigger and action so that the update functions take their insert
// branch. As this overwrites ids in the caller's object along the way, the old ones are copied
// first and put back on failure.
void AddTask(TDb& ADb, TTask& ATask)
{
    const int64_t nOldId = ATask.m_nDbRecId;
    std::vector<int64_t> aTrigIds, aActIds;
    for (const auto& p : ATask.m_oTriggers)
        aTrigIds.push_back(p->m_nDbRecId);
    for (const auto& p : ATask.m_oActions)
        aActIds.push_back(p->m_nDbRecId);
    TDbTransactionPtr pTrans = ADb.BeginTransaction();
    try {
        // The task goes first: its new id must be in ATask before the loops, since each trigger
        // and action row takes its task_id from there.
        ATask.m_nDbRecId = TDbPlumbing::Insert(
            ADb,
            QStringLiteral("INSERT INTO task(enable, title, description, swa, run_once, last_time, last_status, "
                           "error_text) VALUES(:p0, :p1, :p2, :p3, :p4, :p5, :p6, :p7)"),
            {ATask.Enabled(), ATask.m_sName, ATask.m_sDescription, ATask.StartWhenAvailable(), ATask.RunOnce(),
             TDb::DateTimeValue(ATask.m_dtLastTime), ATask.m_hrResCode, ATask.m_sErrorText});
        for (int i = 0; i < ATask.m_oTriggers.Count(); ++i) {
            // A trigger copied from another task may carry id 7, say; without the 0,
            // UpdateTaskTrigger would overwrite row 7 and this task would get no row for it.
            ATask.m_oTriggers[i]->m_nDbRecId = 0;
            UpdateTaskTrigger(ADb, ATask, i);
        }
        for (int i = 0; i < ATask.m_oActions.Count(); ++i) {
            ATask.m_oActions[i]->m_nDbRecId = 0;
            UpdateTaskAction(ADb, ATask, i);
        }
        // Committing inside the try means that an error raised by the commit restores the ids too.
        ADb.EndTransaction(pTrans, true);
    } catch (...) {
        pTrans.reset(); // rolls the level back when it is still open
        // Every id is restored, whichever step failed: if the second trigger fails, the first
        // already carries the id of a row that is rolled back.
        ATask.m_nDbRecId = nOldId;
        for (int i = 0; i < ATask.m_oTriggers.Count(); ++i)
            ATask.m_oTriggers[i]->m_nDbRecId = aTrigIds[size_t(i)];
        for (int i = 0; i < ATask.m_oActions.Count(); ++i)
            ATask.m_oActions[i]->m_nDbRecId = aActIds[size_t(i)];
        throw;
    }
}

void SetTaskProperties(TDb& ADb, int64_t AId, bool AEnable, const QString& AName, const QString& ADescription,
                       bool AStartWhenAvailable, bool ARunOnce)
{
    // Leaves last_time, last_status and error_text alone, so editing a task keeps the result of
    // its last run; SetTaskStatus writes those three.
    TDbPlumbing::Exec(ADb,
                      QStringLiteral("UPDATE task SET enable=:p0, title=:p1, description=:p2, swa=:p3, run_once=:p4 "
                                     "WHERE task_id=:p5"),
                      {AEnable, AName, ADescription, AStartWhenAvailable, ARunOnce, AId});
}

void SetTaskEnable(TDb& ADb, int64_t AId, bool AEnable)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE task SET enable=:p0 WHERE task_id=:p1"), {AEnable, AId});
}

void SetTaskName(TDb& ADb, int64_t AId, const QString& AName)
{
    ADb.SetTitle(TaskTag, AId, AName);
}

void SetTaskDescription(TDb& ADb, int64_t AId, const QString& ADescription)
{
    ADb.SetDescription(TaskTag, AId, ADescription);
}

void SetTaskStatus(TDb& ADb, int64_t AId, TDateTime ALastTime, HRESULT AResCode, const QString& AErrorText)
{
    TDbPlumbing::Exec(
        ADb, QStringLiteral("UPDATE task SET last_time=:p0, last_status=:p1, error_text=:p2 WHERE task_id=:p3"),
        {TDb::DateTimeValue(ALastTime), AResCode, AErrorText, AId});
}

void UpdateTaskTrigger(TDb& ADb, TTask& ATask, int AIdx)
{
    TTaskTrigger& t = *ATask.m_oTriggers[AIdx];
    const QString sParams = TaskTriggerParamsText(t);
    // The update does not write task_id, so a trigger stays with the task it was inserted for.
    // Only the item at AIdx is stored: when the third trigger is moved to the front, those now at
    // 0, 1 and 2 each need a call.
    if (t.m_nDbRecId != 0)
        TDbPlumbing::Exec(ADb,
                          QStringLiteral("UPDATE trig SET trig_type=:p0, list_order=:p1, params=:p2 WHERE trig_id=:p3"),
                          {t.m_nType, AIdx, sParams, t.m_nDbRecId});
    else
        t.m_nDbRecId = TDbPlumbing::Insert(
            ADb, QStringLiteral("INSERT INTO trig(trig_type, list_order, params, task_id) VALUES(:p0, :p1, :p2, :p3)"),
            {t.m_nType, AIdx, sParams, ATask.m_nDbRecId});
}

void UpdateTaskTriggerParams(TDb& ADb, const TTaskTrigger& ATrigger)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE trig SET params=:p1 WHERE trig_id=:p2"),
                      {TaskTriggerParamsText(ATrigger), ATrigger.m_nDbRecId});
}

void UpdateTaskAction(TDb& ADb, TTask& ATask, int AIdx)
{
    // Works as for triggers. ATask must have its own row before a new action is inserted, as its
    // m_nDbRecId becomes the task_id.
    TTaskAction& a = *ATask.m_oActions[AIdx];
    const QString sParams = TaskActionParamsText(a);
    if (a.m_nDbRecId != 0)
        TDbPlumbing::Exec(ADb,
                          QStringLiteral("UPDATE act SET act_type=:p0, list_order=:p1, params=:p2 WHERE act_id=:p3"),
                          {a.m_nType, AIdx, sParams, a.m_nDbRecId});
    else
        a.m_nDbRecId = TDbPlumbing::Insert(
            ADb, QStringLiteral("INSERT INTO act(act_type, list_order, params, task_id) VALUES(:p0, :p1, :p2, :p3)"),
            {a.m_nType, AIdx, sParams, ATask.m_nDbRecId});
}

void DeleteTaskTrigger(TDb& ADb, int64_t AId)
{
    // The remaining triggers keep their list_order. A gap does no harm, since loading only sorts
    // by it: rows 0 and 2 load at indexes 0 and 1.
    ADb.DeleteRecord(TrigTag, AId);
}

void DeleteTaskAction(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(ActTag, AId);
}

void RemoveTask(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(TaskTag, AId);
}

void ClearTasks(TDb& ADb)
{
    ADb.DeleteAllRecords(TaskTag);
}

// ---- key formats ----

void GetKeyFormats(TDb& ADb, TKeyFormatList& VList)
{
    VList.Clear();
    // Each pattern is followed by its parameters, 6 before 3 and f_ before p_. Indexes 2 to 9
    // below depend on that order, and as all are strings a mix-up would raise no type error.
    TDbQuery& q = TDbPlumbing::Open(ADb, QStringLiteral("SELECT keyfmt_id, title, f_pattern6, f_params6, f_pattern3, "
                                                        "f_params3, p_pattern6, p_params6, p_pattern3, p_params3, "
                                                        "valid_chars FROM keyfmt"));
    TCloseQuery close{q};
    for (; !q.Eof(); q.Next()) {
        auto pFmt = std::make_unique<TKeyFormat>();
        pFmt->m_nDbRecId = q.AsInt64(0);
        pFmt->m_sName = q.AsString(1);
        pFmt->m_sFPattern6 = q.AsString(2);
        pFmt->m_sFParams6 = q.AsString(3);
        pFmt->m_sFPattern3 = q.AsString(4);
        pFmt->m_sFParams3 = q.AsString(5);
        pFmt->m_sPPattern6 = q.AsString(6);
        pFmt->m_sPParams6 = q.AsString(7);
        pFmt->m_sPPattern3 = q.AsString(8);
        pFmt->m_sPParams3 = q.AsString(9);
        pFmt->m_sValidChars = q.AsString(10);
        VList.Insert(std::move(pFmt));
    }
}

void AddKeyFormat(TDb& ADb, TKeyFormat& AFmt)
{
    AFmt.m_nDbRecId = TDbPlumbing::Insert(
        ADb,
        QStringLiteral("INSERT INTO keyfmt(title, f_pattern6, f_params6, f_pattern3, f_params3, p_pattern6, "
                       "p_params6, p_pattern3, p_params3, valid_chars) VALUES(:p0, :p1, :p2, :p3, :p4, :p5, :p6, :p7, "
                       ":p8, :p9)"),
        {AFmt.m_sName, AFmt.m_sFPattern6, AFmt.m_sFParams6, AFmt.m_sFPattern3, AFmt.m_sFParams3, AFmt.m_sPPattern6,
         AFmt.m_sPParams6, AFmt.m_sPPattern3, AFmt.m_sPParams3, AFmt.m_sValidChars});
}

void SetKeyFormat(TDb& ADb, const TKeyFormat& AFmt)
{
    // Rewrites all ten columns in the order AddKeyFormat uses, with the record id as an eleventh
    // value, so AFmt must already have a row.
    TDbPlumbing::Exec(
        ADb,
        QStringLiteral("UPDATE keyfmt SET title=:p0, f_pattern6=:p1, f_params6=:p2, f_pattern3=:p3, f_params3=:p4, "
                       "p_pattern6=:p5, p_params6=:p6, p_pattern3=:p7, p_params3=:p8, valid_chars=:p9 WHERE "
                       "keyfmt_id=:p10"),
        {AFmt.m_sName, AFmt.m_sFPattern6, AFmt.m_sFParams6, AFmt.m_sFPattern3, AFmt.m_sFParams3, AFmt.m_sPPattern6,
         AFmt.m_sPParams6, AFmt.m_sPPattern3, AFmt.m_sPParams3, AFmt.m_sValidChars, AFmt.m_nDbRecId});
}

void RemoveKeyFormat(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(QStringLiteral("keyfmt"), AId);
}

// ---- desktop readers ----

void GetReaders(TDb& ADb, std::vector<TRdInfo>& VList)
{
    VList.clear();
    TDbQuery& q = TDbPlumbing::Open(
        ADb, QStringLiteral("SELECT rd_id, port_type, port_name, model, sn, fw_version, fw_build FROM rd"));
    TCloseQuery close{q};
    for (; !q.Eof(); q.Next()) {
        const int64_t nPortType = q.AsInt64(1);
        if (nPortType < int64_t(TPortType::ptComPort) || nPortType > int64_t(TPortType::ptCCID))
            continue;
        TRdInfo r;
        r.m_nDbRecId = q.AsInt64(0);
        r.m_nPortType = static_cast<TPortType>(nPortType);
        r.m_sPortName = q.AsString(2);
        const int64_t nModel = q.AsInt64(3);
        // An unknown model does not cost the row, unlike an unknown port kind: the reader is kept
        // and only its model is lost.
        r.m_nModel = nModel >= int64_t(TRdModel::rmQ5Usb) && nModel <= int64_t(TRdModel::rmQ5MfCcid)
                         ? static_cast<TRdModel>(nModel)
                         : TRdModel::rmModelUndef;
        r.m_nSn = q.AsInteger(4);
        r.m_nFwVersion = static_cast<uint32_t>(q.AsInt64(5));
        r.m_dtFwBuild = TDb::GetFieldDateTime(q, 6);
        VList.push_back(std::move(r));
    }
}

void AddReader(TDb& ADb, TRdInfo& AReader)
{
    AReader.m_nDbRecId = TDbPlumbing::Insert(
        ADb,
        QStringLiteral("INSERT INTO rd(port_type, port_name, model, sn, fw_version, fw_build) VALUES(:p0, :p1, :p2, "
                       ":p3, :p4, :p5)"),
        {AReader.m_nPortType, AReader.m_sPortName, AReader.m_nModel, AReader.m_nSn, AReader.m_nFwVersion,
         TDb::DateTimeValue(AReader.m_dtFwBuild)});
}

void SetReaderInfo(TDb& ADb, int64_t AId, TRdModel AModel, int32_t ASn, uint32_t AFwVersion, TDateTime AFwBuild)
{
    // Port kind and port name stay as AddReader stored them; only the data of the device and its
    // firmware change.
    TDbPlumbing::Exec(ADb,
                      QStringLiteral("UPDATE rd SET model=:p1, sn=:p2, fw_version=:p3, fw_build=:p4 WHERE rd_id=:p5"),
                      {AModel, ASn, AFwVersion, TDb::DateTimeValue(AFwBuild), AId});
}

void RemoveReader(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(QStringLiteral("rd"), AId);
}

} // namespace TDbTaskRows
