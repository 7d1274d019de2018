// The main window in process, offscreen, in temporary XDG folders: start-up on a real database, the
// database-open dialog, closing with and without saving, the hand-over from the real executable,
// popups, the program-messages panel and the menu bar. Each test keeps a PNG of the window in
// "screenshots/" of the folder it runs in.

#include "main_window/uAppMsgsPanel.h"
#include "settings_dialogs/uAutoExitDlg.h"
#include "settings_dialogs/uProcessingDlg.h"
#include "settings_dialogs/uNotificationsWnd.h"
#include "main_window/uDbOpenErrorDlg.h"
#include "main_window/uMainMenuBar.h"
#include "main_window/uMainStatusBar.h"
#include "app/uAppUpdater.h"
#include "main_window/uMainWnd.h"
#include "main_window/uPopupMsg.h"
#include "support/gui/GuiWait.h"

#include "app/uAppStartup.h"
#include "foundation/uAppSettings.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

namespace {

void KeepScreenshot(QWidget* AWidget, const QString& AName)
{
#ifdef __SANITIZE_THREAD__
    // Qt renders and converts the grab on its own pooled threads, which the sanitizer cannot follow.
    (void)AWidget;
    (void)AName;
    return;
#endif
    const QString sDir = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(sDir);
    const QString sFile = sDir + QLatin1Char('/') + AName + QStringLiteral(".png");
    if (AWidget->grab().save(sFile, "PNG"))
        std::cout << "screenshot: " << sFile.toStdString() << std::endl;
}

QString BuiltProgram()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -3) +
           QStringLiteral("/src/Brelvapp");
}

// Waits as the program's event loop does: the loop blocks between events, so the window's idle work runs.
bool WaitIdle(const std::function<bool()>& APredicate)
{
    return WaitFor([&] {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        return APredicate();
    });
}

struct TSettingsObserver
{
    std::vector<TAppSettings::TAppSetUFlags> aCalls;
    void OnChange(TSimpleNotifier*) { aCalls.push_back(g_pAppSettings->U().m_nFlags); }
};

class MainWndFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        for (const char* p : {"config", "data", "run", "bin"})
            ASSERT_TRUE(QDir().mkpath(Path(p)));
        QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* p : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            m_aOldEnv.emplace_back(p, qgetenv(p));
        qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
        qputenv("XDG_DATA_HOME", Path("data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", Path("run").toUtf8());
        TApp::SetExeFileName(Path("bin/Brelvapp"));
    }
    void TearDown() override
    {
        m_pForm.reset();
        if (g_pApp != nullptr)
            AppExitProc();
        TApp::SetExeFileName({});
        SetNextAppMsgBoxAnswer(std::nullopt);
        for (const auto& [sName, sValue] : m_aOldEnv)
            qputenv(sName.c_str(), sValue);
    }

    QString Path(const QString& AName) const { return m_oDir.path() + QLatin1Char('/') + AName; }
    QString DocDir() const { return Path("data/Tamberlyn/Brelvapp"); }
    QString DbFile() const { return DocDir() + QStringLiteral("/Brelvapp_2.db"); }
    QString SettingsFile() const { return Path("config/Tamberlyn/Brelvapp/Brelvapp.json"); }

    // Start-up as the program block runs it ("-n": no single-instance check against other tests).
    void Start()
    {
        ASSERT_TRUE(AppStartup({QStringLiteral("-n")}));
        std::unique_ptr<QObject> p = TfmMain::Create();
        m_pForm.reset(static_cast<TfmMain*>(p.release()));
    }
    void StartAndOpen()
    {
        Start();
        ASSERT_TRUE(WaitFor([this] { return m_pForm->PostInitDone(); }));
    }

    QTemporaryDir m_oDir;
    std::vector<std::pair<std::string, QByteArray>> m_aOldEnv;
    std::unique_ptr<TfmMain> m_pForm;
};

} // namespace

TEST_F(MainWndFixture, FirstStartCreatesTheDatabaseShowsReadyAndClosingSaves)
{
    StartAndOpen();
    EXPECT_TRUE(g_pDbDoc->Opened());
    EXPECT_TRUE(QFileInfo(DbFile()).isFile());
    ASSERT_TRUE(WaitIdle([this] { return m_pForm->StatusBar()->Text() == QStringLiteral("Ready"); }));
    // The caption names the current tab: the connection page, opened first.
    EXPECT_EQ(m_pForm->windowTitle(), QStringLiteral("Brelvane - Connection"));
    EXPECT_EQ(g_pAppMainWnd, m_pForm.get());
    KeepScreenshot(m_pForm.get(), QStringLiteral("main_window_ready"));

    g_pAppSettings->SetSnapToEdges(true);
    ASSERT_TRUE(m_pForm->close());
    EXPECT_FALSE(g_pAppSettings->Modified());
    TAppSettings saved(false);
    saved.SetFileName(SettingsFile());
    saved.Load();
    EXPECT_TRUE(saved.m_fSnapToEdges);
    // Destruction stops the services and closes the document.
    m_pForm.reset();
    EXPECT_FALSE(g_pDbDoc != nullptr && g_pDbDoc->Opened());
    EXPECT_EQ(g_pAppMainWnd, nullptr);
}

TEST_F(MainWndFixture, ExitWithoutSavingSavesNothing)
{
    StartAndOpen();
    g_pAppSettings->SetSnapToEdges(true);
    m_pForm->findChild<QAction*>(QStringLiteral("actExitWithoutSaving"))->trigger();
    EXPECT_FALSE(m_pForm->isVisible());
    EXPECT_FALSE(QFile::exists(SettingsFile()));
}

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
    bool fLatestBackupEnabled = true;
    WhenModalShown([&](QWidget* AModal) {
        auto* pDlg = qobject_cast<TfmDbOpenErrorDlg*>(AModal);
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
    Start();
    g_pAppSettings->SetSnapToEdges(true);
    ASSERT_TRUE(WaitFor([this] { return !m_pForm->isVisible(); }));
    EXPECT_FALSE(m_pForm->PostInitDone());
    EXPECT_FALSE(sError.isEmpty());
    EXPECT_NE(sError, QStringLiteral("Error."));
    EXPECT_TRUE(QFile::exists(SettingsFile())) << "modified settings are saved";
    QFile db(DbFile());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), aGarbage);
    EXPECT_FALSE(QFile::exists(DbFile() + QStringLiteral(".old")));
}

TEST_F(MainWndFixture, ASecondStartHandsItsReaderOverAndEnds)
{
    StartAndOpen();
    TSettingsObserver obs;
    g_pAppSettings->AddNotifyHandler<&TSettingsObserver::OnChange>(&obs);
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path("data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    ASSERT_TRUE(QFileInfo(BuiltProgram()).isExecutable()) << BuiltProgram().toStdString();
    second.start(BuiltProgram(), {QStringLiteral("-rd=/dev/ttyUSB7")});
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_EQ(obs.aCalls.size(), 1u) << "observers are told once";
    EXPECT_TRUE(obs.aCalls[0].Contains(TAppSetUFlag::asufDeskReader));
    EXPECT_EQ(g_pAppSettings->m_sDeskReader, QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(g_pAppCmdLineInfo, nullptr) << "the parsed command line is freed";
    g_pAppSettings->RemoveNotifyHandler(&obs);
}

TEST_F(MainWndFixture, HandOverReloadsOnlyAnotherSettingsFile)
{
    StartAndOpen();
    g_pAppSettings->Save();
    ASSERT_TRUE(QFile::copy(SettingsFile(), Path("other.json")));
    g_pAppSettings->m_nPopupMax = 9;
    // The same file by another path: not reloaded.
    const QString sOtherSpelling = Path("config/../config/Tamberlyn/Brelvapp/Brelvapp.json");
    EXPECT_TRUE(m_pForm->CopyData_OnCommandLine(QStringLiteral("-i=\"%1\"").arg(sOtherSpelling)));
    EXPECT_EQ(g_pAppSettings->m_nPopupMax, 9);
    EXPECT_EQ(g_pAppSettings->FileName(), SettingsFile());
    // Another file: loaded.
    EXPECT_TRUE(m_pForm->CopyData_OnCommandLine(QStringLiteral("-i=\"%1\"").arg(Path("other.json"))));
    EXPECT_EQ(g_pAppSettings->m_nPopupMax, 5);
    EXPECT_EQ(g_pAppSettings->FileName(), Path("other.json"));
}

TEST_F(MainWndFixture, TheSixthPopupClosesTheOldestAndTakesItsSlot)
{
    StartAndOpen();
    ASSERT_EQ(g_pAppSettings->m_nPopupMax, 5);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_pForm->ShowPopupMsg(int(TLogMsgType::lmInfo), QStringLiteral("Task %1").arg(i),
                                          QStringLiteral("Door 1 opened")));
    EXPECT_EQ(m_pForm->PopupMsgCount(), 5);
    const QPoint ptFirst = m_pForm->PopupMsgs()[0]->pos();
    EXPECT_EQ(m_pForm->PopupMsgs()[1]->pos(), ptFirst - QPoint(0, g_pAppSettings->m_nPopupHeight + 2));
    KeepScreenshot(m_pForm->PopupMsgs()[0], QStringLiteral("popup_message"));
    EXPECT_FALSE(m_pForm->PopupMsgs()[0]->isActiveWindow()) << "a popup never takes the focus";

    ASSERT_TRUE(m_pForm->ShowPopupMsg(int(TLogMsgType::lmError), QStringLiteral("Task 5"), QStringLiteral("Alarm")));
    EXPECT_EQ(m_pForm->PopupMsgCount(), 5);
    EXPECT_EQ(m_pForm->PopupMsgs()[0]->FTitle, QStringLiteral("Task 5"));
    EXPECT_EQ(m_pForm->PopupMsgs()[0]->pos(), ptFirst);

    // A popup the user closes is dropped by the main window.
    m_pForm->PopupMsgs()[2]->close();
    ASSERT_TRUE(WaitFor([this] { return m_pForm->PopupMsgCount() == 4; }));

    g_pAppSettings->m_nPopupMax = 0;
    EXPECT_FALSE(m_pForm->ShowPopupMsg(int(TLogMsgType::lmInfo), QStringLiteral("T"), QStringLiteral("M")));
}

TEST_F(MainWndFixture, MessagesPanelShowsTheNewestFirstAndCopiesRows)
{
    StartAndOpen();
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
    EXPECT_EQ(pList->FetchRow(0).ImageIndex, 0);
    EXPECT_EQ(pList->FetchRow(1).ImageIndex, 1);
    KeepScreenshot(m_pForm.get(), QStringLiteral("main_window_messages"));

    pList->SelectRows({1, 2, 3}, 1);
    const QStringList aLines = pPanel->SelectedRowsText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(aLines.size(), 3);
    for (const QString& s : aLines)
        EXPECT_EQ(s.count(QLatin1Char('\t')), pList->ColumnCount() - 1);
    EXPECT_TRUE(aLines[0].endsWith(QStringLiteral("third")));
    EXPECT_TRUE(pPanel->SelectedRowsText().endsWith(QStringLiteral("\r\n")));

    // Collapsing through the settings hides it; the status bar's toggle opens it again.
    g_pAppSettings->SetAmPanelCollapsed(true);
    EXPECT_TRUE(m_pForm->IsAppMsgsPanelCollapsed());
}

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
    EXPECT_TRUE(pBar->FormKeyDown(&noAccel));
    EXPECT_FALSE(pBar->IsMenuActive());
    EXPECT_EQ(pBar->FindButtonFromAccel(Qt::Key_F), pBar->actions().first());
    pBar->EnterMenuMode();
    EXPECT_EQ(pBar->actions().first()->text(), QStringLiteral("&File"));
    pBar->LeaveMenuMode();
    EXPECT_EQ(pBar->actions().first()->text(), QStringLiteral("File"));
    ASSERT_TRUE(WaitIdle([&] { return pBar->isHidden(); })) << "leaving the menu hides the bar again";

    // Alt alone takes the keyboard to the bar in menu mode; Esc leaves it and the bar hides.
    m_pForm->activateWindow();
    QTest::keyPress(m_pForm.get(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(m_pForm.get(), Qt::Key_Alt, Qt::NoModifier);
    EXPECT_TRUE(pBar->isVisible());
    EXPECT_TRUE(pBar->IsMenuActive());
    EXPECT_EQ(pBar->actions().first()->text(), QStringLiteral("&File"));
    QTest::keyClick(pBar, Qt::Key_Escape);
    EXPECT_FALSE(pBar->IsMenuActive());
    ASSERT_TRUE(WaitIdle([&] { return pBar->isHidden(); }));
}

TEST_F(MainWndFixture, WithoutATrayMinimisingKeepsTheWindowReachable)
{
    StartAndOpen();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    g_pAppSettings->SetTrayIcon(true, false);
    m_pForm->showMinimized();
    ProcessQueued();
    m_pForm->UpdateTrayIcon();
    EXPECT_TRUE(m_pForm->isVisible());
    EXPECT_FALSE(m_pForm->TrayIcon()->isVisible());
}

TEST_F(MainWndFixture, AutomaticExitConfirmedDuringADialogClosesWhenTheDialogHasEnded)
{
    StartAndOpen();
    // A modal dialog is open when the automatic exit arrives; the exit dialog is confirmed with Close.
    WhenModalShown([&](QWidget*) {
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
    EXPECT_TRUE(m_pForm->isVisible());
    ASSERT_TRUE(WaitIdle([this] { return !m_pForm->isVisible(); }));
}

TEST_F(MainWndFixture, AutomaticExitCancelledClearsTheRestartAndKeepsTheWindow)
{
    StartAndOpen();
    SetRestartFlag(true);
    WhenModalShown([](QWidget* AModal) {
        auto* pExit = qobject_cast<TfmAutoExitDlg*>(AModal);
        ASSERT_NE(pExit, nullptr);
        pExit->btnCancel->click();
    });
    PostMessage(m_pForm->Handle(), TfmMain::UM_AUTO_EXIT);
    ASSERT_TRUE(WaitFor([] { return !RestartFlag(); }));
    ProcessQueued();
    EXPECT_TRUE(m_pForm->isVisible());
}

TEST_F(MainWndFixture, NotificationsGoToTheNotificationsWindow)
{
    StartAndOpen();
    g_pApp->ShowNotification(int(TLogMsgType::lmWarning), QStringLiteral("Task"), QStringLiteral("Door 2 left open"));
    ASSERT_NE(NotificationWnd(), nullptr);
    EXPECT_TRUE(NotificationWnd()->isVisible());
    EXPECT_EQ(NotificationWnd()->parentWidget(), m_pForm.get());
}

TEST_F(MainWndFixture, DoNotAskWithCancelAnswersNoAndIsNeverAskedAgain)
{
    StartAndOpen();
    ASSERT_TRUE(m_pForm->CanConfirm(TConfirmFlag::cfDeleteItem));
    SetNextConfirmAnswer(TConfirmAnswer{false, true});
    EXPECT_FALSE(m_pForm->Confirm(QStringLiteral("Delete the converter?"), TConfirmFlag::cfDeleteItem));
    EXPECT_FALSE(m_pForm->CanConfirm(TConfirmFlag::cfDeleteItem));
    EXPECT_FALSE(m_pForm->CanConfirm(static_cast<TConfirmFlag>(16))) << "flags above 15 are never asked";

    // Quitting asks only when the user wants it, and Cancel keeps the window.
    EXPECT_FALSE(m_pForm->CanConfirm(TConfirmFlag::cfAppExit));
    g_pAppSettings->SetConfirmFlag(TConfirmFlag::cfAppExit, true);
    SetNextConfirmAnswer(TConfirmAnswer{false, false});
    EXPECT_FALSE(m_pForm->close());
    EXPECT_TRUE(m_pForm->isVisible());
}

TEST_F(MainWndFixture, TheStatusBarFollowsTheWindowsFontUnlessItHasItsOwn)
{
    StartAndOpen();
    const int nWindowSize = m_pForm->font().pointSize();
    EXPECT_EQ(m_pForm->StatusBar()->font().pointSize(), nWindowSize);
    TAppThemeFonts fonts;
    fonts[TAppFontElementId::afeStatusBar] = TAppThemeFont{QString(), nWindowSize + 5};
    g_pAppSettings->SetFonts(fonts);
    EXPECT_EQ(m_pForm->StatusBar()->font().pointSize(), nWindowSize + 5);
    g_pAppSettings->SetFonts({});
    EXPECT_EQ(m_pForm->StatusBar()->font().pointSize(), m_pForm->font().pointSize());
}

TEST_F(MainWndFixture, ABusyListeningPortIsReportedOnceAndItsOpeningAfterwards)
{
    // A port another program holds: the device search keeps trying to listen on it.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    const uint16_t nPort = holder.serverPort();
    ASSERT_TRUE(AppStartup({QStringLiteral("-n")}));
    g_pAppSettings->m_aListenItems = {TListenItem{true, nPort}};
    g_pAppSettings->m_nOpenListenerPeriod = 100;
    m_pForm.reset(static_cast<TfmMain*>(TfmMain::Create().release()));
    const QString sError = QStringLiteral("Error opening TCP port %1 for converter listening").arg(nPort);
    const QString sOpen = QStringLiteral("TCP port %1 is open for listening to converters in Client mode.").arg(nPort);
    auto Count = [](const QString& AStart) {
        return std::count_if(g_pApp->m_oAppMsgs.begin(), g_pApp->m_oAppMsgs.end(), [&](const TAppCmdMsg& m) {
            return m.m_sSource == QStringLiteral("Device Search") && m.m_sText.startsWith(AStart);
        });
    };
    ASSERT_TRUE(WaitFor([&] { return Count(sError) > 0; }));
    // The port stays busy for ten retry periods; none of the failed tries adds a message.
    QDeadlineTimer busy(1000);
    WaitFor([&] { return busy.hasExpired(); });
    holder.close();
    ASSERT_TRUE(WaitFor([&] { return Count(sOpen) > 0; }));
    EXPECT_EQ(Count(sError), 1);
    const auto itError = std::find_if(g_pApp->m_oAppMsgs.begin(), g_pApp->m_oAppMsgs.end(),
                                      [&](const TAppCmdMsg& m) { return m.m_sText.startsWith(sError); });
    EXPECT_EQ(itError->m_nType, TLogMsgType::lmError);
    EXPECT_TRUE(itError->m_sText.contains(QStringLiteral("(code 0x"))) << itError->m_sText.toStdString();
}

TEST_F(MainWndFixture, HintsShowTheirLongPartInTheStatusBarUntilTheyEnd)
{
    StartAndOpen();
    ASSERT_TRUE(WaitIdle([this] { return m_pForm->StatusBar()->Text() == QStringLiteral("Ready"); }));
    QStatusTipEvent tip(QStringLiteral("Exit|Closes the program"));
    QCoreApplication::sendEvent(m_pForm.get(), &tip);
    EXPECT_EQ(m_pForm->StatusBar()->Text(), QStringLiteral("Closes the program"));
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(m_pForm.get(), &none);
    ASSERT_TRUE(WaitIdle([this] { return m_pForm->StatusBar()->Text() == QStringLiteral("Ready"); }));
}

TEST_F(MainWndFixture, APopupClickShowsTheWindowAndADragIsNoClick)
{
    StartAndOpen();
    ASSERT_TRUE(m_pForm->ShowPopupMsg(int(TLogMsgType::lmInfo), QStringLiteral("Task"), QStringLiteral("Done")));
    TfmPopupMsg* pPopup = m_pForm->PopupMsgs()[0];
    const QPoint ptStart = pPopup->pos();
    // Pressed and released 10 pixels apart: the popup moves and stays open.
    QTest::mousePress(pPopup, Qt::LeftButton, {}, QPoint(40, 40));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), pPopup->mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pPopup, &move);
    QTest::mouseRelease(pPopup, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(pPopup->pos(), ptStart + QPoint(10, 10));
    EXPECT_TRUE(pPopup->isVisible());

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
    m_pForm->resize(800, 700);
    g_pAppSettings->SetAmPanelCollapsed(false);
    TfmAppMsgsPanel* pPanel = m_pForm->AppMsgsPanel();
    ASSERT_NE(pPanel, nullptr);
    ProcessQueued();
    QWidget* pClient = m_pForm->centralWidget();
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
    EXPECT_EQ(pPanel->geometry().bottom(), pClient->height() - 1);
    EXPECT_FALSE(pClient->layout()->indexOf(pPanel) >= 0) << "no longer in the docked layout";
    KeepScreenshot(m_pForm.get(), QStringLiteral("main_window_messages_popup"));
}

namespace {

class TPendingTestCmd : public TZAppCmd
{
public:
    void BreakCmd() override { m_hrStatus = E_ABORT; }
    void UpdateStatus() override {}
};

} // namespace

TEST_F(MainWndFixture, AForegroundCommandGetsTheProgressDialogAndItsStatusInTheBar)
{
    StartAndOpen();
    InstallProcessingDlg();
    bool fDialogShown = false;
    WhenModalShown([&](QWidget* AModal) {
        auto* pDlg = qobject_cast<TfmProcessingDlg*>(AModal);
        ASSERT_NE(pDlg, nullptr);
        fDialogShown = true;
        pDlg->BackgroundButton()->click();
    });
    auto* pCmd = new TPendingTestCmd;
    pCmd->m_sInitiator = QStringLiteral("Converter 5");
    pCmd->m_sCmdName = QStringLiteral("Firmware update");
    pCmd->m_nPos = 30;
    pCmd->m_nMax = 120;
    g_pApp->AddCmd(pCmd);
    ASSERT_TRUE(WaitIdle([&] { return fDialogShown && pCmd->m_fBgMode; }));
    // In the background the command's status shows once the start message's time is over.
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->StatusBar()->Progress() >= 0; }));
    EXPECT_FLOAT_EQ(m_pForm->StatusBar()->Progress(), 0.25f);
    EXPECT_EQ(m_pForm->StatusBar()->Text(), pCmd->GetStatusText(false));
    pCmd->m_hrStatus = S_OK;
    g_pApp->UpdateCmdsStatus();
    ASSERT_TRUE(WaitIdle([this] { return m_pForm->StatusBar()->Progress() < 0; }));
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
    EXPECT_FALSE(m_pForm->IsWndTimerActive(TfmMain::kTimerCheckUpdates));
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
    m_pForm.reset();
    AppExitProc();
    SetAppUpdateAddresses(QStringLiteral("https://127.0.0.1:1/release.txt"), {});
    Start();
    EXPECT_TRUE(m_pForm->IsWndTimerActive(TfmMain::kTimerCheckUpdates));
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
    const QStringList aBackups = QDir(sBackupDir).entryList({QStringLiteral("*.bak")}, QDir::Files, QDir::Time);
    ASSERT_FALSE(aBackups.isEmpty());
    ASSERT_TRUE(QFile::copy(sBackupDir + QLatin1Char('/') + aBackups[0], Path("chosen.bak")));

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
                TfmDbOpenErrorDlg::SetNextRestoreFile(Path("chosen.bak"));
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
        AppExitProc();
    }
}
