// Shows "Generate keys" on the display the process runs on and saves a PNG of the screen with it:
// gen_keys_dlg_show DIALOG.png. The dialog is made for a controller of 200 keys. Prints the dialog's
// caption, the preset count and the facility code; exits 1 when it could not be shown or the picture
// not be saved.

#include "controller_pages/uGenDbParamDlg.h"
#include "support/gui/ShowOnScreen.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QApplication>
#include <QSpinBox>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    TfmGenDbParamDlg dlg(200);
    dlg.move(24, 24);
    const bool fExposed = ShowExposed(dlg);
    Settle(500);
    std::printf("dialog: %s\ncount: %d\nfacility: %s\n", qPrintable(dlg.windowTitle()), dlg.edtCount->value(),
                qPrintable(dlg.edtFacility->text()));
    return fExposed && SaveScreen(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
