#pragma once

// The update checker's side in tests: a loopback HTTPS server (https_server.py) serving the files of
// a folder of its own, and packed versions from their text.

#include "foundation/uFileUtils.h"
#include "support/LoopbackServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

inline uint32_t TestVersion(const char* AText)
{
    uint32_t n = 0;
    TryStrToVersion(QString::fromLatin1(AText), n);
    return n;
}

class TUpdateTestServer
{
public:
    TUpdateTestServer() : m_pServer(StartHttpsServer(RequestLog(), m_oRoot.path())) {}
    // 0 when it did not start.
    uint16_t Port() const { return m_pServer->Port(); }
    QString ErrorOutput() const { return m_pServer->ErrorOutput(); }
    QString Url(const QString& APath) const
    {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(m_pServer->Port()).arg(APath);
    }
    // Serves AData as "/" + AName.
    bool Put(const QString& AName, const QByteArray& AData) const
    {
        QFile f(m_oRoot.filePath(AName));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(AData) == AData.size();
    }
    void Remove(const QString& AName) const { QFile::remove(m_oRoot.filePath(AName)); }
    QString Root() const { return m_oRoot.path(); }
    // One JSON object per request (ReadJsonLines).
    QString RequestLog() const { return m_oRoot.filePath(QStringLiteral("requests.log")); }

private:
    QTemporaryDir m_oRoot;
    std::unique_ptr<TLoopbackServer> m_pServer;
};
