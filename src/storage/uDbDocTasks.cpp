// The document's task list: clearing, deleting the selected tasks, inserting, enabling all, and the
// task sort setting. Every operation that writes more than one row writes them all in one transaction
// before memory changes, so a refused write leaves the list as the database has it.

#include "storage/uDbDoc.h"

#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTaskRows.h"
#include "storage/uDbDocTrans.h"

#include <cstdlib>

void TDbDoc::ClearTasks()
{
    if (m_oTasks.Count() == 0)
        return;
    TUpdateGuard<TDbDoc> upd(*this);
    if (Db().GetOpened())
        TDbTaskRows::ClearTasks(Db());
    m_oTasks.Clear();
    AddUpdateFlag(TDbDocUFlag::ddufTasks);
}

void TDbDoc::RemoveSelectedTasks()
{
    TUpdateGuard<TDbDoc> upd(*this);
    AddUpdateFlag(TDbDocUFlag::ddufTasks);
    {
        TDocTrans trans(Db());
        if (Db().GetOpened())
            for (int i = m_oTasks.Count() - 1; i >= 0; --i)
                if (m_oTasks[i]->Selected())
                    Db().DeleteRecord(QStringLiteral("task"), m_oTasks[i]->m_nDbRecId);
        trans.Commit();
    }
    for (int i = m_oTasks.Count() - 1; i >= 0; --i)
        if (m_oTasks[i]->Selected())
            m_oTasks.Extract(i);
}

int TDbDoc::InsertTask(std::unique_ptr<TTask> ATask, int AInsertIdx)
{
    TUpdateGuard<TDbDoc> upd(*this);
    // The rows first: a task the database refused never joins the list.
    if (Db().GetOpened())
        TDbTaskRows::AddTask(Db(), *ATask);
    if (AInsertIdx < 0 || AInsertIdx > m_oTasks.Count())
        AInsertIdx = m_oTasks.Count();
    m_oTasks.Insert(AInsertIdx, std::move(ATask));
    AddUpdateFlag(TDbDocUFlag::ddufTasks);
    m_fSortTasks = true;
    return AInsertIdx;
}

bool TDbDoc::EnableAllTasks(bool AEnable)
{
    TUpdateGuard<TDbDoc> upd(*this);
    std::vector<TTask*> aChanged;
    for (const auto& pTask : m_oTasks)
        if (pTask->Enabled() != AEnable)
            aChanged.push_back(pTask.get());
    if (aChanged.empty())
        return false;
    {
        TDocTrans trans(Db());
        if (Db().GetOpened())
            for (TTask* pTask : aChanged)
                TDbTaskRows::SetTaskEnable(Db(), pTask->m_nDbRecId, AEnable);
        trans.Commit();
    }
    for (TTask* pTask : aChanged)
        pTask->SetEnabled(AEnable);
    AddUpdateFlag(TDbDocUFlag::ddufTasks);
    if (std::abs(GetTaskSort()) == static_cast<int>(TTaskColumnId::tciEnabled))
        m_fSortTasks = true;
    return true;
}

int32_t TDbDoc::GetTaskSort() const
{
    return g_pAppSettings ? g_pAppSettings->m_nTaskSort : 0;
}

void TDbDoc::SetTaskSort(int32_t ASort)
{
    if (!g_pAppSettings || ASort == GetTaskSort())
        return;
    g_pAppSettings->SetTasksSort(ASort);
    if (ASort == 0)
        return; // the list keeps its present order
    TUpdateGuard<TDbDoc> upd(*this);
    AddUpdateFlag(TDbDocUFlag::ddufTasks);
    m_fSortTasks = true;
}

void TDbDoc::SetTasksSortCol(TTaskColumnId AColId)
{
    const int32_t nCol = static_cast<int32_t>(AColId);
    SetTaskSort(GetTaskSort() < 0 ? -nCol : nCol);
}
