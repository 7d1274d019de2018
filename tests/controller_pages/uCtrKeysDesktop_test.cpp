// The keys page of a controller tab (also with its export drop-down open) and its key dialog (a new
// key, three keys at once) on a real X server (Xvfb, started by the test), shown by a program of its own over a database it makes; the PNGs
// of the screen are kept in "screenshots/".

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

TEST_F(CtrKeysDesktop, TheExportDropDownShowsTheLastTargetAsItsDefault)
{
    const QString page = Shot(QStringLiteral("controller_keys_page_x11_export_menu_behind.png"));
    const QString menu = Shot(QStringLiteral("controller_keys_export_menu_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_ctr_keys_show"), {page, menu});
    EXPECT_TRUE(out.contains(QStringLiteral("export menu: 8 items, default \"Export to BaseQ7T database...\"")))
        << out.toStdString();
    ExpectWindowShown(menu, QPoint(100, 75));
}

TEST_F(CtrKeysDesktop, TheKeyDialogShowsForANewKeyAndForThreeKeys)
{
    const QString page = Shot(QStringLiteral("controller_keys_page_x11_behind_dialogs.png"));
    const QString create = Shot(QStringLiteral("controller_key_dialog_new_x11.png"));
    const QString change = Shot(QStringLiteral("controller_key_dialog_three_keys_x11.png"));
    const QString out = RunShowProgram(QStringLiteral("brelv_ctr_keys_show"), {page, create, change});
    EXPECT_TRUE(out.contains(QStringLiteral("new key dialog: Key properties, cell 20"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("change dialog: Key properties (3 pcs.)"))) << out.toStdString();
    ExpectWindowShown(create, QPoint(300, 300));
    ExpectWindowShown(change, QPoint(300, 300));
}

} // namespace
