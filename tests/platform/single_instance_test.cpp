// The hand-over socket of the running instance: frames, answers, and what it refuses; the lock that
// serialises the single-instance check.

#include "platform/uSingleInstance.h"
#include "support/EventWait.h"
#include "support/WaitBudget.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int kWaitMs = kWaitBudgetMs;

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

    // The answer to one frame; -1 when none came (the connection was closed).
    static int SendRaw(const QByteArray& AFrame)
    {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::RuntimeDir() + QStringLiteral("/Brelvtest"));
        if (!socket.waitForConnected(kWaitMs))
            return -2;
        socket.write(AFrame);
        socket.waitForBytesWritten(kWaitMs);
        while (socket.bytesAvailable() < 4)
            if (!socket.waitForReadyRead(kWaitMs))
                return -1;
        return static_cast<int>(qFromLittleEndian<uint32_t>(socket.read(4).constData()));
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

    int nUnknown = 0, nOdd = 0, nOversized = 0;
    RunClient([&] {
        nUnknown = SendRaw(Frame(77, "abcd", 4));
        nOdd = SendRaw(Frame(SingleInstance::kCmdLineFrame, "abc", 3));
        nOversized = SendRaw(Frame(SingleInstance::kCmdLineFrame, {}, SingleInstance::kMaxPayload + 1));
    });
    EXPECT_EQ(nUnknown, 0);
    EXPECT_EQ(nOdd, 0);
    EXPECT_EQ(nOversized, 0);
    EXPECT_EQ(aReceived.size(), 1);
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
