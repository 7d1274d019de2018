// The keys page's export rules without a screen: the save dialog's filter entries and kinds both ways,
// the extension a bare name gets, the menu order, what the generic export starts from and what it
// remembers; and the export itself: CSV with the shown columns only, in their order, and Excel and
// Calc workbooks and JSON read back by the record's own importers as the same keys.

#include "controller_pages/uCtrKeysExport.h"

#include "foundation/uAppSettings.h"
#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesFacPeople.h"

#include <gtest/gtest.h>

namespace {

using E = TCtrKeyExportKind;
using KeyCol = TCtrKeyColumnId;

TEST(CtrKeysExportRules, FilterEntriesAndKindsBothWays)
{
    const std::pair<E, int> cases[] = {{E::ckeCsvFile, 1},   {E::ckeMsExcelFile, 2}, {E::ckeMsExcel8File, 3},
                                       {E::ckeOOCalcFile, 4}, {E::ckeKorvoDB, 5},     {E::ckeBaseQ7tDB, 6},
                                       {E::ckeJsonFile, 7}};
    for (const auto& [k, n] : cases) {
        EXPECT_EQ(CtrKeyExportFilterIndex(k), n) << int(k);
        EXPECT_EQ(CtrKeyExportKindOfFilter(n), k) << n;
        EXPECT_TRUE(CtrKeyExportNeedsFile(k));
    }
    for (E k : {E::ckeMsExcel, E::ckeOOCalc, E::ckeCtrKeyExportUndef}) {
        EXPECT_EQ(CtrKeyExportFilterIndex(k), 0);
        EXPECT_FALSE(CtrKeyExportNeedsFile(k));
    }
    for (int n : {0, 8, -1})
        EXPECT_EQ(CtrKeyExportKindOfFilter(n), E::ckeCtrKeyExportUndef) << n;
    EXPECT_EQ(CtrKeyExportFilter().split(u'|').size(), 14);
    EXPECT_TRUE(CtrKeyExportFilter().startsWith(QStringLiteral("CSV file (*.csv)|*.csv|Microsoft Excel file")));

    // The extension only for a name without one.
    const std::tuple<const char*, E, const char*> names[] = {
        {"/k/keys", E::ckeCsvFile, "/k/keys.csv"},      {"/k/keys.txt", E::ckeCsvFile, "/k/keys.txt"},
        {"/k.d/keys", E::ckeMsExcel8File, "/k.d/keys.xls"}, {"keys", E::ckeOOCalcFile, "keys.ods"},
        {"keys", E::ckeKorvoDB, "keys.gdb"},            {"keys", E::ckeBaseQ7tDB, "keys.dbf"},
        {"keys", E::ckeJsonFile, "keys.json"},          {"keys", E::ckeMsExcelFile, "keys.xlsx"},
    };
    for (const auto& [sIn, k, sOut] : names)
        EXPECT_EQ(CtrKeyExportFileName(QString::fromUtf8(sIn), k), QString::fromUtf8(sOut)) << sIn;
}

TEST(CtrKeysExportRules, MenuOrderCaptionsAndEnabling)
{
    EXPECT_EQ(CtrKeyExportMenuKinds(), (std::vector<E>{E::ckeCsvFile, E::ckeMsExcel, E::ckeMsExcelFile, E::ckeOOCalc,
                                                       E::ckeOOCalcFile, E::ckeJsonFile, E::ckeKorvoDB,
                                                       E::ckeBaseQ7tDB}));
    QStringList a;
    for (E k : CtrKeyExportMenuKinds())
        a << CtrKeyExportCaption(k);
    EXPECT_EQ(a, (QStringList{"Export to CSV file...", "Open in the spreadsheet program (.xlsx)", "Export to Microsoft Excel file...",
                              "Export to LibreOffice Calc", "Export to LibreOffice Calc file...",
                              "Export to JSON file...", QStringLiteral("Export to Korvo database…"),
                              "Export to BaseQ7T database..."}));
    EXPECT_FALSE(CtrKeyExportEnabled(E::ckeCsvFile, 0));
    EXPECT_TRUE(CtrKeyExportEnabled(E::ckeCsvFile, 1));
    for (E k : {E::ckeJsonFile, E::ckeKorvoDB, E::ckeBaseQ7tDB})
        EXPECT_TRUE(CtrKeyExportEnabled(k, 0));
    EXPECT_EQ(CtrKeyExportProgressCaption(E::ckeCsvFile, QStringLiteral("/k/a.csv")),
              QStringLiteral("Exporting keys to \"/k/a.csv\"..."));
    EXPECT_EQ(CtrKeyExportProgressCaption(E::ckeMsExcel, QString()), QStringLiteral("Exporting keys to \"Excel\"..."));
    EXPECT_EQ(CtrKeyExportProgressCaption(E::ckeOOCalc, QString()),
              QStringLiteral("Exporting keys to \"OpenOffice\"..."));
    EXPECT_EQ(CtrKeyExportProgressCaption(E::ckeKorvoDB, QStringLiteral("x")),
              QStringLiteral("Export keys to Korvo Database..."));
    EXPECT_TRUE(CtrKeyExportProgressCaption(E::ckeJsonFile, QStringLiteral("x")).isEmpty()) << "written at once";
}

TEST(CtrKeysExportRules, TheGenericExportStartsFromWhatWasRemembered)
{
    TAppSettings s(false);
    // Before any export (the settings' default kind without a file): nothing.
    EXPECT_FALSE(CtrKeyExportStart(E::ckeCtrKeyExportUndef, s).has_value());
    s.m_nCtrKeyExportKind = E::ckeCtrKeyExportUndef;
    EXPECT_FALSE(CtrKeyExportStart(E::ckeCtrKeyExportUndef, s).has_value());
    // A kind given starts with no file.
    s.m_sCtrKeyExportPath = QStringLiteral("/k/old.csv");
    const auto oGiven = CtrKeyExportStart(E::ckeBaseQ7tDB, s);
    ASSERT_TRUE(oGiven.has_value());
    EXPECT_EQ(oGiven->nKind, E::ckeBaseQ7tDB);
    EXPECT_TRUE(oGiven->sFile.isEmpty());

    s.SetModifiedFlag(false);
    EXPECT_TRUE(RememberCtrKeyExport(s, E::ckeCsvFile, QStringLiteral("/k/keys.csv")));
    EXPECT_TRUE(s.Modified());
    auto o = CtrKeyExportStart(E::ckeCtrKeyExportUndef, s);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->nKind, E::ckeCsvFile);
    EXPECT_EQ(o->sFile, QStringLiteral("/k/keys.csv"));
    s.SetModifiedFlag(false);
    EXPECT_FALSE(RememberCtrKeyExport(s, E::ckeCsvFile, QStringLiteral("/k/keys.csv")));
    EXPECT_FALSE(s.Modified());

    // The running Excel clears the remembered file, and is remembered without one.
    EXPECT_TRUE(RememberCtrKeyExport(s, E::ckeMsExcel, QStringLiteral("Excel")));
    EXPECT_TRUE(s.m_sCtrKeyExportPath.isEmpty());
    o = CtrKeyExportStart(E::ckeCtrKeyExportUndef, s);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->nKind, E::ckeMsExcel);
}

class CtrKeysExport : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(m_pCvt, 0), 1, QStringLiteral("Door"));
        m_pCtr->SetBankSizeAndFlags(192 + 8 * 64, {});
        m_pCtr->OpenCardsDump();
        m_pCtr->ClearKeys();
    }
    TCtrInfo* Reader()
    {
        TCtrInfo* p = NewCtr(Port(m_pCvt, 0), 2, QStringLiteral("Reader"));
        p->SetBankSizeAndFlags(192 + 8 * 64, {});
        p->OpenCardsDump();
        p->ClearKeys();
        return p;
    }
    // Each key as "number last-name description".
    static QStringList Keys(TCtrInfo& c)
    {
        QStringList a;
        for (const auto& p : c.m_oCardsDump->m_oKeys) {
            const TEmployee* e = c.GetEmployee(p.get());
            const TFacKey* k = c.GetFacKey(p.get());
            a << QStringLiteral("%1 %2 %3")
                     .arg(p->m_rKeyNum.GetAsUInt64())
                     .arg(e ? e->LastName() : QString(), k ? k->Description() : QString());
        }
        return a;
    }

    QTemporaryDir m_oFiles;
    TCvtInfo* m_pCvt = nullptr;
    TCtrInfo* m_pCtr = nullptr;
};

TEST_F(CtrKeysExport, TablesAndJsonReadBackAsTheSameKeysWithTheShownColumnsOnly)
{
    for (uint64_t n : {101u, 202u, 303u}) {
        TDKey* p = m_pCtr->m_oCardsDump->m_oKeys[m_pCtr->AddKey(TKeyNum(n), TKeyType::ktSimple, 0, 0)];
        m_pCtr->SetKeyEmployee2(p, QStringLiteral("First"), QStringLiteral("Last%1").arg(n), QString());
        m_pCtr->SetKeyEmployee(p, ckmDescription, QString(), QStringLiteral("desk %1").arg(n), QString());
    }
    const QStringList aKeys = Keys(*m_pCtr);
    // The table's shown columns, in its order: the first name and the cells are hidden.
    const std::vector<KeyCol> aCols{KeyCol::ckciNumber, KeyCol::ckciDescription, KeyCol::ckciLastName};
    int nCalls = 0;
    TCtrKeyExportHooks hooks;
    hooks.fnProgress = [&](const TCtrInfo*, int64_t, int64_t) { return ++nCalls > 0; };

    const QString sCsv = m_oFiles.filePath(QStringLiteral("keys.csv"));
    ASSERT_TRUE(ExportCtrKeys(*m_pCtr, E::ckeCsvFile, sCsv, aCols, hooks));
    EXPECT_EQ(nCalls, 3);
    QFile f(sCsv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The shown columns only, in the table's order (the delimiter is the settings').
    const QString sHeader = QString::fromUtf8(f.readLine()).trimmed();
    ASSERT_GT(sHeader.size(), 3);
    EXPECT_EQ(sHeader.split(sHeader[3]), (QStringList{"Key", "Description", "Last Name", ""})) << sHeader.toStdString();

    // The workbooks and JSON read back (the CSV file's round trip is the page test's, with the
    // program's settings).
    const std::pair<E, const char*> kinds[] = {{E::ckeMsExcelFile, "keys.xlsx"},
                                               {E::ckeOOCalcFile, "keys.ods"},
                                               {E::ckeJsonFile, "keys.json"}};
    TCtrInfo* pBack = Reader();
    for (const auto& [k, sName] : kinds) {
        SCOPED_TRACE(sName);
        const QString sFile = m_oFiles.filePath(QString::fromLatin1(sName));
        ASSERT_TRUE(ExportCtrKeys(*m_pCtr, k, sFile, aCols, hooks));
        pBack->ClearKeys();
        switch (k) {
        case E::ckeMsExcelFile:
            pBack->ImportFromExcel(sFile, m_pCtr->m_pKeyViewFmt, {}, true);
            break;
        case E::ckeOOCalcFile:
            pBack->ImportFromOOCalc(sFile, m_pCtr->m_pKeyViewFmt, {}, true);
            break;
        default:
            pBack->ImportKeysFromJsonFile14(sFile, true);
            break;
        }
        if (k == E::ckeJsonFile) {
            // The key document carries the keys; the holders' names are checked through the tables.
            ASSERT_EQ(Keys(*pBack).size(), aKeys.size());
            for (qsizetype i = 0; i < aKeys.size(); ++i)
                EXPECT_EQ(Keys(*pBack)[i].section(u' ', 0, 0), aKeys[i].section(u' ', 0, 0));
        } else {
            EXPECT_EQ(Keys(*pBack), aKeys);
        }
    }

    // A stop from the progress callback is reported.
    hooks.fnProgress = [](const TCtrInfo*, int64_t, int64_t) { return false; };
    EXPECT_FALSE(ExportCtrKeys(*m_pCtr, E::ckeCsvFile, sCsv, aCols, hooks));
    EXPECT_FALSE(ExportCtrKeys(*m_pCtr, E::ckeBaseQ7tDB, m_oFiles.filePath(QStringLiteral("k.dbf")), aCols, hooks));
    EXPECT_FALSE(QFile::exists(m_oFiles.filePath(QStringLiteral("k.dbf"))));
}

} // namespace
