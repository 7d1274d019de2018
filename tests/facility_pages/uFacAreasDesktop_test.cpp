// The facility areas page and the area dialog on a real X server (Xvfb, started by the test), shown by
// a program of their own over a database it makes; the PNGs of the screen are kept in "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using FacAreasDesktop = ShowProgramDesktop;

TEST_F(FacAreasDesktop, ThePageAndTheDialogShowOnARealDisplay)
{
    const QString page = Shot(QStringLiteral("facility_areas_page_x11.png"));
    const QString dialog = Shot(QStringLiteral("facility_area_dialog_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_fac_areas_show"), {page, dialog});
    EXPECT_TRUE(out.contains(QStringLiteral("areas page: 5 rows"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("hall: 4"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: Area properties, base Ground floor"))) << out.toStdString();
    // The windows stand at (24, 24) on the bare screen.
    ExpectWindowShown(page, QPoint(400, 200));
    ExpectWindowShown(dialog, QPoint(150, 150));
}

} // namespace
