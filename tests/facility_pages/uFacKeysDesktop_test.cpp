// The facility keys page (also with its import drop-down open) and the key dialog on a real X server
// (Xvfb, started by the test), shown by a program of their own over a database it makes; the PNGs of
// the screen are kept in "screenshots/".

#include "support/gui/ShowProgramDesktop.h"

namespace {

using FacKeysDesktop = ShowProgramDesktop;

TEST_F(FacKeysDesktop, ThePageAndTheDialogShowOnARealDisplay)
{
    const QString page = Shot(QStringLiteral("facility_keys_page_x11.png"));
    const QString dialog = Shot(QStringLiteral("facility_key_dialog_x11.png"));
    const QString menu = Shot(QStringLiteral("facility_keys_import_menu_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_fac_keys_show"), {page, dialog, menu});
    EXPECT_TRUE(out.contains(QStringLiteral("keys page: 12 rows"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: Key properties"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("import menu: 4 items, default \"Import from CSV...\"")))
        << out.toStdString();
    // The windows stand at (24, 24) on the bare screen.
    ExpectWindowShown(page, QPoint(400, 200));
    ExpectWindowShown(dialog, QPoint(150, 150));
    ExpectWindowShown(menu, QPoint(100, 75));
}

} // namespace
