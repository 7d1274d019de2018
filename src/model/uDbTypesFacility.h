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
class TDbDoc;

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

private:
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
