#include "LoopbackServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

#ifndef BRELV_TEST_SUPPORT_DIR
#define BRELV_TEST_SUPPORT_DIR ""
#endif

QString TestSupportFile(const QString& AName)
{
    return QStringLiteral(BRELV_TEST_SUPPORT_DIR "/") + AName;
}

bool MakeTestCerts(const QString& AFolder)
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {TestSupportFile(QStringLiteral("make_test_certs.sh")), AFolder});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::vector<QJsonObject> ReadJsonLines(const QString& AFileName)
{
    std::vector<QJsonObject> r;
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            r.push_back(QJsonDocument::fromJson(line).object());
    return r;
}

TLoopbackServer::TLoopbackServer(const QString& AScript, const QStringList& AArgs)
{
    m_oProcess.start(QStringLiteral("/usr/bin/python3"), QStringList{TestSupportFile(AScript)} + AArgs);
    QByteArray sOut;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && m_oProcess.state() != QProcess::NotRunning && !sOut.contains('\n')) {
        m_oProcess.waitForReadyRead(100);
        sOut += m_oProcess.readAllStandardOutput();
    }
    if (sOut.startsWith("PORT "))
        m_nPort = static_cast<uint16_t>(sOut.mid(5).trimmed().toUInt());
}

TLoopbackServer::~TLoopbackServer()
{
    m_oProcess.closeWriteChannel();
    if (!m_oProcess.waitForFinished(5000)) {
        m_oProcess.kill();
        m_oProcess.waitForFinished(5000);
    }
}

QString TLoopbackServer::ErrorOutput()
{
    return QString::fromUtf8(m_oProcess.readAllStandardError());
}
