// The setters of the facility rows (areas, departments, access rights, posts, employees and keys).

#include "model/uDbFacRows.h"

#include "model/uDbFacPlumbing.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacTrees.h"

namespace {
// Changes and deletes existing facility rows, from areas to keys; nothing here inserts or reads
// one. Each function is a single call on the TDb passed in and opens no transaction, so changes
// that must hold together need one around them. Helpers of TDb serve several tables and take one
// of these tags, which is also the table name and the stem of its id column, as in area and
// area_id. Other statements are written out, with their values listed in placeholder order, so a
// new column needs the same place in both.
const QString sArea = QStringLiteral("area");
const QString sDep = QStringLiteral("dep");
const QString sAr = QStringLiteral("ar");
const QString sPost = QStringLiteral("post");
const QString sEmp = QStringLiteral("emp");
// Keys live in table card, so the key functions use this tag or card_id.
const QString sCard = QStringLiteral("card");

} // namespace

namespace TDbFacRows {
// ---- areas ----

void SetAreaProperties(TDb& ADb, int64_t AId, const QString& AName, int64_t AParentId, const QString& ADescription)
{
    // The statement puts the description before the parent, unlike the parameters, and the values
    // follow the statement. The parent refers to another row and goes through TDb::IdValue; the
    // area's own id only selects the row and is passed as it is.
    TDbFacPlumbing::Exec(
        ADb, QStringLiteral("UPDATE area SET title=:p0, description=:p1, parent_area_id=:p2 WHERE area_id=:p3"),
        {AName, ADescription, TDb::IdValue(AParentId), AId});
}

void SetAreaDescription(TDb& ADb, int64_t AId, const QString& ADescription)
{
    ADb.SetDescription(sArea, AId, ADescription);
}

void SetAreaCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed)
{
    ADb.SetCollapsed(sArea, AId, ACollapsed);
}

void RemoveArea(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(sArea, AId);
}

void ClearFacAreas(TDb& ADb, int64_t AFacId)
{
    // DeleteFacRecords takes the id before the tag, the reverse of DeleteRecord, and the id is
    // that of the facility, not of an area.
    ADb.DeleteFacRecords(AFacId, sArea);
}

// ---- departments ----

void SetDepProperties(TDb& ADb, int64_t AId, const QString& AName, int64_t AParentId, int64_t AArId,
                      const QString& ADescription)
{
    // Writes all four columns at once, so a caller that changes one must pass the present values
    // of the others or use a narrower setter below.
    TDbFacPlumbing::Exec(
        ADb, QStringLiteral("UPDATE dep SET title=:p1, parent_dep_id=:p2, ar_id=:p3, description=:p4 WHERE dep_id=:p5"),
        {AName, TDb::IdValue(AParentId), TDb::IdValue(AArId), ADescription, AId});
}

void SetDepDescription(TDb& ADb, int64_t AId, const QString& ADescription)
{
    ADb.SetDescription(sDep, AId, ADescription);
}

void SetDepAccessRight(TDb& ADb, int64_t AId, int64_t AArId)
{
    ADb.SetAccessRight(sDep, AId, AArId);
}

void SetDepCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed)
{
    ADb.SetCollapsed(sDep, AId, ACollapsed);
}

void RemoveDepartment(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(sDep, AId);
}

void ClearFacDepartments(TDb& ADb, int64_t AFacId)
{
    ADb.DeleteFacRecords(AFacId, sDep);
}

// ---- access rights ----

void SetArProperties(TDb& ADb, int64_t AId, const QString& AName, int64_t AParentId, const QString& ADescription)
{
    // In this table ar_id is the row's own key, while in dep, emp and card the column of that name
    // refers to a row here.
    TDbFacPlumbing::Exec(ADb,
                         QStringLiteral("UPDATE ar SET title=:p1, parent_ar_id=:p2, description=:p3 WHERE ar_id=:p4"),
                         {AName, TDb::IdValue(AParentId), ADescription, AId});
}

void SetArDescription(TDb& ADb, int64_t AId, const QString& ADescription)
{
    ADb.SetDescription(sAr, AId, ADescription);
}

void SetArCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed)
{
    ADb.SetCollapsed(sAr, AId, ACollapsed);
}

void RemoveAccessRight(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(sAr, AId);
}

void ClearFacAccessRights(TDb& ADb, int64_t AFacId)
{
    ADb.DeleteFacRecords(AFacId, sAr);
}

// Changes only an existing row: with no ar_ctr row for this access right and controller, nothing
// matches and nothing is added. APerms.m_pCtrInfo must point to a controller, since its record id
// is half of the key.
void SetArCtrPerms(TDb& ADb, int64_t AArId, const TArCtrPerms& APerms)
{
    TDbFacPlumbing::Exec(ADb,
                         QStringLiteral("UPDATE ar_ctr SET in_tzs=:p1, out_tzs=:p2 WHERE ar_id=:p3 AND ctr_id=:p4"),
                         {APerms.m_aTZs[0], APerms.m_aTZs[1], AArId, APerms.m_pCtrInfo->m_nDbRecId});
}

// ACtrId is the controller's record id, which SetArCtrPerms also matches with ctr_id, and not its
// 32-bit m_nId. Without the second condition the right would lose its rows for every controller,
// as in ClearArCtrPerms.
void RemoveArCtrPerms(TDb& ADb, int64_t AArId, int64_t ACtrId)
{
    TDbFacPlumbing::Exec(ADb, QStringLiteral("DELETE FROM ar_ctr WHERE ar_id=:p0 AND ctr_id=:p1"), {AArId, ACtrId});
}

void ClearArCtrPerms(TDb& ADb, int64_t AArId)
{
    TDbFacPlumbing::Exec(ADb, QStringLiteral("DELETE FROM ar_ctr WHERE ar_id=:p0"), {AArId});
}

// ---- posts ----

void SetPostTitle(TDb& ADb, int64_t AId, const QString& ATitle)
{
    TDbFacPlumbing::Exec(ADb, QStringLiteral("UPDATE post SET title=:p1 WHERE post_id=:p2"), {ATitle, AId});
}

void RemovePost(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(sPost, AId);
}

// ---- employees ----

void SetEmpNameAndPhoto(TDb& ADb, int64_t AId, const QString& AFirstName, const QString& ALastName,
                        const QString& ASecondName, const QString& APhoto)
{
    // Touches only the name parts and the photo, so post, department, access right and contact
    // data keep what is stored.
    TDbFacPlumbing::Exec(ADb,
                         QStringLiteral("UPDATE emp SET first_name=:p1, last_name=:p2, second_name=:p3, photo=:p4 "
                                        "WHERE emp_id=:p5"),
                         {AFirstName, ALastName, ASecondName, APhoto, AId});
}

void SetEmpProperties(TDb& ADb, int64_t AId, const QString& AFirstName, const QString& ALastName,
                      const QString& ASecondName, TDateTime ABirthDate, int64_t APostId, int64_t ADepId, int64_t AArId,
                      bool AArIndividual, const QString& APhoneNumber, const QString& AEMail, const QString& APhoto,
                      const QString& ADescription)
{
    // Twelve columns are overwritten together, so each argument must carry the value the row is to
    // have, changed or not. The values line up with the placeholders: :p1 is the first name, :p8
    // the individual flag and :p13 the employee's own id.
    TDbFacPlumbing::Exec(ADb,
                         QStringLiteral("UPDATE emp SET first_name=:p1, last_name=:p2, second_name=:p3, "
                                        "birth_date=:p4, post_id=:p5, dep_id=:p6, ar_id=:p7, ar_individual=:p8, "
                                        "phone_number=:p9, email=:p10, photo=:p11, description=:p12 WHERE emp_id=:p13"),
                         {AFirstName, ALastName, ASecondName, TDb::DateTimeValue(ABirthDate), TDb::IdValue(APostId), TDb::IdValue(ADepId),
                          TDb::IdValue(AArId), AArIndividual, APhoneNumber, AEMail, APhoto, ADescription, AId});
}

// Sets the flag alone and leaves ar_id as it is; SetEmpAccessRight is the setter for the right
// itself.
void SetEmpArIndividual(TDb& ADb, int64_t AId, bool AValue)
{
    TDbFacPlumbing::Exec(ADb, QStringLiteral("UPDATE emp SET ar_individual=:p1 WHERE emp_id=:p2"), {AValue, AId});
}

void SetEmpPost(TDb& ADb, int64_t AId, int64_t APostId)
{
    TDbFacPlumbing::Exec(ADb, QStringLiteral("UPDATE emp SET post_id=:p1 WHERE emp_id=:p2"), {TDb::IdValue(APostId), AId});
}

void SetEmpDepartment(TDb& ADb, int64_t AId, int64_t ADepId)
{
    TDbFacPlumbing::Exec(ADb, QStringLiteral("UPDATE emp SET dep_id=:p1 WHERE emp_id=:p2"), {TDb::IdValue(ADepId), AId});
}

void SetEmpDescription(TDb& ADb, int64_t AId, const QString& ADescription)
{
    ADb.SetDescription(sEmp, AId, ADescription);
}

void SetEmpAccessRight(TDb& ADb, int64_t AId, int64_t AArId)
{
    ADb.SetAccessRight(sEmp, AId, AArId);
}

void RemoveEmployee(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(sEmp, AId);
}

void ClearFacEmployees(TDb& ADb, int64_t AFacId)
{
    ADb.DeleteFacRecords(AFacId, sEmp);
}

// ---- keys ----

void SetKeyFunctional(TDb& ADb, int64_t AId, bool AValue)
{
    TDbFacPlumbing::Exec(ADb, QStringLiteral("UPDATE card SET func=:p1 WHERE card_id=:p2"), {AValue, AId});
}

// A key has its own flag, apart from the ar_individual of its employee; this statement changes
// only the key's.
void SetKeyArIndividual(TDb& ADb, int64_t AId, bool AValue)
{
    TDbFacPlumbing::Exec(ADb, QStringLiteral("UPDATE card SET ar_individual=:p1 WHERE card_id=:p2"), {AValue, AId});
}

void SetKeyProperties(TDb& ADb, int64_t AId, const TKeyNum& AKeyNum, bool AFunctional, TKeyType AKeyType,
                      int64_t AEmpId, int64_t AArId, bool AArIndividual, const QString& ADescription)
{
    // Replaces seven columns together. The key number is cast to a signed 64-bit integer for the
    // value list, the same form that task triggers use for theirs.
    TDbFacPlumbing::Exec(ADb,
                         QStringLiteral("UPDATE card SET card_number=:p1, func=:p2, card_type=:p3, emp_Id=:p4, "
                                        "ar_id=:p5, ar_individual=:p6, description=:p7 WHERE card_id=:p8"),
                         {static_cast<int64_t>(AKeyNum.GetData()), AFunctional, AKeyType, TDb::IdValue(AEmpId), TDb::IdValue(AArId),
                          AArIndividual, ADescription, AId});
}

void SetKeyEmployee(TDb& ADb, int64_t AId, int64_t AEmpId)
{
    // Only the owner changes: the key's access right and individual flag stay as stored and need
    // their own setters if they should follow the new employee.
    TDbFacPlumbing::Exec(ADb, QStringLiteral("UPDATE card SET emp_id=:p1 WHERE card_id=:p2"), {TDb::IdValue(AEmpId), AId});
}

void SetKeyDescription(TDb& ADb, int64_t AId, const QString& ADescription)
{
    ADb.SetDescription(sCard, AId, ADescription);
}

void SetKeyAccessRight(TDb& ADb, int64_t AId, int64_t AArId)
{
    ADb.SetAccessRight(sCard, AId, AArId);
}

void RemoveKey(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(sCard, AId);
}

void ClearFacKeys(TDb& ADb, int64_t AFacId)
{
    ADb.DeleteFacRecords(AFacId, sCard);
}
} // namespace TDbFacRows
