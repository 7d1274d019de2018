// Opens every page and dialog of the program on the display the process runs on, at its default size,
// and lists each text that does not fit its widget (see support/gui/TextFit.h):
//   text_fit_show FOLDER SHOTS ENDPOINT
// The program starts as the program block starts it, in the XDG folders of its environment (FOLDER
// holds a stand-in executable's folder); its controller tab works on the device emulator's controller
// at ENDPOINT (a pseudo-terminal), connected, so that the pages a connected controller shows are there.
// A PNG of each window is kept as SHOTS/<name>.png. Prints for each window
//   checked <name>
// and before it one line per text that does not fit:
//   misfit <name>: <kind> "<text>" needs <n> px, has <m> px (<widget path>)
// Exits 1 when a window could not be shown.

#include "app/uApp.h"
#include "app/uAppStartup.h"
#include "controller_work/uCtrTabWork.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrControllerPg.h"
#include "controller_pages/CtrEventsPg.h"
#include "controller_pages/PVPanelDlg.h"
#include "controller_pages/PhotoVerificationDlg.h"
#include "controller_pages/uControllerDlg.h"
#include "controller_pages/uCtrKeyDlg.h"
#include "controller_pages/uEventLogParamDlg.h"
#include "controller_pages/uGenDbParamDlg.h"
#include "controller_pages/uMaxCvd19Dlg.h"
#include "controller_pages/uTimezoneDlg.h"
#include "facility_pages/uFacArDlg.h"
#include "facility_pages/uFacAreaDlg.h"
#include "facility_pages/uFacDepartmentDlg.h"
#include "facility_pages/uFacEmployeeDlg.h"
#include "facility_pages/uFacKeyDlg.h"
#include "facility_pages/uFacPostsDlg.h"
#include "facility_pages/uFacilitiesDlg.h"
#include "facility_pages/uFacilityPg.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTime.h"
#include "foundation/uKeyNum.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/connection_page/CtrGroupDlg.h"
#include "main_window/connection_page/uNewCvtDlg.h"
#include "main_window/converter_page/uConverterDlg.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainWnd.h"
#include "main_window/uPageHost.h"
#include "settings_dialogs/uAboutDlg.h"
#include "settings_dialogs/uAutoExitDlg.h"
#include "settings_dialogs/uCheckUpdatesDlg.h"
#include "settings_dialogs/uChooseCtrDlg.h"
#include "settings_dialogs/uCrashReportUi.h"
#include "settings_dialogs/uExtToolsDlg.h"
#include "settings_dialogs/uKeyFormatDlg.h"
#include "settings_dialogs/uKeyFormatsDlg.h"
#include "settings_dialogs/uKeyNumDlg.h"
#include "settings_dialogs/uProcessingDlg.h"
#include "settings_dialogs/uSettingsDlg.h"
#include "settings_dialogs/uNotificationsWnd.h"
#include "settings_dialogs/uSettingsPage.h"
#include "settings_dialogs/uToolbarDlg.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/gui/GuiWait.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/TextFit.h"
#include "task_pages/programs/ShownTask.h"
#include "task_pages/uInputEditVarDlg.h"
#include "task_pages/uInputMemoVarDlg.h"
#include "task_pages/uTaskDlg.h"
#include "task_pages/uTaskPages.h"
#include "ui_kit/ColumnsDlg.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uPopupMenuEx.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <functional>

namespace {

QString g_sShots;
int g_nMisfits = 0;
bool g_fAllShown = true;

// Checks a shown window's texts, keeps its picture and prints what does not fit.
void CheckShown(const QString& AName, QWidget& AWindow)
{
    // A page that needs more room than the last one grows its window through the X server: the texts
    // are measured once the window has the size its layout asks for.
    if (!WaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QSize min = AWindow.minimumSize();
            return AWindow.width() >= min.width() && AWindow.height() >= min.height();
        })) {
        std::printf("misfit %s: the window is %dx%d, its layout asks for %dx%d\n", qPrintable(AName),
                    AWindow.width(), AWindow.height(), AWindow.minimumWidth(), AWindow.minimumHeight());
        ++g_nMisfits;
    }
    Settle(60);
    for (const TTextMisfit& m : TTextFitCheck().Check(AWindow)) {
        std::printf("misfit %s: %s\n", qPrintable(AName), qPrintable(m.Line()));
        ++g_nMisfits;
    }
    AWindow.grab().save(g_sShots + QLatin1Char('/') + AName + QStringLiteral(".png"), "PNG");
    std::printf("checked %s\n", qPrintable(AName));
    std::fflush(stdout);
}

// Shows a window at its default size, checks it and hides it again.
void CheckWindow(const QString& AName, QWidget& AWindow)
{
    if (!ShowExposed(AWindow)) {
        std::printf("not shown %s\n", qPrintable(AName));
        g_fAllShown = false;
        return;
    }
    CheckShown(AName, AWindow);
    AWindow.hide();
}

// The sub-pages of a page with a page list, each selected in turn.
template <class TPage> void CheckSubPages(const QString& APrefix, TPage& APage, int ACount, QWidget& AWindow)
{
    for (int i = 0; i < ACount; ++i) {
        APage.SelectPage(i);
        ProcessQueued();
        CheckShown(APrefix + QLatin1Char('_') + QString::number(i), AWindow);
    }
}

TfmMain* g_pMain = nullptr;

IPageHost& Host()
{
    return g_pMain->PageHost();
}

QWidget* CurrentView()
{
    TDocTabData* pTab = g_pMain->DocTabs()->CurrTabData();
    return pTab != nullptr ? pTab->GetView() : nullptr;
}

TFacility* MakeFacility(TDbDoc& ADoc)
{
    TFacility* fac = ADoc.NewFacility(QStringLiteral("Head office"), QStringLiteral("Main building"), -1);
    TDepartment* sales = fac->NewDepartment(QStringLiteral("Sales"), QString(), false, nullptr, nullptr, -1);
    TAccessRight* staff = fac->NewAccessRight(QStringLiteral("Staff"), QString(), false, nullptr, -1);
    fac->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
    TPost* driver = fac->NewPost(QStringLiteral("Driver"));
    TEmployee* ann = fac->NewEmployee(QStringLiteral("Ann"), QStringLiteral("Ames"), QString(), EncodeDate(1985, 3, 14),
                                      driver, sales, staff, false, QStringLiteral("555-0100"), QString(), QString(),
                                      QStringLiteral("Day shift"));
    TKeyNum num;
    num.SetAsUInt64(0xA1B2C3ull);
    fac->NewKey(num, false, TKeyType::ktSimple, ann, nullptr, false, QStringLiteral("Front door"), 0, -1);
    return fac;
}

void CheckMainWindowPages(TDbDoc& ADoc, TCtrInfo* ACtr)
{
    TfmMain& w = *g_pMain;
    w.OpenConnectTab();
    ProcessQueued();
    CheckShown(QStringLiteral("connection_page"), w);
    // The controller table beside the device tree.
    w.ConnectPage()->SetCtrTableState(TCtrTableState::ctsNormal);
    ProcessQueued();
    CheckShown(QStringLiteral("connection_page_controllers"), w);

    // The controller tab, connected to the emulator's controller.
    w.ConnectPage()->DevWork().OpenCtr(ACtr, false, true, false);
    auto* pCtrPage = qobject_cast<TfmControllerPg*>(CurrentView());
    if (pCtrPage != nullptr) {
        pCtrPage->DoCtrConnect();
        WaitFor([&] { return pCtrPage->IsCtrConnected() && pCtrPage->Work().CmdCount() == 0; });
        CheckSubPages(QStringLiteral("controller_tab"), *pCtrPage, kCtrPageCount, w);
        // The events page once it has read the ring, with the count of the events not read yet.
        pCtrPage->SelectPage(int(TCtrPageN::cpEvents));
        auto* pEvents = qobject_cast<TfmCtrEventsPg*>(pCtrPage->Pages().Page(int(TCtrPageN::cpEvents)).m_pPage);
        if (pEvents != nullptr && pEvents->DoReadAllEvents())
            WaitFor([&] { return pEvents->List()->GetItemCount() > 0 && pCtrPage->Work().CmdCount() == 0; });
        // The count of the events not read yet follows the indexes the read brought.
        if (pEvents != nullptr)
            WaitFor([&] { return pEvents->actEventsReadNew->text().contains(QLatin1Char('(')); });
        CheckShown(QStringLiteral("controller_tab_events_read"), w);
    } else {
        std::printf("not shown controller_tab\n");
        g_fAllShown = false;
    }

    TFacility* fac = MakeFacility(ADoc);
    w.OpenFacility(fac);
    ProcessQueued();
    if (auto* pFacPage = qobject_cast<TfmFacilityPg*>(CurrentView()))
        CheckSubPages(QStringLiteral("facility_tab"), *pFacPage, kFacPageCount, w);

    w.OpenTasks();
    ProcessQueued();
    CheckShown(QStringLiteral("tasks_tab"), w);

    w.OpenConverterTab(ACtr->m_pPort->m_pCvtInfo, true);
    ProcessQueued();
    CheckShown(QStringLiteral("converter_tab"), w);
}

void CheckSettingsDialog()
{
    for (int i = 0; i < int(TSettingPageId::spAdvanced) + 1; ++i) {
        TfmSettingsDlg dlg(*g_pAppSettings, false, g_pMain);
        dlg.Data().SetActivePageId(TSettingPageId(i));
        CheckWindow(QStringLiteral("settings_%1").arg(i), dlg);
    }
}

void CheckDialogs(TDbDoc& ADoc, TCtrInfo* ACtr)
{
    TfmMain& w = *g_pMain;
    SetNextFormAnswer([](QDialog& ADlg) {
        CheckShown(QStringLiteral("toolbar_dialog"), ADlg);
        return int(QDialog::Rejected);
    });
    Host().ShowToolbarDlg(TMyToolbarId::mtbiMain);
    {
        // A card whose title is longer than its row, beside its time.
        TfmNotifications wnd(&w);
        wnd.AddMsg(TLogMsgType::lmWarning, QStringLiteral("Communication with the controller is restored (Gate, 3)"),
                   QStringLiteral("The controller answers again."));
        CheckWindow(QStringLiteral("notifications_window"), wnd);
    }
    {
        TfmAboutDlg dlg(&w);
        CheckWindow(QStringLiteral("about_dialog"), dlg);
    }
    {
        TfmAutoExitDlg dlg(30, &w);
        CheckWindow(QStringLiteral("auto_exit_dialog"), dlg);
    }
    {
        TfmCheckUpdatesDlg dlg(&w, [] { return false; });
        CheckWindow(QStringLiteral("check_updates_dialog"), dlg);
    }
    {
        TfmChooseCtrDlg dlg(&w);
        CheckWindow(QStringLiteral("choose_controller_dialog"), dlg);
    }
    {
        TfmExternalToolsDlg dlg(*g_pAppSettings, {}, &w);
        CheckWindow(QStringLiteral("external_tools_dialog"), dlg);
    }
    {
        TfmKeyNumDlg dlg(Host(), &w);
        CheckWindow(QStringLiteral("key_number_dialog"), dlg);
    }
    {
        TfmKeyFormatsDlg dlg(Host(), nullptr, &w);
        CheckWindow(QStringLiteral("key_formats_dialog"), dlg);
    }
    if (ADoc.m_oKeyFmts.Count() > 0) {
        TfmKeyFormatDlg dlg(Host(), nullptr, ADoc.m_oKeyFmts, 0, TKeyNum(uint64_t(0x0A1B2C3D4Eull)), &w);
        CheckWindow(QStringLiteral("key_format_dialog"), dlg);
    }
    {
        TfmColumnsDlg dlg(&w);
        CheckWindow(QStringLiteral("columns_dialog"), dlg);
    }
    {
        TfmNewCvtDlg dlg(&w, &Host());
        CheckWindow(QStringLiteral("new_converter_dialog"), dlg);
    }
    {
        TfmCtrGroupDlg dlg(&w, &Host());
        CheckWindow(QStringLiteral("controller_group_dialog"), dlg);
    }
    {
        TfmConverterDlg dlg(&w);
        CheckWindow(QStringLiteral("converter_dialog"), dlg);
    }
    {
        ADoc.ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisEditing);
        ACtr->SetState(TCtrIStateFlag::ctrisEditing, true);
        TfmControllerDlg dlg(&w);
        CheckWindow(QStringLiteral("controller_dialog"), dlg);
    }
    {
        TfmFacilitiesDlg dlg(Host(), &w);
        CheckWindow(QStringLiteral("facilities_dialog"), dlg);
    }
    if (TFacility* fac = !ADoc.m_oFacs.empty() ? ADoc.m_oFacs[0].get() : nullptr) {
        {
            TfmFacKeyDlg dlg(Host(), *fac, true, &w);
            CheckWindow(QStringLiteral("facility_key_dialog"), dlg);
        }
        {
            TfmFacEmployeeDlg dlg(Host(), *fac, true, &w);
            CheckWindow(QStringLiteral("employee_dialog"), dlg);
        }
        {
            TfmFacPostsDlg dlg(Host(), *fac, &w);
            CheckWindow(QStringLiteral("posts_dialog"), dlg);
        }
        {
            TfmFacAreaDlg dlg(Host(), *fac, true, &w);
            CheckWindow(QStringLiteral("area_dialog"), dlg);
        }
        {
            TfmFacDepartmentDlg dlg(Host(), *fac, true, &w);
            CheckWindow(QStringLiteral("department_dialog"), dlg);
        }
        {
            TfmFacAccessRightDlg dlg(Host(), *fac, true, &w);
            CheckWindow(QStringLiteral("access_right_dialog"), dlg);
        }
    }
    {
        // Each page of a task with an action of each kind and triggers of three kinds.
        AddShownTask(ADoc);
        TfmTaskDlg dlg(&w, &Host());
        if (ShowExposed(dlg)) {
            CheckShown(QStringLiteral("task_dialog"), dlg);
            const TTaskDlgData& d = dlg.Data();
            for (int i = 0; i < d.m_oActions.Count(); ++i) {
                dlg.SetCurrPage(d.RowOfAction(d.m_oActions[i]));
                CheckShown(QStringLiteral("task_dialog_action_%1").arg(i), dlg);
            }
            for (int i = 0; i < d.m_oTriggers.Count(); ++i) {
                dlg.SetCurrPage(d.RowOfTrigger(d.m_oTriggers[i]));
                CheckShown(QStringLiteral("task_dialog_trigger_%1").arg(i), dlg);
            }
            dlg.hide();
        }
    }
    {
        TfmInputEditVarDlg dlg(&w);
        CheckWindow(QStringLiteral("input_line_dialog"), dlg);
    }
    {
        TfmInputMemoVarDlg dlg(&w);
        CheckWindow(QStringLiteral("input_text_dialog"), dlg);
    }
    {
        TfmProcessingDlg dlg(&w);
        CheckWindow(QStringLiteral("processing_dialog"), dlg);
    }
    {
        TfmGenDbParamDlg dlg(200, &w);
        CheckWindow(QStringLiteral("generate_keys_dialog"), dlg);
    }
    {
        TfmTimezoneDlg dlg(&w);
        dlg.Data().m_pCtrI = ACtr;
        dlg.Data().m_nTzMask = 0x01;
        CheckWindow(QStringLiteral("time_zone_dialog"), dlg);
    }
    {
        TfmEventLogParamDlg dlg(ACtr, &w);
        CheckWindow(QStringLiteral("event_log_dialog"), dlg);
    }
    {
        TfmPhotoVerificationDlg dlg(&w);
        CheckWindow(QStringLiteral("photo_verification_dialog"), dlg);
    }
    {
        TfmPVPanelDlg dlg(&w);
        CheckWindow(QStringLiteral("photo_panel_dialog"), dlg);
    }
    if (auto* pCtrPage = g_pMain->FindCtrTab(ACtr) >= 0 ? qobject_cast<TfmControllerPg*>(
                                                              Host().TabData(g_pMain->FindCtrTab(ACtr))->GetView())
                                                        : nullptr) {
        {
            TfmCtrKeyDlg dlg(*pCtrPage, true, nullptr, &w);
            CheckWindow(QStringLiteral("controller_key_dialog"), dlg);
        }
        {
            TfmMaxCvd19Dlg dlg(ACtr, &pCtrPage->Work(), 0, &w);
            CheckWindow(QStringLiteral("occupancy_dialog"), dlg);
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 4 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    const QString sFolder = QString::fromLocal8Bit(argv[1]);
    g_sShots = QString::fromLocal8Bit(argv[2]);
    const QString sEndpoint = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(g_sShots);
    QDir().mkpath(sFolder + QStringLiteral("/bin"));
    InstallPopupListEx();
    InstallAppMsgBoxUi();
    InstallProcessingDlg();
    InstallControllerPages();
    InstallFacilityPages();
    InstallCtrControllerPg();
    InstallTaskPages();
    // Questions the program would ask (none is expected) are not shown: they would wait for a user.
    SetShowUnanswered(false);
    TApp::SetExeFileName(sFolder + QStringLiteral("/bin/Brelvapp"));
    if (!AppStartup({QStringLiteral("-n")}))
        return 3;
    {
        std::unique_ptr<QObject> pForm = TfmMain::Create();
        g_pMain = static_cast<TfmMain*>(pForm.get());
        if (!WaitFor([] { return g_pMain->PostInitDone() && g_pMain->windowHandle() != nullptr &&
                                 g_pMain->windowHandle()->isExposed(); }))
            return 4;
        TCtrInfo* pCtr = NewEmulatorCtrRecord(*g_pDbDoc, sEndpoint);
        CheckMainWindowPages(*g_pDbDoc, pCtr);
        CheckDialogs(*g_pDbDoc, pCtr);
        CheckSettingsDialog();
        std::printf("%d misfits\n", g_nMisfits);
        std::fflush(stdout);
        g_pMain = nullptr;
    }
    AppExitProc();
    return g_fAllShown ? 0 : 1;
}
