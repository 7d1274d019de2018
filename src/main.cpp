// The program block: Qt's application object first (the translators need it), then start-up, the main
// window and the event loop, then the exit procedure.

#include "app/uAppStartup.h"
#include "app/uCrashReport.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrControllerPg.h"
#include "facility_pages/uFacilityPg.h"
#include "main_window/uMainWnd.h"
#include "settings_dialogs/uCrashReportUi.h"
#include "settings_dialogs/uLivePhotoDlg.h"
#include "settings_dialogs/uProcessingDlg.h"
#include "task_pages/uTaskPages.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uPopupMenuEx.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    TGuardedApplication<QApplication> app(argc, argv);
    InstallPopupListEx();
    InstallAppMsgBoxUi();
    InstallProcessingDlg();
    InstallCrashReportUi();
    InstallLivePhotoDlg();
    InstallControllerPages();
    InstallFacilityPages();
    InstallCtrControllerPg();
    InstallTaskPages();
    SetMainWindowFactory(&TfmMain::Create);
    QStringList aArgs = QCoreApplication::arguments();
    if (!aArgs.isEmpty())
        aArgs.removeFirst();
    return RunProgram(aArgs);
}
