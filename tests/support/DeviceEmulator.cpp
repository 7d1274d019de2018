/*
 * Runs the Python device emulator as a child process, takes its endpoint from the first line it
 * prints, and ends it by closing its standard input.
 */
#include "DeviceEmulator.h"

#include <QFileInfo>

#ifndef BRELV_TEST_SUPPORT_DIR
#define BRELV_TEST_SUPPORT_DIR ""
#endif

TDeviceEmulator::~TDeviceEmulator()
{
    Stop();
}

QString TDeviceEmulator::ScriptPath()
{
    return QStringLiteral(BRELV_TEST_SUPPORT_DIR "/device_emulator.py");
}

bool TDeviceEmulator::Start(const QString& AFamily, const QStringList& AArgs)
{
    // QProcess refuses to start while its child is still running, so an earlier one is ended
    // first.
    Stop();
    QStringList args{ScriptPath(), QStringLiteral("--family"), AFamily};
    args += AArgs;
    m_oProcess.setProgram(QStringLiteral("python3"));
    m_oProcess.setArguments(args);
    m_oProcess.start();
    if (!m_oProcess.waitForStarted(20000)) {
        m_sError = m_oProcess.errorString();
        return false;
    }
    // An incomplete line keeps the loop waiting, with a fresh 20 s each time; a child that exits
    // early fails the wait at once.
    while (!m_oProcess.canReadLine()) {
        if (!m_oProcess.waitForReadyRead(20000)) {
            m_sError = QStringLiteral("no READY line: ") + QString::fromUtf8(m_oProcess.readAllStandardError());
            return false;
        }
    }
    const QString line = QString::fromUtf8(m_oProcess.readLine()).trimmed();
    if (!line.startsWith(QStringLiteral("READY "))) {
        m_sError = QStringLiteral("unexpected first line: ") + line;
        return false;
    }
    // Skips the six characters of the prefix: "READY abc" gives "abc".
    m_sEndpoint = line.mid(6);
    return true;
}

void TDeviceEmulator::Stop()
{
    if (m_oProcess.state() == QProcess::NotRunning)
        return;
    m_oProcess.closeWriteChannel(); // the emulator ends when its standard input closes
    if (!m_oProcess.waitForFinished(3000)) {
        m_oProcess.kill();
        m_oProcess.waitForFinished(3000);
    }
}

QString TDeviceEmulator::Log()
{
    // Reading drains the buffer, so a second call returns only newer output.
    return QString::fromUtf8(m_oProcess.readAllStandardError());
}
