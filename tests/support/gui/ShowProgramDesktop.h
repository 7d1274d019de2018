#pragma once

// The desktop tests whose windows a program of their own (built into tests/tools/) shows on a private
// Xvfb display, each saving PNGs of the screen into "screenshots/" of the folder the test runs in: the
// display and the program's folders, the run, and the check that a picture holds the window.

#include "support/gui/GuiWait.h"
#include "support/gui/XvfbDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

class ShowProgramDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(m_oDir.isValid());
        ASSERT_TRUE(QDir().mkpath(m_oDir.path() + QStringLiteral("/run")));
        QFile::setPermissions(m_oDir.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(m_oX.Start(QStringLiteral("1024x768x24")));
        ASSERT_TRUE(QDir().mkpath(ShotsDir()));
    }

    static QString ShotsDir() { return QDir::currentPath() + QStringLiteral("/screenshots"); }
    // The path of a picture in "screenshots/", removed when a run before left one.
    static QString Shot(const QString& AName)
    {
        const QString s = ShotsDir() + QLatin1Char('/') + AName;
        QFile::remove(s);
        return s;
    }
    // Runs tests/tools/AProgram with the test's folder first and AArgs after it; its standard output
    // (the run is expected to end with 0).
    QString RunShowProgram(const QString& AProgram, const QStringList& AArgs)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_oX.Display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_oDir.path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_oDir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_oDir.path() + QStringLiteral("/data"));
        QProcess show;
        show.setProcessEnvironment(env);
        show.start(BuildDir() + QStringLiteral("/tests/tools/") + AProgram, QStringList{m_oDir.path()} + AArgs);
        EXPECT_TRUE(show.waitForFinished(2 * kWaitBudgetMs));
        const QString out = QString::fromLocal8Bit(show.readAllStandardOutput());
        EXPECT_EQ(show.exitCode(), 0) << out.toStdString() << show.readAllStandardError().toStdString();
        return out;
    }
    // The picture of the screen holds the window: a point inside it is not the colour of the bare root window.
    static void ExpectWindowShown(const QString& AFile, const QPoint& AInside)
    {
        const QImage shot(AFile);
        ASSERT_FALSE(shot.isNull()) << AFile.toStdString();
        EXPECT_EQ(shot.size(), QSize(1024, 768));
        EXPECT_NE(shot.pixelColor(AInside), shot.pixelColor(1023, 767)) << AFile.toStdString();
        std::cout << "screenshot: " << AFile.toStdString() << std::endl;
    }

private:
    static QString BuildDir()
    {
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -3);
    }

    QTemporaryDir m_oDir;
    TXvfbDisplay m_oX;
};
