#include "foundation/uDesktopOpen.h"
#include "foundation/uSheetOpen.h"
#include "support/EventWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Stand-ins for the desktop's helpers: each logs its arguments to <log dir>/<name>.log, waits while
// the file <log dir>/hold exists, marks its end in <name>.end and ends with the status in
// FAKE_<NAME>_EXIT (0 when unset). PATH holds only the helpers, so they name other programs in full.
const char* kHelper = "#!/bin/sh\n"
                      "n=${0##*/}\n"
                      "printf '%s\\n' \"$@\" > \"$FAKE_LOG_DIR/$n.log\"\n"
                      "while [ -e \"$FAKE_LOG_DIR/hold\" ]; do %1 0.05; done\n"
                      "case $n in xdg-open) c=${FAKE_XDG_OPEN_EXIT:-0};; *) c=${FAKE_DBUS_SEND_EXIT:-0};; esac\n"
                      ": > \"$FAKE_LOG_DIR/$n.end\"\n"
                      "exit $c\n";

class DesktopOpen : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
    QStringList m_aReports;
    TDesktopOpenFailedHandler m_fnOld;
    QString m_sSleep;

    static QCoreApplication& App()
    {
        static int argc = 1;
        static char name[] = "desktop_open_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        return app;
    }

    void SetUp() override
    {
        App();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("bin") && QDir(m_dir.path()).mkpath("logs") &&
                    QDir(m_dir.path()).mkpath("work"));
        m_oldPath = qgetenv("PATH");
        m_sSleep = QStandardPaths::findExecutable("sleep");
        ASSERT_FALSE(m_sSleep.isEmpty());
        // Only the helpers a test writes are found: the desktop's own are not.
        qputenv("PATH", Path("bin").toUtf8());
        qputenv("FAKE_LOG_DIR", Path("logs").toUtf8());
        m_fnOld = SetDesktopOpenFailedHandler([this](const QString& AText) { m_aReports << AText; });
    }

    void TearDown() override
    {
        SetDesktopOpenFailedHandler(m_fnOld);
        qputenv("PATH", m_oldPath);
        for (const char* name : {"FAKE_LOG_DIR", "FAKE_XDG_OPEN_EXIT", "FAKE_DBUS_SEND_EXIT"})
            qunsetenv(name);
    }

    QString Path(const QString& ARel) const { return m_dir.filePath(ARel); }

    void WriteHelper(const QString& AName)
    {
        QFile f(Path("bin/" + AName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString::fromLatin1(kHelper).arg(m_sSleep).toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void Touch(const QString& ARel)
    {
        QFile f(Path(ARel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // Runs the event loop until ADone holds or 10 seconds have passed; returns ADone().
    static bool RunUntil(const std::function<bool()>& ADone)
    {
        QElapsedTimer t;
        t.start();
        while (!ADone() && t.elapsed() < 10000)
            ProcessEventsOrWait(5);
        return ADone();
    }

    // The arguments the helper AName was started with; empty when it did not run.
    QStringList Logged(const QString& AName) const
    {
        QFile f(Path("logs/" + AName + ".log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Lets the helper AName end and the event loop take in its end.
    void Settle(const QString& AName)
    {
        QFile::remove(Path("logs/hold"));
        ASSERT_TRUE(RunUntil([this, AName] { return QFile::exists(Path("logs/" + AName + ".end")); }));
        QFile::remove(Path("logs/" + AName + ".end"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300)
            ProcessEventsOrWait(5);
    }
};

TEST_F(DesktopOpen, OpenerEndingWellIsNotReported)
{
    WriteHelper("xdg-open");
    Touch("logs/hold");
    OpenWithDesktop(Path("work"));
    // The call returned while the opener still runs: its end is awaited by the event loop.
    ASSERT_TRUE(RunUntil([this] { return !Logged("xdg-open").isEmpty(); }));
    EXPECT_EQ(Logged("xdg-open"), QStringList{Path("work")});
    Settle("xdg-open");
    EXPECT_TRUE(m_aReports.isEmpty()) << m_aReports.join('|').toStdString();
}

TEST_F(DesktopOpen, EveryFailureOfTheOpenerIsReported)
{
    const struct
    {
        const char* name;
        bool withOpener;
        const char* exitCode;
        const char* why;
    } cases[] = {
        {"opener ends with an error", true, "4", "xdg-open ended with 4."},
        {"no opener on the desktop", false, "0", "the program xdg-open is missing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path("bin/xdg-open"));
        if (c.withOpener)
            WriteHelper("xdg-open");
        qputenv("FAKE_XDG_OPEN_EXIT", c.exitCode);
        m_aReports.clear();
        bool fCleaned = false;
        OpenWithDesktop(Path("work"), QString(), [&fCleaned] { fCleaned = true; });
        ASSERT_TRUE(RunUntil([this] { return !m_aReports.isEmpty(); }));
        EXPECT_EQ(m_aReports.first(),
                  QString("Cannot open \"%1\". %2").arg(QDir::toNativeSeparators(Path("work")), c.why));
        EXPECT_TRUE(fCleaned);
    }
}

TEST_F(DesktopOpen, WorkbookNoProgramTakesIsRemovedAndReported)
{
    WriteHelper("xdg-open");
    qputenv("FAKE_XDG_OPEN_EXIT", "3");
    Touch("work/table.xlsx");
    OpenTemporaryWorkbook(Path("work/table.xlsx"));
    ASSERT_TRUE(RunUntil([this] { return !m_aReports.isEmpty(); }));
    EXPECT_EQ(m_aReports.first(), "The table could not be opened: xdg-open ended with 3.");
    EXPECT_FALSE(QFile::exists(Path("work/table.xlsx")));
}

TEST_F(DesktopOpen, ShowingAnItemFallsBackToItsFolderAndReportsWhenThatFails)
{
    Touch("work/a,b.txt");
    WriteHelper("dbus-send");
    WriteHelper("xdg-open");
    const QString sItem = Path("work/a,b.txt");
    const QString sFailure = QString("Cannot show \"%1\". ").arg(QDir::toNativeSeparators(sItem));

    // The file manager's service answers: the item is shown selected, the opener is not needed.
    ShowInFileManager(sItem);
    ASSERT_TRUE(RunUntil([this] { return !Logged("dbus-send").isEmpty(); }));
    EXPECT_TRUE(Logged("dbus-send").contains("array:string:file://" + Path("work/a%2Cb.txt").replace(' ', "%20")))
        << Logged("dbus-send").join('|').toStdString();
    Settle("dbus-send");
    EXPECT_TRUE(Logged("xdg-open").isEmpty());
    EXPECT_TRUE(m_aReports.isEmpty());

    // No such service: the folder holding the item is opened.
    qputenv("FAKE_DBUS_SEND_EXIT", "1");
    ShowInFileManager(sItem);
    ASSERT_TRUE(RunUntil([this] { return !Logged("xdg-open").isEmpty(); }));
    EXPECT_EQ(Logged("xdg-open"), QStringList{Path("work")});
    Settle("xdg-open");
    EXPECT_TRUE(m_aReports.isEmpty());

    // Nor a program for folders: the operator is told.
    qputenv("FAKE_XDG_OPEN_EXIT", "2");
    ShowInFileManager(sItem);
    ASSERT_TRUE(RunUntil([this] { return !m_aReports.isEmpty(); }));
    EXPECT_EQ(m_aReports.takeFirst(), sFailure + "xdg-open ended with 2.");

    // Neither helper on the desktop at all.
    QFile::remove(Path("bin/dbus-send"));
    QFile::remove(Path("bin/xdg-open"));
    ShowInFileManager(sItem);
    ASSERT_TRUE(RunUntil([this] { return !m_aReports.isEmpty(); }));
    EXPECT_EQ(m_aReports.takeFirst(), sFailure + "the program xdg-open is missing.");

    ShowInFileManager(Path("work/none"));
    ASSERT_EQ(m_aReports.size(), 1);
    EXPECT_EQ(m_aReports.first(),
              QString("Cannot show \"%1\": it does not exist.").arg(QDir::toNativeSeparators(Path("work/none"))));
}

} // namespace
