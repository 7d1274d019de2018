// Shows a controller tab on its power-control page on the display the process runs on and saves a PNG
// of the screen: ctr_electro_show FOLDER PAGE.png. The database is made in FOLDER; the controller (with
// the electro-control function, power management on, options edited and not written) is not connected.
// Prints the page's state line, its first cause line and whether the options are bold; exits 1 when the
// window could not be shown or the picture not be saved.

#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrElectroPg.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/ShowProgramDoc.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    bool fOk = true;
    {
        TShowProgramDoc show(QString::fromLocal8Bit(argv[1]));
        TCtrInfo* ctr = NewEmulatorCtrRecord(show.Doc(), QStringLiteral("/dev/null"));
        ctr->SetBankSizeAndFlags(ctr->m_nBankSize, {TCtrFlag::ctrfElectro});
        ctr->SetCurrPageN(uint8_t(TCtrPageN::cpElectro));
        ctr->SetEcParams(kEcEnable | kEcSchedule | kEcPwrOffForExit, 45, false);
        ctr->SetTz(0, kEcTzIdx, true, 7, 30, 20, 0, 0x1F, false, true);
        InstallControllerPages();
        {
            TfmControllerPg page;
            page.Init(TDocTabParam(ctr));
            page.OnTabOpen(false);
            page.resize(900, 560);
            page.setWindowTitle(ctr->GetDisplayName());
            auto* el = qobject_cast<TfmCtrElectroPg*>(page.Pages().Page(int(TCtrPageN::cpElectro)).m_pPage);
            fOk = el != nullptr && ShowAndShoot(page, QString::fromLocal8Bit(argv[2]));
            if (el != nullptr)
                std::printf("power page: \"%s\", \"%s\", options %s\n",
                            qPrintable(el->panElStatus->text()), qPrintable(el->lbElStatus2->item(0)->text()),
                            el->panElConfig->font().bold() ? "bold" : "regular");
            page.OnTabClose(false, false);
        }
    }
    return fOk ? 0 : 1;
}
