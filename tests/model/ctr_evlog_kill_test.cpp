// A controller's event log written by a program killed at any moment, events one by one and in
// runs, archived by day as it goes: every event whose append came back is in the files, none twice
// and none out of order, and the next start goes on from there.

#include "CtrEvLogTestUtil.h"
#include "model/uDbTypesCtrEvLog.h"
#include "support/PipeReports.h"

#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Events a day: a run of the writer often crosses a day and archives the day before.
constexpr int nEventsPerDay = 400;
constexpr int nRingSize = 512;

const TDateTime dtFirstDay = EncodeDate(2024, 1, 1);

// Event number k: its date tells its number (216 seconds apart, written to the second).
TCtrEvent NumberedEvent(int64_t k)
{
    TCtrEvent ev;
    ev.m_nEvType = TCtrEventType::ceKeyOpen;
    ev.m_dtDateTime = dtFirstDay + double(k) / nEventsPerDay;
    ev.m_aRaw = {3, 1, 0, 0, 0, 0, 0, 0};
    ev.m_rKey.m_rKeyNum = TKeyNum(0x100000ull + uint64_t(k % 1000));
    return ev;
}

int64_t EventNumber(TDateTime dt)
{
    return qRound64((dt - dtFirstDay) * nEventsPerDay);
}

class CtrEvLogKill : public CtrEvLogFixture
{
protected:
    QString LogDir() const { return DocDir() + QStringLiteral("/log"); }

    // The writer: from event nNext on, events appended alone and in runs of the event ring, at
    // random; after each append the number of its last event goes down the pipe. Never returns.
    [[noreturn]] void Writer(int64_t nNext, unsigned nSeed, int fdReport)
    {
        try {
            TCtrInfo& c = NewCtr({}, 4);
            c.SetEvLogParams(true, true, QStringLiteral("log"), 0, TEvLogSplitMode::elsByDay, nullptr, -1);
            c.InitCurrentEventLog();
            std::mt19937 rnd(nSeed);
            std::vector<TCtrEvent> aRing(nRingSize);
            for (int32_t nSlot = 0;;) {
                int64_t nLast;
                if (rnd() % 2) {
                    c.AddEvLog(nSlot, NumberedEvent(nNext));
                    nSlot = (nSlot + 1) % nRingSize;
                    nLast = nNext++;
                } else {
                    const int32_t nCount = 1 + int32_t(rnd() % 300);
                    for (int32_t i = 0; i < nCount; ++i)
                        aRing[size_t((nSlot + i) % nRingSize)] = NumberedEvent(nNext + i);
                    c.AddEvLogs(aRing, nSlot, nCount);
                    nSlot = (nSlot + nCount) % nRingSize;
                    nNext += nCount;
                    nLast = nNext - 1;
                }
                if (write(fdReport, &nLast, sizeof(nLast)) != static_cast<ssize_t>(sizeof(nLast)))
                    _exit(3);
            }
        } catch (...) {
            _exit(2);
        }
    }

    // The event numbers of every log file of the folder, each file's in its order, the files in the
    // order of their first events; the archives must hold whole days.
    std::vector<int64_t> LoggedEvents()
    {
        std::vector<std::vector<int64_t>> aFiles;
        for (const QString& sName : QDir(LogDir()).entryList({QStringLiteral("*.csv")}, QDir::Files)) {
            TEvLogFile f;
            f.SetFileName(LogDir() + QLatin1Char('/') + sName);
            f.OpenToRead();
            std::vector<int64_t> a;
            for (int32_t i = 0; i < f.EventCount(); ++i) {
                TEvLogRec r;
                EXPECT_TRUE(f.GetEvent(i, r)) << sName.toStdString() << " line " << i;
                a.push_back(EventNumber(r.m_dtDate));
            }
            if (sName != QLatin1String(CurrEvLogFileName) && !a.empty()) {
                const TDateTime dtDay = dtFirstDay + double(a.front() / nEventsPerDay);
                EXPECT_EQ(GetArchEvLogFileName(dtDay, TEvLogSplitMode::elsByDay), sName);
            }
            if (!a.empty())
                aFiles.push_back(std::move(a));
        }
        std::sort(aFiles.begin(), aFiles.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
        std::vector<int64_t> aAll;
        for (const auto& a : aFiles)
            aAll.insert(aAll.end(), a.begin(), a.end());
        return aAll;
    }
};

TEST_F(CtrEvLogKill, KilledWritersLoseAndReorderNoEvent)
{
    const unsigned nSeed = std::random_device()();
    SCOPED_TRACE(::testing::Message() << "seed " << nSeed);
    std::mt19937 rnd(nSeed);
    std::uniform_int_distribution<int> waitMs(1, 40);
    int64_t nLogged = 0;
    for (int nRound = 0; nRound < 24; ++nRound) {
        SCOPED_TRACE(::testing::Message() << "round " << nRound);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        const unsigned nWriterSeed = unsigned(rnd());
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            Writer(nLogged, nWriterSeed, fds[1]);
        }
        close(fds[1]);
        // Every other writer is killed only after it logged an event of the next day (or a generous
        // limit passed), so that a slow machine still sees appends and archives between the kills.
        int64_t nReported = nLogged - 1;
        if (nRound % 2 == 1)
            nReported = ReadReportsUntil(fds[0], nReported, (nLogged / nEventsPerDay + 1) * nEventsPerDay, 20000);
        nReported = ReadReports(fds[0], nReported, waitMs(rnd));
        kill(pid, SIGKILL);
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        ASSERT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL) << "the writer ended by itself: " << nStatus;
        nReported = ReadReports(fds[0], nReported, 0);
        close(fds[0]);

        // Events 0 to n - 1, each once and in order: every reported one, and of the append under
        // way when the kill came at most its first part.
        const std::vector<int64_t> aEvents = LoggedEvents();
        for (size_t i = 0; i < aEvents.size(); ++i)
            ASSERT_EQ(aEvents[i], int64_t(i)) << "event " << i << " of " << aEvents.size();
        const int64_t n = int64_t(aEvents.size());
        ASSERT_GE(n, nReported + 1);
        ASSERT_LE(n, nReported + 1 + 300);
        nLogged = n;
    }
    // The writers got somewhere, over a day a round at least every other round.
    EXPECT_GE(nLogged, 12 * nEventsPerDay);
}

} // namespace
