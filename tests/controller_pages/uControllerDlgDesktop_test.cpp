// The controller dialog (one controller, then two) on a real X server (Xvfb, started by the test), shown
// by a program of its own over a database it makes; the PNGs of the screen are kept in "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using ControllerDlgDesktop = ShowProgramDesktop;

TEST_F(ControllerDlgDesktop, TheDialogShowsOnARealDisplay)
{
    const QString one = Shot(QStringLiteral("controller_dialog_x11.png"));
    const QString two = Shot(QStringLiteral("controller_dialog_two_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_ctr_dlg_show"), {one, two});
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: Controller properties (Front door)"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: Controller properties (2 pcs.)"))) << out.toStdString();
    // The dialog stands at (24, 24) on the bare screen.
    ExpectWindowShown(one, QPoint(150, 150));
    ExpectWindowShown(two, QPoint(150, 150));
}

} // namespace
