/*
 * Checks IsWindowFullScreen with real windows on a private Xvfb screen and once with no display at
 * all. The fixture starts the server, points DISPLAY at it and opens its own connection to create
 * windows there. IsWindowFullScreen receives only a window id, so DISPLAY must be set before it is
 * called. That variable belongs to the whole process, so both tests put the old value back.
 */
#include "platform/uWindowState.h"

#include "support/XvfbServer.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace {

// A real X server of 640 x 480 without a window manager, on a display of its own choice.
class FullScreenOnXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied, because the setenv below may invalidate the pointer; m_fHad tells an unset
        // DISPLAY from an empty one.
        if (const char* psz = std::getenv("DISPLAY"))
            m_sOld = psz, m_fHad = true;
        const QString sXvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (sXvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        QString sError;
        const QString sDisplay = StartXvfbServer(m_oServer, QStringLiteral("640x480x24"), &sError);
        ASSERT_FALSE(sDisplay.isEmpty()) << sError.toStdString();
        ::setenv("DISPLAY", sDisplay.toLocal8Bit().constData(), 1);
        m_pDisplay = XOpenDisplay(nullptr);
        ASSERT_TRUE(m_pDisplay);
    }
    void TearDown() override
    {
        // Still null when SetUp skipped or failed early, as TearDown runs then too. The connection
        // is closed while the server lives: Xlib ends the process on a broken one.
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
        m_oServer.terminate();
        m_oServer.waitForFinished(20000);
        if (m_fHad)
            ::setenv("DISPLAY", m_sOld.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }

    Window MapWindow(int x, int y, unsigned w, unsigned h)
    {
        const Window win = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), x, y, w, h, 0, 0, 0);
        XMapWindow(m_pDisplay, win);
        // Waits until the server has handled both requests, so the window exists for a query over
        // another connection.
        XSync(m_pDisplay, False);
        return win;
    }

    QProcess m_oServer;
    Display* m_pDisplay = nullptr;
    std::string m_sOld;
    bool m_fHad = false;
};

} // namespace

TEST_F(FullScreenOnXvfb, OnlyAWindowCoveringTheMonitorIsFullScreen)
{
    EXPECT_TRUE(IsWindowFullScreen(MapWindow(0, 0, 640, 480)));
    EXPECT_FALSE(IsWindowFullScreen(MapWindow(0, 0, 639, 480)));
    // Large enough, but it covers 10 to 650 by 10 to 490, leaving the left and top edges bare.
    EXPECT_FALSE(IsWindowFullScreen(MapWindow(10, 10, 640, 480)));
    EXPECT_FALSE(IsWindowFullScreen(MapWindow(700, 0, 640, 480))); // on no monitor
    const Window gone = MapWindow(0, 0, 640, 480);
    XDestroyWindow(m_pDisplay, gone);
    XSync(m_pDisplay, False);
    EXPECT_FALSE(IsWindowFullScreen(gone));
    EXPECT_FALSE(IsWindowFullScreen(0));
}

TEST(FullScreen, FalseWithoutDisplay)
{
    std::string sOld;
    const char* psz = std::getenv("DISPLAY");
    if (psz)
        sOld = psz;
    ::unsetenv("DISPLAY");
    EXPECT_FALSE(IsWindowFullScreen(1));
    if (psz)
        ::setenv("DISPLAY", sOld.c_str(), 1);
}
