// The facility employees page, the employee dialog and the posts dialog on a real X server (Xvfb,
// started by the test), shown by a program of their own over a database it makes; the PNGs of the
// screen are kept in "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using FacEmpsDesktop = ShowProgramDesktop;

TEST_F(FacEmpsDesktop, ThePageAndBothDialogsShowOnARealDisplay)
{
    const QString page = Shot(QStringLiteral("facility_employees_page_x11.png"));
    const QString employee = Shot(QStringLiteral("facility_employee_dialog_x11.png"));
    const QString posts = Shot(QStringLiteral("facility_posts_dialog_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_fac_emps_show"), {page, employee, posts});
    EXPECT_TRUE(out.contains(QStringLiteral("employees page: 4 rows"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("employee dialog: Employee properties, 2 keys"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("posts dialog: List of positions, 3 rows"))) << out.toStdString();
    // The windows stand at (24, 24) on the bare screen.
    ExpectWindowShown(page, QPoint(400, 200));
    ExpectWindowShown(employee, QPoint(150, 150));
    ExpectWindowShown(posts, QPoint(150, 150));
}

} // namespace
