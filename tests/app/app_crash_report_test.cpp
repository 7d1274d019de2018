// Crash reports in-process: the texts, the send form's attachments and remembered contact data, and
// the watchdog of a frozen main thread.

#include "app/uApp.h"
#include "app/uCrashReport.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDebugLog.h"
#include "support/EventWait.h"
#include "support/WaitBudget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the crash-report code in-process against a temporary folder that takes the place of the
// user's own. StartApp publishes an application object and its settings through g_pApp and
// g_pAppSettings, and the code under test reads its paths and choices from there; TearDown clears
// both again. The send form's archive is opened a second time with libzip to see what really went
// in. The watchdog tests talk through one report file on disk: an old one is removed first, then
// the watchdog is created, then the file is polled until it appears or kWait runs out.
constexpr auto kWait = std::chrono::milliseconds(kWaitBudgetMs);

// Returns the entry names sorted, so a comparison does not depend on the order in which entries
// were added. An archive that cannot be opened gives an empty list, just like one without entries.
// VSettings is filled only if the entry ASettingsName exists; pass both or neither.
QStringList ZipNames(const QString& AZip, QByteArray* VSettings = nullptr, const char* ASettingsName = nullptr)
{
    int nErr = 0;
    zip_t* pZip = zip_open(QFile::encodeName(AZip).constData(), ZIP_RDONLY, &nErr);
    if (pZip == nullptr)
        return {};
    QStringList a;
    // The names belong to the open archive, so they are copied into QStrings before zip_close.
    for (zip_int64_t i = 0; i < zip_get_num_entries(pZip, 0); ++i)
        a.append(QString::fromUtf8(zip_get_name(pZip, static_cast<zip_uint64_t>(i), 0)));
    if (VSettings != nullptr) {
        zip_stat_t st;
        // zip_stat returns 0 when the entry is found, and st.size is its unpacked size, so the
        // buffer holds the whole text.
        if (zip_stat(pZip, ASettingsName, 0, &st) == 0) {
            VSettings->resize(static_cast<qsizetype>(st.size));
            zip_file_t* f = zip_fopen(pZip, ASettingsName, 0);
            zip_fread(f, VSettings->data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(pZip);
    a.sort();
    return a;
}

class CrashReportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        m_sOldConfig = qgetenv("XDG_CONFIG_HOME");
        m_sOldData = qgetenv("XDG_DATA_HOME");
        m_sOldPath = qgetenv("PATH");
        // Set before a TApp exists, so that code following the XDG folders lands in the temporary
        // folder and leaves the user's real settings alone.
        qputenv("XDG_CONFIG_HOME", (m_oDir.path() + "/config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (m_oDir.path() + "/data").toLocal8Bit());
        TApp::SetExeFileName(m_oDir.path() + "/Brelvapp");
    }
    void TearDown() override
    {
        // The globals go first: m_pApp itself lives until the fixture is destroyed, which is after
        // TearDown, and nothing should reach it through them in between.
        g_pApp = nullptr;
        g_pAppSettings = nullptr;
        // The debug log is shared by the whole process; without this it would stay set up for the
        // next test with a file in a folder that is about to vanish.
        DebugLog().Setup(QString(), TLogLevel::llDisabled, {}, TDebugLog::NoSizeLimit, false);
        TApp::SetExeFileName(QString());
        qputenv("XDG_CONFIG_HOME", m_sOldConfig);
        qputenv("XDG_DATA_HOME", m_sOldData);
        qputenv("PATH", m_sOldPath);
    }

    // An application object with its settings in the data folder, as start-up leaves it.
    void StartApp(bool ADebugLog)
    {
        m_pApp = std::make_unique<TApp>();
        g_pApp = m_pApp.get();
        // The application object owns the settings; g_pAppSettings below only borrows the pointer
        // and is valid as long as m_pApp is.
        m_pApp->m_oSettings = std::make_unique<TAppSettings>(false);
        g_pAppSettings = m_pApp->m_oSettings.get();
        g_pAppSettings->SetFileName(m_pApp->GetDataDir(true) + "/Brelvapp.json");
        g_pAppSettings->m_fDebugLog = ADebugLog;
        // Recognisable secrets, so that the checks for their absence in the attached settings have
        // something to find if the filtering fails.
        g_pAppSettings->m_sEMailPassword = QStringLiteral("mail-secret-1");
        g_pAppSettings->m_sTgToken = QStringLiteral("bot-secret-2");
        g_pAppSettings->m_sKorvoDbPassword = QStringLiteral("korvo-secret-3");
        // The file name has to be set before this. Saving puts a settings file on disk for the
        // send form to attach.
        g_pAppSettings->Save();
        m_pApp->UpdateDebugLog();
    }

    QTemporaryDir m_oDir;
    QByteArray m_sOldConfig, m_sOldData, m_sOldPath;
    std::unique_ptr<TApp> m_pApp;
    int m_argc = 1;
    char m_szName[8] = "test";
    char* m_argv[1] = {m_szName};
    // QCoreApplication keeps references to argc and argv, so it is declared after them: they are
    // built before it and destroyed after it.
    QCoreApplication m_oApp{m_argc, m_argv};
};

TEST_F(CrashReportFixture, TextsSubjectAndReport)
{
    EXPECT_EQ(CrashText(TCrashText::ctException), QStringLiteral("An error occurred in the application."));
    // The placeholder is expected unfilled: CrashText returns the raw text, and putting in a
    // module name is left to the caller.
    EXPECT_EQ(CrashText(TCrashText::ctCorrupt), QStringLiteral("The file \"%modname%\" seems to be corrupt!"));
    EXPECT_EQ(CrashText(TCrashText::ctOk), QStringLiteral("&OK"));
    EXPECT_EQ(CrashText(TCrashText::ctSendFailed), QStringLiteral("Sorry, sending the bug report didn't work."));
    EXPECT_EQ(BugReportSubject(), QStringLiteral("Brelvane bug report"));

    // The detail text starts with the real home folder, and the report must shorten it:
    // "/home/u/work/x.cpp" becomes "~/work/x.cpp".
    const QString sReport = BuildCrashReportText(CrashText(TCrashText::ctFrozen), QStringLiteral("frozen"),
                                                 QDir::homePath() + QStringLiteral("/work/x.cpp"));
    EXPECT_TRUE(sReport.startsWith(QStringLiteral("The application seems to be frozen.\n")));
    EXPECT_TRUE(sReport.contains(QStringLiteral("~/work/x.cpp")));
    // Without an application object the screenshot goes to the temporary folder.
    EXPECT_EQ(QFileInfo(CrashScreenshotPath()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // Comes after the temporary-folder check on purpose, because from here on g_pApp is set and
    // the screenshot path moves to the data folder.
    StartApp(false);
    EXPECT_EQ(CrashScreenshotPath(), m_pApp->GetDataDir(false) + QStringLiteral("/Brelvapp.png"));
}

TEST_F(CrashReportFixture, AttachmentsWithoutSecrets)
{
    StartApp(true);
    // QFile creates a file but not its folders, so the database folder has to be made first.
    QDir().mkpath(m_pApp->GetFullDocDirPath(true));
    QFile db(m_pApp->DefaultDbFileName());
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    // The file only has to exist; the test looks at its name in the archive and not at its
    // content.
    db.write("SQLite format 3");
    db.close();

    TCrashSendForm form({});
    EXPECT_TRUE(form.m_fDebugLogEnabled);
    EXPECT_TRUE(form.m_fDebugLog);
    QString sError;
    QByteArray aSettings;
    // An empty path means that no archive was made. sError tells the reasons apart: it has a text
    // after a failure and stays empty when nothing was chosen.
    const QString sZip = form.BuildAttachments(m_oDir.path(), sError);
    ASSERT_FALSE(sZip.isEmpty()) << sError.toStdString();
    // ZipNames sorts by character code, and '.' comes before '_', so the database is last.
    EXPECT_EQ(ZipNames(sZip, &aSettings, "Brelvapp.json"),
              (QStringList{"Brelvapp.json", "Brelvapp.log", "Brelvapp_2.db"}));
    // Proves that the settings were really read; with an empty buffer the four checks below would
    // pass for nothing.
    EXPECT_TRUE(aSettings.contains("\"email\""));
    // Looks for the key and not the value, so even an entry with an empty password would fail.
    EXPECT_FALSE(aSettings.contains("\"password\""));
    EXPECT_FALSE(aSettings.contains("korvo-secret-3"));
    EXPECT_FALSE(aSettings.contains("\"token\""));
    EXPECT_FALSE(aSettings.contains("\"secretKey\""));

    // The flags are read anew at each BuildAttachments call, so one form serves for several
    // selections.
    form.m_fDebugLog = false;
    form.m_fDb = false;
    EXPECT_EQ(ZipNames(form.BuildAttachments(m_oDir.path(), sError)), QStringList{"Brelvapp.json"});
    form.m_fAppSettings = false;
    EXPECT_TRUE(form.BuildAttachments(m_oDir.path(), sError).isEmpty()); // nothing chosen
    EXPECT_TRUE(sError.isEmpty());
}

TEST_F(CrashReportFixture, DebugLogOffOffersNoLogAndContactIsRemembered)
{
    StartApp(false);
    {
        TCrashSendForm form({});
        EXPECT_FALSE(form.m_fDebugLogEnabled);
        EXPECT_FALSE(form.m_fDebugLog);
        EXPECT_TRUE(form.m_sName.isEmpty());
        form.m_sName = QStringLiteral("Ann");
        form.m_sEMail = QStringLiteral("ann@example.org");
        form.m_fDebugLog = true; // not offered: still not attached
        QString sError;
        const QString sZip = form.BuildAttachments(m_oDir.path(), sError);
        EXPECT_FALSE(ZipNames(sZip).contains("Brelvapp.log"));
    }
    // What Send remembers (written the same way; the mail program is not started here).
    TCrashSendForm first({});
    first.m_sName = QStringLiteral("Ann");
    first.m_sEMail = QStringLiteral("ann@example.org");
    // With no usable folder on PATH no mail program can be found, so Send takes its failure path
    // and no real mail window opens. TearDown puts PATH back.
    qputenv("PATH", QByteArray("/nonexistent"));
    QString sError;
    EXPECT_FALSE(first.Send(sError)); // no mail program
    EXPECT_FALSE(sError.isEmpty());
    // A new form shows the contact data although Send failed, so they are stored whether or not
    // the mail program starts.
    TCrashSendForm second({});
    EXPECT_EQ(second.m_sName, QStringLiteral("Ann"));
    EXPECT_EQ(second.m_sEMail, QStringLiteral("ann@example.org"));
}

TEST_F(CrashReportFixture, WatchdogReportsAFrozenMainThreadUntilItAnswers)
{
    StartApp(false);
    const QString sReport = PendingCrashReportPath();
    // A report left from earlier would end the first loop at once, before the watchdog had done
    // anything.
    QFile::remove(sReport);
    TFreezeWatchdog watchdog(100);
    // The main thread runs no events now: the report appears.
    const auto tEnd = std::chrono::steady_clock::now() + kWait;
    // Plain sleeping is essential here: processing events would count as an answer, and no freeze
    // would be seen.
    while (!QFileInfo::exists(sReport) && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(QFileInfo::exists(sReport));
    QFile f(sReport);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("The application seems to be frozen."));
    f.close();
    // Once the main thread answers again, the report goes.
    const auto tEnd2 = std::chrono::steady_clock::now() + kWait;
    // Now events are processed, which lets the main thread answer; the watchdog must still be
    // alive to take its report away.
    while (QFileInfo::exists(sReport) && std::chrono::steady_clock::now() < tEnd2)
        ProcessEventsOrWait(5);
    EXPECT_FALSE(QFileInfo::exists(sReport));
}

TEST_F(CrashReportFixture, AFreezeReportSaysWhenTheFreezeWasSeenAndWhereTheMainThreadWaits)
{
    StartApp(false);
    const QString sReport = PendingCrashReportPath();
    QFile::remove(sReport);
    const QString sFifo = m_oDir.path() + QStringLiteral("/stuck");
    // A named pipe gives the main thread a real blocking system call with a path that the report
    // can name.
    ASSERT_EQ(mkfifo(QFile::encodeName(sFifo).constData(), 0600), 0);
    // Open at both ends, so that a read waits for the byte written once the report is there.
    const int fd = open(QFile::encodeName(sFifo).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // One second is taken off because the report's times may carry whole seconds only: a start at
    // 10:00:05.7 would otherwise seem later than a time printed as 10:00:05.
    const QDateTime tStart = QDateTime::currentDateTime().addSecs(-1);
    QByteArray aText;
    {
        TFreezeWatchdog watchdog(100);
        std::thread release([&] {
            const auto tEnd = std::chrono::steady_clock::now() + kWait;
            while (!QFileInfo::exists(sReport) && std::chrono::steady_clock::now() < tEnd)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The text is copied before the main thread is released, because the report goes once
            // that thread answers.
            QFile f(sReport);
            if (f.open(QIODevice::ReadOnly))
                aText = f.readAll();
            const char c = 'x';
            // Written even if no report came in time, so a failing watchdog gives an empty text
            // and a failed check, not a hanging test.
            EXPECT_EQ(write(fd, &c, 1), 1);
        });
        char c = 0;
        EXPECT_EQ(read(fd, &c, 1), 1); // the main thread is stuck here until the report is read
        // After the join aText can be read without a race; destroying a thread that was not joined
        // would end the program.
        release.join();
    }
    close(fd);
    const QString sText = QString::fromUtf8(aText);
    ASSERT_TRUE(sText.startsWith(QStringLiteral("The application seems to be frozen."))) << sText.toStdString();
    // For descriptor 7 the expected part is "read (fd 7: " followed by the path of the pipe.
    EXPECT_TRUE(sText.contains(QStringLiteral("Main thread waits in: read (fd %1: %2)").arg(fd).arg(sFifo)))
        << sText.toStdString();
    // Each time is taken up to the next white space, and the two lines must follow one another
    // directly.
    const QRegularExpressionMatch seen =
        QRegularExpression(QStringLiteral("Seen frozen: (\\S+)\nNo answer since: (\\S+)")).match(sText);
    ASSERT_TRUE(seen.hasMatch()) << sText.toStdString();
    const QDateTime tSeen = QDateTime::fromString(seen.captured(1), Qt::ISODate);
    const QDateTime tSince = QDateTime::fromString(seen.captured(2), Qt::ISODate);
    EXPECT_LE(tStart, tSince);
    EXPECT_LE(tSince, tSeen);
    EXPECT_LE(tSeen, QDateTime::currentDateTime());
    EXPECT_TRUE(sText.contains(QStringLiteral("Date: ") + seen.captured(1))) << "dated when it was seen";
}

} // namespace
