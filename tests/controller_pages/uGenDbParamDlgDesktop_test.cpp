// "Generate keys" on a real X server (Xvfb, started by the test), shown by a program of its own; the
// PNG of the screen is kept in "screenshots/".

#include "support/gui/GuiWait.h"
#include "support/gui/XvfbDisplay.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

TEST(GenDbParamDlgDesktop, TheDialogShowsOnARealDisplay)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TXvfbDisplay x;
    ASSERT_TRUE(x.Start(QStringLiteral("1024x768x24")));

    const QString shots = QDir::currentPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString file = shots + QStringLiteral("/generate_keys_dialog_x11.png");
    QFile::remove(file);

    QProcess show;
    show.setProcessEnvironment(XvfbProgramEnv(x.Display(), dir.path() + QStringLiteral("/run")));
    show.start(TestBuildDir() + QStringLiteral("/tests/tools/brelv_gen_keys_dlg_show"), {file});
    ASSERT_TRUE(show.waitForFinished(2 * kWaitBudgetMs));
    const QString out = QString::fromLocal8Bit(show.readAllStandardOutput());
    EXPECT_EQ(show.exitCode(), 0) << out.toStdString() << show.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: Generate keys"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("count: 200"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("facility: 01 03"))) << out.toStdString();
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1024, 768));
    // The dialog stands at (24, 24) on the bare screen.
    EXPECT_NE(shot.pixelColor(100, 100), shot.pixelColor(1023, 767));
    std::cout << "screenshot: " << file.toStdString() << std::endl;
}
