// The document's operations on all controllers: state bits in bulk, the removal of controllers with
// every reference to them (also when the database refuses), and the export of the controller list,
// checked in the written CSV and in what LibreOffice reads of the workbooks.

#include "storage/DocTestUtil.h"

#include "foundation/uTableExport.h"
#include "model/uDbFacRows.h"
#include "model/uDbTaskRows.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "model/uTaskTypes.h"
#include "support/OfficeTestUtil.h"

#include <QLocale>

namespace {

using TSel = TCtrTaskTrigger::TCtrSelType;
using S = TCtrIStateFlag;
using CtrCol = TCtrColumnId;

// Runs a document over a real SQLite file and compares what it holds in memory with what a
// separate query of that file returns. The base fixture opens the document and adds a serial port
// for the test controllers. One helper ties a controller to a permission, groups and a task
// trigger, and two counting helpers tell how many of those links remain in memory and in the
// tables. The removal tests take these counts before and after a removal, a refused one included.
// The export fixture inherits the port and the controller builder, fills two controllers and
// checks CSV and workbooks against one expected table.
class DocCtrsTest : public DocFileTest
{
protected:
    // The base SetUp comes first because the following lines work through m_pDoc, and the document
    // has to be open before a port can be added to it.
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
        m_pPort = m_pDoc->AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("COM5"), TCvtModel::CvtModelQ814, -1,
                                         false, TCvtFwType::cvtfwUnknown, -1, false);
    }
    // The serial number doubles as the address, so serial 12345 shows up in both columns of the
    // export. Without a name the controller is called "c" plus the serial; the refusing SQL
    // trigger further down relies on that, as it matches the title 'c1'.
    TCtrInfo* NewCtr(int32_t nSn, const QString& sName = {})
    {
        return m_pDoc->NewCtrInfo(MakeCtrId(0x25, nSn, 0), nSn, 1024, {}, 0, 0, TPassPointType::pptUndef, false,
                                  m_pPort, sName.isEmpty() ? QStringLiteral("c%1").arg(nSn) : sName, QString());
    }
    // The argument is pasted in directly after FROM, so a caller may append a condition, as in
    // "ctr WHERE ctr_id=5".
    QString Count(const QString& sTable) { return Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM ") + sTable); }

    // Every kind of reference to pCtr: a permission, memberships (twice in a nested group), a trigger.
    void Reference(TCtrInfo* pCtr)
    {
        // The first call creates the access right, the two groups and the task; later calls reuse
        // them. Two referenced controllers therefore share the same containers, which shows
        // whether removing one disturbs the entries of the other.
        if (!m_pAr) {
            TFacility* pFac = m_pDoc->GetDefFacility(true);
            m_pAr = pFac->NewAccessRight(QStringLiteral("ar"), {}, false, nullptr, -1);
            TCtrGroup* pTop = m_pDoc->Devs().NewCtrGroup(QStringLiteral("Top"), {}, false, nullptr, -1);
            m_pChild = pTop->NewGroup(QStringLiteral("Child"), {}, -1);
            auto t = std::make_unique<TTask>();
            t->m_sName = QStringLiteral("t");
            m_pDoc->InsertTask(std::move(t), -1);
        }
        // The present permissions are copied into the new list before pCtr is added, because
        // SetCtrPerms receives a whole list. Passing the new entry alone would lose the permission
        // of a controller referenced earlier.
        TArCtrPermsList oPerms;
        for (const TArCtrPerms& r : m_pAr->m_oCtrPerms)
            oPerms.Insert(r);
        oPerms.Insert(TArCtrPerms{pCtr, {3, 0x100}});
        m_pAr->SetCtrPerms(oPerms);
        // The same controller is added twice on purpose: the group keeps duplicates, so a removal
        // that stops at the first match would leave one behind.
        m_pChild->AddCtr(pCtr);
        m_pChild->AddCtr(pCtr);
        m_pDoc->Devs().m_oCtrGroups[0]->AddCtr(pCtr);
        auto pTrig = std::make_unique<TCtrTaskTrigger>();
        pTrig->m_nType = TTaskTriggerType::tttCtrConnectLost;
        // The selection type is a single controller, so the group argument stays null.
        // StoredReferences later finds such a trigger by its stored "ctrSelType":3.
        pTrig->SetSelection(TSel::cstCtr, nullptr, pCtr);
        m_pDoc->m_oTasks[0]->NewTrigger(*pTrig, -1);
    }
    int ReferenceCount(const TCtrInfo* pCtr) const
    {
        // A controller after one Reference call gives 1 permission + 2 entries in Child + 1 in Top
        // + 1 trigger = 5. A negative index from FindCtrPerms means there is no permission.
        int n = m_pAr->FindCtrPerms(pCtr) >= 0 ? 1 : 0;
        for (const auto& r : m_pChild->m_oCtrs)
            n += r.m_pCtrI == pCtr;
        for (const auto& r : m_pDoc->Devs().m_oCtrGroups[0]->m_oCtrs)
            n += r.m_pCtrI == pCtr;
        // The downcast holds because Reference is what adds triggers to this task, and it adds
        // TCtrTaskTrigger objects.
        for (const auto& p : m_pDoc->m_oTasks[0]->m_oTriggers)
            n += static_cast<const TCtrTaskTrigger*>(p.get())->SelCtr() == pCtr;
        return n;
    }
    QString StoredReferences(const TCtrInfo* pCtr)
    {
        // The result is four counts joined by commas: permissions, group memberships, triggers and
        // the controller's own row. The trigger count is not tied to pCtr but covers the whole
        // table, so it is 2 when two controllers were referenced. The percent signs of the LIKE
        // pattern survive arg() because no digit follows them.
        const QString sId = QString::number(pCtr->m_nDbRecId);
        return Sqlite(m_sFile, QStringLiteral("SELECT (SELECT count(*) FROM ar_ctr WHERE ctr_id=%1) || ',' || "
                                              "(SELECT count(*) FROM ctr_ctrgr WHERE ctr_id=%1) || ',' || "
                                              "(SELECT count(*) FROM trig WHERE params LIKE '%\"ctrSelType\":3%') || "
                                              "',' || (SELECT count(*) FROM ctr WHERE ctr_id=%1)")
                                   .arg(sId));
    }

    TCvtPortInfo* m_pPort = nullptr;
    TAccessRight* m_pAr = nullptr;
    TCtrGroup* m_pChild = nullptr;
};

TEST_F(DocCtrsTest, StateBitsInBulk)
{
    TCtrInfo* a = NewCtr(1);
    TCtrInfo* b = NewCtr(2);
    a->SetState(S::ctrisCtrSelected, true);
    // b gets the mark beforehand so that the next call has something to take away from it.
    b->SetState(S::ctrisMarked, true);
    // The first flag chooses the controllers and the set is what they receive. Controllers without
    // the first flag lose the set instead: a is selected and gains both bits, while b is not
    // selected and its earlier mark is gone.
    m_pDoc->SetXCtrStateFlag(S::ctrisCtrSelected, TCtrInfoState{S::ctrisMarked, S::ctrisEditing});
    EXPECT_TRUE(a->HasState(S::ctrisMarked) && a->HasState(S::ctrisEditing));
    EXPECT_FALSE(b->HasState(S::ctrisMarked) || b->HasState(S::ctrisEditing));
    m_pDoc->ExcludeAllCtrStateFlag(S::ctrisCtrSelected);
    EXPECT_FALSE(a->HasState(S::ctrisCtrSelected));
    m_pDoc->AddAllPortStateFlag(TPortInfoState::pisMarked);
    EXPECT_TRUE(m_pPort->HasState(TPortInfoState::pisMarked));
    // The bit is set directly on the converter, so the bulk call after it is tested for clearing a
    // bit that was really there.
    m_pPort->m_pCvtInfo->SetState(TCvtInfoState::cvisMarked, true);
    m_pDoc->ExcludeAllCvtStateFlag(TCvtInfoState::cvisMarked);
    EXPECT_FALSE(m_pPort->m_pCvtInfo->HasState(TCvtInfoState::cvisMarked));
}

TEST_F(DocCtrsTest, RemovingAControllerTakesEveryReferenceAlong)
{
    TCtrInfo* pGone = NewCtr(1);
    TCtrInfo* pKept = NewCtr(2);
    Reference(pGone);
    Reference(pKept);
    ASSERT_EQ(ReferenceCount(pGone), 5);
    // One permission, three memberships, two triggers (one for each controller, as that count
    // spans both) and one controller row.
    ASSERT_EQ(StoredReferences(pGone), QStringLiteral("1,3,2,1"));
    // The record id is read while pGone is still part of the document; after the removal the row
    // is looked up by this number and not through the pointer.
    const int64_t nRecId = pGone->m_nDbRecId;

    // The result 0 is also the place pGone had in m_oCtrs; a controller that is not in that list
    // gives -1, as the next test shows.
    EXPECT_EQ(m_pDoc->RemoveCtrInfo(pGone), 0);
    EXPECT_EQ(m_pDoc->m_oCtrs, std::vector<TCtrInfo*>{pKept});
    EXPECT_EQ(m_pDoc->GetCtrInfo(MakeCtrId(0x25, 1, 0)), nullptr);
    EXPECT_EQ(m_pPort->CtrCount(), 1);
    EXPECT_EQ(ReferenceCount(pKept), 5);
    // What remains is the double membership of pKept in Child. With its one entry in Top this
    // makes the three ctr_ctrgr rows expected below.
    EXPECT_EQ(m_pChild->CtrCount(), 2);
    EXPECT_EQ(Count(QStringLiteral("ctr WHERE ctr_id=%1").arg(nRecId)), QStringLiteral("0"));
    EXPECT_EQ(Count(QStringLiteral("ctr_ctrgr")), QStringLiteral("3"));
    EXPECT_EQ(Count(QStringLiteral("ar_ctr")), QStringLiteral("1"));
    Reopen();
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 1u);
    // The trigger of the removed controller is not deleted: both triggers are still there after
    // the reopen, and the first one, which pointed to pGone, now has the selection type cstNone.
    EXPECT_EQ(m_pDoc->m_oTasks[0]->m_oTriggers.Count(), 2);
    EXPECT_EQ(static_cast<const TCtrTaskTrigger*>(m_pDoc->m_oTasks[0]->m_oTriggers[0])->m_nSelType, TSel::cstNone);
}

TEST_F(DocCtrsTest, AControllerOutsideTheFlatListLosesOnlyItsReferences)
{
    TCtrInfo* pCtr = NewCtr(1);
    Reference(pCtr);
    // Emptying the flat list leaves the controller in its port and in the database, a state in
    // which RemoveCtrInfo cannot find it by index.
    m_pDoc->m_oCtrs.clear();
    EXPECT_EQ(m_pDoc->RemoveCtrInfo(pCtr), -1);
    EXPECT_EQ(ReferenceCount(pCtr), 0);
    EXPECT_EQ(m_pPort->CtrCount(), 1);
    // Permission, memberships and trigger selection are gone from the tables, but the controller's
    // own row stays, just as the port still counts it.
    EXPECT_EQ(StoredReferences(pCtr), QStringLiteral("0,0,0,1"));
    // The controller goes back into the flat list, so list, port and database agree again before
    // the fixture is torn down.
    m_pDoc->m_oCtrs.push_back(pCtr);
}

TEST_F(DocCtrsTest, ARefusedRemovalChangesNeitherMemoryNorTheDatabase)
{
    TCtrInfo* a = NewCtr(1);
    TCtrInfo* b = NewCtr(2);
    Reference(a);
    Reference(b);
    a->SetState(S::ctrisMarked, true);
    b->SetState(S::ctrisMarked, true);
    // The SQL trigger aborts the deletion of the row titled 'c1' and lets 'c2' pass. In the bulk
    // removal b alone could be deleted, so finding b intact afterwards proves that the removal is
    // one unit.
    TDbPlumbing::Exec(m_pDoc->Db(), QStringLiteral("CREATE TRIGGER refuse_test BEFORE DELETE ON ctr WHEN OLD.title = "
                                                   "'c1' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    // Single and bulk removal run against the same data one after the other. The second round uses
    // a and b again, so it also depends on the first refusal having left them in place.
    for (const auto& remove : std::vector<std::function<void()>>{
             [&] { m_pDoc->RemoveCtrInfo(a); }, [&] { m_pDoc->DeleteCtrWithStateFlag(S::ctrisMarked); }}) {
        EXPECT_THROW(remove(), std::exception);
        EXPECT_EQ(m_pDoc->m_oCtrs.size(), 2u);
        EXPECT_EQ(ReferenceCount(a), 5);
        EXPECT_EQ(ReferenceCount(b), 5);
        EXPECT_EQ(StoredReferences(a), QStringLiteral("1,3,2,1"));
        EXPECT_EQ(Count(QStringLiteral("ctr")), QStringLiteral("2"));
    }
    // With the SQL trigger gone, the same bulk call that failed before has to succeed, which ties
    // the failure to the trigger.
    TDbPlumbing::Exec(m_pDoc->Db(), QStringLiteral("DROP TRIGGER refuse_test"));

    // A flag no controller has deletes nothing.
    EXPECT_FALSE(m_pDoc->DeleteCtrWithStateFlag(S::ctrisEditing));
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 2u);
    // Both controllers still carry the mark set at the start, so the refused attempts did not
    // clear it either, and the call now reports that it deleted something.
    EXPECT_TRUE(m_pDoc->DeleteCtrWithStateFlag(S::ctrisMarked));
    EXPECT_TRUE(m_pDoc->m_oCtrs.empty());
    EXPECT_EQ(m_pPort->CtrCount(), 0);
    EXPECT_EQ(m_pChild->CtrCount(), 0);
    EXPECT_EQ(Count(QStringLiteral("ctr")), QStringLiteral("0"));
    EXPECT_EQ(Count(QStringLiteral("ctr_ctrgr")), QStringLiteral("0"));
}

// The Hesperan key table creates its holders' departments by path: a path deeper than the database gives
// back is refused with the table imports' message before any key, holder or department is made (also a
// path of thousands of levels, at once); a path of as many levels is stored and loaded again whole.
TEST_F(DocCtrsTest, AHesperanDepartmentDeeperThanTheDatabaseGivesBackIsRefusedBeforeAnythingIsMade)
{
    TCtrInfo* pCtr = NewCtr(1);
    // Builds a path of numbered levels, for example path(3) gives L1\L2\L3, so a missing or
    // swapped level would show in a comparison.
    const auto path = [](int ALevels) {
        QStringList a;
        for (int i = 0; i < ALevels; ++i)
            a << QStringLiteral("L%1").arg(i + 1);
        return a.join(QLatin1Char('\\'));
    };
    const QString sCsv = Path(QStringLiteral("hesperan.csv"));
    const auto writeTable = [&](const QString& ADep) {
        // The file starts with the UTF-8 byte order mark, followed by a header row with the
        // Russian titles for department, surname and card and a single data row. The department
        // cell is the part that varies.
        WriteFile(sCsv, "\xEF\xBB\xBF" + (QStringLiteral("Отдел;Фамилия;Карта\r\n") + ADep +
                                            QStringLiteral(";Ivanov;[1](2,3)\r\n"))
                                               .toUtf8());
    };
    // The card dump is opened for each count and closed again, so the number is read afresh and no
    // open dump is carried into the next import.
    const auto keyCount = [&] {
        const int n = int(pCtr->OpenCardsDump()->m_oKeys.Count());
        pCtr->CloseCardsDump(false);
        return n;
    };
    // The first depth is just one level above the limit, the second is far beyond it. Both must
    // give the same message, which names the limit as 8.
    for (const int nLevels : {TDbFacRows::TreeDepthLimit + 1, 19850}) {
        writeTable(path(nLevels));
        for (const bool fClear : {false, true}) {
            SCOPED_TRACE(testing::Message() << nLevels << " levels, clear " << fClear);
            // A try block is used in place of EXPECT_THROW because the text of the exception is
            // checked as well; reaching ADD_FAILURE means that the import did not throw.
            try {
                pCtr->ImportFromCsvHesperan(sCsv, {}, fClear);
                ADD_FAILURE() << "imported";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("more than 8 levels"))) << e.Message().toStdString();
            }
            EXPECT_EQ(keyCount(), 0);
            EXPECT_EQ(Count(QStringLiteral("dep")), QStringLiteral("0"));
            EXPECT_EQ(Count(QStringLiteral("emp")), QStringLiteral("0"));
            EXPECT_EQ(Count(QStringLiteral("card")), QStringLiteral("0"));
        }
    }
    // A path of exactly the limit must pass, which pins the boundary from the other side.
    writeTable(path(TDbFacRows::TreeDepthLimit));
    pCtr->ImportFromCsvHesperan(sCsv, {}, false);
    EXPECT_EQ(keyCount(), 1);
    Reopen();
    TFacility* pFac = m_pDoc->GetDefFacility(false);
    ASSERT_NE(pFac, nullptr);
    ASSERT_EQ(pFac->m_oEmps.Count(), 1);
    ASSERT_NE(pFac->m_oEmps[0]->m_pDepartment, nullptr);
    // GetPath starts from the employee's own department, so equality shows that each level above
    // it was loaded and linked in the right order.
    EXPECT_EQ(pFac->m_oEmps[0]->m_pDepartment->GetPath(), path(TDbFacRows::TreeDepthLimit));
}

// A new controller takes its key-number flags from the settings, and the file gives the same flags back
// after a reopen, whether or not the row also keeps the connection date.
TEST_F(DocCtrsTest, ANewControllersKeyNumberFlagsSurviveAReopen)
{
    using K = TKeyNumFlag;
    struct TCase
    {
        TKeyNumFlags nFlags;
        bool fSaveConnectDate;
    };
    const std::vector<TCase> aCases = {
        {{}, false},
        {{}, true},
        {{K::knfKeybCode1}, false},
        {{K::knfDual}, true},
        {{K::knfDual, K::knfKeybCode2}, false},
        {{K::knfDual, K::knfKeybCode1, K::knfKeybCode2}, true},
    };
    for (std::size_t i = 0; i < aCases.size(); ++i) {
        // The settings are changed before NewCtr because the flags are taken over when the
        // controller is created.
        m_oSettings.m_nKeyNumFlags = aCases[i].nFlags;
        m_oSettings.m_fSaveConnectDate = aCases[i].fSaveConnectDate;
        const TCtrInfo* pCtr = NewCtr(int32_t(i + 1));
        ASSERT_NE(pCtr, nullptr);
        EXPECT_EQ(pCtr->m_nKeyNumFlags.ToBits(), aCases[i].nFlags.ToBits()) << i;
    }
    // The settings now hold a combination that none of the cases uses. If loading took the flags
    // from the settings and not from the row, each comparison below would fail.
    m_oSettings.m_nKeyNumFlags = {K::knfKeybCode2};
    Reopen();
    for (std::size_t i = 0; i < aCases.size(); ++i) {
        // Controllers are fetched by id again, since the pointers from the first loop belong to
        // the document before the reopen. Case i has the serial number i + 1.
        const TCtrInfo* pCtr = m_pDoc->GetCtrInfo(MakeCtrId(0x25, int32_t(i + 1), 0));
        ASSERT_NE(pCtr, nullptr) << i;
        EXPECT_EQ(pCtr->m_nKeyNumFlags.ToBits(), aCases[i].nFlags.ToBits()) << i;
    }
}

// Adds the data and the expected table for the export tests. The title row, both controller rows
// and kCols list the columns in the same order, so a change to one needs the same change to the
// others.
class DocCtrExportTest : public DocCtrsTest
{
protected:
    // Two controllers: one with every cell filled, one with the empty cases.
    void Fill()
    {
        TFacility* pFac = m_pDoc->GetDefFacility(true);
        TArea* pHall = pFac->NewArea(QStringLiteral("Hall"), {}, false, nullptr, -1);
        TArea* pRoom = pFac->NewArea(QStringLiteral("Room"), {}, false, pHall, -1);
        // The semicolon and the quotes in the name force the CSV writer to quote and escape the
        // cell; otherwise the row would split at the wrong place when read back.
        TCtrInfo* a = NewCtr(12345, QStringLiteral("Front; \"main\""));
        a->SetAreas(pRoom, pHall, true);
        a->SetDescription(QStringLiteral("desc"));
        // The low byte is the major part and the high byte the minor one: 0x0A02 has 0x02 = 2 and
        // 0x0A = 10 and is exported as 2.10.
        a->m_nFwVersion = 0x0A02;
        // The value counts tenths, so 123 is exported as 12.3.
        a->m_n12V = 123;
        // The value 150 is exported as 3.00, which is 0.02 for each unit.
        a->m_nCR2032 = 150;
        a->m_nTemperature = 84;
        // A yes/no cell needs its "valid" bit: clock sync has both bits and gives "+", fire has
        // the valid bit alone and gives "-" under Evacuation, and the lock has neither and stays
        // empty.
        a->m_nState = {S::ctrisClockSyncValid, S::ctrisClockSync, S::ctrisFireValid, S::ctrisActivated};
        a->m_nConnectStatus = TConnectionStatus::csConnected;
        TCtrInfo* b = NewCtr(7, QStringLiteral("Back"));
        // An address of -1 gives an empty cell.
        b->m_nAddress = -1;
        // Zero is treated differently by column: the 12V cell still shows 0.0, while a temperature
        // of 0 gives an empty cell.
        b->m_n12V = 0;
        b->m_nTemperature = 0;
        // Restoring the connection does not count as being active: without ctrisActivated the
        // status cell reads "Inactive".
        b->SetRestoreConnect(true);
    }
    const std::vector<CtrCol> kCols = {CtrCol::cciName,      CtrCol::cciModelCode, CtrCol::cciSn,        CtrCol::cciAddress,
                                  CtrCol::cciPort,      CtrCol::cciFwVersion, CtrCol::cciClockSync, CtrCol::cciEvacuation,
                                  CtrCol::cciLockDoor,  CtrCol::cci12V,       CtrCol::cciCR2032,    CtrCol::cciTemperature,
                                  CtrCol::cciInnerArea, CtrCol::cciOuterArea, CtrCol::cciStatus,    CtrCol::cciDescription};
    QList<QStringList> Expected() const
    {
        // The decimal sign depends on the locale, so the expected numbers are formatted with the
        // default QLocale and not written as fixed text.
        const QLocale loc;
        return {
            {"Name", "MC", "S/n", "A", "Port", "Version", "CS", "Evacuation", "L", "12V", "CR2032", "Temp",
             "Inner area", "Outer area", "Status", "Description"},
            {"Front; \"main\"", "25", "12345", "12345", "COM5", "2.10", "+", "-", "", loc.toString(12.3, 'f', 1),
             loc.toString(3.0, 'f', 2), "20", "Hall\\Room", "Hall", "Connected", "desc"},
            {"Back", "25", "7", "", "COM5", "", "", "", "", loc.toString(0.0, 'f', 1), "", "", "", "", "Inactive", ""}};
    }
};

TEST_F(DocCtrExportTest, CsvHoldsTheTitleRowAndOneRowPerController)
{
    const QString sFile = Path(QStringLiteral("ctrs.csv"));
    auto read = [&] {
        TCsvTableImport csv;
        csv.Load(sFile);
        QList<QStringList> rows;
        // The loader already stands on the first row after Load, so the row is read before NextRow
        // is asked for another one.
        do {
            QStringList row;
            for (std::size_t i = 0; i < kCols.size(); ++i) {
                QString s;
                csv.GetAsString(s);
                row << s;
                csv.NextColumn(1);
            }
            rows << row;
        } while (csv.NextRow());
        // Blank rows at the end of the file are dropped so that they do not count as controllers.
        while (!rows.isEmpty() && rows.last().join(QString()).isEmpty())
            rows.removeLast();
        return rows;
    };
    // Only the title row while there are no controllers.
    m_pDoc->ExportCtrsToCsv(sFile, kCols);
    EXPECT_EQ(read(), QList<QStringList>{Expected()[0]});

    Fill();
    // The second export goes to the same file name, so the title-only file must be replaced and
    // not extended.
    m_pDoc->ExportCtrsToCsv(sFile, kCols);
    EXPECT_EQ(read(), Expected());
}

TEST_F(DocCtrExportTest, LibreOfficeReadsTheWorkbooks)
{
    Fill();
    const QString sXlsx = Path(QStringLiteral("ctrs.xlsx"));
    const QString sOds = Path(QStringLiteral("ctrs.ods"));
    m_pDoc->ExportCtrsToExcel(sXlsx, kCols, false);
    m_pDoc->ExportCtrsToOoCalc(sOds, kCols);
    QTemporaryDir out;
    // Both workbooks are converted to UTF-8 CSV, and an empty text means success. The results lie
    // in a temporary directory that lives until the end of the test, so they can be read below.
    const QString sErr = OfficeTest::ConvertAll({sXlsx, sOds}, OfficeTest::CsvUtf8Filter(), out.path());
    ASSERT_TRUE(sErr.isEmpty()) << sErr.toStdString();
    for (const QString& sFile : {sXlsx, sOds}) {
        SCOPED_TRACE(sFile.toStdString());
        QList<QStringList> rows = OfficeTest::ReadCsvRows(OfficeTest::Converted(sFile, out.path(), "csv"));
        EXPECT_EQ(rows, Expected());
    }
}

} // namespace
