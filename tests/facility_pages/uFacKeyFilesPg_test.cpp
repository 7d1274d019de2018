// The keys page's import and export in the running main window over a real database, offscreen: the
// generic import of several files with the format and file the settings keep, a failing later file,
// the generic export in each format (read back by LibreOffice, the key base by our reader and by
// LibreOffice), the export into the spreadsheet program (a recording xdg-open), the tool drop-downs,
// dropped files with and without Shift, and keys carried to another facility through a workbook.

#include "FacTabTestUtil.h"
#include "FacTreePgTestUtil.h"

#include "app/uAppMsgBox.h"
#include "facility_pages/uFacKeysPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/uMainActions.h"
#include "model/uDbTypesFacPeople.h"
#include "support/OfficeTestUtil.h"
#include "support/QStringPrint.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>

namespace {

using KeyCol = TFacKeyColumnId;
using I = TFacKeyImportKind;
using E = TFacKeyExportKind;
using Act = TMyActionKind;

// Drives the keys page inside the running main window. StartOnKeys comes before any use of a page
// or facility: it starts the application, makes "Site" and "Annex", reached as Fac(0) and Fac(1),
// and opens the keys page of the first. File dialogs take the names and the filter index queued
// with SetNextFileName or SetNextFileNames, and AskedFiles records what each dialog was asked
// with. Results are compared as lists of "number=holder" texts, read from the facility or from the
// files LibreOffice converts.
class FacKeyFilesPgTest : public FacTabFixture
{
protected:
    void TearDown() override
    {
        SetAppMsgBoxHandler({});
        FacTabFixture::TearDown();
    }
    // The cast gives null when the page at that place is not a TfmFacKeysPg, so callers check the
    // result before using it. Selecting the page comes after OpenFacility, because CurrentPage
    // then means the page of that facility.
    TfmFacKeysPg* OpenKeys(int AFac)
    {
        m_pForm->OpenFacility(AFac);
        CurrentPage()->SelectPage(int(TFacPageN::fpKeys));
        return qobject_cast<TfmFacKeysPg*>(CurrentPage()->Pages().Page(int(TFacPageN::fpKeys)).m_pPage);
    }
    TfmFacKeysPg* StartOnKeys()
    {
        // The message boxes are taken over before the application starts, so a message during the
        // start already meets the handler.
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        StartAndOpen();
        InstallFacilityPages();
        m_pForm->resize(1000, 600);
        MakeFacilities({QStringLiteral("Site"), QStringLiteral("Annex")});
        return OpenKeys(0);
    }
    // AHex is in the form ToHexHL gives back, so the literals of the tests can be compared
    // directly with what Keys returns.
    TFacKey* AddKey(TFacility* AFac, const char* AHex, TEmployee* AHolder = nullptr)
    {
        TKeyNum num;
        num.TryParseHexHL(QString::fromLatin1(AHex));
        return AFac->NewKey(num, false, TKeyType::ktSimple, AHolder, nullptr, false, QString(), 0, -1);
    }
    // Only the first name is filled, which makes GetFullName return AName alone, as the expected
    // "=Ann" texts need.
    TEmployee* NewHolder(TFacility* AFac, const QString& AName)
    {
        return AFac->NewEmployee(AName, QString(), QString(), 0, nullptr, nullptr, nullptr, false, QString(), QString(),
                                 QString(), QString());
    }
    // Ann's key, a key without a holder and Bob's key.
    void AddThreeKeys(TFacility* AFac)
    {
        AddKey(AFac, "0000A1B2C3D4", NewHolder(AFac, QStringLiteral("Ann")));
        AddKey(AFac, "000000112233");
        AddKey(AFac, "00000000BEEF", NewHolder(AFac, QStringLiteral("Bob")));
    }
    // A CSV file of keys written as the page writes them (number and holder), from a facility of its own.
    QString KeyFile(const QString& AName, const QStringList& AKeys)
    {
        // Each call makes a source facility of its own, so the keys and holders of the facilities
        // under test are not touched by preparing a file.
        TFacility* src = g_pDbDoc->NewFacility(QStringLiteral("From ") + AName, QString(), -1);
        for (const QString& s : AKeys) {
            // "000000112233=Ann" splits into a number and a holder; "000000445566" gives a single
            // part and a key without a holder.
            const QStringList parts = s.split(QLatin1Char('='));
            AddKey(src, parts[0].toLatin1().constData(), parts.size() > 1 ? NewHolder(src, parts[1]) : nullptr);
        }
        const QString sFile = Path(AName);
        src->ExportKeysToCsv(sFile, {KeyCol::fkciNumber, KeyCol::fkciEmployee});
        return sFile;
    }
    // The keys of a facility in list order: the number, and the holder after a "=" when there is one.
    static QStringList Keys(const TFacility* AFac)
    {
        QStringList a;
        // The texts have the same form as the entries KeyFile takes, so what went into a file and
        // what came out of it can be compared as they are.
        for (const TFacKey* p : AFac->m_oKeys)
            a << p->m_rKeyNum.ToHexHL() + (p->m_pEmployee != nullptr ? QLatin1Char('=') + p->m_pEmployee->GetFullName()
                                                                     : QString());
        return a;
    }
    static QStringList Sorted(QStringList AList)
    {
        AList.sort();
        return AList;
    }
    // The rows of a table file as LibreOffice reads it: its columns "Key" and "Employee" of every row.
    static QStringList KeyColumnsOf(const QList<QStringList>& ARows)
    {
        QStringList a;
        if (ARows.isEmpty())
            return a;
        // Columns are found by their headings in the first row, so the result does not depend on
        // their order in the file.
        const qsizetype nKey = ARows[0].indexOf(QStringLiteral("Key"));
        const qsizetype nHolder = ARows[0].indexOf(QStringLiteral("Employee"));
        // A missing column gives a single text that lists the headings, so the failed comparison
        // shows what the file held instead.
        if (nKey < 0 || nHolder < 0)
            return {QStringLiteral("no Key or Employee column: ") + ARows[0].join(QLatin1Char('|'))};
        // value gives an empty text where a row is shorter than the headings, so a row cut off
        // before the holder still compares as "number=".
        for (qsizetype r = 1; r < ARows.size(); ++r)
            a << ARows[r].value(nKey) + QLatin1Char('=') + ARows[r].value(nHolder);
        return a;
    }
    // The key numbers and holders the table shows, as the files should hold them.
    static QStringList ShownKeys(const TFacility* AFac)
    {
        QStringList a;
        // Unlike Keys, this uses the document's view format for the number and writes "=" even
        // without a holder, to match what KeyColumnsOf builds from a file.
        for (const TFacKey* p : AFac->m_oKeys)
            a << p->m_rKeyNum.FormatNumDef(g_pDbDoc->m_pKeyViewFmt, QString()) + QLatin1Char('=') +
                     (p->m_pEmployee != nullptr ? p->m_pEmployee->GetFullName() : QString());
        return a;
    }
    static QByteArray Head(const QString& AFile, int ACount)
    {
        QFile f(AFile);
        // A file that cannot be opened gives an empty array, which then fails the comparison with
        // the expected first bytes.
        return f.open(QIODevice::ReadOnly) ? f.read(ACount) : QByteArray();
    }
    // Replaces xdg-open on PATH by a script that records its argument into AOut.
    void RecordXdgOpen(const QString& AOut)
    {
        QFile script(Path("bin/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes to a ".tmp" name and then renames it. Recorded waits only for the file
        // to exist, so without the rename it could read a record that is still empty.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + AOut.toUtf8() + ".tmp' && mv '" + AOut.toUtf8() +
                     ".tmp' '" + AOut.toUtf8() + "'\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        // The script's folder goes in front of the old PATH, so it hides the real xdg-open while
        // other programs are still found. The caller puts PATH back from m_aOldPath.
        m_aOldPath = qgetenv("PATH");
        qputenv("PATH", Path("bin").toLocal8Bit() + ':' + m_aOldPath);
    }
    QString Recorded(const QString& AOut)
    {
        // Waits for the script, which runs as a process of its own; an empty text means that
        // nothing was recorded in time.
        if (!WaitIdle([&] { return QFile::exists(AOut); }))
            return QString();
        QFile f(AOut);
        const QString s = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
        f.close();
        // Removed so that the next call waits for a new record instead of returning this one
        // again.
        QFile::remove(AOut);
        return s;
    }

    QByteArray m_aOldPath;
};

TEST_F(FacKeyFilesPgTest, TheGenericImportReadsSeveralFilesAsOneAndRemembersItsFormatAndFile)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TFacility* site = Fac(0);
    // 0A0B0C is in neither file and has to disappear. 112233 is in the first file with a holder,
    // so the key standing here without one has to come out as "=Ann".
    AddKey(site, "0000000A0B0C");
    AddKey(site, "000000112233");
    const QString a = KeyFile(QStringLiteral("a.csv"), {QStringLiteral("000000112233=Ann"), QStringLiteral("000000445566")});
    const QString b = KeyFile(QStringLiteral("b.csv"), {QStringLiteral("000000778899")});
    TAppSettings& s = *g_pAppSettings;
    s.m_nFacKeyImportKind = I::fkiFacKeyImportUndef;
    s.m_sFacKeyImportPath = QStringLiteral("/old/keys.csv");
    // Cleared here so that a set flag after the import can only come from the import.
    s.SetModifiedFlag(false);

    // The window's import: several files, "All supported formats" for the undefined kind, the last file.
    SetNextFileNames({a, Path("notes.txt"), b}, 1);
    ASSERT_TRUE(page->MyActionExecute(Act::maFileImport));
    ASSERT_FALSE(AskedFiles().empty());
    const TPathDialogRequest asked = AskedFiles().back();
    EXPECT_TRUE(asked.fMultiSelect);
    EXPECT_EQ(asked.nFilterIndex, 1);
    EXPECT_EQ(asked.sFileName, QStringLiteral("/old/keys.csv"));
    EXPECT_TRUE(asked.sFilter.startsWith(QStringLiteral("All supported formats|*.csv;*.xlsx;*.xls;*.ods;*.dbf|")));
    EXPECT_EQ(Keys(site), (QStringList{QStringLiteral("000000112233=Ann"), QStringLiteral("000000445566"),
                                       QStringLiteral("000000778899")}))
        << "exactly the keys of both files; the key only the first names stays";
    EXPECT_EQ(page->List()->GetItemCount(), 3);
    EXPECT_EQ(s.m_nFacKeyImportKind, I::fkiFacKeyImportUndef);
    // The path kept is that of the last file in the list, not of the first.
    EXPECT_EQ(s.m_sFacKeyImportPath, b);
    EXPECT_TRUE(s.Modified());

    // Each stored kind opens its filter, and the filter chosen is stored: kind = index - 1.
    struct TCase
    {
        I nStored;
        int nShown, nChosen;
        I nKept;
    };
    // The same CSV file is picked under every filter, so the kind stored follows the filter chosen
    // and not the file's extension. In the second case the stored Excel kind opens filter 3, and
    // choosing 2 stores the CSV kind.
    for (const TCase& c : {TCase{I::fkiCsvFile, 2, 2, I::fkiCsvFile}, TCase{I::fkiMsExcelFile, 3, 2, I::fkiCsvFile},
                           TCase{I::fkiOOCalcFile, 4, 5, I::fkiBaseQ7tDB}, TCase{I::fkiBaseQ7tDB, 5, 1, I::fkiFacKeyImportUndef}}) {
        s.m_nFacKeyImportKind = c.nStored;
        SetNextFileNames({a}, c.nChosen);
        ASSERT_TRUE(page->MyActionExecute(Act::maFileImport));
        EXPECT_EQ(AskedFiles().back().nFilterIndex, c.nShown) << int(c.nStored);
        EXPECT_EQ(s.m_nFacKeyImportKind, c.nKept) << int(c.nStored);
    }
    // Only the two keys of a.csv remain and 778899 from b.csv is gone: each of these imports
    // replaced the list, none added to it.
    EXPECT_EQ(Keys(site), (QStringList{QStringLiteral("000000112233=Ann"), QStringLiteral("000000445566")}));

    // Cancelled: nothing changes.
    SetNextFileNames({});
    s.SetModifiedFlag(false);
    ASSERT_TRUE(page->MyActionExecute(Act::maFileImport));
    EXPECT_FALSE(s.Modified());
    EXPECT_EQ(site->m_oKeys.Count(), 2);
}

// The first file is good and the second is not, so the import fails after it could already have
// changed something. The facility, the table and the settings must all look as if it had never
// begun.
TEST_F(FacKeyFilesPgTest, AGenericImportWhoseSecondFileIsNoWorkbookShowsTheErrorAndChangesNothing)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TFacility* site = Fac(0);
    // The state to be kept is made easy to recognise: a key with a holder, and a selected key
    // without one.
    AddKey(site, "0000000A0B0C", NewHolder(site, QStringLiteral("Eve")));
    AddKey(site, "000000112233")->SetSelected(true);
    const QStringList before = Keys(site);
    // Importing this file alone would drop 0A0B0C, give 112233 the holder Ann and add 555555 with
    // Bob, so a half-done import would show in the list of keys and in the number of holders.
    const QString good = KeyFile(QStringLiteral("good.csv"), {QStringLiteral("000000112233=Ann"), QStringLiteral("000000555555=Bob")});
    const QString bad = Path("bad.xlsx");
    {
        // The block ends the life of the QFile, which writes out and closes the file before the
        // import opens it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no workbook");
    }
    TAppSettings& s = *g_pAppSettings;
    s.m_nFacKeyImportKind = I::fkiCsvFile;
    s.m_sFacKeyImportPath = QStringLiteral("kept.csv");
    // The texts asked are collected over the whole run, so the error is recognised by the count
    // growing by one.
    const int nAsked = int(AskedTexts().size());
    SetNextFileNames({good, bad}, 1);
    ASSERT_TRUE(page->MyActionExecute(Act::maFileImport));
    ASSERT_EQ(int(AskedTexts().size()), nAsked + 1) << "the error is shown";
    EXPECT_FALSE(AskedTexts().last().isEmpty());
    EXPECT_EQ(Keys(site), before);
    EXPECT_TRUE(site->m_oKeys[1]->Selected()) << "state bits as before";
    // This key is not in the first file, so a replacing import would remove it; after the failure
    // it must not be left marked as deleted.
    EXPECT_FALSE(site->m_oKeys[0]->HasStateBit(int(TFacKey::TKeyState::fksDeleted)));
    EXPECT_EQ(site->m_oEmps.Count(), 1) << "the holders the first file made are gone";
    EXPECT_EQ(page->List()->GetItemCount(), 2);
    EXPECT_EQ(s.m_nFacKeyImportKind, I::fkiCsvFile) << "the settings stay";
    EXPECT_EQ(s.m_sFacKeyImportPath, QStringLiteral("kept.csv"));
}

TEST_F(FacKeyFilesPgTest, TheGenericExportWritesEachFormatInTheTablesColumnOrder)
{
    if (OfficeTest::SofficePath().isEmpty())
        GTEST_SKIP() << "soffice is not installed (package libreoffice-calc-nogui)";
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TFacility* site = Fac(0);
    AddThreeKeys(site);
    // "Employee" dragged before every other column.
    TListView* list = page->List();
    for (int n = 0; n < list->ColumnCount(); ++n)
        if (list->Column(n).m_nTag == int(KeyCol::fkciEmployee))
            list->header()->moveSection(list->header()->visualIndex(n), 0);
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    TAppSettings& s = *g_pAppSettings;
    struct TCase
    {
        int nFilter;
        const char* sName;
        const char* sWritten;
        E nKind;
    };
    // Without an extension the name gets that of the filter, so "keys" under filter 2 is written
    // as keys.xlsx. "old.bin" keeps its name, and filter 3 still decides the format inside it.
    const TCase cases[] = {
        {1, "keys", "keys.csv", E::fkeCsvFile},         {2, "keys", "keys.xlsx", E::fkeMsExcelFile},
        {3, "keys", "keys.xls", E::fkeMsExcel8File},    {4, "keys", "keys.ods", E::fkeOOCalcFile},
        {5, "keys", "keys.dbf", E::fkeBaseQ7tDB},       {3, "old.bin", "old.bin", E::fkeMsExcel8File},
    };
    s.m_nFacKeyExportKind = E::fkeOOCalcFile;
    s.m_sFacKeyExportPath = QStringLiteral("/old/keys.ods");
    for (const TCase& c : cases) {
        // Each export stores its kind and path, so the stored pair set above the loop is seen by
        // the first dialog only; that is why AskedFiles()[0] is checked afterwards.
        SetNextFileName(Path("out/") + QLatin1String(c.sName), c.nFilter);
        ASSERT_TRUE(page->MyActionExecute(Act::maFileExport));
        const QString written = Path("out/") + QLatin1String(c.sWritten);
        EXPECT_TRUE(QFile::exists(written)) << c.sWritten;
        EXPECT_EQ(s.m_nFacKeyExportKind, c.nKind) << c.sWritten;
        EXPECT_EQ(s.m_sFacKeyExportPath, written);
    }
    ASSERT_GE(AskedFiles().size(), 2u);
    EXPECT_EQ(AskedFiles()[0].nFilterIndex, 4) << "the stored kind's filter";
    EXPECT_EQ(AskedFiles()[0].sFileName, QStringLiteral("/old/keys.ods"));
    // A file's first bytes tell its format whatever its name is, which matters most for old.bin.
    // An xlsx file is a zip archive and therefore starts with "PK".
    EXPECT_EQ(Head(Path("out/keys.xls"), 4), QByteArray("\xD0\xCF\x11\xE0")) << "the Excel 97-2003 format";
    EXPECT_EQ(Head(Path("out/old.bin"), 4), QByteArray("\xD0\xCF\x11\xE0")) << "a name with an extension, unchanged";
    EXPECT_EQ(Head(Path("out/keys.xlsx"), 2), QByteArray("PK"));
    EXPECT_EQ(Head(Path("out/keys.dbf"), 1), QByteArray("\x03"));

    // LibreOffice reads the same keys and holders from each, the holder's column first.
    const QString conv = Path("conv");
    ASSERT_TRUE(QDir().mkpath(conv));
    QString error = OfficeTest::ConvertAll({Path("out/keys.xlsx"), Path("out/keys.xls"), Path("out/keys.ods")},
                                           OfficeTest::CsvUtf8Filter(), conv);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString convCsv = Path("conv-csv");
    ASSERT_TRUE(QDir().mkpath(convCsv));
    // The text file needs an input filter as well as an output one: unlike a workbook, it does not
    // tell LibreOffice how it is to be read.
    error = OfficeTest::ConvertAll({Path("out/keys.csv")}, OfficeTest::CsvUtf8Filter(), convCsv,
                                   OfficeTest::CsvUtf8InFilter());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Built from the keys the facility holds now, so it is right only as long as nothing has
    // changed them since the export.
    const QStringList expected = ShownKeys(site);
    for (const QString& file : {QDir(conv).filePath(QStringLiteral("keys.csv")), QDir(convCsv).filePath(QStringLiteral("keys.csv"))}) {
        const QList<QStringList> rows = OfficeTest::ReadCsvRows(file);
        ASSERT_FALSE(rows.isEmpty()) << file.toStdString();
        // KeyColumnsOf finds its columns by heading and would not notice a wrong order, so the
        // dragged column is checked here by its position.
        EXPECT_EQ(rows[0].value(0), QStringLiteral("Employee")) << file.toStdString();
        EXPECT_EQ(KeyColumnsOf(rows), expected) << file.toStdString();
    }

    // The key base: our reader gives the same numbers, and LibreOffice opens it as a table of as many rows.
    TFacility* annex = Fac(1);
    // Annex has had no keys so far, so its list afterwards is just what the reader took from the
    // file. Only the numbers are compared, not the holders.
    annex->ImportKeysFromBaseQ7tDb(Path("out/keys.dbf"), true);
    QStringList numbers;
    for (const TFacKey* p : annex->m_oKeys)
        numbers << p->m_rKeyNum.ToHexHL();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("0000A1B2C3D4"), QStringLiteral("000000112233"),
                                    QStringLiteral("00000000BEEF")}));
    const QString convDbf = Path("conv-dbf");
    ASSERT_TRUE(QDir().mkpath(convDbf));
    error = OfficeTest::ConvertAll({Path("out/keys.dbf")}, OfficeTest::CsvUtf8Filter(), convDbf);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QList<QStringList> dbfRows = OfficeTest::ReadCsvRows(QDir(convDbf).filePath(QStringLiteral("keys.csv")));
    ASSERT_FALSE(dbfRows.isEmpty());
    // The heading is searched rather than compared, because LibreOffice adds the type and width of
    // a dBASE field to its name.
    EXPECT_TRUE(dbfRows[0].join(QLatin1Char(',')).contains(QStringLiteral("KEYNUM"))) << dbfRows[0].join(QLatin1Char(',')).toStdString();
}

TEST_F(FacKeyFilesPgTest, ExportToTheSpreadsheetProgramHandsANewWorkbookToTheDesktop)
{
    if (OfficeTest::SofficePath().isEmpty())
        GTEST_SKIP() << "soffice is not installed (package libreoffice-calc-nogui)";
    const QString record = Path("opened.txt");
    // The script is in place before the application starts, so any search for xdg-open from then
    // on finds it.
    RecordXdgOpen(record);
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TFacility* site = Fac(0);
    AddKey(site, "0000A1B2C3D4", NewHolder(site, QStringLiteral("Ann")));
    AddKey(site, "000000112233");
    // Both spreadsheet programs are declared present, so the two exports do not depend on what is
    // installed on the machine.
    page->SetSheetApps({true, true});
    TAppSettings& s = *g_pAppSettings;
    // fkeMsExcel opens a new workbook in the program, while fkeMsExcelFile writes to a path the
    // user picks. With the first, the window's export must neither ask for a file nor change the
    // stored path.
    s.m_nFacKeyExportKind = E::fkeMsExcel;
    s.m_sFacKeyExportPath = QStringLiteral("/kept/keys.xlsx");
    const size_t nAsked = AskedFiles().size();
    ASSERT_TRUE(page->MyActionExecute(Act::maFileExport));
    const QString xlsx = Recorded(record);
    // The first record was removed when it was read, so the name recorded now belongs to this
    // second workbook.
    page->actExportToOoCalc->trigger();
    const QString ods = Recorded(record);
    // Put back before the checks, so that an ASSERT below cannot leave the test with the changed
    // PATH, and before the conversion, which runs real programs.
    qputenv("PATH", m_aOldPath);
    EXPECT_EQ(AskedFiles().size(), nAsked) << "no dialog";
    EXPECT_EQ(s.m_nFacKeyExportKind, E::fkeMsExcel);
    EXPECT_EQ(s.m_sFacKeyExportPath, QStringLiteral("/kept/keys.xlsx"));
    // An empty text from a wait that ran out would stop the test here instead of being handed to
    // the conversion as a file name.
    ASSERT_TRUE(xlsx.endsWith(QStringLiteral(".xlsx"))) << xlsx.toStdString();
    ASSERT_TRUE(ods.endsWith(QStringLiteral(".ods"))) << ods.toStdString();
    const QString conv = Path("conv");
    ASSERT_TRUE(QDir().mkpath(conv));
    const QString error = OfficeTest::ConvertAll({xlsx, ods}, OfficeTest::CsvUtf8Filter(), conv);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const QString& book : {xlsx, ods})
        EXPECT_EQ(KeyColumnsOf(OfficeTest::ReadCsvRows(OfficeTest::Converted(book, conv, QStringLiteral("csv")))),
                  ShownKeys(site))
            << book.toStdString();
    // The test never chose a path for these workbooks, so it deletes them itself.
    QFile::remove(xlsx);
    QFile::remove(ods);
}

TEST_F(FacKeyFilesPgTest, TheToolDropDownsHoldTheFourFormatsWithTheStoredOneAsDefault)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TAppSettings& s = *g_pAppSettings;
    QMenu menu;
    struct TCase
    {
        TMyToolType nTool;
        // Held as an int because it carries an import kind or an export kind, depending on nTool;
        // the loop casts it to the right one.
        int nKind;
        // Null means that the menu has no default action: nothing in it stands for the undefined
        // kind, nor for fkeMsExcelFile, which is an export to a file.
        const char* sDefault;
    };
    const TCase cases[] = {
        {TMyToolType::mtImport, int(I::fkiCsvFile), "actImportFromCsv"},
        {TMyToolType::mtImport, int(I::fkiMsExcelFile), "actImportFromMsExcel"},
        {TMyToolType::mtImport, int(I::fkiOOCalcFile), "actImportFromOoCalc"},
        {TMyToolType::mtImport, int(I::fkiBaseQ7tDB), "actImportFromBaseQ7tDB"},
        {TMyToolType::mtImport, int(I::fkiFacKeyImportUndef), nullptr},
        {TMyToolType::mtExport, int(E::fkeCsvFile), "actExportToCsv"},
        {TMyToolType::mtExport, int(E::fkeMsExcel), "actExportToMsExcel"},
        {TMyToolType::mtExport, int(E::fkeOOCalc), "actExportToOoCalc"},
        {TMyToolType::mtExport, int(E::fkeBaseQ7tDB), "actExportToBaseQ7tDB"},
        {TMyToolType::mtExport, int(E::fkeMsExcelFile), nullptr},
    };
    for (const TCase& c : cases) {
        // The setting of the tool that is not under test is held at 1, so the case's kind reaches
        // only one of the two.
        s.m_nFacKeyImportKind = I(c.nTool == TMyToolType::mtImport ? c.nKind : 1);
        s.m_nFacKeyExportKind = E(c.nTool == TMyToolType::mtExport ? c.nKind : 1);
        // The page has to empty the menu before filling it. This action has no object name and
        // would show up as an empty entry in the list compared below, as would the actions of the
        // round before.
        menu.addAction(QStringLiteral("left over"));
        ASSERT_TRUE(page->UpdateMyToolMenu(c.nTool, &menu));
        QStringList names;
        for (const QAction* a : menu.actions())
            names << a->objectName();
        EXPECT_EQ(names, c.nTool == TMyToolType::mtImport
                             ? (QStringList{QStringLiteral("actImportFromCsv"), QStringLiteral("actImportFromMsExcel"),
                                            QStringLiteral("actImportFromOoCalc"), QStringLiteral("actImportFromBaseQ7tDB")})
                             : (QStringList{QStringLiteral("actExportToCsv"), QStringLiteral("actExportToMsExcel"),
                                            QStringLiteral("actExportToOoCalc"), QStringLiteral("actExportToBaseQ7tDB")}));
        // No default action and an expected null both become an empty text, so a single comparison
        // covers both kinds of row.
        EXPECT_EQ(menu.defaultAction() != nullptr ? menu.defaultAction()->objectName() : QString(),
                  c.sDefault != nullptr ? QString::fromLatin1(c.sDefault) : QString())
            << c.nKind;
    }
    // The result says whether the page has a menu for the tool, and for quick search it has none.
    EXPECT_FALSE(page->UpdateMyToolMenu(TMyToolType::mtQuickSearch, &menu));

    // The spreadsheet actions follow the applications the desktop has.
    page->SetSheetApps({false, true});
    EXPECT_FALSE(page->actImportFromMsExcel->isEnabled());
    EXPECT_FALSE(page->actExportToMsExcel->isEnabled());
    EXPECT_TRUE(page->actImportFromOoCalc->isEnabled());
    EXPECT_TRUE(page->actExportToOoCalc->isEnabled());
    EXPECT_TRUE(page->actImportFromBaseQ7tDB->isEnabled());
    // The window's export only while the table has rows; its import always.
    QAction act;
    // The return value says that the page handles the action; whether it can run now is told by
    // the enabled state written into act.
    ASSERT_TRUE(page->MyActionUpdate(Act::maFileExport, &act));
    EXPECT_FALSE(act.isEnabled());
    ASSERT_TRUE(page->MyActionUpdate(Act::maFileImport, &act));
    EXPECT_TRUE(act.isEnabled());
    // The key goes straight into the facility and the test refreshes nothing, yet the next update
    // has to enable the export.
    AddKey(Fac(0), "000000112233");
    ASSERT_TRUE(page->MyActionUpdate(Act::maFileExport, &act));
    EXPECT_TRUE(act.isEnabled());
    // The context menu carries the same actions.
    QMenu* import = page->findChild<QMenu*>(QStringLiteral("miImport"));
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->actions().size(), 4);
    EXPECT_EQ(import->actions().back(), page->actImportFromBaseQ7tDB);
}

TEST_F(FacKeyFilesPgTest, DroppedFilesReplaceUnlessShiftAndTheSingleFormatImportsClearUnlessShift)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TFacility* site = Fac(0);
    AddKey(site, "0000000A0B0C");
    // The three files share no key, so the resulting list tells which of them were read.
    const QString a = KeyFile(QStringLiteral("a.csv"), {QStringLiteral("000000112233=Ann")});
    const QString b = KeyFile(QStringLiteral("b.csv"), {QStringLiteral("000000445566")});
    const QString c = KeyFile(QStringLiteral("c.csv"), {QStringLiteral("000000778899")});
    // Dropped without Shift: the first replaces the list, the next adds.
    EXPECT_TRUE(DropFilesOnList(page->List(), {a, Path("notes.txt"), b}));
    EXPECT_EQ(Keys(site), (QStringList{QStringLiteral("000000112233=Ann"), QStringLiteral("000000445566")}));
    EXPECT_EQ(page->List()->GetItemCount(), 2);
    // With Shift all three add.
    AddKey(site, "0000000A0B0C");
    // 0A0B0C is in none of the files, so its staying shows that nothing was cleared. 112233 and
    // 445566 are already there and are not doubled: two old keys, this one and 778899 make four.
    // The result counts the files taken.
    EXPECT_EQ(page->DropFiles({a, b, c}, true), 3);
    EXPECT_EQ(Sorted(Keys(site)), (QStringList{QStringLiteral("0000000A0B0C"), QStringLiteral("000000112233=Ann"),
                                               QStringLiteral("000000445566"), QStringLiteral("000000778899")}));
    // A dropped workbook goes nowhere while the desktop has no spreadsheet program.
    page->SetSheetApps({false, false});
    // Shift is not held, so a file that was accepted would replace the list. With none accepted
    // the result is 0 and the four keys must stay.
    EXPECT_EQ(page->DropFiles({Path("keys.xls"), Path("keys.ods")}, false), 0);
    EXPECT_EQ(site->m_oKeys.Count(), 4);

    // The single-format imports: one file; it replaces the list unless Shift is held.
    TAppSettings& s = *g_pAppSettings;
    s.SetModifiedFlag(false);
    SetNextFileName(c);
    // The second argument tells whether Shift is held. With it the file is added, and as its one
    // key is already in the list the count stays at 4; without it, in the next call, that key
    // alone remains.
    EXPECT_TRUE(page->DoImportFile(TFacTableFile::ftCsv, true));
    EXPECT_EQ(AskedFiles().back().sFilter, QStringLiteral("CSV files (*.csv)|*.csv"));
    EXPECT_FALSE(AskedFiles().back().fMultiSelect);
    EXPECT_EQ(site->m_oKeys.Count(), 4);
    SetNextFileName(c);
    EXPECT_TRUE(page->DoImportFile(TFacTableFile::ftCsv, false));
    EXPECT_EQ(Keys(site), QStringList{QStringLiteral("000000778899")});
    EXPECT_FALSE(s.Modified()) << "the single-format imports keep the settings";

    // The key base: "Import from BaseQ7T database..." clears unless Shift is held.
    AddKey(site, "0000000A0B0C");
    // The file holds 778899 and 0A0B0C. ABCDEF is added only after the export, so it tells the two
    // modes apart: three keys after merging, two after clearing.
    site->ExportKeysToBaseQ7tDb(Path("two.dbf"));
    AddKey(site, "000000ABCDEF");
    SetNextFileNames({Path("two.dbf")}, 5);
    // The flag here has the opposite sense to that of DoImportFile: true clears the list and false
    // merges into it.
    EXPECT_TRUE(page->DoImport(I::fkiBaseQ7tDB, false));
    EXPECT_EQ(AskedFiles().back().nFilterIndex, 5);
    EXPECT_EQ(AskedFiles().back().sFileName, QString()) << "a kind given starts with no file";
    EXPECT_EQ(site->m_oKeys.Count(), 3) << "merged";
    SetNextFileNames({Path("two.dbf")}, 5);
    EXPECT_TRUE(page->DoImport(I::fkiBaseQ7tDB, true));
    EXPECT_EQ(Sorted(Keys(site)), (QStringList{QStringLiteral("0000000A0B0C"), QStringLiteral("000000778899")}));
    // Unlike DoImportFile, which left the settings alone above, DoImport keeps the kind it was
    // used with.
    EXPECT_EQ(s.m_nFacKeyImportKind, I::fkiBaseQ7tDB);
}

TEST_F(FacKeyFilesPgTest, KeysExportedToAWorkbookAndImportedWithClearIntoAnotherFacilityKeepTheirHolders)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TFacility* site = Fac(0);
    AddThreeKeys(site);
    // Filter 4 is the ods format, and the name has no extension, so the file written is site.ods.
    SetNextFileName(Path("site"), 4);
    ASSERT_TRUE(page->DoExport(E::fkeFacKeyExportUndef));
    ASSERT_TRUE(QFile::exists(Path("site.ods")));

    TFacility* annex = Fac(1);
    // This key is not in the workbook, so the lists can be equal only if the import cleared Annex
    // first.
    AddKey(annex, "000000000001");
    TfmFacKeysPg* other = OpenKeys(1);
    ASSERT_NE(other, nullptr);
    // Each facility has a keys page of its own, and the import has to go through that of Annex to
    // land there.
    ASSERT_NE(other, page);
    SetNextFileNames({Path("site.ods")}, 1);
    ASSERT_TRUE(other->DoImport(I::fkiFacKeyImportUndef, true));
    EXPECT_EQ(Keys(annex), Keys(site));
    // Three keys but two holders: Ann and Bob are made anew in Annex from the names in the
    // workbook, and the key without a holder adds none.
    EXPECT_EQ(annex->m_oEmps.Count(), 2);
    EXPECT_EQ(other->List()->GetItemCount(), 3);
}

} // namespace
