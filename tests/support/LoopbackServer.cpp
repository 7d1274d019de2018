#include "LoopbackServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "app/uCurlSession.h"

#include <chrono>
#include <thread>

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

QString SharedTestCerts()
{
    static QTemporaryDir s_oDir;
    static const bool s_fMade = MakeTestCerts(s_oDir.path());
    if (!s_fMade)
        return {};
    SetCurlCaFile(s_oDir.filePath(QStringLiteral("ca.pem")));
    return s_oDir.path();
}

bool PollUntil(const std::function<bool()>& APred, int ASeconds)
{
    const QDeadlineTimer deadline(ASeconds * 1000);
    while (!APred()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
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
