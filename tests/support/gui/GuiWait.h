#pragma once

// Waiting in GUI tests for a condition while the event loop runs, within the tests' wait budget.

#include "support/WaitBudget.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

inline bool WaitFor(const std::function<bool()>& APredicate, int AMilliseconds = kWaitBudgetMs)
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

#include <QApplication>
#include <QTimer>
#include <QWidget>

// Runs AAction on the modal widget that shows next (a timer looks for it until the limit passes), so
// that a test can answer a dialog that it opens with exec().
inline void WhenModalShown(std::function<void(QWidget*)> AAction, int AMilliseconds = kWaitBudgetMs)
{
    auto* pTimer = new QTimer;
    const QDeadlineTimer deadline(AMilliseconds);
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, AAction = std::move(AAction), deadline] {
        QWidget* pModal = QApplication::activeModalWidget();
        if (pModal != nullptr && pModal->isVisible()) {
            pTimer->stop();
            pTimer->deleteLater();
            AAction(pModal);
        } else if (deadline.hasExpired()) {
            pTimer->stop();
            pTimer->deleteLater();
        }
    });
    pTimer->start(20);
}
