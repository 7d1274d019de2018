// The event-log page and the event-log settings dialog of a controller tab on a real X server (Xvfb,
// started by the test), shown by a program of its own over a database and a log it makes; the PNGs of
// the screen are kept in "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using CtrEventLogDesktop = ShowProgramDesktop;

TEST_F(CtrEventLogDesktop, ThePageAndTheDialogShowOnARealDisplay)
{
    const QString page = Shot(QStringLiteral("controller_event_log_x11.png"));
    const QString dialog = Shot(QStringLiteral("controller_event_log_settings_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_ctr_evlog_show"), {page, dialog});
    EXPECT_TRUE(out.contains(QStringLiteral("log: 40 rows, drop-down 2 items"))) << out.toStdString();
    // The windows stand at (24, 24) on the bare screen.
    ExpectWindowShown(page, QPoint(400, 200));
    ExpectWindowShown(dialog, QPoint(60, 60));
}

} // namespace
