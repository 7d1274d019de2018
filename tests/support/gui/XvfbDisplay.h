#pragma once

// A private X server (Xvfb) for tests that need a real display: started on the first free display
// number from AFirst on, stopped when the object goes.

#include "support/gui/GuiWait.h"

#include <QFile>
#include <QProcess>
#include <QString>

#include <memory>

class TXvfbDisplay
{
public:
    // AScreen: "WxHxD".
    bool Start(int AFirst, const QString& AScreen)
    {
        for (int n = AFirst; n < AFirst + 400; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_sDisplay = QStringLiteral(":%1").arg(n);
            m_pXvfb = std::make_unique<QProcess>();
            m_pXvfb->start(QStringLiteral("Xvfb"), {m_sDisplay, QStringLiteral("-screen"), QStringLiteral("0"), AScreen,
                                                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (WaitFor([&] { return QFile::exists(socket) || m_pXvfb->state() == QProcess::NotRunning; }) &&
                m_pXvfb->state() == QProcess::Running)
                return true;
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
