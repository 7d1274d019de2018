#include "task_pages/uTaskPages.h"

#include "main_window/uMainWnd.h"
#include "task_pages/uTaskDlg.h"
#include "task_pages/uTasksPg.h"

void InstallTaskPages()
{
    TfmMain::SetAddTaskDlg([](QWidget* AParent) { ExecNewTaskDlg(AParent); });
    TfmMain::SetPageMaker(TDocTabType::DocTabTasks, &MakeTasksPage);
}
