// The keys page's table files without a window, on a real database document: the filter indexes of the
// generic dialogs and the extension a saved name gets, which reader a file goes to, several files
// imported as one (with clear exactly their keys stay), and a failure in a later file leaving the
// database and memory as before the first.

#include "FacKeyTestUtil.h"

#include "facility_pages/uFacKeyFiles.h"
#include "foundation/uException.h"

#include <QFile>

namespace {

using I = TFacKeyImportKind;
using E = TFacKeyExportKind;
using F = TFacTableFile;
using KeyCol = TFacKeyColumnId;

// Exercises the import and export helpers for key tables on files written to disk during the test.
// KeyFile makes its input by filling a second facility of the same document and exporting it; the
// tests then import into m_pFac and compare memory through Keys and the database through
// StoredKeys. StoredKeys reopens the document and sets m_pFac and m_pFmt anew, so key pointers
// taken before that call belong to the earlier document and must not be used after it.
class FacKeyFilesTest : public FacKeyDocTest
{
protected:
    // Keys shown, written and read in the "Dallas" format, as in a document the program made.
    void SetUp() override
    {
        // The base class goes first because UseDallas works on m_pDoc.
        FacKeyDocTest::SetUp();
        UseDallas();
    }
    void UseDallas()
    {
        // The defaults are loaded only into an empty list, so calling this again after a reopen
        // does not load them a second time.
        if (m_pDoc->m_oKeyFmts.Count() == 0)
            m_pDoc->m_oKeyFmts.LoadDefaultFormats();
        int i = -1;
        // i is used as an index only after this check. A failed ASSERT leaves just this function,
        // with m_pFmt as it was.
        ASSERT_TRUE(m_pDoc->m_oKeyFmts.SearchName(QStringLiteral("Dallas"), i));
        m_pFmt = m_pDoc->m_oKeyFmts[i];
        m_pDoc->m_pKeyViewFmt = m_pFmt;
    }
    QString WriteText(const QString& AName, const QByteArray& AText)
    {
        const QString s = Path(AName);
        WriteFile(s, AText);
        return s;
    }
    // A CSV file of keys as the page exports them: the numbers (each with the holder after a "=").
    QString KeyFile(const QString& AName, const QStringList& AKeys)
    {
        // The source facility is separate from m_pFac, so making the file adds no key or holder to
        // the facility under test.
        TFacility* other = m_pDoc->NewFacility(QStringLiteral("Source ") + AName, QString(), -1);
        for (const QString& s : AKeys) {
            // "112233=Ann" gives two parts, the number and the holder; "445566" gives one, and its
            // holder stays null.
            const QStringList parts = s.split(QLatin1Char('='));
            TEmployee* holder = nullptr;
            if (parts.size() > 1)
                holder = other->NewEmployee(parts[1], QString(), QString(), 0, nullptr, nullptr, nullptr, false,
                                            QString(), QString(), QString(), QString());
            other->NewKey(Num(parts[0].toLatin1().constData()), false, TKeyType::ktSimple, holder, nullptr, false,
                          QString(), 0, -1);
        }
        const QString sFile = Path(AName);
        other->ExportKeysToCsv(sFile, {KeyCol::fkciNumber, KeyCol::fkciEmployee});
        return sFile;
    }
    // Every key with its holder and state bits, in list order.
    QStringList Keys() const
    {
        // A key reads like "112233 Ann 0", or with "-" in place of the name when it has no holder.
        QStringList a;
        for (const TFacKey* p : m_pFac->m_oKeys)
            a << Hex(p->m_rKeyNum) + QLatin1Char(' ') +
                     (p->m_pEmployee != nullptr ? p->m_pEmployee->GetFullName() : QStringLiteral("-")) +
                     QStringLiteral(" %1").arg(p->m_nState);
        return a;
    }
    // The keys the database holds for the facility, read back by a document opened anew.
    QStringList StoredKeys()
    {
        // The formats and the facility are looked up again because they belong to the new
        // document. The facility under test is its first one; those made by KeyFile come after it.
        Reopen();
        UseDallas();
        m_pFac = m_pDoc->m_oFacs.front().get();
        QStringList a;
        for (const TFacKey* p : m_pFac->m_oKeys)
            a << Hex(p->m_rKeyNum);
        // Sorting makes the result independent of list order, so expected lists are written in
        // ascending order.
        a.sort();
        return a;
    }

    // Points into the key formats of the current m_pDoc; UseDallas must set it again after a
    // reopen.
    TKeyFormat* m_pFmt = nullptr;
};

TEST_F(FacKeyFilesTest, FilterIndexesAndExtensions)
{
    // Filter indexes count from one and kinds from zero: kind 0 is filter 1, kind 4 is filter 5.
    for (int n = 0; n <= 4; ++n) {
        EXPECT_EQ(FacKeyImportFilterIndex(I(n)), n + 1);
        EXPECT_EQ(FacKeyImportKindOfFilter(n + 1), I(n));
    }
    EXPECT_EQ(FacKeyImportKindOfFilter(6), I::fkiFacKeyImportUndef);
    struct TCase
    {
        E nKind;
        int nIndex;
        const char* sName;
        const char* sSaved;
    };
    // Index 0 marks the kinds without a file filter, whose names stay unchanged. A name that has
    // an extension keeps it: "keys.txt" saved as fkeMsExcel8File stays "keys.txt".
    const TCase cases[] = {
        {E::fkeCsvFile, 1, "keys", "keys.csv"},       {E::fkeMsExcelFile, 2, "keys", "keys.xlsx"},
        {E::fkeMsExcel8File, 3, "keys", "keys.xls"},  {E::fkeOOCalcFile, 4, "keys", "keys.ods"},
        {E::fkeBaseQ7tDB, 5, "keys", "keys.dbf"},     {E::fkeMsExcel8File, 3, "keys.txt", "keys.txt"},
        {E::fkeMsExcel, 0, "keys", "keys"},           {E::fkeOOCalc, 0, "keys", "keys"},
        {E::fkeFacKeyExportUndef, 0, "keys", "keys"}, {E::fkeJsonFile, 0, "keys", "keys"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FacKeyExportFilterIndex(c.nKind), c.nIndex) << int(c.nKind);
        // Several kinds share index 0, so it cannot be turned back into one of them; it maps to
        // the undefined kind, as checked at the end.
        if (c.nIndex != 0) {
            EXPECT_EQ(FacKeyExportKindOfFilter(c.nIndex), c.nKind);
        }
        EXPECT_EQ(FacKeyFileWithExtension(QString::fromLatin1(c.sName), c.nKind), QString::fromLatin1(c.sSaved))
            << int(c.nKind);
    }
    EXPECT_EQ(FacKeyExportKindOfFilter(6), E::fkeFacKeyExportUndef);
    EXPECT_EQ(FacKeyExportKindOfFilter(0), E::fkeFacKeyExportUndef);
}

TEST_F(FacKeyFilesTest, TheReaderOfAFileByItsExtensionAndTheInstalledApplications)
{
    struct TCase
    {
        const char* sFile;
        bool fExcel, fCalc, fDropped;
        F nKind;
    };
    // With neither application, a chosen "a.xls" still goes to ftExcel, while a dropped one gives
    // ftNone. "a.ods" prefers Calc when neither is there but goes to ftExcel when only that is.
    // Case does not matter, and "csv" without a dot has no extension.
    const TCase cases[] = {
        {"a.XLS", false, true, false, F::ftCalc},     {"a.xls", true, true, false, F::ftExcel},
        {"a.xls", false, false, false, F::ftExcel},   {"a.xls", false, false, true, F::ftNone},
        {"a.xlsx", false, true, true, F::ftCalc},     {"a.ods", true, false, false, F::ftExcel},
        {"a.ods", false, false, false, F::ftCalc},    {"a.ods", true, false, true, F::ftExcel},
        {"a.ods", false, false, true, F::ftNone},     {"a.Csv", false, false, true, F::ftCsv},
        {"a.dbf", false, false, false, F::ftBaseQ7t}, {"a.txt", true, true, false, F::ftNone},
        {"csv", true, true, false, F::ftNone},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FacKeyFileOf(QString::fromLatin1(c.sFile), TSheetApps{c.fExcel, c.fCalc}, c.fDropped), c.nKind)
            << c.sFile << " " << c.fExcel << c.fCalc << c.fDropped;
}

TEST_F(FacKeyFilesTest, TwoCsvFilesWithClearLeaveExactlyTheirKeys)
{
    // This number is in neither file and must go; 112233 below is also in a.csv and must stay,
    // gaining a holder.
    AddKey(Num("0a0b0c"));
    AddKey(Num("112233"));
    const QString a = KeyFile(QStringLiteral("a.csv"), {QStringLiteral("112233=Ann"), QStringLiteral("445566")});
    const QString b = KeyFile(QStringLiteral("b.csv"), {QStringLiteral("778899")});
    const QString notes = WriteText(QStringLiteral("notes.txt"), "not keys");
    // The result counts files read, not keys: notes.txt is passed over, which leaves two of three.
    EXPECT_EQ(ImportFacKeyFiles(*m_pFac, {a, notes, b}, true, m_pFmt, {}), 2);
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("112233"), QStringLiteral("445566"), QStringLiteral("778899")}))
        << "the keys of both files stay, the one neither names goes";
    EXPECT_EQ(Keys()[0], QStringLiteral("112233 Ann 0"));
    EXPECT_EQ(StoredKeys(), (QStringList{QStringLiteral("112233"), QStringLiteral("445566"), QStringLiteral("778899")}));

    // Without clear the files merge.
    AddKey(Num("0a0b0c"));
    // b.csv names 778899, which is already there, so the total is the three stored keys plus the
    // 0a0b0c just added.
    EXPECT_EQ(ImportFacKeyFiles(*m_pFac, {b}, false, m_pFmt, {}), 1);
    EXPECT_EQ(StoredKeys(), (QStringList{QStringLiteral("0a0b0c"), QStringLiteral("112233"), QStringLiteral("445566"),
                                         QStringLiteral("778899")}));

    // Chosen files none of which can be read change nothing, also with clear.
    EXPECT_EQ(ImportFacKeyFiles(*m_pFac, {notes}, true, m_pFmt, {}), 0);
    // No file was read, so clear must not have emptied the list either.
    EXPECT_EQ(m_pFac->m_oKeys.Count(), 4);
}

TEST_F(FacKeyFilesTest, AFailureInALaterFileLeavesDatabaseAndMemoryAsBeforeTheFirst)
{
    AddKey(Num("0a0b0c"));
    TFacKey* kept = AddKey(Num("112233"));
    // The selection is one more thing that has to survive the failed import.
    kept->SetSelected(true);
    const QStringList before = Keys();
    // Applied alone, this file would give 112233 a holder, add 555555 and, with clear, drop
    // 0a0b0c. The checks below look for traces of each.
    const QString good = KeyFile(QStringLiteral("good.csv"), {QStringLiteral("112233=Ann"), QStringLiteral("555555=Bob")});
    const QString bad = WriteText(QStringLiteral("bad.xlsx"), "this is no workbook");
    // The good file alone reads.
    {
        // A facility of its own shows that the good file can be read without touching m_pFac, so
        // the exception below must come from the second file.
        TFacility* probe = m_pDoc->NewFacility(QStringLiteral("Probe"), QString(), -1);
        ASSERT_EQ(ImportFacKeyFiles(*probe, {good}, true, m_pFmt, {}), 1);
        ASSERT_EQ(probe->m_oKeys.Count(), 2);
    }
    // The order matters: the good file has to be worked through before the bad one fails.
    EXPECT_THROW(ImportFacKeyFiles(*m_pFac, {good, bad}, true, m_pFmt, TSheetApps{true, false}), Exception);
    EXPECT_EQ(Keys(), before) << "keys, holders and state bits as before";
    EXPECT_TRUE(m_pFac->m_oEmps.IsEmpty()) << "the holders the first file made are gone";
    EXPECT_EQ(m_pFac->GetKeyByNum(Num("555555"), false), nullptr);
    // Compares pointers: the same key object must still be in place, not an equal one made again.
    EXPECT_EQ(m_pFac->GetKeyByNum(Num("112233"), true), kept);
    EXPECT_EQ(StoredKeys(), (QStringList{QStringLiteral("0a0b0c"), QStringLiteral("112233")}));
    // m_pFac is now the reloaded facility, so this checks that no holder was left in the database.
    EXPECT_TRUE(m_pFac->m_oEmps.IsEmpty());
}

} // namespace
