// Backups in the main window: the items of "Restore from backup", restoring a real database from a
// numbered backup and from a chosen file, a refusing tab that cancels the restore, and the clean-up
// after start-up.

#include "MainWndTestUtil.h"
#include "main_window/uDocPage.h"

#include "app/uApp.h"
#include "database/uDbBackup.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTime.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainBackupMenu.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uDocTabData.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Checks which backup files the main window offers, restores and cleans up, with real files in the
// backup folder. The restore tests add an area to the default facility as a marker after a backup
// is made, run the restore and look whether the marker is still there. The restore's question is
// answered through the message box handler or on the real box, and logging pages stand in for
// documents that may refuse to close. File times are set by hand, because the question's date and
// the clean-up's age limit go by them.
void TouchBackup(const QString& APath, const QDateTime& ATime)
{
    // WriteOnly creates the file or empties an existing one; one byte is enough where a test looks
    // at names and times but does not restore.
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    ASSERT_TRUE(file.flush()); // written before the time is set, or closing would stamp it anew
    ASSERT_TRUE(file.setFileTime(ATime, QFileDevice::FileModificationTime));
}

// A page of a document that shows the database's objects; it can refuse to close.
class TBackupTestPage : public TDocPage
{
public:
    // The log belongs to the test, so entries of several pages end up in one list, in the order of
    // the calls.
    explicit TBackupTestPage(QStringList& ALog) : m_rLog(ALog) {}
    // Claims unsaved changes, so that a missing "saved" entry in the log means something.
    bool GetModifiedFlag() override { return true; }
    void Save() override { m_rLog << QStringLiteral("saved"); }
    void OnTabClose(bool ASave, bool AAuto) override
    {
        // Throws before anything is logged, so a refused close leaves no entry. An accepted one
        // writes the flags as digits: false and true give "close save=0 auto=1".
        if (s_fRefuse)
            throw std::runtime_error("busy");
        m_rLog << QStringLiteral("close save=%1 auto=%2").arg(ASave).arg(AAuto);
    }

    // Static, so one switch reaches pages that the tab host creates through its callback.
    static inline bool s_fRefuse = false;

private:
    QStringList& m_rLog;
};

class MainWndBackupTest : public MainWndFixture
{
protected:
    // A restore asks first: the boxes answer with the answer set next.
    void SetUp() override
    {
        MainWndFixture::SetUp();
        InstallAppMsgBoxUi();
    }
    void TearDown() override
    {
        // The switch outlives the test. It is cleared before the base class tears down, so a page
        // closed there does not throw.
        TBackupTestPage::s_fRefuse = false;
        MainWndFixture::TearDown();
        SetAppMsgBoxHandler({});
    }

    QString BackupDir() const { return g_pApp->GetFullBackupDirPath(true); }
    // Fills the menu anew, then reads the captions of the items behind the placeholder. What it
    // returns is therefore the state of the folder at the time of the call.
    QStringList LastBackupCaptions() const
    {
        m_pForm->InitLastBackupMenu();
        QStringList a;
        const QList<QAction*> items = m_pForm->RestoreBackupMenu()->actions();
        // Without a placeholder indexOf() gives -1, so the loop starts at 0 and the fixed items of
        // the menu are listed too.
        for (qsizetype i = items.indexOf(LastBackupsPlaceholder()) + 1; i < items.size(); ++i)
            a << items[i]->text();
        return a;
    }
    QAction* LastBackupsPlaceholder() const
    {
        return m_pForm->RestoreBackupMenu()->findChild<QAction*>(QStringLiteral("miLastBackups"));
    }
    // A missing default facility counts as a missing area, so the check also works on a database
    // that has none.
    bool HasArea(const QString& AName) const
    {
        TFacility* pFac = g_pDbDoc->GetDefFacility(false);
        return pFac != nullptr && pFac->FindAreaByName(AName) >= 0;
    }
    void OpenTestTabs(QStringList& ALog)
    {
        // The tab type is ignored: the four tabs get the same kind of page, and the log cannot
        // tell them apart.
        m_pForm->DocTabs()->OnCreatePage = [&ALog](TDocTabType) -> QWidget* { return new TBackupTestPage(ALog); };
        // Takes an error without showing it, so a refusing page does not bring up a message in the
        // test.
        m_pForm->DocTabs()->OnSaveError = [](std::exception_ptr) {};
        for (TDocTabType type : {TDocTabType::DocTabFacility, TDocTabType::DocTabTasks, TDocTabType::DocTabController,
                                 TDocTabType::DocTabConverter})
            m_pForm->DocTabs()->AddTab(type, std::monostate{}, true, false);
    }
};

// The file name must match the database's name and the ".bak" ending without regard to case, with
// an int32 between them. "1.5" and "x" are no integers, 99999999999 is above 2147483647, and
// ".bak.old" has the wrong ending.
TEST(BackupMenuItems, NumbersThatAreNoIntegerAndOtherDatabasesAreSkipped)
{
    const TDateTime dt = QDateTimeToDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6)));
    const struct
    {
        const char* m_sName;
        int32_t m_nNumber; // -1: skipped
    } cases[] = {
        {"Brelvapp_2.db_7.bak", 7},     {"BRELVAPP_2.DB_12.BAK", 12}, {"Brelvapp_2.db_x.bak", -1},
        {"Brelvapp_2.db_1.5.bak", -1},  {"Brelvapp_2.db_.bak", -1},   {"Brelvapp_2.db_99999999999.bak", -1},
        {"Other_2.db_3.bak", -1},       {"Brelvapp_2.db_4.bak.old", -1},
    };
    std::vector<TDbBackupInfo> list;
    for (const auto& c : cases)
        list.push_back({QString::fromLatin1(c.m_sName), dt});
    const std::vector<TBackupMenuItem> items = BackupMenuItems(list, QStringLiteral("Brelvapp_2.db"));
    std::vector<int32_t> numbers;
    for (const TBackupMenuItem& item : items)
        numbers.push_back(item.m_nNumber);
    // The order counts as well: the items come in the order of the list passed in.
    EXPECT_EQ(numbers, (std::vector<int32_t>{7, 12}));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].m_sCaption,
              QLocale().toString(DateTimeToQDateTime(dt), QLocale::ShortFormat) + QStringLiteral(" \"Brelvapp_2.db_7.bak\""));
}

TEST_F(MainWndBackupTest, TheMenuListsTheFiftyNewestBackupsAndReusesItsItems)
{
    StartAndOpen();
    // A day back keeps all 60 stamps in the past: the newest is base plus one hour, about 23 hours
    // ago.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    // Backups already there would take places among the fifty and shift the expected numbers.
    for (const QString& name : QDir(BackupDir()).entryList({QStringLiteral("*.bak")}, QDir::Files))
        QFile::remove(BackupDir() + QLatin1Char('/') + name);
    // A higher number is also a minute newer, so number 60 must come first.
    for (int i = 1; i <= 60; ++i)
        TouchBackup(BackupDir() + QStringLiteral("/Brelvapp_2.db_%1.bak").arg(i), base.addSecs(i * 60));
    QStringList captions = LastBackupCaptions();
    ASSERT_EQ(captions.size(), 50) << captions.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(captions.first().endsWith(QStringLiteral("\"Brelvapp_2.db_60.bak\"")));
    // Fifty items from 60 downwards end at 11; numbers 10 to 1 are the ones cut off.
    EXPECT_TRUE(captions.last().endsWith(QStringLiteral("\"Brelvapp_2.db_11.bak\"")));
    EXPECT_FALSE(LastBackupsPlaceholder()->isVisible());

    // Opened again with fewer backups: the items left over are gone.
    for (int i = 1; i <= 57; ++i)
        QFile::remove(BackupDir() + QStringLiteral("/Brelvapp_2.db_%1.bak").arg(i));
    // Numbers 58, 59 and 60 are left, newest first, so index 2 holds 58.
    captions = LastBackupCaptions();
    ASSERT_EQ(captions.size(), 3);
    EXPECT_TRUE(captions[2].endsWith(QStringLiteral("\"Brelvapp_2.db_58.bak\"")));
}

// Runs the restore three times: with a refusing tab, with a refused connection close, and
// accepted. The first two must leave "Hall" in place, the last must remove it.
TEST_F(MainWndBackupTest, ARestoreBringsTheBackupsContentBackAfterClosingTheDocumentsUnsaved)
{
    StartAndOpen();
    const QString dir = BackupDir();
    // The action is looked up by its object name in the menus of the window, so the test goes the
    // same way as a user's click.
    QAction* create = nullptr;
    for (QMenu* menu : m_pForm->findChildren<QMenu*>())
        for (QAction* item : menu->actions())
            if (item->objectName() == QStringLiteral("actCreateBackup"))
                create = item;
    ASSERT_NE(create, nullptr);
    create->trigger(); // the Tools menu's "Create Backup"
    const int64_t number = GetHighestDbBackupNumber(dir, g_pDbDoc->FileName());
    ASSERT_GT(number, 0);
    // The program messages say where the backup is, once it is there.
    ASSERT_FALSE(g_pApp->m_oAppMsgs.empty());
    const QString sMade = DbBackupPath(dir, g_pDbDoc->FileName(), number);
    EXPECT_EQ(g_pApp->m_oAppMsgs.back().m_sText, QStringLiteral("The backup \"%1\" has been created.").arg(sMade));
    EXPECT_EQ(g_pApp->m_oAppMsgs.back().m_nType, TLogMsgType::lmInfo);
    EXPECT_TRUE(QFileInfo::exists(sMade));
    TFacility* pFac = g_pDbDoc->GetDefFacility(true);
    ASSERT_NE(pFac, nullptr);
    // Added after the backup, so "Hall" is missing from the backup and disappears once the restore
    // has really happened.
    pFac->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
    ASSERT_TRUE(HasArea(QStringLiteral("Hall")));

    QStringList log;
    OpenTestTabs(log);
    // Four test tabs and the connection tab.
    ASSERT_EQ(m_pForm->DocTabs()->TabCount(), 5);

    // One tab refuses: nothing is restored, and the tabs after it in the walk (before it in the bar) stay.
    TBackupTestPage::s_fRefuse = true;
    const QStringList captions = LastBackupCaptions();
    // With no backup listed, last() below would be one of the menu's fixed items.
    ASSERT_FALSE(captions.isEmpty());
    SetNextAnswer(TMsgBoxResult::Yes);
    m_pForm->RestoreBackupMenu()->actions().last()->trigger();
    EXPECT_TRUE(HasArea(QStringLiteral("Hall")));
    EXPECT_EQ(m_pForm->DocTabs()->TabCount(), 5);

    // A refused connection close cancels too.
    TBackupTestPage::s_fRefuse = false;
    int closeCalls = 0;
    // Returning false refuses. The counter shows that the restore got as far as asking, and asked
    // once.
    m_pForm->OnCloseAllConnections = [&closeCalls] {
        ++closeCalls;
        return false;
    };
    SetNextAnswer(TMsgBoxResult::Yes);
    m_pForm->miRestoreBackupX(int32_t(number));
    EXPECT_EQ(closeCalls, 1);
    EXPECT_TRUE(HasArea(QStringLiteral("Hall")));

    // Accepted: the converter, controller and facility tabs close unsaved; connection and tasks stay.
    m_pForm->OnCloseAllConnections = [] { return true; };
    // Drops the entries of the cancelled tries, so the checks below see the accepted restore
    // alone.
    log.clear();
    // Brings back whatever tabs the cancelled restore had closed.
    OpenTestTabs(log);
    SetNextAnswer(TMsgBoxResult::Yes);
    m_pForm->miRestoreBackupX(int32_t(number));
    EXPECT_FALSE(HasArea(QStringLiteral("Hall")));
    EXPECT_FALSE(log.contains(QStringLiteral("saved")));
    EXPECT_TRUE(log.contains(QStringLiteral("close save=0 auto=1")));
    const TDocTabHost& tabs = *m_pForm->DocTabs();
    for (int i = 0; i < tabs.TabCount(); ++i) {
        const TDocTabType type = tabs.GetTabData(i)->m_nType;
        EXPECT_TRUE(type == TDocTabType::DocTabConnect || type == TDocTabType::DocTabTasks) << int(type);
    }
    EXPECT_TRUE(m_pForm->isVisible());
}

TEST_F(MainWndBackupTest, BrowseRestoresAChosenFileAndCancelChangesNothing)
{
    StartAndOpen();
    g_pDbDoc->CreateBackup();
    // The name has no number and does not match the database, so this file can be reached by
    // browsing but not through the menu.
    const QString chosen = Path("chosen.bak");
    ASSERT_TRUE(QFile::copy(DbBackupPath(BackupDir(), g_pDbDoc->FileName(),
                                         GetHighestDbBackupNumber(BackupDir(), g_pDbDoc->FileName())),
                            chosen));
    g_pDbDoc->GetDefFacility(true)->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);

    // An empty name is the answer of a cancelled file dialog.
    SetNextFileName(QString());
    EXPECT_FALSE(m_pForm->DoRestoreFromBackup());
    // Stops here if the dialog was not asked for, as the next line reads the first entry.
    ASSERT_EQ(AskedFiles().size(), 1u);
    EXPECT_EQ(AskedFiles()[0].sInitialDir, BackupDir());
    EXPECT_TRUE(HasArea(QStringLiteral("Hall")));

    SetNextFileName(chosen);
    SetNextAnswer(TMsgBoxResult::Yes);
    EXPECT_TRUE(m_pForm->DoRestoreFromBackup());
    EXPECT_FALSE(HasArea(QStringLiteral("Hall")));
    EXPECT_TRUE(g_pDbDoc->Opened());
}

TEST_F(MainWndBackupTest, ARestoreAsksNamingTheBackupsDateAndLeavesNoTemporaryFiles)
{
    StartAndOpen();
    // The first start made no backup: an empty database is no restore point.
    EXPECT_EQ(GetHighestDbBackupNumber(BackupDir(), g_pDbDoc->FileName()), 0);
    EXPECT_TRUE(LastBackupCaptions().isEmpty());
    // Goes into the backup, while "Lobby" below comes after it. A restore must therefore keep
    // "Hall" and lose "Lobby".
    g_pDbDoc->GetDefFacility(true)->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
    g_pDbDoc->CreateBackup();
    const int64_t number = GetHighestDbBackupNumber(BackupDir(), g_pDbDoc->FileName());
    ASSERT_GT(number, 0);
    const QString sBackup = DbBackupPath(BackupDir(), g_pDbDoc->FileName(), number);
    // Three days back, so a question that named today's date would fail the check.
    const QDateTime dtBackup = QDateTime::currentDateTime().addDays(-3);
    {
        QFile file(sBackup);
        // WriteOnly alone would empty the backup, which is still to be restored; ReadWrite keeps
        // its content.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(dtBackup, QFileDevice::FileModificationTime));
    }
    g_pDbDoc->GetDefFacility(true)->NewArea(QStringLiteral("Lobby"), QString(), false, nullptr, -1);
    m_pForm->OnCloseAllConnections = [] { return true; };

    QStringList aAsked;
    TMsgBoxResult nAnswer = TMsgBoxResult::No;
    // Takes the locals by reference: changing nAnswer later changes the reply without a new
    // handler, and the old handler must be back before they go out of scope.
    const TMsgBoxHandler fnOld = SetAppMsgBoxHandler([&](const QString& AText, TMsgBoxIcon, TMsgBoxButtons AButtons) {
        aAsked << AText;
        EXPECT_EQ(AButtons, TMsgBoxButtons::YesNoDefaultNo) << "Enter keeps the database";
        return nAnswer;
    });
    // "No" keeps the database as it is, from the menu and from a chosen file.
    m_pForm->miRestoreBackupX(int32_t(number));
    SetNextFileName(sBackup);
    EXPECT_FALSE(m_pForm->DoRestoreFromBackup());
    EXPECT_TRUE(HasArea(QStringLiteral("Lobby")));
    // One question from the menu and one from the chosen file.
    ASSERT_EQ(aAsked.size(), 2);
    const QString sDate = QLocale().toString(dtBackup, QLocale::LongFormat);
    for (const QString& sText : aAsked)
        EXPECT_TRUE(sText.contains(sDate)) << sText.toStdString();

    nAnswer = TMsgBoxResult::Yes;
    m_pForm->miRestoreBackupX(int32_t(number));
    SetAppMsgBoxHandler(fnOld);
    EXPECT_TRUE(HasArea(QStringLiteral("Hall")));
    EXPECT_FALSE(HasArea(QStringLiteral("Lobby")));
    // Hidden files are included, since a leftover with a leading dot would otherwise go unnoticed.
    const QStringList aLeft = QDir(DocDir()).entryList({QStringLiteral("*.tmp*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(aLeft.isEmpty()) << aLeft.join(QLatin1Char(' ')).toStdString();
    KeepScreenshot(m_pForm.get(), QStringLiteral("main_window_restored"));
}

// The restore question shown as a box: Enter answers it with "No", and the database stays as it is.
TEST_F(MainWndBackupTest, EnterOnTheRestoreQuestionKeepsTheDatabase)
{
    StartAndOpen();
    g_pDbDoc->CreateBackup();
    const int64_t number = GetHighestDbBackupNumber(BackupDir(), g_pDbDoc->FileName());
    ASSERT_GT(number, 0);
    g_pDbDoc->GetDefFacility(true)->NewArea(QStringLiteral("Lobby"), QString(), false, nullptr, -1);
    // The connections agree to close, so it is the answer to the question that keeps the database.
    m_pForm->OnCloseAllConnections = [] { return true; };
    QString sAsked;
    // Set up before the restore is called, because that call does not return until the box has
    // been answered.
    WhenModalShown([&](QWidget* AModal) {
        auto* pBox = qobject_cast<QMessageBox*>(AModal);
        // Leaves just this callback; the test itself goes on and then fails on the empty sAsked.
        ASSERT_NE(pBox, nullptr);
        sAsked = pBox->text();
        QTest::keyClick(pBox, Qt::Key_Return);
    });
    m_pForm->miRestoreBackupX(int32_t(number));
    EXPECT_TRUE(sAsked.startsWith(QStringLiteral("Replace the current database"))) << sAsked.toStdString();
    EXPECT_TRUE(HasArea(QStringLiteral("Lobby")));
}

TEST_F(MainWndBackupTest, OldBackupsAreCleanedOnceTheDatabaseHasOpened)
{
    // The backup folder of the default settings, filled before the program starts again.
    StartAndOpen();
    // Kept in a local, because BackupDir() goes through g_pApp and the program is shut down before
    // the files are made.
    const QString dir = BackupDir();
    ASSERT_TRUE(m_pForm->close());
    m_pForm.reset();
    AppExitProc();
    const QDateTime now = QDateTime::currentDateTime();
    // The two ages lie on either side of the limit: 181 days is too old, 179 days is still kept.
    TouchBackup(dir + QStringLiteral("/Brelvapp_2.db_1.bak"), now.addDays(-181));
    TouchBackup(dir + QStringLiteral("/Brelvapp_2.db_2.bak"), now.addDays(-179));
    TouchBackup(dir + QStringLiteral("/Brelvapp_2.db_note.bak"), now.addDays(-200));
    StartAndOpen();
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/Brelvapp_2.db_1.bak")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/Brelvapp_2.db_2.bak")));
    // Not offered in the menu, yet a backup for the clean-up.
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/Brelvapp_2.db_note.bak")));
}

} // namespace
