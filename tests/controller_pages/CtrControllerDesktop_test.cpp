// The controller page on a real X server (Xvfb, started by the test), shown by a program of its own over
// a database it makes; the PNG of the screen is kept in "screenshots/".

#include "support/gui/GuiWait.h"
#include "support/gui/XvfbDisplay.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

TEST(CtrControllerDesktop, ThePageShowsOnARealDisplay)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TXvfbDisplay x;
    ASSERT_TRUE(x.Start(300 + int(QCoreApplication::applicationPid() % 200), QStringLiteral("1024x768x24")));

    const QString shots = QDir::currentPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString shot = shots + QStringLiteral("/controller_page_x11.png");
    QFile::remove(shot);

    QProcessEnvironment env = XvfbProgramEnv(x.Display(), dir.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
    QProcess show;
    show.setProcessEnvironment(env);
    show.start(TestBuildDir() + QStringLiteral("/tests/tools/brelv_ctr_controller_show"), {dir.path(), shot});
    ASSERT_TRUE(show.waitForFinished(2 * kWaitBudgetMs));
    const QString out = QString::fromLocal8Bit(show.readAllStandardOutput());
    EXPECT_EQ(show.exitCode(), 0) << out.toStdString() << show.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("status: The data is successfully loaded."))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("flags: 6"))) << out.toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << shot.toStdString();
    EXPECT_EQ(image.size(), QSize(1024, 768));
    // The window stands at (24, 24) on the bare screen.
    EXPECT_NE(image.pixelColor(400, 300), image.pixelColor(1023, 767));
    std::cout << "screenshot: " << shot.toStdString() << std::endl;
}
