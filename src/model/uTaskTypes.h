#pragma once

#include "foundation/uReturnCodes.h"
#include "model/uTaskActions.h"
#include "model/uTaskTriggers.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

enum class TTaskOption : uint8_t { toEnabled, toStartWhenAvailable, toRunOnce };
using TTaskOptions = TSet<TTaskOption, 8>;
enum class TTaskState : uint8_t { tsSelected, tsMark };
using TTaskStates = TSet<TTaskState, 8>;

// An owning, ordered list of triggers or actions of one task.
template <typename TItem>
class TTaskItemList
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
    virtual ~TTask() = default;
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
