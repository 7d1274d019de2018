// The keys page's rules without a screen: the bank tabs by mode, what the four transfers ask of the
// synchronisation, the states of the page's and the window's actions, the read and write drop-downs,
// the Sort menu's column items by mode, and files dropped on
// the table read into a controller's key memory on a real database file: files made by the record's
// own exporters, the first replacing the keys unless Shift is held, files no importer reads skipped
// with a message, and a refused file ending the drop and taking back what the files before it did, in
// the key memory, the facility and the database.

#include "controller_pages/uCtrKeyDrop.h"
#include "controller_pages/uCtrKeysPgRules.h"

#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesFacility.h"
#include "support/CtrKeyCells.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using KeyCol = TCtrKeyColumnId;
using A = TCtrKeysPgAction;
using K = TMyActionKind;

// Fixture for the keys page tests: a document from ConnDocTest with one converter and one
// controller on its first port. The helpers work on that controller's real key memory, so a test
// compares what the importers left there and not a mock's calls.
class CtrKeysPgRules : public ConnDocTest
{
protected:
    // The base class comes first, since the converter and the controller are made in the document
    // it prepares. The last step leaves an open key memory without flags and without keys.
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(m_pCvt, 0), 1, QStringLiteral("Door"));
        MakeCtr({});
    }
    // Rebuilds the controller's key memory for the flags given, so one test can walk through
    // several modes on the same controller. Keys added before the call are gone after it.
    void MakeCtr(TCtrFlags AFlags)
    {
        // SetUp may get here before a dump exists, hence the test. Later calls find one open and
        // must close it before the bank's size and flags change.
        if (m_pCtr->m_oCardsDump)
            m_pCtr->CloseCardsDump(false);
        // Passing through size 0 without flags gives each mode the same starting point, whatever
        // the case before it had set.
        m_pCtr->SetBankSizeAndFlags(0, {});
        // The size comes to 192 + 512 = 704, the same for each mode, so that only the flags differ
        // between the cases.
        m_pCtr->SetBankSizeAndFlags(192 + 8 * 64, AFlags);
        m_pCtr->OpenCardsDump();
        m_pCtr->ClearKeys();
    }
    // Adds to what the key memory already holds. A caller that needs exactly these numbers clears
    // the keys first, as Exported does.
    void AddKeys(std::initializer_list<uint64_t> ANums)
    {
        for (uint64_t n : ANums)
            m_pCtr->AddKey(TKeyNum(n), TKeyType::ktSimple, 0, 0);
    }
    // A set drops order and repeats, so a comparison tells which numbers are present but not in
    // which cell they lie or how often. Where cells matter, the test compares CellKeys as well.
    std::set<uint64_t> Numbers() const
    {
        std::set<uint64_t> a;
        for (const auto& p : m_pCtr->m_oCardsDump->m_oKeys)
            a.insert(p->m_rKeyNum.GetAsUInt64());
        return a;
    }
    // A file of the keys ANums as the record's exporter writes it (the key memory emptied after).
    QString Exported(const QString& AName, std::initializer_list<uint64_t> ANums)
    {
        // The exporters write the controller's current keys, so older ones must go first or they
        // would end up in the file too. For the same reason a test calls this before it adds the
        // keys that a drop should find.
        m_pCtr->ClearKeys();
        AddKeys(ANums);
        const QString sFile = m_oFiles.filePath(AName);
        const std::vector<KeyCol> aCols{KeyCol::ckciNumber, KeyCol::ckciBlocked, KeyCol::ckciAccess};
        // The ending picks the exporter, and whatever is neither .csv nor .xlsx is written as
        // JSON. That last exporter takes no column list, so aCols counts for the first two only.
        if (AName.endsWith(QLatin1String(".csv")))
            m_pCtr->ExportKeysToCsv(sFile, aCols);
        else if (AName.endsWith(QLatin1String(".xlsx")))
            m_pCtr->ExportKeysToExcel(sFile, false, aCols);
        else
            m_pCtr->ExportKeysToJsonFile14(sFile);
        m_pCtr->ClearKeys();
        return sFile;
    }
    // Writes raw bytes under the given name, for files that the exporters would not produce. The
    // data reaches the disk when f is destroyed on return, so the path is ready for reading. The
    // check is EXPECT because ASSERT cannot be used in a function that returns a value.
    QString Written(const QString& AName, const QByteArray& AData)
    {
        QFile f(m_oFiles.filePath(AName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AData);
        return f.fileName();
    }

    // Each test has its own fixture object and so its own directory, which is removed with its
    // files when the test ends.
    QTemporaryDir m_oFiles;
    TCvtInfo* m_pCvt = nullptr;
    TCtrInfo* m_pCtr = nullptr;
};

TEST_F(CtrKeysPgRules, BankTabsAndSortItemsFollowTheMode)
{
    struct Case
    {
        const char* name;
        TCtrFlags flags;
        // The ampersand is doubled because Qt takes a single one in a tab's text as the mark of a
        // shortcut key. The tab reads "In & Out".
        QStringList aTabs;
        // fBank stands for the Bank item of the Sort menu, fOut for the three exit columns, which
        // appear and vanish together.
        bool fBank, fOut;
    };
    // Separate entry and exit banks give three tabs and the exit columns. Joining the two banks
    // leaves a single tab, and the Bank item then tells the keys apart. 3-byte numbers change
    // nothing here.
    const std::vector<Case> cases = {
        {"one bank", {}, {"In && Out"}, false, false},
        {"3-byte numbers", {TCtrFlag::ctrfX2}, {"In && Out"}, false, false},
        {"entry/exit", {TCtrFlag::ctrfTwoBanks}, {"In && Out", "In", "Out"}, false, true},
        {"joined", {TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfJoin}, {"In && Out"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCtr(c.flags);
        EXPECT_EQ(CtrKeyBankTabs(*m_pCtr), c.aTabs);
        EXPECT_EQ(CtrKeySortItemVisible(*m_pCtr, int(KeyCol::ckciBank)), c.fBank);
        for (KeyCol col : {KeyCol::ckciCellOut, KeyCol::ckciBlockedOut, KeyCol::ckciAccessOut})
            EXPECT_EQ(CtrKeySortItemVisible(*m_pCtr, int(col)), c.fOut);
        // The number can be sorted by in every one of these modes.
        EXPECT_TRUE(CtrKeySortItemVisible(*m_pCtr, int(KeyCol::ckciNumber)));
    }
}

TEST_F(CtrKeysPgRules, TransfersAndTheirMenus)
{
    using T = TKeyTransfer;
    struct Case
    {
        K kind;
        T transfer;
        bool fSave, fForce;
        const char* caption;
    };
    // The two arguments vary independently: fSave is true for the two writes, fForce for the two
    // transfers of everything. "Write changed", for instance, gives true and false.
    for (const Case& c : {Case{K::maCtrRead, T::ktReadAll, false, true, "Read all"},
                          Case{K::maCtrReadChanges, T::ktReadChanged, false, false, "Read changed"},
                          Case{K::maCtrWrite, T::ktWriteAll, true, true, "Write all"},
                          Case{K::maCtrWriteChanges, T::ktWriteChanged, true, false, "Write changed"}}) {
        SCOPED_TRACE(c.caption);
        ASSERT_EQ(MainActionKeyTransfer(c.kind), c.transfer);
        EXPECT_EQ(KeyTransferArgs(c.transfer).fSave, c.fSave);
        EXPECT_EQ(KeyTransferArgs(c.transfer).fForce, c.fForce);
        EXPECT_EQ(KeyTransferCaption(c.transfer), QString::fromLatin1(c.caption));
    }
    // An action that is no transfer gives an empty optional, so a caller has to test the result
    // before using it.
    EXPECT_FALSE(MainActionKeyTransfer(K::maEditAdd).has_value());
    // The drop-downs: the tool's own transfer first (the default), then its companion.
    EXPECT_EQ(KeyTransferMenu(TMyToolType::mtCtrRead), (std::vector<T>{T::ktReadAll, T::ktReadChanged}));
    EXPECT_EQ(KeyTransferMenu(TMyToolType::mtCtrReadChanges), (std::vector<T>{T::ktReadChanged, T::ktReadAll}));
    EXPECT_EQ(KeyTransferMenu(TMyToolType::mtCtrWrite), (std::vector<T>{T::ktWriteAll, T::ktWriteChanged}));
    EXPECT_EQ(KeyTransferMenu(TMyToolType::mtCtrWriteChanges), (std::vector<T>{T::ktWriteChanged, T::ktWriteAll}));
    // A tool without a transfer gives an empty list and not a default one.
    EXPECT_TRUE(KeyTransferMenu(TMyToolType::mtImport).empty());
}

TEST_F(CtrKeysPgRules, ActionStates)
{
    // A state as constructed, with no field set, stands for a page where nothing is possible. The
    // other one sets the fields below, so the two are the extremes between which an action is
    // compared.
    TCtrKeysPgState off;
    TCtrKeysPgState on;
    on.fCtrEnabled = true;
    on.fCellView = true;
    on.nRows = 3;
    on.nSelected = 2;
    on.fCanAddKey = true;
    on.fKeysModified = true;
    on.fClipboardKeys = true;
    on.fFocusedRow = true;
    on.fCellEditing = true;
    struct Case
    {
        A action;
        bool fOff, fOn;
    };
    // Three actions are enabled even in the empty state: showing the cells, importing and
    // selecting duplicates. The others need something from the state.
    const std::vector<Case> cases = {
        {A::ckaReadAll, false, true},      {A::ckaReadChanged, false, true}, {A::ckaWriteAll, false, true},
        {A::ckaWriteChanged, false, true}, {A::ckaShowCells, true, true},    {A::ckaImport, true, true},
        {A::ckaExport, false, true},
        {A::ckaNew, false, true},          {A::ckaChange, false, true},      {A::ckaDelete, false, true},
        {A::ckaUndoAll, false, true},      {A::ckaClear, false, true},       {A::ckaSelectDuplicates, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action));
        EXPECT_EQ(CtrKeysPgActionState(c.action, off).fEnabled, c.fOff);
        EXPECT_EQ(CtrKeysPgActionState(c.action, on).fEnabled, c.fOn);
    }
    // The check mark follows the view chosen in fCellView, while the action itself stays enabled
    // in both states.
    EXPECT_TRUE(CtrKeysPgActionState(A::ckaShowCells, on).fChecked);
    EXPECT_FALSE(CtrKeysPgActionState(A::ckaShowCells, off).fChecked);

    // The window's actions.
    EXPECT_FALSE(CtrKeysMainActionState(K::maOpenToEnter, on).has_value()) << "the tab's, not the page's";
    // Add and Refresh are the page's to enable, not left as the page shown before set them.
    EXPECT_TRUE(CtrKeysMainActionState(K::maViewRefresh, off)->oState->fEnabled);
    EXPECT_TRUE(CtrKeysMainActionState(K::maEditAdd, on)->oState->fEnabled);
    EXPECT_FALSE(CtrKeysMainActionState(K::maEditAdd, off)->oState->fEnabled) << "the key list is full";
    for (K k : {K::maCtrRead, K::maCtrReadChanges, K::maCtrWrite, K::maCtrWriteChanges}) {
        EXPECT_TRUE(CtrKeysMainActionState(k, on)->oState->fEnabled);
        EXPECT_FALSE(CtrKeysMainActionState(k, off)->oState->fEnabled);
    }
    // The state with 3 rows allows selecting all, the one with none does not. Export below follows
    // the same pattern.
    EXPECT_TRUE(CtrKeysMainActionState(K::maSelectAll, on)->oState->fEnabled);
    EXPECT_FALSE(CtrKeysMainActionState(K::maSelectAll, off)->oState->fEnabled) << "no rows";
    EXPECT_TRUE(CtrKeysMainActionState(K::maKeyCells, on)->oState->fChecked);
    EXPECT_TRUE(CtrKeysMainActionState(K::maFileImport, off)->oState->fEnabled) << "import is always there";
    EXPECT_TRUE(CtrKeysMainActionState(K::maFileExport, on)->oState->fEnabled);
    EXPECT_FALSE(CtrKeysMainActionState(K::maFileExport, off)->oState->fEnabled) << "no rows";
    // The editing actions are checked as a group: all are off in the empty state and on in the
    // full one.
    for (K k : {K::maEditCut, K::maEditCopy, K::maEditPaste, K::maEditChange, K::maEditDelete, K::maEditClear,
                K::maEditTableMode}) {
        EXPECT_TRUE(CtrKeysMainActionState(k, on)->oState->fEnabled) << int(k);
        EXPECT_FALSE(CtrKeysMainActionState(k, off)->oState->fEnabled) << int(k);
    }
    EXPECT_TRUE(CtrKeysMainActionState(K::maEditTableMode, on)->oState->fChecked);
}

// The flag matters for .xls only: with it the file goes to the Excel importer, without it the file
// is skipped. Upper and lower case make no difference (A.CSV, d.ODS), and an ending nobody reads
// is skipped even with the flag set.
TEST_F(CtrKeysPgRules, DroppedFilesGoToTheirImporterByExtension)
{
    using D = TDroppedKeyFile;
    const std::vector<std::tuple<const char*, bool, D>> cases = {
        {"a.csv", false, D::dkfCsv},       {"A.CSV", false, D::dkfCsv},      {"b.xlsx", false, D::dkfExcel},
        {"c.xls", true, D::dkfExcel},      {"c.xls", false, D::dkfSkip},     {"d.ODS", false, D::dkfCalc},
        {"e.dbf", false, D::dkfKeyBase},   {"f.bv2ctr", false, D::dkfCtrDoc}, {"g.json", false, D::dkfJson},
        {"h.txt", true, D::dkfSkip},       {"noextension", true, D::dkfSkip}, {"i.gdb", true, D::dkfSkip},
    };
    for (const auto& [name, fOffice, kind] : cases)
        EXPECT_EQ(DroppedKeyFileKind(QString::fromLatin1(name), fOffice), kind) << name << " " << fOffice;
}

TEST_F(CtrKeysPgRules, TheFirstDroppedFileReplacesTheKeysUnlessShiftIsHeld)
{
    // All files are made before key 0x999 is added, because Exported empties the key memory each
    // time.
    const QString sCsv = Exported(QStringLiteral("first.csv"), {0x101, 0x102, 0x103});
    const QString sXlsx = Exported(QStringLiteral("second.xlsx"), {0x201});
    const QString sJson = Exported(QStringLiteral("third.json"), {0x301, 0x101});
    const QString sText = Written(QStringLiteral("notes.txt"), "not keys");
    const QString sXls = Written(QStringLiteral("old.xls"), "not read");

    AddKeys({0x999});
    // The skipped text file stands first on purpose: it must not use up the replacing, which
    // belongs to the first file that is read. So 0x999 goes when first.csv comes in. The last two
    // arguments are Shift and the office flag, both off.
    TKeyDropResult r = ImportDroppedKeyFiles(*m_pCtr, {sText, sCsv, sXls, sXlsx, sJson}, false, false);
    EXPECT_EQ(r.nImported, 3);
    // A skipped file leaves a message but is no failure, so 3 of the 5 files count as imported.
    // Their 3 + 1 + 2 keys make 5 different numbers, as 0x101 is in two files.
    EXPECT_FALSE(r.fFailed);
    EXPECT_EQ(Numbers(), (std::set<uint64_t>{0x101, 0x102, 0x103, 0x201, 0x301}))
        << "the first file read replaced the key, the later ones added theirs";
    // The messages come in the order of the files. The count is asserted because the next lines
    // index the list.
    ASSERT_EQ(r.aMessages.size(), 2);
    EXPECT_TRUE(r.aMessages[0].startsWith(QStringLiteral("\"notes.txt\": skipped"))) << r.aMessages[0].toStdString();
    EXPECT_TRUE(r.aMessages[1].contains(QStringLiteral("LibreOffice"))) << r.aMessages[1].toStdString();

    // With Shift every file adds.
    m_pCtr->ClearKeys();
    AddKeys({0x999});
    // Shift keeps 0x999 beside the 3 + 1 keys of the files. Nothing was skipped, so there is no
    // message.
    r = ImportDroppedKeyFiles(*m_pCtr, {sCsv, sXlsx}, true, false);
    EXPECT_EQ(Numbers(), (std::set<uint64_t>{0x999, 0x101, 0x102, 0x103, 0x201}));
    EXPECT_TRUE(r.aMessages.isEmpty());
}

TEST_F(CtrKeysPgRules, ARefusedFileEndsTheDropAndIsTold)
{
    // The good file is dropped after the bad one, so its key 0x501 would show up if the drop went
    // on past the refusal.
    const QString sGood = Exported(QStringLiteral("good.csv"), {0x501});
    const QString sBad = Written(QStringLiteral("bad.json"), "{\"no\": \"keys\"}");
    AddKeys({0x999});
    const TKeyDropResult r = ImportDroppedKeyFiles(*m_pCtr, {sBad, sGood}, false, false);
    EXPECT_TRUE(r.fFailed);
    EXPECT_EQ(r.nImported, 0);
    EXPECT_EQ(Numbers(), (std::set<uint64_t>{0x999})) << "nothing changed, the later file not read";
    // Only the refused file is named here. No file had been read before it, so there is no second
    // line about files taken back, unlike in the next test.
    ASSERT_EQ(r.aMessages.size(), 1);
    EXPECT_TRUE(r.aMessages[0].startsWith(QStringLiteral("\"bad.json\": "))) << r.aMessages[0].toStdString();
}

// The refused file comes last, when two files have already been read, so there is real work to
// take back. The CSV writes a number as bytes: 00 00 00 00 01 01 is the key 0x101 that is looked
// up further down.
TEST_F(CtrKeysPgRules, ADropIsReadWholeOrNotAtAll)
{
    // The first file replaces the keys and names a holder; the second names another; the third is
    // refused: the keys, the holders and the database are as before the drop.
    const QString sFirst = Written(QStringLiteral("first.csv"),
                                   "Key,Employee\r\n00 00 00 00 01 01,Berg Ann\r\n00 00 00 00 01 02,Cole Bob\r\n");
    const QString sSecond = Exported(QStringLiteral("second.xlsx"), {0x201});
    const QString sBad = Written(QStringLiteral("bad.json"), "{\"no\": \"keys\"}");
    // These keys come after Exported, which would have cleared them. They get cells and a sync
    // flag next, so that the test can see more than the bare numbers restored.
    AddKeys({0x999, 0x998});
    m_pCtr->DoAutoSetKeyCell();
    m_pCtr->SetKeyCellSyncFlag(0, 0, true);
    // Saving now makes the dump unmodified before the drop. The later check of m_fModified then
    // shows that taking the files back also restores this mark.
    m_pCtr->SaveCardsDump();
    // Counts the holders twice, in the facility's memory and in the emp table of the database
    // file, because undoing only one of the two would leave them out of step.
    const auto Employees = [&] {
        return std::make_pair(m_pCtr->GetFacility()->m_oEmps.Count(),
                              Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM emp")).toInt());
    };
    const auto aEmpsBefore = Employees();
    const TCellMap mCellsBefore = CellKeys(*m_pCtr);

    const TKeyDropResult r = ImportDroppedKeyFiles(*m_pCtr, {sFirst, sSecond, sBad}, false, false);
    EXPECT_TRUE(r.fFailed);
    EXPECT_EQ(r.nImported, 0);
    // Two lines this time: the reason for the refusal, then the notice that the files read before
    // it do not count either.
    ASSERT_EQ(r.aMessages.size(), 2) << r.aMessages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.aMessages[0].startsWith(QStringLiteral("\"bad.json\": "))) << r.aMessages[0].toStdString();
    EXPECT_EQ(r.aMessages[1], QStringLiteral("None of the dropped files was imported."));
    EXPECT_EQ(Numbers(), (std::set<uint64_t>{0x999, 0x998}));
    EXPECT_EQ(CellKeys(*m_pCtr), mCellsBefore) << "each key back in its cell";
    EXPECT_TRUE(m_pCtr->GetKeyCellSyncFlag(0, 0)) << "and the cells' sync bits";
    EXPECT_FALSE(m_pCtr->m_oCardsDump->m_fModified) << "nothing left to save";
    EXPECT_EQ(Employees(), aEmpsBefore) << "no holder of the first file stays";
    // The number from the first file must no longer be found through the controller either.
    EXPECT_EQ(m_pCtr->GetKeyByNum(TKeyNum(0x101), true, 0), nullptr);

    // The same files without the refused one are read whole.
    const TKeyDropResult r2 = ImportDroppedKeyFiles(*m_pCtr, {sFirst, sSecond}, false, false);
    // This second run shows that the refused file alone stopped the first one, and that the
    // controller can take a drop again after the undo.
    EXPECT_FALSE(r2.fFailed);
    EXPECT_EQ(r2.nImported, 2);
    EXPECT_EQ(Numbers(), (std::set<uint64_t>{0x101, 0x102, 0x201}));
    // Berg Ann and Cole Bob, the two holders in the CSV, make the difference of 2. The next line
    // finds them in the database without the test saving anything itself.
    EXPECT_EQ(Employees().first, aEmpsBefore.first + 2);
    EXPECT_EQ(Employees().second, aEmpsBefore.second + 2);
}

} // namespace
