// Write-through of tasks, their triggers and actions, and the clearing of trigger selections when a
// controller group or a controller goes away.

#include "model/uTaskTypes.h"

#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "model/uDbDocBase.h"
#include "model/uDbTaskRows.h"
#include "model/uDbTypesCtrGroup.h"

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <typeinfo>

namespace {

// The open database when the object is stored in it; null otherwise (the change stays in memory).
TDb* StoreDb(int64_t ARecId)
{
    return ARecId != 0 ? DocOpenedDb() : nullptr;
}

// Raises the task flag and, when the task list is sorted by one of ACols (none given: by any column), asks
// the document to sort it again.
void TasksChanged(std::initializer_list<int> ACols)
{
    // Without a document there is nobody to notify, and the change to the task still stands.
    if (!g_pDbDocBase)
        return;
    g_pDbDocBase->AddUpdateFlag(TDbDocBase::TDbDocUFlag::ddufTasks);
    // The sign holds only the direction, so -3 and 3 both mean the name column. Without settings
    // the list counts as unsorted.
    const int nSortCol = g_pAppSettings ? std::abs(g_pAppSettings->m_nTaskSort) : 0;
    if (nSortCol == 0)
        return;
    bool fAffected = ACols.size() == 0;
    for (int nCol : ACols)
        fAffected = fAffected || nCol == nSortCol;
    // This only records the request. For example, a renamed task asks for a sort when the list is
    // sorted by 3 or -3, but not by 5.
    if (fAffected)
        g_pDbDocBase->m_fSortTasks = true;
}

// Column ids of the task list that a change can disturb (see TaskSortCol for the others).
constexpr int TaskColEnabled = 1;

// The two overloads give SetItem one name for copying either item type.
std::unique_ptr<TTaskTrigger> Clone(const TTaskTrigger& AItem)
{
    return AItem.CloneTaskTrigger();
}

std::unique_ptr<TTaskAction> Clone(const TTaskAction& AItem)
{
    return AItem.CloneTaskAction();
}

// Puts the clone into the list first, because AStore gets the task and a position and not the item
// itself; a failed write takes it out again. TItem stays at the same address when the list grows,
// so the returned pointer holds until the list frees the item.
template <class TList, class TItem, class FStore>
TItem* NewItem(TTask& ATask, TList& AList, std::unique_ptr<TItem> AClone, int AInsertIdx, FStore AStore)
{
    TDocUpdateGuard upd;
    // The real position is needed as the start of the loop and for taking the item out after a
    // failure.
    if (AInsertIdx < 0 || AInsertIdx > AList.Count())
        AInsertIdx = AList.Count();
    TItem* pNew = AList.Insert(AInsertIdx, std::move(AClone));
    if (TDb* pDb = StoreDb(ATask.m_nDbRecId)) {
        try {
            // Inserting at 1 into a list of three stores positions 1, 2 and 3: the new item and
            // the two it pushed back. A pushed item without a record id is skipped. When a write
            // throws, the transaction goes out of scope uncommitted.
            TDbTransactionPtr pTrans = pDb->BeginTransaction();
            // The items behind the new one move down a place: their list order is stored anew.
            for (int i = AInsertIdx; i < AList.Count(); ++i)
                if (i == AInsertIdx || AList[i]->m_nDbRecId != 0)
                    AStore(*pDb, ATask, i);
            pDb->EndTransaction(pTrans, true);
        } catch (...) {
            pNew->m_nDbRecId = 0;
            // The returned owner is dropped at once, which frees the clone and moves the later
            // items back to their places.
            AList.Extract(AInsertIdx);
            throw;
        }
    }
    TasksChanged({});
    return pNew;
}

// Changes the item in memory first, since AStore works from the list, and keeps in pKeep what is
// needed to undo the change. AIdx must be a valid position.
template <class TList, class TItem, class FStore>
void SetItem(TTask& ATask, TList& AList, int AIdx, const TItem& ASource, FStore AStore)
{
    TDocUpdateGuard upd;
    TItem* pOld = AList[AIdx];
    std::unique_ptr<TItem> pKeep;
    // The exact class decides. Turning connection lost into connection restored keeps the object,
    // so pointers to it stay valid; turning it into a date trigger replaces the object, and the
    // old one is freed on return.
    if (typeid(*pOld) == typeid(ASource)) {
        pKeep = Clone(*pOld);
        pOld->Assign(ASource);
    } else {
        std::unique_ptr<TItem> pNew = Clone(ASource);
        // With the old id the replacement is stored under the existing record.
        pNew->m_nDbRecId = pOld->m_nDbRecId;
        pKeep = AList.Extract(AIdx);
        AList.Insert(AIdx, std::move(pNew));
    }
    if (TDb* pDb = StoreDb(ATask.m_nDbRecId)) {
        try {
            AStore(*pDb, ATask, AIdx);
        } catch (...) {
            // Equal classes mean that the item was changed in place and gets its old settings
            // back; otherwise the original object itself returns to its position.
            if (typeid(*pKeep) == typeid(*AList[AIdx])) {
                AList[AIdx]->Assign(*pKeep);
            } else {
                AList.Extract(AIdx);
                AList.Insert(AIdx, std::move(pKeep));
            }
            throw;
        }
    }
    TasksChanged({});
}

template <class TList, class FDelete> void DeleteItem(TTask& ATask, TList& AList, int AIndex, FDelete ADelete)
{
    TDocUpdateGuard upd;
    // The row goes first: when the delete throws, the list has not been touched and nothing needs
    // undoing. An item or a task without a record id is removed from memory only.
    const int64_t nId = AList[AIndex]->m_nDbRecId;
    if (nId != 0)
        if (TDb* pDb = StoreDb(ATask.m_nDbRecId))
            ADelete(*pDb, nId);
    AList.Extract(AIndex);
    TasksChanged({});
}

} // namespace

bool TTask::SetTaskName(const QString& Value)
{
    if (Value == m_sName)
        return false;
    // The same order holds in the other setters of the task's own fields: guard, database,
    // members, notification. A failed write leaves before the member changes.
    TDocUpdateGuard upd;
    if (TDb* pDb = StoreDb(m_nDbRecId))
        TDbTaskRows::SetTaskName(*pDb, m_nDbRecId, Value);
    m_sName = Value;
    TasksChanged({TaskSortCol::Name});
    return true;
}

bool TTask::SetDescription(const QString& Value)
{
    if (Value == m_sDescription)
        return false;
    TDocUpdateGuard upd;
    if (TDb* pDb = StoreDb(m_nDbRecId))
        TDbTaskRows::SetTaskDescription(*pDb, m_nDbRecId, Value);
    m_sDescription = Value;
    TasksChanged({TaskSortCol::Comment});
    return true;
}

bool TTask::EnableTask(bool Value)
{
    if (Value == Enabled())
        return false;
    TDocUpdateGuard upd;
    if (TDb* pDb = StoreDb(m_nDbRecId))
        TDbTaskRows::SetTaskEnable(*pDb, m_nDbRecId, Value);
    SetEnabled(Value);
    TasksChanged({TaskColEnabled});
    return true;
}

bool TTask::SetProperties(bool AEnable, const QString& AName, const QString& ADescription, bool AStartWhenAvailable,
                          bool ARunOnce)
{
    // One differing value is enough to write all five together.
    if (AEnable == Enabled() && AName == m_sName && ADescription == m_sDescription &&
        AStartWhenAvailable == StartWhenAvailable() && ARunOnce == RunOnce())
        return false;
    TDocUpdateGuard upd;
    if (TDb* pDb = StoreDb(m_nDbRecId))
        TDbTaskRows::SetTaskProperties(*pDb, m_nDbRecId, AEnable, AName, ADescription, AStartWhenAvailable, ARunOnce);
    SetEnabled(AEnable);
    m_sName = AName;
    m_sDescription = ADescription;
    SetStartWhenAvailable(AStartWhenAvailable);
    SetRunOnce(ARunOnce);
    TasksChanged({});
    return true;
}

void TTask::SetStatus(HRESULT AStatus, const QString& AErrorText)
{
    TDocUpdateGuard upd;
    // Going to pending keeps the time of the previous run. The time is taken once, so the row and
    // the member hold the same value.
    const TDateTime dtLast = AStatus == E_PENDING ? m_dtLastTime : Now();
    if (TDb* pDb = StoreDb(m_nDbRecId))
        TDbTaskRows::SetTaskStatus(*pDb, m_nDbRecId, dtLast, AStatus, AErrorText);
    m_hrResCode = AStatus;
    m_sErrorText = AErrorText;
    m_dtLastTime = dtLast;
    TasksChanged({TaskSortCol::LastTime, TaskSortCol::Result});
}

void TTask::CancelTask()
{
    if (m_hrResCode != E_PENDING)
        return;
    // The runs stop even when the status cannot be stored: the user asked for it.
    std::exception_ptr pError;
    // The status is set before the commands are told to stop. If storing fails, the code stays
    // E_PENDING, so a later call is not turned away by the test above.
    try {
        SetStatus(E_ABORT, QString());
    } catch (...) {
        pError = std::current_exception();
    }
    if (g_rTaskRunHooks.m_fnBreakTaskCmds)
        g_rTaskRunHooks.m_fnBreakTaskCmds(*this);
    if (pError)
        std::rethrow_exception(pError);
}

TTaskTrigger* TTask::NewTrigger(const TTaskTrigger& ASource, int AInsertIdx)
{
    // The list owns the clone and the caller keeps ASource; the returned pointer must not be
    // deleted.
    return NewItem(*this, m_oTriggers, ASource.CloneTaskTrigger(), AInsertIdx, &TDbTaskRows::UpdateTaskTrigger);
}

void TTask::SetTrigger(int AIdx, const TTaskTrigger& ASource)
{
    SetItem(*this, m_oTriggers, AIdx, ASource, &TDbTaskRows::UpdateTaskTrigger);
}

// Index must be valid, as the list does not check it, and pointers to the trigger end with this
// call.
void TTask::DeleteTrigger(int Index)
{
    DeleteItem(*this, m_oTriggers, Index, &TDbTaskRows::DeleteTaskTrigger);
}

TTaskAction* TTask::NewAction(const TTaskAction& ASource, int AInsertIdx)
{
    return NewItem(*this, m_oActions, ASource.CloneTaskAction(), AInsertIdx, &TDbTaskRows::UpdateTaskAction);
}

void TTask::SetAction(int AIdx, const TTaskAction& ASource)
{
    SetItem(*this, m_oActions, AIdx, ASource, &TDbTaskRows::UpdateTaskAction);
}

void TTask::DeleteAction(int Index)
{
    DeleteItem(*this, m_oActions, Index, &TDbTaskRows::DeleteTaskAction);
}

bool TCtrTaskTrigger::SetCtr(TCtrSelType AType, TCtrGroup* AGroup, TCtrInfo* ACtr)
{
    // Arguments that do not fit the type are dropped before the comparison, so asking for all
    // controllers with a stray group is no change on a trigger that already watches all.
    if (AType != TCtrSelType::cstGroup)
        AGroup = nullptr;
    if (AType != TCtrSelType::cstCtr)
        ACtr = nullptr;
    if (AType == m_nSelType && AGroup == SelGroup() && ACtr == SelCtr())
        return false;
    TDocUpdateGuard upd;
    // The raw members are saved, not the results of SelGroup and SelCtr, so a failure restores
    // them exactly.
    const TCtrSelType nOldType = m_nSelType;
    TCtrGroup* const pOldGroup = m_pSelGroup;
    TCtrInfo* const pOldCtr = m_pSelCtr;
    // The stored settings are built from the trigger itself: the selection is set first and put back when
    // the row cannot be written.
    SetSelection(AType, AGroup, ACtr);
    if (TDb* pDb = StoreDb(m_nDbRecId)) {
        try {
            TDbTaskRows::UpdateTaskTriggerParams(*pDb, *this);
        } catch (...) {
            m_nSelType = nOldType;
            m_pSelGroup = pOldGroup;
            m_pSelCtr = pOldCtr;
            throw;
        }
    }
    TasksChanged({});
    return true;
}

namespace {

// Clears the selection of every controller trigger that AMatch accepts, as one unit: either all
// rows and triggers change or none do. Event triggers are included, because their class derives
// from TCtrTaskTrigger.
template <class FMatch> bool ClearSelections(TTaskList& ATasks, FMatch AMatch)
{
    TDocUpdateGuard upd;
    TDb* pDb = DocOpenedDb();
    std::optional<TDbTransactionPtr> pTrans;
    // Without an open database there is no transaction, and the triggers change in memory only.
    if (pDb)
        pTrans.emplace(pDb->BeginTransaction());
    struct TUndo
    {
        TCtrTaskTrigger* pTrig;
        TCtrTaskTrigger::TCtrSelType nType;
        TCtrGroup* pGroup;
        TCtrInfo* pCtr;
    };
    std::vector<TUndo> aUndo;
    try {
        for (const auto& pTask : ATasks)
            for (const auto& pItem : pTask->m_oTriggers) {
                auto* pTrig = dynamic_cast<TCtrTaskTrigger*>(pItem.get());
                if (!pTrig || !AMatch(*pTrig))
                    continue;
                // The old selection must be read before SetCtr overwrites it. It is listed only
                // after success, since a trigger whose SetCtr throws has already put itself back.
                const TUndo rUndo{pTrig, pTrig->m_nSelType, pTrig->m_pSelGroup, pTrig->m_pSelCtr};
                if (pTrig->SetCtr(TCtrTaskTrigger::TCtrSelType::cstNone, nullptr, nullptr))
                    aUndo.push_back(rUndo);
            }
        if (pTrans)
            pDb->EndTransaction(*pTrans, true);
    } catch (...) {
        // The arrow reaches the transaction pointer inside the optional; a dot would empty the
        // optional itself.
        if (pTrans)
            pTrans->reset(); // rolls the level back when it is still open
        // SetSelection changes memory only. SetCtr would write to the database again, where the
        // rollback already covers the rows.
        for (const TUndo& r : aUndo)
            r.pTrig->SetSelection(r.nType, r.pGroup, r.pCtr);
        throw;
    }
    return !aUndo.empty();
}

} // namespace

bool RemoveCtrGroupFromTasks(TTaskList& ATasks, TCtrGroup* AGroup)
{
    return ClearSelections(ATasks, [AGroup](const TCtrTaskTrigger& t) {
        // The type test is needed because SelGroup gives null for other selections: with a null
        // AGroup, triggers that watch no group would match too.
        return t.m_nSelType == TCtrTaskTrigger::TCtrSelType::cstGroup && t.SelGroup() == AGroup;
    });
}

bool RemoveCtrGroupTreeFromTasks(TTaskList& ATasks, TCtrGroup* AGroup)
{
    return ClearSelections(ATasks, [AGroup](const TCtrTaskTrigger& t) {
        const TCtrGroup* pSel = t.SelGroup();
        // The null test comes first because IsChildOf is called on the selected group. The groups
        // must therefore still exist when this runs.
        return pSel && (pSel == AGroup || pSel->IsChildOf(AGroup));
    });
}

bool RemoveCtrFromTasks(TTaskList& ATasks, TCtrInfo* ACtrI)
{
    return ClearSelections(ATasks, [ACtrI](const TCtrTaskTrigger& t) {
        // Controllers are matched by address, and the type test again keeps a null ACtrI from
        // matching triggers without a controller.
        return t.m_nSelType == TCtrTaskTrigger::TCtrSelType::cstCtr && t.SelCtr() == ACtrI;
    });
}
