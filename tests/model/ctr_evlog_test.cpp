// A controller's event log: event codes, settings, the log folder, the current file's life cycle with
// archives by day and by month, layout changes and the read index, against real files.

#include "CtrEvLogTestUtil.h"
#include "foundation/uException.h"
#include "model/uDbTypesCtrEvLog.h"

#include <QFileInfo>
#include <QTextStream>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using E = TCtrEventType;

// Drives a controller's event log through TCtrInfo and compares the files it leaves on disk with
// exact texts or line counts. A test takes a ready controller from LogCtr, feeds it events, and
// then looks at the current file ZOZI.csv, at the VN*.csv archives and at the backup ZOZI.csv.old.
// Layout settings live in the fixture's m_oSettings, so tests that change them close the current
// log first and reopen it to see the effect. CtrEvLogSecondWriter extends this with a forked
// process and hand-held file locks, to interleave two writers in a fixed order.
class CtrEvLog : public CtrEvLogFixture
{
protected:
    // A controller whose log is enabled with its own folder, split mode and minimum.
    TCtrInfo& LogCtr(TEvLogSplitMode ASplit, int AMin, const QString& ADir = QStringLiteral("log"))
    {
        TCtrInfo& c = NewCtr({}, 4);
        // The second true places ADir directly under the document folder; with false it would go
        // under the common log folder. The parameters must be set before InitCurrentEventLog,
        // which works out the folder and creates the file from them.
        c.SetEvLogParams(true, true, ADir, AMin, ASplit, nullptr, -1);
        c.InitCurrentEventLog();
        return c;
    }
    QString LogPath(const QString& AName, const QString& ADir = QStringLiteral("log")) const
    {
        return DocDir() + QLatin1Char('/') + ADir + QLatin1Char('/') + AName;
    }
};

TEST(CtrEventCodes, CodesFollowTheTableNotTheOrdinal)
{
    // Expected codes are written out because they do not rise with the enumerators: ceElectroState
    // is 34 while ceModeState is 25. Two types may share a code, as ceUndef and ceUnknown share 0.
    const std::pair<E, int> aCases[] = {
        {E::ceUndef, 0},           {E::ceUnknown, 0},       {E::ceButtonOpen, 1},    {E::ceNoClose, 9},
        {E::cePassage, 10},        {E::ceReboot, 13},       {E::cePowerAppered, 19}, {E::ceLockConnect, 23},
        {E::ceLockDisconnect, 24}, {E::ceElectroState, 34}, {E::ceModeState, 25},    {E::ceAntiPassback, 31},
        {E::ceHotel41, 33},        {E::ceKeyNumber, 22},
    };
    for (const auto& [t, n] : aCases) {
        EXPECT_EQ(CtrEventTypeToCode(t), n) << int(t);
        // The shift is done in 64 bits because codes go beyond 31: ceElectroState needs bit 34,
        // which a 32-bit int cannot hold. Types with the same code also share the bit, so a mask
        // cannot tell them apart.
        EXPECT_EQ(CtrEventTypeToBit(t), uint64_t(1) << n) << int(t);
    }
}

TEST_F(CtrEvLog, FirstUseGivesTheCompactIdAsFolderUnderTheCommonOne)
{
    m_oSettings.m_sEvLogDir = QStringLiteral("EventLogs");
    TCtrInfo& c = NewCtr({}, 4);
    c.SetEvLogParams(true, false, QString(), 0, TEvLogSplitMode::elsByDay, nullptr, -1);
    TCtrObserver obs;
    // Registered after SetEvLogParams, so the first recorded call comes from InitCurrentEventLog,
    // which picks the folder name and reports it as a settings change.
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    c.InitCurrentEventLog();
    EXPECT_EQ(c.m_sEvLogDir, QStringLiteral("z1234.25"));
    ASSERT_FALSE(obs.m_aCtrCalls.empty());
    EXPECT_TRUE(obs.m_aCtrCalls[0].Contains(TCtrIUFlag::ciufEvLogSets));
    const QString sFile = DocDir() + QStringLiteral("/EventLogs/z1234.25/ZOZI.csv");
    EXPECT_TRUE(QFileInfo::exists(sFile));
    // The header is written when the file is created, before there is an event to log.
    EXPECT_EQ(Text(sFile), std::string("Position;Event;Date;Direct;Key number;Username;\r\n"));
    // The observer is a local variable and the controller belongs to the fixture, so the handler
    // is removed before the observer goes away.
    c.RemoveNotifyHandler(&obs);
}

TEST_F(CtrEvLog, SettingsChangeOnlyWhenSomethingDiffers)
{
    TCtrInfo& c = NewCtr({}, 4);
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    EXPECT_TRUE(c.SetEvLogParams(true, false, QStringLiteral("a"), 5, TEvLogSplitMode::elsByMonth, nullptr, 3));
    EXPECT_FALSE(c.SetEvLogParams(true, false, QStringLiteral("a"), 5, TEvLogSplitMode::elsByMonth, nullptr, 3));
    // Two calls, one notification: the first carries all its changes in a single flag set, and the
    // second, with equal arguments, returns false and notifies nobody.
    ASSERT_EQ(obs.m_aCtrCalls.size(), 1u);
    EXPECT_TRUE(obs.m_aCtrCalls[0].Contains(TCtrIUFlag::ciufEvLogEnable));
    EXPECT_TRUE(obs.m_aCtrCalls[0].Contains(TCtrIUFlag::ciufEvLogSets));
    EXPECT_TRUE(obs.m_aCtrCalls[0].Contains(TCtrIUFlag::ciufXParam));
    EXPECT_TRUE(c.SetEvLogIdx(4));
    EXPECT_FALSE(c.SetEvLogIdx(4));
    EXPECT_TRUE(c.SetEvLogShow(true, 0));
    EXPECT_FALSE(c.SetEvLogShow(true, 0));
    // One call each from SetEvLogParams, SetEvLogIdx(4) and SetEvLogShow(true, 0). The repeats
    // with the same values add none.
    EXPECT_EQ(obs.m_aCtrCalls.size(), 3u);
    // Compared as a whole set, so a change of the index must raise this flag and no other.
    EXPECT_EQ(obs.m_aCtrCalls[1], TCtrIUFlags{TCtrIUFlag::ciufXParam});
    c.RemoveNotifyHandler(&obs);
}

TEST_F(CtrEvLog, RelativeFoldersStayInsideTheDocumentsFolder)
{
    TCtrInfo& c = NewCtr({}, 4);
    // The path is normalised before use: "a/../b" climbs out of a again and ends as b, still
    // within the document folder.
    c.SetEvLogParams(false, true, QStringLiteral("a/../b"), 0, TEvLogSplitMode::elsNone, nullptr, -1);
    EXPECT_EQ(c.GetRealLogDirPath(false), DocDir() + QStringLiteral("/b"));
    c.SetEvLogParams(false, true, QStringLiteral("../outside"), 0, TEvLogSplitMode::elsNone, nullptr, -1);
    EXPECT_THROW(c.GetRealLogDirPath(true), EEvLogDirError);
    // The check comes before the folder is made: the refused path leaves nothing behind, although
    // true asks for creation.
    EXPECT_FALSE(QFileInfo::exists(m_oDir.path() + QStringLiteral("/outside")));
    // An absolute folder the user chose is used as it is.
    const QString sAbs = m_oDir.path() + QStringLiteral("/elsewhere");
    c.SetEvLogParams(false, true, sAbs, 0, TEvLogSplitMode::elsNone, nullptr, -1);
    // With true the call also creates the folder, which the next check relies on.
    EXPECT_EQ(c.GetRealLogDirPath(true), sAbs);
    EXPECT_TRUE(QFileInfo(sAbs).isDir());
    EXPECT_FALSE(IsEvLogDirInsideDocDir(sAbs));
    // A relative path is judged as if it started in the document folder, so "../x" is outside and
    // "x/y" inside. None of these folders has to exist for the answer.
    EXPECT_FALSE(IsEvLogDirInsideDocDir(QStringLiteral("../x")));
    EXPECT_TRUE(IsEvLogDirInsideDocDir(QStringLiteral("x/y")));
    EXPECT_TRUE(IsEvLogDirInsideDocDir(DocDir() + QStringLiteral("/x")));
}

TEST_F(CtrEvLog, AFolderThatCannotBeCreatedIsReported)
{
    // A plain file takes the place of the parent folder. Creating a folder beneath a file fails
    // for any user, whereas a test based on permissions would behave differently when run as root.
    QFile f(DocDir() + QStringLiteral("/blocker"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TCtrInfo& c = NewCtr({}, 4);
    c.SetEvLogParams(true, true, QStringLiteral("blocker/log"), 0, TEvLogSplitMode::elsNone, nullptr, -1);
    try {
        c.InitCurrentEventLog();
        FAIL() << "no exception";
    } catch (const EEvLogDirError& e) {
        // Just the beginning is compared, since the rest of the message depends on the temporary
        // path.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create folder \""))) << e.Message().toStdString();
    }
    // The failure leaves the chosen folder in the settings; it is not replaced by a default.
    EXPECT_EQ(c.m_sEvLogDir, QStringLiteral("blocker/log"));
}

TEST_F(CtrEvLog, SplitByDayArchivesThePreviousDayBeforeTheFirstEventOfANewDay)
{
    TCtrInfo& c = LogCtr(TEvLogSplitMode::elsByDay, 0);
    c.AddEvLog(0, MakeEvent(E::ceKeyOpen, EncodeDateTime(2024, 3, 9, 10, 0, 0, 0), 0x4F2A91));
    c.AddEvLog(1, MakeEvent(E::ceOpen, EncodeDateTime(2024, 3, 9, 23, 59, 59, 0)));
    // Nothing is archived while the events stay within one day, even at its last second. The
    // change is noticed when an event with another date arrives.
    EXPECT_FALSE(QFileInfo::exists(LogPath(QStringLiteral("VN09032024.csv"))));
    // Two seconds later, but on another date: the two stored lines go to the archive of 9 March
    // first, then this event becomes the first line of a new current file.
    c.AddEvLog(2, MakeEvent(E::ceClose, EncodeDateTime(2024, 3, 10, 0, 0, 1, 0)));
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("VN09032024.csv"))), 2);
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("ZOZI.csv"))), 1);
    // Key 0x4F2A91 is written in decimal as 5188241, and an event without a key leaves that column
    // empty. The second column holds event codes: 3 for ceKeyOpen and 16 for ceOpen.
    EXPECT_EQ(Text(LogPath(QStringLiteral("VN09032024.csv"))),
              std::string("Position;Event;Date;Direct;Key number;Username;\r\n"
                          "0;3;09.03.2024 10:00:00;;5188241;;\r\n"
                          "1;16;09.03.2024 23:59:59;;;;\r\n"));
    EXPECT_EQ(c.m_oCurrEvLog->LastEvPos(), 2);
}

TEST_F(CtrEvLog, SplitByMonthKeepsAMonthTogether)
{
    TCtrInfo& c = LogCtr(TEvLogSplitMode::elsByMonth, 0);
    c.AddEvLog(0, MakeEvent(E::ceOpen, EncodeDateTime(2024, 1, 1, 8, 0, 0, 0)));
    c.AddEvLog(1, MakeEvent(E::ceOpen, EncodeDateTime(2024, 1, 31, 8, 0, 0, 0)));
    // 1 and 31 January lie thirty days apart but share month and year, so both remain in the
    // current file. February then moves them to VN012024.csv, named by month and year without a
    // day.
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("ZOZI.csv"))), 2);
    c.AddEvLog(2, MakeEvent(E::ceOpen, EncodeDateTime(2024, 2, 1, 8, 0, 0, 0)));
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("VN012024.csv"))), 2);
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("ZOZI.csv"))), 1);
    // An event without a date never starts a new archive.
    c.AddEvLog(3, MakeEvent(E::ceOpen, 0));
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("ZOZI.csv"))), 2);
}

TEST_F(CtrEvLog, TheMinimumCountLetsDaysAccumulate)
{
    TCtrInfo& c = LogCtr(TEvLogSplitMode::elsByDay, 3);
    c.AddEvLog(0, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 8, 0, 0, 0)));
    c.AddEvLog(1, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 9, 0, 0, 0)));
    c.AddEvLog(2, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 2, 9, 0, 0, 0)));
    // The day changed with the third event, but the file held two events then, fewer than the
    // minimum of 3, so it was kept and now spans two days.
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("ZOZI.csv"))), 3);
    // Now three events are stored, the minimum is reached and the date differs from 2 May, so all
    // three move together. The events of 1 May end up in the archive of 2 May.
    c.AddEvLog(3, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 3, 9, 0, 0, 0)));
    // Named after the last logged date.
    EXPECT_FALSE(QFileInfo::exists(LogPath(QStringLiteral("VN01052024.csv"))));
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("VN02052024.csv"))), 3);
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("ZOZI.csv"))), 1);
}

TEST_F(CtrEvLog, EventsWithoutADateToNameAnArchiveGoToTheOldFile)
{
    TCtrInfo& c = LogCtr(TEvLogSplitMode::elsByDay, 0);
    c.SaveCurrEvLogToArchive(); // empty: nothing to keep
    EXPECT_FALSE(QFileInfo::exists(LogPath(QStringLiteral("ZOZI.csv.old"))));
    c.AddEvLog(0, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 8, 0, 0, 0)));
    c.AddEvLog(1, MakeEvent(E::ceOpen, 0));
    // Closing and reopening makes the log take its last date from the file again. The last line
    // has none, so no archive name can be formed from it.
    c.CloseCurrEvLog();
    // Reopened, the file's last line has no date; a layout change must not drop its events.
    m_oSettings.m_chCsvSep = QLatin1Char(',');
    c.OpenCurrEvLog();
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("ZOZI.csv.old"))), 2);
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("ZOZI.csv"))), 0);
    EXPECT_TRUE(QDir(DocDir() + QStringLiteral("/log")).entryList({QStringLiteral("VN*.csv")}).isEmpty());
}

TEST_F(CtrEvLog, TheGeneralFilterDropsEventsWhoseCodeBitIsClear)
{
    m_oSettings.m_fCtrEventFilter = true;
    // All bits are set except bit 34, the code of ceElectroState, so that type alone is filtered
    // out.
    m_oSettings.m_nCtrEventMask = ~CtrEventTypeToBit(E::ceElectroState);
    TCtrInfo& c = LogCtr(TEvLogSplitMode::elsNone, 0);
    c.AddEvLog(0, MakeEvent(E::ceElectroState, EncodeDateTime(2024, 5, 1, 8, 0, 0, 0)));
    c.AddEvLog(1, MakeEvent(E::ceModeState, EncodeDateTime(2024, 5, 1, 8, 0, 0, 0)));
    // The first line starts with 1 because the position is the event's slot in the controller's
    // ring, not a line number. The dropped event at slot 0 leaves a gap and the others are not
    // renumbered.
    EXPECT_EQ(Text(LogPath(QStringLiteral("ZOZI.csv"))),
              std::string("Position;Event;Date;Direct;Key number;Username;\r\n1;25;01.05.2024 08:00:00;;;;\r\n"));
}

TEST_F(CtrEvLog, ReadingContinuesAfterTheLastLoggedEventAroundTheRing)
{
    TCtrInfo& c = LogCtr(TEvLogSplitMode::elsNone, 0);
    // Slots run from 0 to MaxEvents() - 1, so the two events below fill the last two slots and the
    // next one to read is slot 0.
    const int32_t nLast = c.MaxEvents() - 1;
    c.AddEvLog(nLast - 1, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 8, 0, 0, 0)));
    c.AddEvLog(nLast, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 8, 0, 0, 0)));
    c.CloseCurrEvLog();
    // A deliberately unrelated index: opening the log must replace it with the slot after the last
    // logged event, here nLast + 1 wrapped to 0.
    c.SetEvLogIdx(7);
    c.OpenCurrEvLog();
    EXPECT_EQ(c.m_nEvLogIdx, 0);
    c.AddEvLog(0, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 9, 0, 0, 0)));
    // Brings the index up to date with the open log: the last logged slot is 0, so reading goes on
    // at 1.
    c.UpdateEvLogParams();
    EXPECT_EQ(c.m_nEvLogIdx, 1);
}

TEST_F(CtrEvLog, AnotherSeparatorMovesTheEventsToTheArchiveOfTheirLastDate)
{
    TCtrInfo& c = LogCtr(TEvLogSplitMode::elsByDay, 0);
    c.AddEvLog(0, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 8, 0, 0, 0)));
    c.AddEvLog(1, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 9, 0, 0, 0)));
    c.CloseCurrEvLog();
    m_oSettings.m_chCsvSep = QLatin1Char(',');
    c.OpenCurrEvLog();
    // The moved lines keep the semicolons they were written with; the new separator shows up in
    // the fresh current file alone. Both events date from 1 May, which gives the archive its name.
    EXPECT_EQ(Text(LogPath(QStringLiteral("VN01052024.csv"))),
              std::string("Position;Event;Date;Direct;Key number;Username;\r\n"
                          "0;16;01.05.2024 08:00:00;;;;\r\n1;16;01.05.2024 09:00:00;;;;\r\n"));
    EXPECT_EQ(Text(LogPath(QStringLiteral("ZOZI.csv"))),
              std::string("Position,Event,Date,Direct,Key number,Username,\r\n"));
}

TEST_F(CtrEvLog, AnotherColumnSetWithoutSplitAppendsToTheOldFile)
{
    TCtrInfo& c = LogCtr(TEvLogSplitMode::elsNone, 0);
    c.AddEvLog(0, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 8, 0, 0, 0)));
    c.CloseCurrEvLog();
    // A reduced layout of two columns, position and event, so the event logged next is stored as
    // "1;17;" without a date.
    m_oSettings.m_nEvLogSValues = TEvLogParams{TEvLogParam::elpEventIdx, TEvLogParam(2)};
    c.OpenCurrEvLog();
    c.AddEvLog(1, MakeEvent(E::ceClose, EncodeDateTime(2024, 5, 1, 9, 0, 0, 0)));
    c.CloseCurrEvLog();
    // Back to the default columns, which is a second layout change. The backup exists by now, so
    // the line of the short layout has to be added behind the first event and must not replace it.
    m_oSettings.m_nEvLogSValues = TEvLogParams::FromBits(DefaultEvLogSValues);
    c.OpenCurrEvLog();
    // The earlier lines stay, each group under the header of its own layout.
    EXPECT_EQ(Text(LogPath(QStringLiteral("ZOZI.csv.old"))),
              std::string("Position;Event;Date;Direct;Key number;Username;\r\n"
                          "0;16;01.05.2024 08:00:00;;;;\r\n"
                          "1;17;\r\n"));
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("ZOZI.csv"))), 0);
}

TEST_F(CtrEvLog, AChangeOfColumnOrderAloneKeepsTheFile)
{
    TCtrInfo& c = LogCtr(TEvLogSplitMode::elsNone, 0);
    c.AddEvLog(0, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 8, 0, 0, 0)));
    c.CloseCurrEvLog();
    // The same columns in another order do not count as a new layout: reopening keeps the file and
    // its event in place and makes no backup.
    std::swap(m_oSettings.m_aEvLogOrder[0], m_oSettings.m_aEvLogOrder[1]);
    c.OpenCurrEvLog();
    EXPECT_EQ(EventLines(LogPath(QStringLiteral("ZOZI.csv"))), 1);
    EXPECT_FALSE(QFileInfo::exists(LogPath(QStringLiteral("ZOZI.csv.old"))));
}

// A controller's event read appends a stretch of its event ring at once: the files must hold what
// appending the same events one by one writes, archives and their moments included.
TEST_F(CtrEvLog, AStretchOfTheRingWritesWhatSingleAppendsWrite)
{
    m_oSettings.m_fCtrEventFilter = true;
    m_oSettings.m_nCtrEventMask = ~CtrEventTypeToBit(E::ceElectroState);
    // 40 slots over four days, some without a date, some filtered out.
    std::vector<TCtrEvent> aRing;
    // Slots 0-9, 10-19 and 20-29 fall on 1, 2 and 3 May, slots 30-39 on 1 June. Slots 4, 13, 22
    // and 31 are filtered out; 3, 10, 17, 24, 31 and 38 have no date. Even slots carry a key.
    for (int i = 0; i < 40; ++i) {
        const E nType = i % 9 == 4 ? E::ceElectroState : i % 2 ? E::ceOpen : E::ceKeyOpen;
        const TDateTime dt = i % 7 == 3 ? 0 : EncodeDateTime(2024, 5 + i / 30, 1 + (i / 10) % 3, 8, i, 0, 0);
        aRing.push_back(MakeEvent(nType, dt, i % 2 ? 0 : 0x4F2A00 + uint64_t(i)));
    }
    const struct
    {
        TEvLogSplitMode nSplit;
        int nMin;
    } aCases[] = {{TEvLogSplitMode::elsByDay, 0},
                  {TEvLogSplitMode::elsByDay, 7},
                  {TEvLogSplitMode::elsByMonth, 0},
                  {TEvLogSplitMode::elsNone, 0}};
    int nCase = 0;
    for (const auto& c : aCases) {
        SCOPED_TRACE(nCase);
        // Each case gets its own pair of folders, so files of an earlier case cannot enter the
        // comparison.
        const QString sOne = QStringLiteral("one%1").arg(nCase), sBatch = QStringLiteral("batch%1").arg(nCase);
        ++nCase;
        TCtrInfo& one = LogCtr(c.nSplit, c.nMin, sOne);
        TCtrInfo& batch = LogCtr(c.nSplit, c.nMin, sBatch);
        // From slot 25 around the end of the ring to slot 24, in stretches as reads deliver them.
        for (int n = 0, i = 25; n < 40; ++n, i = (i + 1) % 40)
            one.AddEvLog(i, aRing[size_t(i)]);
        // The arguments after the ring are the first slot and the count. 25 + 12 ends before slot
        // 37, the empty stretch must change nothing, and 37 + 28 = 65 wraps round 40 to end at
        // slot 24, so all 40 slots are covered once.
        batch.AddEvLogs(aRing, 25, 12);
        batch.AddEvLogs(aRing, 37, 0);
        batch.AddEvLogs(aRing, 37, 28);
        EXPECT_EQ(batch.m_oCurrEvLog->LastEvPos(), one.m_oCurrEvLog->LastEvPos());
        EXPECT_DOUBLE_EQ(batch.m_oCurrEvLog->LastDate(), one.m_oCurrEvLog->LastDate());
        const QStringList aFiles = QDir(DocDir() + QLatin1Char('/') + sOne).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(QDir(DocDir() + QLatin1Char('/') + sBatch).entryList(QDir::Files, QDir::Name), aFiles);
        // Guards against comparing too little: the split modes must have produced at least one
        // archive beside the current file.
        EXPECT_GT(aFiles.size(), c.nSplit == TEvLogSplitMode::elsNone ? 0 : 1);
        for (const QString& sFile : aFiles)
            EXPECT_EQ(Text(LogPath(sFile, sBatch)), Text(LogPath(sFile, sOne))) << sFile.toStdString();
    }
}

TEST_F(CtrEvLog, TheViewIsToldWhenItShowsTheFileThatChanged)
{
    TCtrInfo& c = LogCtr(TEvLogSplitMode::elsByDay, 0);
    // Date 0 stands for the current file. This is set before the observer is registered, so its
    // own notification is not counted.
    c.SetEvLogShow(true, 0);
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    c.AddEvLog(0, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 8, 0, 0, 0)));
    ASSERT_EQ(obs.m_aCtrCalls.size(), 1u);
    EXPECT_TRUE(obs.m_aCtrCalls[0].Contains(TCtrIUFlag::ciufEvLogView));
    obs.m_aCtrCalls.clear();
    c.SetEvLogShow(true, EncodeDate(2024, 4, 30));
    c.AddEvLog(1, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 1, 9, 0, 0, 0))); // another day shown
    ASSERT_EQ(obs.m_aCtrCalls.size(), 1u);
    EXPECT_FALSE(obs.m_aCtrCalls[0].Contains(TCtrIUFlag::ciufEvLogView));
    // The view shows 1 May. The next event is dated 2 May, but storing it creates the archive of
    // the day on display, so the view must still be told.
    c.SetEvLogShow(true, EncodeDate(2024, 5, 1));
    obs.m_aCtrCalls.clear();
    c.AddEvLog(2, MakeEvent(E::ceOpen, EncodeDateTime(2024, 5, 2, 8, 0, 0, 0))); // archives 1 May
    ASSERT_EQ(obs.m_aCtrCalls.size(), 1u);
    EXPECT_TRUE(obs.m_aCtrCalls[0].Contains(TCtrIUFlag::ciufEvLogView));
    c.RemoveNotifyHandler(&obs);
}

// Two instances log one controller: the first archives the day by giving the current file the
// archive's name while the second still appends to it; when the second then archives the same day,
// the file it has open is the archive itself. Its lines stay there, and the second goes on with the
// first's new current file.
TEST_F(CtrEvLog, AnInstanceWhoseFileBecameTheArchiveKeepsItAndTakesTheNewCurrentFile)
{
    TCtrInfo& a = LogCtr(TEvLogSplitMode::elsByDay, 0);
    TCtrInfo& b = LogCtr(TEvLogSplitMode::elsByDay, 0);
    a.AddEvLog(0, MakeEvent(E::ceOpen, EncodeDateTime(2024, 3, 9, 8, 0, 0, 0)));
    a.AddEvLog(1, MakeEvent(E::ceOpen, EncodeDateTime(2024, 3, 10, 8, 0, 0, 0)));
    // A rename keeps the open file, so b's handle now leads to VN09032024.csv and position 2 lands
    // right behind position 0 in the archive.
    b.AddEvLog(2, MakeEvent(E::ceOpen, EncodeDateTime(2024, 3, 9, 9, 0, 0, 0)));
    // Source and destination are the same file here. Neither line may be lost or doubled by
    // copying the file onto itself.
    b.SaveCurrEvLogToArchive();
    EXPECT_EQ(Text(LogPath(QStringLiteral("VN09032024.csv"))),
              std::string("Position;Event;Date;Direct;Key number;Username;\r\n"
                          "0;16;09.03.2024 08:00:00;;;;\r\n"
                          "2;16;09.03.2024 09:00:00;;;;\r\n"));
    b.AddEvLog(3, MakeEvent(E::ceOpen, EncodeDateTime(2024, 3, 10, 9, 0, 0, 0)));
    EXPECT_EQ(Text(LogPath(QStringLiteral("ZOZI.csv"))),
              std::string("Position;Event;Date;Direct;Key number;Username;\r\n"
                          "1;16;10.03.2024 08:00:00;;;;\r\n"
                          "3;16;10.03.2024 09:00:00;;;;\r\n"));
}

// A second writer of a controller's current file (another instance of the program) that appends
// while this one moves the day's events into an archive or backup that exists already. It takes the
// files' locks through its own open files and lets the mover, a child process, on step by step: the
// mover's waits are read from the kernel's list of locks.
class CtrEvLogSecondWriter : public CtrEvLog
{
protected:
    struct TLockedFile
    {
        // fd stays -1 if the file could not be opened, and nInode stays 0. The inode is kept
        // because the kernel's lock list names files by it, not by path.
        int fd = -1;
        ino_t nInode = 0;
    };
    static TLockedFile OpenLocked(const QString& APath)
    {
        TLockedFile f;
        // There is no O_CREAT, so the file must exist already. O_APPEND puts each write at the
        // current end, even after another process has made the file longer or shorter.
        f.fd = open(QFile::encodeName(APath).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        struct stat st;
        if (f.fd >= 0 && fstat(f.fd, &st) == 0)
            f.nInode = st.st_ino;
        if (f.fd >= 0)
            flock(f.fd, LOCK_EX);
        return f;
    }
    // Whether process APid waits for the lock of the file with inode AInode ("->" marks a waiter).
    static bool Waits(pid_t APid, ino_t AInode)
    {
        QFile f(QStringLiteral("/proc/locks"));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QString sPid = QString::number(APid), sInode = QLatin1Char(':') + QString::number(AInode);
        for (const QString& sLine : QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'))) {
            // A waiting entry splits into number, "->", lock type, mode, access, process id and
            // device:inode, hence fields 5 and 6. The colon in sInode stops inode 678 from
            // matching one that ends in 5678.
            const QStringList a = sLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (a.size() > 6 && a[1] == QLatin1String("->") && a[5] == sPid && a[6].endsWith(sInode))
                return true;
        }
        return false;
    }
    enum class TWait { Cur, Dest, None };
    // Waits until the child waits for the current file's lock or for the destination's.
    static TWait WaitForLockWait(pid_t APid, const TLockedFile& ACur, const TLockedFile& ADest)
    {
        // Gives up after 60000 rounds of at least half a millisecond, so about 30 seconds or more.
        for (int i = 0; i < 60000; ++i) {
            if (Waits(APid, ACur.nInode))
                return TWait::Cur;
            if (Waits(APid, ADest.nInode))
                return TWait::Dest;
            siginfo_t info{};
            // WNOHANG makes this a mere poll, and info is zeroed so that si_pid stays 0 while the
            // child runs. WNOWAIT leaves an ended child unreaped, so the test's own waitpid can
            // still collect its status.
            if (waitid(P_PID, id_t(APid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == APid) {
                ADD_FAILURE() << "the mover ended without waiting for a lock";
                return TWait::None;
            }
            usleep(500);
        }
        ADD_FAILURE() << "the mover waits for no lock";
        return TWait::None;
    }
    static void AppendLine(const TLockedFile& AFile, int APos)
    {
        // A complete line in the default layout, sent with a single write. The caller must hold
        // the file's lock.
        const QByteArray a = QByteArray::number(APos) + ";16;09.03.2024 12:00:00;;;;\r\n";
        ASSERT_EQ(write(AFile.fd, a.constData(), size_t(a.size())), a.size());
    }
    // The positions of the event lines of a file.
    static std::multiset<int> Positions(const QString& APath)
    {
        TEvLogFile f;
        f.SetFileName(APath);
        f.OpenToRead();
        std::multiset<int> a;
        for (int32_t i = 0; i < f.EventCount(); ++i) {
            TEvLogRec r;
            EXPECT_TRUE(f.GetEvent(i, r));
            a.insert(r.m_nEvPos);
        }
        return a;
    }
};

TEST_F(CtrEvLogSecondWriter, LinesAppendedWhileTheDayIsArchivedAreKept)
{
    struct TCase
    {
        const char* sName;
        QString sDest;
        void (TCtrInfo::*pMove)();
    };
    const TCase aCases[] = {
        {"archive", QStringLiteral("VN09032024.csv"), &TCtrInfo::SaveCurrEvLogToArchive},
        {"backup", QStringLiteral("ZOZI.csv.old"), &TCtrInfo::SaveCurrEvLogToBackup},
    };
    int nCtr = 0;
    for (const TCase& tc : aCases) {
        SCOPED_TRACE(tc.sName);
        const QString sDir = QStringLiteral("log%1").arg(nCtr++);
        TCtrInfo& c = LogCtr(TEvLogSplitMode::elsByDay, 0, sDir);
        // The destination exists already, with an event of its own.
        c.AddEvLog(0, MakeEvent(E::ceOpen, EncodeDateTime(2024, 3, 9, 8, 0, 0, 0)));
        (c.*tc.pMove)();
        c.AddEvLog(1, MakeEvent(E::ceOpen, EncodeDateTime(2024, 3, 9, 10, 0, 0, 0)));
        ASSERT_EQ(Positions(LogPath(tc.sDest, sDir)), std::multiset<int>({0}));

        // Both locks are taken before the fork, so the child is certain to block at its first lock
        // and cannot run ahead of the parent.
        TLockedFile cur = OpenLocked(LogPath(QStringLiteral("ZOZI.csv"), sDir));
        TLockedFile dest = OpenLocked(LogPath(tc.sDest, sDir));
        ASSERT_GE(cur.fd, 0);
        ASSERT_GE(dest.fd, 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit on both paths, so it never returns into the test
        // framework or runs the fixture's cleanup on files the parent still uses. Status 2 reports
        // an exception to the parent.
        if (pid == 0) {
            try {
                (c.*tc.pMove)();
                _exit(0);
            } catch (...) {
                _exit(2);
            }
        }
        // The mover tries to rename the current file (archive), opens the destination, and then
        // copies the lines and starts the current file afresh; the second writer appends before
        // the rename attempt and once more as soon as the mover wants the current file again.
        std::set<int> aAppended;
        bool fDestFree = false;
        // Serves the child's waits in whatever order they come. If it asks for current,
        // destination and current again, positions 100 and 101 are appended.
        for (int nPos = 100;; ++nPos) {
            const TWait nWait = WaitForLockWait(pid, cur, dest);
            if (nWait == TWait::None)
                break;
            if (nWait == TWait::Dest) {
                // The child inherited copies of these descriptors, which share the same lock, so
                // closing the parent's copy would not release it; an explicit unlock does.
                flock(dest.fd, LOCK_UN);
                fDestFree = true;
                // Undoes the loop's increment, since no line was written in this round.
                --nPos;
                continue;
            }
            AppendLine(cur, nPos);
            aAppended.insert(nPos);
            flock(cur.fd, LOCK_UN);
            if (fDestFree)
                break;
            // Waits until the child has really got the lock. Without this the parent could take it
            // back at once and leave the child waiting at the same step. The flock below then
            // blocks until the child lets go.
            while (Waits(pid, cur.nInode))
                usleep(200);
            flock(cur.fd, LOCK_EX);
        }
        // Needed when the loop ended early too: a child still blocked on one of these locks would
        // never exit and waitpid would hang.
        flock(cur.fd, LOCK_UN);
        flock(dest.fd, LOCK_UN);
        int nStatus = -1;
        waitpid(pid, &nStatus, 0);
        close(cur.fd);
        close(dest.fd);
        ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
        // Shows that the child did have to wait for the existing destination, so the case meant
        // here was really run.
        ASSERT_TRUE(fDestFree);

        // Every line is in one of the files, once.
        std::multiset<int> aAll = Positions(LogPath(tc.sDest, sDir));
        aAll.merge(Positions(LogPath(QStringLiteral("ZOZI.csv"), sDir)));
        // Event 0 came from the first move and event 1 from the child's; the lines appended by
        // hand are added to them.
        std::multiset<int> aExpected{0, 1};
        aExpected.insert(aAppended.begin(), aAppended.end());
        EXPECT_EQ(aAll, aExpected);
    }
}

} // namespace
