#pragma once

// A private X server (Xvfb) for tests that need a real display: started on the first free display
// number from AFirst on, stopped when the object goes.

#include "support/gui/GuiWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

#include <cerrno>
#include <signal.h>

// True when display number ANumber can be taken: no running server holds its lock. A server killed
// before it could clean up leaves its lock and socket behind; those are removed here, as the server
// itself would do, so that leftovers of killed runs cannot use up every display number.
inline bool XDisplayFree(int ANumber)
{
    const QString sLock = QStringLiteral("/tmp/.X%1-lock").arg(ANumber);
    const QString sSocket = QStringLiteral("/tmp/.X11-unix/X%1").arg(ANumber);
    QFile oLock(sLock);
    if (oLock.open(QIODevice::ReadOnly)) {
        bool fNumber = false;
        const qint64 nPid = oLock.readAll().trimmed().toLongLong(&fNumber);
        oLock.close();
        if (!fNumber || nPid <= 0 || ::kill(pid_t(nPid), 0) == 0 || errno == EPERM)
            return false;
        QFile::remove(sLock);
        QFile::remove(sSocket);
        return true;
    }
    return !QFile::exists(sSocket);
}

class TXvfbDisplay
{
public:
    // AScreen: "WxHxD".
    bool Start(int AFirst, const QString& AScreen)
    {
        for (int n = AFirst; n < AFirst + 400; ++n) {
            if (!XDisplayFree(n))
                continue;
            m_sDisplay = QStringLiteral(":%1").arg(n);
            m_pXvfb = std::make_unique<QProcess>();
            // With -displayfd the server writes the number to its output once it listens on the display,
            // and exits when another server holds it: a server started for the same number by a parallel
            // test at the same moment must not pass for ours while it is on its way out.
            m_pXvfb->start(QStringLiteral("Xvfb"), {m_sDisplay, QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                    QStringLiteral("-screen"), QStringLiteral("0"), AScreen,
                                                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_pXvfb->waitForStarted(kWaitBudgetMs))
                continue;
            const auto listeningOrGone = [&] {
                m_pXvfb->waitForReadyRead(20);
                return m_pXvfb->canReadLine() || m_pXvfb->state() == QProcess::NotRunning;
            };
            if (WaitFor(listeningOrGone) &&
                m_pXvfb->state() == QProcess::Running)
                return true;
            Stop();
        }
        return false;
    }
    ~TXvfbDisplay() { Stop(); }
    void Stop()
    {
        if (m_pXvfb && m_pXvfb->state() != QProcess::NotRunning) {
            m_pXvfb->terminate();
            if (!m_pXvfb->waitForFinished(10000)) {
                m_pXvfb->kill();
                m_pXvfb->waitForFinished();
            }
        }
    }
    const QString& Display() const { return m_sDisplay; }
    QProcess* Process() const { return m_pXvfb.get(); }

private:
    QString m_sDisplay;
    std::unique_ptr<QProcess> m_pXvfb;
};

// The build folder of the running test program (it lies in <build>/tests).
inline QString TestBuildDir()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -3);
}

// The environment of a program shown on ADisplay through Qt's X11 platform, with a private runtime
// folder ARunDir (made here) and a home folder of its own.
inline QProcessEnvironment XvfbProgramEnv(const QString& ADisplay, const QString& ARunDir)
{
    QDir().mkpath(ARunDir);
    QFile::setPermissions(ARunDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), ADisplay);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ARunDir);
    env.insert(QStringLiteral("HOME"), QStringLiteral("/home/brelv-tester"));
    return env;
}
