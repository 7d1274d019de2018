// Facility rows: a facility built and changed through the data model survives a reload of the database
// file; the loaders' limits and defaults; failing writes leave memory as it was.

#include "model/FacTestUtil.h"

#include "database/uDbAccess.h"
#include "foundation/uDateTime.h"
#include "model/uDbFacPlumbing.h"

#include <functional>

namespace {

// Fixture holding two object graphs side by side: the document's facilities, changed through the
// model, and the copies that Reload reads from the file into m_oLoaded. The tests compare the two
// by their DumpFacility text or by single fields, and look at raw rows through Exec and Scalar.
class DbFacRowsTest : public FacDocTest
{
protected:
    // Parent rows go in first: the port names converter 1 and each controller names port 1. The
    // document opens its database before any row can be written.
    void SetUp() override
    {
        FacDocTest::SetUp();
        OpenDb();
        Exec("INSERT INTO cvt (cvt_id) VALUES (1)");
        Exec("INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (1, 1, 'COM1', 1)");
        // The same number serves as ctr_id and serial number. It is passed to AddCtr below as
        // well, so that the controller in memory and its row share one id and Reload can match
        // them.
        for (int nId : {10, 11, 12})
            TDbFacPlumbing::Exec(Db(),
                                 QStringLiteral("INSERT INTO ctr (ctr_id, model_code, sn, addr, bank_size, ctr_flags, "
                                                "pass_point, port_id) VALUES (:p0, 1, :p1, -1, 1024, 0, 0, 1)"),
                                 {nId, nId});
        m_pC10 = AddCtr(0x10000010u, 10);
        m_pC11 = AddCtr(0x10000011u, 11);
        m_pC12 = AddCtr(0x10000012u, 12);
    }

    TDb& Db() { return m_oDoc->Db(); }
    void Exec(const char* s) { TDbFacPlumbing::Exec(Db(), QString::fromUtf8(s)); }
    // Returns the first column of the first row as text. No row gives an empty string, just as an
    // empty text value would, so a query that may yield NULL has to use quote(). The value is
    // copied out before the query is closed.
    QString Scalar(const char* s)
    {
        TDbQuery& q = TDbFacPlumbing::Open(Db(), QString::fromUtf8(s));
        const QString r = q.Eof() ? QString() : q.AsString(0);
        q.Close();
        return r;
    }

    // Closes the file and loads every facility from it again, as the document does, into m_oLoaded.
    void Reload()
    {
        // Closing and reopening makes the loaders read what reached the file. Prepare comes after
        // Open because it works on the opened connection.
        Db().Close();
        Db().Open();
        Db().Prepare();
        // Controllers are not reloaded. GetARs uses this map to turn the ctr_id of a permission
        // row into the document's own TCtrInfo, so both graphs refer to the same controller
        // objects.
        QHash<int64_t, TCtrInfo*> oCtrs;
        for (TCtrInfo* p : m_oDoc->m_oCtrs)
            oCtrs.insert(p->m_nDbRecId, p);
        // The map holds plain pointers into the facilities of the previous load, so it is emptied
        // before GetFacilities fills m_oLoaded anew.
        m_oAreaMap.clear();
        TDbFacRows::GetFacilities(Db(), m_oLoaded);
        for (TFacility* f : m_oLoaded)
            TDbFacRows::GetAreas(Db(), *f, m_oAreaMap);
        // The order follows the references between rows: departments name access rights, employees
        // name departments and rights, keys name employees and rights. Loading in another order
        // would leave ids with nothing to resolve to.
        for (TFacility* f : m_oLoaded) {
            TDbFacRows::GetARs(Db(), *f, oCtrs);
            TDbFacRows::GetDepartments(Db(), *f);
            TDbFacRows::GetEmployeesAndKeys(Db(), *f);
            // RequestSortAll only asks for the sort; the empty bracket after it gives the sort its
            // moment to run, when EndUpdate closes the bracket.
            f->RequestSortAll();
            f->BeginUpdate();
            f->EndUpdate();
        }
    }

    // Plain pointers set by SetUp. The number in each name is the ctr_id of the matching row.
    TCtrInfo* m_pC10 = nullptr;
    TCtrInfo* m_pC11 = nullptr;
    TCtrInfo* m_pC12 = nullptr;
    // The reloaded copies, separate from the document's facilities. Each Reload replaces the
    // content, which is why tests that reload repeatedly still expect a single facility.
    TFacOwnList<TFacility> m_oLoaded;
    // Areas of all loaded facilities by row id, in one shared map; rights and departments have a
    // map in each facility instead.
    QHash<int64_t, TArea*> m_oAreaMap;
};

TDateTime Day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Builds three-level trees and linked employees and keys, changes them, and compares the dump of
// memory with the dump of the reloaded copy. The expected text comes from memory, so a detail that
// DumpFacility leaves out needs its own check at the end.
TEST_F(DbFacRowsTest, AFacilitySurvivesAReloadOfTheFile)
{
    TFacility& f = NewFacility(QStringLiteral("Main site"));
    f.SetProperties(QStringLiteral("Main site"), QStringLiteral("the plant"), 0, true);
    // Sorted lists, so that both sides are in the same order whatever the row order.
    f.SetAreaSort(1);
    f.SetDepSort(1);
    f.SetArSort(-1);
    f.SetEmpSort(static_cast<int>(TFacEmpColumnId::feciLastName));
    f.SetKeySort(static_cast<int>(TFacKeyColumnId::fkciDescription));

    // Building holds Floor 1, which holds Rooms A and B; with Yard at the top level that makes the
    // five areas expected in m_oAreaMap after the reload.
    TArea* pBuilding = f.NewArea(QStringLiteral("Building"), QStringLiteral("main"), false, nullptr, -1);
    TArea* pFloor = pBuilding->NewArea(QStringLiteral("Floor 1"), QString(), false, -1);
    pFloor->NewArea(QStringLiteral("Room A"), QStringLiteral("server"), false, -1);
    TArea* pRoomB = pFloor->NewArea(QStringLiteral("Room B"), QString(), false, -1);
    // A new area's collapsed state reaches the file only through the document's save.
    TArea* pYard = f.NewArea(QStringLiteral("Yard"), QString(), false, nullptr, -1);

    TAccessRight* rAll = f.NewAccessRight(QStringLiteral("All"), QStringLiteral("everything"), false, nullptr, -1);
    TAccessRight* rStaff = rAll->NewAccessRight(QStringLiteral("Staff"), QString(), true, -1);
    TAccessRight* rNight = rStaff->NewAccessRight(QStringLiteral("Night"), QString(), false, -1);
    TAccessRight* rGuests = f.NewAccessRight(QStringLiteral("Guests"), QString(), false, nullptr, -1);
    // Each entry gives a controller and its in and out values. 0x100 is 256, which needs nine
    // bits: storage cut to one byte would bring it back as 0.
    ASSERT_TRUE(rAll->SetCtrPerms(Perms({{m_pC10, 0x100, 0x100}})));
    ASSERT_TRUE(rStaff->SetCtrPerms(Perms({{m_pC10, 0x3, 0x1}, {m_pC11, 0x7F, 0}})));
    ASSERT_TRUE(rGuests->SetCtrPerms(Perms({{m_pC12, 0x40, 0x40}, {m_pC11, 1, 1}})));

    // HQ, IT and Ops form a chain and Sales stands beside it. Ops and Sales have no access right,
    // so a null reference has to survive as well.
    TDepartment* dHq = f.NewDepartment(QStringLiteral("HQ"), QStringLiteral("head"), false, nullptr, rStaff, -1);
    TDepartment* dIt = dHq->NewDepartment(QStringLiteral("IT"), QString(), true, rNight, -1);
    TDepartment* dOps = dIt->NewDepartment(QStringLiteral("Ops"), QString(), false, nullptr, -1);
    TDepartment* dSales = f.NewDepartment(QStringLiteral("Sales"), QString(), false, nullptr, nullptr, -1);

    TPost* pEng = f.NewPost(QStringLiteral("Engineer"));
    TPost* pClerk = f.NewPost(QStringLiteral("clerk"));
    // The three employees cover a leap day, a zero and a year-1850 birth date, a tab inside a
    // text, and references ranging from all set (this one) to all null (Zoe).
    TEmployee* e1 =
        f.NewEmployee(QStringLiteral("Ivan"), QStringLiteral("Petrov"), QStringLiteral("S."), Day(1980, 2, 29), pEng,
                      dIt, rGuests, true, QStringLiteral("+1 555"), QStringLiteral("ip@example.org"),
                      QStringLiteral("ip.jpg"), QStringLiteral("tab\there"));
    TEmployee* e2 = f.NewEmployee(QStringLiteral("Anna"), QStringLiteral("Berg"), QString(), 0, pClerk, dOps, nullptr,
                                  false, QString(), QString(), QString(), QString());
    TEmployee* e3 = f.NewEmployee(QStringLiteral("Zoe"), QStringLiteral("Young"), QString(), Day(1850, 1, 1), nullptr,
                                  nullptr, nullptr, false, QString(), QString(), QString(), QStringLiteral("old"));
    TKeyNum kDual;
    // The literal occupies seven bytes with its terminating zero; the length of 6 keeps that zero
    // out of the key number.
    kDual.SetData(reinterpret_cast<const uint8_t*>("\x01\x02\x03\x04\x05\x06"), 6);
    kDual.SetDual(true);
    // The creation time has hours, minutes and seconds, so a column that kept only the day would
    // show up in the dump.
    TFacKey* k1 = f.NewKey(TKeyNum(0xABCDEF), false, TKeyType::ktSimple, e1, nullptr, false, QStringLiteral("a"),
                           EncodeDateTime(2024, 1, 2, 3, 4, 5, 0), -1);
    f.NewKey(kDual, true, TKeyType::ktMaster, e1, rNight, true, QStringLiteral("b"), Day(2020, 6, 1), -1);
    // A number of 48 one bits, 281474976710655, is too large for 32-bit storage. This key also has
    // no holder but does have an access right.
    f.NewKey(TKeyNum(0xFFFFFFFFFFFFull), false, TKeyType::ktBlocking, nullptr, rAll, false, QStringLiteral("c"),
             Day(2021, 1, 1), -1);
    TFacKey* k4 =
        f.NewKey(TKeyNum(7), false, TKeyType::ktSimple, e2, nullptr, false, QStringLiteral("d"), Day(2022, 1, 1), -1);

    // Changes after the adds, each written through.
    EXPECT_TRUE(pRoomB->SetProperties(QStringLiteral("Room B2"), pYard, QStringLiteral("moved")));
    // Floor 1 is Building's own child, so taking this parent literally would close a loop cut off
    // from the top level. The call still has to return true, and all five areas must come back
    // after the reload.
    EXPECT_TRUE(pBuilding->SetProperties(QStringLiteral("Building"), pFloor, QStringLiteral("main")));
    EXPECT_TRUE(dSales->SetProperties(QStringLiteral("Sales"), dHq, rGuests, QStringLiteral("desk")));
    // Compared with Staff's first list, this one lacks controller 10, changes 11 and adds 12, so a
    // single call covers a dropped, a changed and a new permission.
    EXPECT_TRUE(rStaff->SetCtrPerms(Perms({{m_pC11, 0x7E, 0x2}, {m_pC12, 0x100, 0}})));
    EXPECT_TRUE(rNight->SetDescription(QStringLiteral("22-06")));
    EXPECT_TRUE(e2->SetDepartment(dSales, true));
    EXPECT_TRUE(e3->SetNameAndPhoto(QStringLiteral("Zoe"), QStringLiteral("Young"), QStringLiteral("Q"),
                                    QStringLiteral("z.png")));
    EXPECT_TRUE(k4->SetEmployee(e3, true));
    // The key index is kept by number, so this change touches the index as well as the row.
    EXPECT_TRUE(k1->SetKeyNum(TKeyNum(0x112233)));
    EXPECT_TRUE(pClerk->SetTitle(QStringLiteral("Accountant")));
    // The page is written straight to the row and then set by hand in memory, because the
    // facility's own SetCurrPageN leaves the row alone.
    TDbFacRows::SetFacCurrPageN(Db(), f.m_nDbRecId, 3);
    f.m_nCurrPageN = 3;
    (void)dOps;
    // Moves append without re-sorting; sort once as the loaded side will be.
    f.RequestSortAll();
    f.BeginUpdate();
    f.EndUpdate();

    // The text is taken before Reload closes the database, so nothing done while loading can
    // influence the expected side.
    const QString sBefore = DumpFacility(f);
    Reload();
    ASSERT_EQ(m_oLoaded.Count(), 1);
    EXPECT_EQ(DumpFacility(*m_oLoaded[0]), sBefore);
    // The lookup maps and the key index are filled beside the lists, so their sizes are checked
    // separately: five areas, then four rights, four departments and four keys.
    EXPECT_EQ(m_oAreaMap.size(), 5);
    EXPECT_EQ(m_oLoaded[0]->m_oARMap.size(), 4);
    EXPECT_EQ(m_oLoaded[0]->m_oDepMap.size(), 4);
    EXPECT_EQ(m_oLoaded[0]->m_oKeyMap->Count(), 4);
    EXPECT_EQ(m_oLoaded[0]->m_nDbCurrPageN, 3);
}

// Every setter and delete of the model, each followed by a reload that must give what memory holds.
TEST_F(DbFacRowsTest, EverySetterAndDeleteSurvivesAReload)
{
    TFacility& f = NewFacility();
    // The first names differ, so this sort gives one definite employee order on both sides, even
    // after E2 is renamed to E2b.
    f.SetEmpSort(static_cast<int>(TFacEmpColumnId::feciFirstName));
    TArea* a = f.NewArea(QStringLiteral("A"), QString(), false, nullptr, -1);
    TArea* a2 = a->NewArea(QStringLiteral("A2"), QString(), false, -1);
    TAccessRight* r1 = f.NewAccessRight(QStringLiteral("R1"), QString(), false, nullptr, -1);
    TAccessRight* r2 = r1->NewAccessRight(QStringLiteral("R2"), QString(), false, -1);
    TAccessRight* r3 = r1->NewAccessRight(QStringLiteral("R3"), QString(), false, -1);
    TDepartment* d1 = f.NewDepartment(QStringLiteral("D1"), QString(), false, nullptr, nullptr, -1);
    TDepartment* d2 = d1->NewDepartment(QStringLiteral("D2"), QString(), false, nullptr, -1);
    TPost* p1 = f.NewPost(QStringLiteral("P1"));
    TEmployee* e1 = f.NewEmployee(QStringLiteral("E1"), QString(), QString(), 0, nullptr, d2, nullptr, false, QString(),
                                  QString(), QString(), QString());
    TEmployee* e2 = f.NewEmployee(QStringLiteral("E2"), QString(), QString(), 0, nullptr, nullptr, nullptr, false,
                                  QString(), QString(), QString(), QString());
    TFacKey* k1 = f.NewKey(TKeyNum(1), false, TKeyType::ktSimple, e1, nullptr, false, QString(), Day(2020, 1, 1), -1);
    TFacKey* k2 = f.NewKey(TKeyNum(2), false, TKeyType::ktSimple, e2, r2, false, QString(), Day(2020, 1, 1), -1);

    // A named action. The name is printed when the comparison after that step fails; std::function
    // lets lambdas of different types share one array.
    struct TStep
    {
        const char* sName;
        std::function<void()> fDo;
    };
    // The steps build on each other and run in this order against the same objects. Deletes stand
    // last because the earlier steps still use a2, r2, r3 and d2.
    const TStep aSteps[] = {
        {"area description", [&] { a2->SetDescription(QStringLiteral("a2 text")); }},
        {"department description and right",
         [&] {
             d1->SetDescription(QStringLiteral("d1 text"));
             d2->SetAccessRight(r2, true);
         }},
        {"access right move and description",
         [&] {
             // A null parent moves R2 to the top level. R3 is then R1's only child and sits at
             // index 0, which the delete step relies on.
             r2->SetProperties(QStringLiteral("R2b"), nullptr, QStringLiteral("r2"));
             r1->SetDescription(QStringLiteral("r1"));
         }},
        {"employee setters",
         [&] {
             e1->SetDescription(QStringLiteral("e1"));
             e1->SetArIndividual(true);
             e1->SetPost(p1, true);
             e1->SetAccessRight(r1, true);
             e2->SetDepartment(d1, true);
         }},
        {"employee properties",
         [&] {
             e2->SetProperties(QStringLiteral("E2b"), QStringLiteral("L"), QStringLiteral("S"), Day(1999, 9, 9), p1, d2,
                               r2, true, QStringLiteral("ph"), QStringLiteral("m@x"), QStringLiteral("p.png"),
                               QStringLiteral("d"));
         }},
        {"key setters",
         [&] {
             k1->SetDescription(QStringLiteral("k1"));
             k1->SetFunctional(true);
             k1->SetArIndividual(true);
             k1->SetAccessRight(r3, true);
             // Leaves the key without a holder; the next step gives it to E1, so both detaching
             // and attaching are compared after a reload.
             k2->SetEmployee(nullptr, true);
         }},
        {"key properties",
         [&] {
             k2->SetProperties(TKeyNum(0x77), false, TKeyType::ktBlocking, e1, nullptr, true, QStringLiteral("k2"));
         }},
        {"deletes",
         [&] {
             // R3 has no children, so index 0 is already out of range and the call must throw
             // without changing anything.
             EXPECT_THROW(r3->DeleteAccessRight(0), ERangeError);
             // Index 0 is R3, which K1 still names as its access right; the department deleted
             // next is D2, where both employees are. Memory and file must agree on what becomes of
             // those references.
             r1->DeleteAccessRight(0);
             d1->DeleteDepartment(0);
             a->DeleteArea(0);
         }},
        {"top-level deletes",
         [&] {
             // R2b shares the top level with R1 after its move, so its index is looked up by name
             // and not assumed.
             f.DeleteAccessRight(f.FindAccessRightByName(QStringLiteral("R2b")));
             f.DeleteDepartment(0);
         }},
    };
    for (const TStep& s : aSteps) {
        s.fDo();
        // Comparing after each step ties a difference to the step that caused it. The count is
        // asserted because the next line indexes the list; the dump check itself lets later steps
        // run.
        const QString sMemory = DumpFacility(f);
        Reload();
        ASSERT_EQ(m_oLoaded.Count(), 1);
        EXPECT_EQ(DumpFacility(*m_oLoaded[0]), sMemory) << s.sName;
    }
}

TEST_F(DbFacRowsTest, SortColumnsAndThePageAreStoredOnlyWhenTheyChange)
{
    TFacility& f = NewFacility();
    f.SetDepSort(-4);
    EXPECT_EQ(Scalar("SELECT dep_sort FROM fac"), QStringLiteral("-4"));
    // Changes the row behind the model's back. Memory still holds -4, so setting -4 again must
    // skip the write and leave the 9 in place; a needless write would put -4 back.
    Exec("UPDATE fac SET dep_sort = 9");
    f.SetDepSort(-4);
    EXPECT_EQ(Scalar("SELECT dep_sort FROM fac"), QStringLiteral("9"));
    f.SetDepSort(0);
    EXPECT_EQ(Scalar("SELECT dep_sort FROM fac"), QStringLiteral("0"));
    // Column 0 means no sorting, so no resort of the departments may be pending.
    EXPECT_FALSE(f.m_fSortDeps);

    m_oDoc->SetModified(false);
    // The result tells whether the page changed: it is 0 already, so this gives false, while 2
    // gives true. Only memory follows; current_page in the row is still 0 at the end.
    EXPECT_FALSE(f.SetCurrPageN(0));
    EXPECT_TRUE(f.SetCurrPageN(2));
    EXPECT_EQ(f.m_nCurrPageN, 2);
    EXPECT_EQ(Scalar("SELECT current_page FROM fac"), QStringLiteral("0"));
}

// The rows are written with plain SQL, so the loaders meet values and links that did not pass
// through the model's setters.
TEST_F(DbFacRowsTest, LoadersKeepTheirLimitsAndDefaults)
{
    // The ids and list_order run in opposite directions: facility 2 has order 1 and must load
    // first, facility 1 has order 5 and comes second. Loading by id would swap them.
    Exec("INSERT INTO fac (fac_id, title, list_order, current_page) VALUES (1, 'second', 5, 6)");
    Exec("INSERT INTO fac (fac_id, title, list_order, current_page) VALUES (2, 'first', 1, 2)");
    // A chain of nine departments: the ninth level and below are not loaded.
    for (int i = 1; i <= 10; ++i)
        TDbFacPlumbing::Exec(Db(),
                             QStringLiteral("INSERT INTO dep (dep_id, title, parent_dep_id, fac_id) VALUES "
                                            "(:p0, :p1, :p2, 1)"),
                             {i, QStringLiteral("d%1").arg(i), i == 1 ? TDbValue() : TDbValue(i - 1)});
    Exec("INSERT INTO ar (ar_id, title, fac_id) VALUES (1, 'r', 1)");
    Exec("INSERT INTO ar_ctr (ar_id, ctr_id, in_tzs, out_tzs) VALUES (1, 10, 3, 4)");
    Exec("INSERT INTO ar_ctr (ar_id, ctr_id, in_tzs, out_tzs) VALUES (1, 12, 5, 6)");
    Exec("INSERT INTO emp (emp_id, first_name, last_name, second_name, dep_id, fac_id) VALUES (1, 'a', '', '', 2, 1)");
    Exec("INSERT INTO emp (emp_id, first_name, last_name, second_name, dep_id, fac_id) VALUES (2, 'b', '', '', 2, 1)");
    // All three cards carry number 259, so the list of keys must accept duplicates. They differ in
    // type (0, 4 and 2) and in holder.
    Exec("INSERT INTO card (card_id, card_number, card_type, emp_Id, fac_id) VALUES (1, 259, 0, NULL, 1)");
    Exec("INSERT INTO card (card_id, card_number, card_type, emp_Id, fac_id) VALUES (2, 259, 4, 1, 1)");
    Exec("INSERT INTO card (card_id, card_number, card_type, emp_Id, fac_id) VALUES (3, 259, 2, NULL, 1)");
    Exec("PRAGMA foreign_keys = OFF");
    Exec("UPDATE card SET emp_Id = 98 WHERE card_id = 3");
    Exec("PRAGMA foreign_keys = ON");
    // The controller of a permission row is gone from the document.
    m_oDoc->m_oCtrs.erase(std::find(m_oDoc->m_oCtrs.begin(), m_oDoc->m_oCtrs.end(), m_pC12));

    Reload();
    ASSERT_EQ(m_oLoaded.Count(), 2);
    EXPECT_EQ(m_oLoaded[0]->m_sName, QStringLiteral("first"));
    EXPECT_EQ(m_oLoaded[0]->m_nCurrPageN, 2);
    // Facility 1, which owns every department, right, employee and card inserted above.
    TFacility& f = *m_oLoaded[1];
    // The stored page 6 is not taken over and becomes 0, whereas the other facility keeps its 2.
    EXPECT_EQ(f.m_nCurrPageN, 0);
    // Of the ten chained rows, d1 to d8 are loaded; d9 and d10 appear neither in the tree nor in
    // the map.
    EXPECT_EQ(TDepartment::CountAll(f.m_oDeps), 8);
    EXPECT_EQ(f.m_oDepMap.size(), 8);
    TDepartment* d2 = f.m_oDepMap.value(2);
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->m_nEmployees, 2);
    TAccessRight* r = f.m_oARMap.value(1);
    ASSERT_NE(r, nullptr);
    // The row for controller 12 is dropped altogether, since Reload's map no longer has that id;
    // it does not stay as an entry with a null controller.
    ASSERT_EQ(r->m_oCtrPerms.Count(), 1);
    EXPECT_EQ(r->m_oCtrPerms[0].m_pCtrInfo, m_pC10);
    ASSERT_EQ(f.m_oKeys.Count(), 3);
    // Types 0 and 4 both load as ktUndef, while 2 is recognised as ktBlocking.
    EXPECT_EQ(f.m_oKeys[0]->m_nKeyType, TKeyType::ktUndef);
    EXPECT_EQ(f.m_oKeys[0]->m_pEmployee, nullptr);
    EXPECT_EQ(f.m_oKeys[1]->m_nKeyType, TKeyType::ktUndef);
    EXPECT_EQ(f.m_oKeys[1]->m_pEmployee, f.m_oEmps[0]);
    EXPECT_EQ(f.m_oKeys[2]->m_nKeyType, TKeyType::ktBlocking);
    // Holder 98 matches no employee, so the key is kept and simply has no holder.
    EXPECT_EQ(f.m_oKeys[2]->m_pEmployee, nullptr);
    EXPECT_EQ(f.m_oKeys[0]->m_rKeyNum.GetData(), 259u);

    // Loading the same facility again counts each employee once.
    TDbFacRows::GetDepartments(Db(), f);
    // The departments were loaded anew just before, so the check below looks department 2 up in
    // the map again and does not use the earlier d2 pointer.
    TDbFacRows::GetEmployeesAndKeys(Db(), f);
    EXPECT_EQ(f.m_oDepMap.value(2)->m_nEmployees, 2);
    // This time the departments are not reloaded, so the employee loader itself has to start the
    // count over; adding to the old value would give 2 + 2 = 4.
    TDbFacRows::GetEmployeesAndKeys(Db(), f);
    EXPECT_EQ(f.m_oDepMap.value(2)->m_nEmployees, 2);
    EXPECT_EQ(f.m_oKeys.Count(), 3);
    // Only card 2 belongs to this employee, and repeated loading must not list it twice.
    EXPECT_EQ(f.m_oEmps[0]->m_aKeys.size(), 1u);

    // Detaching a key from its holder stores NULL, which the foreign key accepts.
    TFacKey* k = f.m_oKeys[1];
    EXPECT_TRUE(k->SetEmployee(nullptr, true));
    // quote() turns a database NULL into the text NULL, which sets it apart from an empty string
    // or a stored 0.
    EXPECT_EQ(Scalar("SELECT quote(emp_Id) FROM card WHERE card_id = 2"), QStringLiteral("NULL"));
    m_oLoaded.Clear();
}

// Triggers that raise ABORT make SQLite refuse chosen writes, which reach the caller as EDbError.
// After each refusal the objects, counters and rows are compared with their earlier state.
TEST_F(DbFacRowsTest, AFailingWriteLeavesMemoryAsItWas)
{
    TFacility& f = NewFacility();
    TArea* a = f.NewArea(QStringLiteral("A"), QStringLiteral("old"), false, nullptr, -1);
    TAccessRight* r = f.NewAccessRight(QStringLiteral("R"), QString(), false, nullptr, -1);
    ASSERT_TRUE(r->SetCtrPerms(Perms({{m_pC10, 1, 1}})));
    // The triggers are created after the area and the permission exist, as they would refuse those
    // inserts too.
    Exec("CREATE TRIGGER no_area_update BEFORE UPDATE ON area BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Exec("CREATE TRIGGER no_area_insert BEFORE INSERT ON area BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Only controller 12 is refused, so a call that also changes controller 10 can fail halfway
    // through its writes.
    Exec("CREATE TRIGGER no_perm_insert BEFORE INSERT ON ar_ctr WHEN NEW.ctr_id = 12 BEGIN "
         "SELECT RAISE(ABORT, 'refused'); END");

    int nCalls = 0;
    // Counts the facility's change notifications. It is a local object while the facility lives on
    // in the document, so the handler has to be removed before the test returns.
    struct TObs
    {
        int* p;
        void OnChange(TSimpleNotifier*) { ++*p; }
    } obs{&nCalls};
    f.AddNotifyHandler<&TObs::OnChange>(&obs);

    EXPECT_THROW(a->SetDescription(QStringLiteral("new")), EDbError);
    EXPECT_EQ(a->m_sDescription, QStringLiteral("old"));
    EXPECT_THROW(a->SetProperties(QStringLiteral("B"), nullptr, QStringLiteral("x")), EDbError);
    EXPECT_EQ(a->m_sName, QStringLiteral("A"));
    // One notification for each of the two refused calls, SetDescription and SetProperties.
    EXPECT_EQ(nCalls, 2); // the brackets were closed
    EXPECT_EQ(f.m_nUpdate, 0);
    EXPECT_EQ(m_oDoc->UpdateCount(), 0);

    EXPECT_THROW(a->NewArea(QStringLiteral("child"), QString(), false, -1), EDbError);
    EXPECT_TRUE(a->m_oAreas.IsEmpty());

    // Refused inserts of an employee and a key leave neither behind, nor the key in its holder or the index.
    TDepartment* d = f.NewDepartment(QStringLiteral("D"), QString(), false, nullptr, nullptr, -1);
    TEmployee* e = f.NewEmployee(QStringLiteral("E"), QString(), QString(), 0, nullptr, d, nullptr, false, QString(),
                                 QString(), QString(), QString());
    // These triggers also wait until employee E exists, because E is the one legitimate row that
    // the counts of 1 below stand for.
    Exec("CREATE TRIGGER no_emp_insert BEFORE INSERT ON emp BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Exec("CREATE TRIGGER no_card_insert BEFORE INSERT ON card BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(f.NewEmployee(QStringLiteral("X"), QString(), QString(), 0, nullptr, d, nullptr, false, QString(),
                               QString(), QString(), QString()),
                 EDbError);
    EXPECT_EQ(f.m_oEmps.Count(), 1);
    EXPECT_EQ(d->m_nEmployees, 1);
    EXPECT_THROW(f.NewKey(TKeyNum(5), false, TKeyType::ktSimple, e, nullptr, false, QString(), 0, -1), EDbError);
    EXPECT_TRUE(f.m_oKeys.IsEmpty());
    EXPECT_EQ(f.m_oKeyMap->Count(), 0);
    EXPECT_TRUE(e->m_aKeys.empty());

    // The update of controller 10 is rolled back with the refused insert for controller 12.
    EXPECT_THROW(r->SetCtrPerms(Perms({{m_pC10, 2, 2}, {m_pC12, 3, 3}})), EDbError);
    // Neither half of the refused call may remain: the list still has one entry with value 1, and
    // the table reads 10:1. Had the first update been kept, it would read 10:2.
    ASSERT_EQ(r->m_oCtrPerms.Count(), 1);
    EXPECT_EQ(r->m_oCtrPerms[0].m_aTZs[0], 1);
    EXPECT_EQ(Scalar("SELECT group_concat(ctr_id || ':' || in_tzs) FROM ar_ctr"), QStringLiteral("10:1"));
    f.RemoveNotifyHandler(&obs);
}

// Every setter of the facility, its employees and keys writes the row first: refused, it changes no
// field, raises no flag or resort, and leaves the bracket closed.
TEST_F(DbFacRowsTest, ARefusedSetterLeavesFacilityEmployeeAndKeyAsTheyWere)
{
    // Both employees start in D1, giving counts of 2 and 0, so a department change that was only
    // partly undone would show in either number.
    TFacility& f = NewFacility();
    TDepartment* d1 = f.NewDepartment(QStringLiteral("D1"), QString(), false, nullptr, nullptr, -1);
    TDepartment* d2 = f.NewDepartment(QStringLiteral("D2"), QString(), false, nullptr, nullptr, -1);
    TAccessRight* r = f.NewAccessRight(QStringLiteral("R"), QString(), false, nullptr, -1);
    TPost* p = f.NewPost(QStringLiteral("Guard"));
    TEmployee* e = f.NewEmployee(QStringLiteral("Ann"), QStringLiteral("Lee"), QString(), 0, nullptr, d1, nullptr,
                                 false, QString(), QString(), QString(), QStringLiteral("old"));
    TEmployee* e2 = f.NewEmployee(QStringLiteral("Bob"), QString(), QString(), 0, nullptr, d1, nullptr, false,
                                  QString(), QString(), QString(), QString());
    TFacKey* k = f.NewKey(TKeyNum(5), false, TKeyType::ktSimple, e, nullptr, false, QStringLiteral("old"), 0, -1);
    // Sorted by every column a setter may resort: no resort may be asked for by a refused write.
    f.SetEmpSort(static_cast<int32_t>(TFacEmpColumnId::feciDescription));
    f.SetKeySort(static_cast<int32_t>(TFacKeyColumnId::fkciDescription));
    // Clears the sort requests left by the setup, so the flags recorded in State start settled and
    // a later request stands out.
    f.RequestSortAll();
    f.BeginUpdate();
    f.EndUpdate();
    // This comes after the sort setters, which write to the fac row themselves. arg() fills both
    // places marked %1, and the temporary byte array lives until Exec returns.
    for (const char* sTable : {"fac", "emp", "card"})
        Exec(QStringLiteral("CREATE TRIGGER no_%1_update BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                 .arg(QLatin1String(sTable))
                 .toUtf8()
                 .constData());

    // Joins the watched fields into one string, read afresh on each call. Pointers are printed as
    // addresses, so a reference swapped for another object is noticed even if the two look alike.
    const auto State = [&] {
        return QStringList{f.m_sName, f.m_sDescription, QString::number(f.m_nEmpSort), e->GetFullName(),
                           e->Description(), e->Photo(), QString::number(e->m_fArIndividual),
                           QString::number(reinterpret_cast<quintptr>(e->m_pPost)),
                           QString::number(reinterpret_cast<quintptr>(e->m_pAccessRight)),
                           QString::number(reinterpret_cast<quintptr>(e->m_pDepartment)),
                           QString::number(d1->m_nEmployees), QString::number(d2->m_nEmployees),
                           k->Description(), QString::number(k->m_fFunctional), QString::number(k->m_fArIndividual),
                           QString::number(reinterpret_cast<quintptr>(k->m_pAccessRight)),
                           QString::number(reinterpret_cast<quintptr>(k->m_pEmployee)),
                           QString::number(k->m_rKeyNum.GetData()), QString::number(e->m_aKeys.size()),
                           QString::number(f.m_fSortEmps), QString::number(f.m_fSortKeys)}
            .join(QLatin1Char('|'));
    };
    // Each action passes values that differ from the current ones. A setter given the value it
    // already holds may skip the write, as the sort setters do, and then there would be nothing to
    // refuse.
    const std::vector<std::pair<const char*, std::function<void()>>> aWrites = {
        {"facility properties", [&] { f.SetProperties(QStringLiteral("X"), QStringLiteral("x"), 0, false); }},
        {"facility sort", [&] { f.SetEmpSort(-static_cast<int32_t>(TFacEmpColumnId::feciDescription)); }},
        {"employee description", [&] { e->SetDescription(QStringLiteral("new")); }},
        {"employee name and photo",
         [&] { e->SetNameAndPhoto(QStringLiteral("X"), QString(), QString(), QStringLiteral("p.jpg")); }},
        {"employee individual", [&] { e->SetArIndividual(true); }},
        {"employee post", [&] { e->SetPost(p, true); }},
        {"employee access right", [&] { e->SetAccessRight(r, true); }},
        {"employee department", [&] { e->SetDepartment(d2, true); }},
        {"employee properties",
         [&] {
             // Changes name, post, department and right together, so a field assigned before the
             // write would be caught here even if the single setters behave.
             e->SetProperties(QStringLiteral("X"), QString(), QString(), 0, p, d2, r, true, QString(), QString(),
                              QString(), QStringLiteral("new"));
         }},
        {"key description", [&] { k->SetDescription(QStringLiteral("new")); }},
        {"key functional", [&] { k->SetFunctional(true); }},
        {"key access right", [&] { k->SetAccessRight(r, true); }},
        {"key individual", [&] { k->SetArIndividual(true); }},
        {"key number", [&] { k->SetKeyNum(TKeyNum(6)); }},
        {"key holder", [&] { k->SetEmployee(e2, true); }},
        {"key properties",
         [&] {
             k->SetProperties(TKeyNum(7), true, TKeyType::ktMaster, e2, r, true, QStringLiteral("new"));
         }},
    };
    // One baseline serves all actions: as none of them may change anything, each starts from the
    // same state.
    const QString sBefore = State();
    for (const auto& [sName, fnWrite] : aWrites) {
        EXPECT_THROW(fnWrite(), EDbError) << sName;
        EXPECT_EQ(State(), sBefore) << sName;
        // Both update counters must be back at zero although the setter left by an exception; an
        // open bracket would hold up later sorts and notifications.
        EXPECT_EQ(f.m_nUpdate, 0) << sName;
        EXPECT_EQ(m_oDoc->UpdateCount(), 0) << sName;
    }
    // The key is still found under its old number.
    EXPECT_EQ(f.m_oKeyMap->Count(), 1);
}

} // namespace
