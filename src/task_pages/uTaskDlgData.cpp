// The task dialog's data: loading, the page list, the item lists and applying.

#include "task_pages/uTaskDlgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uDateTime.h"
#include "foundation/uUpdateBracket.h"
#include "model/uTaskActions.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocTrans.h"

#include <QCoreApplication>

namespace task_dlg_data {

using P = TTaskDlgData::TParamId;

// Holds the dialog's working copy of one or several tasks and carries it back to the document.
// Load reads the selected tasks, keeps cloned triggers and actions only when there is a single
// one, and records in m_nParams which properties the tasks share. The dialog edits the copy, and
// Apply writes it: ApplyCreate inserts a new task, while ApplyEdit changes existing ones inside a
// transaction and puts snapshots back on failure. CloneKeepingId preserves the record ids by which
// MergeItems pairs the copied items with the task's own.
QString RowText(const char* ACaption, int ACount)
{
    return QCoreApplication::translate("TfmTaskDlg", ACaption) + QStringLiteral(" (%1)").arg(ACount);
}

// What apply may have to put back: a task's properties and, for the task edited fully, its items.
struct TTaskSnapshot
{
    TTask* m_pTask = nullptr;
    QString m_sName;
    QString m_sDescription;
    TTaskOptions m_nOptions;
    // Tells an unsaved item list from an empty one: when false, PutBack must leave the task's
    // items alone.
    bool m_fItems = false;
    TTaskTriggerList m_oTriggers;
    TTaskActionList m_oActions;

    TTaskSnapshot(TTask& ATask, bool AItems)
        : m_pTask(&ATask), m_sName(ATask.m_sName), m_sDescription(ATask.m_sDescription),
          m_nOptions(ATask.m_nOptions), m_fItems(AItems)
    {
        if (!AItems)
            return;
        // Clones are needed because the merge changes or deletes the task's own objects. They keep
        // their record ids, so a later apply can still match them.
        for (const auto& p : ATask.m_oTriggers)
            m_oTriggers.Insert(-1, CloneKeepingId(*p));
        for (const auto& p : ATask.m_oActions)
            m_oActions.Insert(-1, CloneKeepingId(*p));
    }
    // Works once, since it moves the saved items out of the snapshot. The task then holds other
    // objects than before the apply, so pointers to its former items are no longer valid.
    void PutBack()
    {
        m_pTask->m_sName = m_sName;
        m_pTask->m_sDescription = m_sDescription;
        m_pTask->m_nOptions = m_nOptions;
        if (!m_fItems)
            return;
        m_pTask->m_oTriggers.Clear();
        while (m_oTriggers.Count() > 0)
            m_pTask->m_oTriggers.Insert(-1, m_oTriggers.Extract(0));
        m_pTask->m_oActions.Clear();
        while (m_oActions.Count() > 0)
            m_pTask->m_oActions.Insert(-1, m_oActions.Extract(0));
    }
};

// Makes the task's list equal the dialog's: items matched by record id are moved into place and
// updated (replaced by a clone that keeps the id when the kind changed), the others inserted, and the
// task's items no dialog item names are deleted, from the last.
template <class TList, class FSet, class FNew, class FDelete>
void MergeItems(TList& ATaskList, const TList& ADlgList, FSet ASet, FNew ANew, FDelete ADelete)
{
    // Every item starts as deleted and is cleared when a dialog item claims it; what is still
    // marked at the end was removed in the dialog.
    ATaskList.SetFlagForAll(TTaskFlag::tfDeleted);
    for (int i = 0; i < ADlgList.Count(); ++i) {
        const auto& rItem = *ADlgList[i];
        // A record id of 0 marks an item that was never stored, so it is not searched for and
        // counts as new.
        const int j = rItem.m_nDbRecId != 0 ? ATaskList.FindByDbRecId(rItem.m_nDbRecId) : -1;
        if (j < 0) {
            ANew(rItem, i);
            continue;
        }
        // Positions below i are already final, so the match is moved to i. Take a task with ids 1,
        // 2, 3 and a dialog with 3, new, 1. Item 3 moves to the front (3, 1, 2), the new one goes
        // in at 1 (3, new, 1, 2), and 1 already stands at 2. Item 2 is still marked and is
        // deleted.
        if (j != i)
            ATaskList.Insert(i, ATaskList.Extract(j));
        ASet(i, rItem);
        // The item is looked up again after ASet, which may have put a clone in its place.
        ATaskList[i]->m_nFlags.Exclude(TTaskFlag::tfDeleted);
    }
    // Going from the end keeps the indexes still to be visited valid after each deletion.
    for (int k = ATaskList.Count() - 1; k >= 0; --k)
        if (ATaskList[k]->m_nFlags.Contains(TTaskFlag::tfDeleted))
            ADelete(k);
}

// Runs from the end because Extract shifts the items behind the removed one.
template <class TList> void DeleteSelected(TList& AList, const std::function<void(const void*)>& AOnGone)
{
    for (int i = AList.Count() - 1; i >= 0; --i)
        if (AList[i]->Selected()) {
            // The listener is told first, while the item exists; the result of Extract is dropped,
            // and the item is destroyed with it.
            if (AOnGone)
                AOnGone(AList[i]);
            AList.Extract(i);
        }
}

// Removes the item by identity, not by value. A pointer that is not in the list changes nothing
// and is not reported.
template <class TList, class TItem>
void DeleteOne(TList& AList, TItem* AItem, const std::function<void(const void*)>& AOnGone)
{
    for (int i = 0; i < AList.Count(); ++i)
        if (AList[i] == AItem) {
            if (AOnGone)
                AOnGone(AItem);
            AList.Extract(i);
            return;
        }
}

template <class TList> void ClearAll(TList& AList, const std::function<void(const void*)>& AOnGone)
{
    // All items are reported before any is destroyed, so the listener may still look at the whole
    // list.
    if (AOnGone)
        for (const auto& p : AList)
            AOnGone(p.get());
    AList.Clear();
}

} // namespace task_dlg_data

using namespace task_dlg_data;

// The id is copied so that MergeItems updates the existing record; without it the stored item
// would be deleted and a new one inserted.
std::unique_ptr<TTaskTrigger> CloneKeepingId(const TTaskTrigger& AItem)
{
    auto p = AItem.CloneTaskTrigger();
    p->m_nDbRecId = AItem.m_nDbRecId;
    return p;
}

std::unique_ptr<TTaskAction> CloneKeepingId(const TTaskAction& AItem)
{
    auto p = AItem.CloneTaskAction();
    p->m_nDbRecId = AItem.m_nDbRecId;
    return p;
}

TTaskDlgData::TParamIds TTaskDlgData::AllParams()
{
    return TParamIds{P::piEnabled, P::piName, P::piDescription, P::piStartWhenAvailable, P::piRunOnce};
}

// Changes only which values Apply will write; the value itself stays in its member, so switching a
// parameter back on restores it.
void TTaskDlgData::SetCurrent(TParamId AParam, bool AOn)
{
    AOn ? m_nCurrParams.Include(AParam) : m_nCurrParams.Exclude(AParam);
}

// Gives each property outside m_nParams a neutral value. Otherwise the first task's value would
// stand as if it were shared: with descriptions "a" and "b" the text becomes empty, not "a".
void TTaskDlgData::ResetMissing()
{
    if (!m_nParams.Contains(P::piEnabled))
        m_fEnabled = false;
    if (!m_nParams.Contains(P::piName))
        m_sName.clear();
    if (!m_nParams.Contains(P::piDescription))
        m_sDescription.clear();
    if (!m_nParams.Contains(P::piStartWhenAvailable))
        m_fStartWhenAvailable = false;
    if (!m_nParams.Contains(P::piRunOnce))
        m_fRunOnce = false;
}

void TTaskDlgData::Load()
{
    m_fEnabled = true;
    m_sDescription.clear();
    m_fStartWhenAvailable = false;
    m_fRunOnce = false;
    if (m_fCreateMode) {
        // A name preset by the caller is kept; otherwise the document supplies one.
        if (!m_nParams.Contains(P::piName)) {
            m_sName = m_rDoc.m_oTasks.GetNewTaskName();
            m_nParams.Include(P::piName);
        }
        ResetMissing();
        m_nTaskCount = 1;
        // A new task has a single value for each property, so all of them count as shared from
        // here on.
        m_nParams = AllParams();
    } else {
        m_nTaskCount = 0;
        m_pTask = nullptr;
        m_oTriggers.Clear();
        m_oActions.Clear();
        for (const auto& pTask : m_rDoc.m_oTasks) {
            if (!pTask->Selected())
                continue;
            // The first selected task supplies the values the others are compared with, and its
            // items are cloned in case it stays the only one.
            if (++m_nTaskCount == 1) {
                m_fEnabled = pTask->Enabled();
                m_sName = pTask->m_sName;
                m_sDescription = pTask->m_sDescription;
                m_fStartWhenAvailable = pTask->StartWhenAvailable();
                m_fRunOnce = pTask->RunOnce();
                m_nParams = AllParams();
                m_pTask = pTask.get();
                for (const auto& p : pTask->m_oTriggers)
                    m_oTriggers.Insert(-1, CloneKeepingId(*p));
                for (const auto& p : pTask->m_oActions)
                    m_oActions.Insert(-1, CloneKeepingId(*p));
                continue;
            }
            // Parameters are only ever taken out here. With tasks enabled, disabled, enabled, the
            // second one excludes piEnabled and the third, though equal to the first, does not
            // bring it back.
            if (pTask->Enabled() != m_fEnabled)
                m_nParams.Exclude(P::piEnabled);
            if (pTask->m_sName != m_sName)
                m_nParams.Exclude(P::piName);
            if (pTask->m_sDescription != m_sDescription)
                m_nParams.Exclude(P::piDescription);
            if (pTask->StartWhenAvailable() != m_fStartWhenAvailable)
                m_nParams.Exclude(P::piStartWhenAvailable);
            if (pTask->RunOnce() != m_fRunOnce)
                m_nParams.Exclude(P::piRunOnce);
        }
        ResetMissing();
        // Items are edited for a single task only, so the clones are dropped. The null m_pTask
        // also makes ApplyEdit skip the item merge.
        if (m_nTaskCount > 1) {
            m_pTask = nullptr;
            m_oTriggers.Clear();
            m_oActions.Clear();
        }
    }
    // Starts equal to the shared set: a property the tasks disagree on is not written unless the
    // user gives it a value.
    m_nCurrParams = m_nParams;
    m_fModified = false;
}

// ---- the page list ----

std::vector<TTaskDlgData::TPageRow> TTaskDlgData::PageRows() const
{
    auto tr = [](const char* s) { return QCoreApplication::translate("TfmTaskDlg", s); };
    std::vector<TPageRow> aRows;
    // The order of the rows is a contract: RowOfTrigger and RowOfAction calculate positions from
    // it, so a new fixed row means changing their offsets too.
    aRows.push_back({tr("General"), TPageKind::pgGeneral});
    if (SeveralTasks())
        return aRows;
    aRows.push_back({TriggersRowText(), TPageKind::pgTriggers});
    aRows.push_back({tr("Add trigger"), TPageKind::pgAddTrigger});
    for (const auto& p : m_oTriggers)
        aRows.push_back({TaskTriggerTypeName(p->m_nType), TPageKind::pgTrigger, p.get(), nullptr});
    aRows.push_back({ActionsRowText(), TPageKind::pgActions});
    aRows.push_back({tr("Add action"), TPageKind::pgAddAction});
    for (const auto& p : m_oActions)
        aRows.push_back({TaskActionTypeToStr(p->m_nType), TPageKind::pgAction, nullptr, p.get()});
    return aRows;
}

QString TTaskDlgData::TriggersRowText() const
{
    return RowText(QT_TRANSLATE_NOOP("TfmTaskDlg", "Triggers"), m_oTriggers.Count());
}

QString TTaskDlgData::ActionsRowText() const
{
    return RowText(QT_TRANSLATE_NOOP("TfmTaskDlg", "Actions"), m_oActions.Count());
}

// Three fixed rows come first ("General", "Triggers", "Add trigger"), so the second trigger is at
// row 3 + 1 = 4.
int TTaskDlgData::RowOfTrigger(const TTaskTrigger* ATrigger) const
{
    for (int i = 0; i < m_oTriggers.Count(); ++i)
        if (m_oTriggers[i] == ATrigger)
            return 3 + i;
    return -1;
}

// Five fixed rows and all triggers come before the actions. With two triggers, "Actions" is row 5,
// "Add action" row 6 and the first action 5 + 2 + 0 = 7.
int TTaskDlgData::RowOfAction(const TTaskAction* AAction) const
{
    for (int i = 0; i < m_oActions.Count(); ++i)
        if (m_oActions[i] == AAction)
            return 5 + m_oTriggers.Count() + i;
    return -1;
}

// Gives the first row of the kind, or -1 when there is none, as for pgTriggers with several tasks.
int TTaskDlgData::RowOfKind(TPageKind AKind) const
{
    const std::vector<TPageRow> aRows = PageRows();
    for (size_t i = 0; i < aRows.size(); ++i)
        if (aRows[i].m_nKind == AKind)
            return int(i);
    return -1;
}

// ---- the lists ----

TTaskTrigger* TTaskDlgData::AddTrigger(TTaskTriggerType AType)
{
    std::unique_ptr<TTaskTrigger> p = NewTaskTrigger(AType);
    if (!p)
        return nullptr;
    // A new date trigger starts at the current time.
    if (auto* pDt = dynamic_cast<TDateTimeTaskTrigger*>(p.get()))
        pDt->m_dtDateTime = Now();
    // The chosen type is remembered in the settings, and only once the item could be made.
    if (g_pAppSettings)
        g_pAppSettings->SetNewTriggerType(AType);
    m_fModified = true;
    // The list takes ownership; the returned pointer holds until the trigger is deleted from the
    // list.
    return m_oTriggers.Insert(-1, std::move(p));
}

TTaskAction* TTaskDlgData::AddAction(TTaskActionType AType)
{
    std::unique_ptr<TTaskAction> p = NewTaskAction(AType);
    if (!p)
        return nullptr;
    if (g_pAppSettings) {
        // New notifications and Telegram messages start with the options held in the settings.
        if (auto* pNotif = dynamic_cast<TShowNotifTaskAction*>(p.get()))
            pNotif->m_nNotifType = g_pAppSettings->m_nNewNotifType;
        if (auto* pTg = dynamic_cast<TSendTgTaskAction*>(p.get())) {
            pTg->m_nFormat = g_pAppSettings->m_nTgFormat;
            pTg->m_fSilent = g_pAppSettings->m_fTgSilent;
            pTg->m_fNoPreview = g_pAppSettings->m_fTgNoPreview;
        }
        g_pAppSettings->SetNewActionType(AType);
    }
    m_fModified = true;
    return m_oActions.Insert(-1, std::move(p));
}

bool TTaskDlgData::ShowsListAfterAdd(TTaskTriggerType AType)
{
    return AType == TTaskTriggerType::tttAppStartedAndReady;
}

bool TTaskDlgData::ShowsListAfterAdd(TTaskActionType AType)
{
    return AType == TTaskActionType::tatCreateBackup || AType == TTaskActionType::tatExitBrelvapp ||
           AType == TTaskActionType::tatRestartBrelvapp;
}

void TTaskDlgData::DeleteSelTriggers()
{
    DeleteSelected(m_oTriggers, OnItemGone);
    m_fModified = true;
}

void TTaskDlgData::DeleteSelActions()
{
    DeleteSelected(m_oActions, OnItemGone);
    m_fModified = true;
}

void TTaskDlgData::DeleteTrigger(TTaskTrigger* ATrigger)
{
    DeleteOne(m_oTriggers, ATrigger, OnItemGone);
    m_fModified = true;
}

void TTaskDlgData::DeleteAction(TTaskAction* AAction)
{
    DeleteOne(m_oActions, AAction, OnItemGone);
    m_fModified = true;
}

void TTaskDlgData::ClearTriggers()
{
    // Clearing an empty list is no change, so the modified flag is left as it was.
    if (m_oTriggers.Count() == 0)
        return;
    ClearAll(m_oTriggers, OnItemGone);
    m_fModified = true;
}

void TTaskDlgData::ClearActions()
{
    if (m_oActions.Count() == 0)
        return;
    ClearAll(m_oActions, OnItemGone);
    m_fModified = true;
}

// ---- buttons and applying ----

bool TTaskDlgData::OkEnabled() const
{
    // With several tasks the lists are empty by design and must not block OK; otherwise each needs
    // at least one item.
    return SeveralTasks() || (m_oTriggers.Count() > 0 && m_oActions.Count() > 0);
}

bool TTaskDlgData::MissingItems() const
{
    // Applies to a new task or a single edited one. One trigger and no action gives true; three
    // selected tasks give false although both lists are empty.
    return (m_fCreateMode || m_nTaskCount == 1) && (m_oTriggers.Count() == 0 || m_oActions.Count() == 0);
}

void TTaskDlgData::Apply()
{
    {
        // The inner block ends the update bracket before the flag is cleared. An exception skips
        // that last line, so the edits still count as unapplied.
        TUpdateGuard<TDbDoc> upd(m_rDoc);
        if (m_fCreateMode)
            ApplyCreate();
        else
            ApplyEdit();
    }
    m_fModified = false;
}

void TTaskDlgData::ApplyCreate()
{
    auto pTask = std::make_unique<TTask>();
    pTask->SetEnabled(m_fEnabled);
    pTask->m_sName = m_sName;
    pTask->m_sDescription = m_sDescription;
    pTask->SetStartWhenAvailable(m_fStartWhenAvailable);
    pTask->SetRunOnce(m_fRunOnce);
    pTask->SetSelected(true);
    m_oActions.CopyTo(pTask->m_oActions);
    m_oTriggers.CopyTo(pTask->m_oTriggers);
    // Taken before the move below hands the task to the document.
    TTask* pNew = pTask.get();
    // The selection moves to the new task only once the database took it.
    m_rDoc.InsertTask(std::move(pTask), -1);
    m_rDoc.m_oTasks.ResetAllStateFlag(TTaskState::tsSelected);
    pNew->SetSelected(true);
    // From now on the dialog edits the task it has just made: with create mode off, a second Apply
    // goes through ApplyEdit and does not insert another one.
    m_pNewTask = pNew;
    m_pTask = pNew;
    m_fCreateMode = false;
    m_nTaskCount = 1;
}

// Used for a single edited task and the only place where editing writes a name. The callbacks go
// through the task's own methods, so MergeItems decides what changes and the task carries it out.
void TTaskDlgData::ApplyOneTask(TTask& ATask)
{
    ATask.SetProperties(m_fEnabled, m_sName, m_sDescription, m_fStartWhenAvailable, m_fRunOnce);
    MergeItems(
        ATask.m_oTriggers, m_oTriggers, [&](int i, const TTaskTrigger& r) { ATask.SetTrigger(i, r); },
        [&](const TTaskTrigger& r, int i) { ATask.NewTrigger(r, i); }, [&](int k) { ATask.DeleteTrigger(k); });
    MergeItems(
        ATask.m_oActions, m_oActions, [&](int i, const TTaskAction& r) { ATask.SetAction(i, r); },
        [&](const TTaskAction& r, int i) { ATask.NewAction(r, i); }, [&](int k) { ATask.DeleteAction(k); });
}

void TTaskDlgData::ApplyEdit()
{
    // Taken before anything is changed. Items are saved for m_pTask alone, as the other tasks only
    // have their properties written; m_pTask is included even if it is no longer selected.
    std::vector<std::unique_ptr<TTaskSnapshot>> aSnapshots;
    for (const auto& pTask : m_rDoc.m_oTasks)
        if (pTask->Selected() || pTask.get() == m_pTask)
            aSnapshots.push_back(std::make_unique<TTaskSnapshot>(*pTask, pTask.get() == m_pTask));
    try {
        TDocTrans trans(m_rDoc.Db());
        if (m_nTaskCount == 1 && m_pTask != nullptr)
            ApplyOneTask(*m_pTask);
        const auto cur = [this](TParamId AParam) { return m_nCurrParams.Contains(AParam); };
        for (int i = m_rDoc.m_oTasks.Count() - 1; i >= 0; --i) {
            TTask& rTask = *m_rDoc.m_oTasks[i];
            if (!rTask.Selected())
                continue;
            // A parameter that is not current is written back with the task's own value. If only
            // piRunOnce is current, a disabled task stays disabled and just its run-once setting
            // changes. The name is passed through unchanged, so several tasks never end up with
            // one name.
            rTask.SetProperties(cur(P::piEnabled) ? m_fEnabled : rTask.Enabled(), rTask.m_sName,
                                cur(P::piDescription) ? m_sDescription : rTask.m_sDescription,
                                cur(P::piStartWhenAvailable) ? m_fStartWhenAvailable : rTask.StartWhenAvailable(),
                                cur(P::piRunOnce) ? m_fRunOnce : rTask.RunOnce());
        }
        // Must stay the last step of the block, so that a failure in any task leaves the whole
        // transaction uncommitted.
        trans.Commit();
    } catch (...) {
        // The transaction object has already been destroyed, without a commit, when this runs;
        // what remains is to bring the objects in memory back in line with the database.
        for (auto& pSnapshot : aSnapshots)
            pSnapshot->PutBack();
        m_rDoc.AddUpdateFlag(TDbDoc::TDbDocUFlag::ddufTasks);
        // Passed on so that Apply leaves the modified flag set and the dialog can show the error
        // and stay open.
        throw;
    }
}
