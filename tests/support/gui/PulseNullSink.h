#pragma once

// A PulseAudio daemon of the test's own with a null sink, for tests that play sounds: started once per
// suite in a private folder; PULSE_SERVER points the program's players at it (set before the first
// player is made). Without the daemon's program, or when it does not start, Running() is false.

#include "support/gui/GuiWait.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// A mono 16-bit PCM WAV file of AMilliseconds of a quiet tone.
inline void WriteToneWav(const QString& APath, int AMilliseconds)
{
    const int rate = 8000;
    const int samples = rate * AMilliseconds / 1000;
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        out << qint16((i / 8) % 2 ? 800 : -800);
}

class TPulseNullSink
{
public:
    TPulseNullSink()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            return;
        m_pDir = std::make_unique<QTemporaryDir>();
        const QString dir = m_pDir->path();
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_pDaemon = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
        m_pDaemon->setProcessEnvironment(env);
        const QString socket = dir + QStringLiteral("/native");
        m_pDaemon->start(QStringLiteral("pulseaudio"),
                         {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--use-pid-file=no"), QStringLiteral("-F"), QStringLiteral("/dev/null"),
                          QStringLiteral("--load=module-null-sink sink_name=testsink"),
                          QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        if (WaitFor([&] { return QFile::exists(socket) || m_pDaemon->state() == QProcess::NotRunning; }) &&
            m_pDaemon->state() == QProcess::Running)
            qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    }
    ~TPulseNullSink()
    {
        if (!m_pDaemon)
            return;
        m_pDaemon->terminate();
        if (!m_pDaemon->waitForFinished(10000)) {
            m_pDaemon->kill();
            m_pDaemon->waitForFinished();
        }
    }
    TPulseNullSink(const TPulseNullSink&) = delete;
    TPulseNullSink& operator=(const TPulseNullSink&) = delete;

    bool Running() const { return m_pDaemon && m_pDaemon->state() == QProcess::Running; }

private:
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<QProcess> m_pDaemon;
};
