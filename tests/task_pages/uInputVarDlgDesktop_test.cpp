// The two variable editors on a real X server (Xvfb, started by the test), shown with their lists by
// a program of their own; the PNGs of the screen are kept in "screenshots/".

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

// The picture of the screen holds the dialog: its middle is not the colour of the bare root window.
void ExpectDialogShown(const QString& AFile, const QPoint& AInside)
{
    const QImage shot(AFile);
    ASSERT_FALSE(shot.isNull()) << AFile.toStdString();
    EXPECT_EQ(shot.size(), QSize(1024, 768));
    EXPECT_NE(shot.pixelColor(AInside), shot.pixelColor(1023, 767)) << AFile.toStdString();
    std::cout << "screenshot: " << AFile.toStdString() << std::endl;
}

} // namespace

TEST(InputVarDlgDesktop, BothEditorsShowTheirListsOnARealDisplay)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TXvfbDisplay x;
    ASSERT_TRUE(x.Start(QStringLiteral("1024x768x24")));

    const QString shots = QDir::currentPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString oneLine = shots + QStringLiteral("/variable_editor_one_line.png");
    const QString multiLine = shots + QStringLiteral("/variable_editor_multi_line.png");
    QFile::remove(oneLine);
    QFile::remove(multiLine);

    QProcess show;
    show.setProcessEnvironment(XvfbProgramEnv(x.Display(), dir.path() + QStringLiteral("/run")));
    show.start(TestBuildDir() + QStringLiteral("/tests/tools/brelv_var_editors_show"), {oneLine, multiLine});
    ASSERT_TRUE(show.waitForFinished(2 * kWaitBudgetMs));
    const QString out = QString::fromLocal8Bit(show.readAllStandardOutput());
    EXPECT_EQ(show.exitCode(), 0) << out.toStdString() << show.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Input text value: "))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Input text value (multiline): "))) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("list shown")), 2) << out.toStdString();
    // The dialogs stand at (24, 24) on the bare screen.
    ExpectDialogShown(oneLine, QPoint(240, 220));
    ExpectDialogShown(multiLine, QPoint(380, 220));
}
