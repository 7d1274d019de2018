// The area and department lists of a facility as tables (CSV, XLSX, ODS) and JSON fragments: round
// trips, the merge rule with and without clearing, title rows, and imports that fail or stop.

#include "FacTestUtil.h"
#include "support/RefusalText.h"
#include "foundation/uExcelTable.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uTableExport.h"
#include "support/OfficeTestUtil.h"

#include <QFile>
#include <sqlite3.h>

namespace {

using AC = TFacAreaColumnId;
using DC = TFacDepColumnId;
const std::vector<AC> kAreaCols = {AC::faciArea, AC::faciNoC, AC::faciDescription};
const std::vector<DC> kDepCols = {DC::fdciDepartment, DC::fdciNoE, DC::fdciAccessRight, DC::fdciDescription};

class FacilityListsTest : public FacDocTest
{
protected:
    std::unique_ptr<TFacility> MakeFac(const QString& sName)
    {
        auto p = std::make_unique<TFacility>();
        p->m_sName = sName;
        if (m_oDoc->Db().GetOpened())
            TDbFacRows::AddFacility(m_oDoc->Db(), *p, 0);
        return p;
    }
    // The access-right tree both facilities of a round trip share by path.
    static void AddRights(TFacility& f)
    {
        TAccessRight* r = f.NewAccessRight(QStringLiteral("Staff"), QString(), false, nullptr, -1);
        f.NewAccessRight(QStringLiteral("Night"), QString(), false, r, -1);
    }
    static void FillTrees(TFacility& f)
    {
        AddRights(f);
        TArea* a = f.NewArea(QStringLiteral("Building"), QStringLiteral("main; \"old\""), false, nullptr, -1);
        TArea* b = f.NewArea(QStringLiteral("Floor 1"), QStringLiteral("two\r\nlines"), false, a, -1);
        f.NewArea(QStringLiteral("Room \u0416"), QString(), false, b, -1);
        f.NewArea(QStringLiteral("Yard"), QStringLiteral("  spaced  "), false, nullptr, -1);
        TAccessRight* night = f.m_oARs[0]->m_oARs[0];
        TDepartment* d = f.NewDepartment(QStringLiteral("Sales"), QStringLiteral("d1"), false, nullptr, night, -1);
        f.NewDepartment(QStringLiteral("East"), QString(), false, d, nullptr, -1);
        f.NewDepartment(QStringLiteral("Support"), QStringLiteral("x,y"), false, nullptr, f.m_oARs[0], -1);
    }
    // The trees as the dump shows them.
    static QString Trees(const TFacility& f)
    {
        const QString s = DumpFacility(f);
        return s.mid(s.indexOf(QLatin1String("\nareas")),
                     s.indexOf(QLatin1String("\nposts")) - s.indexOf(QLatin1String("\nareas")));
    }
    // The trees of the facility as the database holds them.
    QString StoredTrees(const TFacility& f)
    {
        TFacility g;
        g.m_nDbRecId = f.m_nDbRecId;
        QHash<int64_t, TArea*> areas;
        TDbFacRows::GetAreas(m_oDoc->Db(), g, areas);
        TDbFacRows::GetARs(m_oDoc->Db(), g, {});
        TDbFacRows::GetDepartments(m_oDoc->Db(), g);
        return Trees(g);
    }
    void WriteText(const QString& sName, const QByteArray& a)
    {
        QFile f(m_oDir.filePath(sName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(a);
    }
    QString File(const char* p) const { return m_oDir.filePath(QString::fromUtf8(p)); }
};

TEST_F(FacilityListsTest, EveryFormatCarriesBothTrees)
{
    OpenDb();
    auto src = MakeFac(QStringLiteral("Src"));
    FillTrees(*src);
    // A UTF-8 CSV file, as the settings' option writes it, carries every letter.
    TCsvTableExport csvA, csvD;
    csvA.m_fUtf8 = csvD.m_fUtf8 = true;
    ASSERT_TRUE(src->ExportAreas(File("a.csv"), csvA, kAreaCols));
    ASSERT_TRUE(src->ExportAreasToMsExcel(File("a.xlsx"), false, kAreaCols));
    ASSERT_TRUE(src->ExportAreasToOoCalc(File("a.ods"), kAreaCols));
    ASSERT_TRUE(src->ExportDepartments(File("d.csv"), csvD, kDepCols));
    ASSERT_TRUE(src->ExportDepartmentsToMsExcel(File("d.xlsx"), false, kDepCols));
    ASSERT_TRUE(src->ExportDepartmentsToOoCalc(File("d.ods"), kDepCols));
    const TJSONObject areas = src->ExportAreasToJson(false, 0);
    const TJSONObject deps = src->ExportDepartmentsToJson(false, 0);
    EXPECT_EQ(areas["info"]["name"], "Brelvapp.Areas");
    EXPECT_EQ(deps["info"]["name"], "Brelvapp.Departments");

    for (const char* pKind : {"csv", "xlsx", "ods", "json"}) {
        SCOPED_TRACE(pKind);
        auto dst = MakeFac(QString::fromUtf8(pKind));
        AddRights(*dst);
        const QByteArray k(pKind);
        if (k == "csv") {
            dst->ImportAreasFromCsv(File("a.csv"), false);
            dst->ImportDepartmentsFromCsv(File("d.csv"), false);
        } else if (k == "xlsx") {
            dst->ImportAreasFromMsExcel(File("a.xlsx"), false);
            dst->ImportDepartmentsFromMsExcel(File("d.xlsx"), false);
        } else if (k == "ods") {
            dst->ImportAreasFromOoCalc(File("a.ods"), false);
            dst->ImportDepartmentsFromOoCalc(File("d.ods"), false);
        } else {
            dst->ImportAreasFromJson(areas, nullptr, -1);
            dst->ImportDepartmentsFromJson(deps, nullptr, -1);
        }
        EXPECT_EQ(Trees(*dst), Trees(*src));
        EXPECT_EQ(StoredTrees(*dst), Trees(*dst));
    }
}

TEST_F(FacilityListsTest, MergeRuleAddsAndUpdatesOrKeepsExactlyWhatTheFileNames)
{
    OpenDb();
    TFacility& f = NewFacility();
    TArea* a = f.NewArea(QStringLiteral("A"), QStringLiteral("a"), false, nullptr, -1);
    TArea* b = f.NewArea(QStringLiteral("B"), QStringLiteral("b"), false, a, -1);
    TArea* c = f.NewArea(QStringLiteral("C"), QStringLiteral("c"), false, b, -1);
    TArea* d = f.NewArea(QStringLiteral("D"), QStringLiteral("d"), false, a, -1);
    f.NewArea(QStringLiteral("E"), QStringLiteral("e"), false, nullptr, -1);
    TCtrInfo* pCtr = AddCtr(0x00250001, 0);
    pCtr->SetAreas(c, d, false);
    const int64_t nIdA = a->m_nDbRecId, nIdB = b->m_nDbRecId;
    WriteText("m.csv", "Area;Description;\r\nA\\B;new b;\r\nF;f;\r\n");

    ASSERT_TRUE(f.ImportAreasFromCsv(File("m.csv"), false));
    EXPECT_EQ(Trees(f), Trees(f)); // sanity of the helper
    EXPECT_EQ(f.CalcAreaTotalCount(), 6);
    EXPECT_EQ(b->m_sDescription, QStringLiteral("new b"));
    EXPECT_EQ(f.m_oAreas[2]->GetPath(), QStringLiteral("F"));

    ASSERT_TRUE(f.ImportAreasFromCsv(File("m.csv"), true));
    QStringList paths;
    TArea::EnumAll(f.m_oAreas, [&](TArea* p) {
        paths << p->GetPath();
        return true;
    });
    EXPECT_EQ(paths, QStringList({"A", "A\\B", "F"}));
    EXPECT_EQ(f.m_oAreas[0]->m_nDbRecId, nIdA);
    EXPECT_EQ(f.m_oAreas[0]->m_oAreas[0]->m_nDbRecId, nIdB);
    // Controllers of removed areas move to the removed area's parent, in memory and in the database.
    EXPECT_EQ(pCtr->m_pInArea, f.m_oAreas[0]->m_oAreas[0]);
    EXPECT_EQ(pCtr->m_pOutArea, f.m_oAreas[0]);
    EXPECT_EQ(StoredTrees(f), Trees(f));
    EXPECT_EQ(m_oDoc->m_oAreaMap.size(), 3);
}

TEST_F(FacilityListsTest, TitleRowsDecideTheColumns)
{
    struct
    {
        const char* pName;
        QByteArray aText;
        const char* pExpected; // paths and descriptions after the import, "|" between
    } cases[] = {
        {"captions in another order", "Description;Area;\r\nd1;X;\r\n", "X=d1"},
        {"no title: default order", "X;7;d1;\r\nY\\Z;;;\r\n", "X=d1|Y=|Y\\Z="},
        {"unknown title ignored", "Area;Remark;Description;\r\nX;r;d;\r\n", "X=d"},
        {"Latin C names no column", "Area;NoC;\r\nX;5;\r\n", "X="},
        {"empty path skipped", "Area;Description;\r\n;lost;\r\nX;kept;\r\n\\\\;lost too;\r\n", "X=kept"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.pName);
        TFacility& f = NewFacility();
        WriteText("t.csv", tc.aText);
        ASSERT_TRUE(f.ImportAreasFromCsv(File("t.csv"), true));
        QStringList got;
        TArea::EnumAll(f.m_oAreas, [&](TArea* p) {
            got << p->GetPath() + QLatin1Char('=') + p->m_sDescription;
            return true;
        });
        EXPECT_EQ(got.join(QLatin1Char('|')), QString::fromUtf8(tc.pExpected));
    }
    // A title row alone is a bad file: refused before the clear option removes anything.
    TFacility& f = NewFacility();
    f.NewArea(QStringLiteral("Kept"), QString(), false, nullptr, -1);
    WriteText("t.csv", "Area;Description;\r\n");
    EXPECT_THROW(f.ImportAreasFromCsv(File("t.csv"), true), Exception);
    ASSERT_EQ(f.m_oAreas.Count(), 1);
    EXPECT_EQ(f.m_oAreas[0]->GetPath(), QStringLiteral("Kept"));
}

TEST_F(FacilityListsTest, DepartmentAccessRightCells)
{
    OpenDb();
    TFacility& f = NewFacility();
    AddRights(f);
    TAccessRight* staff = f.m_oARs[0];
    TDepartment* d = f.NewDepartment(QStringLiteral("D"), QString(), false, nullptr, staff, -1);
    TDepartment* e = f.NewDepartment(QStringLiteral("E"), QString(), false, nullptr, staff, -1);
    WriteText("d.csv", "Department;Access right;\r\nD;;\r\nE;Nowhere;\r\nN;Staff\\Night;\r\nM;Nowhere;\r\n");
    ASSERT_TRUE(f.ImportDepartmentsFromCsv(File("d.csv"), false));
    EXPECT_EQ(d->m_pAccessRight, nullptr); // an empty cell removes it
    EXPECT_EQ(e->m_pAccessRight, staff);   // a path that names none keeps it
    EXPECT_EQ(f.m_oDeps[2]->m_pAccessRight, staff->m_oARs[0]);
    EXPECT_EQ(f.m_oDeps[3]->m_pAccessRight, nullptr);
    EXPECT_EQ(StoredTrees(f), Trees(f));
}

// An import that fails in the database, or that its progress callback stops, leaves memory and the
// database as they were, whatever it had created, changed or flagged for removal.
TEST_F(FacilityListsTest, FailedOrStoppedImportsChangeNothing)
{
    OpenDb();
    TFacility& f = NewFacility();
    FillTrees(f);
    TCtrInfo* pCtr = AddCtr(0x00250002, 0);
    pCtr->SetAreas(f.m_oAreas[0]->m_oAreas[0], nullptr, false);
    const QString sBefore = Trees(f);
    ASSERT_EQ(StoredTrees(f), sBefore);
    WriteText("a.csv", "Area;Description;\r\nBuilding;changed;\r\nNew\\Deep;n;\r\nBoom;b;\r\n");
    WriteText("d.csv", "Department;Description;\r\nSales;changed;\r\nNew;n;\r\nBoom;b;\r\n");

    // A second connection adds a rule that refuses the last row.
    sqlite3* pConn = nullptr;
    ASSERT_EQ(sqlite3_open(m_sDbFile.toUtf8().constData(), &pConn), SQLITE_OK);
    for (const char* pTable : {"area", "dep"}) {
        const QByteArray sql = QByteArray("CREATE TRIGGER refuse_") + pTable + " BEFORE INSERT ON " + pTable +
                               " WHEN NEW.title='Boom' BEGIN SELECT RAISE(ABORT, 'refused'); END;";
        ASSERT_EQ(sqlite3_exec(pConn, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(pConn);

    EXPECT_ANY_THROW(f.ImportAreasFromCsv(File("a.csv"), true));
    EXPECT_ANY_THROW(f.ImportDepartmentsFromCsv(File("d.csv"), true));
    EXPECT_EQ(Trees(f), sBefore);
    EXPECT_EQ(StoredTrees(f), sBefore);
    EXPECT_EQ(pCtr->m_pInArea, f.m_oAreas[0]->m_oAreas[0]);
    TArea::EnumAll(f.m_oAreas, [](TArea* p) {
        EXPECT_EQ(p->m_nState, 0) << p->GetPath().toStdString();
        return true;
    });

    int nCalls = 0;
    const TProgressProc stopAtSecond = [&](const void*, int64_t ACur, int64_t) {
        ++nCalls;
        return ACur < 1;
    };
    WriteText("s.csv", "Area;Description;\r\nBuilding;changed;\r\nNew;n;\r\nOther;o;\r\n");
    EXPECT_FALSE(f.ImportAreasFromCsv(File("s.csv"), true, stopAtSecond));
    EXPECT_EQ(nCalls, 2);
    EXPECT_EQ(Trees(f), sBefore);
    EXPECT_EQ(StoredTrees(f), sBefore);
    // A stopped export discards its file.
    EXPECT_FALSE(f.ExportAreasToCsv(File("out.csv"), kAreaCols, stopAtSecond));
    EXPECT_FALSE(QFile::exists(File("out.csv")));
}

TEST_F(FacilityListsTest, PastedFragmentsMergeByNameAtTheIndex)
{
    TFacility& f = NewFacility();
    for (const char* p : {"A", "B", "C", "D"})
        f.NewArea(QString::fromUtf8(p), QString(), false, nullptr, -1);
    // A fragment with an entry that does not read is refused whole, naming the entry and the member.
    for (const char* sBad : {R"({"areas":[{"name":"N1"},{"name":"N3","collapsed":1}]})",
                             R"({"areas":[{"name":"N1"},7]})", R"({"areas":[{"name":"N2","areas":[{"comment":"K"}]}]})"}) {
        SCOPED_TRACE(sBad);
        const QString sRefusal = RefusalText([&] { f.ImportAreasFromJson(JsonParse(sBad).value(), nullptr, 2); });
        EXPECT_TRUE(sRefusal.contains(QStringLiteral("area 2 (\"N3\"): \"collapsed\" must be true or false")) ||
                    sRefusal.contains(QStringLiteral("area 2: is not an object")) ||
                    sRefusal.contains(QStringLiteral("area 1 (\"N2\"): area 1: has no \"name\"")))
            << sRefusal.toStdString();
        EXPECT_EQ(f.m_oAreas.Count(), 4);
    }
    const TJSONValue frag = JsonParse(R"({"areas":[{"name":"N1"},{"name":"N2","areas":[{"name":"K"}]},)"
                                      R"({"name":"N3","collapsed":false},{"name":""}]})")
                                .value();
    f.ImportAreasFromJson(frag, nullptr, 2);
    QStringList names;
    for (TArea* p : f.m_oAreas)
        names << p->m_sName + (p->Selected() ? "*" : "") + (p->m_fCollapsed ? "c" : "");
    EXPECT_EQ(names, QStringList({"A", "B", "N1*", "N2*", "N3*", "C", "D"}));
    EXPECT_TRUE(f.m_oAreas[3]->m_oAreas[0]->Selected());

    // An existing item moves to the paste position and takes the pasted values; nothing is duplicated.
    f.ImportAreasFromJson(JsonParse(R"({"areas":[{"name":"D","comment":"moved","collapsed":true}]})").value(), nullptr,
                          1);
    names.clear();
    for (TArea* p : f.m_oAreas)
        names << p->m_sName + (p->Selected() ? "*" : "");
    EXPECT_EQ(names, QStringList({"A", "D*", "B", "N1", "N2", "N3", "C"}));
    EXPECT_EQ(f.m_oAreas[1]->m_sDescription, QStringLiteral("moved"));
    EXPECT_TRUE(f.m_oAreas[1]->m_fCollapsed);

    // A selected nested node is written on its own (a cut deletes it); a selected parent writes its
    // whole branch, the selected child once, inside it.
    f.SetAllAreaSelectFlag(false);
    f.m_oAreas[4]->m_oAreas[0]->SetSelected(true);
    const TJSONObject kid = f.ExportAreasToJson(true, 0);
    ASSERT_EQ(kid["areas"].size(), 1u);
    EXPECT_EQ(kid["areas"][0]["name"], "K");
    f.m_oAreas[4]->SetSelected(true);
    const TJSONObject sel = f.ExportAreasToJson(true, 0);
    ASSERT_EQ(sel["areas"].size(), 1u);
    EXPECT_EQ(sel["areas"][0]["areas"][0]["name"], "K");
    EXPECT_EQ(sel["info"]["version"], "1.0");
}

// LibreOffice reads the workbooks of a list export, and the workbooks it makes of the CSV export
// import as the list.
TEST_F(FacilityListsTest, LibreOfficeReadsAndWritesTheListTables)
{
    OpenDb();
    auto src = MakeFac(QStringLiteral("Src"));
    FillTrees(*src);
    ASSERT_TRUE(src->ExportAreasToMsExcel(File("areas-x.xlsx"), false, kAreaCols));
    ASSERT_TRUE(src->ExportDepartmentsToOoCalc(File("deps-c.ods"), kDepCols));
    QTemporaryDir out;
    QString sErr =
        OfficeTest::ConvertAll({File("areas-x.xlsx"), File("deps-c.ods")}, OfficeTest::CsvUtf8Filter(), out.path());
    ASSERT_TRUE(sErr.isEmpty()) << sErr.toStdString();
    const QList<QStringList> areaRows =
        OfficeTest::ReadCsvRows(OfficeTest::Converted(File("areas-x.xlsx"), out.path(), "csv"));
    ASSERT_EQ(areaRows.size(), 5);
    EXPECT_EQ(areaRows[0], QStringList({"Area", "No\u0421", "Description"}));
    EXPECT_EQ(areaRows[1], QStringList({"Building", "0", "main; \"old\""}));
    EXPECT_EQ(areaRows[3], QStringList({"Building\\Floor 1\\Room \u0416", "0", ""}));
    const QList<QStringList> depRows =
        OfficeTest::ReadCsvRows(OfficeTest::Converted(File("deps-c.ods"), out.path(), "csv"));
    ASSERT_EQ(depRows.size(), 4);
    EXPECT_EQ(depRows[0], QStringList({"Department", "NoE", "Access right", "Description"}));
    EXPECT_EQ(depRows[1], QStringList({"Sales", "0", "Staff\\Night", "d1"}));

    // UTF-8 CSV exports, made into workbooks by LibreOffice.
    TCsvTableExport csv;
    csv.m_sDelim = QStringLiteral(",");
    csv.m_fUtf8 = true;
    ASSERT_TRUE(src->ExportAreas(File("theirs-a.csv"), csv, kAreaCols));
    TCsvTableExport csv2;
    csv2.m_sDelim = QStringLiteral(",");
    csv2.m_fUtf8 = true;
    ASSERT_TRUE(src->ExportDepartments(File("theirs-d.csv"), csv2, kDepCols));
    for (const char* pTo : {"xlsx", "ods"}) {
        sErr = OfficeTest::ConvertAll({File("theirs-a.csv"), File("theirs-d.csv")}, QString::fromUtf8(pTo), out.path(),
                                      OfficeTest::CsvUtf8InFilter());
        ASSERT_TRUE(sErr.isEmpty()) << sErr.toStdString();
    }
    for (const char* pTo : {"xlsx", "ods"}) {
        SCOPED_TRACE(pTo);
        auto dst = MakeFac(QString::fromUtf8(pTo));
        AddRights(*dst);
        const QString sA = OfficeTest::Converted(File("theirs-a.csv"), out.path(), pTo);
        const QString sD = OfficeTest::Converted(File("theirs-d.csv"), out.path(), pTo);
        if (QByteArray(pTo) == "xlsx") {
            dst->ImportAreasFromMsExcel(sA, true);
            dst->ImportDepartmentsFromMsExcel(sD, true);
        } else {
            dst->ImportAreasFromOoCalc(sA, true);
            dst->ImportDepartmentsFromOoCalc(sD, true);
        }
        // LibreOffice reads a CR LF inside a quoted CSV field as a line feed.
        EXPECT_EQ(Trees(*dst), Trees(*src).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
}

// Each list import, with the clear option or without: an empty file, one of empty rows, one cut off in
// its first row of empty cells, are refused as bad files and change nothing, in memory or in the
// database; one good row is taken, and with the clear option the list then holds only that row.
TEST_F(FacilityListsTest, AFileWithoutARowToApplyChangesNothingEvenWithClearing)
{
    OpenDb();
    auto pFac = MakeFac(QStringLiteral("F"));
    TFacility& f = *pFac;
    FillTrees(f);
    f.NewEmployee(QStringLiteral("John"), QStringLiteral("Smith"), QString(), 0, nullptr, nullptr, nullptr, false,
                  QString(), QString(), QString(), QString());
    using FImport = std::function<bool(TFacility&, const QString&, bool)>;
    struct TKind
    {
        const char* sName;
        FImport fnImport;
        bool fTree; // a good first-column row: a tree path
    };
    const std::vector<TKind> aKinds{
        {"areas", [](TFacility& AF, const QString& AFile, bool AClear) { return AF.ImportAreasFromCsv(AFile, AClear); },
         true},
        {"departments",
         [](TFacility& AF, const QString& AFile, bool AClear) { return AF.ImportDepartmentsFromCsv(AFile, AClear); },
         true},
        {"access rights",
         [](TFacility& AF, const QString& AFile, bool AClear) { return AF.ImportAccessRightsFromCsv(AFile, AClear); },
         true},
        {"employees",
         [](TFacility& AF, const QString& AFile, bool AClear) { return AF.ImportEmployeesFromCsv(AFile, AClear); },
         false},
        {"facility keys",
         [](TFacility& AF, const QString& AFile, bool AClear) { return AF.ImportKeysFromCsv(AFile, nullptr, AClear); },
         false},
    };
    for (const TKind& k : aKinds) {
        for (const char* sText : {"", ";;;\r\n;;;\r\n", ";"}) {
            for (const bool fClear : {false, true}) {
                SCOPED_TRACE(std::string(k.sName) + " [" + sText + "]" + (fClear ? " with clearing" : ""));
                const QString sBefore = DumpFacility(f);
                const QString sStored = StoredTrees(f);
                WriteText(QStringLiteral("bad.csv"), sText);
                const QString sRefusal = RefusalText([&] { k.fnImport(f, File("bad.csv"), fClear); });
                EXPECT_EQ(sRefusal, QStringLiteral("Bad file format."));
                EXPECT_EQ(DumpFacility(f), sBefore);
                EXPECT_EQ(StoredTrees(f), sStored);
            }
        }
    }
    // One good row of a tree: with clearing it is all the tree holds.
    WriteText(QStringLiteral("one.csv"), "Hall\r\n");
    ASSERT_TRUE(f.ImportAreasFromCsv(File("one.csv"), true));
    ASSERT_EQ(f.m_oAreas.Count(), 1);
    EXPECT_EQ(f.m_oAreas[0]->GetPath(), QStringLiteral("Hall"));
    EXPECT_EQ(StoredTrees(f), Trees(f));
}

// A table whose first row names no column of the list is read with the columns in the list's order only
// when that row reads as data so (a count column holds a count, a running number a number):
// the title row of a table of unknown columns does not, and the file is refused, naming that row, before
// the clear option removes anything; no row of it is imported in a guessed order.
TEST_F(FacilityListsTest, AFileWhoseColumnsAreNotRecognisedReplacesNothing)
{
    OpenDb();
    auto pFac = MakeFac(QStringLiteral("F"));
    TFacility& f = *pFac;
    FillTrees(f);
    for (const char* sName : {"Smith", "Jones", "Brown"})
        f.NewEmployee(QStringLiteral("John"), QString::fromUtf8(sName), QString(), 0, nullptr, f.m_oDeps[0], nullptr,
                      false, QString(), QString(), QString(), QString());
    using FImport = std::function<bool(TFacility&, const QString&, bool)>;
    const std::vector<std::pair<const char*, FImport>> aKinds{
        {"areas", [](TFacility& AF, const QString& AFile, bool AClear) { return AF.ImportAreasFromCsv(AFile, AClear); }},
        {"departments",
         [](TFacility& AF, const QString& AFile, bool AClear) { return AF.ImportDepartmentsFromCsv(AFile, AClear); }},
        {"access rights",
         [](TFacility& AF, const QString& AFile, bool AClear) { return AF.ImportAccessRightsFromCsv(AFile, AClear); }},
        {"employees",
         [](TFacility& AF, const QString& AFile, bool AClear) { return AF.ImportEmployeesFromCsv(AFile, AClear); }},
        {"facility keys",
         [](TFacility& AF, const QString& AFile, bool AClear) { return AF.ImportKeysFromCsv(AFile, nullptr, AClear); }},
    };
    for (const auto& oKind : aKinds) {
        const char* const sKind = oKind.first;
        const auto& fnImport = oKind.second;
        for (const QByteArray& aText : {QByteArray("Foo;Bar\r\n1;2\r\n"), QByteArray("Foo;Bar\r\n")}) {
            for (const bool fClear : {true, false}) {
                SCOPED_TRACE(std::string(sKind) + " [" + aText.toStdString() + "]" + (fClear ? " with clearing" : ""));
                const QString sBefore = DumpFacility(f);
                const QString sStored = StoredTrees(f);
                WriteText(QStringLiteral("unknown.csv"), aText);
                const QString sRefusal = RefusalText([&] { fnImport(f, File("unknown.csv"), fClear); });
                EXPECT_TRUE(sRefusal.contains(QStringLiteral("first row (\"Foo\", \"Bar\") names no column")))
                    << sRefusal.toStdString();
                EXPECT_EQ(DumpFacility(f), sBefore);
                EXPECT_EQ(StoredTrees(f), sStored);
            }
        }
    }

    // A table without titles whose rows read as data is still read in the list's order; a later row that
    // does not read so is not a row of the list.
    WriteText(QStringLiteral("plain.csv"), "1;Green;Anna\r\nx;Not;Data\r\n2;White;Bob\r\n");
    ASSERT_TRUE(f.ImportEmployeesFromCsv(File("plain.csv"), true));
    QStringList names;
    for (const TEmployee* p : f.m_oEmps)
        names << p->LastName() + QLatin1Char(' ') + p->FirstName();
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("Green Anna,White Bob"));
    WriteText(QStringLiteral("plain.csv"), "x;Not;Data\r\n");
    EXPECT_THROW(f.ImportEmployeesFromCsv(File("plain.csv"), true), Exception);
    EXPECT_EQ(f.m_oEmps.Count(), 2);
}

// The database gives back as many levels as its loaders read: a path of one level more is refused
// before anything changes, by the table import and by a pasted fragment alike; a path of as many levels
// is stored and loaded again whole. A path of thousands of levels is refused at once.
TEST_F(FacilityListsTest, APathDeeperThanTheLoadersReadIsRefused)
{
    OpenDb();
    auto pFac = MakeFac(QStringLiteral("F"));
    TFacility& f = *pFac;
    f.NewArea(QStringLiteral("Kept"), QString(), false, nullptr, -1);
    const auto path = [](int ALevels) {
        QStringList a;
        for (int i = 0; i < ALevels; ++i)
            a << QStringLiteral("L%1").arg(i + 1);
        return a.join(QLatin1Char('\\'));
    };
    const QString sBefore = Trees(f);
    for (const int nLevels : {TDbFacRows::TreeDepthLimit + 1, 16000}) {
        WriteText(QStringLiteral("deep.csv"), "Area;Description;\r\n" + path(nLevels).toUtf8() + ";deep;\r\n");
        for (const bool fClear : {false, true}) {
            try {
                f.ImportAreasFromCsv(File("deep.csv"), fClear);
                ADD_FAILURE() << nLevels << " levels imported";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("more than 8 levels"))) << e.Message().toStdString();
            }
            EXPECT_EQ(Trees(f), sBefore);
            EXPECT_EQ(StoredTrees(f), sBefore);
        }
    }
    // A fragment nested one level too deep.
    TJSONValue frag = JsonParse(R"({"areas":[{"name":"L1"}]})").value();
    TJSONValue* pLevel = &frag["areas"][0];
    for (int i = 2; i <= TDbFacRows::TreeDepthLimit + 1; ++i) {
        (*pLevel)["areas"] = JsonParse(QStringLiteral(R"([{"name":"L%1"}])").arg(i).toUtf8()).value();
        pLevel = &(*pLevel)["areas"][0];
    }
    EXPECT_THROW(f.ImportAreasFromJson(frag, nullptr, -1), Exception);
    EXPECT_EQ(Trees(f), sBefore);
    EXPECT_EQ(StoredTrees(f), sBefore);
    // As many levels as the loaders read: stored and loaded again whole.
    WriteText(QStringLiteral("deep.csv"),
              "Area;Description;\r\n" + path(TDbFacRows::TreeDepthLimit).toUtf8() + ";deep;\r\n");
    ASSERT_TRUE(f.ImportAreasFromCsv(File("deep.csv"), false));
    EXPECT_EQ(StoredTrees(f), Trees(f));
    EXPECT_TRUE(Trees(f).contains(QStringLiteral("L8")));
}

} // namespace
