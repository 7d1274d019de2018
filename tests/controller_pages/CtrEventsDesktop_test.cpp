// The events page of a controller tab on a real X server (Xvfb, started by the test), shown by a
// program of its own over a database it makes as "Read all" leaves it; the PNG of the screen is kept
// in "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using CtrEventsDesktop = ShowProgramDesktop;

TEST_F(CtrEventsDesktop, TheMarkedRowsShowOnARealDisplay)
{
    const QString page = Shot(QStringLiteral("controller_events_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_ctr_events_show"), {page});
    EXPECT_TRUE(out.contains(QStringLiteral("events: 1024 rows, write row 0, read row 24"))) << out.toStdString();
    // The window stands at (24, 24) on the bare screen.
    ExpectWindowShown(page, QPoint(400, 200));
}

} // namespace
