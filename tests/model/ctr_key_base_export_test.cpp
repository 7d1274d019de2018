// A controller's key memory written as a BaseQ7T key base: read back by the program's key-base
// reader and by LibreOffice, one record more than there are keys (the first names the controller and
// has no ID), comments of holder and description, one creation time, and a stopped export leaving the
// file that was there.

#include "CtrEvLogTestUtil.h"
#include "model/DBF.h"
#include "model/uCtrKeyBaseExport.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesKeyBase.h"
#include "support/OfficeTestUtil.h"

namespace {

// Adds a sample controller with four different keys to the event log fixture, whose directory
// m_oDir receives the files.
class CtrKeyBaseExport : public CtrEvLogFixture
{
protected:
    QString File(const char* AName) const { return m_oDir.filePath(QString::fromLatin1(AName)); }
    // Keys: a 3-byte master key with holder and description, a 6-byte blocking key with a description
    // only, an empty number, and a simple key with a holder only.
    TCtrInfo& Sample()
    {
        TCtrInfo& c = NewCtr({}, 16);
        // Model, serial number and address go into the first record of the base and its title.
        c.m_nModel = TCtrModel::ctrmQ7tNet;
        c.m_nSn = 4321;
        c.m_nAddress = 5;
        c.OpenCardsDump();
        TKeyNum n3;
        // SetData takes the lowest byte first, so these bytes make the number 0x123456.
        const uint8_t a3[3] = {0x56, 0x34, 0x12};
        n3.SetData(a3, 3);
        TDKey* k1 = c.m_oCardsDump->m_oKeys[c.AddKey(n3, TKeyType::ktMaster, 0, 0)];
        c.SetKeyEmployee2(k1, QStringLiteral("Ann"), QStringLiteral("Berg"), QString());
        // The outer spaces are there to show that the export trims the description.
        c.SetKeyEmployee(k1, ckmDescription, QString(), QStringLiteral("  front desk "), QString());
        TDKey* k2 = c.m_oCardsDump->m_oKeys[c.AddKey(TKeyNum(0xAABBCCDDEEFFULL), TKeyType::ktBlocking, 0, 0)];
        // 150 characters are more than the comment field holds, so the export has to cut them.
        c.SetKeyEmployee(k2, ckmDescription, QString(), QString(150, QLatin1Char('x')), QString());
        c.AddKey(TKeyNum(), TKeyType::ktSimple, 0, 0);
        TDKey* k4 = c.m_oCardsDump->m_oKeys[c.AddKey(TKeyNum(0x0102), TKeyType::ktSimple, 0, 0)];
        c.SetKeyEmployee2(k4, QStringLiteral("Bob"), QStringLiteral("Cole"), QString());
        return c;
    }
};

// The two parts are joined by a dot only when both are switched on and not empty, so a missing
// part leaves no stray dot.
TEST(CtrKeyBaseTexts, CommentsJoinHolderAndTrimmedDescriptionByTheOptions)
{
    const struct
    {
        const char* sName;
        const char* sDescr;
        bool fName, fComment;
        const char* sResult;
    } cases[] = {
        {"Berg Ann", " desk ", true, true, "Berg Ann.desk"}, {"Berg Ann", "", true, true, "Berg Ann"},
        {"", "desk", true, true, "desk"},                     {"Berg Ann", "desk", false, true, "desk"},
        {"Berg Ann", "desk", true, false, "Berg Ann"},        {"Berg Ann", "desk", false, false, ""},
    };
    for (const auto& t : cases)
        EXPECT_EQ(CtrKeyBaseComment(QString::fromUtf8(t.sName), QString::fromUtf8(t.sDescr), t.fName, t.fComment),
                  QString::fromUtf8(t.sResult))
            << t.sName << "/" << t.sDescr << "/" << t.fName << t.fComment;
}

// Exports the sample and reads it twice: with the key-base reader, which gives only the keys, and
// as a raw table, which also shows the controller record.
TEST_F(CtrKeyBaseExport, TheBaseHoldsTheControllerRecordThenEveryKey)
{
    TCtrInfo& c = Sample();
    std::vector<int64_t> aProgress;
    // The callback gets the position from 0 and the total number of keys, and returns true to go
    // on. The controller record is not counted.
    ExportKeysToQX58(c, File("keys.dbf"), true, true, [&](const TCtrInfo*, int64_t ACur, int64_t ATotal) {
        EXPECT_EQ(ATotal, 4);
        aProgress.push_back(ACur);
        return true;
    });
    EXPECT_EQ(aProgress, (std::vector<int64_t>{0, 1, 2, 3}));

    const TKeyBaseReader r(File("keys.dbf"));
    EXPECT_EQ(r.Layout(), 4);
    EXPECT_EQ(r.HeaderRecordCount(), 5) << "one record more than keys";
    // Stops the test here if the count is wrong, because the checks below index the records
    // directly.
    ASSERT_EQ(r.Records().size(), 4u);
    // The text is padded to 12 digits even for a 3-byte number, so the length has to be taken from
    // fShort.
    EXPECT_EQ(r.Records()[0].sKeyText, QStringLiteral("000000123456"));
    EXPECT_TRUE(r.Records()[0].fShort);
    EXPECT_EQ(r.Records()[0].nAttr, 2);
    EXPECT_EQ(r.Records()[0].sComment, QStringLiteral("Berg Ann.front desk"));
    EXPECT_EQ(r.Records()[1].sKeyText, QStringLiteral("AABBCCDDEEFF"));
    EXPECT_EQ(r.Records()[1].nAttr, 3);
    EXPECT_EQ(r.Records()[1].sComment, QString(100, QLatin1Char('x'))) << "cut to the field";
    EXPECT_EQ(r.Records()[2].sKeyText, QStringLiteral("000000000000")) << "an empty number is written too";
    EXPECT_EQ(r.Records()[3].sComment, QStringLiteral("Cole Bob"));

    TDBF dbf;
    dbf.SetTableName(File("keys.dbf"));
    dbf.Open();
    dbf.First();
    EXPECT_EQ(dbf.GetFieldData(1).trimmed(), QString()) << "the first record has no ID";
    // In the key records this field holds the number of the key; in the first record it holds a
    // code instead, 002E for this sample.
    EXPECT_EQ(dbf.GetFieldData(5).trimmed(), QStringLiteral("002E"));
    EXPECT_EQ(dbf.GetFieldData(6).trimmed(), CtrKeyBaseTitle(c));
    EXPECT_TRUE(CtrKeyBaseTitle(c).endsWith(QStringLiteral(" s/n: 4321 addr: 5"))) << CtrKeyBaseTitle(c).toStdString();
    dbf.Next();
    EXPECT_EQ(dbf.GetFieldData(1).trimmed(), QStringLiteral("1"));
    // Kept from the first key record to be compared with the last one.
    const QString sCreate = dbf.GetFieldData(7).trimmed();
    EXPECT_EQ(sCreate.size(), 16) << sCreate.toStdString();
    dbf.Last();
    EXPECT_EQ(dbf.GetFieldData(1).trimmed(), QStringLiteral("4"));
    EXPECT_EQ(dbf.GetFieldData(7).trimmed(), sCreate) << "the time is taken once";
    dbf.Close();

    // An unknown model: no title.
    c.m_nModel = TCtrModel::ctrModelUndef;
    EXPECT_TRUE(CtrKeyBaseTitle(c).isEmpty());
}

// The export is stopped halfway, and the old file must still have its content, so the new table
// may not replace it before it is complete.
TEST_F(CtrKeyBaseExport, AStoppedExportLeavesTheFileThatWasThere)
{
    TCtrInfo& c = Sample();
    {
        // The inner block closes the file before the export starts.
        QFile f(File("keys.dbf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    ExportKeysToQX58(c, File("keys.dbf"), true, true,
                     [](const TCtrInfo*, int64_t ACur, int64_t) { return ACur < 2; });
    QFile f(File("keys.dbf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("older"));
    // Hidden files are listed too, and the filter matches the extension anywhere in the name, so a
    // leftover under a changed name would be counted as well.
    EXPECT_EQ(QDir(m_oDir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".dbf")).size(), 1)
        << "no temporary table left";
}

// An independent reader guards against an error that the program's own writer and reader share.
TEST_F(CtrKeyBaseExport, LibreOfficeReadsTheBase)
{
    TCtrInfo& c = Sample();
    ExportKeysToQX58(c, File("keys.dbf"), true, true);
    const QString sOut = File("out");
    // Creates the output directory before the conversion writes into it.
    QDir().mkpath(sOut);
    const QString sError = OfficeTest::ConvertAll({File("keys.dbf")}, OfficeTest::CsvUtf8Filter(), sOut);
    ASSERT_TRUE(sError.isEmpty()) << sError.toStdString();
    const QList<QStringList> rows = OfficeTest::ReadCsvRows(OfficeTest::Converted(File("keys.dbf"), sOut, "csv"));
    ASSERT_EQ(rows.size(), 6) << "header, controller record, four keys";
    // Columns count from 0 here, so column 4 is field 5 of the table.
    EXPECT_EQ(rows[1][4], QStringLiteral("002E"));
    EXPECT_EQ(rows[2][4], QStringLiteral("000000123456"));
    EXPECT_EQ(rows[2][5], QStringLiteral("Berg Ann.front desk"));
    // Header and controller record come first, so the key with ID n stands in row n + 1.
    EXPECT_EQ(rows[5][0], QStringLiteral("4"));
}

} // namespace
