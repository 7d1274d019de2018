// The facility's access-right list as a whole: removing flagged rights, clearing, and the table and
// fragment exchange with the rights' controller permissions.

#include "database/uDb.h"
#include "foundation/uAppTypes.h"
#include "foundation/uExcelTable.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocBase.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesColumnIds.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacMemento.h"
#include "model/uDbTypesFacTreeExchange.h"
#include "model/uDbTypesTableFiles.h"

using namespace FacTreeExchange;

namespace {

constexpr uint8_t LastArCol = uint8_t(TFacArColumnId::farciDescription);
// The packed versions of the fragment: 1.0 named controllers by their old ids.
constexpr uint32_t ArVersion10 = 1;
// The major number sits in the low byte and the minor in the next one: 1.0 is 1, and 1.1 is 1 + 1
// * 256 = 0x101.
constexpr uint32_t ArVersion11 = 0x101;

// Zero is written where the holder is left with no right.
int64_t ArId(const TAccessRight* p)
{
    return p ? p->m_nDbRecId : 0;
}

// The rights of a path, created where missing (appended, not collapsed; only the last one gets
// ADescription); the Deleted bit of each is cleared. None for a path without a segment.
TAccessRight* WalkArPath(TFacility& AFac, const QString& APath, const QString& ADescription,
                         TTreeEditLog<TAccessRight>& ALog)
{
    const QStringList segs = PathSegments(APath);
    TAccessRight* pNode = nullptr;
    // A segment is looked up only among the children of the right found before it, the first one
    // in the facility's top list, so the same name may occur in different branches.
    for (int i = 0; i < segs.size(); ++i) {
        const TFacOwnList<TAccessRight>& list = pNode ? pNode->m_oARs : AFac.m_oARs;
        const int idx = TAccessRight::FindByName(list, segs[i]);
        if (idx >= 0) {
            pNode = list[idx];
        } else {
            pNode = AFac.NewAccessRight(segs[i], i + 1 == segs.size() ? ADescription : QString(), false, pNode, -1);
            ALog.Created(pNode);
        }
        pNode->SetStateBit(DeletedBit, false);
    }
    return pNode;
}

// Removing the topmost flagged rights: the departments, employees and keys that refer to one of them,
// or to a right below it, get the removed right's parent. WriteDb changes the rows; ApplyMemory, after
// the commit, memory only.
class TArRemoval
{
public:
    TArRemoval(TFacility& AFac, int ABit) : TArRemoval(AFac, TopmostWithBit(AFac.m_oARs, ABit)) {}
    // ARoots must not hold a right together with one of its descendants, or a holder could be
    // moved to a parent that is itself removed. The flag constructor passes the topmost flagged
    // rights, RemoveTopAccessRightsWFlag members of the top list only. For A > B > C with root B,
    // an employee holding B or C gets A; with A as the root and at the top, the parent is null and
    // the employee ends without a right. Nothing is changed yet, the moves are only noted.
    TArRemoval(TFacility& AFac, std::vector<TAccessRight*> ARoots) : m_oFac(AFac), m_aRoots(std::move(ARoots))
    {
        if (m_aRoots.empty())
            return;
        // Every department of the tree, also those made while the database was closed.
        TDepartment::EnumAll(AFac.m_oDeps, [&](TDepartment* p) {
            if (const TAccessRight* r = RootHolding(m_aRoots, static_cast<const TAccessRight*>(p->m_pAccessRight)))
                m_aDeps.push_back({p, r->m_pParent});
            return true;
        });
        for (TEmployee* p : AFac.m_oEmps)
            if (const TAccessRight* r = RootHolding(m_aRoots, static_cast<const TAccessRight*>(p->m_pAccessRight)))
                m_aEmps.push_back({p, r->m_pParent});
        for (TFacKey* p : AFac.m_oKeys)
            if (const TAccessRight* r = RootHolding(m_aRoots, static_cast<const TAccessRight*>(p->m_pAccessRight)))
                m_aKeys.push_back({p, r->m_pParent});
    }
    bool IsEmpty() const { return m_aRoots.empty(); }
    // References are moved first and the rights' rows deleted last, so no department, employee or
    // key row is left referring to a deleted right. The record ids come from the nodes, which is
    // why this runs before ApplyMemory; with no open database it does nothing.
    void WriteDb()
    {
        TDb* pDb = m_oFac.OpenDb();
        if (!pDb)
            return;
        for (const auto& m : m_aDeps)
            TDbFacRows::SetDepAccessRight(*pDb, m.m_pItem->m_nDbRecId, ArId(m.m_pRight));
        for (const auto& m : m_aEmps)
            TDbFacRows::SetEmpAccessRight(*pDb, m.m_pItem->m_nDbRecId, ArId(m.m_pRight));
        for (const auto& m : m_aKeys)
            TDbFacRows::SetKeyAccessRight(*pDb, m.m_pItem->m_nDbRecId, ArId(m.m_pRight));
        for (TAccessRight* p : m_aRoots)
            TDbFacRows::RemoveAccessRight(*pDb, p->m_nDbRecId);
    }
    // The false keeps SetAccessRight to memory, as storing the change is WriteDb's part. DropNodes
    // comes last, because until then departments, employees and keys may still point into the
    // removed branches.
    void ApplyMemory()
    {
        for (const auto& m : m_aDeps)
            m.m_pItem->SetAccessRight(m.m_pRight, false);
        for (const auto& m : m_aEmps)
            m.m_pItem->SetAccessRight(m.m_pRight, false);
        for (const auto& m : m_aKeys)
            m.m_pItem->SetAccessRight(m.m_pRight, false);
        DropNodes(m_oFac, m_aRoots, &m_oFac.m_oARMap);
    }

private:
    // One holder and the right it is to get, null for none; the same shape serves departments,
    // employees and keys.
    template <class T> struct TMove
    {
        T* m_pItem;
        TAccessRight* m_pRight;
    };
    TFacility& m_oFac;
    std::vector<TAccessRight*> m_aRoots;
    std::vector<TMove<TDepartment>> m_aDeps;
    std::vector<TMove<TEmployee>> m_aEmps;
    std::vector<TMove<TFacKey>> m_aKeys;
};

// Only AList itself is filtered: below a written right its whole branch is written, flagged or not.
TJSONArray ArItems(const TFacOwnList<TAccessRight>& AList, bool AFlaggedOnly, int AStateBit)
{
    TJSONArray arr = TJSONArray::array();
    for (const TAccessRight* p : AList) {
        // An unflagged right is skipped with its branch, even if a flagged one lies below it.
        // RemoveTopAccessRightsWFlag picks from the top list in the same way, so for the same bit
        // both cover the same rights.
        if (AFlaggedOnly && !p->HasStateBit(AStateBit))
            continue;
        // Room for the most keys a right can have: name, comment, collapsed, ctrPerms and
        // accessRights.
        TJSONObject o = ReservedObject(5);
        JsonAddStr(o, "name", p->m_sName);
        JsonAddStr(o, "comment", p->m_sDescription);
        JsonAddBool(o, "collapsed", p->m_fCollapsed);
        if (!p->m_oCtrPerms.IsEmpty()) {
            TJSONArray perms = TJSONArray::array();
            for (const TArCtrPerms& r : p->m_oCtrPerms) {
                TJSONObject e = TJSONObject::object();
                // The controller goes out under its m_nId, which ElementPerms looks up in the
                // document; slot 0 is "in" and slot 1 is "out" on both sides.
                JsonAddUInt(e, "ctrId", r.m_pCtrInfo->m_nId);
                JsonAddUInt(e, "in", r.m_aTZs[0]);
                JsonAddUInt(e, "out", r.m_aTZs[1]);
                perms.push_back(std::move(e));
            }
            o["ctrPerms"] = std::move(perms);
        }
        if (!p->m_oARs.IsEmpty())
            o["accessRights"] = ArItems(p->m_oARs, false, AStateBit);
        arr.push_back(std::move(o));
    }
    return arr;
}

// The element's permissions on the controllers the document knows; the others are dropped.
TArCtrPermsList ElementPerms(const TJSONValue& AElement, uint32_t AVersion)
{
    TArCtrPermsList l;
    const TJSONValue* pArr = nullptr;
    // A missing array and a missing document both give an empty list, not an error.
    if (!JsonTryGetArray(AElement, "ctrPerms", pArr) || !pArr || !g_pDbDocBase)
        return l;
    for (const TJSONValue& e : *pArr) {
        uint32_t nId = 0;
        if (!e.is_object() || !JsonTryGetUInt(e, "ctrId", nId))
            continue;
        // The old id has to be converted before the lookup, which goes by the current ids.
        if (AVersion == ArVersion10)
            nId = UpgradeOldCtrId(nId);
        TCtrInfo* pCtr = g_pDbDocBase->GetCtrInfo(nId);
        if (!pCtr)
            continue;
        TArCtrPerms r;
        r.m_pCtrInfo = pCtr;
        JsonTryGetWord(e, "in", r.m_aTZs[0]);
        JsonTryGetWord(e, "out", r.m_aTZs[1]);
        l.Insert(r);
    }
    return l;
}

} // namespace

// ---- removal and clearing ----

void TFacility::_RemoveAccessRightsWFlagRows(int ABit)
{
    // Writes rows only; the nodes stay in the tree, still flagged, so that
    // _RemoveAccessRightsWFlagMemory can find the same roots again after the commit. Clearing the
    // bit in between would leave rights in memory whose rows are gone.
    TArRemoval(*this, ABit).WriteDb();
}

void TFacility::_RemoveAccessRightsWFlagMemory(int ABit)
{
    RemoveFlaggedFromMemory<TArRemoval>(*this, ABit);
}

void TFacility::RemoveAccessRightsWFlag(int ABit)
{
    if (!m_oARs.IsEmpty())
        RemoveFlagged<TArRemoval>(*this, ABit);
}

// Looks at the top list only: a flagged right below an unflagged one stays, where
// RemoveAccessRightsWFlag would remove it. Top-level rights have no parent, so whoever holds one
// of these, or a right below it, ends with none.
void TFacility::RemoveTopAccessRightsWFlag(int ABit)
{
    std::vector<TAccessRight*> aRoots;
    for (TAccessRight* p : m_oARs)
        if (p->HasStateBit(ABit))
            aRoots.push_back(p);
    TArRemoval r(*this, std::move(aRoots));
    RunRemoval(*this, r);
}

void TFacility::ClearAccessRights()
{
    if (m_oARs.IsEmpty())
        return;
    TUpdateGuard<TFacility> upd(*this);
    // Deleting the rows clears the stored references and permissions by itself.
    if (TDb* pDb = OpenDb())
        TDbFacRows::ClearFacAccessRights(*pDb, m_nDbRecId);
    // Departments, employees and keys drop their pointers before Clear empties the list that holds
    // the rights. The false leaves the rows alone, since deleting the rights' rows has dealt with
    // them; with no open database only memory changes.
    TDepartment::EnumAll(m_oDeps, [](TDepartment* p) {
        p->SetAccessRight(nullptr, false);
        return true;
    });
    for (TEmployee* p : m_oEmps)
        p->SetAccessRight(nullptr, false);
    for (TFacKey* p : m_oKeys)
        p->SetAccessRight(nullptr, false);
    // This map belongs to the facility, so it can be emptied whole, unlike the area map.
    m_oARMap.clear();
    m_oARs.Clear();
    AddUpdateFlag(TFacUFlag::facufArList);
}

// ---- table exchange ----

bool TFacility::ImportAccessRights(const QString& AFilename, TBTableImport& AImporter, bool AClear,
                                   const TProgressProc& AProgress)
{
    const uint8_t nDesc = uint8_t(TFacArColumnId::farciDescription);
    return ImportTreeTable<TAccessRight, TArRemoval>(
        *this, AFilename, AImporter, AClear, AProgress, LastArCol, uint8_t(TFacArColumnId::farciNoC), FindFacArColumnId,
        &m_oARMap, [&](const TTableRow& r, TTreeEditLog<TAccessRight>& log) {
            TAccessRight* p = WalkArPath(*this, r.Cell(1), r.Has(nDesc) ? r.Cell(nDesc) : QString(), log);
            // The description changes only if the table has that column; an existing right then
            // takes the cell's text even if it is empty. Touch precedes the setter so that the log
            // can keep the old state.
            if (p && r.Has(nDesc)) {
                log.Touch(p);
                p->SetDescription(r.Cell(nDesc));
            }
        });
}

bool TFacility::ImportAccessRightsFromCsv(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    return ImportAccessRights(AFilename, *NewCsvTableImport(), AClear, AProgress);
}

bool TFacility::ImportAccessRightsFromMsExcel(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    TExcelTableImport xl;
    return ImportAccessRights(AFilename, xl, AClear, AProgress);
}

bool TFacility::ImportAccessRightsFromOoCalc(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    TOOCalcTableImport calc;
    return ImportAccessRights(AFilename, calc, AClear, AProgress);
}

bool TFacility::ExportAccessRights(const QString& AFilename, TBTableExport& AExporter,
                                   const std::vector<TFacArColumnId>& ACols, const TProgressProc& AProgress) const
{
    return ExportTreeTable<TAccessRight>(*this, AFilename, AExporter, TMyTableId::mtiFacARs, ACols, AProgress,
                                         [&](const TAccessRight* p, TFacArColumnId c) {
                                             switch (c) {
                                             case TFacArColumnId::farciAccessRight:
                                                 AExporter.SetValue(p->GetPath());
                                                 break;
                                             case TFacArColumnId::farciNoC:
                                                 // Counts the permissions set on this right itself,
                                                 // not those of the rights below it; the import
                                                 // callback does not read this column back.
                                                 AExporter.SetValue(int64_t(p->m_oCtrPerms.Count()));
                                                 break;
                                             case TFacArColumnId::farciDescription:
                                                 AExporter.SetValue(p->m_sDescription);
                                                 break;
                                             default:
                                                 AExporter.SetValue(QString());
                                             }
                                         });
}

bool TFacility::ExportAccessRightsToCsv(const QString& AFilename, const std::vector<TFacArColumnId>& ACols,
                                        const TProgressProc& AProgress) const
{
    return ExportAccessRights(AFilename, *NewCsvTableExport(), ACols, AProgress);
}

bool TFacility::ExportAccessRightsToMsExcel(const QString& AFilename, bool AOldFormat,
                                            const std::vector<TFacArColumnId>& ACols,
                                            const TProgressProc& AProgress) const
{
    using C = TFacArColumnId;
    // The second list names the path and the description, which are written as text; the count
    // goes out as a number and is not in it.
    const auto xl =
        NewExcelTableExport(TMyTableId::mtiFacARs, ColumnNumbers(ACols),
                            ColumnNumbers(std::vector<C>{C::farciAccessRight, C::farciDescription}), AOldFormat);
    return ExportAccessRights(AFilename, *xl, ACols, AProgress);
}

bool TFacility::ExportAccessRightsToOoCalc(const QString& AFilename, const std::vector<TFacArColumnId>& ACols,
                                           const TProgressProc& AProgress) const
{
    const auto calc = NewOOCalcTableExport(TMyTableId::mtiFacARs, ColumnNumbers(ACols));
    return ExportAccessRights(AFilename, *calc, ACols, AProgress);
}

// ---- fragments ----

TJSONObject TFacility::ExportAccessRightsToJson(bool AFlaggedOnly, int AStateBit) const
{
    return FragmentObject(AccessRightsFragmentName, "accessRights", _ExportAccessRightsToJson(AFlaggedOnly, AStateBit),
                          AccessRightsFragmentVersion);
}

TJSONArray TFacility::_ExportAccessRightsToJson(bool AFlaggedOnly, int AStateBit) const
{
    return ArItems(m_oARs, AFlaggedOnly, AStateBit);
}

// Anything without an "accessRights" array is ignored without an error. Otherwise the fragment is
// checked before anything is touched, then pasted in a transaction under a memento: if the paste
// fails, the transaction covers the rows and the memento the memory, and the exception goes on to
// the caller.
void TFacility::ImportAccessRightsFromJson(const TJSONValue& AJson, TAccessRight* AParent, int AInsertIdx)
{
    if (!AJson.is_object() || !AJson.contains("accessRights") || !AJson["accessRights"].is_array())
        return;
    RefuseFacJson(FacListJsonFault("accessRights", AJson["accessRights"]));
    TDocUpdateGuard docUpd;
    TUpdateGuard<TFacility> upd(*this);
    // Has to be taken before the selection is cleared and the first right is made, since Restore
    // can only go back to this point.
    TFacMemento memo(*this);
    SetAllArSelectFlag(false);
    AddUpdateFlag(TFacUFlag::facufArList);
    try {
        // The version is fixed here, so controller ids are taken as they stand; ElementPerms
        // converts them only for a caller that passes 1.0.
        InTransaction([&] { _ImportAccessRightsFromJson(AJson["accessRights"], ArVersion11, AParent, AInsertIdx); });
    } catch (...) {
        memo.Restore();
        throw;
    }
}

void TFacility::_ImportAccessRightsFromJson(const TJSONArray& AItems, uint32_t AVersion, TAccessRight* AParent,
                                            int AInsertIdx)
{
    // The log is not needed to undo (callers keep a memento); the shared paste wants one.
    TTreeEditLog<TAccessRight> log(*this, &m_oARMap);
    // A new right is made first and then given its permissions; an empty list is not set, as the
    // right has none yet. The second callback works on a right that is already there and sets even
    // an empty list, so an element without "ctrPerms" leaves that right with no permissions.
    ImportFragmentItems(
        *this, AItems, AParent, AInsertIdx, "accessRights", log,
        [&](const TJSONValue& e, TAccessRight* AUnder, const QString& AName, const QString& AComment, bool ACollapsed,
            int AIdx) {
            TAccessRight* p = NewAccessRight(AName, AComment, ACollapsed, AUnder, AIdx);
            const TArCtrPermsList perms = ElementPerms(e, AVersion);
            if (!perms.IsEmpty())
                p->SetCtrPerms(perms);
            return p;
        },
        [&](TAccessRight* p, const TJSONValue& e) { p->SetCtrPerms(ElementPerms(e, AVersion)); });
}
