// Shows a controller tab on its controller page (a web-model controller with a configuration block
// loaded from a file, the fire, security and anti-passback blocks) on the display the process runs on
// and saves a PNG of the screen: ctr_controller_show FOLDER PAGE.png. The database is made in FOLDER.
// Prints the page's status text and flags; exits 1 when the page could not be shown or the picture
// not be saved.

#include "app/uApp.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrControllerPg.h"
#include "controller_pages/uCtrCfgFile.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/gui/ShowOnScreen.h"
#include "ui_kit/uNextAnswer.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    const QString sDir = QString::fromLocal8Bit(argv[1]);
    TAppSettings settings(false);
    g_pAppSettings = &settings;
    TApp theApp(true);
    g_pApp = &theApp;
    bool fOk = true;
    {
        TDbDoc doc;
        g_pDbDoc = &doc;
        doc.SetFileName(sDir + QStringLiteral("/Brelvapp_2.db"));
        doc.Open(true);
        TCtrInfo* pCtrI = NewEmulatorCtrRecord(doc, QStringLiteral("/dev/ttyS9"), 16384, 0x28);
        pCtrI->SetBankSizeAndFlags(
            16384, TCtrFlags{TCtrFlag::ctrfConfig, TCtrFlag::ctrfExtAsk, TCtrFlag::ctrfAPB, TCtrFlag::ctrfModes});
        pCtrI->SetFireParams(3, 60, true);
        pCtrI->SetSecurityParams(1, 10, false);
        pCtrI->SetApbTime(true, 15, true);
        QByteArray aBlock(80, '\0');
        aBlock[1] = 0x01;
        aBlock[2] = 0x1A;
        aBlock[3] = 0x02;
        aBlock[0] = char(TCtrCfgParams::CalcCrc(reinterpret_cast<const uint8_t*>(aBlock.constData()), 80));
        WriteCtrCfgFile(sDir + QStringLiteral("/gate.q7w"), TCtrModel::ctrmQ7tWeb, 0x28, aBlock);
        InstallCtrControllerPg();
        {
            TfmControllerPg page;
            page.Init(TDocTabParam(pCtrI));
            page.OnTabOpen(false);
            page.SelectPage(int(TCtrPageN::cpController));
            page.resize(1000, 640);
            page.setWindowTitle(pCtrI->GetDisplayName());
            auto* pCfg = qobject_cast<TfmCtrControllerPg*>(page.Pages().Page(int(TCtrPageN::cpController)).m_pPage);
            if (pCfg != nullptr) {
                SetNextFileName(sDir + QStringLiteral("/gate.q7w"));
                pCfg->DoCfgLoadFromFile();
            }
            fOk = pCfg != nullptr && ShowAndShoot(page, QString::fromLocal8Bit(argv[2]));
            if (pCfg != nullptr) {
                std::printf("status: %s\n", qPrintable(pCfg->labCfgStatus->text()));
                std::printf("flags: %d\n", pCfg->lbCfgFlags->count());
            }
            page.OnTabClose(false, false);
        }
        doc.Close(false);
        g_pDbDoc = nullptr;
    }
    g_pApp = nullptr;
    g_pAppSettings = nullptr;
    return fOk ? 0 : 1;
}
