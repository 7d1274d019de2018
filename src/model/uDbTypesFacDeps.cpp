// The facility's department list as a whole: removing flagged departments, clearing, and the table
// and fragment exchange.

#include "database/uDb.h"
#include "foundation/uExcelTable.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesColumnIds.h"
#include "model/uDbTypesFacTreeExchange.h"
#include "model/uDbTypesTableFiles.h"

using namespace FacTreeExchange;

namespace {

constexpr uint8_t LastDepCol = uint8_t(TFacDepColumnId::fdciDescription);

// The departments of a path, created where missing (appended, not collapsed, no access right; only
// the last one gets ADescription and AAccessRight); the Deleted bit of each is cleared.
TDepartment* WalkDepPath(TFacility& AFac, const QString& APath, const QString& ADescription,
                         TAccessRight* AAccessRight, TTreeEditLog<TDepartment>& ALog)
{
    const QStringList segs = PathSegments(APath);
    TDepartment* pNode = nullptr;
    for (int i = 0; i < segs.size(); ++i) {
        const TFacOwnList<TDepartment>& list = pNode ? pNode->m_oDeps : AFac.m_oDeps;
        const int idx = TDepartment::FindByName(list, segs[i]);
        if (idx >= 0) {
            pNode = list[idx];
        } else {
            // Only the department the path ends in gets the given values: for a two-segment path
            // with neither department present, the first is made bare and the second gets the
            // description and access right. One that already exists is not given them here; the
            // import callback sets its fields afterwards.
            const bool fLast = i + 1 == segs.size();
            pNode = AFac.NewDepartment(segs[i], fLast ? ADescription : QString(), false, pNode,
                                       fLast ? AAccessRight : nullptr, -1);
            ALog.Created(pNode);
        }
        // The bit goes from the ancestors as well, because TDepRemoval takes a topmost flagged
        // department together with everything below it.
        pNode->SetStateBit(DeletedBit, false);
    }
    return pNode;
}

// Removing the topmost flagged departments: their employees move to the removed department's parent.
// WriteDb changes the rows; ApplyMemory, after the commit, memory only.
class TDepRemoval
{
public:
    // Notes the moves without changing anything. With departments A > B > C and B flagged, the
    // employees in B and C are to go to A. With A flagged too and at the top, A is the only root,
    // and the employees of all three end with no department.
    TDepRemoval(TFacility& AFac, int ABit) : m_oFac(AFac), m_aRoots(TopmostWithBit(AFac.m_oDeps, ABit))
    {
        if (m_aRoots.empty())
            return;
        for (TEmployee* pEmp : AFac.m_oEmps)
            if (const TDepartment* pRoot = RootHolding(m_aRoots, static_cast<const TDepartment*>(pEmp->m_pDepartment)))
                m_aEmps.push_back({pEmp, pRoot->m_pParent});
    }
    bool IsEmpty() const { return m_aRoots.empty(); }
    // The employees' rows are moved before the departments' rows are deleted, so no stored
    // employee refers to a deleted department. The ids come from nodes that ApplyMemory drops, so
    // this has to run first; with no open database it does nothing.
    void WriteDb()
    {
        TDb* pDb = m_oFac.OpenDb();
        if (!pDb)
            return;
        // A null target, the parent of a top-level department, is stored as 0.
        for (const TEmpMove& m : m_aEmps)
            TDbFacRows::SetEmpDepartment(*pDb, m.m_pEmp->m_nDbRecId, m.m_pDep ? m.m_pDep->m_nDbRecId : 0);
        for (TDepartment* p : m_aRoots)
            TDbFacRows::RemoveDepartment(*pDb, p->m_nDbRecId);
    }
    // Employees are moved before DropNodes, so that none is left pointing at a dropped department;
    // the false keeps SetDepartment to memory, the rows being WriteDb's part.
    void ApplyMemory()
    {
        for (const TEmpMove& m : m_aEmps)
            m.m_pEmp->SetDepartment(m.m_pDep, false);
        DropNodes(m_oFac, m_aRoots, &m_oFac.m_oDepMap);
    }

private:
    struct TEmpMove
    {
        TEmployee* m_pEmp;
        TDepartment* m_pDep;
    };
    TFacility& m_oFac;
    std::vector<TDepartment*> m_aRoots;
    std::vector<TEmpMove> m_aEmps;
};

// A flagged department is written with its whole branch, the filter switched off below it. Flagged
// departments below an unflagged one are lifted into the caller's array: for X with the children Y
// and Z, both flagged, the result is Y and Z side by side, and X itself is missing.
TJSONArray DepItems(const TFacOwnList<TDepartment>& AList, bool AFlaggedOnly, int AStateBit)
{
    TJSONArray arr = TJSONArray::array();
    for (const TDepartment* p : AList) {
        if (AFlaggedOnly && !p->HasStateBit(AStateBit)) {
            // Flagged nodes below an unflagged one are written too: a cut deletes them.
            for (TJSONValue& o : DepItems(p->m_oDeps, true, AStateBit))
                arr.push_back(std::move(o));
            continue;
        }
        TJSONObject o = TJSONObject::object();
        JsonAddStr(o, "name", p->m_sName);
        JsonAddStr(o, "comment", p->m_sDescription);
        JsonAddBool(o, "collapsed", p->m_fCollapsed);
        // Written as a path rather than an id, so that the paste can look the right up in the
        // facility it goes to; ElementAccessRight does that.
        if (p->m_pAccessRight)
            JsonAddStr(o, "accessRight", p->m_pAccessRight->GetPath());
        if (!p->m_oDeps.IsEmpty())
            o["departments"] = DepItems(p->m_oDeps, false, AStateBit);
        arr.push_back(std::move(o));
    }
    return arr;
}

} // namespace

// Leaves the tree and its flags as they are; _RemoveDepartmentsWFlagMemory works from the same bit
// once the rows are committed and must find the same departments.
void TFacility::_RemoveDepartmentsWFlagRows(int ABit)
{
    TDepRemoval(*this, ABit).WriteDb();
}

void TFacility::_RemoveDepartmentsWFlagMemory(int ABit)
{
    RemoveFlaggedFromMemory<TDepRemoval>(*this, ABit);
}

void TFacility::RemoveDepartmentsWFlag(int ABit)
{
    if (!m_oDeps.IsEmpty())
        RemoveFlagged<TDepRemoval>(*this, ABit);
}

void TFacility::ClearDepartments()
{
    if (m_oDeps.IsEmpty())
        return;
    TUpdateGuard<TFacility> upd(*this);
    // Deleting the rows clears the employees' stored references by itself.
    if (TDb* pDb = OpenDb())
        TDbFacRows::ClearFacDepartments(*pDb, m_nDbRecId);
    // The employees' pointers and the id map are emptied before Clear, so that neither still
    // refers to a department the list has let go.
    for (TEmployee* pEmp : m_oEmps)
        pEmp->SetDepartment(nullptr, false);
    m_oDepMap.clear();
    m_oDeps.Clear();
    AddUpdateFlag(TFacUFlag::facufDepList);
}

// ---- table exchange ----

bool TFacility::ImportDepartments(const QString& AFilename, TBTableImport& AImporter, bool AClear,
                                  const TProgressProc& AProgress)
{
    using C = TFacDepColumnId;
    const uint8_t nAr = uint8_t(C::fdciAccessRight);
    const uint8_t nDesc = uint8_t(C::fdciDescription);
    return ImportTreeTable<TDepartment, TDepRemoval>(
        *this, AFilename, AImporter, AClear, AProgress, LastDepCol, uint8_t(C::fdciNoE), FindFacDepColumnId,
        &m_oDepMap, [&](const TTableRow& r, TTreeEditLog<TDepartment>& log) {
            // An empty cell resolves to none; a path that names no access right does not resolve.
            TAccessRight* pAr = nullptr;
            // There are three cases. Without the access-right column, or with an unknown path,
            // fArResolved is false: an existing department keeps its right and a new one gets
            // none. An empty cell resolves to none and takes the right away. A known path sets the
            // right.
            const bool fArResolved = r.Has(nAr) && FindAccessRightByPath(r.Cell(nAr), pAr);
            // A failed lookup must not hand a leftover pointer on to WalkDepPath.
            if (!fArResolved)
                pAr = nullptr;
            TDepartment* pDep = WalkDepPath(*this, r.Cell(1), r.Has(nDesc) ? r.Cell(nDesc) : QString(), pAr, log);
            if (!pDep)
                return;
            // Comes before both setters, so that the log sees the department as it was.
            log.Touch(pDep);
            // The true has the change stored as well, where the removal passes false to stay in
            // memory.
            if (fArResolved)
                pDep->SetAccessRight(pAr, true);
            if (r.Has(nDesc))
                pDep->SetDescription(r.Cell(nDesc));
        });
}

bool TFacility::ImportDepartmentsFromCsv(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    return ImportDepartments(AFilename, *NewCsvTableImport(), AClear, AProgress);
}

bool TFacility::ImportDepartmentsFromMsExcel(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    TExcelTableImport xl;
    return ImportDepartments(AFilename, xl, AClear, AProgress);
}

bool TFacility::ImportDepartmentsFromOoCalc(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    TOOCalcTableImport calc;
    return ImportDepartments(AFilename, calc, AClear, AProgress);
}

bool TFacility::ExportDepartments(const QString& AFilename, TBTableExport& AExporter,
                                  const std::vector<TFacDepColumnId>& ACols, const TProgressProc& AProgress) const
{
    // Every department of the tree is written: the id map would leave out those made while the database
    // was closed.
    return ExportTreeTable<TDepartment>(*this, AFilename, AExporter, TMyTableId::mtiFacDeps, ACols, AProgress,
                                        [&](const TDepartment* p, TFacDepColumnId c) {
                                            switch (c) {
                                            case TFacDepColumnId::fdciDepartment:
                                                AExporter.SetValue(p->GetPath());
                                                break;
                                            case TFacDepColumnId::fdciNoE:
                                                AExporter.SetValue(int64_t(p->m_nEmployees));
                                                break;
                                            case TFacDepColumnId::fdciAccessRight:
                                                // No right gives an empty cell, which the import
                                                // reads back as none.
                                                AExporter.SetValue(p->m_pAccessRight ? p->m_pAccessRight->GetPath()
                                                                                     : QString());
                                                break;
                                            case TFacDepColumnId::fdciDescription:
                                                AExporter.SetValue(p->m_sDescription);
                                                break;
                                            default:
                                                AExporter.SetValue(QString());
                                            }
                                        });
}

bool TFacility::ExportDepartmentsToCsv(const QString& AFilename, const std::vector<TFacDepColumnId>& ACols,
                                       const TProgressProc& AProgress) const
{
    return ExportDepartments(AFilename, *NewCsvTableExport(), ACols, AProgress);
}

bool TFacility::ExportDepartmentsToMsExcel(const QString& AFilename, bool AOldFormat,
                                           const std::vector<TFacDepColumnId>& ACols,
                                           const TProgressProc& AProgress) const
{
    using C = TFacDepColumnId;
    // The second list holds the three columns written as text; the employee count goes out as a
    // number and is not in it.
    const auto xl = NewExcelTableExport(
        TMyTableId::mtiFacDeps, ColumnNumbers(ACols),
        ColumnNumbers(std::vector<C>{C::fdciDepartment, C::fdciAccessRight, C::fdciDescription}), AOldFormat);
    return ExportDepartments(AFilename, *xl, ACols, AProgress);
}

bool TFacility::ExportDepartmentsToOoCalc(const QString& AFilename, const std::vector<TFacDepColumnId>& ACols,
                                          const TProgressProc& AProgress) const
{
    const auto calc = NewOOCalcTableExport(TMyTableId::mtiFacDeps, ColumnNumbers(ACols));
    return ExportDepartments(AFilename, *calc, ACols, AProgress);
}

// ---- fragments ----

TJSONObject TFacility::ExportDepartmentsToJson(bool AFlaggedOnly, int AStateBit) const
{
    // Puts the fragment's name around the same items that _ExportDepartmentsToJson hands out as a
    // bare array.
    return FragmentObject(DepartmentsFragmentName, "departments", DepItems(m_oDeps, AFlaggedOnly, AStateBit));
}

TJSONArray TFacility::_ExportDepartmentsToJson(bool AFlaggedOnly, int AStateBit) const
{
    return DepItems(m_oDeps, AFlaggedOnly, AStateBit);
}

namespace {

// The element's "accessRight" path looked up in the access-right tree; none when missing or not found.
TAccessRight* ElementAccessRight(const TFacility& AFac, const TJSONValue& AElement)
{
    // A path that is not found is no error: the department is pasted without a right.
    QString sAr;
    TAccessRight* pAr = nullptr;
    if (!JsonTryGetStr(AElement, "accessRight", sAr) || sAr.isEmpty() || !AFac.FindAccessRightByPath(sAr, pAr))
        return nullptr;
    return pAr;
}

} // namespace

namespace {
void PasteDepItems(TFacility& AFac, const TJSONArray& AItems, TDepartment* AParent, int AInsertIdx,
                   TTreeEditLog<TDepartment>& ALog)
{
    // A new department gets its right on creation. The second callback sets it on one that is
    // already there, also when the element names no right or an unknown path, so that department
    // then loses the right it had; the table import keeps it for an unknown path.
    ImportFragmentItems(
        AFac, AItems, AParent, AInsertIdx, "departments", ALog,
        [&](const TJSONValue& e, TDepartment* AUnder, const QString& AName, const QString& AComment, bool ACollapsed,
            int AIdx) {
            return AFac.NewDepartment(AName, AComment, ACollapsed, AUnder, ElementAccessRight(AFac, e), AIdx);
        },
        [&](TDepartment* p, const TJSONValue& e) { p->SetAccessRight(ElementAccessRight(AFac, e), true); });
}
} // namespace

void TFacility::ImportDepartmentsFromJson(const TJSONValue& AJson, TDepartment* AParent, int AInsertIdx)
{
    // The paste works on the array and the log it is handed; only the parent and the position come
    // from this method's own arguments.
    ImportFragment<TDepartment>(
        *this, AJson, "departments", &m_oDepMap, [&](const TJSONArray& AItems, TTreeEditLog<TDepartment>& log) {
            PasteDepItems(*this, AItems, AParent, AInsertIdx, log);
        });
}

// Expects the array itself, not the object around it. The log lives just for this call, and no
// transaction or update guard is opened in this body.
void TFacility::_ImportDepartmentsFromJson(const TJSONArray& AItems, TDepartment* AParent, int AInsertIdx)
{
    TTreeEditLog<TDepartment> log(*this, &m_oDepMap);
    PasteDepItems(*this, AItems, AParent, AInsertIdx, log);
}
