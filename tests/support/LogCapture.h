#pragma once

#include "foundation/uDebugLog.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Points the program's debug log at a temporary file at debug level for every component while it
// lives, and reads back what was written.
class TLogCapture
{
public:
    TLogCapture()
    {
        DebugLog().Setup(m_oDir.filePath(QStringLiteral("test.log")), TLogLevel::llDebug,
                         TLogComponents{TLogComponent::lcUndef, TLogComponent::lcDevSearch, TLogComponent::lcCvt,
                                        TLogComponent::lcCtrSearch, TLogComponent::lcCtr, TLogComponent::lcDeskRd},
                         TDebugLog::NoSizeLimit, true);
    }
    ~TLogCapture()
    {
        DebugLog().Setup(QString(), TLogLevel::llDisabled, TLogComponents{}, TDebugLog::NoSizeLimit, false);
    }
    QString Text() const
    {
        QFile f(m_oDir.filePath(QStringLiteral("test.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    bool Contains(const QString& s) const { return Text().contains(s); }

private:
    QTemporaryDir m_oDir;
};
