// The controller page on a real X server (Xvfb, started by the test), shown by a program of its own over
// a database it makes; the PNG of the screen is kept in "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using CtrControllerDesktop = ShowProgramDesktop;

TEST_F(CtrControllerDesktop, ThePageShowsOnARealDisplay)
{
    const QString shot = Shot(QStringLiteral("controller_page_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_ctr_controller_show"), {shot});
    EXPECT_TRUE(out.contains(QStringLiteral("status: The data is successfully loaded."))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("flags: 6"))) << out.toStdString();
    // The tab stands at (24, 24) on the bare screen.
    ExpectWindowShown(shot, QPoint(400, 300));
}

} // namespace
