// Start-up as two real processes of the program block with a fake main window: the hand-over of a
// second start's arguments, "-n" and "-autorun", simultaneous starts, and crash reports that the next
// start offers with the program's files attached.

#include "app/uAppCmdLineInfo.h"
#include "foundation/uAppSettings.h"
#include "support/WaitBudget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <zip.h>

namespace {

constexpr int kWaitMs = kWaitBudgetMs;

// Polls every 20 ms. The condition is tested before the clock, so it runs at least once even with
// AMs 0, and once more after the last sleep. A condition that blocks lengthens the wait beyond
// AMs.
template <class TPred> bool WaitFor(TPred APred, int AMs = kWaitMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
    while (!APred()) {
        if (std::chrono::steady_clock::now() > tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A file that can't be opened gives an empty list, the same as an empty file, so callers can poll
// a record before its process has created it. Skipping empty parts drops the piece after the final
// newline.
QStringList ReadLines(const QString& AFile)
{
    QFile file(AFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The program with the fake main window, built into fake_app/ beside this test.
QString FakeApp()
{
    // Resolved from the test's own binary, so the working directory doesn't matter:
    // /b/tests/app_test loses its last part and gives /b/tests/fake_app/Brelvapp.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2) +
           QStringLiteral("/fake_app/Brelvapp");
}

class StartupFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        for (const char* p : {"config", "data", "run", "bin"})
            ASSERT_TRUE(QDir().mkpath(Path(p)));
        // Mode 0700: the runtime directory must be open to its owner alone, as the XDG rules ask.
        QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        // Also reached when an ASSERT leaves a test early, so instances still running are ended
        // here, before the temporary directory is deleted under them.
        for (auto& p : m_aProcs) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kWaitMs);
            }
        }
    }

    QString Path(const QString& AName) const { return m_oDir.path() + QLatin1Char('/') + AName; }
    QString ConfigDir() const { return Path("config/Tamberlyn/Brelvapp"); }
    QString DocDir() const { return Path("data/Tamberlyn/Brelvapp"); }

    // The fixture owns the returned process; the pointer stays valid until the test ends, even
    // when the vector grows. Success means that the process was launched, not that it got through
    // its start-up, so callers wait for a line in ARecord before relying on it.
    QProcess* Start(const QStringList& AArgs, const QString& ARecord, const QStringList& AEnv = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", Path("config"));
        env.insert("XDG_DATA_HOME", Path("data"));
        env.insert("XDG_RUNTIME_DIR", Path("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Put in front, so a script in bin/ is found before a system program of the same name.
        env.insert("PATH", Path("bin") + ":" + env.value("PATH"));
        env.insert("BRELV_FAKE_RECORD", ARecord);
        // Inserted last, so a test can override the values above. The split is at the first '='
        // and the rest is the value, which may hold further '=' characters.
        for (const QString& s : AEnv)
            env.insert(s.section('=', 0, 0), s.section('=', 1));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(FakeApp(), AArgs);
        EXPECT_TRUE(p->waitForStarted(kWaitMs));
        m_aProcs.push_back(std::move(p));
        return m_aProcs.back().get();
    }

    bool WaitForLine(const QString& ARecord, const QString& APrefix)
    {
        return WaitFor([&] {
            for (const QString& s : ReadLines(ARecord))
                if (s.startsWith(APrefix))
                    return true;
            return false;
        });
    }

    // Ends a running instance through a hand-over that tells the fake to quit.
    void QuitRunning(QProcess* ARunning)
    {
        // With "-o" the hand-over also works when the single instance setting is off. The helper
        // process must end as well, or it has become an instance itself.
        QProcess* p = Start({"-o", "-fakequit"}, Path("quit.txt"));
        EXPECT_TRUE(p->waitForFinished(kWaitMs));
        // waitForFinished gives false for a process already known to have ended, so ARunning must
        // not have been waited for to its end before this call.
        EXPECT_TRUE(ARunning->waitForFinished(kWaitMs));
    }

    // Declared before the processes and so destroyed after them.
    QTemporaryDir m_oDir;
    std::vector<std::unique_ptr<QProcess>> m_aProcs;
};

TEST_F(StartupFixture, SecondStartHandsItsArgumentsToTheFirst)
{
    const QString sFirst = Path("first.txt");
    QProcess* pFirst = Start({}, sFirst);
    // Without this wait the two starts would race, and either could become the instance.
    ASSERT_TRUE(WaitForLine(sFirst, "started"));

    QProcess* pSecond = Start({"-ctrs=12", "-p=/dev/ttyUSB0"}, Path("second.txt"));
    ASSERT_TRUE(pSecond->waitForFinished(kWaitMs));
    EXPECT_EQ(pSecond->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pSecond->exitCode(), 0);
    // The second process may end before the first has written everything. "ctrs" is the last line
    // of a hand-over, so once it is there the lines before it are too.
    ASSERT_TRUE(WaitForLine(sFirst, "ctrs"));
    EXPECT_EQ(ReadLines(sFirst).mid(1),
              (QStringList{"show", "cmdline -ctrs=12 -p=/dev/ttyUSB0", "ctrs 12 p /dev/ttyUSB0"}));
    EXPECT_TRUE(ReadLines(Path("second.txt")).isEmpty()); // no main window of its own

    // From an autostart entry: the arguments arrive, but no request to show the window.
    QProcess* pAuto = Start({"-autorun"}, Path("auto.txt"));
    ASSERT_TRUE(pAuto->waitForFinished(kWaitMs));
    // Waits for a count, since the earlier "ctrs" line would satisfy a prefix at once: four lines
    // so far plus two make six.
    ASSERT_TRUE(WaitFor([&] { return ReadLines(sFirst).size() == 6; }));
    EXPECT_EQ(ReadLines(sFirst).mid(4), (QStringList{"cmdline -autorun", "ctrs  p "}));

    // "-n" always starts a new instance beside the running one.
    const QString sNew = Path("new.txt");
    QProcess* pNew = Start({"-n"}, sNew);
    ASSERT_TRUE(WaitForLine(sNew, "started"));
    // A timeout of 0 asks without waiting; false means the process is still running.
    EXPECT_FALSE(pNew->waitForFinished(0));
    EXPECT_FALSE(pFirst->waitForFinished(0));

    // The running instance still takes the hand-overs.
    QuitRunning(pFirst);
    EXPECT_EQ(pFirst->exitCode(), 0);
    pNew->terminate();
    EXPECT_TRUE(pNew->waitForFinished(kWaitMs));
}

TEST_F(StartupFixture, SingleInstanceSettingOffStartsAnotherUnlessAskedToHandOver)
{
    TAppSettings settings(false);
    settings.m_fSingleInstance = false;
    // The settings must be on disk before the first start, because the process reads them from
    // there.
    QDir().mkpath(ConfigDir());
    settings.SetFileName(ConfigDir() + "/Brelvapp.json");
    settings.Save();

    const QString sFirst = Path("first.txt");
    QProcess* pFirst = Start({}, sFirst);
    ASSERT_TRUE(WaitForLine(sFirst, "started"));
    const QString sSecond = Path("second.txt");
    Start({}, sSecond);
    ASSERT_TRUE(WaitForLine(sSecond, "started"));

    // Two instances are running now. The hand-over is expected in the record of the one that
    // started first.
    QProcess* pOpen = Start({"-o", "-p=COM3"}, Path("open.txt"));
    ASSERT_TRUE(pOpen->waitForFinished(kWaitMs));
    ASSERT_TRUE(WaitForLine(sFirst, "ctrs"));
    EXPECT_TRUE(ReadLines(sFirst).contains("ctrs  p COM3"));
    QuitRunning(pFirst);
}

TEST_F(StartupFixture, SimultaneousStartsLeaveOneInstance)
{
    QProcess* pA = Start({}, Path("a.txt"));
    QProcess* pB = Start({}, Path("b.txt"));
    // One of them becomes the instance, the other hands over to it and ends.
    // (waitForFinished drives the processes' state; nothing else does here)
    ASSERT_TRUE(WaitFor([&] { return pA->waitForFinished(10) || pB->waitForFinished(10); }));
    // Decided by state and not by which wait returned true. The process that has ended is the one
    // that handed over.
    QProcess* pRunning = pA->state() == QProcess::NotRunning ? pB : pA;
    const QString sRunning = pRunning == pA ? Path("a.txt") : Path("b.txt");
    ASSERT_TRUE(WaitForLine(sRunning, "started"));
    // Comes from the other start's hand-over, which shows that it passed its request on and did
    // not just end.
    ASSERT_TRUE(WaitForLine(sRunning, "show"));
    EXPECT_FALSE(pRunning->waitForFinished(0));
    QuitRunning(pRunning);
}

// Goes through four runs that share one configuration folder: a crash by signal leaves a report,
// the next start offers and mails it, a run ending in terminate leaves another, and the last start
// shows that the contact was kept. Each surviving instance must quit before the next start, which
// would otherwise hand over to it.
TEST_F(StartupFixture, FatalCrashIsOfferedAtTheNextStartWithTheProgramsFiles)
{
    // Settings with the debug log on and both secrets set; a database file in the documents folder.
    QDir().mkpath(ConfigDir());
    QDir().mkpath(DocDir());
    {
        TAppSettings settings(false);
        settings.SetFileName(ConfigDir() + "/Brelvapp.json");
        settings.m_fDebugLog = true;
        settings.m_sEMailPassword = QStringLiteral("mail-secret-1");
        settings.m_sTgToken = QStringLiteral("bot-secret-2");
        settings.Save();
    }
    QFile db(DocDir() + "/Brelvapp_2.db");
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write("SQLite format 3");
    db.close();
    // A mail program that records what it was handed.
    const QString sMail = Path("mail.txt");
    QFile script(Path("bin/xdg-email"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes one argument a line, so an option's value is the line after it. The text goes to a
    // .tmp file that is then renamed, so once the final name exists its content is complete.
    script.write(
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
            .arg(sMail)
            .toUtf8());
    // Closed before it is run: the text must be written out, and Linux refuses to execute a file
    // that is open for writing.
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);

    QProcess* pCrash = Start({}, Path("crash.txt"), {"BRELV_FAKE_CRASH=segv"});
    ASSERT_TRUE(pCrash->waitForFinished(kWaitMs));
    EXPECT_EQ(pCrash->exitStatus(), QProcess::CrashExit);
    const QString sPending = ConfigDir() + "/Brelvapp_crash.txt";
    ASSERT_TRUE(QFileInfo::exists(sPending));
    const QString sReport = QString::fromUtf8([&] {
        QFile f(sPending);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    EXPECT_TRUE(sReport.startsWith("An error occurred in the application.")) << sReport.toStdString();
    EXPECT_TRUE(sReport.contains("SIGSEGV"));
    EXPECT_FALSE(sReport.contains(QDir::homePath() + "/")) << "the report names the user's home";

    const QString sNext = Path("next.txt");
    QProcess* pNext = Start({}, sNext, {"BRELV_FAKE_CRASH_ANSWER=send", "BRELV_FAKE_CONTACT=Ann,ann@example.org"});
    ASSERT_TRUE(WaitForLine(sNext, "started"));
    // The box and the form are recorded before "started", so the wait above guarantees that both
    // lines are present.
    const QStringList aLines = ReadLines(sNext);
    ASSERT_GE(aLines.size(), 3);
    EXPECT_EQ(aLines[0], "crashbox fatal=1 An error occurred in the application.");
    EXPECT_EQ(aLines[1], "sendform debuglog=1 name=");
    EXPECT_FALSE(QFileInfo::exists(sPending));

    // The mail program is a process of its own and may finish after the instance has recorded its
    // start.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(sMail); }));
    const QStringList aMail = ReadLines(sMail);
    const qsizetype nSubject = aMail.indexOf("--subject");
    ASSERT_GE(nSubject, 0);
    EXPECT_EQ(aMail.value(nSubject + 1), "Brelvane bug report");
    const qsizetype nAttach = aMail.indexOf("--attach");
    ASSERT_GE(nAttach, 0);
    const QString sZip = aMail.value(nAttach + 1);
    EXPECT_EQ(QFileInfo(sZip).fileName(), "AppFiles.zip");

    int nErr = 0;
    zip_t* pZip = zip_open(QFile::encodeName(sZip).constData(), ZIP_RDONLY, &nErr);
    ASSERT_NE(pZip, nullptr);
    QStringList aNames;
    for (zip_int64_t i = 0; i < zip_get_num_entries(pZip, 0); ++i)
        aNames.append(QString::fromUtf8(zip_get_name(pZip, static_cast<zip_uint64_t>(i), 0)));
    // Sorted because the order of entries in the archive doesn't matter here.
    aNames.sort();
    EXPECT_EQ(aNames, (QStringList{"Brelvapp.json", "Brelvapp.log", "Brelvapp_2.db"}));
    zip_stat_t st;
    ASSERT_EQ(zip_stat(pZip, "Brelvapp.json", 0, &st), 0);
    // Sized from the entry's uncompressed length, so one read takes the whole file.
    QByteArray aSettings(static_cast<qsizetype>(st.size), '\0');
    zip_file_t* pFile = zip_fopen(pZip, "Brelvapp.json", 0);
    ASSERT_NE(pFile, nullptr);
    zip_fread(pFile, aSettings.data(), st.size);
    zip_fclose(pFile);
    zip_close(pZip);
    // Finding a key that must be there proves that the text was really read; otherwise the absence
    // checks below would pass on an empty buffer.
    EXPECT_TRUE(aSettings.contains("\"debugLog\"")) << aSettings.constData();
    EXPECT_FALSE(aSettings.contains("\"password\""));
    EXPECT_FALSE(aSettings.contains("\"token\""));
    EXPECT_FALSE(aSettings.contains("\"secretKey\""));

    // The contact data is remembered for the next report.
    QuitRunning(pNext);
    QProcess* pTerminate = Start({}, Path("terminate.txt"), {"BRELV_FAKE_CRASH=terminate"});
    ASSERT_TRUE(pTerminate->waitForFinished(kWaitMs));
    QFile f(sPending);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("fake start-up failure"));
    f.close();
    const QString sThird = Path("third.txt");
    // No contact is supplied this time, so the name in the form can only come from what the
    // earlier run stored.
    QProcess* pThird = Start({}, sThird, {"BRELV_FAKE_CRASH_ANSWER=send"});
    ASSERT_TRUE(WaitForLine(sThird, "started"));
    EXPECT_EQ(ReadLines(sThird).value(1), "sendform debuglog=1 name=Ann");
    QuitRunning(pThird);
}

TEST_F(StartupFixture, AFatalCrashIsDatedWhenItHappensNotWhenTheRunStarted)
{
    const QDateTime dtStart = QDateTime::currentDateTimeUtc();
    // The delay separates the two possible dates. The report holds whole seconds, so 2.5 s
    // guarantees a difference of just 2: a start at 10.0 crashes at 12.5 or later, dated 12 or
    // more, while the date of the run's start would be about 10.
    QProcess* pCrash = Start({}, Path("crash.txt"), {"BRELV_FAKE_CRASH=segv", "BRELV_FAKE_CRASH_DELAY_MS=2500"});
    ASSERT_TRUE(pCrash->waitForFinished(kWaitMs));
    const QDateTime dtEnd = QDateTime::currentDateTimeUtc();
    QFile report(ConfigDir() + "/Brelvapp_crash.txt");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QStringList aDates = QString::fromUtf8(report.readAll()).split('\n').filter(QRegularExpression("^Date: "));
    ASSERT_EQ(aDates.size(), 1) << aDates.join('|').toStdString();
    // Skips the six characters of "Date: ". The comparisons below use seconds since the epoch, so
    // the time zone of the written date doesn't matter.
    const QDateTime dtCrash = QDateTime::fromString(aDates[0].mid(6), Qt::ISODate);
    ASSERT_TRUE(dtCrash.isValid()) << aDates[0].toStdString();
    EXPECT_GE(dtCrash.toSecsSinceEpoch(), dtStart.toSecsSinceEpoch() + 2);
    EXPECT_LE(dtCrash.toSecsSinceEpoch(), dtEnd.toSecsSinceEpoch());
}

// Unlike the crashes above, this one is shown by the same run, with fatal=0, and the process ends
// normally with code 1. The record must match exactly, so a "started" line or, after the answer
// "close", a send form would fail the test.
TEST_F(StartupFixture, ExceptionEscapingStartUpIsReportedAndEndsTheProgram)
{
    const QString sRecord = Path("throw.txt");
    QProcess* p = Start({}, sRecord, {"BRELV_FAKE_CRASH=throw", "BRELV_FAKE_CRASH_ANSWER=close"});
    ASSERT_TRUE(p->waitForFinished(kWaitMs));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_EQ(ReadLines(sRecord), QStringList{"crashbox fatal=0 An error occurred in the application."});
}

} // namespace
