#include "support/XvfbServer.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// A number another test process holds (its lock taken through a file description of its own) is not
// tried, even when no server runs on it yet: that process is about to start one there.
TEST(XvfbServer, ANumberAnotherTestProcessHoldsIsNotTried)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const int nHeld = XvfbDisplayNumber(XvfbTurn());
    const QByteArray aLock = "/tmp/.brelv-xvfb-" + QByteArray::number(nHeld) + ".lock";
    const int hOthers = ::open(aLock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(hOthers, 0);
    ASSERT_EQ(::flock(hOthers, LOCK_EX | LOCK_NB), 0);

    QProcess mine;
    QString sError;
    const QString sMine = StartXvfbServer(mine, QStringLiteral("64x64x24"), &sError);
    ASSERT_FALSE(sMine.isEmpty()) << sError.toStdString();
    EXPECT_NE(sMine, QStringLiteral(":%1").arg(nHeld));
    EXPECT_TRUE(Reaches(sMine));
    Stop(mine);
    ::close(hOthers);
}

} // namespace
