#pragma once

// What the programs that show dialogs on a test display share: waiting until a window is on the
// screen, and letting the display catch up before a picture is taken.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

// Lets the display catch up for AMilliseconds.
inline void Settle(int AMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < AMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Shows AWidget and waits (20 s at most) until its window is exposed.
inline void ShowExposed(QWidget& AWidget)
{
    AWidget.show();
    QElapsedTimer timer;
    timer.start();
    while ((AWidget.windowHandle() == nullptr || !AWidget.windowHandle()->isExposed()) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
