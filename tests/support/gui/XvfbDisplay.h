#pragma once

// A private X server (Xvfb) for tests that need a real display: started on a free display number,
// stopped when the object goes.

#include "support/gui/GuiWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

class TXvfbDisplay
{
public:
    // AScreen: "WxHxD". The server picks a free display number itself (-displayfd without a number)
    // and reports it once it listens: tests side by side cannot race for a number, nor take a
    // running server's lock for a stale one.
    bool Start(const QString& AScreen)
    {
        Stop();
        m_pXvfb = std::make_unique<QProcess>();
        m_pXvfb->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), AScreen, QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!m_pXvfb->waitForStarted(kWaitBudgetMs))
            return false;
        const auto listeningOrGone = [&] {
            m_pXvfb->waitForReadyRead(20);
            return m_pXvfb->canReadLine() || m_pXvfb->state() == QProcess::NotRunning;
        };
        bool fNumber = false;
        const int nDisplay = WaitFor(listeningOrGone) && m_pXvfb->state() == QProcess::Running
                                 ? QString::fromLatin1(m_pXvfb->readLine()).trimmed().toInt(&fNumber)
                                 : -1;
        if (!fNumber) {
            Stop();
            return false;
        }
        m_sDisplay = QStringLiteral(":%1").arg(nDisplay);
        return true;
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
