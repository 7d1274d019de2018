// Appending 100,000 events to a controller's event log, split by day (about 1,000 events a day, so
// the run also archives a hundred days), with the three handbooks written beside the log first: one
// event at a time and in stretches of the event ring. "x_fwrite" is the ratio to writing the bytes of
// the resulting files again through stdio with a 64 KiB buffer, "x_plain" to writing them with one
// write() per line, in the same run. The "_cpu" counters are the same ratios of the CPU time of the
// running thread (user and system), which holds on a machine busy with other work. The lone appends
// also report "x_locked_plain": the ratio to one write() per line between taking and giving back the
// file's lock, the least a lone line costs that is written under the lock as other processes need it.
// And a whole event ring fed to the log as a controller tab feeds it, against AddEvLogs of the same
// events.

#include "BenchClock.h"
#include "app/uApp.h"
#include "controller_work/uCtrEvLogFeed.h"
#include "devices/uDevDispatcher.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCtrEventLog.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uDecimalDigits.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int EventCount = 100000;
constexpr int EventsPerDay = 1000;
// The events one read of a controller delivers in the batch case.
constexpr int EventsPerRead = 1000;

// The ratios of a run to the references as counters.
void SetRatios(benchmark::State& state, const TSpan& AOurs, const TSpan& ABuffered, const TSpan& APlain)
{
    state.counters["x_fwrite"] = AOurs.rWall / ABuffered.rWall;
    state.counters["x_plain"] = AOurs.rWall / APlain.rWall;
    state.counters["x_fwrite_cpu"] = AOurs.rCpu / ABuffered.rCpu;
    state.counters["x_plain_cpu"] = AOurs.rCpu / APlain.rCpu;
}

// The event-log files of ADir (the current file and the archives, not the handbooks written beside
// them before the events), each with the path of its copy under AOut.
std::vector<std::pair<QByteArray, QByteArray>> FilesToCopy(const QString& ADir, const QString& AOut)
{
    QDir().mkpath(AOut);
    std::vector<std::pair<QByteArray, QByteArray>> aFiles;
    const QStringList aLogFiles = {QStringLiteral("VN*.csv"), QString::fromLatin1(CurrEvLogFileName)};
    for (const QFileInfo& fi : QDir(ADir).entryInfoList(aLogFiles, QDir::Files)) {
        QFile f(fi.filePath());
        f.open(QIODevice::ReadOnly);
        aFiles.emplace_back(QFile::encodeName(AOut + QLatin1Char('/') + fi.fileName()), f.readAll());
    }
    return aFiles;
}

// Writes every file of ADir again under AOut with one write() per line: the reference of a writer
// that hands each line to the system as it comes; with ALocked each write between taking and giving
// back the file's lock.
TSpan PlainWriteTime(const QString& ADir, const QString& AOut, bool ALocked = false)
{
    const auto aFiles = FilesToCopy(ADir, AOut);
    const TStamp t0;
    for (const auto& [sPath, aBytes] : aFiles) {
        const int fd = ::open(sPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (const char *p = aBytes.constData(), *e = p + aBytes.size(); p < e;) {
            const char* pEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(e - p)));
            pEnd = pEnd ? pEnd + 1 : e;
            if (ALocked && ::flock(fd, LOCK_EX) != 0)
                break;
            const bool fWritten = ::write(fd, p, size_t(pEnd - p)) == pEnd - p;
            if (ALocked)
                ::flock(fd, LOCK_UN);
            if (!fWritten)
                break;
            p = pEnd;
        }
        ::close(fd);
    }
    return Since(t0);
}

// What the log's last run wrote into its current file: whether the file is new (the run archived the
// one before), the new file's header and the run's lines.
struct TLogRun
{
    bool fNewFile = false;
    QByteArray aHeader;
    QByteArray aLines;
};

// Follows the log's current file run by run: each call reads out what the last run wrote.
class TLogRunReader
{
public:
    explicit TLogRunReader(const QString& ALog) : m_sLog(ALog) {}
    TLogRun LastRun()
    {
        QFile f(m_sLog);
        struct stat st;
        if (!f.open(QIODevice::ReadOnly) || ::fstat(f.handle(), &st) != 0)
            return {};
        const QByteArray aBytes = f.readAll();
        TLogRun r;
        r.fNewFile = m_nSeen < 0 || st.st_ino != m_nIno;
        const qsizetype nHeader = r.fNewFile ? aBytes.indexOf('\n') + 1 : 0;
        r.aHeader = aBytes.left(nHeader);
        r.aLines = aBytes.mid(r.fNewFile ? nHeader : m_nSeen);
        m_nIno = st.st_ino;
        m_nSeen = aBytes.size();
        return r;
    }

private:
    QString m_sLog;
    ino_t m_nIno = 0;
    qsizetype m_nSeen = -1;
};

// The least a writer pays that locks each run of lines and archives a day's file by renaming it: a
// run's lines go with one write under the file's lock; a run that begins a new file first renames the
// last one under its lock and writes the new one's header under the lock.
class TLockedRunsFloor
{
public:
    explicit TLockedRunsFloor(const QString& AOutDir)
        : m_sOut(QFile::encodeName(AOutDir)), m_sNew(m_sOut + "/new.csv")
    {
        QDir().mkpath(AOutDir);
    }
    ~TLockedRunsFloor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TLockedRunsFloor(const TLockedRunsFloor&) = delete;
    TLockedRunsFloor& operator=(const TLockedRunsFloor&) = delete;

    // The name the next archive gets: made before the clock runs.
    QByteArray NextArchive() const { return m_sOut + '/' + QByteArray::number(m_nArchives + 1) + ".csv"; }
    // Writes ALen bytes of lines at ALines as a run, in a new file with AHeader when ANewFile.
    void Write(bool ANewFile, const QByteArray& AHeader, const char* ALines, qsizetype ALen, const QByteArray& AArchive)
    {
        if (ANewFile) {
            if (m_fd >= 0) {
                ::flock(m_fd, LOCK_EX);
                ::rename(m_sNew.constData(), AArchive.constData());
                ::flock(m_fd, LOCK_UN);
                ::close(m_fd);
                ++m_nArchives;
            }
            m_fd = ::open(m_sNew.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            struct stat st;
            ::flock(m_fd, LOCK_EX);
            ::fstat(m_fd, &st);
            const bool fWritten = ::write(m_fd, AHeader.constData(), size_t(AHeader.size())) == AHeader.size();
            ::flock(m_fd, LOCK_UN);
            if (!fWritten)
                return;
        }
        ::flock(m_fd, LOCK_EX);
        benchmark::DoNotOptimize(::write(m_fd, ALines, size_t(ALen)));
        ::flock(m_fd, LOCK_UN);
    }

private:
    QByteArray m_sOut;
    QByteArray m_sNew;
    int m_fd = -1;
    int m_nArchives = 0;
};

// The lines of events the plain way, as the log's columns stand in this benchmark (position, event,
// date, direction, key number, holder): one snprintf per line into a buffer kept from run to run.
// The events' dates are taken apart by DecodeDateTime, their key numbers written as decimals.
class TPlainLines
{
public:
    const char* Make(const std::vector<TCtrEvent>& ARing, int32_t AFrom, int ACount)
    {
        m_aBuf.resize(size_t(ACount) * 96);
        char* p = m_aBuf.data();
        for (int i = 0; i < ACount; ++i) {
            const int32_t nIdx = (AFrom + i) % int32_t(ARing.size());
            const TCtrEvent& ev = ARing[size_t(nIdx)];
            int y, mo, d, h, mi, sec, ms;
            DecodeDateTime(ev.m_dtDateTime, y, mo, d, h, mi, sec, ms);
            const TPassageDirection nDirect = ev.GetDirect();
            const char* sDirect = nDirect == TPassageDirection::pdIn ? "1" : nDirect == TPassageDirection::pdOut ? "0" : "";
            p += std::snprintf(p, 96, "%d;%d;%02d.%02d.%04d %02d:%02d:%02d;%s;%llu;;\r\n", int(nIdx),
                               int(CtrEventTypeToCode(ev.m_nEvType)), d, mo, y, h, mi, sec, sDirect,
                               static_cast<unsigned long long>(ev.m_rKey.m_rKeyNum.GetAsUInt64()));
        }
        m_nLen = p - m_aBuf.data();
        return m_aBuf.data();
    }
    qsizetype Length() const { return m_nLen; }

private:
    std::vector<char> m_aBuf;
    qsizetype m_nLen = 0;
};

// The same lines made as shortly as a writer of this one layout can make them: the digits in pairs
// from a table, the day's text made once a day, the event codes from a table made once, nothing called
// per field: the least that making the lines costs.
class THandLines
{
public:
    THandLines()
    {
        for (size_t i = 0; i < m_aCodes.size(); ++i)
            m_aCodes[i] = CtrEventTypeToCode(TCtrEventType(i));
    }
    const char* Make(const std::vector<TCtrEvent>& ARing, int32_t AFrom, int ACount)
    {
        m_aBuf.resize(size_t(ACount) * 96);
        char* p = m_aBuf.data();
        size_t nIdx = size_t(AFrom) % ARing.size();
        for (int i = 0; i < ACount; ++i, nIdx = nIdx + 1 == ARing.size() ? 0 : nIdx + 1) {
            const TCtrEvent& ev = ARing[nIdx];
            p = WriteDecimalDigits(uint64_t(nIdx), p);
            *p++ = ';';
            const auto nType = size_t(ev.m_nEvType);
            p = WriteDecimalDigits(uint64_t(nType < m_aCodes.size() ? m_aCodes[nType] : 0), p);
            *p++ = ';';
            p = Date(ev.m_dtDateTime, p);
            *p++ = ';';
            const TPassageDirection nDirect = ev.GetDirect();
            if (nDirect != TPassageDirection::pdUndef)
                *p++ = nDirect == TPassageDirection::pdIn ? '1' : '0';
            *p++ = ';';
            if (!ev.m_rKey.m_rKeyNum.IsEmpty())
                p = WriteDecimalDigits(ev.m_rKey.m_rKeyNum.GetAsUInt64(), p);
            std::memcpy(p, ";;\r\n", 4);
            p += 4;
        }
        m_nLen = p - m_aBuf.data();
        return m_aBuf.data();
    }
    qsizetype Length() const { return m_nLen; }

private:
    static char* Pair(char* p, uint32_t n)
    {
        std::memcpy(p, DecimalDigitPairs + 2 * n, 2);
        return p + 2;
    }
    // "dd.mm.yyyy hh:mm:ss" of a date on or after 30.12.1899; a time that rounds into the next day
    // is taken apart whole.
    char* Date(TDateTime dt, char* p)
    {
        if (dt == 0)
            return p;
        const double rDay = std::floor(dt);
        const double rMSecs = (dt - rDay) * double(MSecsPerDay);
        auto nMSecs = uint32_t(rMSecs);
        nMSecs += rMSecs - double(nMSecs) >= 0.5 ? 1 : 0;
        if (nMSecs >= uint32_t(MSecsPerDay) || dt < 0) {
            int y, mo, d, h, mi, sec, ms;
            DecodeDateTime(dt, y, mo, d, h, mi, sec, ms);
            return p + std::snprintf(p, 32, "%02d.%02d.%04d %02d:%02d:%02d", d, mo, y, h, mi, sec);
        }
        if (rDay != m_rDay) {
            int y, mo, d;
            DecodeDate(rDay, y, mo, d);
            std::snprintf(m_aDay, sizeof m_aDay, "%02d.%02d.%04d ", d, mo, y);
            m_rDay = rDay;
        }
        std::memcpy(p, m_aDay, 11);
        const uint32_t nSecs = nMSecs / 1000, nMins = nSecs / 60;
        p = Pair(p + 11, nMins / 60);
        *p++ = ':';
        p = Pair(p, nMins % 60);
        *p++ = ':';
        return Pair(p, nSecs % 60);
    }

    std::array<uint8_t, size_t(TCtrEventType::ceKeyNumber) + 1> m_aCodes{};
    std::vector<char> m_aBuf;
    qsizetype m_nLen = 0;
    double m_rDay = -1;
    char m_aDay[12] = {};
};

// Writes every file of ADir again under AOut through stdio with a 64 KiB buffer: the reference of a
// buffered writer of the same bytes.
TSpan BufferedWriteTime(const QString& ADir, const QString& AOut)
{
    const auto aFiles = FilesToCopy(ADir, AOut);
    static char aBuf[65536];
    const TStamp t0;
    for (const auto& [sPath, aBytes] : aFiles) {
        FILE* f = std::fopen(sPath.constData(), "wb");
        std::setvbuf(f, aBuf, _IOFBF, sizeof(aBuf));
        std::fwrite(aBytes.constData(), 1, size_t(aBytes.size()), f);
        std::fclose(f);
    }
    return Since(t0);
}

// A controller with 2,000 keys, its event log split by day in the documents folder, the handbooks
// written; the program's objects installed while it lives.
class TLogBench
{
public:
    TLogBench()
    {
        m_oSettings.m_sDocDir = m_oDir.path();
        m_oSettings.m_chCsvSep = QLatin1Char(';');
        g_pAppSettings = &m_oSettings;
        g_pApp = &m_oApp;
        g_pDbDoc = &m_oDoc;
        auto p = std::make_unique<TCtrInfo>(&m_oPort);
        m_pCtr = p.get();
        m_oPort.m_oCtrs.push_back(std::move(p));
        TCtrInfo& c = *m_pCtr;
        c.SetId(MakeCtrId(0x25, 77, 0), 192 + 8 * 2000);
        c.SetBankSizeAndFlags(192 + 8 * 2000, {});
        c.OpenCardsDump();
        for (int i = 0; i < 2000; ++i)
            c.AddKey(TKeyNum(0x100000ull + uint64_t(i)), TKeyType::ktSimple, 0, 0);
        c.SetEvLogParams(true, true, QStringLiteral("log"), 0, TEvLogSplitMode::elsByDay, nullptr, -1);
        c.UpdateHandBook(true);
        c.InitCurrentEventLog();
    }
    ~TLogBench()
    {
        m_pCtr->CloseCurrEvLog();
        m_pCtr->CloseCardsDump(false);
        m_oPort.m_oCtrs.clear();
        g_pDbDoc = nullptr;
        g_pApp = nullptr;
        g_pAppSettings = nullptr;
    }
    TCtrInfo& Ctr() { return *m_pCtr; }
    struct TReferences
    {
        TSpan rBuffered, rPlain, rLockedPlain;
    };
    // Closes the log and times the references writing the same files: buffered, one write() per line,
    // and one write() per line under the file's lock.
    TReferences CloseAndTimeReferences()
    {
        m_pCtr->CloseCurrEvLog();
        const QString sLog = m_oDir.path() + QStringLiteral("/log");
        return {BufferedWriteTime(sLog, m_oDir.path() + QStringLiteral("/buffered")),
                PlainWriteTime(sLog, m_oDir.path() + QStringLiteral("/plain")),
                PlainWriteTime(sLog, m_oDir.path() + QStringLiteral("/locked"), true)};
    }

    // The current log file and a folder of the bench's own for AName.
    QString CurrentLog() const
    {
        return m_oDir.path() + QStringLiteral("/log/") + QString::fromLatin1(CurrEvLogFileName);
    }
    QString Folder(const QString& AName) const { return m_oDir.path() + QLatin1Char('/') + AName; }

    // Event i of the workload: about 1,000 a day, keys in turn.
    static TCtrEvent Event(int i)
    {
        TCtrEvent ev;
        ev.m_nEvType = TCtrEventType::ceKeyOpen;
        ev.m_aRaw = {3, 1, 0, 0, 0, 0, 0, 0};
        ev.m_dtDateTime =
            EncodeDate(2024, 1, 1) + double(i / EventsPerDay) + double(i % EventsPerDay) / (EventsPerDay + 1);
        ev.m_rKey.m_rKeyNum = TKeyNum(0x100000ull + uint64_t(i % 2000));
        ev.m_nKeyIdx = int16_t(i % 2000);
        return ev;
    }

private:
    QTemporaryDir m_oDir;
    TAppSettings m_oSettings{false};
    TApp m_oApp;
    TDbDoc m_oDoc;
    TCvtPortInfo m_oPort;
    TCtrInfo* m_pCtr = nullptr;
};

// One event at a time, as AddEvLog is called.
void BM_AppendEvents(benchmark::State& state)
{
    TSpan rOurs, rBuffered, rPlain, rLockedPlain;
    for (auto _ : state) {
        state.PauseTiming();
        auto oBench = std::make_unique<TLogBench>();
        TCtrInfo& c = oBench->Ctr();
        std::vector<TCtrEvent> aEvents;
        for (int i = 0; i < EventCount; ++i)
            aEvents.push_back(TLogBench::Event(i));
        state.ResumeTiming();
        const TStamp t0;

        for (int i = 0; i < EventCount; ++i)
            c.AddEvLog(i % c.MaxEvents(), aEvents[size_t(i)]);

        rOurs += Since(t0);
        state.PauseTiming();
        const auto refs = oBench->CloseAndTimeReferences();
        rBuffered += refs.rBuffered;
        rPlain += refs.rPlain;
        rLockedPlain += refs.rLockedPlain;
        oBench.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * EventCount);
    SetRatios(state, rOurs, rBuffered, rPlain);
    state.counters["x_locked_plain"] = rOurs.rWall / rLockedPlain.rWall;
    state.counters["x_locked_plain_cpu"] = rOurs.rCpu / rLockedPlain.rCpu;
}
BENCHMARK(BM_AppendEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same events in stretches of the controller's event ring, as one event read delivers them, a day's
// events in each. Right after each run, two references write the run again (TLockedRunsFloor): with
// the lines ready made, read out of the log ("x_locked_runs", the floor), and with the lines made the
// plain way first (TPlainLines, "x_plain_lines"); "same_plain_lines" is 1 when every plain run equals
// the log's bytes. A third writes the lines made by hand (THandLines, "x_hand_lines", "same_hand_lines");
// "hand_lines_x_locked_runs" is its ratio to the floor: the least any writer of the lines reaches. "locked_runs_x_fwrite" is the floor's own ratio to the buffered writer: what the
// file's lock, its header and the archive's rename cost without the lines.
void BM_AppendEventReads(benchmark::State& state)
{
    TSpan rOurs, rBuffered, rPlain, rLockedRuns, rPlainLines, rHandLines;
    bool fSamePlainLines = true, fSameHandLines = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto oBench = std::make_unique<TLogBench>();
        TCtrInfo& c = oBench->Ctr();
        std::vector<TCtrEvent> aRing(size_t(c.MaxEvents()));
        static_assert(EventsPerRead == EventsPerDay, "the references follow runs of one day each");
        TLogRunReader runs(oBench->CurrentLog());
        TLockedRunsFloor floor(oBench->Folder(QStringLiteral("runs")));
        TLockedRunsFloor plainFloor(oBench->Folder(QStringLiteral("plain_runs")));
        TLockedRunsFloor handFloor(oBench->Folder(QStringLiteral("hand_runs")));
        TPlainLines plain;
        THandLines hand;
        TSpan rRun;
        for (int i = 0; i < EventCount; i += EventsPerRead) {
            for (int k = i; k < i + EventsPerRead; ++k)
                aRing[size_t(k % c.MaxEvents())] = TLogBench::Event(k);
            state.ResumeTiming();
            const TStamp t0;
            c.AddEvLogs(aRing, i % c.MaxEvents(), EventsPerRead);
            rRun += Since(t0);
            state.PauseTiming();
            const TLogRun run = runs.LastRun();
            const QByteArray sArchive = floor.NextArchive();
            const TStamp t1;
            floor.Write(run.fNewFile, run.aHeader, run.aLines.constData(), run.aLines.size(), sArchive);
            rLockedRuns += Since(t1);
            // The run's lines made by AMaker and written as the floor writes them, timed; whether they
            // are the log's.
            auto MadeAndWritten = [&](auto& AMaker, TLockedRunsFloor& AFloor, TSpan& VTime) {
                const QByteArray sArchive = AFloor.NextArchive();
                const TStamp t;
                const char* pLines = AMaker.Make(aRing, i % c.MaxEvents(), EventsPerRead);
                AFloor.Write(run.fNewFile, run.aHeader, pLines, AMaker.Length(), sArchive);
                VTime += Since(t);
                return QByteArrayView(pLines, AMaker.Length()) == run.aLines;
            };
            fSamePlainLines = MadeAndWritten(plain, plainFloor, rPlainLines) && fSamePlainLines;
            fSameHandLines = MadeAndWritten(hand, handFloor, rHandLines) && fSameHandLines;
        }
        rOurs += rRun;
        const auto refs = oBench->CloseAndTimeReferences();
        rBuffered += refs.rBuffered;
        rPlain += refs.rPlain;
        oBench.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * EventCount);
    SetRatios(state, rOurs, rBuffered, rPlain);
    state.counters["x_locked_runs"] = rOurs.rWall / rLockedRuns.rWall;
    state.counters["x_locked_runs_cpu"] = rOurs.rCpu / rLockedRuns.rCpu;
    state.counters["x_plain_lines"] = rOurs.rWall / rPlainLines.rWall;
    state.counters["x_plain_lines_cpu"] = rOurs.rCpu / rPlainLines.rCpu;
    state.counters["same_plain_lines"] = fSamePlainLines ? 1 : 0;
    state.counters["x_hand_lines"] = rOurs.rWall / rHandLines.rWall;
    state.counters["x_hand_lines_cpu"] = rOurs.rCpu / rHandLines.rCpu;
    state.counters["same_hand_lines"] = fSameHandLines ? 1 : 0;
    state.counters["hand_lines_x_locked_runs"] = rHandLines.rWall / rLockedRuns.rWall;
    state.counters["hand_lines_x_locked_runs_cpu"] = rHandLines.rCpu / rLockedRuns.rCpu;
    state.counters["locked_runs_x_fwrite"] = rLockedRuns.rWall / rBuffered.rWall;
    state.counters["locked_runs_x_fwrite_cpu"] = rLockedRuns.rCpu / rBuffered.rCpu;
}
BENCHMARK(BM_AppendEventReads)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole ring of 16,384 events logged as a controller tab logs new events (copied out of the live
// controller object under its converter's lock, appended after the lock is released), the log having no
// position yet and the fetch pointer at slot 5,000. "x_AddEvLogs" is the ratio to TCtrInfo::AddEvLogs
// of the same events from an array, in the same run ("x_AddEvLogs_cpu" of the thread's CPU time).
void BM_FeedWholeRing(benchmark::State& state)
{
    constexpr int32_t RingLen = 16384;
    constexpr int16_t FetchIdx = 5000;
    std::vector<TCtrEvent> aRing(static_cast<size_t>(RingLen));
    for (int32_t i = 0; i < RingLen; ++i)
        aRing[size_t(i)] = TLogBench::Event((i - FetchIdx + RingLen) % RingLen);
    TSpan rFeed, rArray;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto oBench = std::make_unique<TLogBench>();
            TDispCvt oCvt;
            TDispCtr oCtr(&oCvt);
            oCtr.m_aEvents = aRing;
            oCtr.m_nEvReadIdx = FetchIdx;
            state.ResumeTiming();
            const TStamp t0;
            AppendNewEvents(TCtrLink(&oCtr), oBench->Ctr());
            rFeed += Since(t0);
            state.PauseTiming();
            if (oBench->Ctr().m_nEvLogIdx != FetchIdx)
                state.SkipWithError("the feed did not log the ring");
        }
        {
            auto oBench = std::make_unique<TLogBench>();
            const TStamp t0;
            oBench->Ctr().AddEvLogs(aRing, FetchIdx, RingLen);
            rArray += Since(t0);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RingLen);
    state.counters["x_AddEvLogs"] = rFeed.rWall / rArray.rWall;
    state.counters["x_AddEvLogs_cpu"] = rFeed.rCpu / rArray.rCpu;
}
BENCHMARK(BM_FeedWholeRing)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
