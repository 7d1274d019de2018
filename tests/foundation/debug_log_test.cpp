/*
 * Runs TDebugLog against real files in a temporary folder and compares the bytes it leaves there.
 * A fixed clock makes the time stamp of each line known, so whole lines can be compared. Setup
 * chooses path, level, components and size limit and writes a header when logging goes from off to
 * on; AddMsg then appends lines and moves a full file aside. The filter and the encoders are
 * checked without looking at a file, and the last tests write from several threads and from two
 * processes at once.
 */
#include "foundation/uDateTime.h"
#include "foundation/uDebugLog.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const TLogComponents AllComponents{TLogComponent::lcDevSearch, TLogComponent::lcCvt, TLogComponent::lcCtrSearch,
                                   TLogComponent::lcCtr, TLogComponent::lcDeskRd};

// Gives each test its own empty folder and a clock standing at 09:05:07.042. The clock provider is
// not part of the fixture object, so TearDown has to restore the earlier one or later tests would
// see the frozen time.
class DebugLogFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prevClock = SetNowProvider([] { return EncodeDateTime(2024, 3, 5, 9, 5, 7, 42); });
        m_sLog = Path("app.log");
    }
    void TearDown() override { SetNowProvider(m_prevClock); }
    QString Path(const QString& sName) const { return QDir(m_dir.path()).filePath(sName); }
    // A log that writes everything, with the header line already written and the file then emptied.
    void Enable(TDebugLog& log, uint32_t nMaxSize = TDebugLog::NoSizeLimit)
    {
        // Going from disabled to verbose writes the header; removing the file afterwards leaves
        // just the lines a test adds, since AddMsg creates the file again.
        log.Setup(m_sLog, TLogLevel::llVerbose, AllComponents, nMaxSize, false);
        QFile::remove(m_sLog);
    }

    QTemporaryDir m_dir;
    QString m_sLog;
    TNowProvider m_prevClock;
};

TEST_F(DebugLogFile, LineFormat)
{
    // The bracket holds the type letter, a space and the tags; without tags the space goes too,
    // and lmUndef has no letter. One trailing space of the tags is dropped, so "a  " keeps one of
    // its two. Text is written as Latin-1: the Cyrillic letter turns into "?", and a backslash
    // stays single.
    struct
    {
        TLogMsgType type;
        QString sTags, sText;
        QByteArray aLine;
    } aCases[] = {
        {TLogMsgType::lmInfo, "COM3", "Port is open", "09:05:07.042 [I COM3] Port is open\r\n"},
        {TLogMsgType::lmError, "", "failed", "09:05:07.042 [E] failed\r\n"},
        {TLogMsgType::lmWarning, "x", "", "09:05:07.042 [W x] \r\n"},
        {TLogMsgType::lmUndef, "COM3", "t", "09:05:07.042 [ COM3] t\r\n"},
        {TLogMsgType::lmUndef, "", "t", "09:05:07.042 [] t\r\n"},
        {TLogMsgType::lmInfo, "COM3 ", "t", "09:05:07.042 [I COM3] t\r\n"},
        {TLogMsgType::lmInfo, "a  ", "t", "09:05:07.042 [I a ] t\r\n"},
        {TLogMsgType::lmInfo, "", u"caf\u00E9 \u0416 a\\b"_qs, "09:05:07.042 [I] caf\xE9 ? a\\b\r\n"},
    };
    TDebugLog log;
    Enable(log);
    for (const auto& c : aCases) {
        // AddMsg appends, so without this the file would still hold the lines of the earlier
        // cases.
        QFile::remove(m_sLog);
        EXPECT_TRUE(log.AddMsg(c.type, c.sTags, c.sText));
        EXPECT_EQ(ReadBytes(m_sLog), c.aLine);
    }
}

TEST_F(DebugLogFile, LinesAreAppended)
{
    TDebugLog log;
    Enable(log);
    EXPECT_TRUE(log.AddMsg(TLogMsgType::lmInfo, "a", "1"));
    EXPECT_TRUE(log.AddMsg(TLogMsgType::lmInfo, "b", "2"));
    // The file is read while the log object is still alive: a line has to be on disk when AddMsg
    // returns.
    EXPECT_EQ(ReadBytes(m_sLog), QByteArray("09:05:07.042 [I a] 1\r\n09:05:07.042 [I b] 2\r\n"));
}

TEST_F(DebugLogFile, HeaderWhenSwitchedOn)
{
    // The header is an ordinary info line without tags, so it carries the usual time stamp and
    // line end.
    const QByteArray aHeader = "09:05:07.042 [I] " + TDebugLog::HeaderText().toLatin1() + "\r\n";
    EXPECT_TRUE(TDebugLog::HeaderText().startsWith(
        "Log " + QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat) + " (Brelvapp v"));
    EXPECT_TRUE(QRegularExpression(R"(-bits, Windows v\d+\.\d+\.\d+ .*\)$)").match(TDebugLog::HeaderText()).hasMatch())
        << TDebugLog::HeaderText().toStdString();
    // The pointer size gives the bits: 8 bytes make " 64-bits".
    EXPECT_TRUE(TDebugLog::HeaderText().contains(QString(" %1-bits").arg(sizeof(void*) * 8)));

    TDebugLog log;
    log.Setup(m_sLog, TLogLevel::llDisabled, AllComponents, TDebugLog::NoSizeLimit, false);
    EXPECT_FALSE(QFile::exists(m_sLog));
    // Three calls give one header: repeating a level or going from debug to info is not a switch
    // from off to on.
    log.Setup(m_sLog, TLogLevel::llDebug, AllComponents, TDebugLog::NoSizeLimit, false);
    log.Setup(m_sLog, TLogLevel::llDebug, AllComponents, TDebugLog::NoSizeLimit, false);
    log.Setup(m_sLog, TLogLevel::llInfo, AllComponents, TDebugLog::NoSizeLimit, false);
    EXPECT_EQ(ReadBytes(m_sLog), aHeader);

    // Off and on again: a second header, after the first unless clear-on-start is set.
    log.Setup(m_sLog, TLogLevel::llDisabled, AllComponents, TDebugLog::NoSizeLimit, true);
    log.Setup(m_sLog, TLogLevel::llDebug, AllComponents, TDebugLog::NoSizeLimit, false);
    EXPECT_EQ(ReadBytes(m_sLog), aHeader + aHeader);
    // A planted old file shows that clearing on start removes both files, not just the current
    // one.
    WriteBytes(TDebugLog::OldFileName(m_sLog), "old");
    log.Setup(m_sLog, TLogLevel::llDisabled, AllComponents, TDebugLog::NoSizeLimit, true);
    log.Setup(m_sLog, TLogLevel::llDebug, AllComponents, TDebugLog::NoSizeLimit, true);
    EXPECT_EQ(ReadBytes(m_sLog), aHeader);
    EXPECT_FALSE(QFile::exists(TDebugLog::OldFileName(m_sLog)));
}

TEST_F(DebugLogFile, RotatesAtTheSizeLimit)
{
    TDebugLog log;
    // The limit counts in units of 1048576 bytes, so 1 means that many.
    Enable(log, 1);
    const QString sOld = Path("app_old.log");
    WriteBytes(sOld, "earlier old file");
    // One byte short of the limit. The size is checked before a line is written, so "below" still
    // goes into this file and takes it to 1048575 + 24 = 1048599 bytes.
    WriteBytes(m_sLog, QByteArray(1048575, 'x'));
    EXPECT_TRUE(log.AddMsg(TLogMsgType::lmInfo, "", "below"));
    EXPECT_EQ(ReadBytes(sOld), QByteArray("earlier old file"));
    const qint64 cbLine = QByteArray("09:05:07.042 [I] below\r\n").size();
    EXPECT_EQ(QFileInfo(m_sLog).size(), 1048575 + cbLine);

    // Now the file is past the limit: it is renamed over the earlier old file, and the new one
    // starts with this line, without a header.
    EXPECT_TRUE(log.AddMsg(TLogMsgType::lmInfo, "", "fresh"));
    EXPECT_EQ(ReadBytes(m_sLog), QByteArray("09:05:07.042 [I] fresh\r\n"));
    QByteArray aOld = ReadBytes(sOld);
    EXPECT_EQ(aOld.size(), 1048575 + cbLine);
    EXPECT_TRUE(aOld.endsWith("[I] below\r\n"));
}

TEST(DebugLogNames, OldFileNameAlwaysEndsInLog)
{
    // Just the last extension is replaced, so "app.x.log" keeps its ".x", and a dot in a folder
    // name, as in "/da.ta/app", is not taken for an extension.
    struct
    {
        QString sIn, sOut;
    } aCases[] = {
        {"/data/app.log", "/data/app_old.log"},     {"/data/app.txt", "/data/app_old.log"},
        {"/data/app", "/data/app_old.log"},         {"/da.ta/app", "/da.ta/app_old.log"},
        {"/data/app.x.log", "/data/app.x_old.log"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(TDebugLog::OldFileName(c.sIn), c.sOut);
}

TEST_F(DebugLogFile, ClearLog)
{
    TDebugLog log;
    Enable(log);
    const QString sOld = Path("app_old.log");
    WriteBytes(sOld, "old");
    EXPECT_TRUE(log.ClearLog()); // no log file: the old one stays
    EXPECT_EQ(ReadBytes(sOld), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(m_sLog));

    // With a log file present, clearing empties it and deletes the old one as well, unlike the
    // call above.
    log.AddMsg(TLogMsgType::lmInfo, "", "line");
    EXPECT_TRUE(log.ClearLog());
    EXPECT_EQ(ReadBytes(m_sLog), QByteArray());
    EXPECT_FALSE(QFile::exists(sOld));
}

TEST_F(DebugLogFile, UnwritableFileGivesFalseAndStaysUsable)
{
    TDebugLog log;
    // Setup accepts a path whose folder does not exist; the failure shows up as the result of
    // AddMsg.
    log.Setup(Path("missing/dir/app.log"), TLogLevel::llDebug, AllComponents, TDebugLog::NoSizeLimit, false);
    EXPECT_FALSE(log.AddMsg(TLogMsgType::lmError, "", "lost"));
    // The level stays at debug, so the change of path writes no header and the new file holds just
    // the "kept" line.
    log.Setup(m_sLog, TLogLevel::llDebug, AllComponents, TDebugLog::NoSizeLimit, false);
    EXPECT_TRUE(log.AddMsg(TLogMsgType::lmError, "", "kept"));
    EXPECT_EQ(ReadBytes(m_sLog), QByteArray("09:05:07.042 [E] kept\r\n"));
}

TEST(DebugLogFilter, IsLoggableByLevelAndComponent)
{
    TDebugLog log;
    EXPECT_FALSE(log.IsLoggable(TLogLevel::llError, TLogComponent::lcCvt)); // starts disabled
    // 62 is binary 111110: five components are on from the start, and bit 0 is clear.
    EXPECT_EQ(log.Components().ToBits(), 62u);
    QTemporaryDir dir;
    log.Setup(dir.filePath("l.log"), TLogLevel::llInfo, TLogComponents{TLogComponent::lcCvt, TLogComponent::lcCtr},
              TDebugLog::NoSizeLimit, false);
    // A message passes when its level is no more detailed than the chosen one and its component is
    // in the set. An undefined component, or a value outside the known ones such as 9, is refused
    // even for errors.
    struct
    {
        TLogLevel level;
        TLogComponent comp;
        bool fLoggable;
    } aCases[] = {
        {TLogLevel::llError, TLogComponent::lcCvt, true},    {TLogLevel::llInfo, TLogComponent::lcCtr, true},
        {TLogLevel::llDebug, TLogComponent::lcCvt, false},   {TLogLevel::llError, TLogComponent::lcDevSearch, false},
        {TLogLevel::llError, TLogComponent::lcUndef, false}, {TLogLevel::llError, static_cast<TLogComponent>(9), false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(log.IsLoggable(c.level, c.comp), c.fLoggable) << int(c.level) << " " << int(c.comp);
}

TEST(DebugLogEncode, Text)
{
    TDebugLog log;
    // The length is given because the zero byte in the literal would otherwise end the array after
    // three bytes.
    const QByteArray a("A\x5C\x09\x00\xFF\x7F\x0A\x0D\x1F ~", 11);
    EXPECT_EQ(log.EncodeText(a), QString("A\\\\\\t\\x00\\xFF\\x7F\\n\\r\\x1F ~"));
    // Input is cut after 1000 bytes and marked with dots; exactly 1000 bytes pass unmarked.
    EXPECT_EQ(log.EncodeText(QByteArray(1001, 'A')), QString(1000, 'A') + "...");
    EXPECT_EQ(log.EncodeText(QByteArray(1000, 'A')), QString(1000, 'A'));
    EXPECT_EQ(log.EncodeText(QByteArray()), QString());
    // The last argument selects the encoding: false gives text, true gives hex digits.
    EXPECT_EQ(log.EncodeData(a.constData(), 1, false), QString("A"));
}

TEST(DebugLogEncode, Bin)
{
    TDebugLog log;
    struct
    {
        QByteArray a;
        QString s;
    } aCases[] = {
        {QByteArray(), ""},
        {QByteArray("\x01", 1), "01"},
        {QByteArray("\x01\x02\xA0\xFF", 4), "0102A0FF"},
        {QByteArray("\x01\x02\xA0\xFF\x1C", 5), "0102A0FF 1C"},
        {QByteArray("\x01\x02\xA0\xFF\x1C\x00\x00\x10", 8), "0102A0FF 1C000010"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(log.EncodeBin(c.a), c.s);
    QString sLong = log.EncodeBin(QByteArray(1001, '\xAB'));
    EXPECT_TRUE(sLong.endsWith("ABABABAB..."));
    // The 1000 bytes kept make 2000 digits in 250 groups of four bytes, with 249 spaces between
    // them and three dots at the end.
    EXPECT_EQ(sLong.size(), 2000 + 249 + 3);
    EXPECT_EQ(log.EncodeData("\x0A", 1, true), QString("0A"));
}

// Every line of the file is whole and the expected number of lines arrived.
void ExpectWholeLines(const QByteArray& aFile, int nExpected)
{
    const QList<QByteArray> lines = aFile.split('\n');
    // Each line ends in a line feed, so splitting gives one empty piece more. The check must stop
    // here on a wrong count, because the loop below indexes the list up to nExpected.
    ASSERT_EQ(lines.size(), nExpected + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    // The carriage return is still there after the split. Two lines mixed together, or one cut
    // short, fail to match.
    static const QRegularExpression re(R"(^\d\d:\d\d:\d\d\.\d\d\d \[I [pt]\d+\] line \d+ x+\r$)");
    for (int i = 0; i < nExpected; ++i)
        ASSERT_TRUE(re.match(QString::fromLatin1(lines[i])).hasMatch()) << lines[i].left(80).toStdString();
}

TEST_F(DebugLogFile, ThreadsLoseNoLine)
{
    TDebugLog log;
    Enable(log);
    constexpr int nThreads = 8, nLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < nLines; ++i)
                log.AddMsg(TLogMsgType::lmInfo, QString("t%1").arg(t), QString("line %1 ").arg(i) + QString(200, 'x'));
        });
    for (auto& th : threads)
        th.join();
    ExpectWholeLines(ReadBytes(m_sLog), nThreads * nLines);
}

TEST_F(DebugLogFile, TwoProcessesLoseNoLine)
{
    constexpr int nLines = 500;
    TDebugLog log;
    Enable(log);
    // Parent and child each write through their own TDebugLog, so nothing but the file itself is
    // common to them.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        TDebugLog child;
        child.Setup(m_sLog, TLogLevel::llVerbose, AllComponents, TDebugLog::NoSizeLimit, false);
        for (int i = 0; i < nLines; ++i)
            child.AddMsg(TLogMsgType::lmInfo, "p2", QString("line %1 ").arg(i) + QString(3000, 'x'));
        // Leaves without running destructors; a normal return would delete the temporary folder
        // the parent is still using and carry on with the test run in the child.
        _exit(0);
    }
    for (int i = 0; i < nLines; ++i)
        log.AddMsg(TLogMsgType::lmInfo, "p1", QString("line %1 ").arg(i) + QString(3000, 'x'));
    int nStatus = 0;
    // The file is complete only once the child has ended, so this wait comes before reading.
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    // The child's switch-on header is the one line that is not ours.
    QByteArray aFile = ReadBytes(m_sLog);
    QList<QByteArray> lines = aFile.split('\n');
    QByteArray aRest;
    int nHeaders = 0;
    for (const QByteArray& l : lines) {
        if (l.contains("] Log "))
            ++nHeaders;
        else if (!l.isEmpty())
            aRest += l + '\n';
    }
    // Enable removed the parent's header, and the child wrote its own into the emptied file.
    EXPECT_EQ(nHeaders, 1);
    ExpectWholeLines(aRest, 2 * nLines);
}

} // namespace
