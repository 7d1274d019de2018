// The program on a real X server (Xvfb, started by the test) as a user starts it: its window is found
// by its class "Brelvapp" with xdotool, a PNG of the screen is kept in "screenshots/", and the tray
// rule is seen with a tray (trayer) and without one.

#include "support/gui/GuiWait.h"
#include "support/gui/XvfbDisplay.h"

#include "foundation/uAppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>

namespace {

// A sanitized build on a busy machine can take a while to show its first window.
constexpr int kStartLimitMs = kWaitBudgetMs;

QString BuildDir()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -3);
}

// Runs a short program to its end (killed after the limit); its output, or nullopt when it failed.
std::optional<QString> RunTool(const QString& AProgram, const QStringList& AArgs, const QProcessEnvironment& AEnv,
                               int AMilliseconds = 20000)
{
    QProcess p;
    p.setProcessEnvironment(AEnv);
    p.start(AProgram, AArgs);
    if (!p.waitForFinished(AMilliseconds)) {
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

class DesktopFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* p : {"Xvfb", "xdotool", "trayer"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
                GTEST_SKIP() << p << " is not installed";
        ASSERT_TRUE(m_oDir.isValid());
        for (const char* p : {"config/Tamberlyn/Brelvapp", "data", "run"})
            ASSERT_TRUE(QDir().mkpath(Path(p)));
        QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        StartXvfb();
        m_oEnv = QProcessEnvironment::systemEnvironment();
        m_oEnv.insert(QStringLiteral("DISPLAY"), m_sDisplay);
        m_oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_oEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
        m_oEnv.insert(QStringLiteral("XDG_DATA_HOME"), Path("data"));
        m_oEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("run"));
    }
    void TearDown() override
    {
        for (auto* p : {m_pProgram.get(), m_pTrayer.get(), m_pXvfb.get()}) {
            if (p != nullptr && p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000)) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
    }

    QString Path(const QString& AName) const { return m_oDir.path() + QLatin1Char('/') + AName; }

    void StartXvfb()
    {
        // The first display number that no running server holds.
        for (int n = 60 + int(QCoreApplication::applicationPid() % 200); n < 400; ++n) {
            if (!XDisplayFree(n))
                continue;
            m_sDisplay = QStringLiteral(":%1").arg(n);
            m_pXvfb = std::make_unique<QProcess>();
            m_pXvfb->start(QStringLiteral("Xvfb"),
                           {m_sDisplay, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            // Started before the socket is looked at (see TXvfbDisplay::Start).
            if (!m_pXvfb->waitForStarted(kWaitBudgetMs))
                continue;
            const QString sSocket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (WaitFor([&] { return QFile::exists(sSocket) || m_pXvfb->state() == QProcess::NotRunning; }) &&
                m_pXvfb->state() == QProcess::Running)
                return;
        }
        FAIL() << "no Xvfb display could be started";
    }

    void StartProgram(const QStringList& AArgs)
    {
        m_pProgram = std::make_unique<QProcess>();
        m_pProgram->setProcessEnvironment(m_oEnv);
        m_pProgram->start(BuildDir() + QStringLiteral("/src/Brelvapp"), AArgs);
        ASSERT_TRUE(m_pProgram->waitForStarted());
    }

    void StartTrayer()
    {
        m_pTrayer = std::make_unique<QProcess>();
        m_pTrayer->setProcessEnvironment(m_oEnv);
        m_pTrayer->start(QStringLiteral("trayer"),
                         {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                          QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                          QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                          QStringLiteral("24")});
        ASSERT_TRUE(m_pTrayer->waitForStarted());
        ASSERT_TRUE(WaitFor([this] {
            return RunTool(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")}, m_oEnv)
                .has_value();
        }));
    }

    // The visible windows titled as the main window.
    QStringList VisibleMainWindows() const
    {
        return RunTool(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("^Brelvane( - |$)")},
                       m_oEnv)
            .value_or(QString())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QImage KeepScreen(const QString& AName) const
    {
        const QString sDir = QDir::currentPath() + QStringLiteral("/screenshots");
        QDir().mkpath(sDir);
        const QString sFile = sDir + QLatin1Char('/') + AName + QStringLiteral(".png");
        if (!RunTool(BuildDir() + QStringLiteral("/tests/tools/brelv_screen_grab"), {sFile}, m_oEnv))
            return {};
        std::cout << "screenshot: " << sFile.toStdString() << std::endl;
        return QImage(sFile);
    }

    void WriteTraySettings()
    {
        TAppSettings settings(false);
        settings.SetFileName(Path("config/Tamberlyn/Brelvapp/Brelvapp.json"));
        settings.SetTrayIcon(true, false);
        settings.Save();
    }

    QTemporaryDir m_oDir;
    QString m_sDisplay;
    QProcessEnvironment m_oEnv;
    std::unique_ptr<QProcess> m_pXvfb;
    std::unique_ptr<QProcess> m_pTrayer;
    std::unique_ptr<QProcess> m_pProgram;
};

} // namespace

TEST_F(DesktopFixture, TheProgramStartedWithoutArgumentsShowsItsWindowOnANewDatabase)
{
    StartProgram({});
    const std::optional<QString> sWindow =
        RunTool(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--class"), QStringLiteral("Brelvapp")},
                m_oEnv, kStartLimitMs);
    ASSERT_TRUE(sWindow.has_value()) << "no window of class Brelvapp appeared";
    // The caption names the program once and the current tab, the connection page opened at the start.
    QString sName;
    EXPECT_TRUE(WaitFor([&] {
        sName =
            RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), sWindow->section('\n', 0, 0)}, m_oEnv)
                .value_or(QString());
        return sName == QStringLiteral("Brelvane - Connection");
    })) << sName.toStdString();
    ASSERT_TRUE(WaitFor([this] { return QFileInfo::exists(Path("data/Tamberlyn/Brelvapp/Brelvapp_2.db")); }));
    // Xvfb's root is black; the window paints its own colours over part of it. A window just mapped
    // may not have painted yet, so the screen is taken again until it has.
    QImage screen;
    const bool bPainted = WaitFor([&] {
        screen = KeepScreen(QStringLiteral("desktop_main_window"));
        return !screen.isNull() &&
               screen.pixelColor(screen.width() / 2, screen.height() / 2) != screen.pixelColor(1023, 767);
    });
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(screen.size(), QSize(1024, 768));
    EXPECT_TRUE(bPainted) << "the middle of the screen stayed the colour of the bare root window";
}

TEST_F(DesktopFixture, AutorunHidesTheWindowInTheTrayOnlyWhenThereIsATray)
{
    WriteTraySettings();
    // Without a tray the window stays reachable.
    StartProgram({QStringLiteral("-autorun")});
    ASSERT_TRUE(WaitFor([this] { return !VisibleMainWindows().isEmpty(); }, kStartLimitMs));
    ASSERT_TRUE(WaitFor([this] { return QFileInfo::exists(Path("data/Tamberlyn/Brelvapp/Brelvapp_2.db")); }));
    EXPECT_FALSE(VisibleMainWindows().isEmpty());
    m_pProgram->terminate();
    ASSERT_TRUE(m_pProgram->waitForFinished(20000));

    // With a tray the window goes there: its icon is embedded in the tray and the window hides.
    StartTrayer();
    StartProgram({QStringLiteral("-autorun")});
    ASSERT_TRUE(WaitFor(
        [this] {
            const QStringList aAll = RunTool(QStringLiteral("xdotool"),
                                             {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--class"), QStringLiteral("Brelvapp")},
                                             m_oEnv)
                                         .value_or(QString())
                                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Visible: the tray icon's window only, not the main window.
            return !aAll.isEmpty() && VisibleMainWindows().isEmpty();
        },
        kStartLimitMs))
        << "the tray icon did not show with the window hidden";
    KeepScreen(QStringLiteral("desktop_tray"));
}

// A new user presses F1 where no help file is installed: a box in front of the window says so.
TEST_F(DesktopFixture, F1WithoutAHelpFileShowsABoxThatSaysSo)
{
    StartProgram({});
    ASSERT_TRUE(WaitFor([this] { return !VisibleMainWindows().isEmpty(); }, kStartLimitMs));
    ASSERT_TRUE(WaitFor([this] { return QFileInfo::exists(Path("data/Tamberlyn/Brelvapp/Brelvapp_2.db")); }));
    const QString sMain = VisibleMainWindows().constFirst();
    // Without a window manager the keyboard goes where the focus is set.
    const auto messageBoxes = [this] {
        return RunTool(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("^Brelvane$")},
                       m_oEnv)
            .value_or(QString())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    ASSERT_TRUE(WaitFor([&] {
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), sMain}, m_oEnv);
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F1")}, m_oEnv);
        return WaitFor([&] { return !messageBoxes().isEmpty(); }, 2000);
    })) << "no box appeared after F1";
    // The box is mapped a moment before it has painted.
    QThread::msleep(500);
    KeepScreen(QStringLiteral("desktop_f1_without_help"));
    EXPECT_FALSE(VisibleMainWindows().isEmpty());
}
