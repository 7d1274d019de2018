// The event-log page's rules: the archives of a log folder made by the test (day and month archives,
// bad names, impossible dates, a folder), finding a day among them, the drop-down's entries and the
// files they stand for, the remembered choice, the export of the shown columns in their order (CSV
// written by the program's writer and read back), and the event variables of a logged event.

#include "controller_pages/uCtrEventLogPgRules.h"

#include "app/uAppVars.h"
#include "controller_pages/uCtrEvLogViewData.h"
#include "foundation/uDateTimeFormat.h"
#include "foundation/uKeyFormat.h"
#include "foundation/uKeyNum.h"
#include "foundation/uTableExport.h"
#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCtrEvLog.h"
#include "storage/uDbDoc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using EvCol = TEventsColumnId;

// Checks how log archives are recognised by name, listed by date and offered as drop-down entries,
// and how shown rows are exported. Touch makes empty files, which is enough because an archive's
// date comes from its name alone. Two fixed entries precede the archives, so archive i is entry i
// + 2; the remembered choice, the entry's target and the stored date all depend on that shift. The
// export test passes records from a log writer through the table into a CSV file and back, then
// reads event variables from the same table.
void Touch(const QString& APath)
{
    QFile f(APath);
    // ASSERT_TRUE can only be used in a function returning void. A failure here leaves Touch but
    // not the calling test, which runs on without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(CtrEventLogPgRules, ArchiveNames)
{
    // A date of 0 means that the name is not accepted as an archive.
    struct Case
    {
        const char* name;
        TDateTime date;
    };
    // Eight digits are day, month and year; six are month and year and give the first of the
    // month. The rejected names include 31 February, month 13, a seven-digit number, and a letter
    // or a plus sign in place of a digit; the prefix must be in capitals.
    const Case cases[] = {
        {"VN05032024.csv", EncodeDate(2024, 3, 5)},
        {"VN032024.csv", EncodeDate(2024, 3, 1)},
        {"VN29022024.csv", EncodeDate(2024, 2, 29)},
        {"VN31022024.csv", 0},
        {"VN5032024.csv", 0},
        {"VN132024.csv", 0},
        {"VN0A032024.csv", 0},
        {"VN+5032024.csv", 0},
        {"ZOZI.csv", 0},
        {"VN05032024.txt", 0},
        {"vn05032024.csv", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArchiveFileDate(QString::fromLatin1(c.name)), c.date) << c.name;
}

TEST(CtrEventLogPgRules, TheArchivesOfAFolderAscending)
{
    QTemporaryDir dir;
    // The names are created out of order, so the ascending result can't come from the order of
    // creation.
    for (const char* s : {"VN05032024.csv", "VN032024.csv", "ZOZI.csv", "VN5032024.csv", "VN31022024.csv",
                          "VN01012023.csv", "VN122023.csv"})
        Touch(dir.filePath(QString::fromLatin1(s)));
    // The folder's name would pass as an archive of 1 February 2024, so it has to be left out for
    // being a folder.
    QDir(dir.path()).mkdir(QStringLiteral("VN01022024.csv"));
    const std::vector<TLogEvFileInfo> a = ListLogArchives(dir.path());
    QStringList names;
    for (const TLogEvFileInfo& r : a)
        names << r.m_sFileName;
    // The order is by date, not by name: VN122023 stands for 1 December 2023 and comes before
    // VN032024, though as text it would sort after it.
    EXPECT_EQ(names, (QStringList{"VN01012023.csv", "VN122023.csv", "VN032024.csv", "VN05032024.csv"}))
        << names.join(u' ').toStdString();
    EXPECT_TRUE(ListLogArchives(dir.filePath(QStringLiteral("missing"))).empty());

    // A day is found by its date part; the monthly archive stands for its first day.
    EXPECT_EQ(FindLogDate(a, EncodeDateTime(2024, 3, 5, 17, 0, 0, 0)), 3);
    EXPECT_EQ(FindLogDate(a, EncodeDate(2024, 3, 1)), 2);
    // A monthly archive does not answer for the other days of its month, so 2 March is not found.
    EXPECT_EQ(FindLogDate(a, EncodeDate(2024, 3, 2)), -1);
    EXPECT_EQ(FindLogDate({}, EncodeDate(2024, 3, 2)), -1);

    // The remembered choice: "None" without showing, "Current" for date 0, else the day's archive or
    // nothing when it is gone.
    EXPECT_EQ(RememberedLogShow(false, EncodeDate(2024, 3, 5), a), kLogShowNone);
    EXPECT_EQ(RememberedLogShow(true, 0, a), kLogShowCurrent);
    // The day is archive 3, and the two fixed entries in front make it entry 5.
    EXPECT_EQ(RememberedLogShow(true, EncodeDate(2024, 3, 5), a), 5);
    EXPECT_EQ(RememberedLogShow(true, EncodeDate(2025, 1, 1), a), -1);

    // What the entries show and remember.
    EXPECT_EQ(LogShowItems(a),
              (QStringList{QStringLiteral("None"), QStringLiteral("Current"), DateToStr(a[0].m_dtDate),
                           DateToStr(a[1].m_dtDate), DateToStr(a[2].m_dtDate), DateToStr(a[3].m_dtDate)}));
    const TLogShowTarget none = LogShowTarget(0, dir.path(), a);
    EXPECT_EQ(none.sPath, QString());
    EXPECT_EQ(none.sTitle, QStringLiteral("None"));
    const TLogShowTarget curr = LogShowTarget(1, dir.path(), a);
    EXPECT_EQ(curr.sPath, dir.filePath(QStringLiteral("ZOZI.csv")));
    EXPECT_EQ(curr.dtDate, 0);
    // Entry 5 leads back to archive 3, the reverse of the remembered choice above.
    const TLogShowTarget day = LogShowTarget(5, dir.path(), a);
    EXPECT_EQ(day.sPath, dir.filePath(QStringLiteral("VN05032024.csv")));
    EXPECT_EQ(day.sTitle, DateToStr(EncodeDate(2024, 3, 5)));
    EXPECT_EQ(day.dtDate, EncodeDate(2024, 3, 5));
    // 77.0 is just a recognisable earlier date, to tell a value that was kept from one that was
    // replaced.
    EXPECT_EQ(LogShowDateToStore(0, 77.0, a), 77.0) << "None keeps the date remembered";
    // 0 is the date that RememberedLogShow turns back into the "Current" entry.
    EXPECT_EQ(LogShowDateToStore(1, 77.0, a), 0.0);
    EXPECT_EQ(LogShowDateToStore(4, 77.0, a), EncodeDate(2024, 3, 1));
}

class CtrEventLogExport : public ConnDocTest
{
protected:
    // The list is attached to the view data and the view data points to m_oFile, so they are
    // released in that order, the user before what it uses.
    void TearDown() override
    {
        m_pTester.reset();
        m_pList.reset();
        m_pVD.reset();
        m_oFile.Close();
        ConnDocTest::TearDown();
    }
    TEvLogFile m_oFile;
    std::unique_ptr<TCtrEvLogViewData> m_pVD;
};

TEST_F(CtrEventLogExport, TheShownColumnsInTheirOrder)
{
    for (int c = 1; c <= kEventsColumnCount; ++c)
        ShowColumn(TMyTableId::mtiEvLog, c, c != int(EvCol::EventsColKeyNumber));
    QTemporaryDir dir;
    {
        // The writer lives in its own block and is destroyed before m_oFile opens the same file
        // for reading.
        TEvLogFile w;
        w.SetFileName(dir.filePath(QStringLiteral("ZOZI.csv")));
        TEvLogParams values;
        TEvLogParsOrder order;
        // Parameter 1 is included in the values but has no place in the order, which starts at
        // parameter 2: parameter 2 goes to slot 0 and parameter 16 to slot 14.
        for (int i = 1; i <= 16; ++i) {
            values.Include(TEvLogParam(i));
            if (i >= 2)
                order[size_t(i - 2)] = TEvLogParam(i);
        }
        w.SetEvLogSValues(values);
        w.SetParsOrder(order);
        w.OpenToWrite(false);
        TEvLogRec r;
        r.m_nEvPos = 41;
        r.m_nTypeId = CtrEventTypeToCode(TCtrEventType::ceKeyOpen);
        r.m_dtDate = EncodeDateTime(2024, 3, 15, 10, 20, 30, 0);
        r.m_nDirect = TPassageDirection::pdOut;
        r.m_sKeyNum = QStringLiteral("ABC");
        // The name holds a semicolon and quotes, characters with a meaning in CSV; the avName
        // check below proves that they survive the log file.
        r.m_sUserName = QStringLiteral("Ann; \"Stone\"");
        w.AddEvent(r);
        // The record is reused, so the second row keeps the date, direction and key of the first.
        r.m_nEvPos = 42;
        r.m_nTypeId = CtrEventTypeToCode(TCtrEventType::ceSecurityState);
        r.m_nSubTypeId = 5;
        r.m_sUserName.clear();
        w.AddEvent(r);
    }
    m_oFile.SetFileName(dir.filePath(QStringLiteral("ZOZI.csv")));
    m_oFile.OpenToRead();
    m_pVD = std::make_unique<TCtrEvLogViewData>();
    m_pVD->SetFile(&m_oFile);
    Attach(*m_pVD, {});
    m_pVD->UpdateColumnState(m_pList.get(), false);
    ASSERT_EQ(m_pVD->GetCount(), 2);

    const QString sOut = dir.filePath(QStringLiteral("out.csv"));
    TCsvTableExport csv;
    // The importer below has to be given the same delimiter, or the cells would be split
    // differently.
    csv.m_sDelim = QStringLiteral(";");
    csv.m_fUtf8 = true;
    ASSERT_TRUE(
        ExportEvLogRows(*m_pVD, {int(EvCol::EventsColIdx), int(EvCol::EventsColDate), int(EvCol::EventsColEvent)}, csv, sOut));
    TCsvTableImport in;
    in.m_chDelim = QLatin1Char(';');
    in.Load(sOut);
    // Reads three cells and moves the importer past them, so it can be called only once for each
    // row.
    const auto row = [&in] {
        QStringList a;
        QString s;
        for (int c = 0; c < 3; ++c) {
            in.GetAsString(s);
            a << s;
            in.NextColumn(1);
        }
        return a;
    };
    // The header is read before the first NextRow, since Load already stands on the first line.
    EXPECT_EQ(row(), (QStringList{"#", "Date", "Event"}));
    ASSERT_TRUE(in.NextRow());
    EXPECT_EQ(row(), (QStringList{"41", DateTimeToStr(EncodeDateTime(2024, 3, 15, 10, 20, 30, 0)),
                                  "The key is found, the door is open"}));
    ASSERT_TRUE(in.NextRow());
    // Sub-type 5 puts the finer security text into the export, not the general text of the type.
    EXPECT_EQ(row()[2], QStringLiteral("Alarm is ON by tamper"));

    // The event variables of the first row.
    TEvLogRec rec;
    ASSERT_TRUE(m_pVD->GetEvent(0, rec));
    TAppVarValue v;
    EXPECT_TRUE(EvLogRecVarValue(TAppVarKind::avName, rec, nullptr, v));
    EXPECT_EQ(v.m_rData.m_sStr, QStringLiteral("Ann; \"Stone\""));
    EXPECT_TRUE(EvLogRecVarValue(TAppVarKind::avKeyNum, rec, nullptr, v));
    EXPECT_EQ(v.m_nType, TAppVarValType::avvStr);
    EXPECT_EQ(v.m_rData.m_sStr, QStringLiteral("ABC")) << "a key text no format reads stays text";
    EXPECT_TRUE(EvLogRecVarValue(TAppVarKind::avEventDirect, rec, nullptr, v));
    EXPECT_EQ(v.m_rData.m_nInt, int64_t(TPassageDirection::pdOut));
    // With a null third argument this kind is refused, while the kinds above are answered from the
    // record itself.
    EXPECT_FALSE(EvLogRecVarValue(TAppVarKind::avCtrSn, rec, nullptr, v));
}

} // namespace
