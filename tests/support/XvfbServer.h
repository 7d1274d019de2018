#pragma once

// Starts a private X server (Xvfb) for a test on a display number of the test process's own.
//
// With -displayfd alone the server takes the lowest free number, so tests side by side hand the low
// numbers from one server to the next as they start and stop, and a number in use can lose its
// socket file to another server on the same number. Such a server still answers on its abstract
// socket, but after its next reset (when its last client leaves) it no longer serves clients: a
// program started then fails to connect or hangs. Here each process takes numbers of its own in
// turn, so no number is reused while a suite runs; -displayfd only reports when the server accepts
// clients. A number in use after all (another process's, or a server left running) makes the server
// end at once, and the next one is tried; the try can cost the running server its socket file as
// above, which numbers of the process's own make rare. Two processes whose ids match modulo 2000 share
// their numbers: a lock file per number, held by the process that tries it, keeps the other off it.
//
// The server never resets: by default it resets whenever its last client leaves, and a client that
// connects while it does (a program starting while the test polls the screen with short-lived tools)
// is dropped during its handshake and fails with "could not connect to display".

#include "support/WaitBudget.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The display numbers of this process: 16 for each process id modulo 2000, from 100, taken in turn.
inline int XvfbDisplayNumber(int ATurn)
{
    return 100 + static_cast<int>(::getpid() % 2000) * 16 + ATurn % 16;
}
// The turns taken so far by this process's servers: the next one tries XvfbDisplayNumber(XvfbTurn()).
inline int& XvfbTurn()
{
    static int s_nTurn = 0;
    return s_nTurn;
}

// Whether this process may try display ANumber: no other test process holds its lock. The lock is
// held until the process ends (its numbers are not tried again by it). Without a lock file to be had
// the number is tried as before.
inline bool LockXvfbNumber(int ANumber)
{
    const QByteArray aPath = "/tmp/.brelv-xvfb-" + QByteArray::number(ANumber) + ".lock";
    const int hLock = ::open(aPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (hLock < 0)
        return true;
    if (::flock(hLock, LOCK_EX | LOCK_NB) == 0)
        return true;
    ::close(hLock);
    return false;
}

// Starts Xvfb in AServer on ADisplay (":N") with the screen AScreen ("WxHxD"); true once it accepts
// clients, false when it ended first (the number in use) or did not come up within the wait budget.
inline bool StartXvfbOn(QProcess& AServer, const QString& ADisplay, const QString& AScreen)
{
    AServer.start(QStringLiteral("Xvfb"),
                  {ADisplay, QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), AScreen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                   QStringLiteral("-noreset")});
    if (!AServer.waitForStarted(kWaitBudgetMs))
        return false;
    QElapsedTimer oWaited;
    oWaited.start();
    while (!AServer.canReadLine() && AServer.state() == QProcess::Running && oWaited.elapsed() < kWaitBudgetMs)
        AServer.waitForReadyRead(100);
    return AServer.canReadLine() && AServer.state() == QProcess::Running;
}

// Starts Xvfb in AServer with the screen AScreen on the next free number of this process and returns
// its display (":N"), or an empty string when no server came up (the last one's error output in VError).
inline QString StartXvfbServer(QProcess& AServer, const QString& AScreen, QString* VError = nullptr)
{
    constexpr int kTries = 16;
    for (int i = 0; i < kTries; ++i) {
        const int nNumber = XvfbDisplayNumber(XvfbTurn()++);
        if (!LockXvfbNumber(nNumber))
            continue;
        const QString sDisplay = QStringLiteral(":%1").arg(nNumber);
        if (StartXvfbOn(AServer, sDisplay, AScreen))
            return sDisplay;
        if (VError != nullptr)
            *VError = QString::fromLocal8Bit(AServer.readAllStandardError());
        AServer.kill();
        AServer.waitForFinished();
    }
    return {};
}
