#pragma once

// Programs of the desktop (the file manager's D-Bus call, xdg-open) replaced for a test by scripts in a
// folder put first on PATH: each writes its folder and its arguments, one a line, to a file of its own
// (whole, once done), which the test reads when it appears. PATH is put back when the recorder goes.

#include "support/gui/GuiWait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

class TPathRecorder
{
public:
    explicit TPathRecorder(const QString& ABinDir) : m_sBin(ABinDir), m_aOldPath(qgetenv("PATH"))
    {
        QDir().mkpath(m_sBin);
        qputenv("PATH", m_sBin.toUtf8() + ":" + m_aOldPath);
    }
    ~TPathRecorder() { qputenv("PATH", m_aOldPath); }
    TPathRecorder(const TPathRecorder&) = delete;
    TPathRecorder& operator=(const TPathRecorder&) = delete;

    // The program AName on PATH, recording into AOut.
    void Record(const QString& AName, const QString& AOut) const
    {
        const QString sPath = m_sBin + QLatin1Char('/') + AName;
        QFile f(sPath);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write("#!/bin/sh\n{ printf '%s\\n' \"$PWD\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                AOut.toUtf8() + ".tmp' && mv '" + AOut.toUtf8() + ".tmp' '" + AOut.toUtf8() + "'\n");
        f.close();
        QFile::setPermissions(sPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The lines recorded into AOut (the folder, then the arguments), once there; the file is removed.
    static QStringList Recorded(const QString& AOut)
    {
        if (!WaitFor([&] { return QFile::exists(AOut); }))
            return {};
        QFile f(AOut);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList a = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        a.removeLast();
        f.close();
        QFile::remove(AOut);
        return a;
    }

private:
    QString m_sBin;
    QByteArray m_aOldPath;
};
