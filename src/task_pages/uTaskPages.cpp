/*
 * Connects the task pages to the main window and the task dialog by handing over functions that
 * make them. InstallTaskPages sets the handler that opens the new-task dialog and the maker of the
 * tasks tab, then calls RegisterTaskPropertyPages, which assigns a page class to trigger and
 * action kinds. No widget is made during this: the makers run later, when a page is asked for.
 * Registration must therefore come before the first request, or MakeTaskPropertyPage finds no
 * maker and returns null.
 */
#include "task_pages/uTaskPages.h"

#include "main_window/uPageHost.h"
#include "main_window/uPageMakers.h"
#include "task_pages/uTActDelayPg.h"
#include "task_pages/uTActEMailPg.h"
#include "task_pages/uTActNotifPg.h"
#include "task_pages/uTActProgPg.h"
#include "task_pages/uTActSoundPg.h"
#include "task_pages/uTActTgPg.h"
#include "task_pages/uTTrigCtrEventPg.h"
#include "task_pages/uTTrigCtrPg.h"
#include "task_pages/uTTrigDateTimePg.h"
#include "task_pages/uTaskDlg.h"
#include "task_pages/uTasksPg.h"

namespace {

// TPage must derive from QWidget and be constructible from the owner pointer alone. The lambda
// captures nothing, so the maker stays valid after this call.
template <class TPage> TTaskPageMaker PageMaker()
{
    return [](QWidget* AOwner) -> QWidget* { return new TPage(AOwner); };
}

} // namespace

void RegisterTaskPropertyPages()
{
    SetTaskActionPageMaker(TTaskActionType::tatRunProg, PageMaker<TfmTActProgPg>());
    SetTaskActionPageMaker(TTaskActionType::tatPlaySound, PageMaker<TfmTActSoundPg>());
    SetTaskActionPageMaker(TTaskActionType::tatSendEMail, PageMaker<TfmTActEMailPg>());
    SetTaskActionPageMaker(TTaskActionType::tatShowNotification, PageMaker<TfmTActNotifPg>());
    SetTaskActionPageMaker(TTaskActionType::tatSendTelegram, PageMaker<TfmTActTgPg>());
    SetTaskActionPageMaker(TTaskActionType::tatDelay, PageMaker<TfmTActDelayPg>());
    SetTaskTriggerPageMaker(TTaskTriggerType::tttDateTime, PageMaker<TfmTTrigDateTimePg>());
    SetTaskTriggerPageMaker(TTaskTriggerType::tttCtrEvent, PageMaker<TfmTTrigCtrEventPg>());
    // The two connection kinds share one page class but need an entry each, since the lookup goes
    // by exact kind.
    SetTaskTriggerPageMaker(TTaskTriggerType::tttCtrConnectLost, PageMaker<TfmTTrigCtrPg>());
    SetTaskTriggerPageMaker(TTaskTriggerType::tttCtrConnectRestore, PageMaker<TfmTTrigCtrPg>());
}

void InstallTaskPages()
{
    // DialogParent is asked when the command runs, not at installation.
    SetAddTaskDlg([](IPageHost& AHost) { ExecNewTaskDlg(AHost, AHost.DialogParent(nullptr)); });
    SetPageMaker(TDocTabType::DocTabTasks, &MakeTasksPage);
    RegisterTaskPropertyPages();
}
