#pragma once

// A private X server (Xvfb) for tests that need a real display: started on a display number of its
// own, stopped when the object goes.

#include "support/XvfbServer.h"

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
    // AScreen: "WxHxD" (see StartXvfbServer for the display number).
    bool Start(const QString& AScreen)
    {
        Stop();
        m_pXvfb = std::make_unique<QProcess>();
        m_sDisplay = StartXvfbServer(*m_pXvfb, AScreen);
        return !m_sDisplay.isEmpty();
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
