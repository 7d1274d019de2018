/*
 * Tests a watcher that reports the exit codes of child processes, using real sh children. Each
 * test starts its programs, registers a handler for them with the watcher, then polls until the
 * expected exits are in a map keyed by process handle. Notifications only raise a counter;
 * handlers run when the polling loop sees it raised and calls ProcessEvents. The /proc entries
 * show whether a program still runs or has been collected.
 */
#include "app/uWaitProg.h"
#include "foundation/uShellUtils.h"
#include "support/WaitBudget.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Tests APred before the deadline, so it runs at least once and a condition that already holds
// succeeds at once. APred runs on the calling thread and may therefore deliver events.
bool WaitFor(const std::function<bool()>& APred)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBudgetMs);
    while (!APred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Uses EXPECT because the ASSERT macros need a void function; after a failed start the test
// carries on with the returned handle.
TProcessHandle StartChild(const QString& AParams)
{
    TProcessHandle pid = 0;
    EXPECT_TRUE(TryCreateProcess(QStringLiteral("sh"), AParams, QString(), SW_HIDE, &pid));
    EXPECT_GT(pid, 0);
    return pid;
}

// Neither running nor left as a zombie: the process entry is gone.
bool ProcessGone(TProcessHandle APid)
{
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(APid));
}

bool IsRunning(TProcessHandle APid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(APid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    // The name in parentheses may itself contain a parenthesis, so the last one is searched for.
    // In "123 (sleep) S 1" it is at index 10 and the state letter at 12.
    const int n = stat.lastIndexOf(')');
    return n > 0 && stat.size() > n + 2 && stat[n + 2] != 'Z';
}

// The watcher as the main window drives it: the worker's notification is counted, and the test's
// main thread delivers as the window's message handler would.
class WaitProg : public ::testing::Test
{
protected:
    // Atomic because the worker raises it while the test thread reads it. Declared before the
    // watcher, so it is destroyed after the watcher whose callback uses it.
    std::atomic<int> m_nNotified{0};
    TWaitProg m_oWatcher{[this] { m_nNotified.fetch_add(1); }};
    std::map<TProcessHandle, uint32_t> m_oExits;

    TWaitProg::TProgExitEvent Record()
    {
        return [this](TWaitProg* ASender, TProcessHandle AProcess, uint32_t ACode) {
            EXPECT_EQ(ASender, &m_oWatcher);
            m_oExits[AProcess] = ACode;
        };
    }
    // Delivers until APred holds.
    bool DeliverUntil(const std::function<bool()>& APred)
    {
        return WaitFor([&] {
            // The counter is cleared before delivery, so a notification that arrives during
            // ProcessEvents is kept for the next poll. Several notifications may be served by one
            // call.
            if (m_nNotified.exchange(0) > 0)
                m_oWatcher.ProcessEvents();
            return APred();
        });
    }
};

TEST_F(WaitProg, ReportsTheExitCodeOfEachProgram)
{
    const TProcessHandle p3 = StartChild(QStringLiteral("-c \"exit 3\""));
    const TProcessHandle p0 = StartChild(QStringLiteral("-c true"));
    // The shell expands $$ to its own process id and so kills itself; the expected code is 128 + 9
    // = 137.
    const TProcessHandle pKilled = StartChild(QStringLiteral("-c \"kill -9 $$\""));
    m_oWatcher.StartWait(p3, Record());
    m_oWatcher.StartWait(p0, Record());
    m_oWatcher.StartWait(pKilled, Record());
    ASSERT_TRUE(DeliverUntil([&] { return m_oExits.size() == 3; }));
    EXPECT_EQ(m_oExits[p3], 3u);
    EXPECT_EQ(m_oExits[p0], 0u);
    EXPECT_EQ(m_oExits[pKilled], 128u + SIGKILL);
    EXPECT_EQ(m_oWatcher.WaitCount(), 0);
    EXPECT_EQ(m_oWatcher.ThreadCount(), 0);
    for (TProcessHandle p : {p3, p0, pKilled})
        EXPECT_TRUE(ProcessGone(p)) << p;
}

TEST_F(WaitProg, CancelledWatchReportsNothingAndTheProgramRunsOn)
{
    // With exec, sleep takes over the shell's process id, so later checks and signals reach sleep
    // itself.
    const TProcessHandle pSleeper = StartChild(QStringLiteral("-c \"exec sleep 60\""));
    const TProcessHandle pQuick = StartChild(QStringLiteral("-c \"exit 5\""));
    m_oWatcher.StartWait(pSleeper, Record());
    m_oWatcher.StartWait(pQuick, Record());
    m_oWatcher.CancelWait(pSleeper);
    m_oWatcher.CancelWait(pSleeper); // a second cancel finds nothing
    ASSERT_TRUE(DeliverUntil([&] { return m_oExits.count(pQuick) == 1; }));
    EXPECT_EQ(m_oExits[pQuick], 5u);
    EXPECT_EQ(m_oExits.count(pSleeper), 0u);
    EXPECT_TRUE(IsRunning(pSleeper));
    EXPECT_EQ(m_oWatcher.WaitCount(), 0);

    // Once it ends it is collected although nobody watches it any more.
    kill(static_cast<pid_t>(pSleeper), SIGTERM);
    // WaitFor delivers no events, so the collection must happen without a call to ProcessEvents.
    EXPECT_TRUE(WaitFor([&] { return ProcessGone(pSleeper); }));
    EXPECT_EQ(m_oExits.count(pSleeper), 0u);
}

TEST_F(WaitProg, The64thProgramStartsASecondThreadAndEndedThreadsAreFreed)
{
    std::vector<TProcessHandle> aPids;
    for (int i = 0; i < 64; ++i) {
        aPids.push_back(StartChild(QStringLiteral("-c \"exec sleep 60\"")));
        m_oWatcher.StartWait(aPids.back(), Record());
        // At i = 63 the last program must be alone on the second thread, which takes a limit of 63
        // per thread.
        EXPECT_EQ(m_oWatcher.ThreadCount(), i < TWaitProg::MaxProgsPerThread ? 1 : 2) << i;
    }
    // The second thread's one program ends first: its thread goes, the first stays.
    kill(static_cast<pid_t>(aPids.back()), SIGTERM);
    ASSERT_TRUE(DeliverUntil([&] { return m_oExits.size() == 1; }));
    EXPECT_EQ(m_oExits[aPids.back()], 128u + SIGTERM);
    EXPECT_EQ(m_oWatcher.ThreadCount(), 1);

    for (TProcessHandle p : aPids)
        kill(static_cast<pid_t>(p), SIGTERM);
    // The map still holds the first exit, so this waits for the other 63.
    ASSERT_TRUE(DeliverUntil([&] { return m_oExits.size() == 64; }));
    EXPECT_EQ(m_oWatcher.ThreadCount(), 0);
    EXPECT_EQ(m_oWatcher.WaitCount(), 0);
    for (TProcessHandle p : aPids)
        EXPECT_TRUE(ProcessGone(p)) << p;
}

TEST_F(WaitProg, AnExitEventMayWatchTheNextProgram)
{
    const TProcessHandle pFirst = StartChild(QStringLiteral("-c \"exit 1\""));
    TProcessHandle pSecond = 0;
    // Runs inside ProcessEvents, so StartWait is called during a delivery. Two recorded exits mean
    // the second watch was served too.
    m_oWatcher.StartWait(pFirst, [&](TWaitProg*, TProcessHandle AProcess, uint32_t ACode) {
        m_oExits[AProcess] = ACode;
        pSecond = StartChild(QStringLiteral("-c \"exit 2\""));
        m_oWatcher.StartWait(pSecond, Record());
    });
    ASSERT_TRUE(DeliverUntil([&] { return m_oExits.size() == 2; }));
    EXPECT_EQ(m_oExits[pFirst], 1u);
    EXPECT_EQ(m_oExits[pSecond], 2u);
    EXPECT_EQ(m_oWatcher.WaitCount(), 0);
}

TEST_F(WaitProg, AnExitEventMayCancelAnotherWatch)
{
    const TProcessHandle pQuick = StartChild(QStringLiteral("-c \"exit 0\""));
    const TProcessHandle pSleeper = StartChild(QStringLiteral("-c \"exec sleep 60\""));
    // Watched before the quick program, so the handler cancels a watch that is still active.
    m_oWatcher.StartWait(pSleeper, Record());
    m_oWatcher.StartWait(pQuick, [&](TWaitProg*, TProcessHandle AProcess, uint32_t ACode) {
        m_oExits[AProcess] = ACode;
        m_oWatcher.CancelWait(pSleeper);
    });
    ASSERT_TRUE(DeliverUntil([&] { return m_oExits.size() == 1; }));
    EXPECT_EQ(m_oWatcher.WaitCount(), 0);
    EXPECT_EQ(m_oWatcher.ThreadCount(), 0);
    EXPECT_TRUE(IsRunning(pSleeper));
    kill(static_cast<pid_t>(pSleeper), SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return ProcessGone(pSleeper); }));
}

} // namespace
