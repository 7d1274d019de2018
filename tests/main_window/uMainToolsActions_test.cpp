// The main window's Tools and Help commands in the running window (offscreen, real database): the
// Tools menu's items and their enabling, "Create Backup" writing a backup of the open database, the
// converter search's "Rescan converters" and the status bar's "Abort all current commands" taking
// their places, "About..." opening the about dialog, the actions drawn with their icons, and a double
// click on an update message opening the check-for-updates dialog.

#include "MainWndTestUtil.h"

#include "app/uApp.h"
#include "app/uAppUpdateCheck.h"
#include "foundation/uAppSettings.h"
#include "main_window/uAppMsgsPanel.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainMenuBar.h"
#include "main_window/uMainMenus.h"
#include "main_window/uMainPageHost.h"
#include "main_window/uMainToolsActions.h"
#include "main_window/uPageListImages.h"
#include "settings_dialogs/uAboutDlg.h"
#include "settings_dialogs/uCheckUpdatesDlg.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace {

QMenu* TopMenu(TfmMain& AForm, const char* AName)
{
    return AForm.findChild<QMenu*>(QString::fromLatin1(AName));
}

bool MenuHolds(const QMenu* AMenu, const QAction* AAction)
{
    return AMenu != nullptr && AAction != nullptr && AMenu->actions().contains(const_cast<QAction*>(AAction));
}

TEST_F(MainWndFixture, ToolsAndHelpCommandsWork)
{
    StartAndOpen();
    TfmMain& form = *m_pForm;
    TMainToolsActions* tools = form.ToolsActions();
    ASSERT_NE(tools, nullptr);
    QMenu* pTools = TopMenu(form, "miTools");
    ASSERT_NE(pTools, nullptr);
    EXPECT_TRUE(MenuHolds(pTools, tools->KeyFormats()));
    EXPECT_EQ(tools->KeyFormats()->text(), "Key number formats...");
    EXPECT_TRUE(MenuHolds(pTools, tools->CreateBackup()));
    EXPECT_TRUE(MenuHolds(pTools, tools->BreakAllCmds()));
    EXPECT_TRUE(MenuHolds(pTools, form.Actions()->Action(TMyActionKind::maWebCam)));
    EXPECT_TRUE(MenuHolds(form.Menus()->CvtSearchMenu(), tools->CvtSearchRescan()));
    EXPECT_TRUE(MenuHolds(form.Menus()->StatusBarMenu(), tools->BreakAllCmds()));
    EXPECT_EQ(form.Actions()->Action(TMyActionKind::maWebCam)->text(), "Webcam...");

    // Enabling: no commands, no camera; the rescan follows the converter search.
    tools->Update();
    form.Actions()->UpdateAll();
    EXPECT_FALSE(tools->BreakAllCmds()->isEnabled());
    EXPECT_TRUE(tools->KeyFormats()->isEnabled());
    EXPECT_TRUE(tools->CreateBackup()->isEnabled());
    EXPECT_EQ(tools->CvtSearchRescan()->isEnabled(), g_pAppSettings->m_fCvtSearchOn);
    g_pAppSettings->m_fCvtSearchOn = !g_pAppSettings->m_fCvtSearchOn;
    tools->Update();
    EXPECT_EQ(tools->CvtSearchRescan()->isEnabled(), g_pAppSettings->m_fCvtSearchOn);
    EXPECT_EQ(form.Actions()->Action(TMyActionKind::maWebCam)->isEnabled(), g_pApp->m_fWebCamPresent);
    g_pApp->m_fWebCamPresent = true;
    form.Actions()->UpdateAll();
    EXPECT_TRUE(form.Actions()->Action(TMyActionKind::maWebCam)->isEnabled());
    g_pApp->m_fWebCamPresent = false;

    // "Create Backup" writes a copy of the open database into the backup folder.
    const QDir backups(g_pApp->GetFullBackupDirPath(true));
    const int before = int(backups.entryList(QDir::Files).size());
    tools->CreateBackup()->trigger();
    EXPECT_EQ(int(backups.entryList(QDir::Files).size()), before + 1);

    // "About..." opens the about dialog.
    bool aboutShown = false;
    WhenModalShown([&](QWidget* AWidget) {
        aboutShown = qobject_cast<TfmAboutDlg*>(AWidget) != nullptr;
        static_cast<QDialog*>(AWidget)->reject();
    });
    form.Actions()->Action(TMyActionKind::maHelpAbout)->trigger();
    EXPECT_TRUE(aboutShown);

    // The actions carry their icons, and the page lists their pictures.
    EXPECT_FALSE(form.Actions()->Action(TMyActionKind::maFileSave)->icon().isNull());
    EXPECT_EQ(form.PLImgs().Ctr().Count(), TPageListImages::kCtrPages);
    const int size = g_pAppSettings->m_fFacPLBigIcons ? 32 : 16;
    EXPECT_EQ(form.PLImgs().Fac().Width(), size);
    g_pAppSettings->m_fFacPLBigIcons = !g_pAppSettings->m_fFacPLBigIcons;
    form.UpdatePLImgs();
    EXPECT_EQ(form.PLImgs().Fac().Width(), 48 - size);
    // The tables' small images reach the pages through the window's page host.
    TMainPageHost host(form);
    ASSERT_NE(host.TableImages(), nullptr);
    EXPECT_EQ(host.TableImages()->Count(), 3);
}

TEST_F(MainWndFixture, DoubleClickOnAnUpdateMessageOpensTheCheckForUpdatesDialog)
{
    StartAndOpen();
    TfmMain& form = *m_pForm;
    g_pApp->ClearAppMsgs();
    g_pApp->AddAppMsg(TLogMsgType::lmInfo, kUpdateMsgSource, QStringLiteral("A new version is available"));
    g_pApp->AddAppMsg(TLogMsgType::lmInfo, QStringLiteral("Device search"), QStringLiteral("Found converter port"));
    form.OpenAppMsgsPanel(false);
    ASSERT_NE(form.AppMsgsPanel(), nullptr);
    TListView* list = form.AppMsgsPanel()->List();
    // The program may add messages of its own meanwhile: the rows are told apart by their sources.
    ASSERT_TRUE(WaitIdle([list] {
        return list->model() != nullptr && list->model()->rowCount() == int(g_pApp->m_oAppMsgs.size());
    }));
    int updateRow = -1;
    int otherRow = -1;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const int msg = form.AppMsgsPanel()->ViewData()->GetAppMsgIdx(row);
        (g_pApp->m_oAppMsgs[size_t(msg)].m_sSource == kUpdateMsgSource ? updateRow : otherRow) = row;
    }
    ASSERT_GE(updateRow, 0);
    ASSERT_GE(otherRow, 0);

    QStringList shown;
    WhenModalShown([&shown](QWidget* AWidget) {
        shown << (qobject_cast<TfmCheckUpdatesDlg*>(AWidget) != nullptr ? QStringLiteral("updates")
                                                                         : QStringLiteral("other"));
        static_cast<QDialog*>(AWidget)->reject();
    });
    Q_EMIT list->doubleClicked(list->model()->index(otherRow, 0));
    ProcessQueued();
    EXPECT_TRUE(shown.isEmpty());
    Q_EMIT list->doubleClicked(list->model()->index(updateRow, 0));
    EXPECT_EQ(shown, QStringList{QStringLiteral("updates")});
    // Positions outside the list do nothing.
    form.AppMsgDblClick(-1);
    form.AppMsgDblClick(int(g_pApp->m_oAppMsgs.size()));
}

} // namespace
