// Shows the time-zone dialog on the display the process runs on and saves a PNG of the screen with
// it: timezone_dlg_show FOLDER DIALOG.png. The database is made in FOLDER; the dialog edits an evening
// zone of a controller on the two-ring face. Prints the dialog's caption and what the clock shows;
// exits 1 when it could not be shown or the picture not be saved.

#include "app/uApp.h"
#include "controller_pages/uTimezoneDlg.h"
#include "controller_pages/uTzAnalogClock.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/gui/ShowOnScreen.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    TAppSettings settings(false);
    settings.m_fClockTwoCircles = true;
    g_pAppSettings = &settings;
    TApp theApp(true);
    g_pApp = &theApp;
    bool fOk = false;
    {
        TDbDoc doc;
        g_pDbDoc = &doc;
        doc.SetFileName(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Brelvapp_2.db"));
        doc.Open(true);
        TCtrInfo* pCtrI = NewEmulatorCtrRecord(doc, QStringLiteral("/dev/null"));
        pCtrI->SetTz(0, 3, true, 17, 30, 22, 59, 0x1F, true, false);
        pCtrI->SetTzDescription(0, 3, QStringLiteral("Evening cleaning\r\nthe service door only"));
        {
            TfmTimezoneDlg dlg;
            dlg.Data().m_pCtrI = pCtrI;
            dlg.Data().m_nTzMask = 0x08;
            dlg.move(24, 24);
            const bool fExposed = ShowExposed(dlg);
            Settle(500);
            std::printf("dialog: %s\nclock: %d minutes, %s\n", qPrintable(dlg.windowTitle()), dlg.m_oClock->Minutes(),
                        dlg.m_oClock->isVisible() ? "shown" : "hidden");
            fOk = fExposed && SaveScreen(QString::fromLocal8Bit(argv[2]));
        }
        doc.Close(false);
        g_pDbDoc = nullptr;
    }
    g_pApp = nullptr;
    g_pAppSettings = nullptr;
    return fOk ? 0 : 1;
}
