/*
 * Loads facilities and what they own from the database, and writes new rows and facility settings
 * back. The loaders of one facility build on each other: departments, employees and keys look up
 * their access right in m_oARMap, and employees their department in m_oDepMap, so access rights
 * load first and departments second. Areas, departments and access rights share LoadTree, which
 * turns a recursive query into linked nodes in one pass. The adders put the new row's id into the
 * object, so an object must be stored before another row can refer to it.
 */
#include "model/uDbFacRows.h"

#include "database/uDb.h"
#include "database/uDbAccess.h"
#include "model/uDbFacPlumbing.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacility.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {
// Closes the shared statement when a walk ends, also by an exception.
struct TQueryCloser
{
    // A reference only, so the closer is declared after the query it closes and is destroyed
    // before that query can go away.
    TDbQuery& q;
    ~TQueryCloser() { q.Close(); }
};

// Gives 0 for a null reference, so the adders can pass optional links to TDb::IdValue without
// checking each one.
template <class T> int64_t RecIdOf(const T* AObj)
{
    return AObj ? AObj->m_nDbRecId : 0;
}

// Returns 0 when no id can be read from the field. The callers take 0 as "no reference": LoadTree
// puts such a node at the top and FindById returns null.
int64_t FieldId(const TDbQuery& q, int nField)
{
    int64_t nId = 0;
    return TDb::TryGetFieldId(q, nField, nId) ? nId : 0;
}

// Brings a list into record-id order; the rows of a table usually come in that order already.
template <class T> void SortById(TFacOwnList<T>& AList)
{
    // FindById depends on this order. Ids 1, 2, 5 pass the single linear check and are left alone;
    // 1, 5, 2 are sorted.
    const auto byId = [](const T* a, const T* b) { return a->m_nDbRecId < b->m_nDbRecId; };
    if (!std::is_sorted(AList.begin(), AList.end(), byId))
        AList.Sort(byId);
}

// Binary search by record id in a list sorted by record id.
template <class T> T* FindById(const TFacOwnList<T>& AList, int64_t AId)
{
    if (AId == 0)
        return nullptr;
    // Ids before lo are below AId and ids from hi on are not, so the loop ends at the first id
    // that is not below AId. With ids 2, 5, 9, a search for 5 ends at index 1 and matches; 6 ends
    // at index 2, where 9 differs, so the result is null; 10 ends at 3, past the last entry, which
    // the bounds check catches before the list is read.
    int lo = 0;
    int hi = AList.Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (AList[mid]->m_nDbRecId < AId)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < AList.Count() && AList[lo]->m_nDbRecId == AId ? AList[lo] : nullptr;
}

// Walks one recursive tree query: for each row ABuild makes the node (filled, its own children not yet),
// and the node goes below its parent from AMap, or to the top when the parent is not there.
template <class TNode, class FBuild>
void LoadTree(TDb& ADb, const QString& ASql, TFacility& AFac, TFacOwnList<TNode>& ATop, QHash<int64_t, TNode*>& AMap,
              FBuild&& ABuild)
{
    // The facility id binds to :p0 and the depth limit to :p1. The queries start at level 1 and
    // add children only while r.level < 8, so level 8 is the last one loaded. The statement is
    // shared and stays open during the walk, so ABuild must not call TDbFacPlumbing::Open; GetARs
    // creates a query of its own for that reason.
    TDbQuery& q = TDbFacPlumbing::Open(ADb, ASql, {AFac.m_nDbRecId, TDbFacRows::TreeDepthLimit});
    TQueryCloser closer{q};
    for (; !q.Eof(); q.Next()) {
        auto p = std::make_unique<TNode>();
        p->m_pFacility = &AFac;
        p->m_nDbRecId = q.AsInt64(0);
        const int64_t nParentId = FieldId(q, 1);
        p->m_sName = q.AsString(2);
        p->m_sDescription = q.AsString(3);
        p->m_fCollapsed = q.AsBoolean(4);
        // Both flags start equal; m_fDbCollapsed holds the value as read from the row.
        p->m_fDbCollapsed = p->m_fCollapsed;
        // The node is not linked yet: m_pParent is unset and AMap does not know it. If ABuild
        // throws, p frees the node and the tree keeps only complete ones.
        ABuild(q, *p);
        // The query derives a child from its parent's row, so the parent is already in AMap when
        // the child arrives. AMap can also hold nodes of other facilities, as the area map does; a
        // parent found there is rejected and the node goes to the top, so that no tree reaches
        // into another facility.
        TNode* pParent = nParentId ? AMap.value(nParentId, nullptr) : nullptr;
        if (pParent && pParent->m_pFacility != &AFac)
            pParent = nullptr;
        p->m_pParent = pParent;
        // Taken before the move empties p, because the map entry below still needs the node.
        TNode* pNode = p.get();
        (pParent ? pParent->Children() : ATop).Add(std::move(p));
        AMap.insert(pNode->m_nDbRecId, pNode);
    }
}
} // namespace

namespace TDbFacRows {
// ---- loaders ----

void GetFacilities(TDb& ADb, TFacOwnList<TFacility>& VList)
{
    VList.Clear();
    TDbQuery& q = TDbFacPlumbing::Open(ADb, QStringLiteral("SELECT fac_id, title, description, area_sort, dep_sort, "
                                                           "emp_sort, card_sort, ar_sort, current_page FROM fac "
                                                           "ORDER BY list_order"));
    TQueryCloser closer{q};
    for (; !q.Eof(); q.Next()) {
        auto p = std::make_unique<TFacility>();
        p->m_nDbRecId = q.AsInt64(0);
        p->m_sName = q.AsString(1);
        p->m_sDescription = q.AsString(2);
        p->m_nAreaSort = q.AsInteger(3);
        p->m_nDepSort = q.AsInteger(4);
        p->m_nEmpSort = q.AsInteger(5);
        p->m_nKeySort = q.AsInteger(6);
        p->m_nArSort = q.AsInteger(7);
        const int64_t nPage = q.AsInt64(8);
        // Checked as 64 bits before narrowing, so 256 cannot pass as page 0. Pages 0 to 5 are
        // accepted; for any other value the member keeps its initial page, and m_nDbCurrPageN
        // copies that page rather than the stored number.
        if (nPage >= 0 && nPage <= 5)
            p->m_nCurrPageN = static_cast<uint8_t>(nPage);
        p->m_nDbCurrPageN = p->m_nCurrPageN;
        VList.Add(std::move(p));
    }
}

void GetFacilities(TDb& ADb, std::vector<std::unique_ptr<TFacility>>& VList)
{
    // Loads into a local list first, so a failing query leaves VList as it was. Extracting from
    // the front keeps the list_order sequence and hands each facility's ownership to the vector.
    TFacOwnList<TFacility> oList;
    GetFacilities(ADb, oList);
    VList.clear();
    while (!oList.IsEmpty())
        VList.push_back(oList.Extract(0));
}

void GetAreas(TDb& ADb, TFacility& AFac, QHash<int64_t, TArea*>& AAreaMap)
{
    // The map is shared by all facilities and cannot simply be cleared. This facility's entries
    // are taken out one by one, while the areas they point to still exist.
    TArea::EnumAll(AFac.m_oAreas, [&](TArea* p) {
        AAreaMap.remove(p->m_nDbRecId);
        return true;
    });
    AFac.m_oAreas.Clear();
    // SELECT * follows the column order of r, so LoadTree finds id, parent, title, description and
    // collapsed at 0 to 4. The level comes last and is not read. Areas have no further columns,
    // hence the empty builder.
    LoadTree(ADb,
             QStringLiteral("WITH RECURSIVE r(area_id, parent_area_id, title, description, collapsed, level) AS ( "
                            "SELECT area_id, parent_area_id, title, description, collapsed, 1 FROM area WHERE "
                            "(parent_area_id IS NULL) AND (fac_id=:p0) UNION ALL SELECT a.area_id, "
                            "a.parent_area_id, a.title, a.description, a.collapsed, r.level+1 FROM area a, r WHERE "
                            "(a.parent_area_id=r.area_id) and (r.level < :p1)) SELECT * FROM r"),
             AFac, AFac.m_oAreas, AAreaMap, [](TDbQuery&, TArea&) {});
}

void GetARs(TDb& ADb, TFacility& AFac, const QHash<int64_t, TCtrInfo*>& ACtrMap)
{
    AFac.m_oARMap.clear();
    AFac.m_oARs.Clear();
    // A separate statement, since the shared one is busy with the tree while the permissions of
    // each right are read. Its text is set once and only the parameter changes from right to
    // right.
    std::unique_ptr<TDbQuery> pPerms = TDbFacPlumbing::Query(ADb);
    pPerms->SetText(QStringLiteral("SELECT ctr_id, in_tzs, out_tzs FROM ar_ctr WHERE ar_id=:p0"));
    LoadTree(ADb,
             QStringLiteral("WITH RECURSIVE r(ar_id, parent_ar_id, title, description, collapsed, level) AS ( "
                            "SELECT ar_id, parent_ar_id, title, description, collapsed, 1 FROM ar WHERE "
                            "(parent_ar_id IS NULL) AND (fac_id=:p0) UNION ALL SELECT a.ar_id, a.parent_ar_id, "
                            "a.title, a.description, a.collapsed, r.level+1 FROM ar a, r WHERE "
                            "(a.parent_ar_id=r.ar_id) and (r.level < :p1)) SELECT * FROM r"),
             AFac, AFac.m_oARs, AFac.m_oARMap, [&](TDbQuery&, TAccessRight& ARight) {
                 TDbQuery& qp = *pPerms;
                 qp.ClearParams();
                 qp.AddParam(ARight.m_nDbRecId);
                 qp.Open();
                 // Closes the query at the end of each builder call, also by an exception, so the
                 // next right can bind its id and open it again.
                 TQueryCloser permsCloser{qp};
                 for (; !qp.Eof(); qp.Next()) {
                     TCtrInfo* pCtr = ACtrMap.value(qp.AsInt64(0), nullptr);
                     if (!pCtr)
                         continue;
                     TArCtrPerms r;
                     r.m_pCtrInfo = pCtr;
                     // Index 0 holds in_tzs and index 1 out_tzs; AddArCtrPerms writes them in the
                     // same order.
                     r.m_aTZs[0] = static_cast<uint16_t>(qp.AsInt64(1));
                     r.m_aTZs[1] = static_cast<uint16_t>(qp.AsInt64(2));
                     ARight._InsertCtrPerms(r);
                 }
             });
}

void GetDepartments(TDb& ADb, TFacility& AFac)
{
    // The map goes first, as its pointers lead to the departments freed on the next line.
    AFac.m_oDepMap.clear();
    AFac.m_oDeps.Clear();
    LoadTree(ADb,
             QStringLiteral("WITH RECURSIVE r(dep_id, parent_dep_id, title, description, collapsed, ar_id, level) AS "
                            "( SELECT dep_id, parent_dep_id, title, description, collapsed, ar_id, 1 FROM dep WHERE "
                            "(parent_dep_id IS NULL) AND (fac_id=:p0) UNION ALL SELECT d.dep_id, d.parent_dep_id, "
                            "d.title, d.description, d.collapsed, d.ar_id, r.level+1 FROM dep d, r WHERE "
                            "(d.parent_dep_id=r.dep_id) and (r.level < :p1)) SELECT * FROM r"),
             AFac, AFac.m_oDeps, AFac.m_oDepMap, [&](TDbQuery& q, TDepartment& ADep) {
                 // Column 5 is ar_id here, which moves level to 6. An id that GetARs did not load
                 // gives a department without an access right.
                 ADep.m_pAccessRight = AFac.m_oARMap.value(FieldId(q, 5), nullptr);
             });
}

void GetEmployeesAndKeys(TDb& ADb, TFacility& AFac)
{
    // The departments count the employees loaded here (the old employees may refer to departments that a
    // reload of the tree has already freed).
    TDepartment::EnumAll(AFac.m_oDeps, [](TDepartment* p) {
        p->m_nEmployees = 0;
        return true;
    });
    // Cleared from the referring side down: the key map before the keys, the keys before the
    // employees they point to, and the employees before their posts.
    AFac.m_oKeyMap->Clear();
    AFac.m_oKeys.Clear();
    AFac.m_oEmps.Clear();
    AFac.m_oPosts->Clear();

    {
        TDbQuery& q = TDbFacPlumbing::Open(ADb, QStringLiteral("SELECT post_id, title FROM post WHERE fac_id=:p0"),
                                           {AFac.m_nDbRecId});
        // The surrounding block matters: it ends the closer, and with it this walk, before the
        // next block opens the shared statement again.
        TQueryCloser closer{q};
        for (; !q.Eof(); q.Next()) {
            auto p = std::make_unique<TPost>();
            p->m_pFacility = &AFac;
            p->m_nDbRecId = q.AsInt64(0);
            p->m_sTitle = q.AsString(1);
            AFac.m_oPosts->Add(std::move(p));
        }
    }
    // Id order is needed while the employees look up their posts by binary search; the order by
    // title follows at the end.
    SortById<TPost>(*AFac.m_oPosts);

    {
        TDbQuery& q = TDbFacPlumbing::Open(
            ADb,
            QStringLiteral("SELECT emp_id, first_name, last_name, second_name, birth_date, post_id, phone_number, "
                           "email, photo, description, dep_id, ar_individual, ar_id FROM emp WHERE fac_id=:p0"),
            {AFac.m_nDbRecId});
        TQueryCloser closer{q};
        for (; !q.Eof(); q.Next()) {
            auto p = std::make_unique<TEmployee>();
            p->m_pFacility = &AFac;
            p->m_nDbRecId = q.AsInt64(0);
            p->SetNamesFieldUtf8(q.AsUtf8(1), q.AsUtf8(2), q.AsUtf8(3));
            p->m_dtBirthDate = TDb::GetFieldDateTime(q, 4);
            p->m_pPost = FindById(static_cast<const TFacOwnList<TPost>&>(*AFac.m_oPosts), FieldId(q, 5));
            p->SetDetailsFields(q.AsString(6), q.AsString(7), q.AsString(8), q.AsString(9));
            // Null also when the department lies deeper than the tree loader goes. Such an
            // employee is still loaded, but no department counts it.
            p->m_pDepartment = AFac.m_oDepMap.value(FieldId(q, 10), nullptr);
            p->m_fArIndividual = q.AsBoolean(11);
            p->m_pAccessRight = AFac.m_oARMap.value(FieldId(q, 12), nullptr);
            if (p->m_pDepartment)
                ++p->m_pDepartment->m_nEmployees;
            AFac.m_oEmps.Add(std::move(p));
        }
    }
    AFac.m_oEmps.ShrinkToFit();
    // The keys below find their employee by binary search, so this must come before their loop.
    SortById(AFac.m_oEmps);

    {
        TDbQuery& q = TDbFacPlumbing::Open(ADb,
                                           QStringLiteral("SELECT card_id, card_number, func, card_type, created, "
                                                          "description, emp_Id, ar_individual, ar_id FROM card WHERE "
                                                          "fac_id=:p0"),
                                           {AFac.m_nDbRecId});
        TQueryCloser closer{q};
        for (; !q.Eof(); q.Next()) {
            auto p = std::make_unique<TFacKey>();
            p->m_pFacility = &AFac;
            p->m_nDbRecId = q.AsInt64(0);
            // A stored value with an impossible length leaves the number empty.
            p->m_rKeyNum.TrySetData(static_cast<uint64_t>(q.AsInt64(1)));
            p->m_fFunctional = q.AsBoolean(2);
            const int64_t nType = q.AsInt64(3);
            // Tested before the cast, so that only 1, 2 or 3 becomes a TKeyType; with any other
            // number the key keeps its initial type.
            if (nType >= 1 && nType <= 3)
                p->m_nKeyType = static_cast<TKeyType>(nType);
            p->m_dtCreated = TDb::GetFieldDateTime(q, 4);
            p->SetDescriptionField(q.AsString(5));
            p->m_pEmployee = FindById(AFac.m_oEmps, FieldId(q, 6));
            p->m_fArIndividual = q.AsBoolean(7);
            p->m_pAccessRight = AFac.m_oARMap.value(FieldId(q, 8), nullptr);
            // The employee gets a plain pointer while p still owns the key. The move into m_oKeys
            // transfers ownership without moving the object, so the pointer stays valid.
            if (p->m_pEmployee)
                p->m_pEmployee->_AddKey(p.get());
            AFac.m_oKeys.Add(std::move(p));
        }
    }
    AFac.m_oKeys.ShrinkToFit();
    // Only now may the posts leave id order, as no FindById on them follows.
    AFac.m_oPosts->SortByTitle();
    // Filled once m_oKeys is complete, then sorted once for the whole range.
    AFac.m_oKeyMap->AddRange(AFac.m_oKeys);
    AFac.m_oKeyMap->Sort();
}

// ---- adders ----

void AddFacility(TDb& ADb, TFacility& AFac, int32_t AListOrder)
{
    // The id is assigned only after the insert has returned; if it throws, the object keeps its
    // previous id.
    AFac.m_nDbRecId = TDbFacPlumbing::Insert(
        ADb, QStringLiteral("INSERT INTO fac(title, description, list_order) VALUES(:p0, :p1, :p2)"),
        {AFac.m_sName, AFac.m_sDescription, AListOrder});
}

void AddArea(TDb& ADb, TArea& AArea)
{
    // The parent must already have its record id, otherwise the new row cannot name it.
    // m_pFacility is read without a check and must be set, as in the other adders that use it.
    AArea.m_nDbRecId = TDbFacPlumbing::Insert(
        ADb, QStringLiteral("INSERT INTO area(title, description, parent_area_id, fac_id) VALUES(:p0, :p1, :p2, :p3)"),
        {AArea.m_sName, AArea.m_sDescription, TDb::IdValue(RecIdOf(AArea.m_pParent)), AArea.m_pFacility->m_nDbRecId});
}

void AddDepartment(TDb& ADb, TDepartment& ADep)
{
    ADep.m_nDbRecId =
        TDbFacPlumbing::Insert(ADb,
                               QStringLiteral("INSERT INTO dep(title, description, collapsed, "
                                              "parent_dep_id, ar_id, fac_id) VALUES(:p0, :p1, :p2, :p3, "
                                              ":p4, :p5)"),
                               {ADep.m_sName, ADep.m_sDescription, ADep.m_fCollapsed, TDb::IdValue(RecIdOf(ADep.m_pParent)),
                                TDb::IdValue(RecIdOf(ADep.m_pAccessRight)), ADep.m_pFacility->m_nDbRecId});
}

void AddPost(TDb& ADb, TPost& APost)
{
    APost.m_nDbRecId = TDbFacPlumbing::Insert(ADb, QStringLiteral("INSERT INTO post(title, fac_id) VALUES(:p0, :p1)"),
                                              {APost.m_sTitle, APost.m_pFacility->m_nDbRecId});
}

void AddEmployee(TDb& ADb, TEmployee& AEmp)
{
    // Values are matched to :p0 to :p12 by position. A new column needs its place in the column
    // list, the placeholders and the value list alike.
    AEmp.m_nDbRecId = TDbFacPlumbing::Insert(
        ADb,
        QStringLiteral("INSERT INTO emp(first_name, last_name, second_name, birth_date, post_id, phone_number, "
                       "email, photo, description, dep_id, ar_individual, ar_id, fac_id) VALUES(:p0, :p1, :p2, "
                       ":p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, :p11, :p12)"),
        {AEmp.FirstName(), AEmp.LastName(), AEmp.SecondName(), TDb::DateTimeValue(AEmp.m_dtBirthDate),
         TDb::IdValue(RecIdOf(AEmp.m_pPost)), AEmp.PhoneNumber(), AEmp.EMail(), AEmp.Photo(), AEmp.Description(),
         TDb::IdValue(RecIdOf(AEmp.m_pDepartment)), AEmp.m_fArIndividual, TDb::IdValue(RecIdOf(AEmp.m_pAccessRight)),
         AEmp.m_pFacility->m_nDbRecId});
}

void AddKey(TDb& ADb, TFacKey& AKey)
{
    // The unsigned key data is stored as a signed number with the same bits: data with all 64 bits
    // set is stored as -1, and the cast back in GetEmployeesAndKeys restores it. Here ar_id stands
    // before ar_individual, the reverse of the loader's SELECT, so indexes cannot be carried over
    // from one to the other.
    AKey.m_nDbRecId = TDbFacPlumbing::Insert(
        ADb,
        QStringLiteral("INSERT INTO card(card_number, func, card_type, created, description, emp_Id, ar_id, "
                       "ar_individual, fac_id) VALUES(:p0, :p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8)"),
        {static_cast<int64_t>(AKey.m_rKeyNum.GetData()), AKey.m_fFunctional, AKey.m_nKeyType,
         TDb::DateTimeValue(AKey.m_dtCreated), AKey.Description(), TDb::IdValue(RecIdOf(AKey.m_pEmployee)),
         TDb::IdValue(RecIdOf(AKey.m_pAccessRight)), AKey.m_fArIndividual, AKey.m_pFacility->m_nDbRecId});
}

void AddAccessRight(TDb& ADb, TAccessRight& ARight)
{
    // Stores the right alone. Its permissions are separate rows written by AddArCtrPerms, which
    // needs the id assigned here.
    ARight.m_nDbRecId = TDbFacPlumbing::Insert(
        ADb,
        QStringLiteral("INSERT INTO ar(title, description, collapsed, parent_ar_id, fac_id) VALUES(:p0, :p1, :p2, "
                       ":p3, :p4)"),
        {ARight.m_sName, ARight.m_sDescription, ARight.m_fCollapsed, TDb::IdValue(RecIdOf(ARight.m_pParent)),
         ARight.m_pFacility->m_nDbRecId});
}

void AddArCtrPerms(TDb& ADb, int64_t AArId, const TArCtrPerms& APerms)
{
    // m_pCtrInfo must be set, and its controller must already have a record id, because the row
    // refers to the controller by that id.
    TDbFacPlumbing::Exec(
        ADb, QStringLiteral("INSERT INTO ar_ctr(ar_id, ctr_id, in_tzs, out_tzs) VALUES(:p0, :p1, :p2, :p3)"),
        {AArId, APerms.m_pCtrInfo->m_nDbRecId, APerms.m_aTZs[0], APerms.m_aTZs[1]});
}

// ---- facility ----

void SetFacProperties(TDb& ADb, int64_t AFacId, const QString& AName, const QString& ADescription, int32_t AListOrder)
{
    // All three columns are overwritten, so the caller passes the current value for whatever
    // should stay. An id without a row updates nothing.
    TDbFacPlumbing::Exec(ADb,
                         QStringLiteral("UPDATE fac SET title=:p0, description=:p1, list_order=:p2 WHERE fac_id=:p3"),
                         {AName, ADescription, AListOrder, AFacId});
}

void SetFacSort(TDb& ADb, int64_t AFacId, const QString& ATag, int32_t ASort)
{
    // The tag becomes part of the SQL text: only the five list tags are accepted.
    static const QString aTags[] = {QStringLiteral("area"), QStringLiteral("dep"), QStringLiteral("emp"),
                                    QStringLiteral("card"), QStringLiteral("ar")};
    // A column name cannot be a bound parameter, so the tag is checked before it is joined in:
    // "dep" gives "UPDATE fac SET dep_sort=:p0 WHERE fac_id=:p1". The comparison is exact, so
    // "Dep" raises EDbError and no statement runs.
    if (std::find(std::begin(aTags), std::end(aTags), ATag) == std::end(aTags))
        throw EDbError(QStringLiteral("Unknown sort list: %1").arg(ATag));
    TDbFacPlumbing::Exec(ADb, QStringLiteral("UPDATE fac SET ") + ATag + QStringLiteral("_sort=:p0 WHERE fac_id=:p1"),
                         {ASort, AFacId});
}

// The page is stored as given; GetFacilities accepts only 0 to 5 when it reads it back.
void SetFacCurrPageN(TDb& ADb, int64_t AFacId, int8_t APage)
{
    TDbFacPlumbing::Exec(ADb, QStringLiteral("UPDATE fac SET current_page=:p1 WHERE fac_id=:p2"), {APage, AFacId});
}

// Works on the database alone: TFacility objects in memory stay as they are, and the caller has to
// drop them. The same holds for ClearFacilities.
void RemoveFacility(TDb& ADb, int64_t AFacId)
{
    ADb.DeleteRecord(QStringLiteral("fac"), AFacId);
}

void ClearFacilities(TDb& ADb)
{
    ADb.DeleteAllRecords(QStringLiteral("fac"));
}
} // namespace TDbFacRows
