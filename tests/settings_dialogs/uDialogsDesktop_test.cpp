// The settings dialog at each of its pages, the facilities dialog, the key-number dialog and the key formats
// dialog with its editor on a real X server (Xvfb, started by the test), shown by a program of their own
// over a database it makes; the PNGs of the screen with each are kept in "screenshots/".

#include "support/gui/GuiWait.h"
#include "support/gui/XvfbDisplay.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

namespace {

// One window the helper program has to show. The name starts its line in the output and also names
// its PNG, so it has to be unique; the title and the last text are compared with that line.
struct TShownWindow
{
    const char* m_sName;
    QString m_sTitle;
    QString m_sHolds;
};

// The share of the pixels in ARect that differ from the bare screen: a painted window covers it all.
double PaintedShare(const QImage& AShot, const QImage& ABare, const QRect& ARect)
{
    // A window may reach beyond the screen, so only the part inside the shot is counted. A window
    // wholly outside gives 0, which fails the caller's check and avoids a division by zero.
    const QRect r = ARect.intersected(AShot.rect());
    if (r.isEmpty())
        return 0;
    qint64 nChanged = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            nChanged += AShot.pixel(x, y) != ABare.pixel(x, y) ? 1 : 0;
    // The width is widened before multiplying, so the area is computed in 64 bits.
    return double(nChanged) / double(qint64(r.width()) * r.height());
}

} // namespace

// The helper program shows every window in one run, and the test judges it afterwards from two
// things: the lines it printed and the PNGs it saved. A missing Xvfb skips the test, but one that
// does not start fails it.
TEST(DialogsDesktop, TheSettingsPagesAndTheFacilityAndKeyDialogsShowOnARealDisplay)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TXvfbDisplay x;
    ASSERT_TRUE(x.Start(QStringLiteral("1024x768x24")));

    // The order matters, as each picture is compared with the one before it. Two pages are both
    // called "Search", and only their names in the first column tell them apart.
    const std::vector<TShownWindow> windows{
        {"settings_general", "Settings", "page \"General\" built"},
        {"settings_data", "Settings", "page \"Data\" built"},
        {"settings_converter", "Settings", "page \"Converter\" built"},
        {"settings_converter_search", "Settings", "page \"Search\" built"},
        {"settings_controller", "Settings", "page \"Controller\" built"},
        {"settings_controller_search", "Settings", "page \"Search\" built"},
        {"settings_appearance", "Settings", "page \"Appearance\" built"},
        {"settings_fonts", "Settings", "page \"Fonts\" built"},
        {"settings_history", "Settings", "page \"History\" built"},
        {"settings_confirmations", "Settings", "page \"Confirmations\" built"},
        {"settings_events", "Settings", "page \"Events\" built"},
        {"settings_event_log", "Settings", "page \"Event Log\" built"},
        {"settings_photo_verification", "Settings", "page \"Photo verification\" built"},
        {"settings_notifications", "Settings", "page \"Notifications\" built"},
        {"settings_hotkeys", "Settings", "page \"Hotkeys\" built"},
        {"settings_advanced", "Settings", "page \"Advanced\" built"},
        {"facilities_dialog", "Facilities", "2 facilities"},
        {"key_number_dialog", "Enter the key number", "key number"},
        {"key_formats_dialog", "Key number formats", "6 formats"},
        {"key_format_dialog", "Key number format properties", "format \"Em-Marine + Facility\""},
    };
    const QString shots = QDir::currentPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(shots));
    // Pictures of an earlier run are removed first; otherwise an old one could pass for a window
    // that was not shown this time.
    for (const TShownWindow& w : windows)
        QFile::remove(shots + QStringLiteral("/%1_x11.png").arg(QLatin1String(w.m_sName)));

    QProcessEnvironment env = XvfbProgramEnv(x.Display(), dir.path() + QStringLiteral("/run"));
    // Configuration and data go below the temporary directory, so the helper does not use the
    // settings of whoever runs the test.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
    QProcess show;
    show.setProcessEnvironment(env);
    // The first argument is the directory where the helper leaves "bare.png", the second the one
    // for the pictures of the windows.
    show.start(TestBuildDir() + QStringLiteral("/tests/tools/brelv_dialogs_show"), {dir.path(), shots});
    // This is false if the program could not be started as well as when time runs out. It gets
    // twice the usual budget because it shows all the windows in one go.
    ASSERT_TRUE(show.waitForFinished(2 * kWaitBudgetMs));
    const QString out = QString::fromLocal8Bit(show.readAllStandardOutput());
    EXPECT_EQ(show.exitCode(), 0) << out.toStdString() << show.readAllStandardError().toStdString();

    // The screen without any window, the measure for what counts as painted.
    const QImage bare(dir.path() + QStringLiteral("/bare.png"));
    ASSERT_FALSE(bare.isNull());
    QImage previous;
    for (const TShownWindow& w : windows) {
        SCOPED_TRACE(w.m_sName);
        // A matching line is: key_number_dialog: shown "Enter the key number" at 300 200 400 150
        // key number. The groups are the title, x and y, which may be negative, width and height,
        // and the remaining text. The multiline option lets ^ and $ match at each line, and the
        // colon keeps settings_converter from matching settings_converter_search.
        const QRegularExpression line(QStringLiteral("^%1: shown \"(.*)\" at (-?\\d+) (-?\\d+) (\\d+) (\\d+) (.*)$")
                                          .arg(QLatin1String(w.m_sName)),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        EXPECT_EQ(m.captured(1), w.m_sTitle);
        EXPECT_EQ(m.captured(6), w.m_sHolds);
        const QRect where(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt());
        // A window that never got a proper layout could be tiny and still count as painted, so a
        // least size is asked for.
        EXPECT_GE(where.width(), 100);
        EXPECT_GE(where.height(), 60);

        const QString file = shots + QStringLiteral("/%1_x11.png").arg(QLatin1String(w.m_sName));
        // Both pictures get the same format before they are compared. A missing file gives a null
        // image, which stays null here and is caught by the next check.
        const QImage shot = QImage(file).convertToFormat(bare.format());
        ASSERT_FALSE(shot.isNull()) << file.toStdString();
        // PaintedShare reads both pictures at the same coordinates, so their sizes have to agree.
        ASSERT_EQ(shot.size(), bare.size());
        // Where the window stands the screen is painted, not the root window's pattern.
        const double painted = PaintedShare(shot, bare, where);
        // The limit stays below 1 because some pixels of a window may happen to match the bare
        // screen. For a window of 800 by 600, more than 432000 of its 480000 pixels must differ.
        EXPECT_GT(painted, 0.9) << file.toStdString();
        // Each page or dialog looks different from the one before.
        if (!previous.isNull()) {
            // An equal picture would mean that the page did not change although its line was
            // printed. The first window has none to compare with.
            EXPECT_NE(shot, previous) << file.toStdString();
        }
        previous = shot;
        std::cout << "screenshot: " << file.toStdString() << std::endl;
    }
}
