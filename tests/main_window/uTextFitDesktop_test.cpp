// Every page and dialog of the program on a real X server (Xvfb, started by the test) with its default
// fonts, at its default size, each text of a label, button, check box, header, table cell, list item,
// tab, spin or combo box and window title measured against the room it has: none may be cut. The
// controller tab works on the device emulator's controller, connected. A program of its own shows the
// windows; a PNG of each is kept in "screenshots/text_fit/".

#include "support/EmuProcess.h"
#include "support/gui/XvfbDisplay.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TextFitDesktop, EveryTextOfEveryPageAndDialogFitsItsRoom)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir dir(QStringLiteral("/tmp/tf-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    TXvfbDisplay x;
    ASSERT_TRUE(x.Start(QStringLiteral("1024x768x24")));
    TEmuProcess emu;
    // A controller with the power-control function (firmware 3.3), modes, two zones per door, two key banks
    // and twelve events not read yet.
    ASSERT_TRUE(emu.Start(QStringLiteral("portan"),
                          {QStringLiteral("--fw-version"), QStringLiteral("771"), QStringLiteral("--features"),
                           QStringLiteral("0x2C"), QStringLiteral("--two-banks"), QStringLiteral("--events"),
                           QStringLiteral("12")}))
        << emu.Error().toStdString();

    QProcessEnvironment env = XvfbProgramEnv(x.Display(), dir.path() + QStringLiteral("/run"));
    // A long settings folder: the general settings page shows the debug log's path in a caption, which
    // must fit however long the path is.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               dir.path() + QStringLiteral("/home/an-operator-whose-home-folder-has-a-rather-long-name/"
                                           "settings-kept-in-a-folder-deep-down-a-tree-of-folders/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
    QProcess show;
    show.setProcessEnvironment(env);
    show.start(TestBuildDir() + QStringLiteral("/tests/tools/brelv_text_fit_show"),
               {dir.path(), QDir::currentPath() + QStringLiteral("/screenshots/text_fit"), emu.Endpoint()});
    ASSERT_TRUE(show.waitForFinished(2 * kWaitBudgetMs));
    const QString out = QString::fromLocal8Bit(show.readAllStandardOutput());
    EXPECT_EQ(show.exitCode(), 0) << out.toStdString() << show.readAllStandardError().toStdString();

    const QStringList lines = out.split(QLatin1Char('\n'));
    // The main window's five kinds of tab with every sub-page, and every dialog with each of its pages.
    EXPECT_GE(lines.filter(QRegularExpression(QStringLiteral("^checked "))).size(), 80) << out.toStdString();
    const QStringList misfits = lines.filter(QRegularExpression(QStringLiteral("^misfit ")));
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join(QLatin1Char('\n')).toStdString();
}
