#pragma once

// The database statements of facilities and everything they own: tables fac, area, dep, post, emp, card,
// ar and ar_ctr. Loaders fill the in-memory objects; adders insert a row and store its id as the object's
// record id; setters update one row by record id. Every engine error raises EDbError. Main thread only.
//
// Key numbers are stored in card_number as their 8 bytes read as one little-endian 64-bit integer.

#include "foundation/uBKey.h"
#include "foundation/uDateTime.h"
#include "model/uDbTypesFacList.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TDb;
class TFacility;
class TArea;
class TDepartment;
class TAccessRight;
class TEmployee;
class TFacKey;
class TPost;
class TCtrInfo;
struct TArCtrPerms;

namespace TDbFacRows {
// Depth limit of the tree loaders: the top level is level 1; deeper rows are not loaded.
constexpr int TreeDepthLimit = 8;

// ---- loaders (each empties its targets first) ----
// All facilities in list order.
void GetFacilities(TDb& ADb, TFacOwnList<TFacility>& VList);
void GetFacilities(TDb& ADb, std::vector<std::unique_ptr<TFacility>>& VList);
// The facility's area tree; every area also goes into AAreaMap (shared by all facilities).
void GetAreas(TDb& ADb, TFacility& AFac, QHash<int64_t, TArea*>& AAreaMap);
// The access-right tree with the permissions; permissions of controllers missing from ACtrMap (by record
// id) are dropped.
void GetARs(TDb& ADb, TFacility& AFac, const QHash<int64_t, TCtrInfo*>& ACtrMap);
// Runs after GetARs.
void GetDepartments(TDb& ADb, TFacility& AFac);
// Posts, employees and keys; runs after GetARs and GetDepartments.
void GetEmployeesAndKeys(TDb& ADb, TFacility& AFac);

// ---- adders ----
void AddFacility(TDb& ADb, TFacility& AFac, int32_t AListOrder);
void AddArea(TDb& ADb, TArea& AArea);
void AddDepartment(TDb& ADb, TDepartment& ADep);
void AddPost(TDb& ADb, TPost& APost);
void AddEmployee(TDb& ADb, TEmployee& AEmp);
void AddKey(TDb& ADb, TFacKey& AKey);
void AddAccessRight(TDb& ADb, TAccessRight& ARight);
void AddArCtrPerms(TDb& ADb, int64_t AArId, const TArCtrPerms& APerms);

// ---- facility ----
void SetFacProperties(TDb& ADb, int64_t AFacId, const QString& AName, const QString& ADescription, int32_t AListOrder);
// ATag is one of "area", "dep", "emp", "card", "ar".
void SetFacSort(TDb& ADb, int64_t AFacId, const QString& ATag, int32_t ASort);
void SetFacCurrPageN(TDb& ADb, int64_t AFacId, int8_t APage);
void RemoveFacility(TDb& ADb, int64_t AFacId);
void ClearFacilities(TDb& ADb);

// ---- areas, departments, access rights (parent and access-right ids 0 store NULL) ----
void SetAreaProperties(TDb& ADb, int64_t AId, const QString& AName, int64_t AParentId, const QString& ADescription);
void SetAreaDescription(TDb& ADb, int64_t AId, const QString& ADescription);
void SetAreaCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed);
void RemoveArea(TDb& ADb, int64_t AId);
void ClearFacAreas(TDb& ADb, int64_t AFacId);
void SetDepProperties(TDb& ADb, int64_t AId, const QString& AName, int64_t AParentId, int64_t AArId,
                      const QString& ADescription);
void SetDepDescription(TDb& ADb, int64_t AId, const QString& ADescription);
void SetDepAccessRight(TDb& ADb, int64_t AId, int64_t AArId);
void SetDepCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed);
void RemoveDepartment(TDb& ADb, int64_t AId);
void ClearFacDepartments(TDb& ADb, int64_t AFacId);
void SetArProperties(TDb& ADb, int64_t AId, const QString& AName, int64_t AParentId, const QString& ADescription);
void SetArDescription(TDb& ADb, int64_t AId, const QString& ADescription);
void SetArCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed);
void RemoveAccessRight(TDb& ADb, int64_t AId);
void ClearFacAccessRights(TDb& ADb, int64_t AFacId);
void SetArCtrPerms(TDb& ADb, int64_t AArId, const TArCtrPerms& APerms);
void RemoveArCtrPerms(TDb& ADb, int64_t AArId, int64_t ACtrId);
void ClearArCtrPerms(TDb& ADb, int64_t AArId);

// ---- posts, employees, keys (reference ids 0 store NULL) ----
void SetPostTitle(TDb& ADb, int64_t AId, const QString& ATitle);
void RemovePost(TDb& ADb, int64_t AId);
void SetEmpNameAndPhoto(TDb& ADb, int64_t AId, const QString& AFirstName, const QString& ALastName,
                        const QString& ASecondName, const QString& APhoto);
void SetEmpProperties(TDb& ADb, int64_t AId, const QString& AFirstName, const QString& ALastName,
                      const QString& ASecondName, TDateTime ABirthDate, int64_t APostId, int64_t ADepId, int64_t AArId,
                      bool AArIndividual, const QString& APhoneNumber, const QString& AEMail, const QString& APhoto,
                      const QString& ADescription);
void SetEmpArIndividual(TDb& ADb, int64_t AId, bool AValue);
void SetEmpPost(TDb& ADb, int64_t AId, int64_t APostId);
void SetEmpDepartment(TDb& ADb, int64_t AId, int64_t ADepId);
void SetEmpDescription(TDb& ADb, int64_t AId, const QString& ADescription);
void SetEmpAccessRight(TDb& ADb, int64_t AId, int64_t AArId);
void RemoveEmployee(TDb& ADb, int64_t AId);
void ClearFacEmployees(TDb& ADb, int64_t AFacId);
void SetKeyFunctional(TDb& ADb, int64_t AId, bool AValue);
void SetKeyArIndividual(TDb& ADb, int64_t AId, bool AValue);
void SetKeyProperties(TDb& ADb, int64_t AId, const TKeyNum& AKeyNum, bool AFunctional, TKeyType AKeyType,
                      int64_t AEmpId, int64_t AArId, bool AArIndividual, const QString& ADescription);
void SetKeyEmployee(TDb& ADb, int64_t AId, int64_t AEmpId);
void SetKeyDescription(TDb& ADb, int64_t AId, const QString& ADescription);
void SetKeyAccessRight(TDb& ADb, int64_t AId, int64_t AArId);
void RemoveKey(TDb& ADb, int64_t AId);
void ClearFacKeys(TDb& ADb, int64_t AFacId);
} // namespace TDbFacRows
