#pragma once

#include "foundation/uReturnCodes.h"
#include "model/uTaskActions.h"
#include "model/uTaskTriggers.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

enum class TTaskOption : uint8_t
{
    toEnabled,
    toStartWhenAvailable,
    toRunOnce
};
using TTaskOptions = TSet<TTaskOption, 8>;
enum class TTaskState : uint8_t
{
    tsSelected,
    tsMark
};
using TTaskStates = TSet<TTaskState, 8>;

// An owning, ordered list of triggers or actions of one task.
template <typename TItem> class TTaskItemList
{
public:
    int Count() const { return int(m_aItems.size()); }
    TItem* operator[](int AIndex) const { return m_aItems[size_t(AIndex)].get(); }
    TItem* Insert(int AIndex, std::unique_ptr<TItem> AItem)
    {
        TItem* p = AItem.get();
        if (AIndex < 0 || AIndex > Count())
            m_aItems.push_back(std::move(AItem));
        else
            m_aItems.insert(m_aItems.begin() + AIndex, std::move(AItem));
        return p;
    }
    std::unique_ptr<TItem> Extract(int AIndex)
    {
        std::unique_ptr<TItem> p = std::move(m_aItems[size_t(AIndex)]);
        m_aItems.erase(m_aItems.begin() + AIndex);
        return p;
    }
    void Clear() { m_aItems.clear(); }
    // The position of the item with that record id, -1 when none.
    int FindByDbRecId(int64_t AId) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_aItems[size_t(i)]->m_nDbRecId == AId)
                return i;
        return -1;
    }
    void SetFlagForAll(TTaskFlag AFlag)
    {
        for (auto& item : m_aItems)
            item->m_nFlags.Include(AFlag);
    }
    void ResetFlagForAll(TTaskFlag AFlag)
    {
        for (auto& item : m_aItems)
            item->m_nFlags.Exclude(AFlag);
    }
    auto begin() const { return m_aItems.begin(); }
    auto end() const { return m_aItems.end(); }

protected:
    std::vector<std::unique_ptr<TItem>> m_aItems;
};

class TTaskTriggerList : public TTaskItemList<TTaskTrigger>
{
public:
    // The destination is cleared, then filled with clones of all triggers in order.
    void CopyTo(TTaskTriggerList& ADest) const;
    bool SameTaskTriggers(const TTaskTriggerList& ARight) const;
};

class TTaskActionList : public TTaskItemList<TTaskAction>
{
public:
    void CopyTo(TTaskActionList& ADest) const;
    bool SameTaskActions(const TTaskActionList& ARight) const;
};

// A user-defined automation: when a trigger fires, the actions run one after another.
class TTask
{
public:
    TTask() = default;
    // With runs in progress, asks the scheduler to cancel them first (see TTaskRunHooks).
    virtual ~TTask();
    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;

    bool Enabled() const { return m_nOptions.Contains(TTaskOption::toEnabled); }
    void SetEnabled(bool AValue) { SetOption(TTaskOption::toEnabled, AValue); }
    bool StartWhenAvailable() const { return m_nOptions.Contains(TTaskOption::toStartWhenAvailable); }
    void SetStartWhenAvailable(bool AValue) { SetOption(TTaskOption::toStartWhenAvailable, AValue); }
    bool RunOnce() const { return m_nOptions.Contains(TTaskOption::toRunOnce); }
    void SetRunOnce(bool AValue) { SetOption(TTaskOption::toRunOnce, AValue); }
    bool Selected() const { return m_nState.Contains(TTaskState::tsSelected); }
    void SetSelected(bool AValue)
    {
        AValue ? m_nState.Include(TTaskState::tsSelected) : m_nState.Exclude(TTaskState::tsSelected);
    }

    // A copy of name, description, actions, triggers, last time, result code, options and state
    // (not the record id, the error text or the running count).
    std::unique_ptr<TTask> _CloneTask() const;
    bool SameTask(const TTask& ARight) const;
    // The name, or the automatic name when the name is empty.
    QString GetDispayName() const;
    // The first action's kind with its main text, and "; +%d" for further actions; empty without actions.
    QString GetAutoTaskName() const;
    // Sets the result code to E_PENDING (no database write).
    void SetStatusPending() { m_hrResCode = E_PENDING; }

    // ---- Write-through. Each change opens a document update, writes the open database first (only for a
    // stored task), then changes the task, raises the document's task flag and asks the document to sort
    // the task list again when its sort column is affected. A database error passes on, after the update
    // is closed, with the task as it was. The Boolean setters return false, writing nothing, when the value
    // is unchanged. ----
    bool SetTaskName(const QString& Value);
    bool SetDescription(const QString& Value);
    bool EnableTask(bool Value);
    bool SetProperties(bool AEnable, const QString& AName, const QString& ADescription, bool AStartWhenAvailable,
                       bool ARunOnce);
    // Stores the result code and error text; every code but E_PENDING stamps the current time as last time.
    void SetStatus(HRESULT AStatus, const QString& AErrorText);
    // For a pending task only: stores E_ABORT, then asks each of its running task commands to stop (also
    // when storing the status failed; that error passes on afterwards).
    void CancelTask();
    // Inserts a copy of ASource at AInsertIdx (-1 or out of range: at the end) and stores it; the triggers
    // behind it get their new list order in the same transaction. On a failure the list is as it was.
    TTaskTrigger* NewTrigger(const TTaskTrigger& ASource, int AInsertIdx);
    // Copies ASource's settings into the trigger at AIdx and stores it. A source of another class replaces
    // the trigger by a copy of the source that keeps the record id.
    void SetTrigger(int AIdx, const TTaskTrigger& ASource);
    // Deletes the trigger's row (when stored) and frees it.
    void DeleteTrigger(int Index);
    TTaskAction* NewAction(const TTaskAction& ASource, int AInsertIdx);
    void SetAction(int AIdx, const TTaskAction& ASource);
    void DeleteAction(int Index);

    int64_t m_nDbRecId = 0;
    QString m_sName;
    QString m_sDescription;
    TTaskTriggerList m_oTriggers;
    TTaskActionList m_oActions;
    TDateTime m_dtLastTime = 0;
    HRESULT m_hrResCode = 1; // 1: never run
    QString m_sErrorText;
    TTaskOptions m_nOptions;
    TTaskStates m_nState;
    int32_t m_nProcCount = 0;

private:
    void SetOption(TTaskOption AOption, bool AValue)
    {
        AValue ? m_nOptions.Include(AOption) : m_nOptions.Exclude(AOption);
    }
};

// Columns of the task list that sorting knows (the magnitude of a signed sort column).
namespace TaskSortCol {
constexpr int Name = 3;
constexpr int Triggers = 4;
constexpr int LastTime = 5;
constexpr int Result = 6;
constexpr int Comment = 7;
} // namespace TaskSortCol

// Compares two key numbers for the trigger column; the document supplies its key view format.
using TKeyNumComparer = std::function<int(const TKeyNum&, const TKeyNum&)>;

class TTaskList : public TTaskItemList<TTask>
{
public:
    void CopyTo(TTaskList& ADest) const;
    bool SameTasks(const TTaskList& ARight) const;
    void ResetAllStateFlag(TTaskState AFlag);
    // The position of the first task whose name is exactly AName, -1 when none.
    int FindByTaskName(const QString& AName) const;
    // Sorts by the column of ASortCol's magnitude, descending when negative; equal tasks in any order.
    void Sort(int ASortCol, const TKeyNumComparer& AKeyCompare = {});
    // "Task %d" with the smallest number from 1 that no task has as its exact name.
    QString GetNewTaskName() const;
};

// Orders the trigger lists of two tasks as the trigger column does: <0, 0, >0.
int CompareTaskTriggers(const TTask& A, const TTask& B, const TKeyNumComparer& AKeyCompare);

// What the application core supplies to tasks; each is empty until the core installs it.
struct TTaskRunHooks
{
    // Asks every running application command that is a task command of ATask to stop (BreakCmd),
    // visiting the running commands from the last to the first.
    std::function<void(TTask& ATask)> m_fnBreakTaskCmds;
    // The scheduler's cancellation of the runs of ATask in progress; called by the task's destructor.
    std::function<void(TTask& ATask)> m_fnCancelTaskRuns;
};
extern TTaskRunHooks g_rTaskRunHooks;

// Inside a document update and one database transaction, every controller trigger of ATasks whose
// selection is AGroup (RemoveCtrGroupFromTasks) or ACtrI (RemoveCtrFromTasks) gets no selection through
// SetCtr. True when a trigger changed. On a database failure the transaction is rolled back, the triggers
// keep their selections and the error passes on. The document calls them before it deletes a group (for
// the group and each group below it) or a controller.
bool RemoveCtrGroupFromTasks(TTaskList& ATasks, TCtrGroup* AGroup);
// The same for AGroup and every group below it, in one transaction: what deleting a group needs. Calling it
// again for the groups below finds nothing left, so it can serve a hook that is called for each of them.
bool RemoveCtrGroupTreeFromTasks(TTaskList& ATasks, TCtrGroup* AGroup);
bool RemoveCtrFromTasks(TTaskList& ATasks, TCtrInfo* ACtrI);
