// The keys page of a controller tab on a real X server (Xvfb, started by the test), shown by a program
// of its own over a database it makes; the PNG of the screen is kept in "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using CtrKeysDesktop = ShowProgramDesktop;

TEST_F(CtrKeysDesktop, TheKeysPageShowsOnARealDisplay)
{
    const QString page = Shot(QStringLiteral("controller_keys_page_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_ctr_keys_show"), {page});
    // Twelve keys in entry/exit mode, the four not written drawn bold, three bank tabs.
    EXPECT_TRUE(out.contains(QStringLiteral("keys page: 12 rows, 4 bold, 3 tabs"))) << out.toStdString();
    // The window stands at (24, 24) on the bare screen.
    ExpectWindowShown(page, QPoint(400, 200));
}

} // namespace
