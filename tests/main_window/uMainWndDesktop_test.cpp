// The program on a real X server (Xvfb, started by the test) as a user starts it: its window is found
// by its class "Brelvapp" with xdotool, a PNG of the screen is kept in "screenshots/", the tray rule
// is seen with a tray (trayer) and without one, the controller search of a converter named on the
// command line (the device emulator on a pseudo-terminal) shows its progress in the status bar, and
// "Facility" is opened from the main menu with the mouse, and F12 opens the settings dialog, which
// snaps to a screen edge.

#include "support/EmuProcess.h"
#include "support/SavedSettings.h"
#include "support/gui/GuiWait.h"
#include "support/gui/XvfbDisplay.h"

#include "foundation/uAppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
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
        // A program that ended early or never showed its window says why in its output.
        if (HasFailure() && m_pProgram) {
            std::cerr << "program " << (m_pProgram->state() == QProcess::NotRunning ? "ended" : "running")
                      << ", exit code " << m_pProgram->exitCode() << ", output:\n"
                      << m_pProgram->readAll().toStdString() << std::endl;
            if (QProcess* pX = m_oXvfb.Process())
                std::cerr << "Xvfb on " << m_sDisplay.toStdString() << " "
                          << (pX->state() == QProcess::NotRunning ? "ended" : "running") << ", output:\n"
                          << pX->readAllStandardError().toStdString() << std::endl;
        }
        for (auto* p : {m_pProgram.get(), m_pTrayer.get()}) {
            if (p != nullptr && p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000)) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
        m_oXvfb.Stop();
    }

    QString Path(const QString& AName) const { return m_oDir.path() + QLatin1Char('/') + AName; }

    void StartXvfb()
    {
        ASSERT_TRUE(m_oXvfb.Start(QStringLiteral("1024x768x24")))
            << "no Xvfb display could be started";
        m_sDisplay = m_oXvfb.Display();
    }

    void StartProgram(const QStringList& AArgs)
    {
        m_pProgram = std::make_unique<QProcess>();
        m_pProgram->setProcessEnvironment(m_oEnv);
        m_pProgram->setProcessChannelMode(QProcess::MergedChannels);
        m_pProgram->start(TestBuildDir() + QStringLiteral("/src/Brelvapp"), AArgs);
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
        const auto trayerWindow = [this] {
            return RunTool(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")}, m_oEnv)
                .has_value();
        };
        ASSERT_TRUE(WaitFor([&] { return trayerWindow() || m_pTrayer->state() == QProcess::NotRunning; }) &&
                    m_pTrayer->state() == QProcess::Running)
            << "trayer did not show its window on " << m_sDisplay.toStdString() << ": "
            << m_pTrayer->readAllStandardError().toStdString();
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

    // The window's place on the screen.
    QRect WindowRect(const QString& AWindow) const
    {
        // "X=..", "Y=..", "WIDTH=..", "HEIGHT=.." lines.
        const QString sGeometry =
            RunTool(QStringLiteral("xdotool"),
                    {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), AWindow}, m_oEnv)
                .value_or(QString());
        QHash<QString, int> aGeo;
        for (const QString& sLine : sGeometry.split(QLatin1Char('\n')))
            aGeo.insert(sLine.section(QLatin1Char('='), 0, 0), sLine.section(QLatin1Char('='), 1).toInt());
        return {aGeo.value(QStringLiteral("X")), aGeo.value(QStringLiteral("Y")), aGeo.value(QStringLiteral("WIDTH")),
                aGeo.value(QStringLiteral("HEIGHT"))};
    }

    QImage KeepScreen(const QString& AName) const
    {
        const QString sDir = QDir::currentPath() + QStringLiteral("/screenshots");
        QDir().mkpath(sDir);
        const QString sFile = sDir + QLatin1Char('/') + AName + QStringLiteral(".png");
        if (!RunTool(TestBuildDir() + QStringLiteral("/tests/tools/brelv_screen_grab"), {sFile}, m_oEnv))
            return {};
        std::cout << "screenshot: " << sFile.toStdString() << std::endl;
        return QImage(sFile);
    }

    void WriteTraySettings() const
    {
        SaveSettingsFile(SettingsFile(), [](TAppSettings& s) { s.SetTrayIcon(true, false); });
    }

    void WriteSnapSettings() const
    {
        SaveSettingsFile(SettingsFile(), [](TAppSettings& s) { s.SetSnapToEdges(true); });
    }

    QString SettingsFile() const { return Path("config/Tamberlyn/Brelvapp/Brelvapp.json"); }

    // The visible windows whose name matches ARegex.
    QStringList VisibleWindowsNamed(const QString& ARegex) const
    {
        return RunTool(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), ARegex},
                       m_oEnv)
            .value_or(QString())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The window's corner as the X server has it.
    QPoint WindowPos(const QString& AWindow) const
    {
        const QString sGeometry =
            RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), AWindow}, m_oEnv)
                .value_or(QString());
        const QString sPos = sGeometry.section(QStringLiteral("Position: "), 1).section(QLatin1Char(' '), 0, 0);
        return {sPos.section(QLatin1Char(','), 0, 0).toInt(), sPos.section(QLatin1Char(','), 1, 1).toInt()};
    }

    QTemporaryDir m_oDir;
    QString m_sDisplay;
    QProcessEnvironment m_oEnv;
    TXvfbDisplay m_oXvfb;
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
    // trayer's window shows a moment before it owns the tray; a program started in that moment sees
    // no tray and rightly keeps its window, so it is started again until the tray was there first.
    StartTrayer();
    const auto hiddenInTheTray = [this] {
        const QStringList aAll = RunTool(QStringLiteral("xdotool"),
                                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--class"), QStringLiteral("Brelvapp")},
                                         m_oEnv)
                                     .value_or(QString())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Visible: the tray icon's window only, not the main window.
        return !aAll.isEmpty() && VisibleMainWindows().isEmpty();
    };
    bool bHidden = false;
    for (int nTry = 0; nTry < 3 && !bHidden; ++nTry) {
        if (nTry > 0) {
            m_pProgram->terminate();
            ASSERT_TRUE(m_pProgram->waitForFinished(20000));
        }
        StartProgram({QStringLiteral("-autorun")});
        bHidden = WaitFor(hiddenInTheTray, kStartLimitMs / 3);
    }
    EXPECT_TRUE(bHidden) << "the tray icon did not show with the window hidden";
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
    const bool fShown = WaitFor([&] {
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), sMain}, m_oEnv);
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F1")}, m_oEnv);
        return WaitFor([&] { return !messageBoxes().isEmpty(); }, 2000);
    });
    if (!fShown)
        KeepScreen(QStringLiteral("desktop_f1_without_help"));
    ASSERT_TRUE(fShown) << "no box appeared after F1";
    // The box is mapped a moment before it has painted.
    QThread::msleep(500);
    KeepScreen(QStringLiteral("desktop_f1_without_help"));
    EXPECT_FALSE(VisibleMainWindows().isEmpty());
}

// The drawn pixels of the status bar's progress panel (120 pixels wide, left of the item count at the
// window's bottom right): those that differ from the status bar's own colour, the most common one of
// its strip. The panel is blank while no page reports progress.
int ProgressPanelPixels(const QImage& AScreen, const QRect& AWindow)
{
    const int nTop = AWindow.bottom() - 20;
    const int nBottom = AWindow.bottom() - 4;
    QHash<QRgb, int> aCount;
    for (int y = nTop; y <= nBottom; ++y)
        for (int x = AWindow.left(); x <= AWindow.right(); ++x)
            ++aCount[AScreen.pixel(x, y)];
    QRgb nBack = 0;
    for (auto it = aCount.cbegin(); it != aCount.cend(); ++it)
        if (it.value() > aCount.value(nBack))
            nBack = it.key();
    int n = 0;
    for (int y = nTop; y <= nBottom; ++y)
        for (int x = AWindow.right() - 235; x <= AWindow.right() - 105; ++x)
            n += AScreen.pixel(x, y) != nBack ? 1 : 0;
    return n;
}

// The program opens the converter port named on its command line; while it searches the bus for
// controllers, the status bar's progress panel shows the search's bar, which it does not before.
TEST_F(DesktopFixture, TheControllerSearchOfAPortOnTheCommandLineShowsItsProgressInTheStatusBar)
{
    StartProgram({});
    ASSERT_TRUE(WaitFor([this] { return !VisibleMainWindows().isEmpty(); }, kStartLimitMs));
    const QRect rWindow = WindowRect(VisibleMainWindows().constFirst());
    ASSERT_GT(rWindow.height(), 100);
    ASSERT_TRUE(QRect(0, 0, 1024, 768).contains(rWindow));
    // Without a converter no page reports progress.
    QImage screen;
    ASSERT_TRUE(WaitFor([&] {
        screen = KeepScreen(QStringLiteral("desktop_no_scan"));
        return !screen.isNull() && screen.pixelColor(rWindow.center()) != screen.pixelColor(1023, 767);
    }));
    EXPECT_EQ(ProgressPanelPixels(screen, rWindow), 0);
    m_pProgram->terminate();
    ASSERT_TRUE(m_pProgram->waitForFinished(kStartLimitMs));

    TEmuProcess emu;
    ASSERT_TRUE(emu.Start(QStringLiteral("portan"),
                          {QStringLiteral("--address"), QStringLiteral("3"), QStringLiteral("--serial"),
                           QStringLiteral("4097"), QStringLiteral("--ctr"), QStringLiteral("7:0x1002"),
                           QStringLiteral("--ctr"), QStringLiteral("30:0x7005")}))
        << emu.Error().toStdString();
    StartProgram({QStringLiteral("-p=") + emu.Endpoint()});
    ASSERT_TRUE(WaitFor([this] { return !VisibleMainWindows().isEmpty(); }, kStartLimitMs));
    EXPECT_TRUE(WaitFor(
        [&] {
            screen = KeepScreen(QStringLiteral("desktop_scan_progress"));
            return !screen.isNull() && ProgressPanelPixels(screen, rWindow) > 100;
        },
        kStartLimitMs))
        << "the status bar showed no progress while the search ran";
}

// A new user opens "Facility" from the main menu with the mouse: the tab of the database's default
// facility shows its page list beside its information page.
TEST_F(DesktopFixture, FacilityFromTheMainMenuOpensTheDefaultFacilitysTab)
{
    StartProgram({});
    ASSERT_TRUE(WaitFor([this] { return !VisibleMainWindows().isEmpty(); }, kStartLimitMs));
    ASSERT_TRUE(WaitFor([this] { return QFileInfo::exists(Path("data/Tamberlyn/Brelvapp/Brelvapp_2.db")); }));
    const QString sMain = VisibleMainWindows().constFirst();
    const auto click = [this](QPoint APos, bool APress) {
        RunTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(APos.x()), QString::number(APos.y())}, m_oEnv);
        QThread::msleep(300);
        if (APress)
            RunTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}, m_oEnv);
    };
    // The menus open as windows of their own: the newest is the last one that shows up.
    const auto waitMenus = [this](int ACount, QRect& VNewest, int AMilliseconds) {
        return WaitFor([&] {
            const QStringList aIds = RunTool(QStringLiteral("xdotool"),
                                             {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--class"), QStringLiteral("Brelvapp")},
                                             m_oEnv)
                                         .value_or(QString())
                                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (aIds.size() < ACount + 1)
                return false;
            VNewest = WindowRect(aIds.last());
            return true;
        }, AMilliseconds);
    };
    const QRect main = WindowRect(sMain);
    ASSERT_GT(main.height(), 100);
    const auto caption = [&] {
        return RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), sMain}, m_oEnv).value_or(QString());
    };
    // The main menu's button is the first tool of the tool bar; "File" is its first item, "Facility"
    // the second of File (after "Tasks"). On a loaded machine a click can land before the window
    // takes it, so the whole path is walked again, from a closed menu, until the tab shows.
    QString sName;
    EXPECT_TRUE(WaitFor([&] {
        // A click on the status bar closes whatever menu an earlier try left open.
        click(QPoint(main.left() + 40, main.bottom() - 8), true);
        click(main.topLeft() + QPoint(20, 19), true);
        QRect menu, file;
        if (!waitMenus(1, menu, 5000))
            return false;
        click(QPoint(menu.center().x(), menu.top() + 11), true);
        if (!waitMenus(2, file, 5000))
            return false;
        click(QPoint(file.center().x(), file.top() + 11), false);
        click(QPoint(file.center().x(), file.top() + 33), true);
        return WaitFor([&] { return (sName = caption()) == QStringLiteral("Brelvane - Facility"); }, 5000);
    })) << sName.toStdString();
    QThread::msleep(500);
    KeepScreen(QStringLiteral("desktop_facility_tab"));
}

// F12 opens "Settings"; with snapping on, the dialog moved to 6 pixels from the left edge of the
// screen sits on the edge. (Xvfb has no window manager to drag with: the X server moves the window as
// a manager would, by a configure request.)
TEST_F(DesktopFixture, F12OpensTheSettingsDialogWhichSnapsToTheScreenEdge)
{
    WriteSnapSettings();
    StartProgram({});
    ASSERT_TRUE(WaitFor([this] { return !VisibleMainWindows().isEmpty(); }, kStartLimitMs));
    ASSERT_TRUE(WaitFor([this] { return QFileInfo::exists(Path("data/Tamberlyn/Brelvapp/Brelvapp_2.db")); }));
    const QString sMain = VisibleMainWindows().constFirst();
    const bool fShown = WaitFor([&] {
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), sMain}, m_oEnv);
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F12")}, m_oEnv);
        return WaitFor([&] { return !VisibleWindowsNamed(QStringLiteral("^Settings$")).isEmpty(); }, 2000);
    });
    if (!fShown)
        KeepScreen(QStringLiteral("desktop_settings_dialog"));
    ASSERT_TRUE(fShown) << "no \"Settings\" window appeared after F12";
    const QString sDialog = VisibleWindowsNamed(QStringLiteral("^Settings$")).constFirst();
    QThread::msleep(500); // mapped a moment before it has painted
    KeepScreen(QStringLiteral("desktop_settings_dialog"));

    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowmove"), sDialog, QStringLiteral("6"), QStringLiteral("140")}, m_oEnv);
    QPoint pos;
    EXPECT_TRUE(WaitFor([&] {
        pos = WindowPos(sDialog);
        return pos == QPoint(0, 140);
    })) << pos.x() << "," << pos.y();
    KeepScreen(QStringLiteral("desktop_settings_dialog_snapped"));
    // Away from the edges it stays where it was put.
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowmove"), sDialog, QStringLiteral("60"), QStringLiteral("100")}, m_oEnv);
    ASSERT_TRUE(WaitFor([&] { return WindowPos(sDialog) == QPoint(60, 100); }));
    QThread::msleep(400);
    EXPECT_EQ(WindowPos(sDialog), QPoint(60, 100));
}
