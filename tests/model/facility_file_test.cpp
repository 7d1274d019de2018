// The facility file: a whole facility written and read back into another, its versions and their
// controller ids, the controllers' areas, the clearing read, and a read that fails half-way.

#include "FacListTestUtil.h"

namespace {

// Gives each test an open database and three stored controllers, whose ids the JSON texts below
// write in decimal: m_pC1 0x00250001 is 2424833, m_pC2 is 1244931, upgraded from the old id 0x1203
// (4611), and m_pC3 0x00400005 is 4194309. The tests compare a facility in memory (Canon) with its
// rows in the database (Stored), since an import has to keep both alike.
class FacilityFileTest : public FacListsDocTest
{
protected:
    void SetUp() override
    {
        FacListsDocTest::SetUp();
        OpenDb();
        m_pC1 = AddStoredCtr(0x00250001, 1);
        m_pC2 = AddStoredCtr(UpgradeOldCtrId(0x1203), 2);
        m_pC3 = AddStoredCtr(0x00400005, 3);
    }
    // Every kind of item, with references between the lists, sort columns and the controllers' areas.
    void Fill(TFacility& f)
    {
        f.SetProperties(QStringLiteral("Plant"), QStringLiteral("north \"gate\""), 0, true);
        TAccessRight* staff = f.NewAccessRight(QStringLiteral("Staff"), QStringLiteral("s"), false, nullptr, -1);
        staff->SetCtrPerms(Perms({{m_pC1, 0x100, 3}, {m_pC2, 1, 0}}));
        TAccessRight* night = f.NewAccessRight(QStringLiteral("Night"), QString(), true, staff, -1);
        TArea* hall = f.NewArea(QStringLiteral("Hall"), QStringLiteral("h"), false, nullptr, -1);
        TArea* lab = f.NewArea(QStringLiteral("Lab \u0416"), QString(), true, hall, -1);
        TDepartment* sales = f.NewDepartment(QStringLiteral("Sales"), QStringLiteral("d"), false, nullptr, staff, -1);
        TDepartment* east = f.NewDepartment(QStringLiteral("East"), QString(), false, sales, nullptr, -1);
        TEmployee* a =
            f.NewEmployee(QStringLiteral("Anna"), QStringLiteral("Berg"), QString(), EncodeDate(1990, 1, 2),
                          f.GetPostByTitle(QStringLiteral("Boss"), true), east, night, true, QStringLiteral("1"),
                          QStringLiteral("a@b"), QStringLiteral("a.jpg"), QStringLiteral("tab\there"));
        f.NewEmployee(QStringLiteral("Bo"), QString(), QString(), 0, nullptr, nullptr, nullptr, false, QString(),
                      QString(), QString(), QString());
        TKeyNum n;
        n.SetAsUInt64(0x0000A1B2C3D4ull);
        f.NewKey(n, true, TKeyType::ktMaster, a, staff, false, QStringLiteral("k"),
                 EncodeDateTime(2020, 1, 2, 3, 4, 5, 0), -1);
        n.SetAsUInt64(0x000333222111ull);
        n.SetDual(true);
        f.NewKey(n, false, TKeyType::ktBlocking, nullptr, nullptr, true, QString(), EncodeDate(2021, 1, 1), -1);
        // The column is negated, so the sign of the sort has to survive the file as well as the
        // number.
        f.SetEmpSort(-int(TFacEmpColumnId::feciFirstName));
        f.SetKeySort(int(TFacKeyColumnId::fkciCreated));
        f.SetArSort(1);
        // Lab is referred to twice, as C1's inner and C2's outer area, and Hall once, as C1's
        // outer. The controllers are shared by all facilities of a test, so filling a second
        // facility moves them into its areas. C3 stays without areas.
        m_pC1->SetAreas(lab, hall, true);
        m_pC2->SetAreas(nullptr, lab, true);
    }
    TCtrInfo* m_pC1 = nullptr;
    TCtrInfo* m_pC2 = nullptr;
    TCtrInfo* m_pC3 = nullptr;
};

TEST_F(FacilityFileTest, AFacilityRoundTripsIntoAnEmptyOne)
{
    TFacility& src = MakeFac(QStringLiteral("Src"));
    Fill(src);
    src.ExportToJsonFile(File("sub/dir/site.json"));
    const TJSONValue doc = JsonLoadFromFile(File("sub/dir/site.json")).value();
    EXPECT_EQ(JsonToText(doc["info"]), QByteArray(R"({"name":"Brelvapp.Facility","version":"1.1"})"));
    QStringList members;
    for (const auto& m : doc.items())
        members << QString::fromStdString(m.key());
    EXPECT_EQ(members,
              QStringList({"info", "main", "departments", "employees", "keys", "areas", "accessRights", "ctrs"}));
    // Areas are written as full paths, the backslash doubled by JSON. A controller without areas,
    // C3, has no entry, and C2 has no innerArea member.
    EXPECT_EQ(QString::fromUtf8(JsonToText(doc["ctrs"])),
              QStringLiteral("[{\"ctrId\":2424833,\"innerArea\":\"Hall\\\\Lab \u0416\",\"outerArea\":\"Hall\"},"
                             "{\"ctrId\":1244931,\"outerArea\":\"Hall\\\\Lab \u0416\"}]"));

    // Read into a new facility after the controllers left the source's areas.
    m_pC1->SetAreas(nullptr, nullptr, true);
    m_pC2->SetAreas(nullptr, nullptr, true);
    TFacility& dst = MakeFac(QStringLiteral("Dst"));
    ASSERT_TRUE(dst.ImportFromJsonFile(File("sub/dir/site.json"), false));
    const QString sSrc = Canon(src);
    EXPECT_EQ(Canon(dst), sSrc);
    EXPECT_EQ(Stored(dst), Sorted(sSrc));
    ASSERT_NE(m_pC1->m_pInArea, nullptr);
    // Src has an area of the same path; the one taken must be that of the facility doing the
    // reading.
    EXPECT_EQ(m_pC1->m_pInArea->m_pFacility, &dst);
    EXPECT_EQ(m_pC1->m_pInArea->GetPath(), QStringLiteral("Hall\\Lab \u0416"));
    EXPECT_EQ(m_pC1->m_pOutArea, dst.m_oAreas[0]);
    EXPECT_EQ(m_pC2->m_pOutArea, m_pC1->m_pInArea);
    EXPECT_EQ(m_pC1->m_pInArea->m_nControllers, 2);

    // Read again without clearing: nothing is duplicated.
    ASSERT_TRUE(dst.ImportFromJsonFile(File("sub/dir/site.json"), false));
    EXPECT_EQ(Canon(dst), sSrc);
}

TEST_F(FacilityFileTest, VersionsAndOldControllerIds)
{
    TFacility& f = MakeFac(QStringLiteral("Site"));
    // Writes a small file that uses the old id 4611 in both places where a controller is named,
    // the right's permissions and the areas, and the new-form id 4194309 beside it.
    const auto Write = [&](const char* pVersion, const char* pName = "Brelvapp.Facility") {
        WriteText("v.json", QByteArray(R"({"info":{"name":")") + pName + R"(","version":")" + pVersion +
                                R"("},"areas":{"areas":[{"name":"A"}]},)"
                                R"("accessRights":{"accessRights":[{"name":"R","ctrPerms":[{"ctrId":4611,"in":1}]}]},)"
                                R"("ctrs":[{"ctrId":4611,"innerArea":"A"},{"ctrId":4194309,"outerArea":"A"}]})");
    };
    // 1.10 must be refused although it begins with 1.1 and equals it when read as a decimal
    // number.
    for (const char* p : {"1.2", "2", "1.10"}) {
        Write(p);
        EXPECT_FALSE(f.ImportFromJsonFile(File("v.json"), false)) << p;
        EXPECT_TRUE(f.m_oAreas.IsEmpty());
    }
    Write("1.1", "Brelvapp.Site");
    EXPECT_FALSE(f.ImportFromJsonFile(File("v.json"), false));
    // A file that does not parse gives false, while one that is missing throws.
    WriteText("bad.json", "{\"info\":");
    EXPECT_FALSE(f.ImportFromJsonFile(File("bad.json"), false));
    EXPECT_ANY_THROW(f.ImportFromJsonFile(File("missing.json"), false));

    // "1.1": 4611 is no controller here; 4194309 is used as it stands.
    Write("1.1");
    ASSERT_TRUE(f.ImportFromJsonFile(File("v.json"), false));
    // An unknown controller is passed over: its permission and area entry are dropped, but the
    // read succeeds and the rest is applied.
    EXPECT_TRUE(f.m_oARs[0]->m_oCtrPerms.IsEmpty());
    EXPECT_EQ(m_pC2->m_pInArea, nullptr);
    EXPECT_EQ(m_pC3->m_pOutArea, f.m_oAreas[0]);
    // "1" and "1.0" name controllers by old ids: 4611 (0x1203) is m_pC2; ids of the new form stay.
    for (const char* p : {"1", "1.0"}) {
        Write(p);
        m_pC2->SetAreas(nullptr, nullptr, true);
        ASSERT_TRUE(f.ImportFromJsonFile(File("v.json"), false)) << p;
        EXPECT_EQ(m_pC2->m_pInArea, f.m_oAreas[0]);
        EXPECT_EQ(m_pC3->m_pOutArea, f.m_oAreas[0]);
        ASSERT_EQ(f.m_oARs[0]->m_oCtrPerms.Count(), 1);
        EXPECT_EQ(f.m_oARs[0]->m_oCtrPerms[0].m_pCtrInfo, m_pC2);
    }
    EXPECT_EQ(f.m_oAreas.Count(), 1);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
}

TEST_F(FacilityFileTest, ClearingReadKeepsExactlyTheFileAndForeignAreas)
{
    TFacility& f = MakeFac(QStringLiteral("Site"));
    Fill(f);
    TFacility& other = MakeFac(QStringLiteral("Other"));
    TArea* pForeign = other.NewArea(QStringLiteral("Yard"), QString(), false, nullptr, -1);
    m_pC3->SetAreas(pForeign, nullptr, true);
    // C2 now has an area of each facility, one on either side, so the read has to clear the one
    // and leave the other.
    m_pC2->SetAreas(pForeign, f.m_oAreas[0], true);
    // The key of 2020, which the file names by number. The pointer is kept to check that the read
    // updates this very object rather than making a new one.
    TFacKey* pKey = f.m_oKeys[0];
    TEmployee* pAnna = pKey->m_pEmployee;
    // The file names Anna's area and key but not Anna; C1 is not mentioned, C2 only by id.
    WriteText("c.json", R"({"info":{"name":"Brelvapp.Facility","version":"1.1"},)"
                        R"("areas":{"areas":[{"name":"Hall","comment":"new","collapsed":true}]},)"
                        R"("keys":{"keys":[{"key":"0000A1B2C3D4","type":3,"employee":"Berg Anna"}]},)"
                        R"("ctrs":[{"ctrId":1244931}]})");
    ASSERT_TRUE(f.ImportFromJsonFile(File("c.json"), true));
    // The file has no employees list at all, and clearing takes that as an empty one. The key's
    // "Berg Anna" then names nobody, so the key loses its holder.
    EXPECT_EQ(f.m_oEmps.Count(), 0);
    ASSERT_EQ(f.m_oKeys.Count(), 1);
    EXPECT_EQ(f.m_oKeys[0], pKey);
    EXPECT_EQ(pKey->m_pEmployee, nullptr);
    (void)pAnna;
    ASSERT_EQ(f.m_oAreas.Count(), 1);
    EXPECT_EQ(f.m_oAreas[0]->m_sDescription, QStringLiteral("new"));
    EXPECT_TRUE(f.m_oAreas[0]->m_oAreas.IsEmpty());
    EXPECT_TRUE(f.m_oARs.IsEmpty());
    EXPECT_TRUE(f.m_oDeps.IsEmpty());
    EXPECT_EQ(pKey->m_pAccessRight, nullptr);
    // Areas of another facility stay; this facility's areas go from controllers the file leaves out.
    EXPECT_EQ(m_pC1->m_pInArea, nullptr);
    EXPECT_EQ(m_pC1->m_pOutArea, nullptr);
    EXPECT_EQ(m_pC2->m_pInArea, pForeign);
    EXPECT_EQ(m_pC2->m_pOutArea, nullptr);
    EXPECT_EQ(m_pC3->m_pInArea, pForeign);
    EXPECT_EQ(pForeign->m_nControllers, 2);
    // Hall stood at 2, as the outer area of C1 and C2, and comes down to 0 although the area
    // itself is kept.
    EXPECT_EQ(f.m_oAreas[0]->m_nControllers, 0);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
}

TEST_F(FacilityFileTest, AReadThatFailsHalfWayChangesNothing)
{
    TFacility& src = MakeFac(QStringLiteral("Src"));
    Fill(src);
    // Gives the read something to create: an employee, a post and a two-level department path that
    // f does not have. The changed description below makes it update an existing employee too.
    src.NewEmployee(QStringLiteral("New"), QString(), QString(), 0, src.GetPostByTitle(QStringLiteral("Post"), true),
                    src.GetDepartmentByPath(QStringLiteral("New\\Dep"), true), nullptr, false, QString(), QString(),
                    QString(), QString());
    src.m_oEmps[0]->SetDescription(QStringLiteral("changed"));
    // Has to come before Fill(f), which moves the shared controllers into f's areas and would
    // leave the file without them.
    src.ExportToJsonFile(File("f.json"));
    TFacility& f = MakeFac(QStringLiteral("Site"));
    Fill(f);
    TFacility& other = MakeFac(QStringLiteral("Other"));
    TArea* pForeign = other.NewArea(QStringLiteral("Yard"), QString(), false, nullptr, -1);
    m_pC3->SetAreas(pForeign, nullptr, true);
    // Absent from the file, so the clearing read tries to delete it, and the trigger below stops
    // the read there.
    TArea* pGone = f.NewArea(QStringLiteral("Gone"), QString(), false, nullptr, -1);
    m_pC1->SetAreas(pGone, nullptr, true);
    f.m_oEmps[0]->SetSelected(true);
    const QString sBefore = Canon(f);
    const QString sStored = Stored(f);
    ASSERT_EQ(sStored, Sorted(sBefore));
    // The read gets as far as its last step: the removal of what the file does not name.
    sqlite3* pConn = nullptr;
    // A trigger made over a second connection is part of the database file, so it also binds the
    // document's own connection. RAISE(ABORT) makes the delete of Gone fail; deletes of other
    // areas are unaffected.
    ASSERT_EQ(sqlite3_open(m_sDbFile.toUtf8().constData(), &pConn), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(pConn,
                           "CREATE TRIGGER keep_gone BEFORE DELETE ON area WHEN OLD.title='Gone' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(pConn);
    EXPECT_ANY_THROW(f.ImportFromJsonFile(File("f.json"), true));
    EXPECT_EQ(Canon(f), sBefore);
    EXPECT_EQ(Stored(f), sStored);
    EXPECT_EQ(m_pC1->m_pInArea, pGone);
    EXPECT_EQ(m_pC1->m_pOutArea, nullptr);
    EXPECT_EQ(pGone->m_nControllers, 1);
    // The file gives Hall as C1's outer area, so a count left over from the undone read would show
    // here.
    EXPECT_EQ(f.m_oAreas[0]->m_nControllers, 0);
    EXPECT_EQ(m_pC3->m_pInArea, pForeign);
    EXPECT_EQ(pForeign->m_nControllers, 1);
    EXPECT_TRUE(f.m_oEmps[0]->Selected());
    // The lookup by number must lead to the key objects in the list, not to ones the failed read
    // had put in their place.
    for (TFacKey* k : f.m_oKeys)
        EXPECT_EQ(f.GetKeyByNum(k->m_rKeyNum, true), k);
}

// Damaged files found by feeding the reader mutated exports: a clearing read of a file that lost a list
// to damage is refused and changes nothing; a file naming the facility otherwise renames it and keeps
// its lists.
TEST_F(FacilityFileTest, DamagedListsRefuseAClearingReadAndARenameKeepsTheLists)
{
    TFacility& src = MakeFac(QStringLiteral("Src"));
    Fill(src);
    src.ExportToJsonFile(File("sound.json"));
    // Parsed and written again as compact text, so that the replacements below match whatever
    // spacing the file uses.
    const QByteArray aSound = JsonToText(JsonLoadFromFile(File("sound.json")).value());
    TFacility& f = MakeFac(QStringLiteral("Site"));
    Fill(f);
    const QString sBefore = Canon(f), sStored = Stored(f);
    struct
    {
        const char* sFrom;
        // In the first entry the literal is split after the escape because the following e would
        // be taken as another hex digit.
        const char* sTo;
    } const aDamaged[] = {
        {"\"employees\":{", "\"employ\xEF\xBB\xBF" "ees\":{"}, // a renamed list member
        {",\"keys\":[", ",\"kexs\":["}, // a renamed item array
        {"\"areas\":{\"sort\":0,", "\"areas\":7,\"x\":{\"sort\":0,"},  // a list that is no object
    };
    // Each replacement still parses as JSON, and leaving a list out is accepted in the clearing
    // test above; what is refused here is content under a changed name or of the wrong type.
    for (const auto& d : aDamaged) {
        QByteArray a = aSound;
        // Without a match the replacement would do nothing and a sound file would be read.
        ASSERT_TRUE(a.contains(d.sFrom)) << d.sFrom;
        a.replace(d.sFrom, d.sTo);
        WriteText("damaged.json", a);
        EXPECT_THROW(f.ImportFromJsonFile(File("damaged.json"), true), Exception) << d.sTo;
        EXPECT_EQ(Canon(f), sBefore) << d.sTo;
        EXPECT_EQ(Stored(f), sStored) << d.sTo;
    }
    QByteArray a = aSound;
    a.replace("\"name\":\"Plant\"", "\"name\":\"Pl*nt\"");
    WriteText("renamed.json", a);
    ASSERT_TRUE(f.ImportFromJsonFile(File("renamed.json"), true));
    // Also shows that the replacement matched, as the text is not checked beforehand here.
    EXPECT_EQ(f.m_sName, QStringLiteral("Pl*nt"));
    EXPECT_EQ(f.m_oEmps.Count(), 2);
    EXPECT_EQ(f.m_oKeys.Count(), 2);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
}

} // namespace
