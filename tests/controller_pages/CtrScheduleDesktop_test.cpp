// The schedule page of a controller tab on a real X server (Xvfb, started by the test), shown by a
// program of its own over a database it makes; the PNG of the screen is kept in "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using CtrScheduleDesktop = ShowProgramDesktop;

TEST_F(CtrScheduleDesktop, TheSchedulePageShowsOnARealDisplay)
{
    const QString page = Shot(QStringLiteral("controller_schedule_page_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_ctr_schedule_show"), {page});
    // Both doors and the mode zones; zone 3 of each door and the first mode zone not written yet.
    EXPECT_TRUE(out.contains(QStringLiteral("schedule page: 3 lists, 16 rows, 3 bold"))) << out.toStdString();
    ExpectWindowShown(page, QPoint(400, 200));
}

} // namespace
