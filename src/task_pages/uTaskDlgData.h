#pragma once

// What the task dialog ("Task properties") edits, as a plain class: in create mode one new task with
// the caller's presets, in edit mode the document's tasks marked tsSelected (one fully, several by
// their common flags). The dialog's triggers and actions are clones (keeping the record ids of the
// items they copy); nothing reaches the document before Apply. It also knows the rows of the dialog's
// page list and the states of its buttons. Main thread only.

#include "foundation/uSet.h"
#include "model/uTaskTypes.h"

#include <QString>

#include <functional>
#include <vector>

class TDbDoc;

class TTaskDlgData
{
public:
    enum class TParamId : uint8_t
    {
        piEnabled,
        piName,
        piDescription,
        piStartWhenAvailable,
        piRunOnce
    };
    using TParamIds = TSet<TParamId, 8>;
    static TParamIds AllParams();

    enum class TPageKind : uint8_t
    {
        pgGeneral,
        pgTriggers,
        pgAddTrigger,
        pgActions,
        pgAddAction,
        pgNoParams,
        pgTrigger,
        pgAction
    };
    // One row of the page list: its text, kind and item (a trigger row or an action row).
    struct TPageRow
    {
        QString m_sText;
        TPageKind m_nKind = TPageKind::pgGeneral;
        TTaskTrigger* m_pTrigger = nullptr;
        TTaskAction* m_pAction = nullptr;
    };

    explicit TTaskDlgData(TDbDoc& ADoc) : m_rDoc(ADoc) {}

    // Takes the presets (create mode) or the selected tasks (edit mode), as the dialog does when shown.
    void Load();
    bool IsCurrent(TParamId AParam) const { return m_nCurrParams.Contains(AParam); }
    void SetCurrent(TParamId AParam, bool AOn);
    // Whether a check box may show the grey state: its parameter was not common when loaded.
    bool MayBeGrey(TParamId AParam) const { return !m_nParams.Contains(AParam); }
    bool SeveralTasks() const { return m_nTaskCount > 1; }

    // ---- the page list ----
    std::vector<TPageRow> PageRows() const;
    // "Triggers (%d)", "Actions (%d)".
    QString TriggersRowText() const;
    QString ActionsRowText() const;
    int RowOfTrigger(const TTaskTrigger* ATrigger) const;
    int RowOfAction(const TTaskAction* AAction) const;
    int RowOfKind(TPageKind AKind) const;

    // ---- the lists ----
    // Appends a new item of the kind with its defaults (a date-and-time trigger starts now; a
    // notification and a Telegram message take the choices last used) and remembers the kind.
    TTaskTrigger* AddTrigger(TTaskTriggerType AType);
    TTaskAction* AddAction(TTaskActionType AType);
    // Where the dialog goes after adding: the kinds without a page of their own show their list.
    static bool ShowsListAfterAdd(TTaskTriggerType AType);
    static bool ShowsListAfterAdd(TTaskActionType AType);
    // Deleting, from the last to the first: OnItemGone is told of each item before it is freed.
    void DeleteSelTriggers();
    void DeleteSelActions();
    void DeleteTrigger(TTaskTrigger* ATrigger);
    void DeleteAction(TTaskAction* AAction);
    void ClearTriggers();
    void ClearActions();
    std::function<void(const void* AItem)> OnItemGone;

    // ---- buttons ----
    bool OkEnabled() const;
    // One task (or create mode) needs a trigger and an action.
    bool MissingItems() const;

    // Writes what the dialog holds inside one document update: create mode inserts the task (then edit
    // mode goes on over it); edit mode writes in one transaction, and a failure puts the tasks back as
    // they were, in memory too, and passes the error on. Clears m_fModified on success.
    void Apply();

    bool m_fCreateMode = false;
    TTask* m_pNewTask = nullptr;
    TParamIds m_nParams;
    TParamIds m_nCurrParams;
    bool m_fEnabled = false;
    QString m_sName;
    QString m_sDescription;
    bool m_fStartWhenAvailable = false;
    bool m_fRunOnce = false;
    int m_nTaskCount = 0;
    TTask* m_pTask = nullptr;
    TTaskTriggerList m_oTriggers;
    TTaskActionList m_oActions;
    bool m_fModified = false;

private:
    void ResetMissing();
    void ApplyCreate();
    void ApplyEdit();
    void ApplyOneTask(TTask& ATask);

    TDbDoc& m_rDoc;
};

// The clone of an item that keeps its record id.
std::unique_ptr<TTaskTrigger> CloneKeepingId(const TTaskTrigger& AItem);
std::unique_ptr<TTaskAction> CloneKeepingId(const TTaskAction& AItem);
