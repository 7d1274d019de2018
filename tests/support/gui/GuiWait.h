#pragma once

// Waiting in GUI tests for a condition while the event loop runs, with a generous limit.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

inline bool WaitFor(const std::function<bool()>& APredicate, int AMilliseconds = 20000)
{
    QDeadlineTimer deadline(AMilliseconds);
    while (!APredicate()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

// Lets queued calls run.
inline void ProcessQueued()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
