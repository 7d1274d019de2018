/*
 * Starts real child processes and checks how programs, documents, folders and URLs reach them. The
 * fixture puts fake xdg-open and dbus-send scripts at the front of PATH; a started script logs its
 * arguments, working folder and user ID, and the test compares those lines. The environment is the
 * shared state: children inherit it, so variables must be set before the start they are meant for.
 * WaitForLog removes the log it reads, which lets one test start the same program several times in
 * a row.
 */
#include "foundation/uException.h"
#include "foundation/uShellUtils.h"
#include "platform/uDesktopShell.h"
#include "support/WaitBudget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

namespace {

// Each started program writes its arguments, one per line, then "cwd=" and "uid=" lines into
// <log dir>/<name>.log (through a temporary name, so a file that exists is complete).
const char* kRecorder =
    "#!/bin/sh\n"
    "out=\"$FAKE_LOG_DIR/$(basename \"$0\").log\"\n"
    "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo \"cwd=$(pwd)\"; echo \"uid=$(id -u)\"; }"
    " > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n"
    "exit ${FAKE_EXIT:-0}\n";

// googletest builds a new fixture object for each test, so scripts and logs do not carry over from
// one test to the next.
class Shell : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    // PATH belongs to the whole test process, so its earlier value is kept for TearDown.
    QByteArray m_oldPath;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir d(m_dir.path());
        // The blank in "dir with blank" puts the quoting and splitting of paths to the test;
        // "work" serves both as a working folder and as a target to open.
        ASSERT_TRUE(d.mkpath("bin") && d.mkpath("logs") && d.mkpath("dir with blank") && d.mkpath("work"));
        WriteScript("bin/xdg-open");
        WriteScript("bin/dbus-send");
        WriteScript("dir with blank/prog.sh");
        m_oldPath = qgetenv("PATH");
        // The fakes come first and so win over installed programs of the same name. The old PATH
        // must stay behind them, because the scripts themselves call basename, id and mv.
        qputenv("PATH", (Path("bin") + ":").toUtf8() + m_oldPath);
        qputenv("FAKE_LOG_DIR", Path("logs").toUtf8());
        qunsetenv("FAKE_EXIT");
    }

    // Runs after a failed ASSERT too, so variables that a test set partway are cleared here.
    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        qunsetenv("FAKE_LOG_DIR");
        qunsetenv("FAKE_EXIT");
        qunsetenv("SUDO_UID");
        qunsetenv("PKEXEC_UID");
    }

    QString Path(const QString& rel) const { return m_dir.filePath(rel); }

    void WriteScript(const QString& rel)
    {
        QFile f(Path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kRecorder);
        // Closing writes out the buffer, and Linux refuses to execute a file that is still open
        // for writing. Read permission for others matters as well: the interpreter opens the
        // script as the user it runs under.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                         QFileDevice::ExeGroup);
    }

    // The lines the program <name> logged; empty when it did not run within the wait budget.
    QStringList WaitForLog(const QString& name)
    {
        const QString file = Path("logs/" + name + ".log");
        QElapsedTimer t;
        t.start();
        // The program runs beside the test, so its log may appear some time after the start
        // function has returned.
        while (!QFile::exists(file) && t.elapsed() < kWaitBudgetMs)
            QThread::msleep(20);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // The text ends in a line break, so split leaves an empty last part: "-x\ncwd=/w\nuid=0\n"
        // gives four parts, of which three are kept.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        f.close();
        // Without this the next wait for the same name would return at once with the lines of the
        // earlier run.
        f.remove();
        return lines;
    }
};

// A file with a blank gets quotes. One that already starts with a quote counts as a finished
// command line, so in the last case "-x" does not appear in the result.
TEST(ShellCmdLine, BuildProcessCmdLine)
{
    const struct
    {
        QString file, params, expected;
    } cases[] = {
        {"/opt/My App/app", "-x", "\"/opt/My App/app\" -x"},
        {"/opt/app", "-x -y", "/opt/app -x -y"},
        {"/opt/app", "", "/opt/app"},
        {"\"/opt/My App/app\" -q", "-x", "\"/opt/My App/app\" -q"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildProcessCmdLine(c.file, c.params), c.expected);
}

// Quotes and blanks split the parameters, but nothing is expanded: "$HOME;ls" must arrive as one
// literal argument.
TEST_F(Shell, TryCreateProcessPassesArgumentsWithoutAShell)
{
    TProcessHandle pid = 0;
    ASSERT_TRUE(
        TryCreateProcess(Path("dir with blank/prog.sh"), "-x \"a b\" $HOME;ls", Path("work"), SW_SHOWNORMAL, &pid));
    EXPECT_GT(pid, 0);
    const QStringList lines = WaitForLog("prog.sh");
    EXPECT_EQ(lines, QStringList({"-x", "a b", "$HOME;ls", "cwd=" + Path("work"), QString("uid=%1").arg(geteuid())}));

    int nErr = 0;
    // The failure to execute must come back from the start itself, and the handle pointer may be
    // null.
    EXPECT_FALSE(TryCreateProcess(Path("nosuch"), "", "", SW_SHOWNORMAL, nullptr, &nErr));
    EXPECT_EQ(nErr, ENOENT);
    try {
        // Executing a folder fails with EACCES, which is 13 on Linux, the number the message must
        // show.
        CreateProcessChecked(Path("work"), "", "", SW_SHOWNORMAL);
        FAIL() << "a folder is not a program";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), EACCES);
        EXPECT_TRUE(e.Message().startsWith("System Error.  Code: 13.")) << e.Message().toStdString();
    }
}

TEST_F(Shell, ShellOpenHandsDocumentsFoldersAndUrlsToTheDesktop)
{
    QFile doc(Path("work/report.txt"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();

    const struct
    {
        // A relative name is resolved against dir, so "report.txt" with work gives the full path;
        // URLs must arrive unchanged.
        QString file, dir, expected;
    } cases[] = {
        {Path("work/report.txt"), "", Path("work/report.txt")},
        {"report.txt", Path("work"), Path("work/report.txt")},
        {Path("work"), "", Path("work")},
        {"https://example.org/a?b=1", "", "https://example.org/a?b=1"},
        {"mailto:x@example.org", "", "mailto:x@example.org"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ShellOpenEx(c.file, "ignored", c.dir, SW_SHOWNORMAL)) << c.file.toStdString();
        const QStringList lines = WaitForLog("xdg-open");
        ASSERT_FALSE(lines.isEmpty()) << c.file.toStdString();
        EXPECT_EQ(lines.first(), c.expected);
        // The three lines are the target, cwd and uid, so the "ignored" parameters were dropped.
        EXPECT_EQ(lines.size(), 3) << "only the target is passed";
    }

    // A program is started with its parameters.
    ShellOpen("prog.sh", "one \"two three\"", Path("dir with blank"), SW_SHOWNORMAL);
    // The first three lines leave out the uid. The program is found in the folder given, which is
    // also its working folder.
    EXPECT_EQ(WaitForLog("prog.sh").mid(0, 3), QStringList({"one", "two three", "cwd=" + Path("dir with blank")}));

    int nErr = 0;
    // ShellOpenEx reports a failure through its result and nErr, while ShellOpen throws.
    EXPECT_FALSE(ShellOpenEx(Path("work/missing.txt"), "", "", SW_SHOWNORMAL, nullptr, &nErr));
    EXPECT_EQ(nErr, ENOENT);
    EXPECT_THROW(ShellOpen("", "", "", SW_SHOWNORMAL), EOSError);
    EXPECT_THROW(ShellOpen("no-such-program-anywhere", "", "", SW_SHOWNORMAL), EOSError);
}

TEST_F(Shell, OpenFolderAndSelectAsksTheFileManagerThenFallsBack)
{
    QFile item(Path("work/a,b.txt"));
    ASSERT_TRUE(item.open(QIODevice::WriteOnly));
    item.close();

    EXPECT_EQ(OpenFolderAndSelect(Path("work/a,b.txt")), S_OK);
    const QStringList call = WaitForLog("dbus-send");
    EXPECT_TRUE(call.contains("org.freedesktop.FileManager1.ShowItems"));
    // dbus-send separates array elements at commas, so a bare comma would cut the URL in two; it
    // has to travel as %2C. The blanks replaced are those the temporary folder's own path may
    // hold.
    EXPECT_TRUE(call.contains("array:string:file://" + Path("work/a%2Cb.txt").replace(' ', "%20")))
        << call.join('|').toStdString();

    // No file manager service: the folder is opened.
    qputenv("FAKE_EXIT", "1");
    // The fake dbus-send inherits exit status 1: it still logs its call and then fails. The result
    // stays S_OK because the fallback takes over.
    EXPECT_EQ(OpenFolderAndSelect(Path("work/a,b.txt")), S_OK);
    WaitForLog("dbus-send");
    const QStringList open = WaitForLog("xdg-open");
    ASSERT_FALSE(open.isEmpty());
    EXPECT_EQ(open.first(), Path("work"));

    EXPECT_EQ(OpenFolderAndSelect(Path("work/none")), HResultFromErrno(ENOENT));
}

// SUDO_UID names the user who elevated the process, and the logged uid shows whether the start
// switched to that user. QTemporaryDir makes its folder for the owner alone, hence the wider
// permissions before the first start.
TEST_F(Shell, UnelevatedStartDropsToTheElevatingUser)
{
    const passwd* pw = getpwnam("nobody");
    if (geteuid() != 0 || pw == nullptr || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root, the user nobody and setpriv";
    // The other user must reach the scripts and the log folder.
    for (const QString& rel : {QString(), QString("logs"), QString("dir with blank"), QString("work")})
        QFile::setPermissions(Path(rel), QFileDevice::Permissions(0x7777));

    qputenv("SUDO_UID", QByteArray::number(pw->pw_uid));
    ShellExecUnelevated(Path("dir with blank/prog.sh"), "-a", Path("work"), "open", SW_SHOWNORMAL);
    EXPECT_EQ(WaitForLog("prog.sh"), QStringList({"-a", "cwd=" + Path("work"), QString("uid=%1").arg(pw->pw_uid)}));

    qunsetenv("SUDO_UID");
    // With SUDO_UID gone there is no user to drop to, so the program keeps running as root.
    ShellExecUnelevated(Path("dir with blank/prog.sh"), "", "", "", SW_SHOWNORMAL);
    const QStringList lines = WaitForLog("prog.sh");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "uid=0");
}

TEST_F(Shell, RunAsStartsDirectlyWhenAlreadyElevated)
{
    if (!DesktopIsElevated())
        GTEST_SKIP() << "pkexec would ask for a password";
    ShellRunAs(Path("dir with blank/prog.sh"), "/VERYSILENT", "", SW_SHOWNORMAL);
    // value(0) gives an empty string for an empty list, so a program that did not run fails the
    // comparison.
    EXPECT_EQ(WaitForLog("prog.sh").value(0), "/VERYSILENT");
}

TEST_F(Shell, SearchPathAndAppPath)
{
    QString s;
    EXPECT_TRUE(SearchPathStr("xdg-open", s));
    EXPECT_EQ(s, Path("bin/xdg-open"));
    // A folder exists but does not count as a found file.
    EXPECT_TRUE(SearchPathStr(Path("work"), s) == false);
    EXPECT_TRUE(SearchPathStr(Path("dir with blank/prog.sh"), s));
    EXPECT_FALSE(SearchPathStr("no-such-file-xyz", s));
    // The failed search before this must leave s as the last successful one set it.
    EXPECT_EQ(s, Path("dir with blank/prog.sh"));

    EXPECT_TRUE(FindAppPath("dbus-send", s));
    EXPECT_EQ(s, Path("bin/dbus-send"));
    EXPECT_FALSE(FindAppPath("no-such-program-xyz", s));
}

} // namespace
