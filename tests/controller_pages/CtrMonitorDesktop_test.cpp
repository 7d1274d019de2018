// The event monitor of a controller tab on a real X server (Xvfb, started by the test), shown by a
// program of its own over a database it makes; the PNG of the screen is kept in "screenshots/".

#include "support/gui/GuiWait.h"
#include "support/gui/XvfbDisplay.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

namespace {

QString BuildDir()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -3);
}

} // namespace

TEST(CtrMonitorDesktop, TheMonitorShowsOnARealDisplay)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/run")));
    QFile::setPermissions(dir.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TXvfbDisplay x;
    ASSERT_TRUE(x.Start(460 + int(QCoreApplication::applicationPid() % 200), QStringLiteral("1024x768x24")));

    const QString shots = QDir::currentPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString shot = shots + QStringLiteral("/controller_event_monitor_x11.png");
    QFile::remove(shot);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
    QProcess show;
    show.setProcessEnvironment(env);
    show.start(BuildDir() + QStringLiteral("/tests/tools/brelv_ctr_monitor_show"), {dir.path(), shot});
    ASSERT_TRUE(show.waitForFinished(2 * kWaitBudgetMs));
    const QString out = QString::fromLocal8Bit(show.readAllStandardOutput());
    EXPECT_EQ(show.exitCode(), 0) << out.toStdString() << show.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("monitor: 13 rows"))) << out.toStdString();
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull()) << shot.toStdString();
    EXPECT_EQ(picture.size(), QSize(1024, 768));
    // The window stands at (24, 24) on the bare screen.
    EXPECT_NE(picture.pixelColor(QPoint(400, 200)), picture.pixelColor(1023, 767));
    std::cout << "screenshot: " << shot.toStdString() << std::endl;
}
