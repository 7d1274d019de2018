// The power-control page of a controller tab on a real X server (Xvfb, started by the test), shown by a
// program of its own over a database it makes; the PNG of the screen is kept in "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using CtrElectroDesktop = ShowProgramDesktop;

TEST_F(CtrElectroDesktop, ThePowerControlPageShowsOnARealDisplay)
{
    const QString page = Shot(QStringLiteral("controller_power_page_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_ctr_electro_show"), {page});
    // Not connected: no state, every cause unticked; the options not written are bold.
    EXPECT_TRUE(out.contains(QStringLiteral("power page: \"\", \"[ ] time zone\", options bold"))) << out.toStdString();
    ExpectWindowShown(page, QPoint(400, 200));
}

} // namespace
