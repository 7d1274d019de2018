// The employee and key lists of a facility as tables (CSV, XLSX, ODS) and JSON fragments, the posts,
// and the list operations: round trips, merge rules for absent and empty columns, pastes at an index,
// removals with their links, and imports that fail or stop.

#include "FacListTestUtil.h"
#include "support/RefusalText.h"
#include "foundation/uTableExport.h"
#include "foundation/uTextUtils.h"
#include "foundation/uZipFile.h"
#include "support/OfficeTestUtil.h"
#include "support/SystemPython.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace {

using EC = TFacEmpColumnId;
using KC = TFacKeyColumnId;

std::vector<EC> AllEmpCols()
{
    std::vector<EC> a;
    for (int i = 1; i <= int(EC::feciDescription); ++i)
        a.push_back(EC(i));
    return a;
}

std::vector<KC> AllKeyCols()
{
    std::vector<KC> a;
    for (int i = 1; i <= int(KC::fkciDescription); ++i)
        a.push_back(KC(i));
    return a;
}

TKeyNum Num6(uint64_t n)
{
    TKeyNum k;
    k.SetAsUInt64(n);
    return k;
}

TKeyNum Num3(uint32_t n)
{
    TKeyNum k = Num6(n);
    k.SetLength(3);
    return k;
}

class FacilityPeopleListsTest : public FacListsDocTest
{
protected:
    // What the lists refer to by name: rights and departments (the same in every facility of a test).
    static void FillRefs(TFacility& f)
    {
        TAccessRight* r = f.NewAccessRight(QStringLiteral("Staff"), QString(), false, nullptr, -1);
        f.NewAccessRight(QStringLiteral("Night"), QString(), false, r, -1);
        TDepartment* d = f.NewDepartment(QStringLiteral("Sales"), QString(), false, nullptr, nullptr, -1);
        f.NewDepartment(QStringLiteral("East"), QString(), false, d, nullptr, -1);
    }
    // Employees and keys with every field set somewhere, texts that need quoting, and a key of each kind.
    static void FillPeople(TFacility& f)
    {
        TAccessRight* night = f.m_oARs[0]->m_oARs[0];
        TDepartment* east = f.m_oDeps[0]->m_oDeps[0];
        TEmployee* a = f.NewEmployee(QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("Maria"),
                                     EncodeDate(2001, 2, 3), f.GetPostByTitle(QStringLiteral("Boss"), true), east,
                                     night, true, QStringLiteral("+1 555"), QStringLiteral("a@b.c"),
                                     QStringLiteral("a.jpg"), QStringLiteral("says \"hi\";\r\nbye"));
        TEmployee* b = f.NewEmployee(QStringLiteral("\u0418\u0432\u0430\u043d"), QString(), QString(), 0, nullptr,
                                     nullptr, nullptr, false, QString(), QString(), QString(), QString());
        const TDateTime dt = EncodeDateTime(2020, 5, 6, 7, 8, 9, 0);
        f.NewKey(Num6(0x0000A1B2C3D4ull), true, TKeyType::ktMaster, a, f.m_oARs[0], true, QStringLiteral("k;1"), dt,
                 -1);
        f.NewKey(Num3(0x123456), false, TKeyType::ktBlocking, b, nullptr, false, QString(), dt + 1, -1);
        f.NewKey(Num6(0x000000000777ull), false, TKeyType::ktSimple, a, night, false, QStringLiteral("third"), dt + 2,
                 -1);
    }
    static QString People(TFacility& f)
    {
        const QString s = Canon(f);
        return s.mid(s.indexOf(QLatin1String("\nposts")));
    }
};

TEST_F(FacilityPeopleListsTest, EveryFormatCarriesEmployeesAndKeys)
{
    OpenDb();
    TFacility& src = MakeFac(QStringLiteral("Src"));
    FillRefs(src);
    FillPeople(src);
    // A dual number whose second part is a keypad code: "(1118481)+<...>" in the tables.
    TKeyNum dual = Num6(0x123456111111ull);
    dual.SetDual(true);
    dual.SetNumFlag(TKeyNumFlag::knfKeybCode2, true);
    src.NewKey(dual, false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), EncodeDate(2022, 1, 1), -1);
    TCsvTableExport csvE, csvK;
    csvE.m_fUtf8 = csvK.m_fUtf8 = true;
    ASSERT_TRUE(src.ExportEmployees(File("e.csv"), csvE, AllEmpCols()));
    ASSERT_TRUE(src.ExportKeys(File("k.csv"), csvK, AllKeyCols()));
    ASSERT_TRUE(src.ExportEmployeesToMsExcel(File("e.xlsx"), false, AllEmpCols()));
    ASSERT_TRUE(src.ExportKeysToMsExcel(File("k.xlsx"), false, AllKeyCols()));
    ASSERT_TRUE(src.ExportEmployeesToOoCalc(File("e.ods"), AllEmpCols()));
    ASSERT_TRUE(src.ExportKeysToOoCalc(File("k.ods"), AllKeyCols()));
    const TJSONObject emps = src.ExportEmployeesToJson(false, 0);
    const TJSONObject keys = src.ExportKeysToJson(false, 0);
    EXPECT_EQ(emps["info"]["name"], "Brelvapp.Employees");
    EXPECT_EQ(keys["info"]["name"], "Brelvapp.FacKeys");
    TJSONValue k1 = keys["keys"][1];
    EXPECT_EQ(k1["employee"], "\u0418\u0432\u0430\u043d");
    k1.erase("employee");
    EXPECT_EQ(JsonToText(k1), QByteArray(R"({"key":"123456","numFlags":0,"type":2,"createDate":1588835289,)"
                                         R"("functional":false,"comment":"","arIndividual":false})"));
    // An employee with nothing set writes the names and the flag only.
    QStringList members;
    for (const auto& m : emps["employees"][1].items())
        members << QString::fromStdString(m.key());
    EXPECT_EQ(members, QStringList({"firstName", "lastName", "secondName", "arIndividual"}));

    for (const char* pKind : {"csv", "xlsx", "ods", "json"}) {
        SCOPED_TRACE(pKind);
        TFacility& dst = MakeFac(QString::fromUtf8(pKind));
        FillRefs(dst);
        const QByteArray k(pKind);
        if (k == "csv") {
            ASSERT_TRUE(dst.ImportEmployeesFromCsv(File("e.csv"), false));
            ASSERT_TRUE(dst.ImportKeysFromCsv(File("k.csv"), nullptr, false));
        } else if (k == "xlsx") {
            ASSERT_TRUE(dst.ImportEmployeesFromMsExcel(File("e.xlsx"), false));
            ASSERT_TRUE(dst.ImportKeysFromMsExcel(File("k.xlsx"), nullptr, false));
        } else if (k == "ods") {
            ASSERT_TRUE(dst.ImportEmployeesFromOoCalc(File("e.ods"), false));
            ASSERT_TRUE(dst.ImportKeysFromOoCalc(File("k.ods"), nullptr, false));
        } else {
            dst.ImportEmployeesFromJson(emps, -1);
            dst.ImportKeysFromJson(keys, -1);
        }
        EXPECT_EQ(People(dst), People(src));
        EXPECT_EQ(Stored(dst), Sorted(Canon(dst)));
    }
}

// A key description of several lines keeps its row in the CSV export, whatever line break it holds:
// Python's csv module and LibreOffice read one row per key, and the export, and the CSV that LibreOffice
// writes of it (with LF line ends), import back with every line.
TEST_F(FacilityPeopleListsTest, MultiLineDescriptionsKeepTheirRowInCsvThroughPythonAndLibreOffice)
{
    ASSERT_TRUE(SystemPythonInstalled());
    OpenDb();
    TFacility& src = MakeFac(QStringLiteral("Src"));
    const TDateTime dt = EncodeDate(2024, 1, 2);
    const QStringList descriptions = {QStringLiteral("Visitor card\nsecond line"),
                                      QStringLiteral("Visitor card\r\nsecond line"), QStringLiteral("plain")};
    for (int i = 0; i < descriptions.size(); ++i)
        src.NewKey(Num6(0x111111ull * uint64_t(i + 1)), false, TKeyType::ktSimple, nullptr, nullptr, false,
                   descriptions[i], dt, -1);
    TCsvTableExport csv;
    csv.m_fUtf8 = true;
    csv.m_sDelim = QStringLiteral(",");
    ASSERT_TRUE(src.ExportKeys(File("k.csv"), csv, {KC::fkciNumber, KC::fkciDescription}));

    QProcess py;
    py.start(SystemPython(), {QStringLiteral("-c"), QStringLiteral("import csv,json,sys\n"
                                                                   "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                                                   "    print(json.dumps([r[1] for r in csv.reader(f)]))"),
                              File("k.csv")});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(py.readAllStandardOutput()).array().toVariantList(),
              QVariantList({QStringLiteral("Description"), descriptions[0], descriptions[1], descriptions[2]}));

    QTemporaryDir out;
    const QString sErr =
        OfficeTest::ConvertAll({File("k.csv")}, OfficeTest::CsvUtf8Filter(), out.path(), OfficeTest::CsvUtf8InFilter());
    ASSERT_TRUE(sErr.isEmpty()) << sErr.toStdString();
    const QString sTheirs = OfficeTest::Converted(File("k.csv"), out.path(), QStringLiteral("csv"));
    const QList<QStringList> rows = OfficeTest::ReadCsvRows(sTheirs);
    ASSERT_EQ(rows.size(), 4);
    // LibreOffice reads a CR LF inside a quoted field as a line feed.
    for (int i = 0; i < descriptions.size(); ++i)
        EXPECT_EQ(rows[i + 1].value(1), QString(descriptions[i]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    for (const QString& sFile : {File("k.csv"), sTheirs}) {
        SCOPED_TRACE(sFile.toStdString());
        TFacility& dst = MakeFac(QFileInfo(sFile).absolutePath());
        ASSERT_TRUE(dst.ImportKeysFromCsv(sFile, nullptr, false));
        ASSERT_EQ(dst.m_oKeys.Count(), 3);
        for (int i = 0; i < descriptions.size(); ++i) {
            const QString& sGot = dst.m_oKeys[i]->Description();
            EXPECT_EQ(MemoTextToStored(sGot), MemoTextToStored(descriptions[i]));
            EXPECT_EQ(IsMultiLineText(sGot), i < 2);
        }
    }
}

TEST_F(FacilityPeopleListsTest, EmployeeTablesMergeByNameAbsentColumnsKeepValuesEmptyCellsClearThem)
{
    OpenDb();
    TFacility& f = MakeFac(QStringLiteral("Site"));
    FillRefs(f);
    FillPeople(f);
    TEmployee* a = f.m_oEmps[0];
    TPost* pBoss = a->m_pPost;
    // No post column: the post stays; a bad date keeps the birth date; an unknown right keeps the right.
    WriteText("1.csv", "First Name;Last Name;Second Name;DOB;Access right;Phone\r\n"
                       "ANNA;berg;Maria;not a date;No\\Such;\r\n"
                       "New;One;;36925.75;No\\Such;5\r\n");
    ASSERT_TRUE(f.ImportEmployeesFromCsv(File("1.csv"), false));
    EXPECT_EQ(a->FirstName(), QStringLiteral("ANNA"));
    EXPECT_EQ(a->m_pPost, pBoss);
    EXPECT_EQ(a->m_dtBirthDate, EncodeDate(2001, 2, 3));
    EXPECT_EQ(a->m_pAccessRight, f.m_oARs[0]->m_oARs[0]);
    EXPECT_EQ(a->PhoneNumber(), QString());
    ASSERT_EQ(f.m_oEmps.Count(), 3);
    EXPECT_EQ(f.m_oEmps[2]->m_pAccessRight, nullptr);
    EXPECT_EQ(f.m_oEmps[2]->PhoneNumber(), QStringLiteral("5"));
    // A spreadsheet's date cell arrives as its day number.
    EXPECT_EQ(f.m_oEmps[2]->m_dtBirthDate, EncodeDate(2001, 2, 3));
    // Present but empty cells clear; new posts and departments are made; the full name replaces names.
    WriteText("2.csv", "Position;Last Name;Full Name;Department;Access right\r\n"
                       ";ignored;Berg ANNA Maria;;\r\n"
                       "Clerk;x;One New;Sales\\West;Staff\r\n"
                       "Clerk;x;;;\r\n");
    ASSERT_TRUE(f.ImportEmployeesFromCsv(File("2.csv"), false));
    EXPECT_EQ(a->m_pPost, nullptr);
    EXPECT_EQ(a->m_pDepartment, nullptr);
    EXPECT_EQ(a->m_pAccessRight, nullptr);
    EXPECT_EQ(f.m_oEmps[2]->m_pPost->m_sTitle, QStringLiteral("Clerk"));
    EXPECT_EQ(f.m_oEmps[2]->m_pDepartment->GetPath(), QStringLiteral("Sales\\West"));
    EXPECT_EQ(f.m_oEmps[2]->m_pDepartment->m_nEmployees, 1);
    EXPECT_EQ(f.m_oEmps[2]->m_pAccessRight, f.m_oARs[0]);
    EXPECT_EQ(f.m_oEmps.Count(), 3);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));

    // A headerless table takes the columns in their order; the title row alone is a bad file, refused
    // before the clear option removes anyone.
    WriteText("3.csv", "1;Last;First\r\n");
    ASSERT_TRUE(f.ImportEmployeesFromCsv(File("3.csv"), false));
    EXPECT_EQ(f.m_oEmps.Last()->GetFullName(), QStringLiteral("Last First"));
    const QString sBefore = Canon(f);
    WriteText("4.csv", "Last Name;First Name\r\n");
    EXPECT_THROW(f.ImportEmployeesFromCsv(File("4.csv"), true), Exception);
    EXPECT_EQ(Canon(f), sBefore);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
}

TEST_F(FacilityPeopleListsTest, KeyTablesMergeByNumber)
{
    OpenDb();
    TFacility& f = MakeFac(QStringLiteral("Site"));
    FillRefs(f);
    FillPeople(f);
    TFacKey* k1 = f.m_oKeys[0];
    TEmployee* pHolder = k1->m_pEmployee;
    const TDateTime dtOld = k1->m_dtCreated;
    // 11715540 (0xB2C3D4) is the 3-byte form of the first key (0xA1B2C3D4): it updates that key and keeps its number.
    WriteText("1.csv", "Key;Type;Created;S\r\n"
                       "'11715540;m;01/01/2000 00:00:00;+\r\n"
                       "2777215;X;;-\r\n"
                       "not a number;B;;\r\n");
    ASSERT_TRUE(f.ImportKeysFromCsv(File("1.csv"), nullptr, false));
    EXPECT_EQ(k1->m_rKeyNum, Num6(0x0000A1B2C3D4ull));
    EXPECT_EQ(k1->m_nKeyType, TKeyType::ktMaster);
    EXPECT_EQ(k1->m_dtCreated, dtOld);
    EXPECT_EQ(k1->m_pEmployee, pHolder);
    ASSERT_EQ(f.m_oKeys.Count(), 4);
    TFacKey* pNew = f.m_oKeys[3];
    EXPECT_EQ(pNew->m_rKeyNum, Num6(2777215));
    EXPECT_EQ(pNew->m_nKeyType, TKeyType::ktSimple);

    // The S flag cuts a plain number to 3 bytes; an unknown holder is created with the row's department
    // and photo; an empty holder cell takes the holder away.
    WriteText("2.csv", "Key;S;Employee;Department;Photo;Created\r\n"
                       "99999999;+;Nobody Known;Sales\\North;n.png;2004-02-03T05:06:07\r\n"
                       "2712847316;-;;;;\r\n");
    ASSERT_TRUE(f.ImportKeysFromCsv(File("2.csv"), nullptr, false));
    TFacKey* pCut = f.GetKeyByNum(Num3(99999999 & 0xFFFFFF), true);
    ASSERT_NE(pCut, nullptr);
    EXPECT_EQ(pCut->m_dtCreated, EncodeDateTime(2004, 2, 3, 5, 6, 7, 0));
    ASSERT_NE(pCut->m_pEmployee, nullptr);
    EXPECT_EQ(pCut->m_pEmployee->GetFullName(), QStringLiteral("Nobody Known"));
    EXPECT_EQ(pCut->m_pEmployee->m_pDepartment->GetPath(), QStringLiteral("Sales\\North"));
    EXPECT_EQ(pCut->m_pEmployee->Photo(), QStringLiteral("n.png"));
    EXPECT_EQ(k1->m_pEmployee, nullptr);
    EXPECT_EQ(pHolder->IndexOfKey(k1), -1);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));

    // A clearing import keeps exactly the keys it names.
    WriteText("3.csv", "Key\r\n2712847316\r\n");
    ASSERT_TRUE(f.ImportKeysFromCsv(File("3.csv"), nullptr, true));
    ASSERT_EQ(f.m_oKeys.Count(), 1);
    EXPECT_EQ(f.m_oKeys[0], k1);
    EXPECT_EQ(f.m_oKeyMap->Count(), 1);
    for (TEmployee* e : f.m_oEmps)
        EXPECT_TRUE(e->m_aKeys.empty());
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
}

TEST_F(FacilityPeopleListsTest, PastesMergeAtTheIndex)
{
    TFacility& f = MakeFac(QStringLiteral("Site"));
    for (int i = 0; i < 8; ++i)
        f.NewEmployee(QStringLiteral("E%1").arg(i), QString(), QString(), 0, nullptr, nullptr, nullptr, false,
                      QStringLiteral("phone"), QString(), QString(), QString());
    TEmployee* b = f.m_oEmps[5];
    // A fragment with an element that does not read is refused whole, naming it.
    for (const char* sBad : {R"({"employees":[{"firstName":"A"},7]})", R"({"employees":[{"firstName":"A","birthDate":"x"}]})"}) {
        SCOPED_TRACE(sBad);
        const QString sRefusal = RefusalText([&] { f.ImportEmployeesFromJson(JsonParse(sBad).value(), 2); });
        EXPECT_TRUE(sRefusal.contains(QStringLiteral("employee 2: is not an object")) ||
                    sRefusal.contains(QStringLiteral("employee 1: \"birthDate\" must be a whole number")))
            << sRefusal.toStdString();
        EXPECT_EQ(f.m_oEmps.Count(), 8);
    }
    f.ImportEmployeesFromJson(
        JsonParse(R"({"employees":[{"firstName":"A"},{"firstName":"e5"},{"lastName":""}]})").value(), 2);
    QStringList names;
    for (TEmployee* p : f.m_oEmps)
        names << p->FirstName() + (p->Selected() ? "*" : "");
    EXPECT_EQ(names, QStringList({"E0", "E1", "E2", "e5*", "E3", "E4", "E6", "E7", "A*"}));
    // A member missing from the element clears the field.
    EXPECT_EQ(b->PhoneNumber(), QString());

    // Key fragments: a 3-byte number replaces the existing key's longer one; an unknown holder is none.
    f.NewKey(Num6(0x0000A1B2C3D4ull), false, TKeyType::ktSimple, b, nullptr, false, QString(), 0, -1);
    for (uint32_t n : {1u, 2u, 3u, 4u, 5u})
        f.NewKey(Num6(n << 24), false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), 0, -1);
    for (const char* sBad : {R"({"keys":[{"key":"B2C3D4"},{"key":"zz"}]})", R"({"keys":[{"key":"B2C3D4"},{"type":1}]})"}) {
        SCOPED_TRACE(sBad);
        const QString sRefusal = RefusalText([&] { f.ImportKeysFromJson(JsonParse(sBad).value(), -1); });
        EXPECT_TRUE(sRefusal.contains(QStringLiteral("key 2 (\"zz\"): \"key\" must be a key number")) ||
                    sRefusal.contains(QStringLiteral("key 2: has no \"key\"")))
            << sRefusal.toStdString();
        EXPECT_EQ(f.m_oKeys[0]->m_rKeyNum, Num6(0x0000A1B2C3D4ull));
    }
    f.ImportKeysFromJson(JsonParse(R"({"keys":[{"key":"B2C3D4","employee":"Nobody"}]})").value(), -1);
    EXPECT_EQ(f.m_oKeys[0]->m_rKeyNum, Num3(0xB2C3D4));
    EXPECT_EQ(f.m_oKeys[0]->m_pEmployee, nullptr);
    EXPECT_TRUE(f.m_oKeys[0]->Selected());
    EXPECT_EQ(f.m_oKeys.Count(), 6);

    // Controller keys [existing at index 1, new] pasted at 4: the existing key moves to 3, the new one
    // goes to 4, and both join the selection.
    TFacKey* pK1 = f.m_oKeys[1];
    f.ImportCtrKeysFromJson(JsonParse(R"({"keys":{"keys":[{"key":"000001000000","keyFlags":2,"type":3},)"
                                      R"({"key":"00000000ABCD","createDate":86400}]}})")
                                .value(),
                            4);
    ASSERT_EQ(f.m_oKeys.Count(), 7);
    EXPECT_EQ(f.m_oKeys[3], pK1);
    EXPECT_TRUE(pK1->m_fFunctional);
    EXPECT_EQ(pK1->m_nKeyType, TKeyType::ktMaster);
    EXPECT_EQ(f.m_oKeys[4]->m_rKeyNum, Num6(0xABCD));
    EXPECT_EQ(f.m_oKeys[4]->m_dtCreated, UnixToDateTime(86400));
    EXPECT_TRUE(f.m_oKeys[0]->Selected() && pK1->Selected() && f.m_oKeys[4]->Selected());
}

TEST_F(FacilityPeopleListsTest, ListOperationsKeepLinksAndCounts)
{
    OpenDb();
    TFacility& f = MakeFac(QStringLiteral("Site"));
    FillRefs(f);
    FillPeople(f);
    TEmployee* a = f.m_oEmps[0];
    TDepartment* east = a->m_pDepartment;
    ASSERT_EQ(a->m_aKeys.size(), 2u);
    EXPECT_EQ(f.GetPostByTitle(QStringLiteral("bOSS"), false), a->m_pPost);
    EXPECT_EQ(f.GetPostByTitle(QStringLiteral("Nope"), false), nullptr);
    EXPECT_EQ(f.FindEmployeeByName(QStringLiteral("anna"), QStringLiteral("BERG"), QStringLiteral("maria")), 0);
    EXPECT_EQ(f.FindEmployeeByName(QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("Maria"), 1), -1);
    f.DeletePost(0);
    EXPECT_EQ(a->m_pPost, nullptr);
    EXPECT_FALSE(f.RemoveEmployeesWithState(8));

    TFacKey* k0 = f.m_oKeys[0];
    TFacKey* k2 = f.m_oKeys[2];
    f.DeleteEmployee(0);
    EXPECT_EQ(k0->m_pEmployee, nullptr);
    EXPECT_EQ(k2->m_pEmployee, nullptr);
    EXPECT_EQ(east->m_nEmployees, 0);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));

    TEmployee* b = f.m_oEmps[0];
    ASSERT_EQ(b->m_aKeys.size(), 1u);
    EXPECT_TRUE(f.RemoveKey(b->m_aKeys[0]));
    EXPECT_TRUE(b->m_aKeys.empty());
    TFacKey stray;
    EXPECT_FALSE(f.RemoveKey(&stray));
    k0->SetEmployee(b, true);
    k2->SetSelected(true);
    const TKeyNum rGone = k2->m_rKeyNum;
    EXPECT_TRUE(f.RemoveKeysWithState(0));
    EXPECT_EQ(f.m_oKeys.Count(), 1);
    EXPECT_EQ(f.GetKeyByNum(rGone, true), nullptr);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
    f.ClearKeys();
    EXPECT_TRUE(b->m_aKeys.empty());
    EXPECT_EQ(f.m_oKeyMap->Count(), 0);
    f.ClearEmployees();
    EXPECT_TRUE(f.m_oEmps.IsEmpty());
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
}

// The key cells are written in the document's view format and read back with the format the user
// chooses for reading; 3-byte numbers come back through the "S" column, dual ones part by part.
TEST_F(FacilityPeopleListsTest, KeyNumbersInAKeyFormat)
{
    m_oDoc->m_oKeyFmts.LoadDefaultFormats();
    int i = -1;
    ASSERT_TRUE(m_oDoc->m_oKeyFmts.SearchName(QStringLiteral("Dallas"), i));
    const TKeyFormat* pDallas = m_oDoc->m_oKeyFmts[i];
    m_oDoc->m_pKeyViewFmt = m_oDoc->m_oKeyFmts[i];
    TFacility& src = MakeFac(QStringLiteral("Src"));
    TKeyNum dual = Num6(0x0A0B0C010203ull);
    dual.SetDual(true);
    for (const TKeyNum& n : {Num6(0x0000A1B2C3D4ull), Num3(0x123456), dual})
        src.NewKey(n, false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), EncodeDate(2020, 1, 1), -1);
    ASSERT_TRUE(src.ExportKeysToCsv(File("k.csv"), {KC::fkciNumber, KC::fkciShort}));
    QFile f(File("k.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("00 00 A1 B2 C3 D4"));
    TFacility& dst = MakeFac(QStringLiteral("Dst"));
    ASSERT_TRUE(dst.ImportKeysFromCsv(File("k.csv"), pDallas, false));
    ASSERT_EQ(dst.m_oKeys.Count(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(dst.m_oKeys[k]->m_rKeyNum, src.m_oKeys[k]->m_rKeyNum) << k;
    m_oDoc->m_pKeyViewFmt = nullptr;
}

TEST_F(FacilityPeopleListsTest, KeyLookupsBySimilarAndDualNumbers)
{
    TFacility& f = MakeFac(QStringLiteral("Site"));
    TFacKey* pLong =
        f.NewKey(Num6(0x0000A1B2C3D4ull), false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), 0, -1);
    EXPECT_EQ(f.GetKeyByNum(Num3(0xB2C3D4), false), pLong);
    EXPECT_EQ(f.GetKeyByNum(Num3(0xB2C3D4), true), nullptr);
    EXPECT_EQ(f.GetKeyByNum(Num6(0x0000A1B2C3D4ull), true), pLong);
    EXPECT_EQ(f.GetKeyByNum(Num6(0x0000A9B2C3D4ull), false), nullptr);
    TFacKey* pShort = f.NewKey(Num3(0x111111), false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), 0, -1);
    EXPECT_EQ(f.GetKeyByNum(Num6(0x0000FF111111ull), false), pShort);
    TKeyNum dual = Num6(0x0000333222111ull);
    dual.SetDual(true);
    f.NewKey(dual, false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), 0, -1);
    EXPECT_EQ(f.FindDualHiNum(Num3(0x000333), 0), 2);
    EXPECT_EQ(f.FindDualHiNum(Num3(0x000333), 3), -1);
    EXPECT_EQ(f.GetKeyByNumOrNew(Num3(0xB2C3D4), false, TKeyType::ktSimple, nullptr, QString(), 0), pLong);
    TFacKey* pMade = f.GetKeyByNumOrNew(Num3(0x777777), false, TKeyType::ktSimple, nullptr, QString(), 0);
    EXPECT_EQ(pMade, f.m_oKeys.Last());
    EXPECT_EQ(f.m_oKeys.Count(), 4);
}

TEST_F(FacilityPeopleListsTest, FailedOrStoppedImportsChangeNothing)
{
    OpenDb();
    TFacility& f = MakeFac(QStringLiteral("Site"));
    FillRefs(f);
    FillPeople(f);
    f.m_oKeys[1]->SetSelected(true);
    const QString sBefore = Canon(f);
    ASSERT_EQ(Stored(f), Sorted(sBefore));
    RefuseInsert("emp", "first_name", "Boom");
    // Each file changes, creates (employees, posts, departments, keys) and flags for removal before the
    // refused row.
    WriteText("e.csv", "First Name;Last Name;Position;Department;Phone\r\n"
                       "Anna;Berg;New post;New\\Dep;changed\r\n"
                       "Fresh;One;;;\r\n"
                       "Boom;;;;\r\n");
    WriteText("k.csv", "Key;Employee;Description\r\n"
                       "2712847316;;changed\r\n"
                       "555;Fresh Two;\r\n"
                       "556;Boom;\r\n");
    EXPECT_ANY_THROW(f.ImportEmployeesFromCsv(File("e.csv"), true));
    EXPECT_EQ(Canon(f), sBefore);
    EXPECT_ANY_THROW(f.ImportKeysFromCsv(File("k.csv"), nullptr, true));
    EXPECT_EQ(Canon(f), sBefore);
    EXPECT_ANY_THROW(f.ImportEmployeesFromJson(
        JsonParse(R"({"employees":[{"firstName":"Anna","lastName":"Berg","secondName":"Maria"},{"firstName":"Boom"}]})")
            .value(),
        0));
    EXPECT_EQ(Canon(f), sBefore);
    EXPECT_EQ(Stored(f), Sorted(sBefore));
    EXPECT_EQ(f.m_oPosts->Count(), 1);
    EXPECT_EQ(f.m_oDeps.Count(), 1);
    for (int i = 0; i < f.m_oKeys.Count(); ++i)
        EXPECT_EQ(f.GetKeyByNum(f.m_oKeys[i]->m_rKeyNum, true), f.m_oKeys[i]);

    int nCalls = 0;
    const TProgressProc stopAtSecond = [&](const void*, int64_t ACur, int64_t) {
        ++nCalls;
        return ACur < 1;
    };
    WriteText("s.csv", "Key;Description\r\n2712847316;changed\r\n777;new\r\n");
    EXPECT_FALSE(f.ImportKeysFromCsv(File("s.csv"), nullptr, true, stopAtSecond));
    EXPECT_EQ(nCalls, 2);
    EXPECT_EQ(Canon(f), sBefore);
    EXPECT_EQ(Stored(f), Sorted(sBefore));
    EXPECT_FALSE(f.ExportEmployeesToCsv(File("out.csv"), AllEmpCols(), stopAtSecond));
    EXPECT_FALSE(QFile::exists(File("out.csv")));
}

// Names that begin with U+FEFF, or hold a surrogate without its other half, reach the database as
// memory holds them: the mark is kept by both, a lone surrogate (from UTF-16 text or a workbook's
// escape) becomes U+FFFD before it is kept, and a JSON text with one is no JSON at all.
TEST_F(FacilityPeopleListsTest, NamesWithMarksOrLoneSurrogatesAreStoredAsMemoryHoldsThem)
{
    OpenDb();
    TFacility& f = MakeFac(QStringLiteral("Site"));
    const QString sBom = QString(QChar(0xFEFF));
    const QString sLone = QStringLiteral("B") + QChar(0xD800) + QStringLiteral("o");
    const QString sCsv = QStringLiteral("First Name;Last Name\r\n") + sBom + QStringLiteral("Anna;Berg\r\n") + sLone +
                         QStringLiteral(";Lund\r\n") + sBom + sBom + QStringLiteral(";Twice\r\n");
    QByteArray a("\xFF\xFE");
    for (const QChar c : sCsv)
        a.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    WriteText("u16.csv", a);
    ASSERT_TRUE(f.ImportEmployeesFromCsv(File("u16.csv"), false));
    QStringList aFirst;
    for (TEmployee* p : f.m_oEmps)
        aFirst << p->FirstName();
    EXPECT_EQ(aFirst, (QStringList{sBom + QStringLiteral("Anna"), QStringLiteral("B\uFFFDo"), sBom + sBom}));
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));

    // A workbook's shared string with an escaped lone surrogate.
    ASSERT_TRUE(f.ExportEmployeesToMsExcel(File("e.xlsx"), false, {EC::feciFirstName, EC::feciLastName}));
    TZipReader zip(File("e.xlsx"));
    std::vector<TZipEntry> aEntries;
    for (const QString& s : zip.EntryNames()) {
        QByteArray d = zip.Read(s);
        if (s.endsWith(QLatin1String("sharedStrings.xml")))
            d.replace("Lund", "L_xDC00_und");
        aEntries.push_back({s, d, false});
    }
    WriteZipFile(File("lone.xlsx"), aEntries);
    TFacility& g = MakeFac(QStringLiteral("Other"));
    ASSERT_TRUE(g.ImportEmployeesFromMsExcel(File("lone.xlsx"), false));
    ASSERT_EQ(g.m_oEmps.Count(), 3);
    EXPECT_EQ(g.m_oEmps[1]->LastName(), QStringLiteral("L\uFFFDund"));
    EXPECT_EQ(g.m_oEmps[0]->FirstName(), sBom + QStringLiteral("Anna"));
    EXPECT_EQ(Stored(g), Sorted(Canon(g)));

    // JSON keeps the mark at a text's start; an escaped lone surrogate makes the fragment unreadable.
    TFacility& h = MakeFac(QStringLiteral("Third"));
    h.ImportEmployeesFromJson(JsonParse(R"({"employees":[{"firstName":"\ufeffEva","lastName":"Ek"}]})").value(), -1);
    ASSERT_EQ(h.m_oEmps.Count(), 1);
    EXPECT_EQ(h.m_oEmps[0]->FirstName(), sBom + QStringLiteral("Eva"));
    EXPECT_EQ(Stored(h), Sorted(Canon(h)));
    EXPECT_FALSE(JsonParse(R"({"employees":[{"firstName":"\ud800"}]})").has_value());
}

} // namespace
