#pragma once

// What the programs that show windows on a test's X server share: waiting until a window is on the
// screen, letting the display catch up before a picture is taken, and the picture of the whole screen.

#include "support/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

// Lets the display catch up for AMilliseconds.
inline void Settle(int AMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < AMilliseconds)
        ProcessEventsOrWait(5);
}

// Shows AWidget and waits (20 s at most) until the server has mapped and exposed its window; false
// when it was not exposed in time.
inline bool ShowExposed(QWidget& AWidget)
{
    AWidget.show();
    QElapsedTimer timer;
    timer.start();
    while ((AWidget.windowHandle() == nullptr || !AWidget.windowHandle()->isExposed()) && timer.elapsed() < 20000)
        ProcessEventsOrWait(5);
    return AWidget.windowHandle() != nullptr && AWidget.windowHandle()->isExposed();
}

inline bool SaveScreen(const QString& AFile)
{
    return QGuiApplication::primaryScreen()->grabWindow(0).save(AFile, "PNG");
}

// Shows AWindow at (24, 24), lets it settle and saves the screen to AFile; false when either failed.
inline bool ShowAndShoot(QWidget& AWindow, const QString& AFile)
{
    AWindow.move(24, 24);
    const bool fExposed = ShowExposed(AWindow);
    Settle(500);
    return fExposed && SaveScreen(AFile);
}
