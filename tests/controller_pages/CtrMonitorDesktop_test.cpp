// The event monitor of a controller tab and its photo-verification window on a real X server (Xvfb,
// started by the test), shown by programs of their own over a database they make; the PNGs of the
// screen are kept in "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using CtrMonitorDesktop = ShowProgramDesktop;

} // namespace

TEST_F(CtrMonitorDesktop, TheMonitorShowsOnARealDisplay)
{
    const QString shot = Shot(QStringLiteral("controller_event_monitor_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_ctr_monitor_show"), {shot});
    EXPECT_TRUE(out.contains(QStringLiteral("monitor: 13 rows"))) << out.toStdString();
    // The window stands at (24, 24) on the bare screen.
    ExpectWindowShown(shot, QPoint(400, 200));
}

// The window snaps onto the screen's left edge: with no window manager on the bare Xvfb screen the
// program's own move stands, so the kit's snapping is what puts it there.
TEST_F(CtrMonitorDesktop, ThePhotoVerificationWindowShowsAPhotoAndSnapsToTheEdge)
{
    const QString shot = Shot(QStringLiteral("photo_verification_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_pv_show"), {shot});
    EXPECT_TRUE(out.contains(QStringLiteral("photo: shown"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("row: Employee: Stone Ann"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("frame after the move: 0,200"))) << out.toStdString();
    ExpectWindowShown(shot, QPoint(200, 150));
}
