// The facility departments page and the department dialog on a real X server (Xvfb, started by the
// test), shown by a program of their own over a database it makes; the PNGs of the screen are kept in
// "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using FacDepsDesktop = ShowProgramDesktop;

TEST_F(FacDepsDesktop, ThePageAndTheDialogShowOnARealDisplay)
{
    const QString page = Shot(QStringLiteral("facility_departments_page_x11.png"));
    const QString dialog = Shot(QStringLiteral("facility_department_dialog_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_fac_deps_show"), {page, dialog});
    EXPECT_TRUE(out.contains(QStringLiteral("departments page: 5 rows"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("finance: 2, Staff"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: Department properties (2 pcs.), base Administration, right <None>")))
        << out.toStdString();
    // The windows stand at (24, 24) on the bare screen.
    ExpectWindowShown(page, QPoint(400, 200));
    ExpectWindowShown(dialog, QPoint(150, 150));
}

} // namespace
