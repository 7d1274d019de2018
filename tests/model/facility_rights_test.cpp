// The access-right list of a facility as tables and JSON fragments: round trips with the controller
// permissions, the merge rule, old controller ids, removal with its referrers, and failed imports.

#include "FacListTestUtil.h"
#include "support/RefusalText.h"
#include "foundation/uTableExport.h"

namespace {

using RC = TFacArColumnId;
const std::vector<RC> kCols = {RC::farciAccessRight, RC::farciNoC, RC::farciDescription};

class FacilityRightsTest : public FacListsDocTest
{
protected:
    void SetUp() override
    {
        FacListsDocTest::SetUp();
        OpenDb();
        m_pC1 = AddStoredCtr(0x00250001, 1);
        m_pC2 = AddStoredCtr(0x80000002, 2);
    }
    // Staff (two controllers) with Night below it, and Guests; descriptions that need quoting.
    void FillRights(TFacility& f)
    {
        TAccessRight* s = f.NewAccessRight(QStringLiteral("Staff"), QStringLiteral("all; \"day\""), false, nullptr, -1);
        s->SetCtrPerms(Perms({{m_pC1, 0x100, 3}, {m_pC2, 1, 0x7F}}));
        TAccessRight* n = f.NewAccessRight(QStringLiteral("Night \u0416"), QStringLiteral("two\r\nlines"), true, s, -1);
        n->SetCtrPerms(Perms({{m_pC1, 0x40, 0}}));
        f.NewAccessRight(QStringLiteral("Guests"), QString(), false, nullptr, -1);
    }
    static QString Rights(const TFacility& f)
    {
        const QString s = DumpFacility(f);
        const qsizetype a = s.indexOf(QLatin1String("\naccess rights"));
        return s.mid(a, s.indexOf(QLatin1String("\ndepartments")) - a);
    }
    TCtrInfo* m_pC1 = nullptr;
    TCtrInfo* m_pC2 = nullptr;
};

TEST_F(FacilityRightsTest, EveryFormatCarriesTheTree)
{
    TFacility& src = MakeFac(QStringLiteral("Src"));
    FillRights(src);
    TCsvTableExport csv;
    csv.m_fUtf8 = true;
    ASSERT_TRUE(src.ExportAccessRights(File("r.csv"), csv, kCols));
    ASSERT_TRUE(src.ExportAccessRightsToMsExcel(File("r.xlsx"), false, kCols));
    ASSERT_TRUE(src.ExportAccessRightsToOoCalc(File("r.ods"), kCols));
    const TJSONObject frag = src.ExportAccessRightsToJson(false, 0);
    EXPECT_EQ(frag["info"]["name"], "Brelvapp.AccessRights");
    EXPECT_EQ(frag["info"]["version"], "1.1");
    EXPECT_EQ(JsonToText(frag["accessRights"][0]["ctrPerms"]),
              QByteArray(R"([{"ctrId":2147483650,"in":1,"out":127},{"ctrId":2424833,"in":256,"out":3}])"));

    // The tables carry paths and descriptions in pre-order; the fragment also the permissions and states.
    QFile f(File("r.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString sCsv = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(sCsv.contains(QStringLiteral("Staff;2;\"all; \"\"day\"\"\";\r\nStaff\\Night \u0416;1;")));
    EXPECT_LT(sCsv.indexOf(QLatin1String("Night")), sCsv.indexOf(QLatin1String("Guests")));
    for (const char* pKind : {"csv", "xlsx", "ods"}) {
        SCOPED_TRACE(pKind);
        TFacility& dst = MakeFac(QString::fromUtf8(pKind));
        const QByteArray k(pKind);
        if (k == "csv")
            dst.ImportAccessRightsFromCsv(File("r.csv"), false);
        else if (k == "xlsx")
            dst.ImportAccessRightsFromMsExcel(File("r.xlsx"), false);
        else
            dst.ImportAccessRightsFromOoCalc(File("r.ods"), false);
        QStringList names;
        TAccessRight::EnumAll(dst.m_oARs, [&](TAccessRight* p) {
            names << p->GetPath() + QLatin1Char('|') + p->m_sDescription;
            EXPECT_TRUE(p->m_oCtrPerms.IsEmpty());
            return true;
        });
        EXPECT_EQ(names, QStringList({"Staff|all; \"day\"", "Staff\\Night \u0416|two\r\nlines", "Guests|"}));
        EXPECT_EQ(Stored(dst), Sorted(Canon(dst)));
    }
    TFacility& dst = MakeFac(QStringLiteral("json"));
    dst.ImportAccessRightsFromJson(frag, nullptr, -1);
    EXPECT_EQ(Rights(dst), Rights(src));
    EXPECT_EQ(Stored(dst), Sorted(Canon(dst)));
}

TEST_F(FacilityRightsTest, ImportsMergeByPathAndAClearingOneKeepsExactlyWhatTheFileNames)
{
    TFacility& f = MakeFac(QStringLiteral("Site"));
    FillRights(f);
    TAccessRight* pStaff = f.m_oARs[0];
    TDepartment* pDep = f.NewDepartment(QStringLiteral("Sales"), QString(), false, nullptr, f.m_oARs[1], -1);
    TEmployee* pEmp = f.NewEmployee(QStringLiteral("Ann"), QString(), QString(), 0, nullptr, nullptr, f.m_oARs[1],
                                    false, QString(), QString(), QString(), QString());
    WriteText("a.csv", "Access right;Description;\r\nStaff\\New\\Deep;D;\r\n;skipped;\r\n");
    ASSERT_TRUE(f.ImportAccessRightsFromCsv(File("a.csv"), false));
    TAccessRight* pNew = nullptr;
    ASSERT_TRUE(f.FindAccessRightByPath(QStringLiteral("Staff\\New\\Deep"), pNew));
    EXPECT_EQ(pNew->m_sDescription, QStringLiteral("D"));
    EXPECT_EQ(pNew->m_pParent->m_sDescription, QString());
    EXPECT_EQ(f.m_oARs.Count(), 2);

    // Only Staff\New survives (with its ancestor); the department and employee of Guests lose their right.
    WriteText("b.csv", "Access right\r\nStaff\\New\r\n");
    ASSERT_TRUE(f.ImportAccessRightsFromCsv(File("b.csv"), true));
    ASSERT_EQ(f.m_oARs.Count(), 1);
    EXPECT_EQ(f.m_oARs[0], pStaff);
    ASSERT_EQ(pStaff->m_oARs.Count(), 1);
    EXPECT_EQ(pStaff->m_oARs[0]->m_sName, QStringLiteral("New"));
    EXPECT_TRUE(pStaff->m_oARs[0]->m_oARs.IsEmpty());
    EXPECT_EQ(pStaff->m_sDescription, QStringLiteral("all; \"day\""));
    EXPECT_EQ(pDep->m_pAccessRight, nullptr);
    EXPECT_EQ(pEmp->m_pAccessRight, nullptr);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));

    // A removal by state gives referrers the removed right's parent; clearing leaves none anywhere.
    TFacKey* pKey = f.NewKey(TKeyNum::FromData(0x0000000123456706ull), false, TKeyType::ktSimple, nullptr,
                             pStaff->m_oARs[0], false, QString(), 0, -1);
    pStaff->m_oARs[0]->SetSelected(true);
    f.RemoveAccessRightsWFlag(0);
    EXPECT_EQ(pKey->m_pAccessRight, pStaff);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
    pDep->SetAccessRight(pStaff, true);
    f.ClearAccessRights();
    EXPECT_TRUE(f.m_oARs.IsEmpty());
    EXPECT_TRUE(f.m_oARMap.isEmpty());
    EXPECT_EQ(pKey->m_pAccessRight, nullptr);
    EXPECT_EQ(pDep->m_pAccessRight, nullptr);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
}

TEST_F(FacilityRightsTest, FragmentPermissionsNameKnownControllersByTheirIds)
{
    TFacility& f = MakeFac(QStringLiteral("Site"));
    TCtrInfo* pOld = AddStoredCtr(UpgradeOldCtrId(0x1203), 3);
    // A permission whose word is out of range, or whose controller id is no number, refuses the fragment.
    for (const char* sBad : {R"({"accessRights":[{"name":"A","ctrPerms":[{"ctrId":2424833,"in":70000}]}]})",
                             R"({"accessRights":[{"name":"A","ctrPerms":[{"ctrId":2424833},{"ctrId":"x"}]}]})"}) {
        SCOPED_TRACE(sBad);
        const QString sRefusal = RefusalText([&] { f.ImportAccessRightsFromJson(JsonParse(sBad).value(), nullptr, -1); });
        EXPECT_TRUE(sRefusal.contains(QStringLiteral("access right 1 (\"A\"): controller 1: \"in\" must be")) ||
                    sRefusal.contains(QStringLiteral("controller 2: \"ctrId\" must be")))
            << sRefusal.toStdString();
        EXPECT_EQ(f.m_oARs.Count(), 0);
    }
    const TJSONValue frag = JsonParse(R"({"accessRights":[)"
                                      R"({"name":"A","ctrPerms":[{"ctrId":2424833,"out":5},)"
                                      R"({"ctrId":999,"in":1},{"ctrId":4611}]},)"
                                      R"({"name":"B"}]})")
                                .value();
    f.ImportAccessRightsFromJson(frag, nullptr, -1);
    ASSERT_EQ(f.m_oARs.Count(), 2);
    // The unknown controller is dropped, a missing word reads as 0; a paste never converts ids.
    ASSERT_EQ(f.m_oARs[0]->m_oCtrPerms.Count(), 1);
    EXPECT_EQ(f.m_oARs[0]->m_oCtrPerms[0].m_pCtrInfo, m_pC1);
    EXPECT_EQ(f.m_oARs[0]->m_oCtrPerms[0].m_aTZs[0], 0);
    EXPECT_EQ(f.m_oARs[0]->m_oCtrPerms[0].m_aTZs[1], 5);
    EXPECT_TRUE(f.m_oARs[1]->m_oCtrPerms.IsEmpty());
    EXPECT_TRUE(f.m_oARs[0]->Selected() && f.m_oARs[1]->Selected());

    // Data of version 1.0 names controllers by their old 16-bit ids (4611 = 0x1203).
    f._ImportAccessRightsFromJson(frag["accessRights"], 1, nullptr, -1);
    ASSERT_EQ(f.m_oARs[0]->m_oCtrPerms.Count(), 2);
    EXPECT_GE(f.m_oARs[0]->FindCtrPerms(pOld), 0);

    // Pasting an element without permissions takes them all away; the list is written through.
    f.ImportAccessRightsFromJson(JsonParse(R"({"accessRights":[{"name":"A","comment":"c"}]})").value(), nullptr, -1);
    EXPECT_TRUE(f.m_oARs[0]->m_oCtrPerms.IsEmpty());
    EXPECT_FALSE(f.m_oARs[1]->Selected());
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));

    // Only the top level is tested for the flag: a selected child alone writes an empty array, and
    // the removal of a cut, which removes what was written, removes nothing.
    f.SetAllArSelectFlag(false);
    TAccessRight* pKid = f.NewAccessRight(QStringLiteral("Kid"), QString(), false, f.m_oARs[0], -1);
    pKid->SetSelected(true);
    const TJSONObject kid = f.ExportAccessRightsToJson(true, 0);
    EXPECT_TRUE(kid["accessRights"].is_array());
    EXPECT_EQ(kid["accessRights"].size(), 0u);
    const QString sBeforeCut = Canon(f);
    f.RemoveTopAccessRightsWFlag(0);
    EXPECT_EQ(Canon(f), sBeforeCut);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
    // A selected top-level right carries its whole branch, the unselected child too, and goes with it.
    pKid->SetSelected(false);
    f.m_oARs[0]->SetSelected(true);
    const TJSONObject top = f.ExportAccessRightsToJson(true, 0);
    ASSERT_EQ(top["accessRights"].size(), 1u);
    EXPECT_EQ(top["accessRights"][0]["accessRights"].back()["name"], "Kid");
    const int nTop = f.m_oARs.Count();
    f.RemoveTopAccessRightsWFlag(0);
    EXPECT_EQ(f.m_oARs.Count(), nTop - 1);
    EXPECT_EQ(Stored(f), Sorted(Canon(f)));
}

TEST_F(FacilityRightsTest, FailedImportsChangeNothing)
{
    TFacility& f = MakeFac(QStringLiteral("Site"));
    FillRights(f);
    const QString sBefore = Canon(f);
    ASSERT_EQ(Stored(f), Sorted(sBefore));
    RefuseInsert("ar", "title", "Boom");
    WriteText("a.csv", "Access right;Description;\r\nStaff;changed;\r\nNew\\Deep;n;\r\nBoom;b;\r\n");
    EXPECT_ANY_THROW(f.ImportAccessRightsFromCsv(File("a.csv"), true));
    EXPECT_EQ(Canon(f), sBefore);
    EXPECT_EQ(Stored(f), Sorted(sBefore));

    // A paste that changed permissions before it failed puts them back too.
    const TJSONValue frag = JsonParse(R"({"accessRights":[{"name":"Staff","ctrPerms":[]},)"
                                      R"({"name":"Guests","ctrPerms":[{"ctrId":2424833,"in":1,"out":1}]},)"
                                      R"({"name":"Boom"}]})")
                                .value();
    EXPECT_ANY_THROW(f.ImportAccessRightsFromJson(frag, nullptr, 0));
    EXPECT_EQ(Canon(f), sBefore);
    EXPECT_EQ(Stored(f), Sorted(sBefore));
    TAccessRight::EnumAll(f.m_oARs, [](TAccessRight* p) {
        EXPECT_EQ(p->m_nState, 0) << p->GetPath().toStdString();
        return true;
    });
}

} // namespace
