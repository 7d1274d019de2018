#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs tests/support/device_emulator.py as a child process: a converter with one controller behind
// it on a pseudo-terminal or a loopback TCP port. Stopped when the object goes.
class TDeviceEmulator
{
public:
    TDeviceEmulator() = default;
    ~TDeviceEmulator();
    TDeviceEmulator(const TDeviceEmulator&) = delete;
    TDeviceEmulator& operator=(const TDeviceEmulator&) = delete;

    // Starts the emulator with the frame family ("portan", "korvo", "advanced") and further
    // switches; returns false (with the reason in Error()) when it does not report ready in time.
    bool Start(const QString& AFamily, const QStringList& AArgs = {});
    void Stop();
    // The pseudo-terminal's device path, or the TCP port number as text with "--tcp".
    const QString& Endpoint() const { return m_sEndpoint; }
    const QString& Error() const { return m_sError; }
    // What the emulator logged on its standard error so far.
    QString Log();

    static QString ScriptPath();

private:
    QProcess m_oProcess;
    QString m_sEndpoint;
    QString m_sError;
};
