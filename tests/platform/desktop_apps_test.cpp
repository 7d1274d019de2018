// The default application of a MIME type from mimeapps.list files in temporary XDG folders, its
// desktop entry's Exec line turned into a program and arguments, and a recording editor started with
// a file whose name holds blanks, quotes and a semicolon: it receives the name as one argument.

#include "platform/uDesktopApps.h"

#include "support/WaitBudget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Each test runs against XDG folders inside its own temporary directory, so the lists and entries
// under test are the ones it wrote itself.
class DesktopApps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        // The old values are read before the first qputenv. A null QByteArray marks a variable
        // that was not set, which TearDown needs in order to unset it again instead of leaving it
        // empty.
        for (const char* s : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
            m_aOld.push_back({s, qgetenv(s)});
        qputenv("XDG_CONFIG_HOME", Path("config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", Path("etc").toLocal8Bit());
        qputenv("XDG_DATA_HOME", Path("data").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", Path("share").toLocal8Bit());
        // Write creates files but no folders, so every folder a test writes into has to exist from
        // here on.
        for (const char* s : {"config", "etc", "data/applications", "share/applications"})
            QDir().mkpath(Path(s));
    }
    void TearDown() override
    {
        for (const auto& [sName, aValue] : m_aOld)
            if (aValue.isNull())
                qunsetenv(sName);
            else
                qputenv(sName, aValue);
    }
    QString Path(const QString& AName) const { return m_oDir.filePath(AName); }
    // The name is relative to the temporary directory. Writing the same name again replaces the
    // old content, which the loop over the Exec lines relies on.
    void Write(const QString& AName, const QByteArray& AText, bool AExec = false)
    {
        QFile f(Path(AName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AText);
        f.close();
        if (AExec)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
    }

    QTemporaryDir m_oDir;
    std::vector<std::pair<const char*, QByteArray>> m_aOld;
};

TEST_F(DesktopApps, TheFirstListedEntryThatExistsIsTheDefault)
{
    EXPECT_EQ(DefaultDesktopEntryFor(QStringLiteral("text/plain")), QString()) << "nothing registered";
    Write("share/applications/viewer.desktop", "[Desktop Entry]\nExec=viewer %f\n");
    Write("share/applications/mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop\n");
    EXPECT_EQ(DefaultDesktopEntryFor(QStringLiteral("text/plain")), Path("share/applications/viewer.desktop"));
    // The user's own list comes first; an entry that does not exist is passed over.
    Write("data/applications/editor.desktop", "[Desktop Entry]\nExec=editor\n");
    // Three traps stand before the right answer: other.desktop is listed in a group that does not
    // name defaults, the text/html line is for another type, and gone.desktop has no file. That
    // leaves editor.desktop, found in the data folder although the list lies in the config folder.
    Write("config/mimeapps.list", "[Added Associations]\ntext/plain=other.desktop\n"
                                  "[Default Applications]\ntext/html=editor.desktop\n"
                                  "text/plain=gone.desktop;editor.desktop;\n");
    EXPECT_EQ(DefaultDesktopEntryFor(QStringLiteral("text/plain")), Path("data/applications/editor.desktop"));
    EXPECT_EQ(DefaultDesktopEntryFor(QStringLiteral("image/png")), QString());
}

TEST_F(DesktopApps, ExecLinesGiveTheFileAsOneArgument)
{
    struct Case
    {
        const char* exec;
        const char* program;
        QStringList args;
    };
    const QString sFile = QStringLiteral("/tmp/a b/\"q\";x.csv");
    // Each of %U, %f, %F and %u becomes the one path; %i, %c and %k vanish; a line without any
    // field code, as for mousepad, gets the path appended. In the last case the quoted argument
    // keeps its blank, %% becomes % and \" becomes a plain quote.
    const Case cases[] = {
        {"gedit %U", "gedit", {sFile}},
        {"\"/opt/my editor/bin\" --new-window %f", "/opt/my editor/bin", {QStringLiteral("--new-window"), sFile}},
        {"kate -b %i %c %k %F", "kate", {QStringLiteral("-b"), sFile}},
        {"mousepad", "mousepad", {sFile}},
        {"ed \"--title=100%% \\\"x\\\"\" %u", "ed", {QStringLiteral("--title=100% \"x\""), sFile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        // The action group comes first with an Exec line of its own, so taking the first Exec in
        // the file would give "wrong".
        Write("entry.desktop",
              QByteArray("[Desktop Action New]\nExec=wrong\n[Desktop Entry]\nName=E\nExec=") + c.exec + "\n");
        QString sProgram;
        QStringList aArgs;
        ASSERT_TRUE(DesktopEntryCommand(Path("entry.desktop"), sFile, sProgram, aArgs));
        EXPECT_EQ(sProgram, QString::fromUtf8(c.program));
        EXPECT_EQ(aArgs, c.args);
    }
    Write("noexec.desktop", "[Desktop Entry]\nName=E\n");
    QString sProgram;
    QStringList aArgs;
    EXPECT_FALSE(DesktopEntryCommand(Path("noexec.desktop"), sFile, sProgram, aArgs));
}

TEST_F(DesktopApps, TheRecordingEditorGetsThePath)
{
    // No list has been written yet, so there is no default to start and the error arrives through
    // the last parameter.
    int nErr = 0;
    EXPECT_FALSE(DesktopOpenWith(QStringLiteral("text/plain"), Path("x.csv"), nullptr, &nErr));
    EXPECT_EQ(nErr, ENOENT);

    const QString sRecord = Path("record.txt");
    // The script prints one argument per line into a .tmp file and then renames it. The test waits
    // for record.txt to exist, so that name must not appear before its content is complete.
    Write("recorder.sh",
          QByteArray("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"") + sRecord.toLocal8Bit() +
              ".tmp\" && mv \"" + sRecord.toLocal8Bit() + ".tmp\" \"" + sRecord.toLocal8Bit() + "\"\n",
          true);
    Write("data/applications/recorder.desktop",
          QByteArray("[Desktop Entry]\nType=Application\nExec=") + Path("recorder.sh").toLocal8Bit() + " %f\n");
    Write("config/mimeapps.list", "[Default Applications]\ntext/plain=recorder.desktop\n");
    // Neither this folder nor the file is created; only the name handed to the editor matters.
    const QString sLog = Path("a folder; with \"quotes\"/ZOZI.csv");
    ASSERT_TRUE(DesktopOpenWith(QStringLiteral("text/plain"), sLog, nullptr, &nErr)) << nErr;
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(sRecord) && t.elapsed() < kWaitBudgetMs)
        QThread::msleep(10);
    QFile f(sRecord);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A name split at a blank or at the semicolon would have given several lines here.
    EXPECT_EQ(QString::fromLocal8Bit(f.readAll()), sLog + QLatin1Char('\n'));
}

} // namespace
