#include "support/XvfbServer.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace {

// Whether a client reaches ADisplay.
bool Reaches(const QString& ADisplay)
{
    Display* pDisplay = XOpenDisplay(ADisplay.toLocal8Bit().constData());
    if (pDisplay == nullptr)
        return false;
    XCloseDisplay(pDisplay);
    return true;
}

void Stop(QProcess& AServer)
{
    AServer.terminate();
    if (!AServer.waitForFinished(10000)) {
        AServer.kill();
        AServer.waitForFinished();
    }
}

// A test's server never takes the number of a server already running (another process's, or one left
// over): it tries its next number.
TEST(XvfbServer, ANumberInUseIsSkipped)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const QString sTaken = QStringLiteral(":%1").arg(XvfbDisplayNumber(XvfbTurn()));
    QProcess other;
    ASSERT_TRUE(StartXvfbOn(other, sTaken, QStringLiteral("64x64x24"))) << other.readAllStandardError().toStdString();

    QProcess mine;
    QString sError;
    const QString sMine = StartXvfbServer(mine, QStringLiteral("64x64x24"), &sError);
    ASSERT_FALSE(sMine.isEmpty()) << sError.toStdString();
    EXPECT_NE(sMine, sTaken);
    EXPECT_TRUE(Reaches(sMine));
    Stop(mine);
    Stop(other);
}

} // namespace
