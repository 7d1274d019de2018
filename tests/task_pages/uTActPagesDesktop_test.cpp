// The action pages and the date-and-time, controller-event and connection trigger pages on a real X
// server (Xvfb, started by the test), shown in the task dialog by a program of their own; the PNGs of
// the screen with each page are kept in "screenshots/".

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

TEST(TActPagesDesktop, TheActionPagesAndTheTriggerPagesShowOnARealDisplay)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TXvfbDisplay x;
    ASSERT_TRUE(x.Start(QStringLiteral("1024x768x24")));

    const QString shots = QDir::currentPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(shots));
    const QStringList names{"program", "sound",    "email",    "notification", "telegram",
                            "delay",   "datetime", "ctrevent", "connection"};
    for (const QString& name : names)
        QFile::remove(shots + QStringLiteral("/action_page_%1.png").arg(name));

    QProcess show;
    show.setProcessEnvironment(XvfbProgramEnv(x.Display(), dir.path() + QStringLiteral("/run")));
    show.start(TestBuildDir() + QStringLiteral("/tests/tools/brelv_action_pages_show"), {shots});
    ASSERT_TRUE(show.waitForFinished(2 * kWaitBudgetMs));
    const QString out = QString::fromLocal8Bit(show.readAllStandardOutput());
    EXPECT_EQ(show.exitCode(), 0) << out.toStdString() << show.readAllStandardError().toStdString();
    EXPECT_EQ(out.count(QStringLiteral(": shown")), 9) << out.toStdString();
    QImage first;
    for (const QString& name : names) {
        const QString file = shots + QStringLiteral("/action_page_%1.png").arg(name);
        const QImage shot(file);
        ASSERT_FALSE(shot.isNull()) << file.toStdString();
        EXPECT_EQ(shot.size(), QSize(1024, 768));
        // The dialog stands at (24, 24) on the bare screen; each page looks different.
        EXPECT_NE(shot.pixelColor(400, 200), shot.pixelColor(1023, 767)) << file.toStdString();
        if (first.isNull())
            first = shot;
        else
            EXPECT_NE(shot, first) << file.toStdString();
        std::cout << "screenshot: " << file.toStdString() << std::endl;
    }
}
