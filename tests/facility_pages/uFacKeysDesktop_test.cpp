// The facility keys page and the key dialog on a real X server (Xvfb, started by the test), shown by a
// program of their own over a database it makes; the PNGs of the screen are kept in "screenshots/".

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

// The picture of the screen holds the window: a point inside it is not the colour of the bare root window.
void ExpectWindowShown(const QString& AFile, const QPoint& AInside)
{
    const QImage shot(AFile);
    ASSERT_FALSE(shot.isNull()) << AFile.toStdString();
    EXPECT_EQ(shot.size(), QSize(1024, 768));
    EXPECT_NE(shot.pixelColor(AInside), shot.pixelColor(1023, 767)) << AFile.toStdString();
    std::cout << "screenshot: " << AFile.toStdString() << std::endl;
}

} // namespace

TEST(FacKeysDesktop, ThePageAndTheDialogShowOnARealDisplay)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/run")));
    QFile::setPermissions(dir.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TXvfbDisplay x;
    ASSERT_TRUE(x.Start(260 + int(QCoreApplication::applicationPid() % 200), QStringLiteral("1024x768x24")));

    const QString shots = QDir::currentPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString page = shots + QStringLiteral("/facility_keys_page_x11.png");
    const QString dialog = shots + QStringLiteral("/facility_key_dialog_x11.png");
    QFile::remove(page);
    QFile::remove(dialog);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
    QProcess show;
    show.setProcessEnvironment(env);
    show.start(BuildDir() + QStringLiteral("/tests/tools/brelv_fac_keys_show"), {dir.path(), page, dialog});
    ASSERT_TRUE(show.waitForFinished(2 * kWaitBudgetMs));
    const QString out = QString::fromLocal8Bit(show.readAllStandardOutput());
    EXPECT_EQ(show.exitCode(), 0) << out.toStdString() << show.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("keys page: 12 rows"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: Key properties"))) << out.toStdString();
    // The windows stand at (24, 24) on the bare screen.
    ExpectWindowShown(page, QPoint(400, 200));
    ExpectWindowShown(dialog, QPoint(150, 150));
}
