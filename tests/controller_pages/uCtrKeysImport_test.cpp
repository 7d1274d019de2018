// The keys page's import without a screen, on a real database file: the open dialog's filter entries
// and the kinds they and the file extensions stand for, the importer and caption of each source, the
// remembered source and file, Hesperan lists, Vizit bin-files and Excel 97-2003 workbooks by their
// extension, ".gdb" refused, the replacing and the merging import, several Vizit
// reports at once, a key base the reader refuses (the key table shown again, the error told), another
// controller's keys; and the key generation: the facility code's check, the increment's carries,
// the count's limits and the random ranges.

#include "controller_pages/uCtrKeysImport.h"
#include "controller_pages/uGenDbParamDlgData.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "foundation/uSheetTable.h"
#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCardsDump.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <set>

namespace {

using IK = TCtrKeyImportKind;
using KS = TCtrKeyStarter;

// The widgets' side of the import, answered by the test: the file dialog's next answer, the
// controller chosen, the progress dialog running the work at once (what it shows recorded).
class TAnsweringHost : public ICtrKeyImportHost
{
public:
    // Stays in force until replaced, so a second DoImport without a new Answer gets the same files
    // again. Default-constructed it stands for Cancel, and DoImport then returns false.
    TPathDialogAnswer oNextFiles;
    // Empty means the controller choice was cancelled, which is how a fresh host starts.
    std::optional<uint32_t> oNextCtr;
    // Each request as the importer made it, so a test can check the preselected entry, the
    // proposed file name and whether several files may be picked.
    std::vector<TPathDialogRequest> aRequests;
    QStringList aCaptions;
    QStringList aErrors;
    std::vector<bool> aNoRows; // ShowNoKeyRows calls in order
    // The controller ids the importer asked to leave out of the choice, in call order.
    std::vector<uint32_t> aLeftOut;

    TPathDialogAnswer AskKeyFiles(const TPathDialogRequest& ARequest) override
    {
        aRequests.push_back(ARequest);
        return oNextFiles;
    }
    // Runs the work synchronously and passes a null progress dialog, so the work has to cope with
    // null. The caption is recorded first and therefore stays even when the work throws. An
    // exception ends here as a text in aErrors and a false result; it doesn't reach the test by
    // itself.
    bool RunKeyImport(const QString& ACaption, const std::function<void(IProcessingDlg*)>& AWork) override
    {
        aCaptions << ACaption;
        try {
            AWork(nullptr);
            return true;
        } catch (...) {
            aErrors << ExceptionMessage(std::current_exception());
            return false;
        }
    }
    void ShowNoKeyRows(bool AEmpty) override { aNoRows.push_back(AEmpty); }
    std::optional<uint32_t> ChooseOtherCtr(uint32_t ASelfCtrId) override
    {
        aLeftOut.push_back(ASelfCtrId);
        return oNextCtr;
    }
    // The generation is tested straight through DoGenerate below, so the host has nothing to run
    // here.
    bool GenerateKeys() override { return false; }
    // Shares aErrors with RunKeyImport, so the size of that list counts the errors from both
    // paths.
    void ShowImportError(std::exception_ptr AError) override { aErrors << ExceptionMessage(AError); }

    // AFilterIndex is the entry picked in the dialog, counted from 1: entry 1 is "All supported
    // formats", where the file's extension decides the kind, and entry 2 is CSV.
    void Answer(const QStringList& AFiles, int AFilterIndex)
    {
        oNextFiles.fAccepted = true;
        oNextFiles.aFiles = AFiles;
        oNextFiles.nFilterIndex = AFilterIndex;
    }
};

// Two controllers on the same converter port: m_pCtr receives the imports, m_pOther serves as a
// source of keys. googletest builds a new fixture for each test, so the host's records and the
// temporary folder start out empty.
class CtrKeysImport : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(m_pCvt, 0), 1, QStringLiteral("Door"));
        m_pOther = NewCtr(Port(m_pCvt, 0), 2, QStringLiteral("Gate"));
        for (TCtrInfo* c : {m_pCtr, m_pOther}) {
            c->SetBankSizeAndFlags(192 + 8 * 64, {});
            // Has to precede SetKeys and Numbers: the keys live in m_oCardsDump, which Numbers
            // dereferences without a check.
            c->OpenCardsDump();
        }
    }
    // Undoes SetUp in reverse: the dumps are closed first, the base fixture is torn down last.
    void TearDown() override
    {
        for (TCtrInfo* c : {m_pCtr, m_pOther})
            c->CloseCardsDump(false);
        ConnDocTest::TearDown();
    }
    // Replaces whatever the controller held, so each step of a test starts from exactly the
    // numbers listed.
    static void SetKeys(TCtrInfo* ACtr, std::initializer_list<uint64_t> ANums)
    {
        ACtr->ClearKeys();
        for (uint64_t n : ANums)
            ACtr->AddKey(TKeyNum(n), TKeyType::ktSimple, 0, 0);
    }
    // A set hides order and repeated numbers. Tests that care how many keys there are also look at
    // m_oKeys.Count().
    static std::set<uint64_t> Numbers(const TCtrInfo* ACtr)
    {
        std::set<uint64_t> a;
        for (const auto& p : ACtr->m_oCardsDump->m_oKeys)
            a.insert(p->m_rKeyNum.GetAsUInt64());
        return a;
    }
    QString FilePath(const QString& AName) const { return m_oFiles.filePath(AName); }
    // Returns the full path, ready for Answer. The QFile closes when it goes out of scope, so the
    // data is on disk before an importer opens the file. A failed open is only an EXPECT: the test
    // carries on and the import fails later.
    QString Written(const QString& AName, const QByteArray& AData) const
    {
        QFile f(FilePath(AName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AData);
        return f.fileName();
    }

    QTemporaryDir m_oFiles;
    // Plain references to objects made by the base fixture's helpers; nothing in this class
    // deletes them.
    TCvtInfo* m_pCvt = nullptr;
    TCtrInfo* m_pCtr = nullptr;
    TCtrInfo* m_pOther = nullptr;
    TAnsweringHost m_oHost;
};

TEST_F(CtrKeysImport, FilterEntriesAndExtensionsGiveTheirKinds)
{
    // Each kind preselects its entry, and the entry picked stands for the kind again.
    for (IK k : {IK::ckiCsvFile, IK::ckiMsExcelFile, IK::ckiOOCalcFile, IK::ckiBaseQ7tDB, IK::ckiVisitReport,
                 IK::ckiVisitBin, IK::ckiHesperanExcel, IK::ckiJsonFile}) {
        // Ties the enumerators' numeric values to the order of the filter entries: ckiCsvFile is 1
        // and its entry is 2. Reordering either side alone breaks the mapping.
        EXPECT_EQ(CtrKeyImportFilterIndex(k), int(k) + 1);
        EXPECT_EQ(CtrKeyImportKindOfFilter(int(k) + 1), k);
    }
    // The Brelvane v2.8 kind doesn't follow the rule of value plus one, so its entry, the last of
    // the ten, is written out.
    EXPECT_EQ(CtrKeyImportFilterIndex(IK::ckiBV28), 10);
    EXPECT_EQ(CtrKeyImportKindOfFilter(10), IK::ckiBV28);
    // The undefined kind makes no round trip: it gives 13, past the ten entries, while entry 1
    // gives the undefined kind back.
    EXPECT_EQ(CtrKeyImportFilterIndex(IK::ckiCtrKeyImportUndef), 13);
    EXPECT_EQ(CtrKeyImportKindOfFilter(1), IK::ckiCtrKeyImportUndef) << "All supported formats";
    // Each entry is a caption and a mask, so ten entries make 20 fields with 19 bars between them.
    EXPECT_EQ(CtrKeyImportFilter().count(QLatin1Char('|')), 19) << "ten entries";

    const TCtrKeyOffice both{true, true}, excelOnly{true, false}, calcOnly{false, true};
    // The extension is compared without regard to case ("a.CSV", "a.Dbf"). For workbooks the
    // available office programs count as well: "a.ods" goes to Calc when both are there, but to
    // Excel when only Excel is, and "a.xls" goes to Calc when only Calc is.
    const struct
    {
        const char* sFile;
        TCtrKeyOffice oOffice;
        IK nKind;
    } aCases[] = {
        {"a.CSV", both, IK::ckiCsvFile},          {"a.xlsx", both, IK::ckiMsExcelFile},
        {"a.xls", calcOnly, IK::ckiOOCalcFile},   {"a.ods", both, IK::ckiOOCalcFile},
        {"a.ods", excelOnly, IK::ckiMsExcelFile}, {"a.Dbf", both, IK::ckiBaseQ7tDB},
        {"a.txt", both, IK::ckiVisitReport},      {"a.bin", both, IK::ckiVisitBin},
        {"a.json", both, IK::ckiJsonFile},        {"a.bv2ctr", both, IK::ckiBV28},
        {"a.gdb", both, IK::ckiCtrKeyImportUndef}, {"noext", both, IK::ckiCtrKeyImportUndef},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CtrKeyImportKindOfFile(QString::fromLatin1(c.sFile), c.oOffice), c.nKind) << c.sFile;

    // Hesperan lists go to the reader of their extension; another extension has none.
    EXPECT_EQ(CtrKeyStarterOf(IK::ckiHesperanExcel, QStringLiteral("h.csv"), both), KS::cksCsvHesperan);
    EXPECT_EQ(CtrKeyStarterOf(IK::ckiHesperanExcel, QStringLiteral("h.xls"), both), KS::cksExcelHesperan);
    EXPECT_EQ(CtrKeyStarterOf(IK::ckiHesperanExcel, QStringLiteral("h.xlsx"), calcOnly), KS::cksLibreHesperan);
    EXPECT_EQ(CtrKeyStarterOf(IK::ckiHesperanExcel, QStringLiteral("h.ods"), both), KS::cksLibreHesperan);
    EXPECT_EQ(CtrKeyStarterOf(IK::ckiHesperanExcel, QStringLiteral("h.txt"), both), KS::cksNone);
    // For a Hesperan list cksNone means that no reader takes the file and the import is refused.
    // For JSON it only means that no starter is involved; DoImport still reads the file.
    EXPECT_EQ(CtrKeyStarterOf(IK::ckiJsonFile, QStringLiteral("k.json"), both), KS::cksNone) << "read at once";

    // The table stays shown only for the workbooks and controller documents.
    for (KS s : {KS::cksExcel, KS::cksOOCalc, KS::cksCtrDocFile})
        EXPECT_FALSE(CtrKeyStarterEmptiesTable(s));
    // For these starters the importer calls ShowNoKeyRows(true) before the work and
    // ShowNoKeyRows(false) after it, the pair that the import tests find in aNoRows.
    for (KS s : {KS::cksCsv, KS::cksQ5Db, KS::cksVizRep, KS::cksVizBin, KS::cksCsvHesperan})
        EXPECT_TRUE(CtrKeyStarterEmptiesTable(s));

    EXPECT_EQ(CtrKeyStarterCaption(KS::cksCsv, {QStringLiteral("/k/a.csv")}),
              QStringLiteral("Import keys from \"/k/a.csv\"..."));
    // A single file is named in full, while several collapse to "[...]" whatever their names.
    EXPECT_EQ(CtrKeyStarterCaption(KS::cksVizRep, {QStringLiteral("a.txt"), QStringLiteral("b.txt")}),
              QStringLiteral("Import keys from Vizit report \"[...]\"..."));
    EXPECT_EQ(CtrKeyStarterCaption(KS::cksQ5Db, {QStringLiteral("k.dbf")}),
              QStringLiteral("Import keys from BaseQ7T Database \"k.dbf\"..."));
    EXPECT_EQ(CtrKeyStarterCaption(KS::cksCtrDocFile, {QStringLiteral("c.bv2ctr")}),
              QStringLiteral("Import keys from controller (\"c.bv2ctr\")..."));
    // The optional third argument puts the controller's name between the word "controller" and the
    // file in brackets.
    EXPECT_EQ(CtrKeyStarterCaption(KS::cksCtrDocFile, {QStringLiteral("c.bv2ctr")}, QStringLiteral("Gate")),
              QStringLiteral("Import keys from controller Gate (\"c.bv2ctr\")..."));

    // The proposed Brelvane v2.8 file: the remembered folder and the controller's id, no extension.
    const uint32_t nId = m_pCtr->Id();
    // Only the folder part of the remembered path is kept, with its slash: "/data/old/x.csv" gives
    // "/data/old/" and then the id.
    EXPECT_EQ(CtrKeyBv28ProposedName(QStringLiteral("/data/old/x.csv"), nId), QStringLiteral("/data/old/") + CtrIdToStr(nId));
    // An empty path has no folder part, and adding a slash regardless would turn the id into a
    // path under "/".
    EXPECT_EQ(CtrKeyBv28ProposedName(QString(), nId), CtrIdToStr(nId)) << "not the root folder";
}

TEST_F(CtrKeysImport, ACsvFileReplacesTheKeysAndIsRememberedAJsonFileMergesWhenAsked)
{
    // These two go into the file; 0x999 then takes their place in the controller. Finding 0x801
    // and 0x802 without 0x999 afterwards proves both the reading and the clearing.
    SetKeys(m_pCtr, {0x801, 0x802});
    const QString sCsv = FilePath(QStringLiteral("keys.csv"));
    m_pCtr->ExportKeysToCsv(sCsv, {TCtrKeyColumnId::ckciNumber, TCtrKeyColumnId::ckciAccess});
    SetKeys(m_pCtr, {0x999});

    TCtrKeyImporter importer(*m_pCtr, m_oHost);
    m_oHost.Answer({sCsv}, 2);
    ASSERT_TRUE(importer.DoImport(IK::ckiCsvFile, true));
    EXPECT_EQ(Numbers(m_pCtr), (std::set<uint64_t>{0x801, 0x802}));
    ASSERT_EQ(m_oHost.aRequests.size(), 1u);
    EXPECT_EQ(m_oHost.aRequests[0].nFilterIndex, 2);
    EXPECT_FALSE(m_oHost.aRequests[0].fMultiSelect);
    EXPECT_EQ(m_oHost.aCaptions, QStringList{QStringLiteral("Import keys from \"%1\"...").arg(sCsv)});
    EXPECT_EQ(m_oHost.aNoRows, (std::vector<bool>{true, false})) << "the table emptied around the import";
    EXPECT_EQ(g_pAppSettings->m_nCtrKeyImportKind, IK::ckiCsvFile);
    EXPECT_EQ(g_pAppSettings->m_sCtrKeyImportPath, sCsv);
    EXPECT_TRUE(g_pAppSettings->Modified());

    // The window's import takes the remembered source with its file into the dialog.
    g_pAppSettings->SetModifiedFlag(false);
    SetKeys(m_pCtr, {0x123});
    // The undefined kind makes the importer take both kind and file from the settings, hence the
    // request prefilled with sCsv and entry 2. The host repeats its last answer, so the same file
    // is read again.
    ASSERT_TRUE(importer.DoImport(IK::ckiCtrKeyImportUndef, true));
    EXPECT_EQ(m_oHost.aRequests.back().sFileName, sCsv);
    EXPECT_EQ(m_oHost.aRequests.back().nFilterIndex, 2);
    EXPECT_EQ(Numbers(m_pCtr), (std::set<uint64_t>{0x801, 0x802}));
    EXPECT_FALSE(g_pAppSettings->Modified()) << "nothing new to remember";

    // A JSON key file without the clear option keeps the keys the file lacks.
    SetKeys(m_pCtr, {0x501});
    const QString sJson = FilePath(QStringLiteral("keys.json"));
    m_pCtr->ExportKeysToJsonFile14(sJson);
    SetKeys(m_pCtr, {0x777});
    m_oHost.Answer({sJson}, 9);
    // With the clear option off, 0x501 from the file joins 0x777 in the controller. The same file
    // with the option on, below, leaves 0x501 alone.
    ASSERT_TRUE(importer.DoImport(IK::ckiJsonFile, false));
    EXPECT_EQ(Numbers(m_pCtr), (std::set<uint64_t>{0x501, 0x777}));
    m_oHost.Answer({sJson}, 9);
    ASSERT_TRUE(importer.DoImport(IK::ckiJsonFile, true));
    EXPECT_EQ(Numbers(m_pCtr), (std::set<uint64_t>{0x501}));
    EXPECT_EQ(g_pAppSettings->m_nCtrKeyImportKind, IK::ckiJsonFile);
}

TEST_F(CtrKeysImport, AnUnreadableChoiceOrCancelImportsNothingAndRemembersNothing)
{
    SetKeys(m_pCtr, {0x10});
    TCtrKeyImporter importer(*m_pCtr, m_oHost);
    // Read before the attempts and compared at the end, so the test doesn't depend on what the
    // settings' default kind is.
    const IK nKind = g_pAppSettings->m_nCtrKeyImportKind;

    // "All supported formats" with an InterBase file: no source reads it.
    m_oHost.Answer({Written(QStringLiteral("people.gdb"), "gdb")}, 1);
    // The kind passed in only preselects an entry. The user's pick of entry 1 hands the decision
    // to the extension, and ".gdb" gives the undefined kind despite ckiCsvFile here.
    EXPECT_FALSE(importer.DoImport(IK::ckiCsvFile, true));
    // A Hesperan list of an extension no Hesperan reader takes.
    m_oHost.Answer({Written(QStringLiteral("h.txt"), "x")}, 8);
    // Entry 8 fixes the kind as Hesperan, but the extension still has to name a reader, and ".txt"
    // gives cksNone.
    EXPECT_FALSE(importer.DoImport(IK::ckiHesperanExcel, true));
    // Cancel in the file dialog and in the controller choice.
    m_oHost.oNextFiles = {};
    EXPECT_FALSE(importer.DoImport(IK::ckiBaseQ7tDB, true));
    // This kind asks for a controller instead of files; oNextCtr was never set, so the choice
    // counts as cancelled.
    EXPECT_FALSE(importer.DoImport(IK::ckiOtherCtr, true));

    // No caption means that RunKeyImport was never reached: each attempt ended before any work
    // began.
    EXPECT_TRUE(m_oHost.aCaptions.isEmpty());
    EXPECT_EQ(Numbers(m_pCtr), (std::set<uint64_t>{0x10}));
    EXPECT_EQ(g_pAppSettings->m_nCtrKeyImportKind, nKind);
    EXPECT_TRUE(g_pAppSettings->m_sCtrKeyImportPath.isEmpty());
}

TEST_F(CtrKeysImport, SeveralVizitReportsAtOnceAndARefusedKeyBaseShowsTheTableAgain)
{
    SetKeys(m_pCtr, {0x10});
    TCtrKeyImporter importer(*m_pCtr, m_oHost);
    // One line of three tab-separated fields, from which the reader is expected to take one key;
    // the second file has the same form.
    const QString a = Written(QStringLiteral("a.txt"), "12\tFlat 12\t1F 0A 3C\r\n");
    const QString b = Written(QStringLiteral("b.txt"), "13\tFlat 13\t20 01 02\r\n");
    m_oHost.Answer({a, b}, 6);
    ASSERT_TRUE(importer.DoImport(IK::ckiVisitReport, true));
    EXPECT_TRUE(m_oHost.aRequests.back().fMultiSelect);
    EXPECT_EQ(m_oHost.aCaptions.last(), QStringLiteral("Import keys from Vizit report \"[...]\"..."));
    // The old keys are cleared once for the whole import and not per file; otherwise the second
    // report would wipe the first and the count would be 1.
    EXPECT_EQ(m_pCtr->m_oCardsDump->m_oKeys.Count(), 2) << "both files read, the old key gone";

    // A key base the reader refuses: the error is the progress dialog's, the table shows its rows
    // again, and the kind is still remembered (the source was chosen and read).
    m_oHost.aNoRows.clear();
    m_oHost.Answer({Written(QStringLiteral("bad.dbf"), QByteArray(40, 'x'))}, 5);
    // True says that a source was chosen and started, not that keys arrived. A failed read shows
    // only in aErrors.
    EXPECT_TRUE(importer.DoImport(IK::ckiBaseQ7tDB, true));
    ASSERT_EQ(m_oHost.aErrors.size(), 1);
    EXPECT_EQ(m_oHost.aNoRows, (std::vector<bool>{true, false}));
    // The two keys from the reports survive the refused file, although the clear option was on.
    EXPECT_EQ(m_pCtr->m_oCardsDump->m_oKeys.Count(), 2);
    EXPECT_EQ(g_pAppSettings->m_nCtrKeyImportKind, IK::ckiBaseQ7tDB);
}

TEST_F(CtrKeysImport, FilesOfOtherProductsAndOldWorkbooksAreReadByTheirExtension)
{
    TCtrKeyImporter importer(*m_pCtr, m_oHost);
    // A Hesperan list: keys in its "Карта" column.
    const QString sTitle = QStringLiteral("Карта;Имя\r\n[2](3,4);Anna\r\n");
    // toUtf8() writes no byte order mark, so the three bytes EF BB BF are put in front by hand.
    const QString sHesperan = Written(QStringLiteral("h.csv"), QByteArray("\xEF\xBB\xBF") + sTitle.toUtf8());
    SetKeys(m_pCtr, {0x10});
    m_oHost.Answer({sHesperan}, 8);
    ASSERT_TRUE(importer.DoImport(IK::ckiHesperanExcel, true));
    TKeyNum em;
    // The parts of "[2](3,4)" in the order SetAsEmMarine takes them: series 3, number 4, and the
    // bracketed 2 as the facility.
    em.SetAsEmMarine(3, 4, 2);
    EXPECT_EQ(Numbers(m_pCtr), (std::set<uint64_t>{em.GetAsUInt64()}));
    EXPECT_EQ(g_pAppSettings->m_nCtrKeyImportKind, IK::ckiHesperanExcel);

    // A Vizit bin-file picked with "All supported formats": the kind follows the extension.
    QByteArray aBin(8 + 6, '\0');
    // The array is zero-filled, so only the offsets that differ from zero are set. The six bytes
    // after the first eight must come out as two keys.
    aBin[8] = 0x01;
    aBin[10] = 0x40;
    aBin[11] = 0x02;
    aBin[13] = 0x40;
    m_oHost.Answer({Written(QStringLiteral("v.bin"), aBin)}, 1);
    ASSERT_TRUE(importer.DoImport(IK::ckiCsvFile, true));
    EXPECT_EQ(m_pCtr->m_oCardsDump->m_oKeys.Count(), 2);
    EXPECT_EQ(g_pAppSettings->m_nCtrKeyImportKind, IK::ckiVisitBin);
    EXPECT_EQ(m_oHost.aCaptions.last(), QStringLiteral("Import keys from Vizit bin \"%1\"...").arg(FilePath(QStringLiteral("v.bin"))));

    // An Excel 97-2003 workbook, written and read through LibreOffice.
    if (OfficeConverterPath().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Reached only when LibreOffice is found. The Hesperan and bin-file checks above have run in
    // either case, even though the test is then reported as skipped.
    SetKeys(m_pOther, {0x5001, 0x5002});
    const QString sXls = FilePath(QStringLiteral("old.xls"));
    // Exported from the other controller, so the numbers can get into m_pCtr only through the
    // file.
    m_pOther->ExportKeysToExcel(sXls, true, {TCtrKeyColumnId::ckciNumber, TCtrKeyColumnId::ckciAccess});
    m_oHost.Answer({sXls}, 1);
    ASSERT_TRUE(importer.DoImport(IK::ckiMsExcelFile, true));
    // A read error doesn't make DoImport return false, so the recorded error texts are added to
    // the failure message to show why the keys are missing.
    EXPECT_EQ(Numbers(m_pCtr), (std::set<uint64_t>{0x5001, 0x5002})) << m_oHost.aErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(g_pAppSettings->m_nCtrKeyImportKind, IK::ckiMsExcelFile);
}

TEST_F(CtrKeysImport, AnotherControllersKeysReplaceTheseLeavingThisOneOutOfTheChoice)
{
    SetKeys(m_pOther, {0x41, 0x42});
    SetKeys(m_pCtr, {0x99});
    TCtrKeyImporter importer(*m_pCtr, m_oHost);
    m_oHost.oNextCtr = m_pOther->Id();
    // The clear option is off, yet 0x99 has to go: for this source the option has no effect.
    ASSERT_TRUE(importer.DoImport(IK::ckiOtherCtr, false));
    EXPECT_EQ(m_oHost.aLeftOut, std::vector<uint32_t>{m_pCtr->Id()});
    EXPECT_EQ(Numbers(m_pCtr), (std::set<uint64_t>{0x41, 0x42})) << "always replacing";
    EXPECT_EQ(g_pAppSettings->m_nCtrKeyImportKind, IK::ckiOtherCtr);
    // An id no controller has any more changes nothing but counts as chosen.
    m_oHost.oNextCtr = 0xDEAD;
    // Even with the clear option on, the present keys stay when the chosen controller can't be
    // found, so a stale id never empties the table.
    EXPECT_TRUE(importer.DoImport(IK::ckiOtherCtr, true));
    EXPECT_EQ(Numbers(m_pCtr), (std::set<uint64_t>{0x41, 0x42}));
}

TEST_F(CtrKeysImport, TheFacilityCodeNeedsTwoHexadecimalValues)
{
    TGenDbParamDlgData d(100);
    EXPECT_EQ(d.m_nCount, 100) << "preset to the controller's key count";
    // The bytes are typed lowest first: "01 03" is the facility 0x0301, not 0x0103.
    d.m_sFacility = QStringLiteral("01 03");
    d.m_nGroup = 7;
    d.m_nNumber = 300;
    // Check also fills FFirstEmNum from the three fields, so it has to run before that number is
    // read.
    ASSERT_EQ(d.Check(), std::nullopt);
    TKeyNum expected;
    expected.SetAsEmMarine(7, 300, 0x0301);
    EXPECT_EQ(d.FFirstEmNum, expected);
    // The facility takes bytes 3 to 5, lowest first, so 0x0301 is stored as 01, 03, 00.
    EXPECT_EQ(d.FFirstEmNum.aDallas[3], 0x01);
    EXPECT_EQ(d.FFirstEmNum.aDallas[4], 0x03);
    EXPECT_EQ(d.FFirstEmNum.aDallas[5], 0x00);
    d.m_sFacility = QStringLiteral("1F ab");
    ASSERT_EQ(d.Check(), std::nullopt);
    EXPECT_EQ(d.FFirstEmNum._GetEmFacility(), 0xAB1Fu);
    // One value where two are needed, an empty text and letters that aren't hexadecimal all give
    // the same message.
    for (const char* s : {"01   ", "", "zz"}) {
        d.m_sFacility = QString::fromLatin1(s);
        EXPECT_EQ(d.Check(), QStringLiteral("Invalid value.")) << s;
    }
    d.m_nCount = 500;
    // The count is limited when the parameters are taken, min(500, 100) = 100, while m_nCount
    // keeps what was entered.
    EXPECT_EQ(d.Params().nCount, 100) << "limited by the key count";
    d.m_nMode = TGenKeysMode::gkmRandom;
    // Random mode draws its numbers, so the fields for the first number are switched off.
    EXPECT_FALSE(d.FirstNumEnabled());
}

TEST_F(CtrKeysImport, GenerationReplacesTheKeysCountingWithCarries)
{
    // A fixed seed makes the random part the same on each run.
    QRandomGenerator random(7);
    const auto em = [](uint8_t AGroup, uint16_t ANumber, uint32_t AFacility) {
        TKeyNum n;
        n.SetAsEmMarine(AGroup, ANumber, AFacility);
        return n;
    };
    const struct
    {
        // The number (16 bits) carries into the group (8 bits) and the group into the facility (24
        // bits). From 255, 65535, 0x0301 both lower parts wrap to 0 and the facility becomes
        // 0x0302; with all three at their maximum the result is all zeros.
        TKeyNum oFrom;
        TKeyNum oNext;
    } aSteps[] = {
        {em(1, 10000, 0x0301), em(1, 10001, 0x0301)},
        {em(1, 65535, 0x0301), em(2, 0, 0x0301)},
        {em(255, 65535, 0x0301), em(0, 0, 0x0302)},
        {em(255, 65535, 0xFFFFFF), em(0, 0, 0)},
    };
    for (const auto& s : aSteps)
        EXPECT_EQ(NextGeneratedKeyNum(s.oFrom), s.oNext) << s.oFrom.GetAsUInt64();

    const int32_t nMax = m_pCtr->MaxKeys();
    // Leaves room for the two keys generated below, so that run isn't cut short by the
    // controller's limit.
    ASSERT_GT(nMax, 3);
    SetKeys(m_pCtr, {0x99});
    TGenKeysParams p;
    p.oFirst = em(255, 65535, 0x0301);
    p.nCount = 0;
    // A count of 0 still returns true and leaves before the clearing, so 0x99 stays.
    EXPECT_TRUE(DoGenerate(*m_pCtr, p, random));
    EXPECT_EQ(Numbers(m_pCtr), (std::set<uint64_t>{0x99})) << "a count of 0 changes nothing";

    p.nCount = 2;
    ASSERT_TRUE(DoGenerate(*m_pCtr, p, random));
    ASSERT_EQ(m_pCtr->m_oCardsDump->m_oKeys.Count(), 2) << "the old key removed";
    // The run starts at the top of group and number, so the second key already needs both carries:
    // 0, 0 and facility 0x0302.
    const TDKey* pSecond = m_pCtr->m_oCardsDump->m_oKeys[1];
    EXPECT_EQ(pSecond->m_rKeyNum.GetEmSeries(), 0);
    EXPECT_EQ(pSecond->m_rKeyNum.GetEmNumber(), 0);
    EXPECT_EQ(pSecond->m_rKeyNum._GetEmFacility(), 0x0302u);
    EXPECT_EQ(pSecond->m_nKeyType, TKeyType::ktSimple);
    EXPECT_EQ(pSecond->m_nKeyFlags, 0);
    EXPECT_GT(pSecond->m_dtCreateDate, 0.0);

    // DoGenerate applies the controller's limit itself, even when the parameters weren't limited
    // by the dialog's Params().
    p.nCount = nMax + 5;
    p.oFirst = em(1, 10000, 0x0301);
    ASSERT_TRUE(DoGenerate(*m_pCtr, p, random));
    EXPECT_EQ(m_pCtr->m_oCardsDump->m_oKeys.Count(), nMax) << "stops at the controller's key count";
    // The set drops repeats, so a size of nMax proves that the counted numbers all differ.
    EXPECT_EQ(int32_t(Numbers(m_pCtr).size()), nMax);

    // Random numbers: six bytes within the ranges.
    p.nMode = TGenKeysMode::gkmRandom;
    p.nCount = nMax;
    ASSERT_TRUE(DoGenerate(*m_pCtr, p, random));
    ASSERT_EQ(m_pCtr->m_oCardsDump->m_oKeys.Count(), nMax);
    for (const auto& k : m_pCtr->m_oCardsDump->m_oKeys) {
        EXPECT_EQ(k->m_rKeyNum.nLen, TKeyNum::MaxLen);
        // The bounds are strict: the highest value of each part, 255, 65535 and 0xFFFFFF, must not
        // be drawn.
        EXPECT_LT(k->m_rKeyNum.GetEmSeries(), 255);
        EXPECT_LT(k->m_rKeyNum.GetEmNumber(), 65535);
        EXPECT_LT(k->m_rKeyNum._GetEmFacility(), 16777215u);
    }
}

} // namespace
