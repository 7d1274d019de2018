// The facility access-rights page and the access-right dialog on a real X server (Xvfb, started by the
// test), shown by a program of their own over a database it makes; the PNGs of the screen are kept in
// "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using FacArsDesktop = ShowProgramDesktop;

TEST_F(FacArsDesktop, ThePageAndTheDialogShowOnARealDisplay)
{
    const QString page = Shot(QStringLiteral("facility_access_rights_page_x11.png"));
    const QString dialog = Shot(QStringLiteral("facility_access_right_dialog_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_fac_ars_show"), {page, dialog});
    EXPECT_TRUE(out.contains(QStringLiteral("rights page: 5 rows"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: Access right properties, 30 grid rows"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("status: Controllers: 2/3; Ever: 2; On schedule: 1; Never: 1")))
        << out.toStdString();
    // The windows stand at (24, 24) on the bare screen.
    ExpectWindowShown(page, QPoint(400, 200));
    ExpectWindowShown(dialog, QPoint(150, 150));
}

} // namespace
