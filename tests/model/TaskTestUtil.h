#pragma once

// What the task tests share: a document installed as the program's one document, its database on a file
// in a temporary folder, the settings (for the task list's sort column), controllers and groups for
// controller triggers, a reload of every task from the file, and the sqlite3 program to install a
// failing database trigger as another program would.

#include "database/uDb.h"
#include "database/uDbAccess.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTaskRows.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uTaskTypes.h"
#include "storage/uDbDoc.h"
#include "support/QStringPrint.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

class TaskDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        m_pOldDoc = g_pDbDoc;
        m_pOldSettings = g_pAppSettings;
        m_oDoc = std::make_unique<TDbDoc>();
        g_pDbDoc = m_oDoc.get();
        g_pAppSettings = &m_oSettings;
        m_sFile = m_oDir.filePath(QStringLiteral("tasks_2.db"));
        Db().SetFileName(m_sFile);
        Db().Open();
        Db().Prepare();
    }
    void TearDown() override
    {
        m_oTasks.Clear();
        m_oLoaded.Clear();
        if (Db().GetOpened())
            Db().Close();
        g_pDbDoc = m_pOldDoc;
        g_pAppSettings = m_pOldSettings;
        m_oDoc.reset();
    }

    TDb& Db() { return m_oDoc->Db(); }

    // A stored task in m_oTasks with the given triggers and actions.
    TTask* AddTask(const QString& AName, std::vector<std::unique_ptr<TTaskTrigger>> ATriggers = {},
                   std::vector<std::unique_ptr<TTaskAction>> AActions = {})
    {
        auto p = std::make_unique<TTask>();
        p->m_sName = AName;
        for (auto& t : ATriggers)
            p->m_oTriggers.Insert(-1, std::move(t));
        for (auto& a : AActions)
            p->m_oActions.Insert(-1, std::move(a));
        TDbTaskRows::AddTask(Db(), *p);
        return m_oTasks.Insert(-1, std::move(p));
    }

    // A controller known by its 32-bit id, as the document's controller map holds it.
    TCtrInfo* AddCtr(uint32_t AId)
    {
        auto p = std::make_unique<TCtrInfo>(nullptr);
        p->m_nId = AId;
        m_aCtrs.push_back(std::move(p));
        m_oCtrMap.insert(AId, m_aCtrs.back().get());
        return m_aCtrs.back().get();
    }
    // A group with a record id, below AParent when given, as the document's group map holds it.
    TCtrGroup* AddGroup(int64_t ARecId, TCtrGroup* AParent = nullptr)
    {
        auto p = std::make_unique<TCtrGroup>();
        p->m_nDbRecId = ARecId;
        p->m_sName = QStringLiteral("G%1").arg(ARecId);
        p->m_pParent = AParent;
        TCtrGroup* pGroup = p.get();
        (AParent ? AParent->m_oGroups : m_aGroups).push_back(std::move(p));
        m_oGroupMap.insert(ARecId, pGroup);
        return pGroup;
    }

    // Closes the file and loads every task from it again into m_oLoaded, as the next start does.
    void Reload()
    {
        Db().Close();
        Db().Open();
        Db().Prepare();
        TDbTaskRows::GetTasks(Db(), m_oLoaded, m_oGroupMap, m_oCtrMap);
    }

    // The first column of the first row ("" when there is none).
    QString Scalar(const QString& ASql)
    {
        TDbQuery& q = TDbPlumbing::Open(Db(), ASql);
        const QString s = q.Eof() ? QString() : q.AsString(0);
        q.Close();
        return s;
    }
    void Exec(const QString& ASql) { TDbPlumbing::Exec(Db(), ASql); }

    // Runs SQL on the database file through the sqlite3 program (while the document keeps its connection).
    void Sqlite3(const QString& ASql)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), m_sFile, ASql});
        ASSERT_TRUE(p.waitForFinished(30000)) << "sqlite3 did not run";
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    QTemporaryDir m_oDir;
    QString m_sFile;
    TAppSettings m_oSettings{false};
    std::unique_ptr<TDbDoc> m_oDoc;
    TDbDoc* m_pOldDoc = nullptr;
    TAppSettings* m_pOldSettings = nullptr;
    std::vector<std::unique_ptr<TCtrInfo>> m_aCtrs;
    TCtrGroupList m_aGroups;
    TDbTaskRows::TCtrIdMap m_oCtrMap;
    TDbTaskRows::TCtrGroupIdMap m_oGroupMap;
    TTaskList m_oTasks;
    TTaskList m_oLoaded;
};

template <class T> std::unique_ptr<T> MakeTrigger(TTaskTriggerType AType)
{
    auto p = std::make_unique<T>();
    p->m_nType = AType;
    return p;
}
