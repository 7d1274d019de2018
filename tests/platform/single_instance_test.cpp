// The hand-over socket of the running instance: frames, answers, and what it refuses; who may connect;
// the lock that serialises the single-instance check.

#include "platform/uSingleInstance.h"
#include "support/EventWait.h"
#include "support/WaitBudget.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWaitMs = kWaitBudgetMs;

// A plain client of the hand-over socket, written without the program's code: a blocking connection
// to APath; -1 when none is made.
int SingleInstanceRawConnect(const QByteArray& APath)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (static_cast<size_t>(APath.size()) >= sizeof addr.sun_path)
        return -1;
    memcpy(addr.sun_path, APath.constData(), static_cast<size_t>(APath.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const timeval tv{kWaitMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

QByteArray SingleInstanceUtf16Args(const QString& AArgs)
{
    QByteArray a(reinterpret_cast<const char*>(AArgs.utf16()), AArgs.size() * 2);
    a.append(2, '\0');
    return a;
}

class SingleInstanceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        m_sOldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_oDir.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_sOldRuntime); }

    // Runs AClient on its own thread (it blocks on the socket) while this thread serves events.
    template <class F> void RunClient(F AClient)
    {
        std::atomic<bool> fDone{false};
        std::thread t([&] {
            AClient();
            fDone = true;
        });
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (!fDone && std::chrono::steady_clock::now() < tEnd)
            ProcessEventsOrWait(5);
        t.join();
    }

    static QByteArray Frame(uint32_t AKind, const QByteArray& APayload, uint32_t ASize)
    {
        QByteArray a(8, '\0');
        qToLittleEndian<uint32_t>(AKind, a.data());
        qToLittleEndian<uint32_t>(ASize, a.data() + 4);
        return a + APayload;
    }

    QByteArray SocketPath() const { return QFile::encodeName(m_oDir.path() + QStringLiteral("/Brelvtest")); }

    // Writes ABytes (one byte a write when asked), ends its side of the connection and reads the
    // answers until the server closes its side. {-1} when no connection was made.
    static std::vector<int> ExchangeRaw(const QByteArray& APath, const QByteArray& ABytes, bool AByteByByte)
    {
        const int fd = SingleInstanceRawConnect(APath);
        if (fd < 0)
            return {-1};
        const qsizetype nChunk = AByteByByte ? 1 : std::max<qsizetype>(ABytes.size(), 1);
        for (qsizetype i = 0; i < ABytes.size(); i += nChunk)
            send(fd, ABytes.constData() + i, static_cast<size_t>(std::min(nChunk, ABytes.size() - i)), MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);
        QByteArray aIn;
        char aBuf[64];
        ssize_t n = 0;
        while ((n = recv(fd, aBuf, sizeof aBuf, 0)) > 0)
            aIn.append(aBuf, n);
        close(fd);
        std::vector<int> aAnswers;
        for (qsizetype i = 0; i + 4 <= aIn.size(); i += 4)
            aAnswers.push_back(static_cast<int>(qFromLittleEndian<uint32_t>(aIn.constData() + i)));
        return aAnswers;
    }

    QTemporaryDir m_oDir;
    QByteArray m_sOldRuntime;
    int m_argc = 1;
    char m_szName[8] = "test";
    char* m_argv[1] = {m_szName};
    QCoreApplication m_oApp{m_argc, m_argv};
};

TEST_F(SingleInstanceFixture, FramesAreAnsweredAndArgumentsDelivered)
{
    QStringList aReceived;
    int nShows = 0;
    TInstanceServer server([&] { ++nShows; },
                           [&](const QString& s) {
                               aReceived.append(s);
                               return true;
                           });
    ASSERT_TRUE(server.Listen(QStringLiteral("Brelvtest")));
    // A second listener under the same name stays off: the first keeps the hand-overs.
    TInstanceServer other({}, {});
    EXPECT_FALSE(other.Listen(QStringLiteral("Brelvtest")));

    bool fSent = false;
    RunClient(
        [&] { fSent = SendCmdLineToInstance(QStringLiteral("Brelvtest"), QStringLiteral("-ctrs=12 \"a b\""), true); });
    EXPECT_TRUE(fSent);
    EXPECT_EQ(nShows, 1);
    EXPECT_EQ(aReceived, QStringList{"-ctrs=12 \"a b\""});

    // No arguments: only the show frame.
    RunClient([&] { fSent = SendCmdLineToInstance(QStringLiteral("Brelvtest"), QString(), true); });
    EXPECT_EQ(nShows, 2);
    EXPECT_EQ(aReceived.size(), 1);
}

TEST_F(SingleInstanceFixture, RawFramesGetTheirAnswers)
{
    QStringList aReceived;
    int nShows = 0;
    TInstanceServer server([&] { ++nShows; },
                           [&](const QString& s) {
                               aReceived.append(s);
                               return s != QLatin1String("-refuse");
                           });
    ASSERT_TRUE(server.Listen(QStringLiteral("Brelvtest")));
    const QByteArray aShow = Frame(SingleInstance::kShowFrame, {}, 0);
    const auto CmdLine = [](const QString& s) {
        const QByteArray a = SingleInstanceUtf16Args(s);
        return Frame(SingleInstance::kCmdLineFrame, a, static_cast<uint32_t>(a.size()));
    };
    struct TCase
    {
        const char* szName;
        QByteArray aBytes;
        bool fByteByByte;
        std::vector<int> aAnswers;
        int nShows;
        QStringList aArgs;
    };
    const TCase aCases[] = {
        {"unknown kind", Frame(77, "abcd", 4), false, {0}, 0, {}},
        {"odd argument bytes", Frame(SingleInstance::kCmdLineFrame, "abc", 3), false, {0}, 0, {}},
        {"arguments the instance refuses", CmdLine("-refuse"), false, {0}, 0, {"-refuse"}},
        // The frames after an oversized header are not read: the connection ends.
        {"oversized, then a show frame",
         Frame(SingleInstance::kCmdLineFrame, {}, SingleInstance::kMaxPayload + 1) + aShow, false, {0}, 0, {}},
        {"show and arguments in one write", aShow + CmdLine("-n"), false, {1, 1}, 1, {"-n"}},
        {"arguments a byte a write", CmdLine("-p=COM3 \"a b\""), true, {1}, 0, {"-p=COM3 \"a b\""}},
        {"a frame cut off by the end", CmdLine("-n").left(12), false, {}, 0, {}},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        nShows = 0;
        aReceived.clear();
        std::vector<int> aAnswers;
        RunClient([&] { aAnswers = ExchangeRaw(SocketPath(), c.aBytes, c.fByteByByte); });
        EXPECT_EQ(aAnswers, c.aAnswers);
        EXPECT_EQ(nShows, c.nShows);
        EXPECT_EQ(aReceived, c.aArgs);
    }
}

// Peers that connect and send nothing, or only the first bytes of a header, hold up neither this
// thread nor the hand-over of a later start.
TEST_F(SingleInstanceFixture, SilentPeersHoldUpNoOtherStart)
{
    QStringList aReceived;
    TInstanceServer server({}, [&](const QString& s) {
        aReceived.append(s);
        return true;
    });
    ASSERT_TRUE(server.Listen(QStringLiteral("Brelvtest")));
    const int fdSilent = SingleInstanceRawConnect(SocketPath());
    const int fdHalf = SingleInstanceRawConnect(SocketPath());
    ASSERT_GE(fdSilent, 0);
    ASSERT_GE(fdHalf, 0);
    const QByteArray aHalf = Frame(SingleInstance::kCmdLineFrame, {}, 0).left(3);
    ASSERT_EQ(send(fdHalf, aHalf.constData(), size_t(aHalf.size()), MSG_NOSIGNAL), aHalf.size());
    bool fSent = false;
    RunClient([&] { fSent = SendCmdLineToInstance(QStringLiteral("Brelvtest"), QStringLiteral("-n"), false); });
    EXPECT_TRUE(fSent);
    EXPECT_EQ(aReceived, QStringList{"-n"});
    close(fdSilent);
    close(fdHalf);
}

TEST_F(SingleInstanceFixture, SocketIsUserOnlyAndGoesWithTheServer)
{
    {
        TInstanceServer server({}, {});
        ASSERT_TRUE(server.Listen(QStringLiteral("Brelvtest")));
        struct stat st{};
        ASSERT_EQ(lstat(SocketPath().constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(S_IRWXU));
        // Nothing is left beside it from making it.
        EXPECT_EQ(QDir(m_oDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"Brelvtest"});
    }
    struct stat st{};
    EXPECT_NE(lstat(SocketPath().constData(), &st), 0);
}

// Run in a child process as the user "nobody": connects, sends a show frame and the arguments, and
// exits 0 when the connection ended without an answer, 1 when an answer came, 2 when it could not
// connect, 3 when it could not become that user.
int SingleInstanceForeignPeer(const QByteArray& APath, const QByteArray& AFrames)
{
    constexpr uid_t kNobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        return 3;
    const int fd = SingleInstanceRawConnect(APath);
    if (fd < 0)
        return 2;
    send(fd, AFrames.constData(), static_cast<size_t>(AFrames.size()), MSG_NOSIGNAL);
    char aBuf[4];
    ssize_t n = 0;
    do
        n = recv(fd, aBuf, sizeof aBuf, 0);
    while (n < 0 && errno == EINTR);
    return n > 0 ? 1 : 0;
}

TEST_F(SingleInstanceFixture, APeerOfAnotherUserIsDisconnectedUnanswered)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "connecting as another user needs root";
    QStringList aReceived;
    int nShows = 0;
    TInstanceServer server([&] { ++nShows; },
                           [&](const QString& s) {
                               aReceived.append(s);
                               return true;
                           });
    ASSERT_TRUE(server.Listen(QStringLiteral("Brelvtest")));
    // The folder and the socket opened to everyone: only the peer check stands in the other user's way.
    ASSERT_EQ(chmod(QFile::encodeName(m_oDir.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(SocketPath().constData(), 0777), 0);
    const QByteArray aArgs = SingleInstanceUtf16Args(QStringLiteral("-n"));
    const QByteArray aFrames = Frame(SingleInstance::kShowFrame, {}, 0) +
                               Frame(SingleInstance::kCmdLineFrame, aArgs, static_cast<uint32_t>(aArgs.size()));
    const QByteArray sPath = SocketPath();
    const pid_t nPid = fork();
    ASSERT_GE(nPid, 0);
    if (nPid == 0)
        _exit(SingleInstanceForeignPeer(sPath, aFrames));
    int nStatus = 0;
    pid_t nEnded = 0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while ((nEnded = waitpid(nPid, &nStatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < tEnd)
        ProcessEventsOrWait(5);
    ASSERT_EQ(nEnded, nPid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0);
    EXPECT_EQ(nShows, 0);
    EXPECT_TRUE(aReceived.isEmpty());

    // The same frames from this user are taken.
    std::vector<int> aAnswers;
    RunClient([&] { aAnswers = ExchangeRaw(sPath, aFrames, false); });
    EXPECT_EQ(aAnswers, (std::vector<int>{1, 1}));
    EXPECT_EQ(nShows, 1);
    EXPECT_EQ(aReceived, QStringList{"-n"});
}

TEST_F(SingleInstanceFixture, NothingIsSentWithoutARunningInstance)
{
    EXPECT_FALSE(SendCmdLineToInstance(QStringLiteral("Brelvtest"), QStringLiteral("-n"), true));
    // A socket file left by an ended instance is replaced.
    {
        TInstanceServer server({}, {});
        ASSERT_TRUE(server.Listen(QStringLiteral("Brelvtest")));
    }
    QFile stale(m_oDir.path() + QStringLiteral("/Brelvtest"));
    stale.open(QIODevice::WriteOnly);
    stale.close();
    TInstanceServer server({}, [](const QString&) { return true; });
    EXPECT_TRUE(server.Listen(QStringLiteral("Brelvtest")));
}

TEST_F(SingleInstanceFixture, LockIsExclusiveBetweenHolders)
{
    TInstanceLock a(QStringLiteral("Brelvtest"));
    TInstanceLock b(QStringLiteral("Brelvtest"));
    ASSERT_TRUE(a.Lock());
    std::atomic<bool> fGotB{false};
    std::thread t([&] {
        b.Lock();
        fGotB = true;
    });
    // b waits while a holds the lock; once a lets go, b gets it.
    EXPECT_FALSE(fGotB.load());
    a.Unlock();
    t.join();
    EXPECT_TRUE(fGotB.load());
    EXPECT_TRUE(b.IsLocked());
}

} // namespace
