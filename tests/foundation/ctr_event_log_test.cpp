/*
 * Tests the event log as CSV files on disk: writing, indexing, reading back, following a file that
 * changes, archiving, and recovery from damaged files or failed writes. Records go through
 * TEvLogFile or its current and archive forms into a temporary directory, and the results are
 * checked as raw bytes or through a second reader. Fast paths are compared with slower, simpler
 * ones on randomly built input with fixed seeds. A file must be configured before it is opened,
 * and the layout in an existing header replaces that configuration.
 */
#include "foundation/uCodePage.h"
#include "foundation/uCtrEventLog.h"
#include "foundation/uException.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <iterator>
#include <random>
#include <set>
#include <span>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Places without an id stay undefined. The index is not checked, so a list must not be longer than
// the order array, which AllOrder fills with fifteen ids.
TEvLogParsOrder Order(std::initializer_list<int> ids)
{
    TEvLogParsOrder order;
    order.fill(TEvLogParam::EvLogParamUndef);
    int i = 0;
    for (int n : ids)
        order[i++] = static_cast<TEvLogParam>(n);
    return order;
}

TEvLogParams Values(std::initializer_list<int> ids)
{
    TEvLogParams v;
    for (int n : ids)
        v.Include(static_cast<TEvLogParam>(n));
    return v;
}

// Starts at 2 because Position, id 1, is written first whatever the order says. It does belong to
// the set of enabled values below.
const TEvLogParsOrder AllOrder = Order({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
const TEvLogParams AllValues = Values({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

// The values are ones that formatting can get wrong: a name holding both the separator and quotes,
// a comment with a line break, and a raw number whose eight bytes all differ, so that a wrong byte
// order shows.
TEvLogRec FullRecord()
{
    TEvLogRec r;
    r.m_nEvPos = 17;
    r.m_nTypeId = 3;
    r.m_dtDate = EncodeDateTime(2024, 3, 5, 9, 5, 7, 0);
    r.m_nDirect = TPassageDirection::pdIn;
    r.m_sKeyNum = "00AB12";
    r.m_sUserName = "Doe; \"J\"";
    r.m_nRaw = 0x0807060504030201ull;
    r.m_nSubTypeId = 4;
    r.m_nEvFlags = 1;
    r.m_nMode = 2;
    r.m_nKeyBankN = 0;
    r.m_nKeyPos = 12;
    r.m_nKeyType = 1;
    r.m_nKeyFlags = 0x80;
    r.m_nKeyAccess = 255;
    r.m_sKeyDescription = "line\nbreak";
    return r;
}

void ExpectSameRecord(const TEvLogRec& a, const TEvLogRec& b)
{
    EXPECT_EQ(a.m_nEvPos, b.m_nEvPos);
    EXPECT_EQ(a.m_nTypeId, b.m_nTypeId);
    // The date is compared with the small tolerance of EXPECT_DOUBLE_EQ and the other fields
    // exactly. These are EXPECT checks, so one run reports each field that differs; loops that
    // should stop at the first bad record test HasFailure afterwards.
    EXPECT_DOUBLE_EQ(a.m_dtDate, b.m_dtDate);
    EXPECT_EQ(a.m_nDirect, b.m_nDirect);
    EXPECT_EQ(a.m_sKeyNum, b.m_sKeyNum);
    EXPECT_EQ(a.m_sUserName, b.m_sUserName);
    EXPECT_EQ(a.m_nRaw, b.m_nRaw);
    EXPECT_EQ(a.m_nSubTypeId, b.m_nSubTypeId);
    EXPECT_EQ(a.m_nEvFlags, b.m_nEvFlags);
    EXPECT_EQ(a.m_nMode, b.m_nMode);
    EXPECT_EQ(a.m_nKeyBankN, b.m_nKeyBankN);
    EXPECT_EQ(a.m_nKeyPos, b.m_nKeyPos);
    EXPECT_EQ(a.m_nKeyType, b.m_nKeyType);
    EXPECT_EQ(a.m_nKeyFlags, b.m_nKeyFlags);
    EXPECT_EQ(a.m_nKeyAccess, b.m_nKeyAccess);
    EXPECT_EQ(a.m_sKeyDescription, b.m_sKeyDescription);
}

// The process's file-size limit lowered for a while, which cuts writes short as a full disk does: a
// write that reaches it lands with part of its bytes, the next one fails.
class TEvLogFileSizeLimit
{
public:
    // The limit applies to the whole process, so an object of this type should live just around
    // the write that has to fail.
    explicit TEvLogFileSizeLimit(qint64 ABytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_oOld);
        // By default this signal ends the process when a write goes past the limit. Ignored, it
        // lets the write return an error that the code under test can handle.
        m_pOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_oOld;
        // The soft limit alone is lowered. An unprivileged process cannot raise its hard limit
        // again, so lowering that one would make the restore fail.
        r.rlim_cur = rlim_t(ABytes);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &r), 0);
    }
    ~TEvLogFileSizeLimit()
    {
        // The limit goes back before the handler, so no write can meet the low limit while the
        // signal is deadly again.
        setrlimit(RLIMIT_FSIZE, &m_oOld);
        std::signal(SIGXFSZ, m_pOldHandler);
    }
    // A copy would restore the old limit and handler a second time, perhaps in the middle of
    // another object's life.
    TEvLogFileSizeLimit(const TEvLogFileSizeLimit&) = delete;
    TEvLogFileSizeLimit& operator=(const TEvLogFileSizeLimit&) = delete;

private:
    rlimit m_oOld{};
    void (*m_pOldHandler)(int) = SIG_DFL;
};

// GoogleTest builds a new fixture for each test, so each one starts with an empty directory of its
// own, and tests can reuse names such as ZOZI.csv.
class EvLogFiles : public ::testing::Test
{
protected:
    QString Path(const QString& sName) const { return QDir(m_dir.path()).filePath(sName); }
    // Sets the name and the wanted layout but opens nothing. The layout shapes a new file's
    // header; a file that already has a header keeps its own.
    void Configure(TEvLogFile& f, const QString& sName, TEvLogParams values, const TEvLogParsOrder& order,
                   QChar chSep = u';')
    {
        f.SetFileName(Path(sName));
        f.SetCsvSep(chSep);
        f.SetEvLogSValues(values);
        f.SetParsOrder(order);
    }
    // A current file of every column with the records appended one at a time.
    void WriteOneByOne(const QString& sName, const std::vector<TEvLogRec>& recs)
    {
        // The writer goes out of scope at the end of the helper, so callers can read the finished
        // file right away. Its bytes serve as the reference for batched and pushed writes.
        TCurrEvLogFile one;
        Configure(one, sName, AllValues, AllOrder);
        one.Open(false);
        for (const TEvLogRec& r : recs)
            one.AddEvent(r);
    }
    // Removes the directory with its files when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(EvLogFiles, NewFileGetsTheHeaderOfItsConfiguration)
{
    // In the second case column 7 is enabled but missing from the order, so it gets no title, and
    // Username comes before Date because the order says so. In the third no column is enabled and
    // just the Position title with its tab remains.
    struct
    {
        TEvLogParams values;
        TEvLogParsOrder order;
        QChar chSep;
        QByteArray aHeader;
    } aCases[] = {
        {TEvLogParams::FromBits(DefaultEvLogSValues), AllOrder, u';',
         "Position;Event;Date;Direct;Key number;Username;\r\n"},
        // Position is always written; a column must be both in the order and enabled.
        {Values({3, 6, 7}), Order({6, 3}), u',', "Position,Username,Date,\r\n"},
        {Values({}), AllOrder, u'\t', "Position\t\r\n"},
    };
    for (const auto& c : aCases) {
        // A file left from the case before would keep its old header and hide the new
        // configuration.
        QFile::remove(Path("ZOZI.csv"));
        TEvLogFile f;
        Configure(f, "ZOZI.csv", c.values, c.order, c.chSep);
        f.OpenToWrite(false);
        EXPECT_TRUE(f.Opened());
        EXPECT_EQ(f.EventCount(), 0);
        // The offset of the first event is the length of the header line with its line end,
        // counted in bytes.
        EXPECT_EQ(f.FirstEventOffset(), c.aHeader.size());
        f.Close();
        EXPECT_EQ(ReadBytes(Path("ZOZI.csv")), c.aHeader);
    }
}

TEST_F(EvLogFiles, EventLineWithEveryColumn)
{
    TEvLogFile f;
    Configure(f, "a.csv", AllValues, AllOrder);
    f.OpenToWrite(false);
    f.AddEvent(FullRecord());
    // The second record keeps its defaults in most columns: the missing date is an empty field,
    // bank and position are -1, and flags of -1 become eight hex digits. In the first record the
    // raw number 0x0807060504030201 is written lowest byte first, as 0102030405060708, and the
    // line break in the comment becomes a blank.
    TEvLogRec r;
    r.m_nEvPos = 18;
    r.m_nDirect = TPassageDirection::pdOut;
    r.m_nEvFlags = -1;
    r.m_sKeyDescription = "a;b";
    f.AddEvent(r);
    EXPECT_EQ(f.EventCount(), 2);
    f.Close();
    EXPECT_EQ(ReadBytes(Path("a.csv")),
              QByteArray("Position;Event;Date;Direct;Key number;Username;Raw;Subtype;Flags;Mode;Key Bank;Key "
                         "Position;Key Type;Key Flags;Key Access;Key Comment;\r\n"
                         "17;3;05.03.2024 09:05:07;1;00AB12;\"Doe; \"\"J\"\"\";0102030405060708;4;0x01;2;0;12;1;0x80;"
                         "0xFF;line break;\r\n"
                         "18;0;;0;;;0000000000000000;0;0xFFFFFFFF;0;-1;-1;0;0x00;0x00;\"a;b\";\r\n"));
}

// The lines are built as bytes; they must be the text lines converted, for any record and separator.
class TLineProbe : public TEvLogFile
{
public:
    using TEvLogFile::AppendLine;
    using TEvLogFile::AppendLines;
    using TEvLogFile::BuildLine;
    using TEvLogFile::ParseLine;
};

// The record GetEvent starts from.
TEvLogRec ReadDefaults()
{
    TEvLogRec r;
    // These differ from a new TEvLogRec, where flags, for instance, are 0. The -1 left in a field
    // tells that the file gave no value for it. The event type is not among them and stays 0.
    r.m_nEvPos = r.m_nSubTypeId = r.m_nEvFlags = r.m_nMode = -1;
    r.m_nKeyBankN = r.m_nKeyPos = r.m_nKeyType = r.m_nKeyFlags = r.m_nKeyAccess = -1;
    return r;
}

// Restores the program's own code pages at the end of a test that chose others.
struct TCodePagesRestorer
{
    // Runs also when a failed ASSERT leaves the test early, so the chosen page does not leak into
    // later tests of the same process.
    ~TCodePagesRestorer() { SetCodePages(0, 0); }
};

TEST_F(EvLogFiles, LinesBuiltAsBytesAreTheConvertedTextLines)
{
    // A fixed seed gives the same sequence in each run, so a failing combination can be
    // reproduced.
    std::mt19937 rnd(11);
    auto Pick = [&](std::initializer_list<int32_t> a) { return *(a.begin() + rnd() % a.size()); };
    // The texts mix what needs quoting, line breaks in several forms, characters the page lacks,
    // one outside the basic plane, and lengths around four and eight. The 300 quotes have to be
    // doubled, so that field grows to more than twice its length.
    const QString aTexts[] = {QString(),
                              u"Doe; \"J\""_qs,
                              u"\u00C9mile, 5.3"_qs,
                              u"\u0416\u4E2D?"_qs,
                              u"line\r\nbreak"_qs,
                              u"tab\tx:y-z"_qs,
                              u"0x1F"_qs,
                              u"\nab\rcd\r\r\n\n\"e\"\r"_qs,
                              u"Jos\u00E9 \U0001F600 Ram\u00EDrez"_qs,
                              QString(300, u'"') + u";,AF"_qs,
                              // ASCII of four to twelve characters, written eight or four at a time.
                              u"Anna"_qs,
                              u"Ben \"K\""_qs,
                              u"1234567\r"_qs,
                              u"[0029] 12345"_qs,
                              u"abcdefgh\u00E9"_qs,
                              u"abc;de,ghij"_qs};
    // Several of these also occur inside fields: the point, colon, blank and digit in dates, the
    // x, A and F in hex numbers, the minus sign in negative numbers. Such a field must then be
    // quoted exactly as the text path does it. The section sign is no ASCII character.
    const QChar aSeps[] = {u';', u',', u'\t', u'.', u':', u'-', u'0', u'x', u'?', u'\u00A7', u' ', u'A', u'F'};
    TLineProbe probe;
    for (int n = 0; n < 3000; ++n) {
        TEvLogParsOrder order;
        order.fill(TEvLogParam::EvLogParamUndef);
        // About a quarter of the places stay undefined, and a column may be drawn more than once,
        // so both gaps and repeated columns must be written the same way by both paths.
        for (int i = 0; i < 15; ++i)
            if (rnd() % 4 != 0)
                order[size_t(i)] = TEvLogParam(2 + rnd() % 15);
        probe.SetParsOrder(order);
        probe.SetEvLogSValues(TEvLogParams::FromBits(rnd() | 1));
        probe.SetCsvSep(aSeps[rnd() % std::size(aSeps)]);
        TEvLogRec r;
        // The two extremes check the longest numbers and the sign of the smallest int, which has
        // no positive counterpart.
        r.m_nEvPos = Pick({0, -1, 17, INT32_MAX, INT32_MIN});
        r.m_nTypeId = Pick({0, 3, 34, -5});
        // Now and then a date beyond the years of four digits.
        r.m_dtDate = rnd() % 3 == 0    ? 0
                     : rnd() % 20 == 0 ? Pick({-800000, 3000000, -1}) + 0.25
                                       : EncodeDateTime(1900 + rnd() % 200, 1 + rnd() % 12, 1 + rnd() % 28, rnd() % 24,
                                                        rnd() % 60, rnd() % 60, rnd() % 1000);
        r.m_nDirect = TPassageDirection(rnd() % 3);
        r.m_sKeyNum = aTexts[rnd() % std::size(aTexts)];
        r.m_sUserName = aTexts[rnd() % std::size(aTexts)];
        r.m_nRaw = uint64_t(rnd()) << 32 | rnd();
        r.m_nSubTypeId = Pick({0, -1, 255});
        r.m_nEvFlags = Pick({0, 1, 0x80, -1, 0x12345});
        r.m_nMode = Pick({0, 4, -1});
        r.m_nKeyBankN = Pick({-1, 0, 1});
        r.m_nKeyPos = Pick({-1, 0, 65535});
        r.m_nKeyType = Pick({0, 3});
        r.m_nKeyFlags = Pick({0, 0x80, -7});
        r.m_nKeyAccess = Pick({0, 255, INT32_MIN});
        r.m_sKeyDescription = aTexts[rnd() % std::size(aTexts)];
        QByteArray a;
        probe.AppendLine(r, TCodePageCodec::Ansi(), a);
        // BuildLine gives the text without a line end, and AppendLine adds CR LF itself, hence the
        // two bytes added here.
        ASSERT_EQ(a, StrToAnsi(probe.BuildLine(r)) + "\r\n") << "separator " << int(probe.CsvSep().unicode());
        // Lines of a batch share the text of their day: a later time of the same day, a day
        // beyond the years of four digits, and the first again.
        TEvLogRec rLater = r;
        // For a positive date this adds half of what is left of the day: 45000.25 has 0.75 left
        // and becomes 45000.625, still on day 45000.
        rLater.m_dtDate = r.m_dtDate + (r.m_dtDate > 0 ? 0.5 : -0.5) * (1 - (r.m_dtDate - std::trunc(r.m_dtDate)));
        TEvLogRec rFar = r;
        rFar.m_dtDate = 3000000.75;
        // The first record comes back after the far date, so text remembered for a day must be
        // replaced when the day changes, not just filled in once.
        const TEvLogRec aBatch[] = {r, rLater, rFar, r};
        QByteArray aExpected;
        for (const TEvLogRec& b : aBatch)
            aExpected += StrToAnsi(probe.BuildLine(b)) + "\r\n";
        a.clear();
        probe.AppendLines(aBatch, TCodePageCodec::Ansi(), a);
        ASSERT_EQ(a, aExpected);
        // A code page that writes digits and separators as other bytes than ASCII does.
        if (n % 10 == 0) {
            a.clear();
            probe.AppendLine(r, TCodePageCodec(500), a);
            // The line end is added after the conversion: it stays the bytes 0x0D 0x0A even in a
            // page that writes other characters differently.
            ASSERT_EQ(a, StrToCodePage(probe.BuildLine(r), 500) + "\r\n");
        }
    }
}

// Lines are read from their bytes, decoding only the text columns; every line must read as its text
// through the field reader does, in code pages that keep ASCII and in one that does not.
TEST_F(EvLogFiles, LinesReadAsBytesReadAsTheirText)
{
    TCodePagesRestorer restore;
    std::mt19937 rnd(7);
    // Many of these are near misses for a fast number or date reader: nine and ten digits, a lone
    // sign, blanks around a digit, 31 February, a date with a letter in the seconds, too many hex
    // digits. Whatever the text path makes of them, the byte path must make too.
    const QByteArray aFields[] = {"",
                                  "5",
                                  "-12",
                                  "123456789",
                                  "1234567890",
                                  "-",
                                  "+5",
                                  " 5",
                                  "5 ",
                                  "0x1F",
                                  "$10",
                                  "1",
                                  "0",
                                  "yes",
                                  "01.02.2023 04:05:06",
                                  "1.2.2023 4:5:6",
                                  "31.02.2023 00:00:00",
                                  "01.02.2023 04:05:0x",
                                  "01.02.2023  4:05:06",
                                  "0A0B",
                                  "0102030405060708",
                                  "010203040506070809",
                                  "zz",
                                  "\"q;u,o\"\"ted\"",
                                  "a\"b",
                                  "x\ry",
                                  "\xC9mile",
                                  "\xB9\xB2",
                                  "\xA7",
                                  "1\xA7",
                                  QByteArray("n\0l", 3)};
    // The separators are raw bytes here, not characters. 0xA7 also occurs inside two of the
    // fields, and the comma and the semicolon occur inside the quoted one.
    const char aSeps[] = {';', ',', '\t', ' ', '-', '0', '\xA7'};
    TLineProbe probe;
    for (const int nCodePage : {1252, 1251, 500}) {
        // The page is set for the process before the codec is taken, since TCodePageCodec::Ansi()
        // depends on the pages in force.
        SetCodePages(nCodePage, 0);
        const TCodePageCodec codec = TCodePageCodec::Ansi();
        for (int n = 0; n < 4000; ++n) {
            TEvLogParsOrder order;
            order.fill(TEvLogParam::EvLogParamUndef);
            for (int i = 0; i < 15; ++i)
                if (rnd() % 3 != 0)
                    order[size_t(i)] = TEvLogParam(2 + rnd() % 15);
            probe.SetParsOrder(order);
            probe.SetEvLogSValues(TEvLogParams::FromBits(rnd() | 1));
            const char chSep = aSeps[rnd() % std::size(aSeps)];
            // The byte is decoded with the page under test because the file object takes a
            // character. In page 500 the byte of ';' is a different character.
            probe.SetCsvSep(codec.Decode(&chSep, 1)[0]);
            QByteArray aLine;
            // Up to 17 fields are made, one more than there are columns, and none at all gives an
            // empty line. The last field has its separator in about half of the lines.
            for (int nFields = int(rnd() % 18); nFields > 0; --nFields) {
                aLine += aFields[rnd() % std::size(aFields)];
                if (nFields > 1 || rnd() % 2 == 0)
                    aLine += chSep;
            }
            const QString sText = codec.Decode(aLine.constData(), aLine.size());
            // Both records start from the same defaults, so a field that one path leaves alone and
            // the other sets shows as a difference.
            TEvLogRec fromText = ReadDefaults();
            probe.ParseLine(sText, fromText);
            // The text is parsed without a line end, while the byte reader gets the line with
            // none, CR LF or LF and has to leave the end out of the last field.
            for (const char* pEnd : {"", "\r\n", "\n"}) {
                const QByteArray aBytes = aLine + pEnd;
                TEvLogRec fromBytes = ReadDefaults();
                probe.ParseLine(aBytes.constData(), aBytes.size(), codec, fromBytes);
                SCOPED_TRACE(testing::Message() << "code page " << nCodePage << ", line \"" << aBytes.toStdString()
                                                << "\", separator " << int(uint8_t(chSep)));
                ExpectSameRecord(fromBytes, fromText);
                // The comparison does not stop the test by itself. Leaving here keeps one bad line
                // from being followed by thousands of repeated failures.
                ASSERT_FALSE(HasFailure());
            }
        }
    }
}

TEST_F(EvLogFiles, BatchAppendWritesWhatSingleAppendsWrite)
{
    std::vector<TEvLogRec> recs;
    for (int i = 0; i < 500; ++i) {
        TEvLogRec r = FullRecord();
        r.m_nEvPos = i;
        // The last record has no date, so the batch must report the date of record 498, minute 18,
        // while the last position comes from record 499.
        r.m_dtDate = i == 499 ? 0 : EncodeDateTime(2024, 3, 5, 9, i % 60, 7, 0);
        recs.push_back(r);
    }
    WriteOneByOne("one.csv", recs);
    TCurrEvLogFile batch;
    Configure(batch, "batch.csv", AllValues, AllOrder);
    batch.Open(false);
    batch.AddEvents(std::span<const TEvLogRec>(recs).first(200));
    // An empty batch between two others must add no byte and leave the last position and date
    // alone.
    batch.AddEvents(std::span<const TEvLogRec>());
    batch.AddEvents(std::span<const TEvLogRec>(recs).subspan(200));
    EXPECT_EQ(batch.EventCount(), 500);
    EXPECT_EQ(batch.LastEvPos(), 499);
    EXPECT_DOUBLE_EQ(batch.LastDate(), EncodeDateTime(2024, 3, 5, 9, 498 % 60, 7, 0));
    batch.Close();
    EXPECT_EQ(ReadBytes(Path("batch.csv")), ReadBytes(Path("one.csv")));
}

// Lines pushed one record at a time reach the file only with the write, as one append of them all;
// the last position and date follow them then, and lines dropped or left by a close are not written.
TEST_F(EvLogFiles, PushedLinesAreWrittenTogetherAsSingleAppendsWriteThem)
{
    std::vector<TEvLogRec> recs;
    for (int i = 0; i < 300; ++i) {
        TEvLogRec r = FullRecord();
        r.m_nEvPos = i;
        // The days change inside the sequence, at 100 and 200, and the last ten records have no
        // date, so the last date in the file's order is that of record 289.
        r.m_dtDate = i >= 290 ? 0 : EncodeDateTime(2024, 3, 5 + i / 100, 9, i % 60, 7, 0);
        r.m_sUserName = i % 3 ? QStringLiteral("Ann") : QStringLiteral("Doe; \"J\"");
        recs.push_back(r);
    }
    WriteOneByOne("one.csv", recs);
    TCurrEvLogFile pushed;
    Configure(pushed, "pushed.csv", AllValues, AllOrder);
    pushed.Open(false);
    // The header is on disk as soon as the file is open. Comparing with it later shows that
    // pushing wrote nothing more.
    const QByteArray aHeader = ReadBytes(Path("pushed.csv"));
    // Lines dropped before a write are not written.
    pushed.PushEvents(std::span<const TEvLogRec>(recs).first(5));
    pushed.DropPushedEvents();
    EXPECT_EQ(pushed.PushedEventCount(), 0);
    // One record per call must give the same bytes as larger spans, so the line building may not
    // depend on how the records are grouped.
    for (size_t i = 0; i < 120; ++i)
        pushed.PushEvents(std::span<const TEvLogRec>(&recs[i], 1));
    EXPECT_EQ(pushed.PushedEventCount(), 120);
    EXPECT_EQ(ReadBytes(Path("pushed.csv")), aHeader);
    EXPECT_EQ(pushed.EventCount(), 0);
    // Pushed lines are counted apart: until they are written, the file reports no event and no
    // last position.
    EXPECT_EQ(pushed.LastEvPos(), -1);
    pushed.WritePushedEvents();
    EXPECT_EQ(pushed.EventCount(), 120);
    EXPECT_EQ(pushed.LastEvPos(), 119);
    EXPECT_DOUBLE_EQ(pushed.LastDate(), recs[119].m_dtDate);
    // Pushed lines go before those of an append; lines without a date keep the last date there was.
    pushed.PushEvents(std::span<const TEvLogRec>(recs).subspan(120, 100));
    pushed.AddEvents(std::span<const TEvLogRec>(recs).subspan(220));
    EXPECT_EQ(pushed.EventCount(), 300);
    EXPECT_EQ(pushed.LastEvPos(), 299);
    EXPECT_DOUBLE_EQ(pushed.LastDate(), recs[289].m_dtDate);
    EXPECT_EQ(ReadBytes(Path("pushed.csv")), ReadBytes(Path("one.csv")));
    // A close drops what was pushed after the last write.
    pushed.PushEvents(std::span<const TEvLogRec>(recs).first(3));
    pushed.Close();
    pushed.Open(false);
    // With nothing left to write this call must change nothing. If the close had kept the three
    // lines, they would appear here and the count would be 303.
    pushed.WritePushedEvents();
    EXPECT_EQ(pushed.EventCount(), 300);
    EXPECT_EQ(ReadBytes(Path("pushed.csv")), ReadBytes(Path("one.csv")));
}

// An archive copy takes every byte of a source of many blocks, and a source line without its line end
// is ended, so that the next line appended starts on its own. A source on another file system (shared
// memory, where there is one) is copied in blocks instead of by the kernel, to the same bytes.
TEST_F(EvLogFiles, CopyTakesEveryByteOfALargeSource)
{
    QByteArray aSource("Position;Event;\r\n");
    for (int i = 0; i < 30000; ++i)
        aSource += QByteArray::number(i) + ";7;\r\n";
    // The last line has its closing separator but no line end, so it is still a complete event and
    // raises the count from 30000 to 30001.
    aSource += "30000;7;";
    // Guards the setup: a source this long cannot be copied in one or two pieces of 65536 bytes.
    ASSERT_GT(aSource.size(), 3 * 65536);
    QTemporaryDir shm(QStringLiteral("/dev/shm/evlog-XXXXXX"));
    QStringList aSources{Path("src.csv")};
    // The directory is not valid where shared memory is absent, and the test then runs with the
    // first source alone.
    if (shm.isValid())
        aSources.append(QDir(shm.path()).filePath("src.csv"));
    for (const QString& sSource : aSources) {
        SCOPED_TRACE(sSource.toStdString());
        WriteBytes(sSource, aSource);
        TEvLogFile src;
        src.SetFileName(sSource);
        src.OpenToRead();
        // The archive must be new for each source, or the second copy would be appended behind the
        // first.
        QFile::remove(Path("VN05032024.csv"));
        TArchiveEvLogFile arch;
        Configure(arch, "VN05032024.csv", Values({1, 2}), Order({2}));
        arch.OpenToWrite(false);
        arch.AddEvents(src);
        EXPECT_EQ(arch.EventCount(), 30001);
        TEvLogRec r;
        r.m_nEvPos = 30001;
        arch.AddEvent(r);
        arch.Close();
        // The archive's own header equals that of the source, so the result is the source from its
        // first byte. The header is not copied a second time, and the CR LF in front of 30001 is
        // the one the copy had to add.
        EXPECT_EQ(ReadBytes(Path("VN05032024.csv")), aSource + "\r\n30001;0;\r\n");
    }
}

// A reader that keeps at most ALimit bytes of what its index read; lines beyond are read from the file.
class TLimitedReader : public TEvLogFile
{
public:
    // Sets the limit in the constructor, before a file is opened, so it holds for the first
    // indexing as well.
    explicit TLimitedReader(int64_t nLimit) { m_nMaxIndexedBytes = nLimit; }
};

// Lines are read from the bytes the index read or through blocks read ahead; a file that grows or is
// cut meanwhile is read as it is now.
TEST_F(EvLogFiles, ReadingInOrderFollowsAFileThatChanges)
{
    // The whole file kept, its first part kept, nothing kept.
    for (const int64_t nLimit : {int64_t(32) << 20, int64_t(200000), int64_t(0)}) {
        SCOPED_TRACE(nLimit);
        const QString sName = QStringLiteral("r%1.csv").arg(nLimit);
        TEvLogFile w;
        Configure(w, sName, Values({1, 2, 6}), Order({2, 6}));
        w.OpenToWrite(true);
        // Every tenth record gets this name, which makes the file about 900,000 bytes long. A
        // limit of 200,000 therefore keeps just its first part, and reading crosses from kept
        // bytes to bytes read from disk.
        const QString sLong(3000, u'n');
        auto Add = [&](int i) {
            TEvLogRec r;
            r.m_nEvPos = i;
            r.m_nTypeId = i % 7;
            r.m_sUserName = i % 10 == 0 ? sLong : QStringLiteral("user %1").arg(i);
            w.AddEvent(r);
        };
        for (int i = 0; i < 3000; ++i)
            Add(i);
        TLimitedReader r(nLimit);
        r.SetFileName(Path(sName));
        r.OpenToRead();
        // The step depends on the index, so the lines read are 0, 1, 3, 4, 6, 7 and so on.
        // Skipping one now and then shows that a read does not rely on having just read the line
        // before.
        auto ExpectAll = [&](int nCount) {
            ASSERT_EQ(r.EventCount(), nCount);
            TEvLogRec rec;
            for (int i = 0; i < nCount; i += 1 + (i % 3)) {
                ASSERT_TRUE(r.GetEvent(i, rec)) << i;
                ASSERT_EQ(rec.m_nEvPos, i);
                ASSERT_EQ(rec.m_sUserName, i % 10 == 0 ? sLong : QStringLiteral("user %1").arg(i));
            }
            // The steps may jump over the last line: with 3000 lines, number 2999 is one of those
            // left out. It is therefore read on its own.
            ASSERT_TRUE(r.GetEvent(nCount - 1, rec));
            EXPECT_EQ(rec.m_nEvPos, nCount - 1);
        };
        ExpectAll(3000);
        // A line being written is not indexed; once finished it is read whole.
        WriteBytes(Path(sName), "3000;6;nnnn", QIODevice::Append);
        // The result tells that the file changed, not that an event was added: the count stays
        // 3000 while the unfinished line waits.
        EXPECT_TRUE(r.CheckAndUpate());
        ASSERT_EQ(r.EventCount(), 3000);
        // Four of the 3000 characters were written with the first part, so the finished name is
        // again exactly sLong, as ExpectAll wants it for number 3000.
        WriteBytes(Path(sName), QByteArray(sLong.size() - 4, 'n') + ";\r\n", QIODevice::Append);
        for (int i = 3001; i < 3100; ++i)
            Add(i);
        EXPECT_TRUE(r.CheckAndUpate());
        ExpectAll(3100);
        // Cut and written anew by another writer: the same offsets now hold other lines.
        w.Clear();
        for (int i = 0; i < 50; ++i)
            Add(i * 2 + 1);
        EXPECT_TRUE(r.CheckAndUpate());
        ASSERT_EQ(r.EventCount(), 50);
        TEvLogRec rec;
        ASSERT_TRUE(r.GetEvent(10, rec));
        EXPECT_EQ(rec.m_nEvPos, 21);
        ASSERT_TRUE(r.GetEvent(49, rec));
        EXPECT_EQ(rec.m_nEvPos, 99);
    }
}

// The index counts every line end of the bytes it is given, however they come in pieces, and keeps
// the end of every 64th line, from which a reader finds the others.
TEST(EvLogLineIndex, CountsEveryLineEndAndMarksEvery64th)
{
    std::mt19937 rnd(11);
    for (int nCase = 0; nCase < 300; ++nCase) {
        // From no line end at all to stretches of nothing but line ends.
        QByteArray a;
        const int nSize = int(rnd() % 6000);
        // The chance of a line end is one in this number: with 1 each byte is a line end, with 40
        // the lines are about 40 bytes long.
        const unsigned nOneIn = 1 + rnd() % 40;
        for (int i = 0; i < nSize; ++i)
            a += rnd() % nOneIn == 0 ? '\n' : char('a' + rnd() % 26);
        // The bytes follow a first line that ends at nBase.
        const int64_t nBase = rnd() % 1000;
        // The expected ends are found one byte at a time. An end is the offset just after the LF,
        // which is also where the next line begins.
        std::vector<int64_t> aEnds{nBase};
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i] == '\n')
                aEnds.push_back(nBase + i + 1);
        TEvLogLineIndex index;
        // The index needs the end of the first line before any bytes are added, as a log's index
        // begins behind the header.
        index.push_back(nBase);
        for (qsizetype i = 0; i < a.size();) {
            // About a third of the pieces have 0 to 7 bytes and the others up to 299. An empty
            // piece must leave the index unchanged; the loop goes on with the next draw.
            const qsizetype n = qMin<qsizetype>(a.size() - i, rnd() % 3 == 0 ? rnd() % 8 : rnd() % 300);
            // The last argument is the offset of the piece's first byte in the file, so the ends
            // found are file offsets and not places within the piece.
            index.AddLineEnds(a.constData() + i, n, nBase + i);
            i += n;
        }
        SCOPED_TRACE(nCase);
        ASSERT_EQ(index.size(), aEnds.size());
        EXPECT_EQ(index.back(), aEnds.back());
        for (size_t nLine = 0; nLine < aEnds.size(); nLine += TEvLogLineIndex::nMarkEvery)
            ASSERT_EQ(index.MarkBefore(nLine + rnd() % TEvLogLineIndex::nMarkEvery), aEnds[nLine]);
    }
}

// Events read in order, backwards or at random are their lines as the text reads, whether the file
// is kept whole or read again in blocks; lines cross blocks, and some are longer than one.
TEST_F(EvLogFiles, EventsReadInAnyOrderAreTheirLinesText)
{
    std::mt19937 rnd(5);
    const QByteArray aFields[] = {"",
                                  "7",
                                  "-12",
                                  "12345678",
                                  "123456789",
                                  "0x1F",
                                  "1",
                                  "05.03.2024 09:05:07",
                                  "0102030405060708",
                                  "user name",
                                  "\"q;u\"\"o\"",
                                  "a\"b",
                                  "x\ry",
                                  "\xC9mile"};
    QByteArray aFile = "Position;Event;Date;Direct;Key number;Username;Raw;Subtype;Flags;Mode;Key Bank;"
                       "Key Position;Key Type;Key Flags;Key Access;Key Comment;\r\n";
    std::vector<QByteArray> aLines;
    for (int i = 0; i < 6000; ++i) {
        QByteArray l;
        // Six of the 6000 lines, at 500, 1500 and so on, carry a field of 60,000 to nearly 140,000
        // bytes. About one in fifty of the others is empty, and an empty line counts as an event.
        if (i % 1000 == 500) {
            l = QByteArray::number(i) + ";" + QByteArray(60000 + int(rnd() % 80000), 'n') + ";";
        } else if (rnd() % 50 != 0) {
            l = QByteArray::number(i) + ";";
            for (int n = int(rnd() % 18); n > 0; --n)
                l += aFields[rnd() % std::size(aFields)] + ";";
        }
        // A CR LF may have another CR before it. That extra CR belongs to the line end and must
        // not show up in the last field.
        l += rnd() % 4 == 0 ? "\n" : rnd() % 30 == 0 ? "\r\r\n" : "\r\n";
        aLines.push_back(l);
        aFile += l;
    }
    WriteBytes(Path("any.csv"), aFile);
    std::vector<int> aOrder(aLines.size());
    for (size_t i = 0; i < aOrder.size(); ++i)
        aOrder[i] = int(i);
    std::vector<int> aBackwards(aOrder.rbegin(), aOrder.rend());
    std::vector<int> aRandom;
    // Random order repeats some events and jumps both ways, so bytes kept from the last read are
    // sometimes useful and sometimes not.
    for (int i = 0; i < 3000; ++i)
        aRandom.push_back(int(rnd() % aLines.size()));
    // The whole file kept, nothing kept, as a reader keeps it.
    for (const int64_t nLimit : {int64_t(32) << 20, int64_t(0), int64_t(-1)}) {
        SCOPED_TRACE(nLimit);
        TLimitedReader limited(nLimit);
        TEvLogFile plain;
        // The value -1 is no limit but chooses the plain class, whose own limit stays as it is.
        TEvLogFile& r = nLimit < 0 ? plain : limited;
        r.SetFileName(Path("any.csv"));
        r.OpenToRead();
        ASSERT_EQ(r.EventCount(), int32_t(aLines.size()));
        // The probe opens no file. It takes the layout the reader found in the header, so both
        // parse with the same columns.
        TLineProbe probe;
        probe.SetCsvSep(r.CsvSep());
        probe.SetEvLogSValues(r.EvLogSValues());
        probe.SetParsOrder(r.ParsOrder());
        // Reading in order comes again at the end, after the random reads, to show that nothing
        // they left behind disturbs it.
        for (const std::vector<int>* pOrder : {&aOrder, &aBackwards, &aRandom, &aOrder}) {
            for (const int i : *pOrder) {
                TEvLogRec rec;
                ASSERT_TRUE(r.GetEvent(i, rec)) << i;
                // The line ends are taken off here, since the text path expects a line without
                // them.
                QByteArray l = aLines[size_t(i)];
                while (l.endsWith('\r') || l.endsWith('\n'))
                    l.chop(1);
                TEvLogRec expected = ReadDefaults();
                probe.ParseLine(AnsiToStr(l), expected);
                SCOPED_TRACE(testing::Message() << "event " << i << ": " << l.left(200).toStdString());
                ExpectSameRecord(rec, expected);
                // Stops at the first event that differs, as the later ones would repeat the
                // failure thousands of times.
                ASSERT_FALSE(HasFailure());
            }
        }
    }
}

// Dates of one day follow each other in a log; each line's date is still its own, and one that is
// no date leaves the default, also right after a good one of the same day.
TEST_F(EvLogFiles, DatesOfOneDayInARow)
{
    // Valid and invalid dates alternate, so a remembered day is followed by a bad time on the same
    // day, an impossible day, a change of month alone, and a date without leading zeros. A wrong
    // reuse of the day before would show in the next row.
    struct
    {
        const char* pText;
        TDateTime dt;
    } aDates[] = {
        {"05.03.2024 09:05:07", EncodeDateTime(2024, 3, 5, 9, 5, 7, 0)},
        {"05.03.2024 23:59:59", EncodeDateTime(2024, 3, 5, 23, 59, 59, 0)},
        {"05.03.2024 24:00:00", 0},
        {"05.03.2024 00:00:00", EncodeDateTime(2024, 3, 5, 0, 0, 0, 0)},
        {"30.02.2024 00:00:00", 0},
        {"29.02.2024 12:00:00", EncodeDateTime(2024, 2, 29, 12, 0, 0, 0)},
        {"05.03.2024 10:00:00", EncodeDateTime(2024, 3, 5, 10, 0, 0, 0)},
        {"06.03.2024 10:00:00", EncodeDateTime(2024, 3, 6, 10, 0, 0, 0)},
        {"06.04.2024 10:00:00", EncodeDateTime(2024, 4, 6, 10, 0, 0, 0)},
        {"01.01.1899 06:00:00", EncodeDateTime(1899, 1, 1, 6, 0, 0, 0)},
        {"01.01.1899 18:00:00", EncodeDateTime(1899, 1, 1, 18, 0, 0, 0)},
        {"5.3.2024 10:00:00", EncodeDateTime(2024, 3, 5, 10, 0, 0, 0)},
    };
    QByteArray aFile = "Position;Date;\r\n";
    for (size_t i = 0; i < std::size(aDates); ++i)
        aFile += QByteArray::number(qsizetype(i)) + ";" + aDates[i].pText + ";\r\n";
    WriteBytes(Path("dates.csv"), aFile);
    TEvLogFile r;
    r.SetFileName(Path("dates.csv"));
    r.OpenToRead();
    ASSERT_EQ(r.EventCount(), int32_t(std::size(aDates)));
    // The second pass begins with the first row after the last one was read, so the first row is
    // also checked with another date before it.
    for (int nPass = 0; nPass < 2; ++nPass) {
        for (size_t i = 0; i < std::size(aDates); ++i) {
            TEvLogRec rec;
            ASSERT_TRUE(r.GetEvent(int32_t(i), rec));
            EXPECT_EQ(rec.m_nEvPos, int32_t(i));
            // The date is compared exactly, with no tolerance, so a remembered day plus a time
            // must give the very same number as encoding the whole date.
            EXPECT_EQ(rec.m_dtDate, aDates[i].dt) << aDates[i].pText;
        }
    }
}

TEST_F(EvLogFiles, RecordsRoundTrip)
{
    std::vector<TEvLogRec> recs;
    recs.push_back(FullRecord());
    // The comment of FullRecord has a line break, which writing turns into a blank, so it could
    // not come back as it was. This one tests quotes and a comma instead.
    recs[0].m_sKeyDescription = "comment, \"q\"";
    TEvLogRec r;
    r.m_nEvPos = 0;
    r.m_nEvFlags = -1;
    // Negative flags and access values must come back negative, not as large positive numbers.
    r.m_nKeyAccess = -7;
    r.m_sUserName = u"\u00C9mile \"x\""_qs;
    r.m_sKeyDescription = "a;b";
    r.m_dtDate = EncodeDateTime(1999, 12, 31, 23, 59, 59, 0);
    recs.push_back(r);
    {
        // The inner scope destroys the writer before the reader opens the file.
        TEvLogFile w;
        Configure(w, "rt.csv", AllValues, AllOrder);
        w.OpenToWrite(false);
        for (const auto& x : recs)
            w.AddEvent(x);
    }
    TEvLogFile f;
    // The reader is given no layout. Columns, order and separator have to come from the header
    // alone.
    f.SetFileName(Path("rt.csv"));
    f.OpenToRead();
    ASSERT_EQ(f.EventCount(), 2);
    for (int i = 0; i < 2; ++i) {
        TEvLogRec got;
        ASSERT_TRUE(f.GetEvent(i, got));
        ExpectSameRecord(got, recs[i]);
    }
}

TEST_F(EvLogFiles, LineBreaksInTextsBecomeBlanksSoEveryEventIsOneLine)
{
    // A CR LF pair becomes one blank, and so does a single CR or LF. Two pairs in a row therefore
    // give two blanks, not one and not four.
    struct
    {
        QString sIn, sOut;
    } aCases[] = {
        {"a\r\nb", "a b"},
        {"a\nb", "a b"},
        {"a\rb", "a b"},
        {"a\r\n\r\nb;\"c\"", "a  b;\"c\""},
    };
    {
        TEvLogFile w;
        Configure(w, "n.csv", AllValues, AllOrder);
        w.OpenToWrite(false);
        for (const auto& c : aCases) {
            TEvLogRec r;
            r.m_sKeyNum = c.sIn;
            r.m_sUserName = c.sIn;
            r.m_sKeyDescription = c.sIn;
            w.AddEvent(r);
        }
    }
    TEvLogFile f;
    f.SetFileName(Path("n.csv"));
    f.OpenToRead();
    // Four events for four records shows that no text was split over two lines.
    ASSERT_EQ(f.EventCount(), 4);
    for (int i = 0; i < 4; ++i) {
        TEvLogRec r;
        ASSERT_TRUE(f.GetEvent(i, r));
        EXPECT_EQ(r.m_sKeyNum, aCases[i].sOut);
        EXPECT_EQ(r.m_sUserName, aCases[i].sOut);
        EXPECT_EQ(r.m_sKeyDescription, aCases[i].sOut);
    }
}

TEST_F(EvLogFiles, ReadingFieldsAndDefaults)
{
    // Columns: Position, Direct, Date, Flags, Raw, Mode.
    WriteBytes(Path("r.csv"), "Position;Direct;Date;Flags;Raw;Mode;\r\n"
                              "5;1;01.02.2023 04:05:06;0x1F;0A0B;3;\r\n"
                              "6;0;;$10;zz;x;\r\n"
                              "7;yes;31.02.2023 00:00:00;;;\r\n"
                              "x;;\r\n"
                              "\r\n"
                              "9\r\n");
    TEvLogFile f;
    f.SetFileName(Path("r.csv"));
    f.OpenToRead();
    ASSERT_EQ(f.EventCount(), 6);
    // The order comes from the titles, left to right, without Position: Direct is 4, Date 3, Flags
    // 9, Raw 7 and Mode 10.
    EXPECT_EQ(f.ParsOrder(), Order({4, 3, 9, 7, 10}));
    EXPECT_EQ(f.EvLogSValues(), Values({1, 4, 3, 9, 7, 10}));
    // Raw text is read lowest byte first, so 0A0B gives 0x0B0A, and $10 is hex for 16 like 0x10. A
    // Direct of "yes" reads as out, while an empty one stays undefined. Text that is no number
    // leaves -1 in Mode, and bad hex leaves 0 in Raw.
    struct
    {
        int32_t nPos;
        TPassageDirection dir;
        TDateTime dt;
        int32_t nFlags;
        uint64_t nRaw;
        int32_t nMode;
    } aExpected[] = {
        {5, TPassageDirection::pdIn, EncodeDateTime(2023, 2, 1, 4, 5, 6, 0), 0x1F, 0x0B0A, 3},
        {6, TPassageDirection::pdOut, 0, 16, 0, -1},
        {7, TPassageDirection::pdOut, 0, -1, 0, -1}, // 31 February is no date
        {-1, TPassageDirection::pdUndef, 0, -1, 0, -1},
        {-1, TPassageDirection::pdUndef, 0, -1, 0, -1}, // an empty line: defaults, still true
        {9, TPassageDirection::pdUndef, 0, -1, 0, -1},  // fewer fields than columns
    };
    for (int i = 0; i < 6; ++i) {
        TEvLogRec r;
        ASSERT_TRUE(f.GetEvent(i, r)) << i;
        EXPECT_EQ(r.m_nEvPos, aExpected[i].nPos) << i;
        EXPECT_EQ(r.m_nDirect, aExpected[i].dir) << i;
        EXPECT_DOUBLE_EQ(r.m_dtDate, aExpected[i].dt) << i;
        EXPECT_EQ(r.m_nEvFlags, aExpected[i].nFlags) << i;
        EXPECT_EQ(r.m_nRaw, aExpected[i].nRaw) << i;
        EXPECT_EQ(r.m_nMode, aExpected[i].nMode) << i;
        EXPECT_EQ(r.m_nKeyBankN, -1);
        // The file has no such column, so the type keeps its default of 0, unlike the key bank
        // with its -1.
        EXPECT_EQ(r.m_nTypeId, 0);
    }
    TEvLogRec r;
    // An index outside 0 to 5 is answered with false and does not raise. The empty line at index 4
    // gave true, so false means that there is no such event.
    EXPECT_FALSE(f.GetEvent(6, r));
    EXPECT_FALSE(f.GetEvent(-1, r));
}

TEST_F(EvLogFiles, FileKeepsItsOwnHeaderLayout)
{
    WriteBytes(Path("ZOZI.csv"), "Position,Username,Event,\r\n1,Ann,2,\r\n");
    TEvLogFile f;
    // Separator, columns and order all differ from those in the file, so each of the three must be
    // seen to give way to the header.
    Configure(f, "ZOZI.csv", AllValues, AllOrder, u';');
    f.OpenToWrite(true);
    EXPECT_EQ(f.CsvSep(), u',');
    EXPECT_EQ(f.EvLogSValues(), Values({1, 6, 2}));
    EXPECT_EQ(f.ParsOrder(), Order({6, 2}));
    EXPECT_EQ(f.EventCount(), 1);
    TEvLogRec r = FullRecord();
    // The new line has the file's three columns and its comma. The name is still quoted, because
    // it contains quotes that have to be doubled.
    f.AddEvent(r);
    EXPECT_EQ(f.EventCount(), 2);
    f.Close();
    EXPECT_EQ(ReadBytes(Path("ZOZI.csv")),
              QByteArray("Position,Username,Event,\r\n1,Ann,2,\r\n17,\"Doe; \"\"J\"\"\",3,\r\n"));
}

TEST_F(EvLogFiles, ForeignTitlesLeaveEmptyPlaces)
{
    WriteBytes(Path("f.csv"), "Position;Ereignis;Date;Datum;\r\n4;x;01.01.2020 00:00:00;y;\r\n");
    TEvLogFile f;
    f.SetFileName(Path("f.csv"));
    f.OpenToRead();
    // An unknown title keeps its place in the order as 0. Without that place the fields behind it
    // would shift, and Date would be read from the column before it.
    EXPECT_EQ(f.ParsOrder(), Order({0, 3, 0}));
    EXPECT_EQ(f.EvLogSValues(), Values({1, 3}));
}

TEST_F(EvLogFiles, LineCutShortIsSkippedAndNothingBeforeItIsLost)
{
    const QByteArray aGood = "Position;Event;\r\n1;2;\r\n";
    // The last line has neither a line end nor a separator after its second field, so its 3 may be
    // just the start of a longer number.
    WriteBytes(Path("c.csv"), aGood + "2;3");
    {
        TEvLogFile r;
        r.SetFileName(Path("c.csv"));
        r.OpenToRead();
        EXPECT_EQ(r.EventCount(), 1);
        // The last known line end lies behind the good lines, which is where the next event has to
        // start.
        EXPECT_EQ(r.LinePositions().back(), aGood.size());
    }
    TCurrEvLogFile w;
    Configure(w, "c.csv", AllValues, AllOrder);
    w.Open(false);
    EXPECT_EQ(w.EventCount(), 1);
    EXPECT_EQ(w.LastEvPos(), 1);
    TEvLogRec rec;
    rec.m_nEvPos = 2;
    rec.m_nTypeId = 5;
    w.AddEvent(rec);
    w.Close();
    // The cut line is replaced, not continued. Appending behind it would have given one line such
    // as "2;32;5;".
    EXPECT_EQ(ReadBytes(Path("c.csv")), aGood + "2;5;\r\n");
}

// Copies that other tools made of a log: LF line ends, or a last line whose line end is missing.
TEST_F(EvLogFiles, LogsWithOtherLineEndsKeepEveryEvent)
{
    const QByteArray aDate = "05.03.2024 09:05:07";
    // The unended lines here do end with a separator after their last column, so they count as
    // events, unlike the "2;3" of the test before.
    struct
    {
        const char* pWhat;
        QByteArray aFile;
    } aCases[] = {
        {"LF line ends", "Position;Event;Date;\n1;2;;\n2;3;;\n3;4;" + aDate + ";\n"},
        {"LF, last line unended", "Position;Event;Date;\n1;2;;\n2;3;;\n3;4;" + aDate + ";"},
        {"CR LF, last line unended", "Position;Event;Date;\r\n1;2;;\r\n2;3;;\r\n3;4;" + aDate + ";"},
        {"mixed", "Position;Event;Date;\r\n1;2;;\n2;3;;\r\n3;4;" + aDate + ";\n"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pWhat);
        QFile::remove(Path("ZOZI.csv"));
        WriteBytes(Path("ZOZI.csv"), c.aFile);
        {
            TEvLogFile r;
            r.SetFileName(Path("ZOZI.csv"));
            r.OpenToRead();
            ASSERT_EQ(r.EventCount(), 3);
            TEvLogRec rec;
            ASSERT_TRUE(r.GetEvent(2, rec));
            EXPECT_EQ(rec.m_nEvPos, 3);
            EXPECT_EQ(rec.m_nTypeId, 4);
        }
        TCurrEvLogFile w;
        Configure(w, "ZOZI.csv", AllValues, AllOrder);
        w.Open(false);
        EXPECT_EQ(w.EventCount(), 3);
        EXPECT_EQ(w.LastEvPos(), 3);
        EXPECT_DOUBLE_EQ(w.LastDate(), EncodeDateTime(2024, 3, 5, 9, 5, 7, 0));
        EXPECT_EQ(w.EvLogSValues(), Values({1, 2, 3})); // the file's own layout, not the configuration
        TEvLogRec rec;
        rec.m_nEvPos = 4;
        rec.m_nTypeId = 5;
        // Behind an unended line the writer must first put a line end, or this event would run
        // into the third one and the count below would stay 3.
        w.AddEvent(rec);
        w.Close();

        TEvLogFile r;
        r.SetFileName(Path("ZOZI.csv"));
        r.OpenToRead();
        ASSERT_EQ(r.EventCount(), 4);
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(r.GetEvent(i, rec));
            EXPECT_EQ(rec.m_nEvPos, i + 1);
            // The four types are 2 to 5 in step with the positions, so one check covers the three
            // old lines and the new one.
            EXPECT_EQ(rec.m_nTypeId, i + 2);
        }
        // The old bytes stay as they were: LF line ends are not turned into CR LF, and the
        // additions come after them.
        EXPECT_TRUE(ReadBytes(Path("ZOZI.csv")).startsWith(c.aFile));
    }
}

TEST_F(EvLogFiles, FileThatIsNoLogIsMovedAsideWhole)
{
    // The first array gives its length of 16 because it has zero bytes inside. The last one has
    // the separators of a log line, so separators alone do not make a header.
    const QByteArray aForeign[] = {
        QByteArray("\x00\x01\x02"
                   "binary\x00\r\nmore",
                   16),
        QByteArray(3000, 'z'),            // no line end where a header would end
        QByteArray("1;2;3;4;5;6;7;8;9;"), // too short to hold a line end
    };
    for (const QByteArray& a : aForeign) {
        // Empties the directory so that the name with .foreign is free in each round. It has to be
        // made again afterwards, as the fixture creates it just once.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        WriteBytes(Path("ZOZI.csv"), a);
        TCurrEvLogFile w;
        Configure(w, "ZOZI.csv", Values({1, 2}), Order({2}));
        w.Open(false);
        EXPECT_EQ(w.EventCount(), 0);
        w.Close();
        EXPECT_EQ(ReadBytes(Path("ZOZI.csv")), "Position;Event;\r\n");
        // The foreign file is moved, not copied in part: its bytes must be the same to the last
        // one.
        EXPECT_EQ(ReadBytes(Path("ZOZI.csv.foreign")), a);
    }
    // A second one does not replace the first.
    WriteBytes(Path("ZOZI.csv"), "junk");
    TEvLogFile w;
    w.SetFileName(Path("ZOZI.csv"));
    w.OpenToWrite(false);
    // The names .foreign and .foreign.2 now stand side by side, so the file saved in the last
    // round is still there.
    EXPECT_EQ(ReadBytes(Path("ZOZI.csv.foreign.2")), "junk");
}

TEST_F(EvLogFiles, FollowsAGrowingFile)
{
    TEvLogFile w;
    Configure(w, "g.csv", Values({1, 2}), Order({2}));
    w.OpenToWrite(true);
    TEvLogFile r;
    r.SetFileName(Path("g.csv"));
    r.OpenToRead();
    EXPECT_EQ(r.EventCount(), 0);
    // Nothing was written since the file was opened, so there is no change to report.
    EXPECT_FALSE(r.CheckAndUpate());

    TEvLogRec rec;
    for (int i = 0; i < 3; ++i) {
        rec.m_nEvPos = i;
        w.AddEvent(rec);
    }
    EXPECT_TRUE(r.CheckAndUpate());
    EXPECT_EQ(r.EventCount(), 3);
    // A second call without new lines gives false, which shows that the first one took in the new
    // size.
    EXPECT_FALSE(r.CheckAndUpate());
    TEvLogRec got;
    ASSERT_TRUE(r.GetEvent(2, got));
    EXPECT_EQ(got.m_nEvPos, 2);

    // An unfinished line waits until it is finished.
    WriteBytes(Path("g.csv"), "7;1", QIODevice::Append);
    // True because the file has grown, although the unfinished line adds no event.
    EXPECT_TRUE(r.CheckAndUpate());
    EXPECT_EQ(r.EventCount(), 3);
    WriteBytes(Path("g.csv"), "2;\r\n", QIODevice::Append);
    EXPECT_TRUE(r.CheckAndUpate());
    EXPECT_EQ(r.EventCount(), 4);
    ASSERT_TRUE(r.GetEvent(3, got));
    EXPECT_EQ(got.m_nEvPos, 7);
    // The two writes "7;1" and "2;" make the type 12. Had the line been taken in at the first
    // check, the type would be 1.
    EXPECT_EQ(got.m_nTypeId, 12);

    // Cleared by its writer: indexed again from the start.
    w.Clear();
    EXPECT_TRUE(r.CheckAndUpate());
    EXPECT_EQ(r.EventCount(), 0);
    // The one position left is the end of the header.
    EXPECT_EQ(r.LinePositions().size(), 1u);
}

// An archive taken by moving the file: the file keeps every byte under its new name, a name in use
// is never taken, and a reader of the old name goes on with the new file under it.
TEST_F(EvLogFiles, MovedFileKeepsItsLinesAndItsReaderFollowsTheName)
{
    TCurrEvLogFile w;
    Configure(w, "ZOZI.csv", Values({1, 2}), Order({2}));
    w.Open(false);
    TEvLogRec rec;
    for (int i = 0; i < 2; ++i) {
        rec.m_nEvPos = i;
        w.AddEvent(rec);
    }
    TEvLogFile r;
    r.SetFileName(Path("ZOZI.csv"));
    r.OpenToRead();
    EXPECT_EQ(r.EventCount(), 2);
    // Taken while the writer is still open and compared after the move, so it covers the header
    // and both lines.
    const QByteArray aBefore = ReadBytes(Path("ZOZI.csv"));

    WriteBytes(Path("taken.csv"), "Position;\r\n");
    // The refusal leaves both sides as they were: the writer stays open under its old name and the
    // other file keeps its bytes.
    EXPECT_FALSE(w.MoveTo(Path("taken.csv")));
    EXPECT_TRUE(w.Opened());
    EXPECT_EQ(ReadBytes(Path("taken.csv")), QByteArray("Position;\r\n"));

    ASSERT_TRUE(w.MoveTo(Path("VN01012024.csv")));
    // A successful move also closes the writer, so it has to be opened again before the next
    // event.
    EXPECT_FALSE(w.Opened());
    EXPECT_EQ(ReadBytes(Path("VN01012024.csv")), aBefore);
    // Until a new file stands under the name, the reader keeps the one it has.
    EXPECT_FALSE(r.CheckAndUpate());
    EXPECT_EQ(r.EventCount(), 2);

    // Opening makes a new file under the old name, with its own header. Count and last position
    // start again and are not carried over from the moved file.
    w.Open(false);
    EXPECT_EQ(w.EventCount(), 0);
    EXPECT_EQ(w.LastEvPos(), -1);
    rec.m_nEvPos = 7;
    w.AddEvent(rec);
    // The reader still had the moved file with two events. Now it must find that the name stands
    // for another file and index that one from its start.
    EXPECT_TRUE(r.CheckAndUpate());
    ASSERT_EQ(r.EventCount(), 1);
    TEvLogRec got;
    ASSERT_TRUE(r.GetEvent(0, got));
    EXPECT_EQ(got.m_nEvPos, 7);
    EXPECT_FALSE(r.CheckAndUpate());
}

TEST_F(EvLogFiles, CopiesEventsIntoArchiveAndBackup)
{
    TCurrEvLogFile cur;
    Configure(cur, "ZOZI.csv", Values({1, 2}), Order({2}));
    cur.Open(false);
    TEvLogRec rec;
    for (int i = 0; i < 3; ++i) {
        rec.m_nEvPos = i;
        rec.m_nTypeId = 10 + i;
        cur.AddEvent(rec);
    }
    // The backup already exists with one event, while the archive is new. The same copy has to
    // work for both.
    WriteBytes(Path("ZOZI.csv.old"), "Position;Event;\r\n9;9;\r\n");
    for (const char* pName : {"VN05032024.csv", "ZOZI.csv.old"}) {
        TArchiveEvLogFile arch;
        Configure(arch, pName, cur.EvLogSValues(), cur.ParsOrder(), cur.CsvSep());
        arch.OpenToWrite(false);
        // This is 0 for the archive and 1 for the backup, so the check below counts just the
        // copied events.
        int nBefore = arch.EventCount();
        // The source is still open for writing during the copy. Its header is left out, as the two
        // results below show.
        arch.AddEvents(cur);
        EXPECT_EQ(arch.EventCount(), nBefore + 3);
    }
    EXPECT_EQ(ReadBytes(Path("VN05032024.csv")), QByteArray("Position;Event;\r\n0;10;\r\n1;11;\r\n2;12;\r\n"));
    EXPECT_EQ(ReadBytes(Path("ZOZI.csv.old")), QByteArray("Position;Event;\r\n9;9;\r\n0;10;\r\n1;11;\r\n2;12;\r\n"));
    // Clearing drops the events but keeps the header, and the last position goes back to -1.
    cur.Clear();
    EXPECT_EQ(cur.EventCount(), 0);
    EXPECT_EQ(cur.LastEvPos(), -1);
    EXPECT_EQ(ReadBytes(Path("ZOZI.csv")), QByteArray("Position;Event;\r\n"));
}

TEST_F(EvLogFiles, LastEventPositionAndDate)
{
    const TDateTime dt1 = EncodeDateTime(2024, 1, 31, 23, 0, 0, 0);
    // In the last case the final line has 2 + 1017 + 3 = 1022 bytes, so the last 1023 bytes of the
    // file start with the LF that ends the line before it. One more byte and that LF would be out
    // of reach. The second case ends in an empty line, which is passed over in favour of the one
    // before.
    struct
    {
        QByteArray aFile;
        int32_t nPos;
        TDateTime dt;
    } aCases[] = {
        {"Position;Event;Date;\r\n", -1, 0},
        {"Position;Event;Date;\r\n3;1;31.01.2024 23:00:00;\r\n\r\n", 3, dt1},
        {"Position;Event;\r\n3;1;\r\n4;1;\r\n", 4, 0},
        {"Position;Date;\r\n8;;\r\n", 8, 0},
        {"Position;Event;Date;\r\n5;1;" + QByteArray(1100, 'x') + ";\r\n", -1, 0}, // does not fit in 1023 bytes
        // The last line starts exactly where the 1023 bytes begin.
        {"Position;Event;\r\n5;" + QByteArray(1100, 'x') + "\r\n6;" + QByteArray(1017, 'y') + ";\r\n", 6, 0},
    };
    for (const auto& c : aCases) {
        QFile::remove(Path("ZOZI.csv"));
        WriteBytes(Path("ZOZI.csv"), c.aFile);
        TCurrEvLogFile f;
        f.SetFileName(Path("ZOZI.csv"));
        f.Open(false);
        EXPECT_EQ(f.LastEvPos(), c.nPos) << c.aFile.left(60).toStdString();
        EXPECT_DOUBLE_EQ(f.LastDate(), c.dt) << c.aFile.left(60).toStdString();
    }
}

TEST_F(EvLogFiles, CurrentFileRemembersLastPositionAndDate)
{
    TCurrEvLogFile f;
    Configure(f, "ZOZI.csv", TEvLogParams::FromBits(DefaultEvLogSValues), AllOrder);
    f.Open(false);
    EXPECT_EQ(f.LastEvPos(), -1);
    EXPECT_EQ(f.LastDate(), 0);
    TEvLogRec r;
    r.m_nEvPos = 4;
    r.m_dtDate = EncodeDateTime(2024, 3, 5, 1, 2, 3, 0);
    f.AddEvent(r);
    // An event without a date moves the last position on to 5 but leaves the last date at that of
    // event 4.
    r.m_nEvPos = 5;
    r.m_dtDate = 0;
    f.AddEvent(r);
    EXPECT_EQ(f.LastEvPos(), 5);
    EXPECT_DOUBLE_EQ(f.LastDate(), EncodeDateTime(2024, 3, 5, 1, 2, 3, 0));
    f.Close();
    // A new object has nothing in memory and takes both values from the last line on disk. That is
    // why its date is 0 here, while the object that wrote the lines still knew the earlier one.
    TCurrEvLogFile g;
    g.SetFileName(Path("ZOZI.csv"));
    g.Open(false);
    EXPECT_EQ(g.EventCount(), 2);
    EXPECT_EQ(g.LastEvPos(), 5);
    EXPECT_EQ(g.LastDate(), 0); // the last line has no date
}

TEST_F(EvLogFiles, OperatingSystemErrorsRaise)
{
    TEvLogFile f;
    f.SetFileName(Path("no/dir/ZOZI.csv"));
    // Creating the log does not create missing directories, and after the failure the object must
    // not count as open.
    EXPECT_THROW(f.OpenToWrite(false), EOSError);
    EXPECT_FALSE(f.Opened());
    f.SetFileName(Path("absent.csv"));
    // The exception is caught by hand because the test also needs the error code it carries.
    try {
        f.OpenToRead();
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), ENOENT);
    }
    // The file is not open after the failed calls, so adding an event raises instead of losing the
    // event silently.
    EXPECT_THROW(f.AddEvent(TEvLogRec()), EOSError);
}

// Lines or a copy the disk cuts short leave the file as it was: no line cut short is glued to the
// next one, and the events written again are there once.
TEST_F(EvLogFiles, AWriteCutShortLeavesTheFileAsItWas)
{
    std::vector<TEvLogRec> recs;
    for (int i = 0; i < 40; ++i) {
        TEvLogRec r = FullRecord();
        r.m_nEvPos = i;
        recs.push_back(r);
    }
    // The reference holds all forty events, written with no limit. Each variant must reach the
    // same bytes after its failed first try.
    WriteOneByOne("one.csv", recs);
    const QByteArray aWhole = ReadBytes(Path("one.csv"));
    const std::span<const TEvLogRec> aFirst = std::span<const TEvLogRec>(recs).first(10);
    const std::span<const TEvLogRec> aRest = std::span<const TEvLogRec>(recs).subspan(10);
    // The source holds events 10 to 39, the same ones that the other variant adds from memory, so
    // both can be compared with one reference.
    TCurrEvLogFile source;
    Configure(source, "source.csv", AllValues, AllOrder);
    source.Open(false);
    source.AddEvents(aRest);
    for (const bool fCopy : {false, true}) {
        SCOPED_TRACE(fCopy ? "archive copy" : "lines");
        const QString sName = fCopy ? QStringLiteral("copy.csv") : QStringLiteral("lines.csv");
        TCurrEvLogFile f;
        Configure(f, sName, AllValues, AllOrder);
        f.Open(false);
        f.AddEvents(aFirst);
        const QByteArray aBefore = ReadBytes(Path(sName));
        // Both tries call the same code, so the second is what a caller would do after the
        // exception.
        const auto AddRest = [&] {
            if (fCopy)
                f.AddEvents(source);
            else
                f.AddEvents(aRest);
        };
        {
            // The thirty lines need about 3,000 bytes and the limit leaves room for 100, so part
            // of the data lands before the write fails. The limit ends with this block, and the
            // second try meets none.
            TEvLogFileSizeLimit limit(aBefore.size() + 100);
            EXPECT_THROW(AddRest(), EOSError);
        }
        // The bytes that did land must be cut off again, and the event count must match the file.
        EXPECT_EQ(ReadBytes(Path(sName)).toStdString(), aBefore.toStdString());
        EXPECT_EQ(f.EventCount(), 10);
        AddRest();
        EXPECT_EQ(ReadBytes(Path(sName)).toStdString(), aWhole.toStdString());
        EXPECT_EQ(f.EventCount(), 40);
    }
}

TEST_F(EvLogFiles, TwoProcessesAppendingLoseNoLine)
{
    constexpr int nLines = 400;
    const TEvLogParams values = Values({1, 2, 5, 6});
    const TEvLogParsOrder order = Order({2, 5, 6});
    // Each process runs this with a file object of its own, opened after the fork, so the two
    // share the file but no state in memory.
    auto Append = [&](int nBase) {
        TCurrEvLogFile f;
        Configure(f, "ZOZI.csv", values, order);
        f.Open(true);
        TEvLogRec r;
        // A long name makes a torn or mixed line easy to see, as its length would no longer be 300
        // when read back.
        r.m_sUserName = QString(300, u'x');
        for (int i = 0; i < nLines; ++i) {
            r.m_nEvPos = nBase + i;
            f.AddEvent(r);
        }
    };
    // The ranges 0 to 399 and 10000 to 10399 do not overlap, so each line can be told to its
    // process.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            Append(10000);
        } catch (...) {
            // An exception must not get back into the test framework in the child, where the
            // remaining tests would run a second time. The exit code carries the failure to the
            // parent instead.
            _exit(1);
        }
        // Unlike exit or a return, _exit runs no destructors and no exit handlers. The child's
        // copy of the fixture therefore does not delete the directory the parent is still using.
        _exit(0);
    }
    Append(0);
    int nStatus = 0;
    // The file is read after the child has ended, so its lines are complete by then.
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    ASSERT_EQ(WEXITSTATUS(nStatus), 0);

    TEvLogFile f;
    f.SetFileName(Path("ZOZI.csv"));
    f.OpenToRead();
    ASSERT_EQ(f.EventCount(), 2 * nLines);
    std::set<int32_t> positions;
    for (int i = 0; i < f.EventCount(); ++i) {
        TEvLogRec r;
        ASSERT_TRUE(f.GetEvent(i, r));
        EXPECT_EQ(r.m_sUserName.size(), 300);
        positions.insert(r.m_nEvPos);
    }
    // The set drops repeated positions, so 800 different ones among 800 events means that no line
    // was lost, doubled or damaged in its first field.
    EXPECT_EQ(positions.size(), 2u * nLines);
    EXPECT_EQ(*positions.begin(), 0);
    EXPECT_EQ(*positions.rbegin(), 10000 + nLines - 1);
}

TEST(EvLogNames, ArchiveFileNames)
{
    const TDateTime dt = EncodeDate(2024, 3, 5);
    EXPECT_EQ(GetArchEvLogFileName(dt, TEvLogSplitMode::elsByDay), "VN05032024.csv");
    EXPECT_EQ(GetArchEvLogFileName(dt, TEvLogSplitMode::elsByMonth), "VN032024.csv");
    // Without splitting, the name has the same form as a split by day.
    EXPECT_EQ(GetArchEvLogFileName(dt, TEvLogSplitMode::elsNone), "VN05032024.csv");
    // The year is filled up to four digits, so 987 becomes 0987 and the names keep one length.
    EXPECT_EQ(FormatArchEvLogFileName(987, 12, 31, TEvLogSplitMode::elsByDay), "VN31120987.csv");
    EXPECT_EQ(QString(CurrEvLogFileName), "ZOZI.csv");
}

TEST(EvLogRec, ClearGivesTheRecordDefaults)
{
    TEvLogRec r = FullRecord();
    r.Clear();
    // Clear must give the state of a new record, with flags of 0, and not the -1 values that
    // reading a line starts from.
    ExpectSameRecord(r, TEvLogRec());
    EXPECT_EQ(r.m_nKeyBankN, -1);
    EXPECT_EQ(r.m_nKeyPos, -1);
    EXPECT_EQ(r.m_nEvFlags, 0);
    EXPECT_TRUE(r.m_sKeyNum.isEmpty());
}

} // namespace
