// Every page and dialog of the program on a real X server (Xvfb, started by the test) with its default
// fonts, at its default size, each text of a label, button, check box, header, tab, spin box and
// window title measured against the room it has: none may be cut. The controller tab works on the
// device emulator's controller, connected. A program of its own shows the windows; a PNG of each is
// kept in "screenshots/text_fit/".

#include "support/EmuProcess.h"
#include "support/gui/ShowProgramDesktop.h"

#include <QRegularExpression>

class TextFitDesktop : public ShowProgramDesktop
{
};

TEST_F(TextFitDesktop, EveryTextOfEveryPageAndDialogFitsItsRoom)
{
    TEmuProcess emu;
    // A controller with the power-control function (firmware 3.3), modes, two zones per door, two key banks
    // and twelve events not read yet.
    ASSERT_TRUE(emu.Start(QStringLiteral("portan"),
                          {QStringLiteral("--fw-version"), QStringLiteral("771"), QStringLiteral("--features"),
                           QStringLiteral("0x2C"), QStringLiteral("--two-banks"), QStringLiteral("--events"), QStringLiteral("12")}))
        << emu.Error().toStdString();
    const QString out =
        RunShowProgram(QStringLiteral("brelv_text_fit_show"), {ShotsDir() + QStringLiteral("/text_fit"), emu.Endpoint()});
    const QStringList checked = out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^checked ")));
    // The main window's five kinds of tab with every sub-page, and every dialog.
    EXPECT_GE(checked.size(), 70) << out.toStdString();
    const QStringList misfits = out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^misfit ")));
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join(QLatin1Char('\n')).toStdString();
}
