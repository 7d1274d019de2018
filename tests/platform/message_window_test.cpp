/*
 * Checks message delivery through window handles under a Qt event loop. Posted messages queue
 * until the loop runs and then reach the window's handler on the main thread, while a send calls
 * the handler at once and returns its Result. Handles are copied and may outlive their window,
 * after which posting and sending fail quietly.
 */
#include "platform/uMessageWindow.h"
#include "support/EventWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// QCoreApplication keeps references to these, so they must live as long as it does.
int g_argc = 1;
char g_arg0[] = "test";
char* g_argv[] = {g_arg0, nullptr};

// Created on first use and never deleted. Each test calls it first, so any of them can run alone.
QCoreApplication& App()
{
    static QCoreApplication* pApp = new QCoreApplication(g_argc, g_argv);
    return *pApp;
}

// Gives up after 20 seconds without reporting it, so callers check the outcome again themselves.
void ProcessUntil(const std::function<bool()>& fDone)
{
    QElapsedTimer t;
    t.start();
    while (!fDone() && t.elapsed() < 20000)
        ProcessEventsOrWait(5);
}

} // namespace

TEST(MessageWindow, PostsFromWorkersArriveOnTheWindowThreadInOrder)
{
    App();
    std::vector<TMessage> aGot;
    std::vector<bool> aOnMain;
    TMessageWindow wnd([&](TMessage& m) {
        aGot.push_back(m);
        aOnMain.push_back(QThread::currentThread() == App().thread());
    });
    const THWnd h = wnd.Handle();
    std::thread worker([h] {
        // The negative LParam shows that the sign survives the queue.
        for (uint32_t i = 0; i < 50; ++i)
            EXPECT_TRUE(PostMessage(h, WM_USER + 1, i, -static_cast<intptr_t>(i)));
    });
    worker.join();
    EXPECT_TRUE(aGot.empty()); // nothing is delivered outside the event loop
    ProcessUntil([&] { return aGot.size() == 50; });
    ASSERT_EQ(aGot.size(), 50u);
    for (uint32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(aGot[i].Msg, WM_USER + 1);
        EXPECT_EQ(aGot[i].WParam, i);
        EXPECT_EQ(aGot[i].LParam, -static_cast<intptr_t>(i));
        EXPECT_TRUE(aOnMain[i]);
    }
}

TEST(MessageWindow, HandleOutlivesTheWindow)
{
    App();
    int nGot = 0;
    THWnd h;
    EXPECT_FALSE(PostMessage(h, WM_USER)); // empty handle
    {
        TMessageWindow wnd([&](TMessage&) { ++nGot; });
        h = wnd.Handle();
        EXPECT_TRUE(h.IsValid());
        EXPECT_TRUE(PostMessage(h, WM_USER + 2)); // queued, then dropped with the window
    }
    EXPECT_FALSE(h.IsValid());
    EXPECT_FALSE(PostMessage(h, WM_USER + 2));
    EXPECT_EQ(SendMessage(h, WM_USER + 2), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(nGot, 0);
}

TEST(MessageWindow, HandlerExceptionsStayInsideTheWindow)
{
    App();
    int nGot = 0;
    TMessageWindow wnd([&](TMessage& m) {
        ++nGot;
        // The throwing message is posted first; the count reaches 2 only if the loop and the
        // window carry on after it.
        if (m.Msg == WM_USER + 3)
            throw std::runtime_error("broken handler");
        m.Result = static_cast<intptr_t>(m.WParam * 2);
    });
    EXPECT_TRUE(PostMessage(wnd.Handle(), WM_USER + 3));
    EXPECT_TRUE(PostMessage(wnd.Handle(), WM_USER + 4));
    ProcessUntil([&] { return nGot == 2; });
    EXPECT_EQ(nGot, 2);
    EXPECT_EQ(SendMessage(wnd.Handle(), WM_USER + 4, 21), 42);
}

TEST(MessageWindow, SendFromAnotherThreadDoesNothing)
{
    App();
    int nGot = 0;
    TMessageWindow wnd([&](TMessage&) { ++nGot; });
    // Starts at -1 so that the 0 seen below must have come from SendMessage.
    intptr_t nResult = -1;
    std::thread t([&] { nResult = SendMessage(wnd.Handle(), WM_USER, 1); });
    t.join();
    EXPECT_EQ(nResult, 0);
    EXPECT_EQ(nGot, 0);
}
