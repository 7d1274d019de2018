// A facility's keys in the BaseQ7T key base: the table the program writes, byte by byte and as
// LibreOffice reads it, and the file left alone when the export fails.

#include "FacListTestUtil.h"
#include "foundation/uCodePage.h"
#include "model/DBF.h"
#include "model/uDbTypesFacPeople.h"
#include "support/OfficeTestUtil.h"

#include <QtEndian>

namespace {

// Drives a facility's key export and import and checks them against file bytes, LibreOffice's
// reading and the database. SetUp builds a facility in memory with a three-byte key and a six-byte
// key; the tests that need the database open it and make a facility of their own. An exported
// table has seven fields: a first record for the facility itself, then one for each key. The code
// pages are global, so SetUp sets them after the base class is ready and TearDown resets them
// before it goes.
class FacKeyBase : public FacListsDocTest
{
protected:
    void SetUp() override
    {
        FacListsDocTest::SetUp();
        SetCodePages(1252, 437);
        m_oFac = std::make_unique<TFacility>();
        m_oFac->m_sDescription = QStringLiteral("Main site");
        TKeyNum n3;
        // The lowest byte comes first, so these three bytes are the number 0x123456 and appear in
        // the table as 000000123456.
        const uint8_t a3[3] = {0x56, 0x34, 0x12};
        n3.SetData(a3, 3);
        m_oFac->NewKey(n3, false, TKeyType::ktMaster, nullptr, nullptr, false, QStringLiteral("Three bytes"), 0, -1);
        // The description has 101 characters, one more than the COMMENT field holds, so the tests
        // see it cut to 100.
        m_oFac->NewKey(TKeyNum(0xAABBCCDDEEFFull), true, TKeyType::ktUndef, nullptr, nullptr, false,
                       QString(101, QLatin1Char('x')), 0, -1);
    }
    void TearDown() override
    {
        SetCodePages(0, 0);
        FacListsDocTest::TearDown();
    }
};

TEST_F(FacKeyBase, TheExportWritesTheFacilityRecordAndOneRecordPerKey)
{
    // The last field holds the time of the export, so the clock is fixed to make the bytes
    // predictable. It is released right after the export.
    SetNowProvider([] { return EncodeDateTime(2025, 2, 3, 4, 5, 6, 0); });
    m_oFac->ExportKeysToBaseQ7tDb(File("keys.dbf"));
    SetNowProvider({});
    QFile f(File("keys.dbf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray a = f.readAll();
    // The header is 32 + 7 * 32 + 1 = 257 bytes. A record is the deletion mark plus fields of 12,
    // 4, 4, 1, 16, 100 and 16, together 154; the last byte ends the file.
    ASSERT_EQ(a.size(), 257 + 3 * 154 + 1);
    EXPECT_EQ(a[0], 3);
    EXPECT_EQ(a[29], 0); // no code-page mark: texts in the ANSI code page
    const QByteArray aCreate("03.02.2025 04:05");
    const auto Record = [&](int i) { return a.mid(257 + 154 * i, 154); };
    // The facility's record leaves the first four fields blank, 12 + 4 + 4 + 1 = 21 bytes, and has
    // 002E where a key has its number. Its date stays blank as well.
    EXPECT_EQ(Record(0), QByteArray(" ") + QByteArray(21, ' ') + QByteArray("002E").leftJustified(16) +
                             QByteArray("Main site").leftJustified(100) + QByteArray(16, ' '));
    // Keys are numbered from 1. The second field is the type: 2 for a master key, and 4 in the
    // next record for a key whose type is undefined. The time is cut to minutes to fit 16
    // characters.
    EXPECT_EQ(Record(1), QByteArray(" ") + QByteArray("1").rightJustified(12) + "   2" + "    " + "1" +
                             "000000123456    " + QByteArray("Three bytes").leftJustified(100) + aCreate);
    EXPECT_EQ(Record(2), QByteArray(" ") + QByteArray("2").rightJustified(12) + "   4" + "    " + "0" +
                             "AABBCCDDEEFF    " + QByteArray(100, 'x') + aCreate);
    EXPECT_EQ(a.back(), '\x1A');
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(m_oDir.path()).entryList({QStringLiteral("*.dbf")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("keys.dbf")});
}

TEST_F(FacKeyBase, TheExportReplacesAFileWholeOrNotAtAll)
{
    const QString sFile = File("keys.dbf");
    {
        QFile f(sFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // A description longer than the COMMENT field is cut to it.
    m_oFac->m_sDescription = QString(300, QLatin1Char('d'));
    m_oFac->ExportKeysToBaseQ7tDb(sFile);
    // The size is the same as for a short description, and nothing of the three old bytes remains.
    EXPECT_EQ(QFileInfo(sFile).size(), 257 + 3 * 154 + 1);
    // A target the table cannot be written beside raises and leaves nothing behind.
    EXPECT_THROW(m_oFac->ExportKeysToBaseQ7tDb(File("missing/keys.dbf")), ED);
    // A target that is a folder: the finished table is not put in its place.
    QDir().mkpath(File("folder.dbf"));
    EXPECT_THROW(m_oFac->ExportKeysToBaseQ7tDb(File("folder.dbf")), EFCreateError);
    EXPECT_TRUE(QFileInfo(File("folder.dbf")).isDir());
    // The filter lists files only, so folder.dbf does not show up, while a hidden temporary table
    // left behind would.
    EXPECT_EQ(QDir(m_oDir.path()).entryList({QStringLiteral("*.dbf")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("keys.dbf")});
}

TEST_F(FacKeyBase, LibreOfficeReadsTheTable)
{
    m_oFac->ExportKeysToBaseQ7tDb(File("keys.dbf"));
    const QString sOut = File("out");
    QDir().mkpath(sOut);
    const QString sError = OfficeTest::ConvertAll({File("keys.dbf")}, OfficeTest::CsvUtf8Filter(), sOut);
    ASSERT_TRUE(sError.isEmpty()) << sError.toStdString();
    const QList<QStringList> rows = OfficeTest::ReadCsvRows(OfficeTest::Converted(File("keys.dbf"), sOut, "csv"));
    // The column names come out as the first row, followed by the facility and the two keys.
    ASSERT_EQ(rows.size(), 4);
    ASSERT_EQ(rows[0].size(), 7);
    // Only the start is compared, because the heading may carry more than the field's name.
    EXPECT_TRUE(rows[0][4].startsWith(QStringLiteral("KEYNUM"))) << rows[0][4].toStdString();
    EXPECT_EQ(rows[1][4], QStringLiteral("002E"));
    EXPECT_EQ(rows[1][5], QStringLiteral("Main site"));
    EXPECT_EQ(rows[2][0], QStringLiteral("1"));
    EXPECT_EQ(rows[2][1], QStringLiteral("2"));
    EXPECT_EQ(rows[2][3], QStringLiteral("1"));
    EXPECT_EQ(rows[2][4], QStringLiteral("000000123456"));
    EXPECT_EQ(rows[2][5], QStringLiteral("Three bytes"));
    EXPECT_EQ(rows[3][4], QStringLiteral("AABBCCDDEEFF"));
    EXPECT_EQ(rows[3][5], QString(100, QLatin1Char('x')));
}

// Reading back what was written matches every key to itself: only types and descriptions come from
// the table, and the keys the table does not name go with the clear option, in memory and database.
TEST_F(FacKeyBase, AnExportedTableReadsBackOntoTheSameKeys)
{
    OpenDb();
    TFacility& f = MakeFac(QStringLiteral("Site"));
    f.m_sDescription = QStringLiteral("Main site");
    TKeyNum n3;
    const uint8_t a3[3] = {0x56, 0x34, 0x12};
    n3.SetData(a3, 3);
    TEmployee* e = f.NewEmployee(QStringLiteral("Ann"), QStringLiteral("Berg"), QString(), 0, nullptr, nullptr, nullptr,
                                 false, QString(), QString(), QString(), QString());
    TAccessRight* ar = f.NewAccessRight(QStringLiteral("All"), QString(), false, nullptr, -1);
    f.NewKey(n3, true, TKeyType::ktMaster, e, ar, true, QStringLiteral("Three bytes"), 0, -1);
    f.NewKey(TKeyNum(0xAABBCCDDEEFFull), false, TKeyType::ktUndef, nullptr, nullptr, false, QStringLiteral("Six"), 0,
             -1);
    f.ExportKeysToBaseQ7tDb(File("keys.dbf"));
    // Both changes come after the export, so the import has something to undo: a description to
    // restore, and a key unknown to the table for the clear option to remove.
    f.m_oKeys[0]->SetDescription(QStringLiteral("changed"));
    f.NewKey(TKeyNum(0x77), false, TKeyType::ktSimple, nullptr, nullptr, false, QStringLiteral("gone"), 0, -1);

    f.ImportKeysFromBaseQ7tDb(File("keys.dbf"), true);
    ASSERT_EQ(f.m_oKeys.Count(), 2);
    const TFacKey* k = f.m_oKeys[0];
    EXPECT_EQ(k->m_rKeyNum, n3);
    EXPECT_EQ(k->m_nKeyType, TKeyType::ktMaster);
    EXPECT_TRUE(k->Functional());
    // Employee, access right and the individual flag are not in the table. They survive only
    // because the import updates the matching key object's data instead of building a new key.
    EXPECT_EQ(k->m_pEmployee, e);
    EXPECT_EQ(k->m_pAccessRight, ar);
    EXPECT_TRUE(k->m_fArIndividual);
    EXPECT_EQ(k->Description(), QStringLiteral("Three bytes"));
    // The undefined type was written as 4, and 4 is read as simple, so this one value does not
    // survive the round trip.
    EXPECT_EQ(f.m_oKeys[1]->m_nKeyType, TKeyType::ktSimple); // a key without a type reads back simple
    // Compares the database rows with the facility in memory, so a change made in only one of them
    // fails here.
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
}

TEST_F(FacKeyBase, AShorterNumberUpdatesTheKeyItMatchesAndKeepsItsNumber)
{
    TFacility& f = *m_oFac;
    // SetUp has already added two keys, so this one has index 2.
    f.NewKey(TKeyNum(0x0000AA987654ull), false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), 0, -1);
    TDBF dbf;
    dbf.SetTableName(File("n.dbf"));
    // Built by hand without a KEYNUM field: the key number comes as a decimal in the third field
    // or as hex pairs in the fourth.
    for (const char* s : {"N", "ATTR", "NUM", "KEY", "X", "COMMENT"})
        dbf.AddFieldDefs(QLatin1String(s), TFLDType::bfString, 12, 0);
    dbf.CreateTable();
    dbf.Append();
    dbf.SetFieldData(2, QStringLiteral("3"));
    // Written as the decimal 9991764. It equals the lower three bytes of 0xAA987654, which is
    // enough to match that key; its fourth byte must not be lost in the update.
    dbf.SetFieldData(3, QString::number(0x987654));
    dbf.SetFieldData(6, QStringLiteral("short"));
    dbf.Append();
    dbf.SetFieldData(4, QStringLiteral("0A0B0C0D0E0F")); // read pair by pair: 0F0E0D0C0B0A
    dbf.Close();
    f.ImportKeysFromBaseQ7tDb(File("n.dbf"), false);
    // Without the clear option the two keys from SetUp stay although the table does not name them.
    // The first record updates a key and the second adds one, which makes four.
    ASSERT_EQ(f.m_oKeys.Count(), 4);
    EXPECT_EQ(f.m_oKeys[2]->m_rKeyNum, TKeyNum(0x0000AA987654ull));
    EXPECT_EQ(f.m_oKeys[2]->m_nKeyType, TKeyType::ktBlocking);
    EXPECT_EQ(f.m_oKeys[2]->Description(), QStringLiteral("short"));
    EXPECT_EQ(f.m_oKeys[3]->m_rKeyNum, TKeyNum(0x0F0E0D0C0B0Aull));
}

TEST_F(FacKeyBase, FilesThatAreNoKeyBaseAndFailedWritesChangeNothing)
{
    OpenDb();
    TFacility& f = MakeFac(QStringLiteral("Site"));
    f.NewKey(TKeyNum(0x11), false, TKeyType::ktSimple, nullptr, nullptr, false, QStringLiteral("one"), 0, -1);
    f.NewKey(TKeyNum(0x22), false, TKeyType::ktSimple, nullptr, nullptr, false, QStringLiteral("two"), 0, -1);
    f.ExportKeysToBaseQ7tDb(File("keys.dbf"));
    QFile src(File("keys.dbf"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    const QByteArray aGood = src.readAll();
    // Changed after the export, so even an import that stops halfway would show by bringing the
    // old description back.
    f.m_oKeys[0]->SetDescription(QStringLiteral("changed"));
    const QString sBefore = Canon(f);

    QByteArray aVersion = aGood;
    aVersion[0] = char(0x83);
    QByteArray aFive = aGood; // five field descriptors: the header ends early
    // Bytes 8 and 9 hold the header size; 193 stands for five fields where the export writes
    // seven.
    qToLittleEndian<uint16_t>(32 + 5 * 32 + 1, aFive.data() + 8);
    // The file drops from 720 to 560 bytes. The last record would start at 565, so the one before
    // it loses its final 5 bytes too, while the header still counts three.
    QByteArray aShort = aGood.left(aGood.size() - 160); // the last record cut off
    for (const QByteArray& a : {aVersion, aFive, aShort}) {
        WriteText(QStringLiteral("bad.dbf"), a);
        try {
            // The clear option is on, so a file refused too late would already have cost the
            // facility its keys.
            f.ImportKeysFromBaseQ7tDb(File("bad.dbf"), true);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Bad file format."));
        }
        EXPECT_EQ(Canon(f), sBefore);
    }
    // A key row the database refuses: memory and database stay as they were.
    f.NewKey(TKeyNum(0x33), false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), 0, -1);
    f.ExportKeysToBaseQ7tDb(File("three.dbf"));
    // The key is in the table but no longer in the facility, so the import has to insert it. Its
    // empty description is the value given to RefuseInsert below.
    f.DeleteKey(2);
    const QString sBefore2 = Canon(f);
    RefuseInsert("card", "description", "");
    EXPECT_ANY_THROW(f.ImportKeysFromBaseQ7tDb(File("three.dbf"), true));
    EXPECT_EQ(Canon(f), sBefore2);
    // The stored rows are compared with the state before the import, so a partly saved import
    // would be noticed even if memory was restored.
    EXPECT_EQ(Stored(f), Sorted(sBefore2));
}

} // namespace
