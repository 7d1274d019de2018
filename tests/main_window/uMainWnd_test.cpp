// The main window in process, offscreen, in temporary XDG folders: start-up on a real database, the
// database-open dialog, closing with and without saving, the hand-over from the real executable,
// popups, the program-messages panel and the menu bar. Each test keeps a PNG of the window in
// "screenshots/" of the folder it runs in.

#include "MainWndTestUtil.h"
#include "app/uAppUpdater.h"
#include "app/uLocaleIds.h"
#include "foundation/uKeyFormat.h"
#include "main_window/uAppMsgsPanel.h"
#include "main_window/uDbOpenErrorDlg.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainMenuBar.h"
#include "main_window/uMainMenus.h"
#include "main_window/uMainStatusBar.h"
#include "main_window/uMainToolBars.h"
#include "main_window/uMainWnd.h"
#include "main_window/uPopupMsg.h"
#include "settings_dialogs/uAboutDlg.h"
#include "settings_dialogs/uAutoExitDlg.h"
#include "settings_dialogs/uNotificationsWnd.h"
#include "settings_dialogs/uProcessingDlg.h"
#include "settings_dialogs/uToolbarDlg.h"
#include "support/gui/GuiWait.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uPathDialog.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uSmartTabs.h"

#include "app/uAppStartup.h"
#include "foundation/uAppSettings.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uNextAnswer.h"

#include <QWindow>
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// The path is built from this test's own executable, so the folder the test is run from does not
// matter. section('/', 0, -3) drops the last two parts of the path, the file name and its folder:
// /build/tests/wnd_test gives /build, and the program is looked for at /build/src/Brelvapp.
QString BuiltProgram()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -3) +
           QStringLiteral("/src/Brelvapp");
}

// Records one entry per settings notification, so a test can check both how often observers were
// told and which settings changed. It is registered by its address, so a test removes it from the
// settings before the object goes out of scope.
struct TSettingsObserver
{
    std::vector<TAppSettings::TAppSetUFlags> aCalls;
    // The notifier argument is ignored. The flags are read from the settings object while the
    // notification is running and copied, because a later change would bring other flags.
    void OnChange(TSimpleNotifier*) { aCalls.push_back(g_pAppSettings->U().m_nFlags); }
};

} // namespace

// Follows one whole run: the database file appears, the status text settles, closing writes the
// settings, and destroying the form clears the global window pointer and leaves no open document.
TEST_F(MainWndFixture, FirstStartCreatesTheDatabaseShowsReadyAndClosingSaves)
{
    StartAndOpen();
    EXPECT_TRUE(g_pDbDoc->Opened());
    EXPECT_TRUE(QFileInfo(DbFile()).isFile());
    // The text is polled rather than read once, because a program message holds the status bar for
    // 3 to 5 seconds, depending on its type, before "Ready" can return.
    ASSERT_TRUE(WaitIdle([this] { return m_pForm->StatusBar()->Text() == QStringLiteral("Ready"); }));
    // The caption names the current tab: the connection page, opened first.
    EXPECT_EQ(m_pForm->windowTitle(), QStringLiteral("Brelvane - Connection"));
    EXPECT_EQ(g_pAppMainWnd, m_pForm.get());
    KeepScreenshot(m_pForm.get(), QStringLiteral("main_window_ready"));

    // Gives the close something to save. Without a changed setting, the checks of the saved file
    // below would prove nothing.
    g_pAppSettings->SetSnapToEdges(true);
    ASSERT_TRUE(m_pForm->close());
    EXPECT_FALSE(g_pAppSettings->Modified());
    // A second settings object loads the file from disk, so the check shows that the value was
    // written and is not merely still in memory.
    TAppSettings saved(false);
    saved.SetFileName(SettingsFile());
    saved.Load();
    EXPECT_TRUE(saved.m_fSnapToEdges);
    // Destruction stops the services and closes the document.
    m_pForm.reset();
    // Both outcomes count as closed: no document object at all, or an object that is no longer
    // open. The null test has to come first.
    EXPECT_FALSE(g_pDbDoc != nullptr && g_pDbDoc->Opened());
    EXPECT_EQ(g_pAppMainWnd, nullptr);
}

// The setting is changed first, so there is something that an ordinary close would write. The
// settings file must not exist at all afterwards, which also means that nothing earlier in the run
// wrote it.
TEST_F(MainWndFixture, ExitWithoutSavingSavesNothing)
{
    StartAndOpen();
    g_pAppSettings->SetSnapToEdges(true);
    m_pForm->findChild<QAction*>(QStringLiteral("actExitWithoutSaving"))->trigger();
    EXPECT_FALSE(m_pForm->isVisible());
    EXPECT_FALSE(QFile::exists(SettingsFile()));
}

// Choosing a new database must move the unreadable file aside under the suffix ".old" and not
// overwrite it. The bytes are compared in full at the end.
TEST_F(MainWndFixture, ABrokenDatabaseOffersTheDialogAndANewDatabaseKeepsTheOldFile)
{
    ASSERT_TRUE(QDir().mkpath(DocDir()));
    const QByteArray aGarbage("this is not an SQLite database, but the user's data may be in it");
    {
        QFile file(DbFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(aGarbage);
    }
    QString sTitle;
    // Starts as true, the opposite of the expected result, so the check below also fails if the
    // dialog never appears and the handler never runs.
    bool fLatestBackupEnabled = true;
    // The handler is set up before the start because the dialog is modal: it waits in its own
    // event loop for an answer, and the test's own code cannot go on to click anything until it
    // has closed.
    WhenModalShown([&](QWidget* AModal) {
        auto* pDlg = qobject_cast<TfmDbOpenErrorDlg*>(AModal);
        // A failed ASSERT inside a lambda leaves only the lambda, not the test. That is why the
        // results are carried out in captured variables and checked after the start.
        ASSERT_NE(pDlg, nullptr);
        KeepScreenshot(pDlg, QStringLiteral("db_open_error_dialog"));
        sTitle = pDlg->windowTitle();
        fLatestBackupEnabled = pDlg->ActionButton(TDbOpenErrorDlgLogic::daLatestBackup)->isEnabled();
        pDlg->ActionButton(TDbOpenErrorDlgLogic::daNewDb)->setChecked(true);
        pDlg->OkButton()->click();
    });
    StartAndOpen();
    EXPECT_EQ(sTitle, QStringLiteral("Database opening error"));
    EXPECT_FALSE(fLatestBackupEnabled) << "no backup yet";
    EXPECT_TRUE(g_pDbDoc->Opened());
    QFile old(DbFile() + QStringLiteral(".old"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), aGarbage);
}

// Leaving through the dialog must not touch the database file: its bytes stay the same and no
// ".old" copy appears, unlike the choice of a new database. Changed settings are still saved on
// this way out.
TEST_F(MainWndFixture, ExitInTheDatabaseDialogClosesTheWindowAndLosesNothing)
{
    ASSERT_TRUE(QDir().mkpath(DocDir()));
    const QByteArray aGarbage("not a database");
    {
        QFile file(DbFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(aGarbage);
    }
    QString sError;
    WhenModalShown([&](QWidget* AModal) {
        auto* pDlg = qobject_cast<TfmDbOpenErrorDlg*>(AModal);
        ASSERT_NE(pDlg, nullptr);
        // "Try opening again" fails again: the error shows and the dialog stays.
        pDlg->OkButton()->click();
        EXPECT_TRUE(pDlg->isVisible());
        sError = pDlg->ErrorLabel()->text();
        pDlg->ExitButton()->click();
    });
    // Start is used and not StartAndOpen, since the database does not open in this run and there
    // is no opened document to wait for.
    Start();
    // Changed before the wait below, so that the exit has a modified setting to write. The check
    // for the settings file depends on it.
    g_pAppSettings->SetSnapToEdges(true);
    ASSERT_TRUE(WaitFor([this] { return !m_pForm->isVisible(); }));
    // The window closed before its second stage of start-up was completed, so shutting down has to
    // work from this half-started state too.
    EXPECT_FALSE(m_pForm->PostInitDone());
    EXPECT_FALSE(sError.isEmpty());
    // A bare "Error." would mean that the label was filled without a reason. The user must see why
    // the second try failed as well.
    EXPECT_NE(sError, QStringLiteral("Error."));
    EXPECT_TRUE(QFile::exists(SettingsFile())) << "modified settings are saved";
    QFile db(DbFile());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), aGarbage);
    EXPECT_FALSE(QFile::exists(DbFile() + QStringLiteral(".old")));
}

// Starts the real executable beside the running window and follows its command line across. The
// second process must end normally, and the reader it was given must arrive in this process's
// settings in a single notification.
TEST_F(MainWndFixture, ASecondStartHandsItsReaderOverAndEnds)
{
    StartAndOpen();
    TSettingsObserver obs;
    g_pAppSettings->AddNotifyHandler<&TSettingsObserver::OnChange>(&obs);
    QProcess second;
    // The child inherits the normal environment but gets the fixture's config, data and runtime
    // folders, so both processes work on the same files and can find each other. Offscreen mode
    // lets it run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path("data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    ASSERT_TRUE(QFileInfo(BuiltProgram()).isExecutable()) << BuiltProgram().toStdString();
    second.start(BuiltProgram(), {QStringLiteral("-rd=/dev/ttyUSB7")});
    // The process is polled through WaitFor and not with the blocking waitForFinished, because
    // this process must keep handling events to take the hand-over while the other one is running.
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // This count is the real proof of the hand-over. A program that could not be started would
    // also be in the NotRunning state, with exit code 0.
    ASSERT_EQ(obs.aCalls.size(), 1u) << "observers are told once";
    EXPECT_TRUE(obs.aCalls[0].Contains(TAppSetUFlag::asufDeskReader));
    EXPECT_EQ(g_pAppSettings->m_sDeskReader, QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(g_pAppCmdLineInfo, nullptr) << "the parsed command line is freed";
    // The observer is a local object, while the settings live on after the test body, so it has to
    // be taken off the list here.
    g_pAppSettings->RemoveNotifyHandler(&obs);
}

// Tells "same file" from "another file" by where a path leads and not by how it is spelt.
// Reloading the same file would throw away values changed in memory since the last save.
TEST_F(MainWndFixture, HandOverReloadsOnlyAnotherSettingsFile)
{
    StartAndOpen();
    // Writes the settings with a popup limit of 5. The copy made next therefore holds 5 too.
    g_pAppSettings->Save();
    ASSERT_TRUE(QFile::copy(SettingsFile(), Path("other.json")));
    // Only the value in memory becomes 9, while both files hold 5. So 9 after a hand-over means
    // that nothing was loaded, and 5 means that a file was.
    g_pAppSettings->m_nPopupMax = 9;
    // The same file by another path: not reloaded.
    const QString sOtherSpelling = Path("config/../config/Tamberlyn/Brelvapp/Brelvapp.json");
    EXPECT_TRUE(m_pForm->CopyData_OnCommandLine(QStringLiteral("-i=\"%1\"").arg(sOtherSpelling)));
    EXPECT_EQ(g_pAppSettings->m_nPopupMax, 9);
    // The name in use also keeps its first spelling; the path with ".." does not replace it.
    EXPECT_EQ(g_pAppSettings->FileName(), SettingsFile());
    // Another file: loaded.
    EXPECT_TRUE(m_pForm->CopyData_OnCommandLine(QStringLiteral("-i=\"%1\"").arg(Path("other.json"))));
    EXPECT_EQ(g_pAppSettings->m_nPopupMax, 5);
    EXPECT_EQ(g_pAppSettings->FileName(), Path("other.json"));
}

// With the limit of 5 reached, a new popup replaces the oldest one in place: the count stays 5 and
// the newcomer stands at index 0, at the same screen position, while the others do not move up.
TEST_F(MainWndFixture, TheSixthPopupClosesTheOldestAndTakesItsSlot)
{
    StartAndOpen();
    ASSERT_EQ(g_pAppSettings->m_nPopupMax, 5);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_pForm->ShowPopupMsg(int(TLogMsgType::lmInfo), QStringLiteral("Task %1").arg(i),
                                          QStringLiteral("Door 1 opened")));
    EXPECT_EQ(m_pForm->PopupMsgCount(), 5);
    const QPoint ptFirst = m_pForm->PopupMsgs()[0]->pos();
    // Slots go upwards from the corner, one popup height plus a gap of 2 pixels apart. A height of
    // 80, for example, puts the second popup 82 pixels above the first.
    EXPECT_EQ(m_pForm->PopupMsgs()[1]->pos(), ptFirst - QPoint(0, g_pAppSettings->m_nPopupHeight + 2));
    KeepScreenshot(m_pForm->PopupMsgs()[0], QStringLiteral("popup_message"));
    EXPECT_FALSE(m_pForm->PopupMsgs()[0]->isActiveWindow()) << "a popup never takes the focus";

    ASSERT_TRUE(m_pForm->ShowPopupMsg(int(TLogMsgType::lmError), QStringLiteral("Task 5"), QStringLiteral("Alarm")));
    EXPECT_EQ(m_pForm->PopupMsgCount(), 5);
    // Index 0 now holds the newest message, so the list is ordered by slot and not by age.
    EXPECT_EQ(m_pForm->PopupMsgs()[0]->FTitle, QStringLiteral("Task 5"));
    EXPECT_EQ(m_pForm->PopupMsgs()[0]->pos(), ptFirst);

    // A popup the user closes is dropped by the main window.
    m_pForm->PopupMsgs()[2]->close();
    // The closed popup leaves the list some time after close() returns, so the count is waited
    // for.
    ASSERT_TRUE(WaitFor([this] { return m_pForm->PopupMsgCount() == 4; }));

    // A limit of 0 switches popups off altogether, and the false result tells the caller that
    // nothing was shown.
    g_pAppSettings->m_nPopupMax = 0;
    EXPECT_FALSE(m_pForm->ShowPopupMsg(int(TLogMsgType::lmInfo), QStringLiteral("T"), QStringLiteral("M")));
}

// Program messages are stored oldest first by the calls below but listed newest first, so a new
// message takes row 0 and pushes the others down. The rows' cells, icons and copied text are
// checked against that order.
TEST_F(MainWndFixture, MessagesPanelShowsTheNewestFirstAndCopiesRows)
{
    StartAndOpen();
    // Start-up adds messages of its own. They are cleared so that the row counts of 3 and 4 are
    // exact.
    g_pApp->ClearAppMsgs();
    for (const char* p : {"first", "second", "third"})
        g_pApp->AddAppMsg(TLogMsgType::lmWarning, QStringLiteral("Device Search"), QString::fromLatin1(p));
    g_pAppSettings->SetAmPanelCollapsed(false);
    ASSERT_TRUE(WaitFor([this] { return !m_pForm->IsAppMsgsPanelCollapsed(); }));
    TfmAppMsgsPanel* pPanel = m_pForm->AppMsgsPanel();
    TListView* pList = pPanel->List();
    ASSERT_TRUE(WaitFor([&] { return pList->GetItemCount() == 3; }));
    EXPECT_EQ(pList->FetchRow(0).SubItems.last(), QStringLiteral("third"));
    g_pApp->AddAppMsg(TLogMsgType::lmError, QStringLiteral("Main"), QStringLiteral("fourth"));
    ASSERT_TRUE(WaitFor([&] { return pList->GetItemCount() == 4; }));
    EXPECT_EQ(pList->FetchRow(0).SubItems.last(), QStringLiteral("fourth"));
    // The icon index follows the message type: 0 for the error just added, 1 for the warnings
    // below it.
    EXPECT_EQ(pList->FetchRow(0).ImageIndex, 0);
    EXPECT_EQ(pList->FetchRow(1).ImageIndex, 1);
    // Each column shows its own cell, whatever the columns' order.
    const auto rNewest = pList->FetchRow(0);
    const QStringList aCells = QStringList{rNewest.Caption} + rNewest.SubItems;
    // A row keeps its first cell in Caption and the rest in SubItems. Joined, they must give
    // exactly one cell per column, which makes the indexing in the loop below valid.
    ASSERT_EQ(aCells.size(), int(pList->GetColumns().size()));
    for (size_t i = 0; i < pList->GetColumns().size(); ++i) {
        // The tag says what a column holds wherever it stands, so the loop does not depend on the
        // column order in the settings.
        const int nTag = pList->GetColumns()[i].m_nTag;
        // The time differs from run to run, so it is only checked for being present, while the
        // source and the text are compared exactly.
        if (nTag == TAMPViewData::ampcTime)
            EXPECT_FALSE(aCells[int(i)].isEmpty()) << "the time";
        else
            EXPECT_EQ(aCells[int(i)], nTag == TAMPViewData::ampcSource ? QStringLiteral("Main") : QStringLiteral("fourth"));
    }
    KeepScreenshot(m_pForm.get(), QStringLiteral("main_window_messages"));

    // Rows 1, 2 and 3 hold "third", "second" and "first". Row 0, "fourth", is left out, so the
    // first copied line must end with "third".
    pList->SelectRows({1, 2, 3}, 1);
    // Each copied row ends with a line break, the last one too. Splitting would therefore give an
    // empty fourth part, which SkipEmptyParts removes.
    const QStringList aLines = pPanel->SelectedRowsText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(aLines.size(), 3);
    // Tabs separate the cells, so a line with n columns has n - 1 of them. An empty cell still
    // keeps its tab.
    for (const QString& s : aLines)
        EXPECT_EQ(s.count(QLatin1Char('\t')), pList->ColumnCount() - 1);
    EXPECT_TRUE(aLines[0].endsWith(QStringLiteral("third")));
    EXPECT_TRUE(pPanel->SelectedRowsText().endsWith(QStringLiteral("\r\n")));

    // Collapsing through the settings hides it; the status bar's toggle opens it again.
    g_pAppSettings->SetAmPanelCollapsed(true);
    EXPECT_TRUE(m_pForm->IsAppMsgsPanelCollapsed());
}

// Covers two ways into the hidden menu bar. Pressing Alt only shows it; pressing and releasing Alt
// with no other key in between also enters menu mode. Leaving menu mode hides the bar again in
// both cases.
TEST_F(MainWndFixture, AltShowsTheHiddenMenuBarAndOnlyAcceleratorsOpenMenus)
{
    StartAndOpen();
    TMainMenuBar* pBar = m_pForm->MenuBar();
    ProcessQueued();
    EXPECT_TRUE(pBar->isHidden()) << "the main menu is off by default";
    QTest::keyPress(m_pForm.get(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(pBar->isVisible());
    // Alt with a letter that is no accelerator is consumed and opens nothing.
    QKeyEvent noAccel(QEvent::KeyPress, Qt::Key_Q, Qt::AltModifier, QStringLiteral("q"));
    // The event is passed straight to the handler so that its return value can be read: true means
    // the key was used up and goes no further.
    EXPECT_TRUE(pBar->FormKeyDown(&noAccel));
    EXPECT_FALSE(pBar->IsMenuActive());
    // The accelerator comes from the caption "&File", so F leads to the first item.
    EXPECT_EQ(pBar->FindButtonFromAccel(Qt::Key_F), pBar->actions().first());
    pBar->EnterMenuMode();
    // The ampersand is part of the caption only in menu mode, where it marks the accelerator
    // letter. Outside it the plain text "File" is shown.
    EXPECT_EQ(pBar->actions().first()->text(), QStringLiteral("&File"));
    pBar->LeaveMenuMode();
    EXPECT_EQ(pBar->actions().first()->text(), QStringLiteral("File"));
    ASSERT_TRUE(WaitIdle([&] { return pBar->isHidden(); })) << "leaving the menu hides the bar again";

    // Alt alone takes the keyboard to the bar in menu mode; Esc leaves it and the bar hides.
    m_pForm->activateWindow();
    QTest::keyPress(m_pForm.get(), Qt::Key_Alt, Qt::AltModifier);
    // Releasing the key is what enters menu mode. The press before it has only made the bar
    // visible.
    QTest::keyRelease(m_pForm.get(), Qt::Key_Alt, Qt::NoModifier);
    EXPECT_TRUE(pBar->isVisible());
    EXPECT_TRUE(pBar->IsMenuActive());
    EXPECT_EQ(pBar->actions().first()->text(), QStringLiteral("&File"));
    QTest::keyClick(pBar, Qt::Key_Escape);
    EXPECT_FALSE(pBar->IsMenuActive());
    ASSERT_TRUE(WaitIdle([&] { return pBar->isHidden(); }));
}

// The case from the tray rule where minimising to the tray is on but there is no tray. Hiding the
// window would leave the user no way back to it, so it must stay visible, without an icon.
TEST_F(MainWndFixture, WithoutATrayMinimisingKeepsTheWindowReachable)
{
    StartAndOpen();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    g_pAppSettings->SetTrayIcon(true, false);
    m_pForm->showMinimized();
    ProcessQueued();
    m_pForm->UpdateTrayIcon();
    // Qt counts a minimised window as visible, so a false result here would mean that the window
    // had really been hidden.
    EXPECT_TRUE(m_pForm->isVisible());
    EXPECT_FALSE(m_pForm->TrayIcon()->isVisible());
}

TEST_F(MainWndFixture, WithoutATrayABalloonIsReportedNotShown)
{
    StartAndOpen();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    // The false result tells the caller that the message was not shown. With a tray present, a
    // balloon would also bring up the icon; here the icon must stay off.
    EXPECT_FALSE(g_pApp->ShowTrayMsg(int(TLogMsgType::lmInfo), QStringLiteral("Door"), QStringLiteral("Opened")));
    EXPECT_FALSE(m_pForm->TrayIcon()->isVisible());
}

// Two modal dialogs are nested here. The exit dialog comes up over the user's dialog, and
// confirming it must first end the user's dialog and only then close the main window.
TEST_F(MainWndFixture, AutomaticExitConfirmedDuringADialogClosesWhenTheDialogHasEnded)
{
    StartAndOpen();
    // A modal dialog is open when the automatic exit arrives; the exit dialog is confirmed with Close.
    WhenModalShown([&](QWidget*) {
        // Posted and not sent: the message waits in the queue until this handler returns, so the
        // handler for the exit dialog, set up next, is in place before that dialog opens.
        PostMessage(m_pForm->Handle(), TfmMain::UM_AUTO_EXIT);
        WhenModalShown([](QWidget* AModal) {
            auto* pExit = qobject_cast<TfmAutoExitDlg*>(AModal);
            ASSERT_NE(pExit, nullptr);
            pExit->btnClose->click();
        });
    });
    QDialog userDialog(m_pForm.get());
    // exec returns once the automatic exit has closed the dialog; the window closes after it.
    userDialog.exec();
    // The window must still be there when exec returns, because the user's dialog is its child and
    // its caller is still running. The close itself follows from the event loop, which the next
    // line waits for.
    EXPECT_TRUE(m_pForm->isVisible());
    ASSERT_TRUE(WaitIdle([this] { return !m_pForm->isVisible(); }));
}

TEST_F(MainWndFixture, AutomaticExitCancelledClearsTheRestartAndKeepsTheWindow)
{
    StartAndOpen();
    // Stands for an automatic exit that was meant to restart the program. Cancel has to clear the
    // flag, or it would still be set at the next exit.
    SetRestartFlag(true);
    WhenModalShown([](QWidget* AModal) {
        auto* pExit = qobject_cast<TfmAutoExitDlg*>(AModal);
        ASSERT_NE(pExit, nullptr);
        pExit->btnCancel->click();
    });
    PostMessage(m_pForm->Handle(), TfmMain::UM_AUTO_EXIT);
    // The flag turning false is the sign that the exit dialog has been answered, since the handler
    // itself reports nothing.
    ASSERT_TRUE(WaitFor([] { return !RestartFlag(); }));
    // Lets anything queued by the answer run first, so that a close wrongly posted by Cancel would
    // show up in the check below.
    ProcessQueued();
    EXPECT_TRUE(m_pForm->isVisible());
}

TEST_F(MainWndFixture, NotificationsGoToTheNotificationsWindow)
{
    StartAndOpen();
    g_pApp->ShowNotification(int(TLogMsgType::lmWarning), QStringLiteral("Task"), QStringLiteral("Door 2 left open"));
    ASSERT_NE(NotificationWnd(), nullptr);
    EXPECT_TRUE(NotificationWnd()->isVisible());
    // The main window is the parent, which ties the notifications to its window when no dialog is
    // open.
    EXPECT_EQ(NotificationWnd()->parentWidget(), m_pForm.get());
}

// A notification that comes while a modal dialog is open (a task's "Test") stands over that dialog
// rather than under it, out of sight; once the dialog is gone the next one stands over the main window.
TEST_F(MainWndFixture, ANotificationShownFromAModalDialogStandsOverIt)
{
    StartAndOpen();
    QDialog dlg(m_pForm.get());
    dlg.resize(300, 200);
    QWindow* pDlgWindow = nullptr;
    QWindow* pOver = nullptr;
    bool fShown = false;
    WhenModalShown([&](QWidget* AModal) {
        // The dialog's window handle is taken while it is shown, and is only compared as a pointer
        // afterwards.
        pDlgWindow = AModal->windowHandle();
        g_pApp->ShowNotification(int(TLogMsgType::lmInfo), QStringLiteral("Test"), QStringLiteral("Door 2 left open"));
        // The transient parent of the native window decides what the notification is stacked over,
        // so that is what is checked, and not the widget's parent.
        pOver = NotificationWnd()->windowHandle()->transientParent();
        fShown = NotificationWnd()->isVisible();
        qobject_cast<QDialog*>(AModal)->accept();
    });
    dlg.exec();
    ASSERT_NE(pDlgWindow, nullptr);
    EXPECT_EQ(pOver, pDlgWindow);
    EXPECT_TRUE(fShown);
    // With the dialog gone, the same call must attach the notification to the main window again
    // and not keep the ended dialog as its base.
    g_pApp->ShowNotification(int(TLogMsgType::lmWarning), QStringLiteral("Task"), QStringLiteral("Door 3 left open"));
    EXPECT_EQ(NotificationWnd()->windowHandle()->transientParent(), m_pForm->windowHandle());
    // Both messages are in one list, so moving from the dialog to the main window kept the first
    // message.
    EXPECT_EQ(NotificationWnd()->Msgs().Count(), 2);
}

// "Do not ask again" counts even when the answer is Cancel: the action is refused this time, and
// the question is switched off for that flag.
TEST_F(MainWndFixture, DoNotAskWithCancelAnswersNoAndIsNeverAskedAgain)
{
    StartAndOpen();
    ASSERT_TRUE(m_pForm->CanConfirm(TConfirmFlag::cfDeleteItem));
    // Presets the answer for the coming message box, so no handler is needed and no box waits for
    // a click.
    SetNextAnswer(TMsgBoxResult::Cancel);
    SetNextDontAsk(true);
    EXPECT_FALSE(m_pForm->Confirm(QStringLiteral("Delete the converter?"), TConfirmFlag::cfDeleteItem));
    EXPECT_FALSE(m_pForm->CanConfirm(TConfirmFlag::cfDeleteItem));
    EXPECT_FALSE(m_pForm->CanConfirm(static_cast<TConfirmFlag>(16))) << "flags above 15 are never asked";

    // Quitting asks only when the user wants it, and Cancel keeps the window.
    EXPECT_FALSE(m_pForm->CanConfirm(TConfirmFlag::cfAppExit));
    g_pAppSettings->SetConfirmFlag(TConfirmFlag::cfAppExit, true);
    SetNextAnswer(TMsgBoxResult::Cancel);
    // Set to false explicitly, so that the true used above cannot switch off the exit question as
    // well.
    SetNextDontAsk(false);
    // close() returns false when the window refuses the close event, which is how Cancel reaches
    // the caller.
    EXPECT_FALSE(m_pForm->close());
    EXPECT_TRUE(m_pForm->isVisible());
}

// The pages' delete and replace questions (the facilities' delete among them) show the warning icon and
// answer Enter with Cancel; the exit question keeps OK as its default.
TEST_F(MainWndFixture, DeleteQuestionsWarnAndEnterCancelsThem)
{
    StartAndOpen();
    struct TCase
    {
        TConfirmFlag nFlag;
        QMessageBox::Icon nIcon;
        // What Confirm returns when Enter is pressed: false if Cancel is the default button, true
        // if OK is.
        bool fEnter;
    };
    for (const TCase c : {TCase{TConfirmFlag::cfDeleteItem, QMessageBox::Warning, false},
                          TCase{TConfirmFlag::cfReplaceItem, QMessageBox::Warning, false},
                          TCase{TConfirmFlag::cfAppExit, QMessageBox::Information, true}}) {
        SCOPED_TRACE(int(c.nFlag));
        // Starts without an icon, so a question that is never shown fails the comparison below.
        QMessageBox::Icon nShown = QMessageBox::NoIcon;
        WhenModalShown([&](QWidget* AModal) {
            auto* pBox = qobject_cast<QMessageBox*>(AModal);
            ASSERT_NE(pBox, nullptr);
            nShown = pBox->icon();
            // Enter goes to the box as a whole and not to one button, so the default button
            // answers.
            QTest::keyClick(pBox, Qt::Key_Return);
        });
        // The test above shows that the exit question is off by default, yet the box appears here.
        // Confirm therefore asks whenever it is called, and checking CanConfirm first is up to the
        // caller.
        EXPECT_EQ(m_pForm->Confirm(QStringLiteral("Delete \"North\"?"), c.nFlag, nullptr), c.fEnter);
        EXPECT_EQ(nShown, c.nIcon);
    }
}

// A file dialog whose caller names no folder opens in the documents folder, where the program keeps its
// files, not in the folder the process was started from; a folder or full name given wins.
TEST_F(MainWndFixture, FileDialogsWithoutAFolderStartInTheDocumentsFolder)
{
    StartAndOpen();
    const QString sDocs = g_pApp->GetFullDocDirPath(false);
    ASSERT_TRUE(QFileInfo(sDocs).isDir());
    // If the two folders were the same, the checks below could not tell the documents folder from
    // the process's current one.
    ASSERT_NE(QDir::currentPath(), sDocs);
    TPathDialogRequest r;
    EXPECT_EQ(PathDialogStartDir(r), sDocs);
    // A name without a folder counts as no folder given, so the start folder stays the documents
    // folder.
    r.sFileName = QStringLiteral("keys.csv");
    EXPECT_EQ(PathDialogStartDir(r), sDocs);
    // An explicit start folder goes before everything else, here with a bare file name still set.
    r.sInitialDir = QStringLiteral("/tmp");
    EXPECT_EQ(PathDialogStartDir(r), QStringLiteral("/tmp"));
    // Cleared so that the full file name is tested on its own, without the explicit folder that
    // would win over it.
    r.sInitialDir.clear();
    r.sFileName = QStringLiteral("/srv/keys.csv");
    EXPECT_EQ(PathDialogStartDir(r), QString()) << "the file's own folder";

    // The dialog itself, shown: the save dialog of a bare file name.
    TPathDialogRequest save;
    save.nKind = TFileDialogKind::dkSave;
    save.sFileName = QStringLiteral("keys.csv");
    // Asks for Qt's own dialog, which the handler can find as a QFileDialog and read the folder
    // from.
    save.fQtDialog = true;
    QString sShownDir;
    WhenModalShown([&](QWidget* AModal) {
        auto* pDlg = qobject_cast<QFileDialog*>(AModal);
        ASSERT_NE(pDlg, nullptr);
        sShownDir = pDlg->directory().absolutePath();
        pDlg->reject();
    });
    EXPECT_FALSE(ExecutePathDialog(m_pForm.get(), save).fAccepted);
    // Both sides go through QDir, so a trailing slash in the documents path cannot make equal
    // folders look different.
    EXPECT_EQ(sShownDir, QDir(sDocs).absolutePath());
}

// About names where the running program keeps its data: the database file and the documents folder.
TEST_F(MainWndFixture, AboutNamesTheDatabaseAndTheDocumentsFolder)
{
    StartAndOpen();
    TfmAboutDlg dlg(m_pForm.get());
    // The label is read without showing the dialog, so its text must be ready once the constructor
    // has finished.
    const QString sShown = dlg.labDataPlaces->text();
    EXPECT_TRUE(sShown.contains(QStringLiteral("Database: ") + DbFile())) << sShown.toStdString();
    EXPECT_TRUE(sShown.contains(QStringLiteral("Documents folder: ") + DocDir())) << sShown.toStdString();
    EXPECT_TRUE(sShown.contains(g_pAppSettings->FileName())) << sShown.toStdString();
}

// The status bar has a font of its own only while the settings hold an entry for it. Taking the
// entry away must bring back the window's font and not leave the last size in place.
TEST_F(MainWndFixture, TheStatusBarFollowsTheWindowsFontUnlessItHasItsOwn)
{
    StartAndOpen();
    const int nWindowSize = m_pForm->font().pointSize();
    EXPECT_EQ(m_pForm->StatusBar()->font().pointSize(), nWindowSize);
    TAppThemeFonts fonts;
    // Five points above the window's size is certain to differ from it, whatever the default font
    // of the machine is.
    fonts[TAppFontElementId::afeStatusBar] = TAppThemeFont{QString(), nWindowSize + 5};
    g_pAppSettings->SetFonts(fonts);
    EXPECT_EQ(m_pForm->StatusBar()->font().pointSize(), nWindowSize + 5);
    g_pAppSettings->SetFonts({});
    EXPECT_EQ(m_pForm->StatusBar()->font().pointSize(), m_pForm->font().pointSize());
}

// The search retries a busy port at a fixed period. Only the first failure may add a message, and
// the opening is reported once the port is free.
TEST_F(MainWndFixture, ABusyListeningPortIsReportedOnceAndItsOpeningAfterwards)
{
    // A port another program holds: the device search keeps trying to listen on it.
    QTcpServer holder;
    // Port 0 lets the system pick a free port, so the test does not rely on a particular number;
    // the one chosen is read back below.
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    const uint16_t nPort = holder.serverPort();
    // The start-up is done step by step here and not through Start, because the port and the retry
    // period must be in the settings before the form is created.
    ASSERT_TRUE(AppStartup({QStringLiteral("-n")}));
    g_pAppSettings->m_aListenItems = {TListenItem{true, nPort}};
    g_pAppSettings->m_nOpenListenerPeriod = 100;
    // Create returns an owning pointer to a more general type. release() gives up that ownership
    // and m_pForm takes it over at once, so there is one owner throughout.
    m_pForm.reset(static_cast<TfmMain*>(TfmMain::Create().release()));
    const QString sError = QStringLiteral("Error opening TCP port %1 for converter listening").arg(nPort);
    const QString sOpen = QStringLiteral("TCP port %1 is open for listening to converters in Client mode.").arg(nPort);
    // Counts by the start of the text, because the error goes on with a code after the part
    // compared here. The source is checked too, so similar texts from elsewhere do not count.
    auto Count = [](const QString& AStart) {
        return std::count_if(g_pApp->m_oAppMsgs.begin(), g_pApp->m_oAppMsgs.end(), [&](const TAppCmdMsg& m) {
            return m.m_sSource == QStringLiteral("Device Search") && m.m_sText.startsWith(AStart);
        });
    };
    ASSERT_TRUE(WaitFor([&] { return Count(sError) > 0; }));
    // The port stays busy for ten retry periods; none of the failed tries adds a message.
    QDeadlineTimer busy(1000);
    // Used as a delay that keeps events running, so the retries really take place: 1000 ms at a
    // period of 100 ms.
    WaitFor([&] { return busy.hasExpired(); });
    // Frees the port, so that one of the following tries can open it.
    holder.close();
    ASSERT_TRUE(WaitFor([&] { return Count(sOpen) > 0; }));
    EXPECT_EQ(Count(sError), 1);
    const auto itError = std::find_if(g_pApp->m_oAppMsgs.begin(), g_pApp->m_oAppMsgs.end(),
                                      [&](const TAppCmdMsg& m) { return m.m_sText.startsWith(sError); });
    // The iterator is valid because the wait above has already found at least one message with
    // this beginning.
    EXPECT_EQ(itError->m_nType, TLogMsgType::lmError);
    EXPECT_TRUE(itError->m_sText.contains(QStringLiteral("(code 0x"))) << itError->m_sText.toStdString();
}

TEST_F(MainWndFixture, HintsShowTheirLongPartInTheStatusBarUntilTheyEnd)
{
    StartAndOpen();
    ASSERT_TRUE(WaitIdle([this] { return m_pForm->StatusBar()->Text() == QStringLiteral("Ready"); }));
    // A hint has two parts split by "|". The part before it is the short one; the status bar shows
    // what follows.
    QStatusTipEvent tip(QStringLiteral("Exit|Closes the program"));
    QCoreApplication::sendEvent(m_pForm.get(), &tip);
    EXPECT_EQ(m_pForm->StatusBar()->Text(), QStringLiteral("Closes the program"));
    // An empty tip is how Qt reports that the mouse has left the item. The braces matter: with
    // round brackets the line would declare a function.
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(m_pForm.get(), &none);
    ASSERT_TRUE(WaitIdle([this] { return m_pForm->StatusBar()->Text() == QStringLiteral("Ready"); }))
        << m_pForm->StatusBar()->Text().toStdString();
}

TEST_F(MainWndFixture, APopupClickShowsTheWindowAndADragIsNoClick)
{
    StartAndOpen();
    ASSERT_TRUE(m_pForm->ShowPopupMsg(int(TLogMsgType::lmInfo), QStringLiteral("Task"), QStringLiteral("Done")));
    TfmPopupMsg* pPopup = m_pForm->PopupMsgs()[0];
    const QPoint ptStart = pPopup->pos();
    // Pressed and released 10 pixels apart: the popup moves and stays open.
    QTest::mousePress(pPopup, Qt::LeftButton, {}, QPoint(40, 40));
    // A move during a drag is reported with no button as its cause but with the left one still
    // held. The popup needs that held button to tell a drag from plain mouse movement.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), pPopup->mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pPopup, &move);
    QTest::mouseRelease(pPopup, Qt::LeftButton, {}, QPoint(50, 50));
    // The popup moves by as much as the mouse did, from (40, 40) to (50, 50), which is 10 pixels
    // each way.
    EXPECT_EQ(pPopup->pos(), ptStart + QPoint(10, 10));
    EXPECT_TRUE(pPopup->isVisible());

    // Hidden first, so that the window being visible afterwards can only come from the click.
    m_pForm->hide();
    QTest::mouseClick(pPopup, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(m_pForm->isVisible()) << "a click shows the main window";
    ASSERT_TRUE(WaitFor([this] { return m_pForm->PopupMsgCount() == 0; })) << "and closes the popup";

    // The right button closes a popup.
    ASSERT_TRUE(m_pForm->ShowPopupMsg(int(TLogMsgType::lmError), QStringLiteral("Alarm"), QStringLiteral("Door 3")));
    QTest::mouseClick(m_pForm->PopupMsgs()[0], Qt::RightButton, {}, QPoint(40, 40));
    ASSERT_TRUE(WaitFor([this] { return m_pForm->PopupMsgCount() == 0; }));
}

TEST_F(MainWndFixture, TheMessagesPanelKeepsItsLimitsWhenDraggedAndFloatsInPopupMode)
{
    StartAndOpen();
    // High enough for the two limits to be told apart: at least 50 pixels for the panel and 200
    // pixels left free above it.
    m_pForm->resize(800, 700);
    g_pAppSettings->SetAmPanelCollapsed(false);
    TfmAppMsgsPanel* pPanel = m_pForm->AppMsgsPanel();
    ASSERT_NE(pPanel, nullptr);
    ProcessQueued();
    QWidget* pClient = m_pForm->centralWidget();
    // Drags the panel's top edge by ADy pixels: the press is 2 pixels below the edge, where
    // resizing starts. A positive value moves the edge down and makes the panel lower, a negative
    // one makes it higher.
    auto Drag = [&](int ADy) {
        const QPoint ptStart(100, 2);
        QTest::mousePress(pPanel, Qt::LeftButton, {}, ptStart);
        QMouseEvent move(QEvent::MouseMove, QPointF(ptStart + QPoint(0, ADy)),
                         pPanel->mapToGlobal(QPointF(ptStart + QPoint(0, ADy))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(pPanel, &move);
        QTest::mouseRelease(pPanel, Qt::LeftButton, {}, ptStart + QPoint(0, ADy));
        ProcessQueued();
    };
    Drag(+5000); // down: not lower than 50
    EXPECT_EQ(pPanel->height(), TfmAppMsgsPanel::kMinHeight);
    Drag(-5000); // up: docked, 200 pixels of the client area stay above it
    EXPECT_EQ(pPanel->height(), pClient->height() - TfmAppMsgsPanel::kDockedGap);
    EXPECT_GE(pPanel->y(), TfmAppMsgsPanel::kDockedGap);

    // Popup mode: the panel floats over the pages, across the width, on the bottom edge.
    g_pAppSettings->SetAmPanelPopupMode(true);
    ProcessQueued();
    EXPECT_EQ(pPanel->width(), pClient->width());
    // QRect::bottom() is top + height - 1, so a panel that touches the lower edge of a client area
    // 500 high ends at 499.
    EXPECT_EQ(pPanel->geometry().bottom(), pClient->height() - 1);
    EXPECT_FALSE(pClient->layout()->indexOf(pPanel) >= 0) << "no longer in the docked layout";
    KeepScreenshot(m_pForm.get(), QStringLiteral("main_window_messages_popup"));
}

namespace {

// A command that stays unfinished for as long as the test wants. Its UpdateStatus does nothing, so
// the status changes only when the test sets it or the command is broken off.
class TPendingTestCmd : public TZAppCmd
{
public:
    void BreakCmd() override { m_hrStatus = E_ABORT; }
    void UpdateStatus() override {}
};

} // namespace

// Follows a command from the progress dialog to the background and on to its end. The status bar's
// progress appears only after the command has left the dialog, and goes back to a negative value
// when it is finished.
TEST_F(MainWndFixture, AForegroundCommandGetsTheProgressDialogAndItsStatusInTheBar)
{
    StartAndOpen();
    InstallProcessingDlg();
    bool fDialogShown = false;
    WhenModalShown([&](QWidget* AModal) {
        auto* pDlg = qobject_cast<TfmProcessingDlg*>(AModal);
        ASSERT_NE(pDlg, nullptr);
        fDialogShown = true;
        // Sends the command to the background, which closes the dialog and sets m_fBgMode. The
        // wait below looks for both that flag and the dialog having been seen.
        pDlg->BackgroundButton()->click();
    });
    // The test does not delete the command after handing it to AddCmd, and stops using the pointer
    // once the final status has been passed on.
    auto* pCmd = new TPendingTestCmd;
    pCmd->m_sInitiator = QStringLiteral("Converter 5");
    pCmd->m_sCmdName = QStringLiteral("Firmware update");
    // The position and maximum set below give the fraction to expect in the status bar: 30 / 120 =
    // 0.25.
    pCmd->m_nPos = 30;
    pCmd->m_nMax = 120;
    g_pApp->AddCmd(pCmd);
    ASSERT_TRUE(WaitIdle([&] { return fDialogShown && pCmd->m_fBgMode; }));
    // In the background the command's status shows once the start message's time is over.
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->StatusBar()->Progress() >= 0; }));
    EXPECT_FLOAT_EQ(m_pForm->StatusBar()->Progress(), 0.25f);
    EXPECT_EQ(m_pForm->StatusBar()->Text(), pCmd->GetStatusText(false));
    // A final status ends the command. UpdateCmdsStatus then lets the application notice it, and
    // the progress disappears.
    pCmd->m_hrStatus = S_OK;
    g_pApp->UpdateCmdsStatus();
    ASSERT_TRUE(WaitIdle([this] { return m_pForm->StatusBar()->Progress() < 0; }));
    // The factory is not part of the form, so it is taken out again to keep later tests from
    // getting progress dialogs.
    SetProcessingDlgFactory({});
}

TEST_F(MainWndFixture, ATimerTheSystemRefusesRaisesOutOfResources)
{
    StartAndOpen();
    // Qt refuses a negative interval as it refuses a timer it has no room for: no timer id.
    try {
        m_pForm->_SetWndTimer(TfmMain::kTimerCheckUpdates, -1);
        FAIL() << "no exception";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Out of system resources"));
    }
    // A start that failed must not leave the timer marked as active.
    EXPECT_FALSE(m_pForm->IsWndTimerActive(TfmMain::kTimerCheckUpdates));
    // The same timer must still be usable after the failure. A minute is long enough for it not to
    // fire during the test.
    m_pForm->_SetWndTimer(TfmMain::kTimerCheckUpdates, 60000);
    EXPECT_TRUE(m_pForm->IsWndTimerActive(TfmMain::kTimerCheckUpdates));
    m_pForm->_KillAllWndTimers();
    EXPECT_FALSE(m_pForm->IsWndTimerActive(TfmMain::kTimerCheckUpdates));
}

TEST_F(MainWndFixture, TheAutomaticUpdateCheckWaitsForItsTimerWhenAnAddressIsKnown)
{
    // The build names no update address: no check is planned.
    Start();
    EXPECT_FALSE(m_pForm->IsWndTimerActive(TfmMain::kTimerCheckUpdates));
    // The form goes first and the application after it, the order of a normal exit, so that the
    // second Start begins afresh in the same process.
    m_pForm.reset();
    AppExitProc();
    // Set before the start, because the check is planned while the program starts. The address is
    // on this machine, so nothing would go out to the network.
    SetAppUpdateAddresses(QStringLiteral("https://127.0.0.1:1/release.txt"), {});
    Start();
    EXPECT_TRUE(m_pForm->IsWndTimerActive(TfmMain::kTimerCheckUpdates));
    // The addresses outlive the form and the application, so they are cleared for the tests that
    // follow.
    SetAppUpdateAddresses({}, {});
}

TEST_F(MainWndFixture, ABrokenDatabaseIsRestoredFromTheLatestBackupOrAChosenFile)
{
    // A first run leaves a database and a backup of it.
    StartAndOpen();
    g_pDbDoc->CreateBackup();
    const QString sBackupDir = g_pApp->GetFullBackupDirPath(false);
    ASSERT_TRUE(m_pForm->close());
    m_pForm.reset();
    AppExitProc();
    // QDir::Time sorts the newest file first, so the first entry is the latest backup.
    const QStringList aBackups = QDir(sBackupDir).entryList({QStringLiteral("*.bak")}, QDir::Files, QDir::Time);
    ASSERT_FALSE(aBackups.isEmpty());
    // Copied out of the backup folder under another name, so that the second pass really restores
    // a file chosen by the user.
    ASSERT_TRUE(QFile::copy(sBackupDir + QLatin1Char('/') + aBackups[0], Path("chosen.bak")));

    // Each pass breaks the database again and repairs it another way, in a complete run from start
    // to exit.
    for (const bool fLatest : {true, false}) {
        SCOPED_TRACE(fLatest ? "latest backup" : "chosen file");
        {
            QFile file(DbFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("broken");
        }
        bool fLatestEnabled = false;
        WhenModalShown([&](QWidget* AModal) {
            auto* pDlg = qobject_cast<TfmDbOpenErrorDlg*>(AModal);
            ASSERT_NE(pDlg, nullptr);
            fLatestEnabled = pDlg->ActionButton(TDbOpenErrorDlgLogic::daLatestBackup)->isEnabled();
            if (fLatest) {
                pDlg->ActionButton(TDbOpenErrorDlgLogic::daLatestBackup)->setChecked(true);
            } else {
                pDlg->ActionButton(TDbOpenErrorDlgLogic::daFromFile)->setChecked(true);
                // Presets the answer for the file dialog that this choice leads to. It has to be
                // set before OK is clicked.
                SetNextFileName(Path("chosen.bak"));
            }
            pDlg->OkButton()->click();
        });
        StartAndOpen();
        EXPECT_TRUE(fLatestEnabled);
        EXPECT_TRUE(g_pDbDoc->Opened());
        // The broken file is kept beside the restored one.
        QFile kept(DbFile() + QStringLiteral(".tmp"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("broken"));
        ASSERT_TRUE(m_pForm->close());
        m_pForm.reset();
        // Ends the run completely, so the next pass opens the database from the start and meets
        // the newly broken file.
        AppExitProc();
    }
}

namespace {

TEST_F(MainWndFixture, TheMainToolBarFollowsItsSettingsAndItsMenu)
{
    StartAndOpen();
    TMyToolBar* bar = m_pForm->MainToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible()) << "the default main tool bar is visible";
    // A reference into the live settings, so it changes along with them. The customised set below
    // is therefore made as a copy.
    const TMyToolbarSettings& defaults = g_pAppSettings->m_aToolBars[TMyToolbarId::mtbiMain];
    EXPECT_GT(bar->ItemCount(), 0);
    // Compares two yes-or-no answers: the quick search must be on the bar exactly when the
    // settings list it.
    EXPECT_EQ(TMyToolBarHlpr::FindToolByType(bar, TMyToolType::mtQuickSearch) >= 0,
              FindToolbarItem(defaults.m_aItems, TMyToolType::mtQuickSearch) >= 0);

    // Customising applies in one settings update and rebuilds the bar.
    TMyToolbarSettings custom = defaults;
    custom.m_aItems = {TMyTool{TMyToolType::mtSaveAll, {}}, TMyTool{TMyToolType::mtSpace, {}},
                       TMyTool{TMyToolType::mtAbout, {}}};
    TSettingsObserver observer;
    g_pAppSettings->AddNotifyHandler<&TSettingsObserver::OnChange>(&observer);
    m_pForm->CustomizeToolbar_Apply(custom, false, true);
    g_pAppSettings->RemoveNotifyHandler(&observer);
    // The items, the hint and the switch for the tool hints change together, but observers may
    // hear of it only once, or the bar would be rebuilt several times.
    EXPECT_EQ(observer.aCalls.size(), 1u);
    EXPECT_FALSE(g_pAppSettings->m_fShowToolbarHint);
    ASSERT_EQ(bar->ItemCount(), 3);
    // Each tool carries its type in the "tag" property, which is how a button is matched to its
    // entry in the settings.
    EXPECT_EQ(bar->Item(0)->property("tag").toInt(), int(TMyToolType::mtSaveAll));
    EXPECT_EQ(bar->Item(2)->property("tag").toInt(), int(TMyToolType::mtAbout));
    EXPECT_FALSE(bar->ShowHints());

    // "Hide" in the tool-bar menu.
    m_pForm->ShowToolbarMenu(TMyToolbarId::mtbiMain, m_pForm->mapToGlobal(QPoint(10, 10)));
    QMenu* menu = m_pForm->ToolbarMenu();
    ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }));
    QAction* hide = menu->findChild<QAction*>(QStringLiteral("miToolbarHide"));
    ASSERT_NE(hide, nullptr);
    // The action is triggered directly, so the open menu is only in the way and is closed first.
    menu->close();
    hide->trigger();
    EXPECT_FALSE(g_pAppSettings->m_aToolBars[TMyToolbarId::mtbiMain].GetVisible());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->ItemCount(), 3) << "a hidden bar keeps its buttons";
    KeepScreenshot(m_pForm.get(), QStringLiteral("main_toolbar_hidden"));
    g_pAppSettings->SetToolbarVisible(TMyToolbarId::mtbiMain, true);
    EXPECT_TRUE(bar->isVisible());
    KeepScreenshot(m_pForm.get(), QStringLiteral("main_toolbar"));

    // "Customize..." opens the tool-bar dialog on that bar's settings; OK applies what it changed.
    QAction* customize = menu->findChild<QAction*>(QStringLiteral("miToolbarCustomize"));
    ASSERT_NE(customize, nullptr);
    EXPECT_TRUE(customize->isEnabled());
    int shown = 0;
    // The form calls this hook with the dialog on show. It deletes the first of the three tools,
    // the one for saving all, and accepts, so a space and the About tool must remain.
    m_pForm->OnToolbarDlgShown = [&shown](TfmToolbarDlg& ADlg) {
        ++shown;
        TToolbarDlgData& data = ADlg.Data();
        EXPECT_EQ(data.ToolbarCount(), 3);
        data.SetToolbarSelection({0});
        data.DoDeleteItem(true);
        ADlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    customize->trigger();
    // The hook refers to the local counter, so it must not stay set after this test.
    m_pForm->OnToolbarDlgShown = nullptr;
    EXPECT_EQ(shown, 1);
    const TMyTools& items = g_pAppSettings->m_aToolBars[TMyToolbarId::mtbiMain].m_aItems;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].m_nType, TMyToolType::mtSpace);
    // Being selected is a state of the dialog only and must be taken off before the tools are
    // stored.
    EXPECT_FALSE(items[0].m_nFlags.Contains(TMyToolFlag::mtfSelected));
}

} // namespace

namespace {

// Searches the menu and its submenus in depth. The name may belong to the action or to the submenu
// it opens; in the second case the action is returned, so the caller reaches the submenu through
// menu(). Null if nothing matches.
QAction* ItemNamed(QMenu* AMenu, const QString& AName)
{
    for (QAction* a : AMenu->actions()) {
        if (a->objectName() == AName || (a->menu() && a->menu()->objectName() == AName))
            return a;
        if (a->menu())
            if (QAction* inner = ItemNamed(a->menu(), AName))
                return inner;
    }
    return nullptr;
}

// Looks only at this menu's own level and compares the whole text, ampersands included. The first
// match wins.
QAction* ItemTexted(QMenu* AMenu, const QString& AText)
{
    for (QAction* a : AMenu->actions())
        if (a->text() == AText)
            return a;
    return nullptr;
}

// Lists the items in order with "-" for a separator. Hidden items are listed too, so visibility
// has to be checked separately.
QStringList Texts(QMenu* AMenu)
{
    QStringList texts;
    for (QAction* a : AMenu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

TEST_F(MainWndFixture, TheDebugLogMenuFollowsTheLogAndItsSettings)
{
    StartAndOpen();
    TMainMenus* menus = m_pForm->Menus();
    QMenu* menu = menus->DebugLogMenu();
    const QString logPath = g_pApp->GetFullDebugLogPath(false);
    // A log may be left from the start-up. Without the file, opening and deleting must be
    // disabled, while copying the path works all the same.
    QFile::remove(logPath);
    // Emitting the signal runs the menu's preparation without showing it. Items are brought up to
    // date only there, so it is repeated after each change that the test wants to see.
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(ItemNamed(menu, QStringLiteral("miDLogOpen"))->isEnabled()) << "no log file";
    EXPECT_FALSE(ItemNamed(menu, QStringLiteral("miDLogDelete"))->isEnabled());
    EXPECT_TRUE(ItemNamed(menu, QStringLiteral("miDLogCopyPath"))->isEnabled());

    ASSERT_TRUE(QDir().mkpath(QFileInfo(logPath).path()));
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("a line\n");
    log.close();
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(ItemNamed(menu, QStringLiteral("miDLogOpen"))->isEnabled());
    ItemNamed(menu, QStringLiteral("miDLogCopyPath"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), logPath);

    ItemNamed(menu, QStringLiteral("miDLogUncheckAll"))->trigger();
    EXPECT_TRUE(g_pAppSettings->m_nDLogComponents.IsEmpty());
    ItemNamed(menu, QStringLiteral("miDLogCheckAll"))->trigger();
    // 62 is 2 + 4 + 8 + 16 + 32: bits 1 to 5 are set and bit 0 stays clear, even after "check
    // all".
    EXPECT_EQ(g_pAppSettings->m_nDLogComponents.ToBits(), 62u);
    Q_EMIT menu->aboutToShow();
    QMenu* comps = ItemNamed(menu, QStringLiteral("miDLogComponents"))->menu();
    EXPECT_TRUE(ItemTexted(comps, QStringLiteral("Device search"))->isChecked());
    // The item was checked a line above, so triggering it switches this one component off.
    ItemTexted(comps, QStringLiteral("Device search"))->trigger();
    EXPECT_FALSE(g_pAppSettings->m_nDLogComponents.Contains(TLogComponent::lcDevSearch));

    QMenu* levels = ItemNamed(menu, QStringLiteral("miDLogLevel"))->menu();
    ItemTexted(levels, QStringLiteral("Warning"))->trigger();
    EXPECT_EQ(g_pAppSettings->m_nDLogLevel, TLogLevel::llWarning);
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(ItemTexted(levels, QStringLiteral("Warning"))->isChecked());
    EXPECT_FALSE(ItemTexted(levels, QStringLiteral("Debug"))->isChecked());

    // The old value is kept and its opposite expected, so the test does not depend on the default.
    const bool clearOnStart = g_pAppSettings->m_fDLogClear;
    ItemNamed(menu, QStringLiteral("miDLogClearOnStart"))->trigger();
    EXPECT_EQ(g_pAppSettings->m_fDLogClear, !clearOnStart);
    EXPECT_TRUE(ItemNamed(menu, QStringLiteral("miDLogSettings"))->isEnabled()) << "the settings dialog opens here";
}

TEST_F(MainWndFixture, TheLanguageMenuIsBuiltOnceAndAutoNamesTheSystemsLanguage)
{
    StartAndOpen();
    TMainMenus* menus = m_pForm->Menus();
    const uint32_t german = LocaleToLCID(QLocale(QStringLiteral("de_DE")));
    const uint32_t austrian = LocaleToLCID(QLocale(QStringLiteral("de_AT")));
    const uint32_t french = LocaleToLCID(QLocale(QStringLiteral("fr_FR")));
    const uint32_t japanese = LocaleToLCID(QLocale(QStringLiteral("ja_JP")));
    // If both locales had the same number, the Austrian case below would be an exact match and
    // would not test the fallback to the primary language.
    ASSERT_NE(german, austrian);
    // Replaced before the menu is opened for the first time, since it is built from this list only
    // once.
    g_pApp->m_aLanguages = {{QStringLiteral("DEU"), german, QStringLiteral("Deutsch")},
                            {QStringLiteral("FRA"), french, QStringLiteral("Français")}};
    const struct
    {
        uint32_t m_nSystem;
        const char* m_sCaption;
    } cases[] = {
        {german, "<Auto> [Deutsch]"},
        {austrian, "<Auto> [Deutsch]"}, // no library of its own: its primary language's
        {french, "<Auto> [Français]"},
        {japanese, "<Auto> [Internal English]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menus->AutoLanguageCaption(c.m_nSystem), QString::fromUtf8(c.m_sCaption)) << c.m_nSystem;

    // Stands in for the system's language, so the caption does not depend on the machine. Austrian
    // has no entry in the list, hence "Deutsch" in the first item.
    menus->OnSystemLCID = [austrian] { return austrian; };
    g_pAppSettings->SetLanguage(french);
    QMenu* menu = menus->LanguageMenu();
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(Texts(menu), (QStringList{QStringLiteral("<Auto> [Deutsch]"), QStringLiteral("Internal English"),
                                        QStringLiteral("-"), QStringLiteral("Deutsch"), QString::fromUtf8("Français")}));
    // The chosen language is the one that is checked, not the language that the automatic choice
    // would give.
    EXPECT_TRUE(ItemTexted(menu, QString::fromUtf8("Français"))->isChecked());
    EXPECT_FALSE(ItemTexted(menu, QStringLiteral("Deutsch"))->isChecked());
    g_pApp->m_aLanguages.push_back({QStringLiteral("ITA"), LocaleToLCID(QLocale(QStringLiteral("it_IT"))),
                                    QStringLiteral("Italiano")});
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(menu->actions().size(), 5) << "built once per run";
    SetNextAnswer(TMsgBoxResult::Cancel); // should the restart be asked for
    // Item 1 is the built-in English. It has no language library, and the settings store
    // 0xFFFFFFFF for it.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(g_pAppSettings->m_nLanguage, 0xFFFFFFFFu);
}

TEST_F(MainWndFixture, TheColumnsMenuListsAvailableColumnsAndAppliesOnlyChanges)
{
    StartAndOpen();
    TMainMenus* menus = m_pForm->Menus();
    QMenu* menu = menus->ColumnsMenu();
    const TMyTableId table = TMyTableId::mtiAppMsg;
    // A reference to the live column list, so the checks below see what the menu has changed.
    std::vector<TLvColState>& cols = g_pAppSettings->m_aTables[table].m_aColumns;
    ASSERT_GE(cols.size(), 2u);
    cols[1].m_nFlags.Exclude(TLvColFlag::lvcfAvailable);
    menus->PrepareColumnsMenu(table, nullptr, false);
    int available = 0;
    for (const TLvColState& c : cols)
        available += c.GetAvailable() ? 1 : 0;
    // One item per available column, then three fixed ones: a separator, the item about sorting
    // and "Customize...". The sorting item is counted although it is hidden here, because the last
    // argument is false.
    EXPECT_EQ(menu->actions().size(), available + 3);
    EXPECT_FALSE(ItemNamed(menu, QStringLiteral("miNoSortHeader"))->isVisible());
    QAction* first = menu->actions().first();
    // A caption of two lines is put on one: "Time\nUTC" would read "Time (UTC)". A caption of one
    // line is used as it is.
    EXPECT_EQ(first->text(), QString::fromUtf8(cols[0].m_pCaption).section(QLatin1Char('\n'), 0, 0) +
                                 (QString::fromUtf8(cols[0].m_pCaption).contains(QLatin1Char('\n'))
                                      ? QStringLiteral(" (") +
                                            QString::fromUtf8(cols[0].m_pCaption).section(QLatin1Char('\n'), 1, 1) +
                                            QLatin1Char(')')
                                      : QString()));
    const bool visible = cols[0].GetVisible();
    EXPECT_EQ(first->isChecked(), visible);
    TSettingsObserver observer;
    g_pAppSettings->AddNotifyHandler<&TSettingsObserver::OnChange>(&observer);
    first->trigger();
    EXPECT_EQ(cols[0].GetVisible(), !visible);
    EXPECT_EQ(observer.aCalls.size(), 1u);

    // The dialog's apply: nothing for equal states, one change otherwise.
    TMyTableSettings same = g_pAppSettings->m_aTables[table];
    // Applying equal settings must not notify anyone, so the count stays at the 1 from the menu
    // item.
    TMainMenus::ApplyColumns(table, same);
    EXPECT_EQ(observer.aCalls.size(), 1u);
    // One changed width is enough to make the settings differ, and brings the count to 2.
    same.m_aColumns[0].m_nWidth += 17;
    TMainMenus::ApplyColumns(table, same);
    EXPECT_EQ(observer.aCalls.size(), 2u);
    EXPECT_EQ(cols[0].m_nWidth, same.m_aColumns[0].m_nWidth);
    g_pAppSettings->RemoveNotifyHandler(&observer);

    // With no column left to offer, only the three fixed items remain, and passing true now shows
    // the one about sorting.
    for (TLvColState& c : cols)
        c.m_nFlags.Exclude(TLvColFlag::lvcfAvailable);
    menus->PrepareColumnsMenu(table, nullptr, true);
    EXPECT_EQ(Texts(menu), (QStringList{QStringLiteral("-"), QStringLiteral("Don't sort by click by column"),
                                        QStringLiteral("&Customize...")}));
    EXPECT_TRUE(ItemNamed(menu, QStringLiteral("miNoSortHeader"))->isVisible());
}

TEST_F(MainWndFixture, KeyFormatSettingsAndToolMenusFollowTheirPopupRules)
{
    StartAndOpen();
    TMainMenus* menus = m_pForm->Menus();
    // Key formats: one radio item per format of the document, the one in force checked.
    QMenu* keyFormats = menus->KeyFormatMenu();
    // Two more formats make sure that there is at least one that is not in force and can be
    // switched to.
    for (const char* name : {"Decimal", "Hexadecimal"})
        g_pDbDoc->AddKeyFormat(QString::fromLatin1(name), QStringLiteral("%d"), {}, {}, {}, {}, {}, {}, {}, {});
    Q_EMIT keyFormats->aboutToShow();
    const TKeyFormatList& formats = g_pDbDoc->m_oKeyFmts;
    ASSERT_GT(formats.Count(), 1);
    ASSERT_EQ(keyFormats->actions().size(), formats.Count());
    QAction* other = nullptr;
    for (QAction* a : keyFormats->actions()) {
        // An item's data holds the format's number counted from 1, so 1 is taken off to index the
        // list.
        EXPECT_EQ(a->isChecked(), formats[a->data().toInt() - 1] == g_pDbDoc->m_pKeyViewFmt);
        if (!a->isChecked())
            other = a;
    }
    ASSERT_NE(other, nullptr);
    other->trigger();
    EXPECT_EQ(g_pDbDoc->m_pKeyViewFmt, formats[other->data().toInt() - 1]);
    // The tool's caption follows a little later and not within the trigger, so it is waited for.
    ASSERT_TRUE(WaitIdle([&] {
        return m_pForm->ToolBars()->ToolAction(TMyToolType::mtKeyFormat)->text() ==
               GetFormatName(g_pDbDoc->m_pKeyViewFmt);
    })) << "the key-format tool names the format in force";

    // Settings: 16 pages before the separator, the sub-pages indented, then "Save settings".
    QMenu* settings = menus->SettingsMenu();
    Q_EMIT settings->aboutToShow();
    Q_EMIT settings->aboutToShow();
    const QStringList texts = Texts(settings);
    // 16 pages, the separator and "Save settings" make 18. The menu was opened twice above, so
    // items added a second time would show up here.
    ASSERT_EQ(texts.size(), 18);
    EXPECT_EQ(texts[0], QStringLiteral("General..."));
    EXPECT_EQ(texts[5], QStringLiteral("    Converter search..."));
    EXPECT_EQ(texts[6], QStringLiteral("Controller..."));
    EXPECT_EQ(texts[10], QStringLiteral("    Photo verification..."));
    EXPECT_EQ(texts[15], QStringLiteral("Advanced..."));
    EXPECT_EQ(texts[16], QStringLiteral("-"));
    EXPECT_TRUE(settings->actions().first()->isEnabled()) << "each page opens the settings dialog";
    std::vector<bool> shortcuts;
    // Both hooks are kept and put back at the end, because their replacements refer to local
    // variables of this test.
    const auto shortcutsActive = menus->OnShortcutsActive;
    const auto execSettings = menus->OnExecSettingsDlg;
    menus->OnShortcutsActive = [&](bool AOn) { shortcuts.push_back(AOn); };
    menus->OnExecSettingsDlg = [](int, int) -> bool { throw Exception(QStringLiteral("dialog failed")); };
    // Called directly, ShowSettingsDlg lets the exception through, but it must switch the
    // shortcuts on again first: off before the dialog, on after it.
    EXPECT_THROW(menus->ShowSettingsDlg(3), Exception);
    EXPECT_EQ(shortcuts, (std::vector<bool>{false, true})) << "shortcuts come back after an exception";
    // From a menu item the failure reaches the operator in a box.
    QStringList shown;
    const TMsgBoxHandler oldBox = SetAppMsgBoxHandler([&](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
        shown << AText;
        return TMsgBoxResult::Ok;
    });
    // OpenSettings catches the same exception, shows its text in a message box and returns false.
    EXPECT_FALSE(menus->OpenSettings(3));
    SetAppMsgBoxHandler(oldBox);
    EXPECT_EQ(shown, QStringList{QStringLiteral("dialog failed")});
    menus->OnExecSettingsDlg = nullptr;
    // The items learn that the dialog is missing only when the menu is prepared again.
    Q_EMIT settings->aboutToShow();
    EXPECT_FALSE(settings->actions().first()->isEnabled()) << "without the dialog its items are disabled";
    menus->OnExecSettingsDlg = execSettings;
    menus->OnShortcutsActive = shortcutsActive;

    // A page-filled menu is rebuilt each time it opens (by the connection page, the current tab): a stale
    // item does not stay.
    QMenu* filter = menus->ToolMenu(TMyToolType::mtFilter);
    filter->addAction(QStringLiteral("stale"));
    Q_EMIT filter->aboutToShow();
    EXPECT_FALSE(Texts(filter).contains(QStringLiteral("stale")));

    // The status bar's menu shows exactly one of the panel's two items.
    QMenu* statusMenu = menus->StatusBarMenu();
    for (bool collapsed : {true, false}) {
        g_pAppSettings->SetAmPanelCollapsed(collapsed);
        Q_EMIT statusMenu->aboutToShow();
        EXPECT_EQ(ItemNamed(statusMenu, QStringLiteral("miAmPanelShow"))->isVisible(), collapsed);
        EXPECT_EQ(ItemNamed(statusMenu, QStringLiteral("miAmPanelHide"))->isVisible(), !collapsed);
    }

    // Listening ports: one item per port after the three fixed ones, rebuilt at each opening.
    g_pAppSettings->m_aListenItems = {{true, 25000}, {false, 25001}};
    QMenu* ports = menus->CvtSearchMenu()->findChild<QMenu*>(QStringLiteral("miListenPorts"));
    ASSERT_NE(ports, nullptr);
    Q_EMIT menus->CvtSearchMenu()->aboutToShow();
    Q_EMIT menus->CvtSearchMenu()->aboutToShow();
    EXPECT_EQ(Texts(ports), (QStringList{QStringLiteral("Check All"), QStringLiteral("Uncheck All"),
                                         QStringLiteral("-"), QStringLiteral("25000"), QStringLiteral("25001")}));
    EXPECT_TRUE(ports->actions()[3]->isChecked());
    // Index 4 is the second port, after "Check All", "Uncheck All" and the separator. It was
    // inactive, so triggering it must switch it on in the settings.
    ports->actions()[4]->trigger();
    EXPECT_TRUE(g_pAppSettings->m_aListenItems[1].m_fActive);
}

} // namespace

namespace {

TEST_F(MainWndFixture, TheTabMenuSelectsTheTabUnderTheMouseAndKeepsTheConnectionTab)
{
    StartAndOpen();
    TSmartTabBar* bar = m_pForm->TabBar();
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->DocTabs()->TabCount() >= 1; }));
    const int tabs = m_pForm->DocTabs()->TabCount();
    TSmartTab* first = bar->Tabs().Items(0);
    QMenu* menu = m_pForm->TabMenu();
    ASSERT_NE(menu, nullptr);

    // Outside the tabs nothing happens.
    Q_EMIT bar->customContextMenuRequested(QPoint(bar->width() - 2, 2));
    // The menu opens through the event queue, so the queue is emptied before checking that it did
    // not open.
    ProcessQueued();
    EXPECT_FALSE(menu->isVisible());

    const QRect rect = first->DisplayRect();
    // The right click also selects the tab under it, so the menu's items act on that tab.
    Q_EMIT bar->customContextMenuRequested(rect.center());
    ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }));
    EXPECT_EQ(bar->SelectedTab(), first);
    const auto enabled = [menu](const char* AName) {
        return menu->findChild<QAction*>(QString::fromLatin1(AName))->isEnabled();
    };
    EXPECT_FALSE(enabled("miTabSave")) << "nothing modified";
    EXPECT_FALSE(enabled("miCloseDocument")) << "the connection tab is never closed";
    // Closing several tabs makes sense only with at least two, so the expected state follows the
    // number of tabs that this start has opened.
    EXPECT_EQ(enabled("miCloseAllButThis"), tabs >= 2);
    EXPECT_EQ(enabled("miCloseAll"), tabs >= 2);
    menu->close();
    // With a single tab the item is disabled and triggering it does nothing, so the count of 1
    // holds in that case as well.
    menu->findChild<QAction*>(QStringLiteral("miCloseAll"))->trigger();
    EXPECT_EQ(m_pForm->DocTabs()->TabCount(), 1) << "Close All keeps the connection tab";
}

} // namespace
