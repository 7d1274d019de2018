/*
 * Checks CSV text from single fields up to whole files, in both directions. CsvQuoteField appends
 * a field and its separator to a line, and CsvReadField walks a text by a position that turns
 * negative at the end; the export and import classes are held against these two. A writer takes
 * its options first, then Open with the column and row counts, SetValue for the cells, NextRow to
 * end a row, and Close, whose argument tells whether to discard the file. A reader stands on the
 * title row after loading. The default locale and the code pages are shared by the whole process,
 * so tests that change them put them back.
 */
#include "foundation/uCodePage.h"
#include "foundation/uException.h"
#include "foundation/uTableExport.h"
#include "support/SystemPython.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

namespace {

// Every row of a text as CsvReadField splits it.
QList<QStringList> ReadAllRows(const QString& sText, QChar chDelim)
{
    QList<QStringList> rows;
    // An empty text starts at the exhausted position and so gives no rows, rather than one row
    // with an empty field.
    qsizetype nPos = sText.isEmpty() ? -1 : 0;
    while (nPos >= 0) {
        QStringList row;
        bool fEnd = false;
        // CsvReadField moves nPos past the field and sets fEnd at the end of a row. For "a\rb" the
        // first call gives "a" with fEnd set, and the second gives "b" and turns nPos negative,
        // which ends the outer loop.
        while (!fEnd) {
            QString s;
            CsvReadField(s, sText, nPos, fEnd, chDelim);
            row.append(s);
        }
        rows.append(row);
    }
    return rows;
}

// The separator follows every field, even an empty one. Quoting depends on the separator in use:
// "a;b" needs quotes with ";" but not with ",". Quotes inside a quoted field are doubled.
TEST(CsvQuoteField, QuotesOnlyForQuoteSeparatorOrLineBreak)
{
    struct
    {
        QString sField, sDelim, sExpected;
    } aCases[] = {
        {"A", ";", "A;"},
        {"", ";", ";"},
        {"a;b", ";", "\"a;b\";"},
        {"a;b", ",", "a;b,"},
        {"say \"hi\"", ";", "\"say \"\"hi\"\"\";"},
        {"cr\rhere", ";", "\"cr\rhere\";"},
        {"lf\nonly", ";", "\"lf\nonly\";"},
        {"tab\tsep", "\t", "\"tab\tsep\"\t"},
    };
    for (const auto& c : aCases) {
        // The line already holds text, which shows that the function appends and does not
        // overwrite.
        QString sLine = "x;";
        CsvQuoteField(sLine, c.sField, c.sDelim);
        EXPECT_EQ(sLine, "x;" + c.sExpected) << c.sField.toStdString();
    }
}

TEST(CsvReadField, SplitsRowsAndFields)
{
    struct
    {
        // A separator right before a line end leaves an empty field, so "A;B;\r\n" has three
        // fields. At the end of the text it does not, so "A;B;" has two. A line end that closes
        // the text starts no further row.
        QString sText;
        QList<QStringList> expected;
    } aCases[] = {
        {"A;B;C", {{"A", "B", "C"}}},
        {"A;B;\r\n", {{"A", "B", ""}}},
        {"A;B;\r\nC;D;\r\n", {{"A", "B", ""}, {"C", "D", ""}}},
        {"A;B;", {{"A", "B"}}},
        {"a;;b", {{"a", "", "b"}}},
        {"a\rb", {{"a"}, {"b"}}},
        // A row ends in CR LF, CR or LF; inside quotes each is text.
        {"a\nb;c", {{"a"}, {"b", "c"}}},
        {"a;b\nc;d\n", {{"a", "b"}, {"c", "d"}}},
        {"\"a\nb\";c\nd", {{"a\nb", "c"}, {"d"}}},
        {"\"a\rb\";c\r\nd", {{"a\rb", "c"}, {"d"}}},
        {"\"x;y\r\nz\";2\r\n3", {{"x;y\r\nz", "2"}, {"3"}}},
        {"\"a\"\"b\";c", {{"a\"b", "c"}}},
        {"\"q\"\r\nnext", {{"q"}, {"next"}}},
        {"\"ab\"", {{"ab"}}},
        {"\"open", {{"open"}}},
        {"\"\";x", {{"", "x"}}},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(ReadAllRows(c.sText, u';'), c.expected) << c.sText.toStdString();
}

// A text of up to AMaxLen characters drawn from AAlphabet.
QString RandomText(std::mt19937& ARandom, const QString& AAlphabet, int AMaxLen)
{
    QString s;
    // Both bounds are included, so empty texts come up as well.
    const int nLen = std::uniform_int_distribution<int>(0, AMaxLen)(ARandom);
    // Each place in the alphabet is equally likely, so a character repeated there is drawn more
    // often.
    for (int i = 0; i < nLen; ++i)
        s += AAlphabet[std::uniform_int_distribution<int>(0, int(AAlphabet.size()) - 1)(ARandom)];
    return s;
}

// The field rule spelled out a character at a time: the rows of fields of a text.
QList<QStringList> ReferenceRows(const QString& sText, QChar chDelim)
{
    // Gives its result in the same form as ReadAllRows, so that the two lists can be compared
    // directly. It must stay independent of CsvReadField, or an error there would show up on both
    // sides and go unnoticed.
    QList<QStringList> rows;
    const qsizetype nLen = sText.size();
    auto IsLineEnd = [&](qsizetype i) { return sText[i] == u'\r' || sText[i] == u'\n'; };
    // CR LF counts as one line end. In "a;b\r\nc" the CR is at 3 and the next row starts at 5; a
    // lone CR or LF moves on by one.
    auto AfterLineEnd = [&](qsizetype i) {
        return sText[i] == u'\r' && i + 1 < nLen && sText[i + 1] == u'\n' ? i + 2 : i + 1;
    };
    QStringList row;
    for (qsizetype nPos = 0; nPos < nLen;) {
        QString sField;
        // These defaults hold for a field that runs to the end of the text: it ends its row, and
        // nNext = nLen stops the loop.
        bool fEndOfRow = true;
        qsizetype nNext = nLen;
        // Quoting starts only with a quote as the first character of a field; one further on in a
        // plain field is ordinary text.
        if (sText[nPos] != u'"') {
            qsizetype i = nPos;
            while (i < nLen && sText[i] != chDelim && !IsLineEnd(i))
                ++i;
            sField = sText.mid(nPos, i - nPos);
            if (i < nLen) {
                fEndOfRow = sText[i] != chDelim;
                nNext = fEndOfRow ? AfterLineEnd(i) : i + 1;
            }
        } else {
            // Each quote flips fInside, so a doubled quote flips it twice and the field goes on.
            // In "\"a\"\"b\";c" the flips come at 2, 3 and 5, and the separator at 6 is the first
            // one outside. Then nEnd is 5, the raw text is the four characters from 1 on, and the
            // field becomes a"b.
            bool fInside = true;
            qsizetype nEnd = -1;
            for (qsizetype i = nPos + 1; i < nLen && nEnd < 0; ++i) {
                if (sText[i] == u'"') {
                    fInside = !fInside;
                } else if (!fInside && (sText[i] == chDelim || IsLineEnd(i))) {
                    // nEnd is the place of the closing quote, which mid below leaves out.
                    nEnd = i - 1;
                    fEndOfRow = sText[i] != chDelim;
                    nNext = fEndOfRow ? AfterLineEnd(i) : i + 1;
                }
            }
            // No separator or line end came after the field. If the quote is still open, the text
            // up to the end belongs to the field: "\"open" has length 5 and gives "open". If it
            // was closed, the last character is left out: "\"ab\"" has length 4 and gives "ab".
            if (nEnd < 0)
                nEnd = fInside ? nLen : nLen - 1;
            sField = sText.mid(nPos + 1, std::max<qsizetype>(0, nEnd - nPos - 1));
            sField.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        }
        row << sField;
        // The second condition closes the row when a separator is the last character. In "A;B;"
        // the field B sets nNext to 4, the length, so the row has two fields and no empty third
        // one.
        if (fEndOfRow || nNext >= nLen) {
            rows << row;
            row.clear();
        }
        nPos = nNext;
    }
    return rows;
}

// Long fields, whose ends are found several characters at a time, end where the rule ends them.
TEST(CsvReadField, LongFieldsEndWhereTheRuleEndsThem)
{
    // The seed differs from run to run. The trace prints it with a failure, and putting that
    // number here repeats the same texts.
    const unsigned nSeed = std::random_device()();
    SCOPED_TRACE(::testing::Message() << "seed " << nSeed);
    std::mt19937 rnd(nSeed);
    // Mostly plain characters, so that fields run over many characters.
    const QString sAlphabet = QStringLiteral("aaaaaaaaaabbbbbbbb\u00E9\u00E9  ;;\"\"\r\n,");
    for (int nCase = 0; nCase < 5000; ++nCase) {
        const QString sText = RandomText(rnd, sAlphabet, 70);
        ASSERT_EQ(ReadAllRows(sText, u';'), ReferenceRows(sText, u';')) << sText.toStdString();
    }
}

// A caller that reads on past the end must get an empty field and the end of a row, with the
// position still negative; otherwise loops like the one in ReadAllRows would not end.
TEST(CsvReadField, ExhaustedPositionGivesEmptyFieldAndRowEnd)
{
    QString s = "x";
    qsizetype nPos = -1;
    bool fEnd = false;
    CsvReadField(s, u"abc", nPos, fEnd, u';');
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(fEnd);
    EXPECT_EQ(nPos, -1);
}

TEST(CsvReadField, QuotedValuesRoundTrip)
{
    // The value that is a single quote is written as four: one opens, two stand for the quote
    // itself, and one closes.
    const QStringList values = {"say \"hi\"", "a;b", "\"", "\"\"", "line\r\nend", "", " lead", "é€"};
    QString sLine;
    for (const QString& v : values)
        CsvQuoteField(sLine, v, u";");
    sLine += "\r\n";
    QList<QStringList> rows = ReadAllRows(sLine, u';');
    ASSERT_EQ(rows.size(), 1);
    QStringList expected = values;
    expected.append(""); // the separator after the last field
    EXPECT_EQ(rows[0], expected);
}

// The reader marks its cells and makes their texts on demand: rows and cells must be those that
// CsvReadField reads from the same text, for texts made of quotes, separators and line ends.
TEST(CsvImport, CellsAreThoseCsvReadFieldReads)
{
    const unsigned nSeed = std::random_device()();
    SCOPED_TRACE(::testing::Message() << "seed " << nSeed);
    std::mt19937 rnd(nSeed);
    const QString sAlphabet = QStringLiteral("ab;\"\r\n,\u00E9 ");
    for (int nCase = 0; nCase < 2000; ++nCase) {
        const QString sText = RandomText(rnd, sAlphabet, 24);
        TCsvTableImport imp;
        imp.m_chDelim = u';';
        imp.LoadFromText(sText);
        // The reference: rows of fields as CsvReadField splits them.
        QList<QStringList> aRows;
        for (qsizetype nPos = sText.isEmpty() ? -1 : 0; nPos >= 0;) {
            QStringList row;
            bool fEnd = false;
            QString sField;
            while (!fEnd) {
                // Loading may settle on a separator found in the text instead of the configured
                // ";", so the reference has to split with the one the reader ended up using.
                CsvReadField(sField, sText, nPos, fEnd, imp.m_chAutoDelim);
                row << sField;
            }
            aRows << row;
        }
        // The separator after the last title is not a column, so one empty cell at the end of the
        // title row is dropped: "a;b;\r\n" gives two columns, and a title row that is just a line
        // end gives none. Later rows keep their empty last cell.
        if (!aRows.isEmpty() && aRows[0].last().isEmpty())
            aRows[0].removeLast();
        SCOPED_TRACE(sText.toStdString());
        ASSERT_EQ(imp.m_nColCount, aRows.isEmpty() ? 0 : aRows[0].size());
        // A text left over from before would show if GetAsString reported success on an empty cell
        // without clearing s.
        QString s = QStringLiteral("stale");
        for (qsizetype r = 0; r < aRows.size(); ++r) {
            ASSERT_EQ(imp.CellCount(), aRows[r].size()) << "row " << r;
            for (qsizetype c = 0; c < imp.CellCount(); ++c) {
                // Set directly because NextColumn stops at the column count, while a row may hold
                // more cells than there are titles.
                imp.m_nCol = int32_t(c);
                ASSERT_TRUE(imp.GetAsString(s));
                EXPECT_EQ(s, aRows[r][c]) << "row " << r << " cell " << c;
            }
            imp.m_nCol = 0;
            ASSERT_EQ(imp.NextRow(), r + 1 < aRows.size()) << "row " << r;
        }
    }
}

// Two different separators in the first line normally mean that none is found, as in "a,b;c". A
// separator inside quotes does not count, and one that follows a closed quote settles the matter.
TEST(CsvDetectSeparator, FindsTheSeparatorOfTheFirstLine)
{
    struct
    {
        QString sText;
        bool fFound;
        QChar ch;
    } aCases[] = {
        {"A;B;C", true, u';'},
        {"A,B,C\r\nx;y", true, u','},
        {"a\tb", true, u'\t'},
        {"\"T1\",\"T2\"", true, u','},
        {"\"a;b\" ;c", true, u';'},
        {"\"x\"\"y\",z", true, u','},
        {"a,b;c", false, {}},
        {"abc", false, {}},
        {"", false, {}},
        {"a,b\nc;d", true, u','},          // LF ends the first line too, as it ends a row
        {"a,b;\"q\"\t", true, u'\t'},     // a closed quote decides even after a conflict
        {"\"single\"\r\nx,y", false, {}}, // a lone quoted title: no separator from the line end
        {"x;\"single\"\r\n", true, u';'},
    };
    for (const auto& c : aCases) {
        QChar ch = u'?';
        EXPECT_EQ(CsvDetectSeparator(c.sText, ch), c.fFound) << c.sText.toStdString();
        // When nothing is found, the test leaves open what ch holds.
        if (c.fFound) {
            EXPECT_EQ(ch, c.ch) << c.sText.toStdString();
        }
    }
}

class CsvFiles : public ::testing::Test
{
protected:
    QString Path(const QString& sName) const { return QDir(m_dir.path()).filePath(sName); }
    QTemporaryDir m_dir;
};

TEST_F(CsvFiles, ExportWritesAnsiLinesWithTrailingSeparators)
{
    TCsvTableExport exp;
    // The arguments are columns, rows and path. Both counts are limits: a third SetValue in a row
    // of two is refused, and so is a fourth NextRow after three rows.
    exp.Open(2, 3, Path("t.csv"));
    EXPECT_TRUE(exp.SetValue("A"));
    EXPECT_TRUE(exp.SetValue("B"));
    EXPECT_FALSE(exp.SetValue("C")); // the row is full
    EXPECT_TRUE(exp.NextRow());
    exp.SetValue("a;b");
    exp.SetValue(int64_t(-42));
    EXPECT_TRUE(exp.NextRow());
    // In Windows-1252 these two characters are the bytes E9 and 80. The letter in the next cell
    // has no place in that code page and is written as "?".
    exp.SetValue(u"\u00E9\u20AC"_qs);
    exp.SetValue(u"\u0416"_qs); // not in Windows-1252
    EXPECT_TRUE(exp.NextRow());
    EXPECT_FALSE(exp.NextRow()); // all three rows written
    exp.Commit();
    exp.Close(false);
    EXPECT_EQ(ReadBytes(Path("t.csv")), QByteArray("A;B;\r\n\"a;b\";-42;\r\n\xE9\x80;?;\r\n"));
}

TEST_F(CsvFiles, ExportInUtf8StartsWithPreamble)
{
    TCsvTableExport exp;
    // Encoding and separator are chosen before Open. The second title row cell is quoted because
    // it holds the comma used here as separator, and its letter U+0416 becomes the bytes D0 96.
    exp.m_fUtf8 = true;
    exp.m_sDelim = ",";
    exp.Open(1, 2, Path("u.csv"));
    exp.SetValue("T");
    exp.NextRow();
    exp.SetValue(u"\u0416,x"_qs);
    exp.NextRow();
    exp.Close(false);
    EXPECT_EQ(ReadBytes(Path("u.csv")), QByteArray("\xEF\xBB\xBFT,\r\n\"\xD0\x96,x\",\r\n"));
}

TEST_F(CsvFiles, SkippedCellIsEmptyNotThePreviousRowsValue)
{
    TCsvTableExport exp;
    exp.Open(2, 2, Path("s.csv"));
    exp.SetValue("a");
    exp.SetValue("b");
    exp.NextRow();
    // Column 2 is not set in this row. It must come out as "c;;" and not as "c;b;" with the value
    // of the row before.
    exp.SetValue("c");
    exp.NextRow();
    exp.Close(false);
    EXPECT_EQ(ReadBytes(Path("s.csv")), QByteArray("a;b;\r\nc;;\r\n"));
}

TEST_F(CsvFiles, AbortKeepsAnEarlierFileAndLeavesNoNewOne)
{
    WriteBytes(Path("old.csv"), "previous\r\n");
    {
        TCsvTableExport exp;
        exp.Open(1, 2, Path("old.csv"));
        exp.SetValue("new");
        exp.NextRow();
        // Close(true) discards the rows, although one was already ended. The file that was there
        // before must keep its content.
        exp.Close(true);
    }
    EXPECT_EQ(ReadBytes(Path("old.csv")), QByteArray("previous\r\n"));
    {
        TCsvTableExport exp;
        exp.Open(1, 2, Path("new.csv"));
        exp.SetValue("x");
        exp.NextRow();
        exp.Close(true);
    }
    EXPECT_FALSE(QFile::exists(Path("new.csv")));
    // The list of files would also show a temporary file left behind by either writer.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"old.csv"});
}

// Leaving the scope without Close counts as keeping the file; to discard it, Close(true) has to be
// called.
TEST_F(CsvFiles, WriterDestroyedOpenKeepsItsRows)
{
    {
        TCsvTableExport exp;
        exp.Open(1, 1, Path("d.csv"));
        exp.SetValue("kept");
        exp.NextRow();
    }
    EXPECT_EQ(ReadBytes(Path("d.csv")), QByteArray("kept;\r\n"));
}

// Restores the program's own code pages at the end of a test that chose others.
struct TCsvCodePagesRestorer
{
    // Done in a destructor so that the code pages are also restored when an ASSERT leaves the test
    // early.
    ~TCsvCodePagesRestorer() { SetCodePages(0, 0); }
};

// The writer encodes its rows straight into bytes; they must be the bytes of the rows built as text
// (CsvQuoteField, then CR LF) and converted whole, for every separator, encoding and cell, including
// surrogate pairs split between cells, NUL, and rows larger than the pieces handed to the file.
TEST_F(CsvFiles, ExportBytesAreTheTextRowsConverted)
{
    TCsvCodePagesRestorer restore;
    // The seed is fixed here, so every run builds the same tables.
    std::mt19937 rnd(24);
    // D83D and DE00 are the two halves of one character, U+1F600. With the empty separator, a cell
    // that ends in the first half followed by one that starts with the second forms that character
    // in the joined text, and the writer has to produce its bytes although the halves came in
    // separate calls.
    const QString aCells[] = {QString(),
                              u"plain"_qs,
                              u"Doe; \"J\""_qs,
                              u"\u00C9mile, 5-3"_qs,
                              u"\u0416\u4E2D?"_qs,
                              u"line\r\nbreak"_qs,
                              u"tab\tx"_qs,
                              u"\"\""_qs,
                              u"a\U0001F600b"_qs,
                              QString(QChar(0xD83D)),
                              QString(QChar(0xDE00)) + u"x"_qs,
                              u"x"_qs + QChar(0xD83D),
                              QString(QChar(0xDE00)),
                              u"n\0l"_qs,
                              u"\u00A7\u07FF\u0800\uFFFE\uFFFF\uFDD0"_qs,
                              u"12"_qs,
                              QString(70000, u'w')};
    // "-" and "5" also occur in numbers, so number cells need quotes as well: with "-" the value
    // -42 is written as "\"-42\"".
    const QString aSeps[] = {u";"_qs,      u","_qs,  u"\t"_qs,  u"-"_qs,  u"5"_qs,
                             u"\u00A7"_qs, u"ab"_qs, QString(), u"\""_qs, QString(QChar(0xDE00))};
    // The 0 at the end stands for the UTF-8 run, which sets no code page.
    for (const int nCodePage : {1252, 1251, 500, 0}) {
        const bool fUtf8 = nCodePage == 0;
        if (!fUtf8)
            SetCodePages(nCodePage, 0);
        for (const QString& sSep : aSeps) {
            const int nCols = 1 + int(rnd() % 5);
            const int nRows = 40;
            TCsvTableExport exp;
            exp.m_sDelim = sSep;
            exp.m_fUtf8 = fUtf8;
            exp.Open(nCols, nRows, Path("x.csv"));
            QString sText;
            for (int r = 0; r < nRows; ++r) {
                // Some rows leave columns out.
                const int nSet = rnd() % 4 == 0 ? int(rnd() % (nCols + 1)) : nCols;
                for (int c = 0; c < nCols; ++c) {
                    // Stays empty for a column that is left out, since the writer must still give
                    // that column an empty field and its separator.
                    QString sCell;
                    if (c < nSet && rnd() % 4 == 0) {
                        // Gives -100000 to 99999, so both signs and different lengths occur.
                        const int64_t n = int64_t(rnd() % 200000) - 100000;
                        ASSERT_TRUE(exp.SetValue(n));
                        sCell = QString::number(n);
                    } else if (c < nSet) {
                        sCell = aCells[rnd() % std::size(aCells)];
                        ASSERT_TRUE(exp.SetValue(sCell));
                    }
                    CsvQuoteField(sText, sCell, sSep);
                }
                sText += u"\r\n"_qs;
                ASSERT_TRUE(exp.NextRow());
            }
            exp.Close(false);
            // The expected text is converted in one go, so characters that span two cells are seen
            // whole. QStringEncoder writes no preamble by default, so it is put in front by hand.
            const QByteArray aExpected =
                fUtf8 ? "\xEF\xBB\xBF" + QStringEncoder(QStringConverter::Utf8).encode(sText) : StrToAnsi(sText);
            const QByteArray aWritten = ReadBytes(Path("x.csv"));
            // Has to stop the test on a difference: the loop below checks only the written length
            // before it indexes both arrays.
            ASSERT_EQ(aWritten.size(), aExpected.size()) << nCodePage << " " << sSep.toStdString();
            qsizetype nDiff = 0;
            while (nDiff < aWritten.size() && aWritten[nDiff] == aExpected[nDiff])
                ++nDiff;
            // Comparing inside EXPECT_TRUE keeps whole files out of the message, as a single cell
            // can have 70000 characters. The message shows 24 bytes instead, from 8 before the
            // first difference.
            EXPECT_TRUE(aWritten == aExpected) << nCodePage << " " << sSep.toStdString() << " at " << nDiff << ": "
                                               << aWritten.mid(nDiff - 8, 24).toHex().toStdString() << " / "
                                               << aExpected.mid(nDiff - 8, 24).toHex().toStdString();
        }
    }
}

// A row the writer refuses (all announced rows written) or never ends is not written.
TEST_F(CsvFiles, UnendedAndRefusedRowsAreNotWritten)
{
    TCsvTableExport exp;
    exp.Open(2, 1, Path("u.csv"));
    exp.SetValue("a");
    exp.SetValue(int64_t(7));
    EXPECT_TRUE(exp.NextRow());
    // Belongs to a second row although Open announced one. NextRow refuses that row, so "b" must
    // not get into the file when it is closed.
    exp.SetValue("b");
    EXPECT_FALSE(exp.NextRow());
    exp.Close(false);
    EXPECT_EQ(ReadBytes(Path("u.csv")), QByteArray("a;7;\r\n"));
}

TEST_F(CsvFiles, OpenInMissingFolderRaisesCreateError)
{
    TCsvTableExport exp;
    EXPECT_THROW(exp.Open(1, 1, Path("no/such/dir/x.csv")), EFCreateError);
    // After the failed Open the writer must behave as closed: NextRow reports false, and its
    // destructor runs with no file open.
    EXPECT_FALSE(exp.NextRow());
}

// Import and export could agree on the same mistake, so a parser that shares no code with them
// reads the file too.
TEST_F(CsvFiles, AnotherCsvReaderReadsTheExport)
{
    const QString sPython = SystemPython();
    if (!SystemPythonInstalled())
        GTEST_SKIP() << "python3 is not installed";
    const QStringList values = {"plain",     "semi;colon", "say \"hi\"", "two\r\nlines",
                                "lf\nonly", "cr\ronly",   u"\u0416\u00E9"_qs, ""};
    {
        TCsvTableExport exp;
        exp.m_fUtf8 = true;
        exp.Open(static_cast<int32_t>(values.size()), 1, Path("p.csv"));
        for (const QString& v : values)
            exp.SetValue(v);
        exp.NextRow();
        exp.Close(false);
    }
    // Python's csv module, reading with the separator ";": every value and then the empty field
    // that the trailing separator leaves.
    QProcess p;
    // The values are printed in hex, so line breaks and letters outside ASCII survive the pipe.
    // utf-8-sig takes the preamble off, and newline='' leaves line breaks to the csv module.
    p.start(sPython, {"-c",
                      "import csv,sys\n"
                      "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                      "    for row in csv.reader(f, delimiter=';'):\n"
                      "        print(' '.join(v.encode().hex() for v in row))",
                      Path("p.csv")});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QByteArrayList hex;
    for (const QString& v : values)
        hex.append(v.toUtf8().toHex());
    hex.append(QByteArray()); // the trailing separator
    // An empty field is empty in hex too, so the last two fields show only as two blanks at the
    // end of the line.
    EXPECT_EQ(p.readAllStandardOutput(), hex.join(' ') + "\n");
}

TEST_F(CsvFiles, ImportReadsBackWhatExportWrote)
{
    {
        TCsvTableExport exp;
        exp.Open(2, 3, Path("r.csv"));
        for (const char* s : {"A", "B", "x\r\ny", "1", "\"q\"", "lf\nonly"}) {
            exp.SetValue(s);
            // The values come as one flat list. m_nCol moves on with each SetValue and reaches 2
            // when the row is full.
            if (exp.m_nCol == 2)
                exp.NextRow();
        }
        exp.Close(false);
    }
    TCsvTableImport imp;
    // Differs from the separator in the file on purpose: the one found in the title row must win
    // over the configured one.
    imp.m_chDelim = u',';
    imp.Load(Path("r.csv"));
    EXPECT_EQ(imp.m_chAutoDelim, u';');
    EXPECT_FALSE(imp.m_fUtf8);
    EXPECT_EQ(imp.m_nColCount, 2);
    QString s;
    QStringList cells;
    // Loading leaves the reader on the first cell of the title row, so each loop reads before it
    // steps.
    do {
        do {
            ASSERT_TRUE(imp.GetAsString(s));
            cells << s;
        } while (imp.NextColumn(1));
    } while (imp.NextRow());
    EXPECT_EQ(cells, (QStringList{"A", "B", "x\r\ny", "1", "\"q\"", "lf\nonly"}));
    // Rows count from 0 with the title row as 0, and the NextRow that failed must not have moved
    // the number on.
    EXPECT_EQ(imp.m_nRow, 2);
}

TEST_F(CsvFiles, ShortAndLongRows)
{
    WriteBytes(Path("s.csv"), "A;B;C;\r\n1\r\n1;2;3;4;5\r\n");
    TCsvTableImport imp;
    imp.Load(Path("s.csv"));
    EXPECT_EQ(imp.m_nColCount, 3);
    ASSERT_TRUE(imp.NextRow());
    QString s = "x";
    // The row "1" has one cell, but steps are limited by the three columns of the title row. A
    // cell missing there reads as empty and must replace the "x".
    EXPECT_TRUE(imp.NextColumn(2));
    EXPECT_TRUE(imp.GetAsString(s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(imp.NextColumn(1));
    // A refused step leaves the column where it was. From 2, a step of -3 would lead to -1 and is
    // refused, while -2 leads to 0.
    EXPECT_EQ(imp.m_nCol, 2);
    EXPECT_FALSE(imp.NextColumn(-3));
    EXPECT_TRUE(imp.NextColumn(-2));
    ASSERT_TRUE(imp.NextRow());
    // CellCount tells what the row really holds, while NextColumn still stops at the last title
    // column, 2.
    EXPECT_EQ(imp.CellCount(), 5);
    EXPECT_TRUE(imp.NextColumn(2));
    EXPECT_FALSE(imp.NextColumn(1));
    EXPECT_FALSE(imp.NextRow());
}

TEST_F(CsvFiles, EncodingsByPreamble)
{
    struct
    {
        // The UTF-16 entries give their length of 8 because they contain zero bytes, at which a
        // plain string literal would be cut off. m_fUtf8 is expected only for the UTF-8 preamble;
        // bytes without a preamble are read in the ANSI code page.
        QByteArray aBytes;
        bool fUtf8;
        QString sFirst;
    } aCases[] = {
        {QByteArray("\xEF\xBB\xBF\xD0\x96;b;"), true, u"\u0416"_qs},
        {QByteArray("\xFF\xFE\x16\x04;\0b\0", 8), false, u"\u0416"_qs},
        {QByteArray("\xFE\xFF\x04\x16\0;\0b", 8), false, u"\u0416"_qs},
        {QByteArray("\xE9t\xE9;b;"), false, u"\u00E9t\u00E9"_qs},
    };
    for (const auto& c : aCases) {
        WriteBytes(Path("e.csv"), c.aBytes);
        TCsvTableImport imp;
        imp.Load(Path("e.csv"));
        EXPECT_EQ(imp.m_fUtf8, c.fUtf8);
        EXPECT_EQ(imp.m_nColCount, 2);
        QString s;
        imp.GetAsString(s);
        EXPECT_EQ(s, c.sFirst);
    }
}

// Files of several read blocks, in each encoding, read as their whole text: the title row is padded so
// that every place of a row, the quoted field with the separator and a line break and the character
// outside ASCII among them, falls on a block's end in one of the files.
TEST_F(CsvFiles, LongFilesReadAsTheirText)
{
    QString sRows;
    // i % 10 keeps the number at one digit, so all rows have the same length and the pattern
    // repeats exactly.
    for (int i = 0; sRows.size() < 3 * 65536; ++i)
        sRows += QStringLiteral("n%1 \u00E9;\"a;b\r\nc \"\"q\"\"\";\r\n").arg(i % 10);
    // The first line break lies inside the quoted field and the second ends the row. They are at
    // 10 and 21, so a row has 22 characters, and paddings from 0 to 21 move the pattern through
    // one full row.
    const qsizetype nRowLen = sRows.indexOf(u'\n', sRows.indexOf(u'\n') + 1) + 1;
    for (qsizetype nPad = 0; nPad < nRowLen; ++nPad) {
        const QString sText = QStringLiteral("Name") + QString(nPad, u'x') + QStringLiteral(";Note;\r\n") + sRows;
        // The encoder writes no byte order mark unless asked, so the test puts FF FE in front
        // itself.
        QStringEncoder toUtf16(QStringEncoder::Utf16LE);
        const struct
        {
            QByteArray aBytes;
            bool fUtf8;
        } aFiles[] = {
            {StrToAnsi(sText), false},
            {QByteArray("\xEF\xBB\xBF") + sText.toUtf8(), true},
            {QByteArray("\xFF\xFE") + QByteArray(toUtf16(sText)), false},
        };
        for (const auto& c : aFiles) {
            WriteBytes(Path("long.csv"), c.aBytes);
            TCsvTableImport imp;
            imp.Load(Path("long.csv"));
            // ASSERT_TRUE, because ASSERT_EQ would print both texts, close to 200000 characters
            // each.
            ASSERT_TRUE(imp.m_sCsvData == sText) << nPad << " " << c.fUtf8;
            EXPECT_EQ(imp.m_fUtf8, c.fUtf8);
            EXPECT_EQ(imp.m_nColCount, 2);
        }
    }
    // The rows of such a text: two fields each, the second with its separator and line break.
    TCsvTableImport imp;
    imp.LoadFromText(QStringLiteral("Name;Note;\r\n") + sRows);
    // Leaves the title row; the reader then stands on column 0 of the first data row.
    ASSERT_TRUE(imp.NextRow());
    QString s;
    imp.NextColumn(1);
    imp.GetAsString(s);
    EXPECT_EQ(s, QStringLiteral("a;b\r\nc \"q\""));
}

TEST_F(CsvFiles, EmptyFileOrPreambleOnlyHasNoColumns)
{
    // A preamble without text after it must count as an empty file and not as a title row with one
    // empty name.
    for (const QByteArray& a : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        WriteBytes(Path("empty.csv"), a);
        TCsvTableImport imp;
        imp.Load(Path("empty.csv"));
        EXPECT_EQ(imp.m_nColCount, 0);
        EXPECT_FALSE(imp.NextRow());
    }
}

TEST_F(CsvFiles, ConfiguredSeparatorWhenDetectionFails)
{
    WriteBytes(Path("c.csv"), "a,b;c\r\n1,2;3\r\n");
    TCsvTableImport imp;
    imp.m_chDelim = u',';
    imp.Load(Path("c.csv"));
    // The title row has both a comma and a semicolon, so detection gives up and m_chAutoDelim
    // takes over the configured comma. The titles are then "a" and "b;c".
    EXPECT_EQ(imp.m_chAutoDelim, u',');
    EXPECT_EQ(imp.m_nColCount, 2);
}

TEST_F(CsvFiles, MissingFileRaisesOpenError)
{
    TCsvTableImport imp;
    // A failed Load must leave the reader as usable as an empty file does: no columns and no next
    // row.
    EXPECT_THROW(imp.Load(Path("absent.csv")), EFOpenError);
    EXPECT_EQ(imp.m_nColCount, 0);
    EXPECT_FALSE(imp.NextRow());
}

TEST_F(CsvFiles, NumbersFromCells)
{
    // The comma of "1,5" makes detection fail, so the configured separator applies.
    WriteBytes(Path("n.csv"), "12a;42;$1F;1,5; 7 ;1.5;\r\n");
    TCsvTableImport imp;
    imp.m_chDelim = u';';
    imp.Load(Path("n.csv"));
    // "12a" is not a number as a whole, so the call fails and must leave the -1 in place.
    int64_t n = -1;
    EXPECT_FALSE(imp.GetAsInteger(n));
    EXPECT_EQ(n, -1);
    imp.NextColumn(1);
    EXPECT_TRUE(imp.GetAsInteger(n));
    EXPECT_EQ(n, 42);
    imp.NextColumn(1);
    EXPECT_TRUE(imp.GetAsInteger(n));
    // "$" marks a hexadecimal number: 1F is 16 + 15 = 31.
    EXPECT_EQ(n, 31);
    imp.NextColumn(1);
    double r = 0;
    // Numbers are read by the default locale in force at the time of the call, and German uses a
    // decimal comma, so "1,5" is 1.5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(imp.GetAsDouble(r));
    EXPECT_DOUBLE_EQ(r, 1.5);
    imp.NextColumn(1);
    EXPECT_TRUE(imp.GetAsDouble(r));
    EXPECT_DOUBLE_EQ(r, 7);
    imp.NextColumn(1);
    EXPECT_FALSE(imp.GetAsDouble(r)); // "1.5": the point is a group separator in German
    // The same cell is read again, so the locale alone decides the result. This also gives the
    // tests that follow their usual locale back.
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(imp.GetAsDouble(r));
    EXPECT_DOUBLE_EQ(r, 1.5);
}

// Where the comma separates decimals, as in German, it cannot separate list items as well, so ";"
// takes its place.
TEST(CsvLocale, ListSeparatorFollowsTheDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(LocaleListSeparator(), u';');
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(LocaleListSeparator(), u',');
    QLocale::setDefault(QLocale::c());
}

} // namespace
