/*
 * Passes a later start's command line to the instance already running, over a Unix domain socket
 * whose path is built from the runtime folder and the instance name. The sending side uses
 * blocking calls with timeouts: it connects, writes a frame and waits for the 4-byte answer before
 * going on. The receiving side runs on Qt's event loop: the server accepts connections and gives
 * each its own link object, which collects bytes, cuts them into frames and calls back into the
 * server for the answer. Both sides take the path from the same function, so name and runtime
 * folder must agree for them to meet.
 */
#include "platform/uSingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// A busy running instance (a modal dialog, a long load) may take its time before it answers.
constexpr int kConnectMs = 5000;
// Limits each single send or recv, not the whole exchange.
constexpr int kAnswerMs = 60000;
constexpr int kHeaderSize = 8;
constexpr int kAnswerSize = 4;

QByteArray ServerPath(const QString& AName)
{
    return QFile::encodeName(SingleInstance::RuntimeDir() + QLatin1Char('/') + AName);
}

// An empty payload gives a frame of 8 bytes; the arguments "ab" (4 bytes of text, 2 of terminator)
// give one of 14.
QByteArray Frame(uint32_t AKind, const QByteArray& APayload)
{
    QByteArray a(kHeaderSize, '\0');
    qToLittleEndian<uint32_t>(AKind, a.data());
    qToLittleEndian<uint32_t>(static_cast<uint32_t>(APayload.size()), a.data() + 4);
    return a + APayload;
}

QByteArray Answer(bool AOk)
{
    QByteArray a(kAnswerSize, '\0');
    qToLittleEndian<uint32_t>(AOk ? 1 : 0, a.data());
    return a;
}

// Closes the socket on every path.
class TSocketFd
{
public:
    explicit TSocketFd(int fd) : m_fd(fd) {}
    ~TSocketFd() { Close(); }
    TSocketFd(const TSocketFd&) = delete;
    TSocketFd& operator=(const TSocketFd&) = delete;
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Hands the descriptor to the caller and leaves -1 behind, so the destructor does not close
    // it.
    int Release() { return std::exchange(m_fd, -1); }
    void Close()
    {
        if (m_fd >= 0)
            close(std::exchange(m_fd, -1));
    }

private:
    int m_fd;
};

bool FillAddress(const QByteArray& APath, sockaddr_un& VAddr)
{
    memset(&VAddr, 0, sizeof VAddr);
    // The path must leave room for a terminating zero, which the memset has already put there. One
    // that does not fit fails here instead of being cut to another name.
    if (APath.isEmpty() || static_cast<size_t>(APath.size()) >= sizeof VAddr.sun_path)
        return false;
    VAddr.sun_family = AF_UNIX;
    memcpy(VAddr.sun_path, APath.constData(), static_cast<size_t>(APath.size()));
    return true;
}

void SetTimeout(int fd, int AOption, int AMs)
{
    // Seconds and microseconds: 1500 ms becomes 1 s and 500000 µs.
    const timeval tv{AMs / 1000, (AMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, AOption, &tv, sizeof tv);
}

// A blocking connection to the socket at APath (a full queue of the listener is waited for AMs at
// most); -1 when nothing listens there.
int ConnectTo(const QByteArray& APath, int AMs)
{
    sockaddr_un addr;
    if (!FillAddress(APath, addr))
        return -1;
    TSocketFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return -1;
    // The send timeout also bounds connect, so it has to be set first.
    SetTimeout(fd.Get(), SO_SNDTIMEO, AMs);
    int nResult = 0;
    do
        nResult = connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (nResult != 0 && errno == EINTR);
    return nResult == 0 ? fd.Release() : -1;
}

bool SendAll(int fd, const QByteArray& AData)
{
    qsizetype nDone = 0;
    while (nDone < AData.size()) {
        // A send may take just part of the data. MSG_NOSIGNAL turns a closed peer into an error
        // return, where SIGPIPE would by default end the program.
        const ssize_t n =
            send(fd, AData.constData() + nDone, static_cast<size_t>(AData.size() - nDone), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        nDone += n;
    }
    return true;
}

bool ReceiveExactly(int fd, char* VData, size_t ASize)
{
    size_t nDone = 0;
    while (nDone < ASize) {
        const ssize_t n = recv(fd, VData + nDone, ASize - nDone, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed before ASize bytes came; an expired timeout arrives as an
        // error. VData may then be partly filled.
        if (n <= 0)
            return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

// The blocking client's frame: sent, then its answer awaited (and not used).
bool SendFrame(int fd, uint32_t AKind, const QByteArray& APayload)
{
    char aAnswer[kAnswerSize];
    return SendAll(fd, Frame(AKind, APayload)) && ReceiveExactly(fd, aAnswer, sizeof aAnswer);
}

// Compares the user id the kernel recorded for the peer with this process's own; a failed query
// counts as another user.
bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t nLen = sizeof(cred);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &nLen) != 0)
        return false;
    return cred.uid == getuid();
}

// A listening socket at APath that only this user may connect to. It is bound in a new folder of its
// own (mode 0700) and made user-only there, then moved to its name: no other user can connect in
// between. -1 when it cannot be made.
int ListenAt(const QByteArray& APath)
{
    // mkdtemp fills in the X's in place. The bound path is 9 bytes longer than APath (".XXXXXX"
    // and "/s"), and it is this longer one that has to fit the socket address.
    QByteArray aDir = APath + ".XXXXXX";
    if (mkdtemp(aDir.data()) == nullptr)
        return -1;
    const QByteArray aBound = aDir + "/s";
    sockaddr_un addr;
    int nListenFd = -1;
    if (FillAddress(aBound, addr)) {
        TSocketFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        // The rename comes last, so the socket already has its mode and is listening when it
        // appears under its final name. Renaming the file leaves the socket bound.
        if (fd.Valid() && bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
            chmod(aBound.constData(), S_IRWXU) == 0 && listen(fd.Get(), SOMAXCONN) == 0 &&
            rename(aBound.constData(), APath.constData()) == 0)
            nListenFd = fd.Release();
    }
    // After a successful rename nothing is left at this path and the call just fails; otherwise it
    // empties the folder so that rmdir can remove it.
    unlink(aBound.constData());
    rmdir(aDir.constData());
    return nListenFd;
}

// One accepted connection of the server: reads frames as they arrive, hands each complete one to the
// server and writes back its answer. A frame over the size limit is answered 0 and ends the
// connection, as does the peer closing its end (after the frames it sent are answered).
class TInstanceLink : public QObject
{
public:
    using THandler = std::function<bool(uint32_t AKind, const QByteArray& APayload)>;

    // Takes ownership of fd, which must be non-blocking: the read and write loops stop on EAGAIN.
    // The write notifier starts disabled, because a socket with free buffer space counts as
    // writable and would keep firing.
    TInstanceLink(int fd, THandler AHandler, QObject* AParent)
        : QObject(AParent), m_fd(fd), m_Handler(std::move(AHandler)),
          m_oReadable(fd, QSocketNotifier::Read), m_oWritable(fd, QSocketNotifier::Write)
    {
        m_oWritable.setEnabled(false);
        connect(&m_oReadable, &QSocketNotifier::activated, this, [this] { OnReadable(); });
        connect(&m_oWritable, &QSocketNotifier::activated, this, [this] { OnWritable(); });
    }
    ~TInstanceLink() override { CloseFd(); }

private:
    void OnReadable()
    {
        char aBuf[4096];
        for (;;) {
            const ssize_t n = recv(m_fd.Get(), aBuf, sizeof aBuf, 0);
            if (n > 0) {
                m_aIn.append(aBuf, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // A closed or failed socket stays readable, so its notifier would fire without end.
            // Frames already in m_aIn are still handled below.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                m_fEnding = true;
                m_oReadable.setEnabled(false);
            }
            break;
        }
        HandleFrames();
    }

    void OnWritable()
    {
        Flush();
        EndWhenDone();
    }

    void HandleFrames()
    {
        // A handler that runs an event loop (a dialog) lets this be called again: the outer call
        // goes on with what arrived meanwhile.
        if (m_fHandling)
            return;
        m_fHandling = true;
        // The handler may destroy the server and with it this link; the guard shows that, and no
        // member is touched afterwards.
        const QPointer<TInstanceLink> pAlive(this);
        while (!m_fRefused && m_aIn.size() >= kHeaderSize) {
            const uint32_t nKind = qFromLittleEndian<uint32_t>(m_aIn.constData());
            const uint32_t nSize = qFromLittleEndian<uint32_t>(m_aIn.constData() + 4);
            // Checked on the header alone, before any payload is waited for. A size of exactly
            // 65536 still passes.
            if (nSize > SingleInstance::kMaxPayload) {
                m_fRefused = true;
                m_aIn.clear();
                m_oReadable.setEnabled(false);
                Write(Answer(false));
                break;
            }
            if (m_aIn.size() < kHeaderSize + static_cast<qsizetype>(nSize))
                break;
            const QByteArray aPayload = m_aIn.mid(kHeaderSize, nSize);
            // Removed before the handler runs, since OnReadable may append to m_aIn from a nested
            // event loop.
            m_aIn.remove(0, kHeaderSize + static_cast<qsizetype>(nSize));
            const bool fOk = m_Handler(nKind, aPayload);
            if (pAlive.isNull())
                return;
            Write(Answer(fOk));
        }
        m_fHandling = false;
        EndWhenDone();
    }

    void Write(const QByteArray& AData)
    {
        m_aOut += AData;
        Flush();
    }

    // Sends as much as the socket takes. The rest stays in m_aOut with the write notifier on, and
    // OnWritable continues from there.
    void Flush()
    {
        while (!m_aOut.isEmpty() && m_fd.Valid()) {
            const ssize_t n = send(m_fd.Get(), m_aOut.constData(), static_cast<size_t>(m_aOut.size()), MSG_NOSIGNAL);
            if (n > 0) {
                m_aOut.remove(0, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                m_oWritable.setEnabled(true);
                return;
            }
            // The peer is gone: nothing more can be answered.
            m_aOut.clear();
            m_fEnding = true;
        }
        m_oWritable.setEnabled(false);
    }

    void EndWhenDone()
    {
        // The link stays while a handler runs or an answer is unsent. The descriptor check lets
        // this happen once, and deletion is deferred because the call may come from a signal of a
        // notifier that is a member of this object.
        if ((m_fEnding || m_fRefused) && !m_fHandling && m_aOut.isEmpty() && m_fd.Valid()) {
            CloseFd();
            deleteLater();
        }
    }

    void CloseFd()
    {
        // The notifiers go off before the close, as the descriptor's number can be reused at once.
        m_oReadable.setEnabled(false);
        m_oWritable.setEnabled(false);
        m_fd.Close();
    }

    TSocketFd m_fd;
    THandler m_Handler;
    QSocketNotifier m_oReadable;
    QSocketNotifier m_oWritable;
    QByteArray m_aIn;
    QByteArray m_aOut;
    bool m_fHandling = false;
    bool m_fEnding = false;
    bool m_fRefused = false;
};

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

// Defined here, where QLockFile is a complete type, as the unique_ptr needs. Destroying a held
// QLockFile releases it.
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
    TSocketFd fd(ConnectTo(ServerPath(AName), kConnectMs));
    if (!fd.Valid())
        return false;
    SetTimeout(fd.Get(), SO_SNDTIMEO, kAnswerMs);
    SetTimeout(fd.Get(), SO_RCVTIMEO, kAnswerMs);
    if (APostShow)
        SendFrame(fd.Get(), SingleInstance::kShowFrame, {});
    if (!AArgs.isEmpty()) {
        // QString counts 16-bit units, hence twice the size in bytes.
        QByteArray aPayload(reinterpret_cast<const char*>(AArgs.utf16()), AArgs.size() * 2);
        aPayload.append(2, '\0');
        SendFrame(fd.Get(), SingleInstance::kCmdLineFrame, aPayload);
    }
    return true;
}

TInstanceServer::TInstanceServer(TShowEvent AOnShow, TCmdLineEvent AOnCmdLine, QObject* AParent)
    : QObject(AParent), m_OnShow(std::move(AOnShow)), m_OnCmdLine(std::move(AOnCmdLine))
{
}

// An instance that never got to listen leaves the path alone, since the socket there may belong to
// another one.
TInstanceServer::~TInstanceServer()
{
    if (m_nListenFd < 0)
        return;
    delete m_pListenNotifier;
    close(m_nListenFd);
    unlink(m_sPath.constData());
}

bool TInstanceServer::Listen(const QString& AName)
{
    const QByteArray sPath = ServerPath(AName);
    // A successful connection means a live listener. The temporary closes it again at once, and
    // the other side sees a connection without frames.
    if (TSocketFd(ConnectTo(sPath, kConnectMs)).Valid())
        return false;
    unlink(sPath.constData());
    const int fd = ListenAt(sPath);
    if (fd < 0)
        return false;
    m_nListenFd = fd;
    m_sPath = sPath;
    m_pListenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_pListenNotifier, &QSocketNotifier::activated, this, &TInstanceServer::OnNewConnection);
    return true;
}

bool TInstanceServer::IsListening() const
{
    return m_nListenFd >= 0;
}

// Accepts until the non-blocking listener has no more waiting connections, as one activation may
// stand for several.
void TInstanceServer::OnNewConnection()
{
    for (;;) {
        const int fd = accept4(m_nListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // A peer of another user is disconnected unanswered.
        if (!PeerIsSameUser(fd)) {
            close(fd);
            continue;
        }
        // The link is a child of the server, so the captured pointer stays valid for as long as
        // the link can call it; it deletes itself when its connection ends.
        new TInstanceLink(
            fd, [this](uint32_t AKind, const QByteArray& APayload) { return HandleFrame(AKind, APayload); }, this);
    }
}

// The payload must hold whole 16-bit units, and the text ends at its first zero: 6 bytes holding
// "ab" and a terminator give "ab". Without a command line callback the answer is 0.
bool TInstanceServer::HandleFrame(uint32_t AKind, const QByteArray& APayload)
{
    if (AKind == SingleInstance::kShowFrame) {
        if (m_OnShow)
            m_OnShow();
        return true;
    }
    if (AKind != SingleInstance::kCmdLineFrame || APayload.size() % 2 != 0)
        return false;
    QString sArgs = QString::fromUtf16(reinterpret_cast<const char16_t*>(APayload.constData()), APayload.size() / 2);
    const qsizetype nZero = sArgs.indexOf(QChar(0));
    if (nZero >= 0)
        sArgs.truncate(nZero);
    return m_OnCmdLine && m_OnCmdLine(sArgs);
}
