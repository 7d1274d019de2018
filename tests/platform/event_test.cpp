/*
 * Exercises events that threads wait on, alone or in lists, together with file descriptors that
 * can signal them, and a reentrant lock. Waits return the index of what woke them, and a timeout
 * of 0 turns a wait into a poll, which the tests use to show that a signal is used up or still
 * there. Pipes stand in for devices: writing to one makes its read end ready, a selection's
 * handler then runs, and its result decides whether the bound event wakes the waiter. Helper
 * threads are joined before the objects they use go out of scope.
 */
#include "platform/uCriticalSection.h"
#include "platform/uEvent.h"
#include "support/WaitBudget.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Owns both ends of a pipe and closes them at the end of the scope. In the tests it is declared
// before the selection that watches it, so the selection is destroyed while the descriptor is
// still open.
struct TPipe
{
    int r = -1, w = -1;
    TPipe()
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        r = fds[0];
        w = fds[1];
    }
    ~TPipe()
    {
        close(r);
        close(w);
    }
    void Put(const char* s) { ASSERT_GT(write(w, s, strlen(s)), 0); }
    // One read of at most 64 bytes. The pipe is in blocking mode, so this is called only once the
    // descriptor has been reported ready.
    std::string Take()
    {
        char buf[64];
        ssize_t n = read(r, buf, sizeof(buf));
        return n > 0 ? std::string(buf, n) : std::string();
    }
};

int64_t MsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

TEST(Event, AutoResetIsConsumedByOneWait)
{
    TEvent e;
    EXPECT_FALSE(e.IsSet());
    e.Set();
    e.Set(); // two signals before a wait merge into one
    EXPECT_TRUE(e.IsSet());
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    // The first argument asks for manual reset, the second for an event that starts out signalled.
    TEvent e(true, true);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, TimeOutWaitsTheFullTime)
{
    TEvent e;
    const auto t = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.Wait(60));
    // The cast drops fractions, so even 59.9 ms would count as 59 and fail. There is no upper
    // bound, since a loaded machine may wake the thread late.
    EXPECT_GE(MsSince(t), 60);
}

TEST(Event, WaitReturnsLowestSignalledIndexAndConsumesOnlyIt)
{
    TEvent e0, e1, e2;
    // Signalled in the reverse of list order, so the result 1 shows that position decides and not
    // time. The next call still finds e2, and the third finds nothing.
    e2.Set();
    e1.Set();
    EXPECT_EQ(WaitForEvents({&e0, &e1, &e2}, 0), 1);
    EXPECT_EQ(WaitForEvents({&e0, &e1, &e2}, 0), 2);
    EXPECT_EQ(WaitForEvents({&e0, &e1, &e2}, 0), WAIT_TIMEOUT_INDEX);
    // Null slots are skipped but keep their index.
    e2.Set();
    EXPECT_EQ(WaitForEvents({nullptr, nullptr, &e2}, 0), 2);
}

TEST(Event, SixtyFourEventsAsTheDeviceSearchHolds)
{
    std::vector<std::unique_ptr<TEvent>> aOwned;
    std::vector<TEvent*> aEvents;
    for (int i = 0; i < 64; ++i) {
        aOwned.push_back(std::make_unique<TEvent>());
        aEvents.push_back(aOwned.back().get());
    }
    aEvents[63]->Set();
    aEvents[40]->Set();
    EXPECT_EQ(WaitForEvents(aEvents, 0), 40);
    EXPECT_EQ(WaitForEvents(aEvents, 0), 63);
    EXPECT_EQ(WaitForEvents(aEvents, 0), WAIT_TIMEOUT_INDEX);
}

TEST(Event, SetFromAnotherThreadWakesAnInfiniteWait)
{
    TEvent e0, e1;
    std::thread t([&] {
        // The pause lets the main thread enter its wait first. Should it be slower, the signal
        // stays set and the result is the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e1.Set();
    });
    EXPECT_EQ(WaitForEvents({&e0, &e1}, INFINITE), 1);
    t.join();
}

TEST(Event, OneSignalOfAnAutoResetEventWakesOneOfTwoWaiters)
{
    // eStop is manual-reset so that one Set releases every waiter. It stands at index 0, so a
    // result of 1 can only mean that e was taken.
    TEvent e, eStop(true);
    std::atomic<int> nWoken{0};
    auto waiter = [&] {
        if (WaitForEvents({&eStop, &e}, INFINITE) == 1)
            ++nWoken;
    };
    std::thread t1(waiter), t2(waiter);
    e.Set();
    // One waiter takes the signal, whenever the threads get to run.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBudgetMs);
    while (nWoken.load() == 0 && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(nWoken.load(), 1);
    // The signal was used up; a second waiter woken by it would show itself in this pause.
    EXPECT_FALSE(e.Wait(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Ends the waiter that did not get e; without it that thread would wait forever and its join
    // would hang.
    eStop.Set();
    t1.join();
    t2.join();
    EXPECT_EQ(nWoken.load(), 1);
}

TEST(Event, PlainDescriptorsFollowTheEvents)
{
    TEvent e;
    TPipe p;
    // Descriptor indexes continue after the events: with one event in the list, fds[0] is reported
    // as 1.
    TWaitFd fds[1] = {{p.r, POLLIN, 0}};
    TEvent* events[] = {&e};
    EXPECT_EQ(WaitForEvents(events, fds, 0), WAIT_TIMEOUT_INDEX);
    p.Put("x");
    EXPECT_EQ(WaitForEvents(events, fds, 1000), 1);
    EXPECT_TRUE(fds[0].nRevents & POLLIN);
    // An event signalled at the same time wins.
    e.Set();
    // The byte was never read, so the descriptor is still ready while the event is set; index 0
    // goes first.
    EXPECT_EQ(WaitForEvents(events, fds, 1000), 0);
}

TEST(EventSelection, ReadyDescriptorSignalsItsEventWhenTheHandlerSaysSo)
{
    TEvent e0, e1;
    TPipe p;
    std::string sGot;
    // Like a port that wakes its owner only at the end of a frame: it takes the bytes itself.
    TEventSelection sel([&](short nRevents) {
        EXPECT_TRUE(nRevents & POLLIN);
        sGot += p.Take();
        // After "ab" the handler returns false and the wait goes on; the "\r" that follows makes
        // it return true and e1 wakes the waiter.
        return sGot.find('\r') != std::string::npos;
    });
    sel.Select(&e1, p.r, POLLIN);
    EXPECT_EQ(sel.Event(), &e1);

    std::thread t([&] {
        p.Put("ab");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        p.Put("c\r");
    });
    EXPECT_EQ(WaitForEvents({&e0, &e1}, kWaitBudgetMs), 1);
    t.join();
    EXPECT_EQ(sGot, "abc\r");
    // A Set() and a ready descriptor together wake the waiter, and nothing is left over after.
    sGot.clear();
    e1.Set();
    p.Put("z\r");
    EXPECT_EQ(WaitForEvents({&e0, &e1}, 0), 1);
    // The first wait may have been answered by Set() alone, with the bytes still in the pipe; then
    // a second wait has to deliver them.
    if (sGot.empty()) {
        EXPECT_EQ(WaitForEvents({&e0, &e1}, 0), 1);
    }
    EXPECT_EQ(sGot, "z\r");
    EXPECT_EQ(WaitForEvents({&e0, &e1}, 0), WAIT_TIMEOUT_INDEX);
}

TEST(EventSelection, SwitchedOffOrMovedSelectionNoLongerWakes)
{
    TEvent e0, e1;
    TPipe p;
    int nCalls = 0;
    // The handler leaves the byte in the pipe, so the descriptor stays ready throughout. The
    // timeouts below therefore come from the selection being off or bound elsewhere, and only the
    // two successful waits may count a call.
    TEventSelection sel([&](short) {
        ++nCalls;
        return true;
    });
    sel.Select(&e0, p.r, POLLIN);
    p.Put("x");
    EXPECT_EQ(WaitForEvents({&e0, &e1}, 0), 0);
    sel.SetMask(0);
    EXPECT_EQ(WaitForEvents({&e0, &e1}, 0), WAIT_TIMEOUT_INDEX);
    sel.Select(&e1, p.r, POLLIN);
    EXPECT_EQ(WaitForEvents({&e0}, 0), WAIT_TIMEOUT_INDEX);
    EXPECT_EQ(WaitForEvents({&e0, &e1}, 0), 1);
    sel.Select(nullptr, -1, 0);
    EXPECT_EQ(sel.Event(), nullptr);
    EXPECT_EQ(WaitForEvents({&e0, &e1}, 0), WAIT_TIMEOUT_INDEX);
    EXPECT_EQ(nCalls, 2);
}

TEST(EventSelection, OneEventServesManyDescriptors)
{
    TEvent e;
    TPipe p1, p2;
    std::vector<int> aWho;
    TEventSelection s1([&](short) {
        aWho.push_back(1);
        // Each handler has to empty its pipe. If p2 stayed ready, the second wait could be
        // answered by s2 again and the order 2, 1 would not hold.
        p1.Take();
        return true;
    });
    TEventSelection s2([&](short) {
        aWho.push_back(2);
        p2.Take();
        return true;
    });
    s1.Select(&e, p1.r, POLLIN);
    s2.Select(&e, p2.r, POLLIN);
    p2.Put("b");
    EXPECT_TRUE(e.Wait(kWaitBudgetMs));
    p1.Put("a");
    EXPECT_TRUE(e.Wait(kWaitBudgetMs));
    EXPECT_EQ(aWho, (std::vector<int>{2, 1}));
}

TEST(EventSelection, DestroyedEventDetachesItsSelections)
{
    TPipe p;
    TEventSelection sel([](short) { return true; });
    {
        TEvent e;
        sel.Select(&e, p.r, POLLIN);
    }
    EXPECT_EQ(sel.Event(), nullptr);
    sel.Select(nullptr, -1, 0); // no access to the freed event
}

TEST(EventSelection, HandlerMaySwitchItselfOff)
{
    TEvent e;
    TPipe p;
    TEventSelection* pSel = nullptr;
    TEventSelection sel([&](short) {
        pSel->SetMask(0); // a port does this when its descriptor reports a hang-up
        return true;
    });
    // Set before Select, so the handler cannot run while the pointer is still null.
    pSel = &sel;
    sel.Select(&e, p.r, POLLIN);
    p.Put("x");
    EXPECT_TRUE(e.Wait(kWaitBudgetMs));
    // The byte is still unread, so only the cleared mask keeps the event quiet.
    EXPECT_FALSE(e.Wait(0));
}

TEST(CriticalSection, ReentrantForItsOwnerExclusiveForOthers)
{
    TCriticalSection cs;
    TCSLock l1(cs);
    {
        TCSLock l2(cs);
        std::atomic<bool> fGot{true};
        // TryEnter has to come from another thread, because the owner would be let in again. fGot
        // starts as true, so the test passes only if the refusal was really stored.
        std::thread t([&] { fGot = cs.TryEnter(); });
        t.join();
        EXPECT_FALSE(fGot.load());
    }
    std::atomic<bool> fGot{true};
    std::thread t([&] { fGot = cs.TryEnter(); });
    t.join();
    EXPECT_FALSE(fGot.load()); // still held once
}
