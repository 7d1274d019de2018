#pragma once

// A helper program of a desktop test that answers line by line on its output; it is ended by closing
// its input (killed when it does not end in time).

#include "support/gui/GuiWait.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A process whose output is read line by line.
class TLineProcess
{
public:
    explicit TLineProcess(const QProcessEnvironment& AEnv) { m_oProcess.setProcessEnvironment(AEnv); }
    ~TLineProcess()
    {
        if (m_oProcess.state() != QProcess::NotRunning) {
            m_oProcess.closeWriteChannel();
            if (!m_oProcess.waitForFinished(10000)) {
                m_oProcess.kill();
                m_oProcess.waitForFinished();
            }
        }
    }
    QProcess& Process() { return m_oProcess; }
    // Waits for a line equal to ALine (lines before it are consumed).
    bool WaitLine(const QString& ALine)
    {
        return WaitFor([&] {
            m_oProcess.waitForReadyRead(20);
            while (m_oProcess.canReadLine()) {
                m_sLast = QString::fromUtf8(m_oProcess.readLine()).trimmed();
                if (m_sLast == ALine)
                    return true;
            }
            return false;
        });
    }
    // The next line that starts with APrefix.
    QString NextLine(const QString& APrefix)
    {
        QString found;
        WaitFor([&] {
            m_oProcess.waitForReadyRead(20);
            while (m_oProcess.canReadLine()) {
                const QString line = QString::fromUtf8(m_oProcess.readLine()).trimmed();
                if (line.startsWith(APrefix)) {
                    found = line;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    void Send(const QByteArray& ALine) { m_oProcess.write(ALine + '\n'); }

private:
    QProcess m_oProcess;
    QString m_sLast;
};
