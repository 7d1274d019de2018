#pragma once

// TFacility: a site with its trees of areas, departments and access rights and its lists of employees,
// posts and keys. It owns them all, indexes departments and access rights by record id and keys by key
// number (areas are indexed in the document's area map), keeps one signed sort column per list and
// notifies its observers once per outermost update bracket.
//
// Write-through: a change compares, opens the facility's bracket (which opens the document's first),
// writes the open database by record id, changes memory, raises its flags and closes the bracket. A
// failing write raises and leaves memory as it was. While the database is closed only memory changes and
// new items get no record id. Main thread only; observers may open nested brackets.

#include "foundation/uBKey.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uJson.h"
#include "foundation/uNotifier.h"
#include "model/uDbTypesFacFlags.h"
#include "model/uDbTypesFacExchange.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBTableExport;
class TBTableImport;
class TDb;
class TKeyFormat;

class TFacility : public TSimpleNotifier
{
public:
    using TAreaList = TFacOwnList<TArea>;
    using TDepList = TFacOwnList<TDepartment>;
    using TArList = TFacOwnList<TAccessRight>;
    using TEmpList = TFacOwnList<TEmployee>;
    using TKeyList = TFacOwnList<TFacKey>;

    int64_t m_nDbRecId = 0;
    QString m_sName;
    QString m_sDescription;
    bool m_fDeleted = false;
    TAreaList m_oAreas;
    int32_t m_nAreaSort = 0;
    bool m_fSortAreas = false;
    TDepList m_oDeps;
    int32_t m_nDepSort = 0;
    bool m_fSortDeps = false;
    QHash<int64_t, TDepartment*> m_oDepMap;
    TEmpList m_oEmps;
    int32_t m_nEmpSort = 0;
    bool m_fSortEmps = false;
    std::unique_ptr<TPostList> m_oPosts;
    TKeyList m_oKeys;
    std::unique_ptr<TNumToKeyMap<TFacKey>> m_oKeyMap;
    int32_t m_nKeySort = 0;
    bool m_fSortKeys = false;
    TArList m_oARs;
    int32_t m_nArSort = 0;
    bool m_fSortARs = false;
    QHash<int64_t, TAccessRight*> m_oARMap;
    uint8_t m_nCurrPageN = 0;
    uint8_t m_nDbCurrPageN = 0;
    TFacUFlags m_nUpdates;
    TFacUFlags m_nU;
    int32_t m_nUpdate = 0;

    TFacility();
    ~TFacility() override;

    int32_t AreaSort() const { return m_nAreaSort; }
    int32_t DepSort() const { return m_nDepSort; }
    int32_t EmpSort() const { return m_nEmpSort; }
    int32_t KeySort() const { return m_nKeySort; }
    int32_t ArSort() const { return m_nArSort; }

    // ---- the BaseQ7T key base (uDbTypesFacKeyBase.cpp) ------------------------------------------
    // Writes the keys to a dBase table in the program's own layout: a first record "002E" with the
    // facility's description, then one record per key in list order. The file is replaced whole, only
    // once the table is complete; errors raise (ED of the table component, or the file's).
    void ExportKeysToBaseQ7tDb(const QString& AFilename) const;
    // Merges the keys of a table in the own layout or one of the three older ones by number: a key
    // found keeps its longer number, functional flag, holder and access right and takes the record's
    // type and comment; with AClear the keys no record names are deleted. A file that is no such table
    // raises "Bad file format." before anything changes; a failure puts database and memory back.
    void ImportKeysFromBaseQ7tDb(const QString& AFilename, bool AClear);

    // ---- update bracket ------------------------------------------------------------------------
    // Opens the document's bracket, then this one.
    void BeginUpdate();
    // The outermost close re-sorts the lists that asked for it, publishes the flags in m_nU and notifies
    // (also when no flag was raised); every close then closes the document's bracket.
    void EndUpdate();
    // Numbers up to 15 are collected; the document learns of every call.
    void AddUpdateFlag(int AFlag);
    void AddUpdateFlag(TFacUFlag AFlag) { AddUpdateFlag(static_cast<int>(AFlag)); }
    void AddAreaUpdateFlag() { AddUpdateFlag(TFacUFlag::facufArea); }
    void AddDepUpdateFlag() { AddUpdateFlag(TFacUFlag::facufDep); }
    void AddEmpUpdateFlag(TEmpUFlag AFlag);
    void AddPostUpdateFlag() { AddUpdateFlag(TFacUFlag::facufPost); }
    void AddKeyUpdateFlag(TFacKeyUFlag AFlag);
    void AddArUpdateFlag() { AddUpdateFlag(TFacUFlag::facufAR); }

    // ---- document services ---------------------------------------------------------------------
    // The document's database when it is open, else none: the write-through test.
    TDb* OpenDb() const;
    // The open database's nested transaction around AProc (rolled back when AProc raises); AProc alone
    // while the database is closed.
    void InTransaction(const std::function<void()>& AProc);
    void SetResetKeyLinks();
    // The document's area map of every facility's areas.
    static QHash<int64_t, TArea*>* DocAreaMap();
    // Sets the document's modified state when the settings keep the tables' collapse state.
    static void CollapseChanged();

    // ---- properties ----------------------------------------------------------------------------
    // AListOrder is the facility's position in the document's list; AOrderChanged forces the write.
    bool SetProperties(const QString& AName, const QString& ADescription, int32_t AListOrder, bool AOrderChanged);
    bool SetCurrPageN(uint8_t AValue);

    // ---- sort columns: 0 unsorted, else a column id, negative for descending -------------------
    void SetAreaSort(int32_t AValue);
    void SetDepSort(int32_t AValue);
    void SetEmpSort(int32_t AValue);
    void SetKeySort(int32_t AValue);
    void SetArSort(int32_t AValue);
    // Keeps the current direction; from 0 starts ascending.
    void SetAreaSortCol(uint8_t ACol) { SetAreaSort(SignedCol(m_nAreaSort, ACol)); }
    void SetDepSortCol(uint8_t ACol) { SetDepSort(SignedCol(m_nDepSort, ACol)); }
    void SetEmpSortCol(uint8_t ACol) { SetEmpSort(SignedCol(m_nEmpSort, ACol)); }
    void SetKeySortCol(uint8_t ACol) { SetKeySort(SignedCol(m_nKeySort, ACol)); }
    void SetArSortCol(uint8_t ACol) { SetArSort(SignedCol(m_nArSort, ACol)); }
    // Sorts every list whose resort flag is raised (areas, departments, employees, keys, access rights).
    void UpdateAutoParams();
    // Raises the resort flag of every list with a sort column (after loading).
    void RequestSortAll();

    // ---- trees ---------------------------------------------------------------------------------
    TArea* NewArea(const QString& AName, const QString& ADescription, bool ACollapsed, TArea* AParent, int AInsertIdx);
    TDepartment* NewDepartment(const QString& AName, const QString& ADescription, bool ACollapsed, TDepartment* AParent,
                               TAccessRight* AAccessRight, int AInsertIdx);
    TAccessRight* NewAccessRight(const QString& AName, const QString& ADescription, bool ACollapsed,
                                 TAccessRight* AParent, int AInsertIdx);
    int FindAreaByName(const QString& AName) const { return TArea::FindByName(m_oAreas, AName); }
    int FindDepartmentByName(const QString& AName) const { return TDepartment::FindByName(m_oDeps, AName); }
    int FindAccessRightByName(const QString& AName) const { return TAccessRight::FindByName(m_oARs, AName); }
    // Path lookups: segments split at "\" (empty ones skipped), names compared exactly. A path without a
    // segment succeeds with none; a missing segment fails, VArea holding the last node found.
    bool FindAreaByPath(const QString& APath, TArea*& VArea) const;
    bool FindAccessRightByPath(const QString& APath, TAccessRight*& VRight) const;
    // With ACreate, missing departments are added (appended, empty description); else a miss gives none.
    TDepartment* GetDepartmentByPath(const QString& APath, bool ACreate);
    // Top-level deletes: the node's subtree goes with it; referrers fall back to none.
    void DeleteArea(int AIdx);
    void DeleteDepartment(int AIdx);
    void DeleteAccessRight(int AIdx);
    void _EnumAllAreas(const TAreaList& AList, const std::function<bool(TArea*)>& ACallback) const
    {
        TArea::EnumAll(AList, ACallback);
    }
    void _EnumAllDeps(const TDepList& AList, const std::function<bool(TDepartment*)>& ACallback) const
    {
        TDepartment::EnumAll(AList, ACallback);
    }
    void _EnumAllARs(const TArList& AList, const std::function<bool(TAccessRight*)>& ACallback) const
    {
        TAccessRight::EnumAll(AList, ACallback);
    }
    int CalcAreaTotalCount() const { return TArea::CountAll(m_oAreas); }
    void SetAllAreaSelectFlag(bool AValue);
    void SetAllDepSelectFlag(bool AValue);
    void SetAllArSelectFlag(bool AValue);
    void SetAllAreaCollapseFlag(bool AValue);
    void SetAllDepCollapseFlag(bool AValue);
    void SetAllArCollapseFlag(bool AValue);
    void SetSelAreaCollapseFlag(bool AValue);
    void SetSelDepCollapseFlag(bool AValue);
    void SetSelArCollapseFlag(bool AValue);
    void ExpandBranchSelArea();
    void ExpandBranchSelDep();
    void ExpandBranchSelAr();

    // ---- removal, clearing and list exchange of areas and departments (uDbTypesFacAreas.cpp,
    // uDbTypesFacDeps.cpp) ----------------------------------------------------------------------
    // Removals and imports write the database first, in one transaction, and change memory only when
    // it committed; a failed or stopped import leaves both as they were. Imports return false when the
    // progress callback stopped them.
    void RemoveAreasWFlag(int ABit);
    void RemoveDepartmentsWFlag(int ABit);
    void ClearAreas();
    void ClearDepartments();
    bool ImportAreas(const QString& AFilename, TBTableImport& AImporter, bool AClear, const TProgressProc& AProgress = {});
    bool ImportAreasFromCsv(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ImportAreasFromMsExcel(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ImportAreasFromOoCalc(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ExportAreas(const QString& AFilename, TBTableExport& AExporter, const std::vector<TFacAreaColumnId>& ACols,
                     const TProgressProc& AProgress = {}) const;
    bool ExportAreasToCsv(const QString& AFilename, const std::vector<TFacAreaColumnId>& ACols,
                          const TProgressProc& AProgress = {}) const;
    bool ExportAreasToMsExcel(const QString& AFilename, bool AOldFormat, const std::vector<TFacAreaColumnId>& ACols,
                              const TProgressProc& AProgress = {}) const;
    bool ExportAreasToOoCalc(const QString& AFilename, const std::vector<TFacAreaColumnId>& ACols,
                             const TProgressProc& AProgress = {}) const;
    TJSONObject ExportAreasToJson(bool AFlaggedOnly, int AStateBit) const;
    void ImportAreasFromJson(const TJSONValue& AJson, TArea* AParent, int AInsertIdx);
    bool ImportDepartments(const QString& AFilename, TBTableImport& AImporter, bool AClear,
                           const TProgressProc& AProgress = {});
    bool ImportDepartmentsFromCsv(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ImportDepartmentsFromMsExcel(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ImportDepartmentsFromOoCalc(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ExportDepartments(const QString& AFilename, TBTableExport& AExporter, const std::vector<TFacDepColumnId>& ACols,
                           const TProgressProc& AProgress = {}) const;
    bool ExportDepartmentsToCsv(const QString& AFilename, const std::vector<TFacDepColumnId>& ACols,
                                const TProgressProc& AProgress = {}) const;
    bool ExportDepartmentsToMsExcel(const QString& AFilename, bool AOldFormat, const std::vector<TFacDepColumnId>& ACols,
                                    const TProgressProc& AProgress = {}) const;
    bool ExportDepartmentsToOoCalc(const QString& AFilename, const std::vector<TFacDepColumnId>& ACols,
                                   const TProgressProc& AProgress = {}) const;
    TJSONObject ExportDepartmentsToJson(bool AFlaggedOnly, int AStateBit) const;
    void ImportDepartmentsFromJson(const TJSONValue& AJson, TDepartment* AParent, int AInsertIdx);
    // The item arrays of the two fragments; the readers paste below the parent without the fragment's
    // update, selection reset and transaction (the facility file wraps them itself).
    TJSONArray _ExportAreasToJson(bool AFlaggedOnly, int AStateBit) const;
    void _ImportAreasFromJson(const TJSONArray& AItems, TArea* AParent, int AInsertIdx);
    TJSONArray _ExportDepartmentsToJson(bool AFlaggedOnly, int AStateBit) const;
    void _ImportDepartmentsFromJson(const TJSONArray& AItems, TDepartment* AParent, int AInsertIdx);

    // ---- the access-right list (uDbTypesFacArs.cpp), on the same terms as areas and departments ----
    void RemoveAccessRightsWFlag(int ABit);
    // Removes the top-level rights with the bit and their branches: exactly what the fragment export
    // with that bit writes, so that a cut removes nothing it did not put on the clipboard.
    void RemoveTopAccessRightsWFlag(int ABit);
    void ClearAccessRights();
    bool ImportAccessRights(const QString& AFilename, TBTableImport& AImporter, bool AClear,
                            const TProgressProc& AProgress = {});
    bool ImportAccessRightsFromCsv(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ImportAccessRightsFromMsExcel(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ImportAccessRightsFromOoCalc(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ExportAccessRights(const QString& AFilename, TBTableExport& AExporter, const std::vector<TFacArColumnId>& ACols,
                            const TProgressProc& AProgress = {}) const;
    bool ExportAccessRightsToCsv(const QString& AFilename, const std::vector<TFacArColumnId>& ACols,
                                 const TProgressProc& AProgress = {}) const;
    bool ExportAccessRightsToMsExcel(const QString& AFilename, bool AOldFormat,
                                     const std::vector<TFacArColumnId>& ACols,
                                     const TProgressProc& AProgress = {}) const;
    bool ExportAccessRightsToOoCalc(const QString& AFilename, const std::vector<TFacArColumnId>& ACols,
                                    const TProgressProc& AProgress = {}) const;
    // "Brelvapp.AccessRights" version "1.1"; the permissions name controllers by their 32-bit id.
    TJSONObject ExportAccessRightsToJson(bool AFlaggedOnly, int AStateBit) const;
    TJSONArray _ExportAccessRightsToJson(bool AFlaggedOnly, int AStateBit) const;
    // A paste always reads the current controller ids.
    void ImportAccessRightsFromJson(const TJSONValue& AJson, TAccessRight* AParent, int AInsertIdx);
    // AVersion is the packed version of the data: 1 (1.0) holds old controller ids, converted here.
    void _ImportAccessRightsFromJson(const TJSONArray& AItems, uint32_t AVersion, TAccessRight* AParent,
                                     int AInsertIdx);

    // ---- removals by state bit in two phases: the rows (inside the caller's transaction), then, once
    // that committed, memory alone. Each phase finds the items anew; memory is untouched by the first.
    void _RemoveAreasWFlagRows(int ABit);
    void _RemoveAreasWFlagMemory(int ABit);
    void _RemoveDepartmentsWFlagRows(int ABit);
    void _RemoveDepartmentsWFlagMemory(int ABit);
    void _RemoveAccessRightsWFlagRows(int ABit);
    void _RemoveAccessRightsWFlagMemory(int ABit);
    void _RemoveEmployeesWithStateRows(int ABit);
    bool _RemoveEmployeesWithStateMemory(int ABit);
    void _RemoveKeysWithStateRows(int ABit);
    bool _RemoveKeysWithStateMemory(int ABit);

    // ---- people --------------------------------------------------------------------------------
    TEmployee* NewEmployee(const QString& AFirstName, const QString& ALastName, const QString& ASecondName,
                           TDateTime ABirthDate, TPost* APost, TDepartment* ADepartment, TAccessRight* AAccessRight,
                           bool AArIndividual, const QString& APhoneNumber, const QString& AEMail,
                           const QString& APhoto, const QString& ADescription);
    TPost* NewPost(const QString& ATitle);
    // ACreated 0 means now; AInsertIdx -1 appends.
    TFacKey* NewKey(const TKeyNum& AKeyNum, bool AFunctional, TKeyType AKeyType, TEmployee* AEmployee,
                    TAccessRight* AAccessRight, bool AArIndividual, const QString& ADescription, TDateTime ACreated,
                    int AInsertIdx);
    // Memory only: files the key again under its present number.
    void _RefileKey(TFacKey* AKey, const TKeyNum& ANewNum);

    // ---- the employee list (uDbTypesFacEmps.cpp) -----------------------------------------------
    // Imports and pastes write the database first, in one transaction, and delete only after it
    // committed; a failed or stopped one leaves database and memory as they were.
    // The first employee from AStartIdx on whose three names match (ASCII case ignored); -1 for none.
    int FindEmployeeByName(const QString& AFirstName, const QString& ALastName, const QString& ASecondName,
                           int AStartIdx = 0) const;
    void SetAllEmpSelectFlag(bool AValue);
    // The employee's keys lose their holder.
    void DeleteEmployee(int AIdx);
    // True when any was deleted; a bit above 7 matches none.
    bool RemoveEmployeesWithState(int ABit);
    void ClearEmployees();
    bool ImportEmployees(const QString& AFilename, TBTableImport& AImporter, bool AClear,
                         const TProgressProc& AProgress = {});
    bool ImportEmployeesFromCsv(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ImportEmployeesFromMsExcel(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ImportEmployeesFromOoCalc(const QString& AFilename, bool AClear, const TProgressProc& AProgress = {});
    bool ExportEmployees(const QString& AFilename, TBTableExport& AExporter, const std::vector<TFacEmpColumnId>& ACols,
                         const TProgressProc& AProgress = {}) const;
    bool ExportEmployeesToCsv(const QString& AFilename, const std::vector<TFacEmpColumnId>& ACols,
                              const TProgressProc& AProgress = {}) const;
    bool ExportEmployeesToMsExcel(const QString& AFilename, bool AOldFormat, const std::vector<TFacEmpColumnId>& ACols,
                                  const TProgressProc& AProgress = {}) const;
    bool ExportEmployeesToOoCalc(const QString& AFilename, const std::vector<TFacEmpColumnId>& ACols,
                                 const TProgressProc& AProgress = {}) const;
    // "Brelvapp.Employees" version "1.0".
    TJSONObject ExportEmployeesToJson(bool AFlaggedOnly, int AStateBit) const;
    TJSONArray _ExportEmployeesToJson(bool AFlaggedOnly, int AStateBit) const;
    // AInsertIdx -1: new employees are appended and existing ones stay where they are.
    void ImportEmployeesFromJson(const TJSONValue& AJson, int AInsertIdx);
    void _ImportEmployeesFromJson(const TJSONArray& AItems, int AInsertIdx);

    // ---- posts and the key list (uDbTypesFacKeyList.cpp, uDbTypesFacKeyExchange.cpp) ---------
    // The post of that title (case ignored); with ACreate a missing one is added, else none.
    TPost* GetPostByTitle(const QString& ATitle, bool ACreate);
    // Its employees lose their post.
    void DeletePost(int AIdx);
    // AExact: equal in all 8 bytes. Else the same number, or a 3-byte and a longer number whose first
    // three bytes agree: the key an import or paste of that number updates.
    TFacKey* GetKeyByNum(const TKeyNum& AKeyNum, bool AExact) const;
    // The first key from AStartIdx on that is dual and whose second part is similar to AKeyNum; -1.
    int FindDualHiNum(const TKeyNum& AKeyNum, int AStartIdx) const;
    TFacKey* GetKeyByNumOrNew(const TKeyNum& AKeyNum, bool AFunctional, TKeyType AKeyType, TEmployee* AEmployee,
                              const QString& ADescription, TDateTime ACreated);
    void SetAllKeySelectFlag(bool AValue);
    bool RemoveKeysWithState(int ABit);
    // False when the key is not in the list.
    bool RemoveKey(TFacKey* AKey);
    void DeleteKey(int AIdx);
    void ClearKeys();
    // AFormat reads the key numbers (none: the default format).
    bool ImportKeys(const QString& AFilename, const TKeyFormat* AFormat, TBTableImport& AImporter, bool AClear,
                    const TProgressProc& AProgress = {});
    bool ImportKeysFromCsv(const QString& AFilename, const TKeyFormat* AFormat, bool AClear,
                           const TProgressProc& AProgress = {});
    bool ImportKeysFromMsExcel(const QString& AFilename, const TKeyFormat* AFormat, bool AClear,
                               const TProgressProc& AProgress = {});
    bool ImportKeysFromOoCalc(const QString& AFilename, const TKeyFormat* AFormat, bool AClear,
                              const TProgressProc& AProgress = {});
    bool ExportKeys(const QString& AFilename, TBTableExport& AExporter, const std::vector<TFacKeyColumnId>& ACols,
                    const TProgressProc& AProgress = {}) const;
    bool ExportKeysToCsv(const QString& AFilename, const std::vector<TFacKeyColumnId>& ACols,
                         const TProgressProc& AProgress = {}) const;
    bool ExportKeysToMsExcel(const QString& AFilename, bool AOldFormat, const std::vector<TFacKeyColumnId>& ACols,
                             const TProgressProc& AProgress = {}) const;
    bool ExportKeysToOoCalc(const QString& AFilename, const std::vector<TFacKeyColumnId>& ACols,
                            const TProgressProc& AProgress = {}) const;
    // "Brelvapp.FacKeys" version "1.0".
    TJSONObject ExportKeysToJson(bool AFlaggedOnly, int AStateBit) const;
    TJSONArray _ExportKeysToJson(bool AFlaggedOnly, int AStateBit) const;
    void ImportKeysFromJson(const TJSONValue& AJson, int AInsertIdx);
    void _ImportKeysFromJson(const TJSONArray& AItems, int AInsertIdx);
    // A controller key list ({"keys": {"keys": [...]}}): numbers, functional flags and types; the pasted
    // keys join the selection.
    void ImportCtrKeysFromJson(const TJSONValue& AJson, int AInsertIdx);

    // ---- the facility file (uDbTypesFacFile.cpp) ------------------------------------------------
    // "Brelvapp.Facility" version "1.1"; the folder is created when missing; errors raise.
    void ExportToJsonFile(const QString& AFilename) const;
    // False, nothing changed, when the file is no facility file of version 1.1 or older. With AClear the
    // facility afterwards holds exactly what the file holds. A failure leaves database and memory as
    // they were and raises.
    bool ImportFromJsonFile(const QString& AFilename, bool AClear);

private:
    // The "ctrs" of a facility file: the areas of this facility that the controllers lead into and out of.
    void ReadCtrAreas(const TJSONArray& ACtrs, bool AOldIds);
    static int32_t SignedCol(int32_t ACurrent, uint8_t ACol) { return ACurrent < 0 ? -ACol : ACol; }
    void SetSort(int32_t& VField, bool& VResort, int32_t AValue, const char* ATag, TFacUFlag AListFlag);
    void SortAreas();
    void SortDeps();
    void SortEmps();
    void SortKeys();
    void SortARs();
};

// The employee or key list's sort column without its sign.
inline int AbsSortCol(int32_t ASort)
{
    return ASort < 0 ? -ASort : ASort;
}
