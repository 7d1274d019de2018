// The watchdog for a frozen main thread.

#include "app/uCrashReport.h"

#include "foundation/Zyb.Application.h"
#include "platform/uThreadWait.h"
#include "platform/uTick.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct TFreezeWatchdog::TImpl
{
    // Shared with the heartbeats queued to the main thread, which may run after the watchdog is gone.
    struct TState
    {
        std::atomic<uint32_t> m_nLastBeat{GetTickCount()};
        std::atomic<bool> m_fBeatPending{false};
    };

    uint32_t m_nThreshold;
    std::shared_ptr<TState> m_pState = std::make_shared<TState>();
    QString m_sReportPath = PendingCrashReportPath();
    pid_t m_nMainThread = CurrentThreadId(); // made on the main thread
    bool m_fReported = false;
    std::mutex m_oMutex;
    std::condition_variable m_oWake;
    bool m_fStop = false;
    std::thread m_oThread;

    // The report is written whole under a temporary name and then renamed, so that nobody finds half
    // a report; the rename never replaces a report that a fatal crash wrote meanwhile.
    bool WriteReport(const QString& AText) const
    {
        const QString sTemp = m_sReportPath + QStringLiteral(".tmp");
        QFile file(sTemp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray aText = AText.toUtf8();
        const bool fWritten = file.write(aText) == aText.size() && file.flush();
        file.close();
        if (fWritten && QFile::rename(sTemp, m_sReportPath))
            return true;
        QFile::remove(sTemp);
        return false;
    }

    // Made when the freeze is seen: its time, and where the main thread waits.
    QString FreezeReport(uint32_t ASilentMs) const
    {
        const QDateTime tSeen = QDateTime::currentDateTime();
        return BuildFreezeReportText(tSeen, tSeen.addMSecs(-qint64(ASilentMs)), DescribeThreadWait(m_nMainThread));
    }

    void Run()
    {
        // Four looks per threshold: a freeze is seen within a quarter of it, and an idle program is
        // woken by the heartbeat only that often (every 15 s at the default threshold).
        const uint32_t nStep = std::max<uint32_t>(20, m_nThreshold / 4);
        std::unique_lock lock(m_oMutex);
        while (!m_oWake.wait_for(lock, std::chrono::milliseconds(nStep), [this] { return m_fStop; })) {
            if (!m_pState->m_fBeatPending.exchange(true)) {
                std::weak_ptr<TState> weak = m_pState;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [weak] {
                        if (auto p = weak.lock()) {
                            p->m_nLastBeat = GetTickCount();
                            p->m_fBeatPending = false;
                        }
                    },
                    Qt::QueuedConnection);
            }
            const uint32_t nSilentMs = TickDiff(m_pState->m_nLastBeat, GetTickCount());
            const bool fFrozen = nSilentMs >= m_nThreshold;
            if (fFrozen && !m_fReported) {
                // A report left by a fatal crash is not replaced.
                m_fReported = !QFile::exists(m_sReportPath) && WriteReport(FreezeReport(nSilentMs));
            } else if (!fFrozen && m_fReported) {
                QFile::remove(m_sReportPath);
                m_fReported = false;
            }
        }
    }
};

TFreezeWatchdog::TFreezeWatchdog(uint32_t AThresholdMs) : m_pImpl(std::make_unique<TImpl>())
{
    m_pImpl->m_nThreshold = AThresholdMs;
    if (QCoreApplication::instance() != nullptr)
        m_pImpl->m_oThread = std::thread([p = m_pImpl.get()] { p->Run(); });
}

TFreezeWatchdog::~TFreezeWatchdog()
{
    {
        std::lock_guard lock(m_pImpl->m_oMutex);
        m_pImpl->m_fStop = true;
    }
    m_pImpl->m_oWake.notify_all();
    if (m_pImpl->m_oThread.joinable())
        m_pImpl->m_oThread.join();
    if (m_pImpl->m_fReported)
        QFile::remove(m_pImpl->m_sReportPath);
}
