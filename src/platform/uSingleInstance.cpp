#include "platform/uSingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A busy running instance (a modal dialog, a long load) may take its time before it answers.
constexpr int kConnectMs = 5000;
constexpr int kAnswerMs = 60000;
constexpr int kHeaderSize = 8;

QString ServerPath(const QString& AName)
{
    return SingleInstance::RuntimeDir() + QLatin1Char('/') + AName;
}

QByteArray Frame(uint32_t AKind, const QByteArray& APayload)
{
    QByteArray a(kHeaderSize, '\0');
    qToLittleEndian<uint32_t>(AKind, a.data());
    qToLittleEndian<uint32_t>(static_cast<uint32_t>(APayload.size()), a.data() + 4);
    return a + APayload;
}

QByteArray Answer(bool AOk)
{
    QByteArray a(4, '\0');
    qToLittleEndian<uint32_t>(AOk ? 1 : 0, a.data());
    return a;
}

bool SendFrame(QLocalSocket& ASocket, uint32_t AKind, const QByteArray& APayload)
{
    ASocket.write(Frame(AKind, APayload));
    if (!ASocket.waitForBytesWritten(kAnswerMs))
        return false;
    while (ASocket.bytesAvailable() < 4)
        if (!ASocket.waitForReadyRead(kAnswerMs))
            return false;
    ASocket.read(4); // the answer is not used
    return true;
}

bool PeerIsSameUser(QLocalSocket* ASocket)
{
    ucred cred{};
    socklen_t nLen = sizeof(cred);
    const int fd = static_cast<int>(ASocket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &nLen) != 0)
        return false;
    return cred.uid == getuid();
}

} // namespace

QString SingleInstance::RuntimeDir()
{
    QString s = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (s.isEmpty())
        s = QDir::tempPath();
    return s;
}

TInstanceLock::TInstanceLock(const QString& AName)
    : m_pFile(std::make_unique<QLockFile>(SingleInstance::RuntimeDir() + QLatin1Char('/') + AName +
                                          QStringLiteral(".lock")))
{
    // Only a lock whose process has ended is stale, however long it has been held.
    m_pFile->setStaleLockTime(0);
}

TInstanceLock::~TInstanceLock() = default;

bool TInstanceLock::Lock()
{
    return m_pFile->lock();
}

void TInstanceLock::Unlock()
{
    m_pFile->unlock();
}

bool TInstanceLock::IsLocked() const
{
    return m_pFile->isLocked();
}

bool SendCmdLineToInstance(const QString& AName, const QString& AArgs, bool APostShow)
{
    QLocalSocket socket;
    socket.connectToServer(ServerPath(AName));
    if (!socket.waitForConnected(kConnectMs))
        return false;
    if (APostShow)
        SendFrame(socket, SingleInstance::kShowFrame, {});
    if (!AArgs.isEmpty()) {
        QByteArray aPayload(reinterpret_cast<const char*>(AArgs.utf16()), AArgs.size() * 2);
        aPayload.append(2, '\0');
        SendFrame(socket, SingleInstance::kCmdLineFrame, aPayload);
    }
    socket.disconnectFromServer();
    return true;
}

TInstanceServer::TInstanceServer(TShowEvent AOnShow, TCmdLineEvent AOnCmdLine, QObject* AParent)
    : QObject(AParent), m_OnShow(std::move(AOnShow)), m_OnCmdLine(std::move(AOnCmdLine))
{
}

TInstanceServer::~TInstanceServer() = default;

bool TInstanceServer::Listen(const QString& AName)
{
    const QString sPath = ServerPath(AName);
    {
        QLocalSocket probe;
        probe.connectToServer(sPath);
        if (probe.waitForConnected(kConnectMs)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    QLocalServer::removeServer(sPath);
    auto pServer = new QLocalServer(this);
    pServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!pServer->listen(sPath)) {
        delete pServer;
        return false;
    }
    m_pServer = pServer;
    connect(m_pServer, &QLocalServer::newConnection, this, &TInstanceServer::OnNewConnection);
    return true;
}

bool TInstanceServer::IsListening() const
{
    return m_pServer != nullptr && m_pServer->isListening();
}

void TInstanceServer::OnNewConnection()
{
    while (QLocalSocket* pSocket = m_pServer->nextPendingConnection()) {
        connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
        if (!PeerIsSameUser(pSocket)) {
            pSocket->abort();
            pSocket->deleteLater();
            continue;
        }
        connect(pSocket, &QLocalSocket::readyRead, this, [this, pSocket] { OnReadyRead(pSocket); });
        if (pSocket->bytesAvailable() > 0)
            OnReadyRead(pSocket);
    }
}

void TInstanceServer::OnReadyRead(QLocalSocket* ASocket)
{
    while (ASocket->bytesAvailable() >= kHeaderSize) {
        const QByteArray aHeader = ASocket->peek(kHeaderSize);
        const uint32_t nKind = qFromLittleEndian<uint32_t>(aHeader.constData());
        const uint32_t nSize = qFromLittleEndian<uint32_t>(aHeader.constData() + 4);
        if (nSize > SingleInstance::kMaxPayload) {
            ASocket->read(kHeaderSize);
            ASocket->write(Answer(false));
            ASocket->disconnectFromServer();
            return;
        }
        if (ASocket->bytesAvailable() < kHeaderSize + static_cast<qint64>(nSize))
            return;
        ASocket->read(kHeaderSize);
        const QByteArray aPayload = ASocket->read(nSize);
        bool fOk = false;
        if (nKind == SingleInstance::kShowFrame) {
            if (m_OnShow)
                m_OnShow();
            fOk = true;
        } else if (nKind == SingleInstance::kCmdLineFrame && nSize % 2 == 0) {
            QString sArgs =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(aPayload.constData()), aPayload.size() / 2);
            const qsizetype nZero = sArgs.indexOf(QChar(0));
            if (nZero >= 0)
                sArgs.truncate(nZero);
            fOk = m_OnCmdLine && m_OnCmdLine(sArgs);
        }
        ASocket->write(Answer(fOk));
        ASocket->flush();
    }
}
