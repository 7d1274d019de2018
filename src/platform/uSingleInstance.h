#pragma once

// One running instance per user: a lock file serialises the check between starts that run at the same
// moment, and the running instance listens on a Unix domain socket (user-only, in the user's runtime
// folder) through which a later start hands over its command line.
//
// Frames on the socket: a 32-bit kind and a 32-bit payload size (little-endian), then the payload; the
// receiver answers every frame with a 32-bit 1 (handled) or 0. Kind 1125 asks the running instance to
// show itself (no payload); kind 101 carries the arguments as UTF-16 text with a terminating zero.
// Frames of another kind, and payloads above kMaxPayload, are answered 0; a peer of another user is
// disconnected unanswered. Main thread only.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QLockFile;
class QSocketNotifier;

namespace SingleInstance {

constexpr uint32_t kShowFrame = 1125;
constexpr uint32_t kCmdLineFrame = 101;
constexpr uint32_t kMaxPayload = 64 * 1024;

// The user's runtime folder ($XDG_RUNTIME_DIR, else Qt's per-user fallback).
QString RuntimeDir();

} // namespace SingleInstance

// The lock that serialises the single-instance check: a lock file named AName + ".lock" in the runtime
// folder. A lock left by a process that has ended is taken over.
class TInstanceLock
{
public:
    explicit TInstanceLock(const QString& AName);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Waits without a time limit; false when the lock file cannot be created.
    bool Lock();
    void Unlock();
    bool IsLocked() const;

private:
    std::unique_ptr<QLockFile> m_pFile;
};

// The sending side: connects to the instance listening as AName. False when none answers (no frame
// was sent); else sends the show frame when asked (even without arguments) and then, unless AArgs is
// empty, the arguments, waiting for each answer.
bool SendCmdLineToInstance(const QString& AName, const QString& AArgs, bool APostShow);

// The receiving side, kept by the running instance while its main window lives.
class TInstanceServer : public QObject
{
    Q_OBJECT
public:
    using TShowEvent = std::function<void()>;
    // Applies a handed-over argument text; the result is the answer to the sender.
    using TCmdLineEvent = std::function<bool(const QString& AArgs)>;

    TInstanceServer(TShowEvent AOnShow, TCmdLineEvent AOnCmdLine, QObject* AParent = nullptr);
    ~TInstanceServer() override;

    // Listens as AName. When another instance already listens (started with "new instance"), this one
    // does not and the result is false; a socket left by an ended process is replaced. The socket file
    // is removed when the server is destroyed.
    bool Listen(const QString& AName);
    bool IsListening() const;

private:
    void OnNewConnection();
    // The answer to one complete frame.
    bool HandleFrame(uint32_t AKind, const QByteArray& APayload);

    TShowEvent m_OnShow;
    TCmdLineEvent m_OnCmdLine;
    int m_nListenFd = -1;
    QSocketNotifier* m_pListenNotifier = nullptr;
    QByteArray m_sPath;
};
