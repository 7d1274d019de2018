// Shows a controller tab at its event-log page on the display the process runs on and saves PNGs of
// the screen: ctr_evlog_show FOLDER LOG.png DIALOG.png. The database and the documents folder are made
// in FOLDER; the controller logs 40 events of a ring while the page shows its current log, then the
// page's drop-down is opened over the title and the "Event log parameters" dialog is shown over the
// tab. Prints the rows of the page; exits 1 when a window could not be shown or a picture not saved.

#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrEventLogPg.h"
#include "controller_pages/uEventLogParamDlg.h"
#include "model/uDbTypesCtrInfo.h"
#include "support/EmuCtrRecord.h"
#include "support/KeyEventRing.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/ShowProgramDoc.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 4 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    TShowProgramDoc doc(QString::fromLocal8Bit(argv[1]));
    g_pAppSettings->m_sDocDir = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/docs");
    QDir().mkpath(g_pAppSettings->m_sDocDir);
    g_pApp->UpdateDirPaths();
    TCtrInfo* pCtrI = NewEmulatorCtrRecord(doc.Doc(), QStringLiteral("/dev/null"), 8192);
    pCtrI->EnableEventLog(true);
    pCtrI->SetEvLogShow(true, 0);
    InstallControllerPages();
    TfmControllerPg page;
    page.Init(TDocTabParam(pCtrI));
    page.OnTabOpen(false);
    page.SelectPage(int(TCtrPageN::cpEventLog));
    auto* pLog = qobject_cast<TfmCtrEventLogPg*>(page.Pages().Page(int(TCtrPageN::cpEventLog)).m_pPage);
    pCtrI->UpdateEvLogParams();
    pCtrI->AddEvLogs(KeyEventRing(1024, 1024, [](int) { return Now(); }), 0, 40);
    page.resize(960, 440);
    page.setWindowTitle(pCtrI->GetDisplayName());
    page.move(24, 24);
    const bool fExposed = ShowExposed(page);
    if (pLog != nullptr)
        pLog->TitleClicked();
    Settle(500);
    bool fOk = pLog != nullptr && fExposed && SaveScreen(QString::fromLocal8Bit(argv[2]));
    if (pLog != nullptr)
        std::printf("log: %d rows, drop-down %d items\n", pLog->List()->GetItemCount(), pLog->cbLogShow->count());
    {
        TfmEventLogParamDlg dlg(pCtrI, &page);
        fOk = ShowAndShoot(dlg, QString::fromLocal8Bit(argv[3])) && fOk;
        dlg.close();
    }
    page.OnTabClose(false, false);
    return fOk ? 0 : 1;
}
