/*
 * Writes small tables with the Excel and Calc exporters, reads them back and compares the cells as
 * text. WriteTable drives a writer through Open, SetValue, NextRow, Commit and Close, and ReadAll
 * walks a loaded reader to its last row, so a test often supplies just a table and a file. Other
 * files are put together member by member to reach cases such as broken archives, oversized cells
 * and unnamed shared strings. The last group passes workbooks through LibreOffice in both
 * directions. Each test works in its own temporary directory.
 */
#include "foundation/uExcelTable.h"
#include "foundation/uException.h"
#include "foundation/uLateLib.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uSheetTable.h"
#include "foundation/uZipFile.h"
#include "support/OfficeTestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <variant>

namespace {

using TValue = std::variant<QString, int64_t>;
using TRows = QList<QList<TValue>>;

// Texts that a workbook must carry unchanged: separators, quotes, line ends, runs of blanks, tabs,
// Cyrillic letters, text that looks like a number or like Excel's own escapes.
const TRows kTable = {
    {QStringLiteral("Key"), QStringLiteral("No\u0421"), QStringLiteral("Description")},
    {QStringLiteral("00012345"), int64_t(42), QStringLiteral("semi;colon, \"quoted\"")},
    {QStringLiteral("  two  blanks\tand tab "), int64_t(-7), QStringLiteral("line 1\nline 2")},
    {QStringLiteral("\u0416\u0443\u043a \u00e9t\u00e9"), int64_t(1234567890123), QString()},
    {QString(), int64_t(0), QStringLiteral("_x0041_ stays")},
};

// Carriage returns, which the program's own texts hold (CR LF line ends) and which XML would turn into
// line feeds unless written as references; LibreOffice does not keep them, so only our reader is asked.
TRows WithCarriageReturns()
{
    TRows rows = kTable;
    rows.push_back({QStringLiteral("cr\r\nlf"), int64_t(1), QStringLiteral("lone\rcr")});
    return rows;
}

// Writes a whole table and closes the file. The first row gives the column count, so there must be
// at least one row and the others need the same length. An exception, such as the one for a
// missing library, passes through to the caller.
void WriteTable(TSheetTableExport& w, const QString& sFile, const TRows& rows)
{
    w.Open(int32_t(rows[0].size()), int32_t(rows.size()), sFile);
    for (const auto& row : rows) {
        for (const TValue& v : row) {
            if (const QString* s = std::get_if<QString>(&v))
                EXPECT_TRUE(w.SetValue(*s));
            else
                EXPECT_TRUE(w.SetValue(std::get<int64_t>(v)));
        }
        // NextRow is true after the last row as well; only a further call past the end gives
        // false.
        EXPECT_TRUE(w.NextRow());
    }
    // Commit comes before Close(false); Close(true) is the way to drop what was written.
    w.Commit();
    w.Close(false);
}

// Numbers become plain decimal text, the form GetAsString gives for a number cell, so written and
// read tables can be compared directly.
QStringList RowTexts(const QList<TValue>& row)
{
    QStringList a;
    for (const TValue& v : row)
        a << (std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString::number(std::get<int64_t>(v)));
    return a;
}

// Every cell of a reader as text, row by row.
QList<QStringList> ReadAll(TBTableImport& r)
{
    QList<QStringList> rows;
    // The loop below reads a row before it asks for the next, so a reader without columns has to
    // leave here.
    if (r.m_nColCount == 0)
        return rows;
    // Load leaves the reader on its first row, which is why NextRow is called only after a row was
    // taken. The reader stands at its end afterwards.
    do {
        QStringList row;
        r.m_nCol = 0;
        for (int c = 0; c < r.m_nColCount; ++c) {
            QString s;
            EXPECT_TRUE(r.GetAsString(s));
            row << s;
            // The result is ignored because the step past the last column fails as expected.
            r.NextColumn(1);
        }
        rows << row;
    } while (r.NextRow());
    return rows;
}

QList<QStringList> Texts(const TRows& rows)
{
    QList<QStringList> a;
    for (const auto& row : rows)
        a << RowTexts(row);
    return a;
}

TEST(SheetTable, OwnWorkbooksReadBackCellForCell)
{
    QTemporaryDir dir;
    TExcelTableExport xl;
    // "@" is Excel's format for text; it goes on the two text columns and not on the number column
    // between them.
    xl.m_aColFmts = {QStringLiteral("@"), QString(), QStringLiteral("@")};
    xl.m_aColAlign = {TAlignment::taLeftJustify, TAlignment::taRightJustify, TAlignment::taCenter};
    const TRows rows = WithCarriageReturns();
    WriteTable(xl, dir.filePath("t.xlsx"), rows);
    TOOCalcTableExport calc;
    calc.m_aColAlign = xl.m_aColAlign;
    WriteTable(calc, dir.filePath("t.ods"), rows);

    TExcelTableImport xr;
    xr.Load(dir.filePath("t.xlsx"));
    EXPECT_EQ(xr.m_nColCount, 3);
    EXPECT_EQ(xr.m_nRowCount, rows.size());
    EXPECT_EQ(ReadAll(xr), Texts(rows));
    TOOCalcTableImport cr;
    cr.Load(dir.filePath("t.ods"));
    EXPECT_EQ(cr.m_nColCount, 3);
    EXPECT_EQ(ReadAll(cr), Texts(rows));
}

TEST(SheetTable, WithoutItsLibraryAWorkbookIsNeitherWrittenNorReadAndTheMessageNamesTheLibrary)
{
    QTemporaryDir dir;
    TExcelTableExport xl;
    // This workbook is made while the libraries are still in place, because the reading case needs
    // a valid file. It also uses libxlsxwriter once, so the name set later must take effect even
    // after a first load.
    WriteTable(xl, dir.filePath("present.xlsx"), kTable);
    struct Case
    {
        const char* sLib;
        std::function<void()> fnUse;
        QString sMadeFile; // the file the use would have made, empty: none
    };
    const Case cases[] = {
        {"libxlsxwriter.so.4",
         [&] {
             TExcelTableExport w;
             WriteTable(w, dir.filePath("w.xlsx"), kTable);
         },
         dir.filePath("w.xlsx")},
        {"libzip.so.4",
         [&] {
             TOOCalcTableExport w;
             WriteTable(w, dir.filePath("w.ods"), kTable);
         },
         dir.filePath("w.ods")},
        {"libzip.so.4",
         [&] {
             TExcelTableImport r;
             r.Load(dir.filePath("present.xlsx"));
         },
         QString()},
    };
    for (const Case& c : cases) {
        // A name with no library behind it makes the next load fail, as if the library were not
        // installed.
        SetLateLibFileName(c.sLib, QStringLiteral("libbrelv-no-such-library.so.1"));
        QString sError;
        // If nothing is thrown, sError stays empty and the check of the message fails.
        try {
            c.fnUse();
        } catch (const ELibraryMissing& e) {
            sError = e.Message();
        }
        // The setting outlives the case, so it is undone before the checks and the next case
        // starts with the real library.
        SetLateLibFileName(c.sLib, QString());
        EXPECT_TRUE(sError.contains(QStringLiteral("\"%1\", which cannot be loaded").arg(QLatin1String(c.sLib))))
            << c.sLib << ": " << sError.toStdString();
        if (!c.sMadeFile.isEmpty()) {
            // A failed export must leave no file behind, not even an empty one.
            EXPECT_FALSE(QFileInfo::exists(c.sMadeFile)) << c.sLib;
        }
    }
}

TEST(SheetTable, NumbersReadAsNumbersAndTextsAsTheBaseRules)
{
    QTemporaryDir dir;
    // -9000000000 needs more than 32 bits and is exact as a double, so both getters can be
    // compared without rounding.
    const TRows rows = {{QStringLiteral("n"), QStringLiteral("t")},
                        {int64_t(-9000000000), QStringLiteral("$1F")},
                        {int64_t(5), QStringLiteral("x")}};
    TOOCalcTableExport calc;
    WriteTable(calc, dir.filePath("n.ods"), rows);
    TExcelTableExport xl;
    WriteTable(xl, dir.filePath("n.xlsx"), rows);
    std::unique_ptr<TBTableImport> readers[] = {std::make_unique<TOOCalcTableImport>(),
                                                std::make_unique<TExcelTableImport>()};
    readers[0]->Load(dir.filePath("n.ods"));
    readers[1]->Load(dir.filePath("n.xlsx"));
    for (auto& r : readers) {
        // Load stands on the header row; the first step reaches the data.
        ASSERT_TRUE(r->NextRow());
        int64_t n = 0;
        EXPECT_TRUE(r->GetAsInteger(n));
        EXPECT_EQ(n, -9000000000);
        double d = 0;
        EXPECT_TRUE(r->GetAsDouble(d));
        EXPECT_EQ(d, -9e9);
        ASSERT_TRUE(r->NextColumn(1));
        EXPECT_TRUE(r->GetAsInteger(n));
        // The text $1F goes through the integer rules for text, here hexadecimal: 16 + 15 = 31.
        EXPECT_EQ(n, 0x1F);
        ASSERT_TRUE(r->NextRow());
        // A new row starts again at column 0, although the last one was left at column 1.
        EXPECT_EQ(r->m_nCol, 0);
        ASSERT_TRUE(r->NextColumn(1));
        // x alone is no number: the hexadecimal prefix has no digits after it.
        EXPECT_FALSE(r->GetAsInteger(n));
        EXPECT_FALSE(r->NextColumn(1));
        EXPECT_FALSE(r->NextRow());
    }
}

TEST(SheetTable, WriterRefusesCellsPastItsSizeAndAbortKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString sFile = dir.filePath("keep.ods");
    {
        // The file exists before Open, so an abort can be seen to leave it as it was.
        QFile f(sFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    TOOCalcTableExport w;
    // The size is one column and one row, so the second value and the second NextRow are already
    // past the end. The writer counts its rows from 1.
    w.Open(1, 1, sFile);
    EXPECT_EQ(w.m_nRow, 1);
    EXPECT_TRUE(w.SetValue(QStringLiteral("a")));
    EXPECT_FALSE(w.SetValue(QStringLiteral("b")));
    EXPECT_TRUE(w.NextRow());
    EXPECT_FALSE(w.NextRow());
    EXPECT_FALSE(w.SetValue(QStringLiteral("c")));
    w.Close(true);
    QFile f(sFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    // Hidden names are listed too, so a temporary file left beside the old one would raise the
    // count to 2.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(SheetTable, BrokenFilesRaiseOpenErrors)
{
    QTemporaryDir dir;
    const QString sText = dir.filePath("text.xlsx");
    {
        QFile f(sText);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Key;Description\r\n");
    }
    const QString sEmptyZip = dir.filePath("empty.ods");
    WriteZipFile(sEmptyZip, {{QStringLiteral("other.xml"), QByteArray("<a/>"), false}});
    const QString sBadXml = dir.filePath("bad.ods");
    // The markup breaks off inside a tag, so the archive opens and the parser fails.
    WriteZipFile(sBadXml, {{QStringLiteral("content.xml"), QByteArray("<a><table:table"), false}});

    TExcelTableImport xr;
    EXPECT_THROW(xr.Load(dir.filePath("missing.xlsx")), EFOpenError);
    EXPECT_THROW(xr.Load(sText), EFOpenError);
    EXPECT_THROW(xr.Load(sEmptyZip), EFOpenError);
    // After refused loads the reader holds no table, not a part of one.
    EXPECT_EQ(xr.m_nColCount, 0);
    TOOCalcTableImport cr;
    EXPECT_THROW(cr.Load(sText), EFOpenError);
    EXPECT_THROW(cr.Load(sEmptyZip), EFOpenError);
    EXPECT_THROW(cr.Load(sBadXml), EFOpenError);
}

TEST(SheetTable, SingleCellSheetIsATableOfOneCell)
{
    QTemporaryDir dir;
    TExcelTableExport xl;
    // One row of one column is the smallest table; it must not be taken for an empty sheet.
    WriteTable(xl, dir.filePath("one.xlsx"), {{QStringLiteral("only")}});
    TExcelTableImport r;
    r.Load(dir.filePath("one.xlsx"));
    EXPECT_EQ(ReadAll(r), QList<QStringList>({{QStringLiteral("only")}}));
}

// An .xlsx of one sheet and its shared strings, written member by member as another program may.
QString WriteXlsx(const QString& AFile, const QByteArray& ASheetData, const QByteArray& AStrings)
{
    const QByteArray aTypes =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
        "spreadsheetml.sheet.main+xml\"/></Types>";
    const QByteArray aBook = "<?xml version=\"1.0\"?><workbook xmlns:r=\"http://schemas.openxmlformats.org/"
                             "officeDocument/2006/relationships\"><sheets><sheet name=\"S\" sheetId=\"1\" "
                             "r:id=\"rId1\"/></sheets></workbook>";
    // The parts are chained: the workbook names rId1, the relations turn it into
    // worksheets/sheet1.xml, and that target is relative to xl/.
    const QByteArray aRels = "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" "
                             "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
                             "Target=\"sharedStrings.xml\"/></Relationships>";
    WriteZipFile(AFile, {{QStringLiteral("[Content_Types].xml"), aTypes},
                         {QStringLiteral("xl/workbook.xml"), aBook},
                         {QStringLiteral("xl/_rels/workbook.xml.rels"), aRels},
                         {QStringLiteral("xl/worksheets/sheet1.xml"),
                          "<?xml version=\"1.0\"?><worksheet><sheetData>" + ASheetData + "</sheetData></worksheet>"},
                         {QStringLiteral("xl/sharedStrings.xml"), "<?xml version=\"1.0\"?><sst>" + AStrings + "</sst>"}});
    return AFile;
}

QByteArray SharedString(const QByteArray& AText)
{
    // The text goes into the markup unescaped, so it must hold no less-than sign or ampersand.
    return "<si><t>" + AText + "</t></si>";
}

// Of the shared strings only those the sheet names are taken, in any order and as often as it names them;
// a name past the strings is refused.
TEST(SheetTable, AWorkbookGivesTheSharedStringsItsSheetNames)
{
    QTemporaryDir dir;
    QByteArray aStrings;
    for (const char* s : {"zero", "one", "two", "three", "four"})
        aStrings += SharedString(s);
    // Indexes count from 0: 3 is "three" and 1 is "one". A2 has no type and is therefore the
    // number 7, not a reference to a string.
    const QString sFile = WriteXlsx(dir.filePath("s.xlsx"),
                                    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                    "</row><row r=\"2\"><c r=\"A2\"><v>7</v></c><c r=\"B2\" t=\"s\"><v>3</v></c></row>",
                                    aStrings);
    TExcelTableImport r;
    r.Load(sFile);
    EXPECT_EQ(ReadAll(r), QList<QStringList>({{QStringLiteral("three"), QStringLiteral("one")},
                                              {QStringLiteral("7"), QStringLiteral("three")}}));
    // Five strings have indexes 0 to 4, so 5 is the first one past the end. The same reader loads
    // again, over the table it held.
    WriteXlsx(sFile, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>", aStrings);
    try {
        r.Load(sFile);
        ADD_FAILURE() << "read";
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("missing shared string"))) << e.Message().toStdString();
    }
}

// What one cell and one sheet may hold is bounded, whatever a small file unpacks to: a cell of more
// characters than a cell holds (a long shared string, a long run of text in the markup, repeated spaces
// in a Calc cell) and a sheet of more cells than a table holds (repeated Calc cells) are refused with the
// reason; shared strings the sheet does not name are not read at all.
TEST(SheetTable, WhatACellAndASheetMayHoldIsBounded)
{
    QTemporaryDir dir;
    const QByteArray aCellA1 = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    // One character over the limit of 32767, so it is the shortest text that has to be refused.
    const QByteArray aLong(TSheetGridBuilder::MaxCellChars + 1, 'x');
    // One character over the longest run of text allowed in the markup; this limit is met before
    // the one on the cell, as the expected reason shows.
    const QByteArray aRun((TZipEntryDevice::MaxTextRun) + 1, 'y');
    // Wraps table rows in a content.xml with the namespaces declared, so that a case spells out
    // only its rows.
    const auto ods = [&](const char* AName, const QByteArray& ATable) {
        const QString sFile = dir.filePath(QString::fromUtf8(AName));
        WriteZipFile(sFile, {{QStringLiteral("content.xml"),
                              "<?xml version=\"1.0\"?><office:document-content "
                              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                              "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                              "<office:spreadsheet><table:table>" +
                                  ATable + "</table:table></office:spreadsheet></office:body></office:document-content>",
                              false}});
        return sFile;
    };
    // Each case pairs a file with a piece of the message expected for it. In the case with runs,
    // each run of 20000 characters is allowed alone, but together they make 40000. The repeated
    // spaces unpack to 1 + 30000 + 30000 = 60001 characters, and the repeated cells to 2048 * 4096
    // = 8388608 cells.
    struct
    {
        const char* pName;
        QString sFile;
        const char* pReason;
    } cases[] = {
        {"long shared string", WriteXlsx(dir.filePath("long.xlsx"), aCellA1, SharedString(aLong)),
         "more than 32767 characters"},
        {"long shared string in runs",
         WriteXlsx(dir.filePath("runs.xlsx"), aCellA1,
                   "<si><r><t>" + aLong.left(20000) + "</t></r><r><t>" + aLong.left(20000) + "</t></r></si>"),
         "more than 32767 characters"},
        {"long run of text", WriteXlsx(dir.filePath("run.xlsx"), aCellA1, SharedString(aRun)),
         "holds a text of more than 4 MB"},
        {"long inline string",
         WriteXlsx(dir.filePath("inline.xlsx"),
                   "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + aLong + "</t></is></c></row>", QByteArray()),
         "more than 32767 characters"},
        {"repeated spaces in a Calc cell",
         ods("spaces.ods", "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a<text:s "
                           "text:c=\"30000\"/><text:s text:c=\"30000\"/></text:p></table:table-cell></table:table-row>"),
         "more than 32767 characters"},
        {"repeated Calc cells",
         ods("cells.ods", "<table:table-row table:number-rows-repeated=\"2048\"><table:table-cell "
                          "office:value-type=\"string\" table:number-columns-repeated=\"4096\"><text:p>c</text:p>"
                          "</table:table-cell></table:table-row>"),
         "cells, more than a table"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.pName);
        TExcelTableImport xl;
        TOOCalcTableImport calc;
        // The file name picks the reader. One branch is cast to the shared base because the
        // conditional finds no common type for two sibling classes by itself.
        TSheetTableImport& r = tc.sFile.endsWith(QLatin1String(".ods")) ? static_cast<TSheetTableImport&>(calc) : xl;
        try {
            r.Load(tc.sFile);
            ADD_FAILURE() << "read";
        } catch (const EFOpenError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(tc.pReason))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(tc.sFile)) << e.Message().toStdString();
        }
    }
    // A string the sheet does not name is never read, however it is made.
    TExcelTableImport r;
    // The second string would be refused as in the case above if it were read; only index 0 is
    // named, so the load succeeds.
    r.Load(WriteXlsx(dir.filePath("unnamed.xlsx"), aCellA1, SharedString("a") + SharedString(aRun)));
    EXPECT_EQ(ReadAll(r), QList<QStringList>({{QStringLiteral("a")}}));
}

// LibreOffice opens what we write and finds the same cells.
TEST(SheetTableLibreOffice, OpensOurWorkbooks)
{
    QTemporaryDir dir, out;
    TExcelTableExport xl;
    xl.m_aColFmts = {QStringLiteral("@")};
    WriteTable(xl, dir.filePath("ours-x.xlsx"), kTable);
    TOOCalcTableExport calc;
    // A cell colour is added to see that styling leaves the cell texts alone.
    calc.SetRangeBackColor(0, 1, 2, 1, QColor(Qt::yellow));
    WriteTable(calc, dir.filePath("ours-c.ods"), kTable);

    // ConvertAll returns an error text, and an empty one means that the files were converted.
    const QString sErr = OfficeTest::ConvertAll({dir.filePath("ours-x.xlsx"), dir.filePath("ours-c.ods")},
                                                OfficeTest::CsvUtf8Filter(), out.path());
    ASSERT_TRUE(sErr.isEmpty()) << sErr.toStdString();
    EXPECT_EQ(OfficeTest::ReadCsvRows(OfficeTest::Converted(dir.filePath("ours-x.xlsx"), out.path(), "csv")),
              Texts(kTable));
    // LibreOffice drops a tab of a cell text when it writes CSV from an OpenDocument sheet (also from
    // one it wrote itself); the tab's round trip through our own reader is tested above.
    QList<QStringList> expected = Texts(kTable);
    expected[2][0].remove(u'\t');
    EXPECT_EQ(OfficeTest::ReadCsvRows(OfficeTest::Converted(dir.filePath("ours-c.ods"), out.path(), "csv")),
              expected);
}

// What LibreOffice writes, we read: its workbooks made from a CSV file, and an Excel 97-2003 workbook
// written and read through it.
TEST(SheetTableLibreOffice, ReadsLibreOfficeWorkbooks)
{
    QTemporaryDir dir, out;
    const QString sCsv = dir.filePath("theirs.csv");
    {
        QFile f(sCsv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes are UTF-8: D0 A1 is U+0421 and D0 96 is U+0416. The row of commas alone checks
        // that an empty row in the middle is kept.
        f.write("Area,No\xD0\xA1,Description\n"
                "A\\B,3,\"multi\nline\"\n"
                ",,\n"
                "\"\xD0\x96 spaced  text\",-12,\"a,b\"\n");
    }
    const QList<QStringList> expected = {
        {QStringLiteral("Area"), QStringLiteral("No\u0421"), QStringLiteral("Description")},
        {QStringLiteral("A\\B"), QStringLiteral("3"), QStringLiteral("multi\nline")},
        {QString(), QString(), QString()},
        {QStringLiteral("\u0416 spaced  text"), QStringLiteral("-12"), QStringLiteral("a,b")},
    };
    QString sErr = OfficeTest::ConvertAll({sCsv}, QStringLiteral("xlsx"), out.path(), OfficeTest::CsvUtf8InFilter());
    ASSERT_TRUE(sErr.isEmpty()) << sErr.toStdString();
    sErr = OfficeTest::ConvertAll({sCsv}, QStringLiteral("ods"), out.path(), OfficeTest::CsvUtf8InFilter());
    ASSERT_TRUE(sErr.isEmpty()) << sErr.toStdString();

    TExcelTableImport xr;
    xr.Load(OfficeTest::Converted(sCsv, out.path(), "xlsx"));
    EXPECT_EQ(ReadAll(xr), expected);
    TOOCalcTableImport cr;
    cr.Load(OfficeTest::Converted(sCsv, out.path(), "ods"));
    EXPECT_EQ(ReadAll(cr), expected);

    TExcelTableExport old;
    old.m_nFormat = TExcelTableExport::FormatExcel8;
    WriteTable(old, dir.filePath("old.xls"), kTable);
    QFile f(dir.filePath("old.xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // These bytes open the compound file format that holds Excel 97-2003 workbooks; an .xlsx is a
    // zip archive and begins otherwise.
    EXPECT_EQ(f.read(4), QByteArray("\xD0\xCF\x11\xE0"));
    TExcelTableImport oldr;
    oldr.Load(dir.filePath("old.xls"));
    EXPECT_EQ(ReadAll(oldr), Texts(kTable));
    // The Calc reader opens Excel workbooks as Calc does, old and new.
    TOOCalcTableImport calcr;
    calcr.Load(dir.filePath("old.xls"));
    EXPECT_EQ(ReadAll(calcr), Texts(kTable));
    // The second Load has to replace the first table, or the comparison would still find its rows.
    calcr.Load(OfficeTest::Converted(sCsv, out.path(), "xlsx"));
    EXPECT_EQ(ReadAll(calcr), expected);
}

// A profile made for one run converts without LibreOffice's start-up drawing self-test, which leaves
// its log in the profile of every run that takes itself for the first of a new version.
TEST(SheetTableLibreOffice, APreparedProfileConvertsWithoutTheStartUpSelfTest)
{
    if (OfficeConverterPath().isEmpty())
        GTEST_SKIP() << "soffice is not installed (package libreoffice-calc-nogui)";
    QTemporaryDir profile, dir;
    const QString sCsv = dir.filePath("t.csv");
    {
        QFile f(sCsv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a,b\n1,2\n");
    }
    QProcess p;
    // Both output channels are joined, so a failure message shows whatever the program printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(OfficeConverterPath(),
            {QStringLiteral("--headless"), QStringLiteral("--norestore"), PrepareOfficeProfile(profile.path()),
             QStringLiteral("--convert-to"), QStringLiteral("ods"), QStringLiteral("--outdir"), dir.path(), sCsv});
    ASSERT_TRUE(p.waitForFinished(300000)) << p.readAll().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("t.ods")));
    // The missing log below means something only if the profile was filled at all, so this is
    // checked first.
    EXPECT_TRUE(QFileInfo::exists(profile.filePath("user/registrymodifications.xcu")));
    EXPECT_FALSE(QFileInfo::exists(profile.filePath("user/GraphicsRenderTests.log")));
}

} // namespace
