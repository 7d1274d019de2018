// "Add a task..." in the main window, offscreen as the program starts: disabled while no task dialog is
// registered; with it, the dialog makes an enabled task "Application started and ready" -> "Create a
// database backup" (a PNG of the dialog on its "Actions" page is kept), and the next start makes a
// backup.

#include "../main_window/MainWndTestUtil.h"

#include "main_window/uMainActions.h"
#include "main_window/uPageMakers.h"
#include "model/uTaskActions.h"
#include "storage/uDbDoc.h"
#include "task_pages/uTaskDlg.h"
#include "task_pages/uTaskPages.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>

namespace {

class TaskDlgMainWndTest : public MainWndFixture
{
protected:
    void TearDown() override
    {
        SetAddTaskDlg({});
        MainWndFixture::TearDown();
    }
    QAction* AddTaskAction() const { return m_pForm->Actions()->Action(TMyActionKind::maAddTask); }
    int BackupCount() const
    {
        return int(QDir(DocDir() + QStringLiteral("/Backups")).entryList(QDir::Files).size());
    }
};

TEST_F(TaskDlgMainWndTest, AddATaskIsDisabledWithoutTheDialog)
{
    SetAddTaskDlg({});
    StartAndOpen();
    m_pForm->Actions()->UpdateAll();
    EXPECT_FALSE(AddTaskAction()->isEnabled());
}

TEST_F(TaskDlgMainWndTest, AddATaskMakesATaskThatBacksUpAtTheNextStart)
{
    InstallTaskPages();
    StartAndOpen();
    m_pForm->Actions()->UpdateAll();
    ASSERT_TRUE(AddTaskAction()->isEnabled());
    bool fSeen = false;
    WhenModalShown([&](QWidget* AModal) {
        auto* pDlg = qobject_cast<TfmTaskDlg*>(AModal);
        if (pDlg == nullptr) {
            AModal->close();
            return;
        }
        fSeen = true;
        EXPECT_EQ(pDlg->chkEnabled->checkState(), Qt::Unchecked) << "nothing preset: the task starts disabled";
        pDlg->chkEnabled->click();
        pDlg->AddTriggerOfType(TTaskTriggerType::tttAppStartedAndReady);
        pDlg->AddActionOfType(TTaskActionType::tatCreateBackup);
        EXPECT_EQ(pDlg->CurrentSheet(), pDlg->tsActions);
        KeepScreenshot(pDlg, QStringLiteral("task_dialog_actions"));
        pDlg->btnOk->click();
    });
    AddTaskAction()->trigger();
    ASSERT_TRUE(fSeen);
    ASSERT_EQ(g_pDbDoc->m_oTasks.Count(), 1);
    const TTask& rTask = *g_pDbDoc->m_oTasks[0];
    EXPECT_EQ(rTask.m_sName, "Task 1");
    EXPECT_TRUE(rTask.Enabled());
    ASSERT_EQ(rTask.m_oTriggers.Count(), 1);
    EXPECT_EQ(rTask.m_oTriggers[0]->m_nType, TTaskTriggerType::tttAppStartedAndReady);
    ASSERT_EQ(rTask.m_oActions.Count(), 1);
    EXPECT_EQ(rTask.m_oActions[0]->m_nType, TTaskActionType::tatCreateBackup);

    // The next start runs it.
    const int nBefore = BackupCount();
    m_pForm.reset();
    AppExitProc();
    StartAndOpen();
    EXPECT_TRUE(WaitIdle([&] { return BackupCount() == nBefore + 1; })) << BackupCount();
    EXPECT_TRUE(WaitIdle([] { return g_pDbDoc->m_oTasks.Count() == 1 && g_pDbDoc->m_oTasks[0]->m_hrResCode == 0; }));
}

} // namespace
