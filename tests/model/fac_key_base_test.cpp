// A facility's keys in the BaseQ7T key base: the table the program writes, byte by byte and as
// LibreOffice reads it, and the file left alone when the export fails.

#include "FacTestUtil.h"
#include "foundation/uCodePage.h"
#include "model/DBF.h"
#include "model/uDbTypesFacPeople.h"
#include "support/OfficeTestUtil.h"

namespace {

class FacKeyBase : public FacDocTest
{
protected:
    void SetUp() override
    {
        FacDocTest::SetUp();
        SetCodePages(1252, 437);
        m_oFac = std::make_unique<TFacility>();
        m_oFac->m_sDescription = QStringLiteral("Main site");
        TKeyNum n3;
        const uint8_t a3[3] = {0x56, 0x34, 0x12};
        n3.SetData(a3, 3);
        m_oFac->NewKey(n3, false, TKeyType::ktMaster, nullptr, nullptr, false, QStringLiteral("Three bytes"), 0, -1);
        m_oFac->NewKey(TKeyNum(0xAABBCCDDEEFFull), true, TKeyType::ktUndef, nullptr, nullptr, false,
                       QString(101, QLatin1Char('x')), 0, -1);
    }
    void TearDown() override
    {
        SetCodePages(0, 0);
        FacDocTest::TearDown();
    }
    QString File(const char* AName) const { return m_oDir.filePath(QString::fromLatin1(AName)); }
};

TEST_F(FacKeyBase, TheExportWritesTheFacilityRecordAndOneRecordPerKey)
{
    SetNowProvider([] { return EncodeDateTime(2025, 2, 3, 4, 5, 6, 0); });
    m_oFac->ExportKeysToBaseQ7tDb(File("keys.dbf"));
    SetNowProvider({});
    QFile f(File("keys.dbf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray a = f.readAll();
    ASSERT_EQ(a.size(), 257 + 3 * 154 + 1);
    EXPECT_EQ(a[0], 3);
    EXPECT_EQ(a[29], 0); // no code-page mark: texts in the ANSI code page
    const QByteArray aCreate("03.02.2025 04:05");
    const auto Record = [&](int i) { return a.mid(257 + 154 * i, 154); };
    EXPECT_EQ(Record(0), QByteArray(" ") + QByteArray(21, ' ') + QByteArray("002E").leftJustified(16) +
                             QByteArray("Main site").leftJustified(100) + QByteArray(16, ' '));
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
    EXPECT_EQ(QFileInfo(sFile).size(), 257 + 3 * 154 + 1);
    // A target the table cannot be written beside raises and leaves nothing behind.
    EXPECT_THROW(m_oFac->ExportKeysToBaseQ7tDb(File("missing/keys.dbf")), ED);
    // A target that is a folder: the finished table is not put in its place.
    QDir().mkpath(File("folder.dbf"));
    EXPECT_THROW(m_oFac->ExportKeysToBaseQ7tDb(File("folder.dbf")), EFCreateError);
    EXPECT_TRUE(QFileInfo(File("folder.dbf")).isDir());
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
    ASSERT_EQ(rows.size(), 4);
    ASSERT_EQ(rows[0].size(), 7);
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

} // namespace
