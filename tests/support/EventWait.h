#pragma once

// Waiting on the calling thread's event loop without spinning: the work a test waits for runs in
// other threads and processes, and a loop that polls without blocking takes a core from them.

#include <QCoreApplication>
#include <QTimer>

// Handles the events that have arrived; when none has, blocks until one arrives or AMaxMs pass.
inline void ProcessEventsOrWait(int AMaxMs)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(AMaxMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
