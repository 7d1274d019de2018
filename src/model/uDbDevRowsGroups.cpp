// Controller-group rows: tables ctrgr and ctr_ctrgr.

#include "database/uDb.h"
#include "database/uDbAccess.h"
#include "model/uDbDevRows.h"
#include "model/uDbTypesCtrGroup.h"

namespace TDbDevRows {
namespace {
// Names the table for the shared TDb calls below that change or delete one row by its record id.
const QString CtrGrTag = QStringLiteral("ctrgr");

// Returns the list itself, not a copy, so the caller's push_back stores the group in its owner:
// the parent, or the top list when AParent is null.
TCtrGroupList& ListOf(TCtrGroup* AParent, TCtrGroupList& ATop)
{
    return AParent ? AParent->m_oGroups : ATop;
}
} // namespace

// Reads the tree as flat rows and links each group to its parent through VMap, so a parent's row
// has to be read before the rows of its children.
void GetCtrGroups(TDb& ADb, TCtrGroupOwnList& VList, QHash<int64_t, TCtrGroup*>& VMap,
                  const QHash<int64_t, TCtrInfo*>& ACtrMap)
{
    VList.clear();
    VMap.clear();
    // Members need a query of their own, because q stays open on the group rows while each group's
    // members are read.
    std::unique_ptr<TDbQuery> pMembers = TDbPlumbing::Query(ADb);
    // The recursion starts at rows without a parent, so a group whose parents never lead to such a
    // row is not loaded. With the limit 8, a level 7 row still brings in its children as level 8,
    // and a level 8 row fails 8 < 8 and ends the branch.
    TDbQuery& q = TDbPlumbing::Open(
        ADb,
        QStringLiteral("WITH RECURSIVE r(ctrgr_id, parent_ctrgr_id, title, description, collapsed, level) AS ( "
                       "SELECT ctrgr_id, parent_ctrgr_id, title, description, collapsed, 1 FROM ctrgr WHERE "
                       "parent_ctrgr_id IS NULL UNION ALL SELECT c.ctrgr_id, c.parent_ctrgr_id, c.title, "
                       "c.description, c.collapsed, r.level+1 FROM ctrgr c, r WHERE "
                       "(c.parent_ctrgr_id=r.ctrgr_id) and (r.level < :p0)) SELECT * FROM r"),
        {CtrGroupDepthLimit});
    struct TCloseQuery
    {
        TDbQuery& q;
        ~TCloseQuery() { q.Close(); }
    } closeQuery{q};
    while (!q.Eof()) {
        TCtrGroup* pParent = nullptr;
        int64_t nParentId = 0;
        // A group without a parent id, or with one not in VMap, keeps a null parent and goes to
        // the top list.
        if (TDb::TryGetFieldId(q, 1, nParentId))
            pParent = VMap.value(nParentId, nullptr);
        auto pNew = std::make_unique<TCtrGroup>();
        TCtrGroup* pGroup = pNew.get();
        pGroup->m_nDbRecId = q.AsInt64(0);
        pGroup->m_pParent = pParent;
        pGroup->m_sName = q.AsString(2);
        pGroup->m_sDescription = q.AsString(3);
        if (q.AsBoolean(4)) {
            pGroup->m_nState.Include(TCtrGroupState::cgsCollapsed);
            pGroup->m_nState.Include(TCtrGroupState::cgsDbCollapsed);
        }
        pMembers->OpenWith( QStringLiteral("SELECT ctr_id FROM ctr_ctrgr WHERE ctrgr_id=:p0"), {pGroup->m_nDbRecId});
        try {
            while (!pMembers->Eof()) {
                // A member whose controller is not in ACtrMap is skipped, so m_oCtrs holds no null
                // controller.
                if (TCtrInfo* pCtrI = ACtrMap.value(pMembers->AsInt64(0), nullptr))
                    pGroup->m_oCtrs.push_back(TCtrGroup::TCGCtr{pCtrI, {}});
                pMembers->Next();
            }
        } catch (...) {
            pMembers->Close();
            throw; // the half-built group is freed with pNew
        }
        pMembers->Close();
        // Entered only after the members are read, so an error there leaves no pointer to a freed
        // group in the map.
        VMap.insert(pGroup->m_nDbRecId, pGroup);
        ListOf(pParent, VList).push_back(std::move(pNew));
        q.Next();
    }
}

// The parent needs its record id before this call: with id 0 the row is stored without a parent
// and loads as a top-level group.
void AddCtrGroup(TDb& ADb, TCtrGroup& AGroup)
{
    AGroup.m_nDbRecId = TDbPlumbing::Insert(
        ADb, QStringLiteral("INSERT INTO ctrgr(title, description, parent_ctrgr_id) VALUES(:p0, :p1, :p2)"),
        {AGroup.m_sName, AGroup.m_sDescription, TDb::IdValue(AGroup.m_pParent ? AGroup.m_pParent->m_nDbRecId : 0)});
}

void AddCtrGroupCtr(TDb& ADb, int64_t AGroupId, int64_t ACtrId)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("INSERT INTO ctr_ctrgr(ctrgr_id, ctr_id) VALUES(:p0, :p1)"),
                      {AGroupId, ACtrId});
}

// Changes the row only; the in-memory group, its parent pointer and the owning lists are left to
// the caller.
void SetCtrGroupProperties(TDb& ADb, int64_t AId, const QString& AName, int64_t AParentId, const QString& ADescription)
{
    TDbPlumbing::Exec(
        ADb, QStringLiteral("UPDATE ctrgr SET title=:p0, description=:p1, parent_ctrgr_id=:p2 WHERE ctrgr_id=:p3"),
        {AName, ADescription, TDb::IdValue(AParentId), AId});
}

void SetCtrGroupCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed)
{
    ADb.SetCollapsed(CtrGrTag, AId, ACollapsed);
}

void SetCtrGroupTitle(TDb& ADb, int64_t AId, const QString& AName)
{
    ADb.SetTitle(CtrGrTag, AId, AName);
}

void SetCtrGroupDescription(TDb& ADb, int64_t AId, const QString& ADescription)
{
    ADb.SetDescription(CtrGrTag, AId, ADescription);
}

void RemoveCtrGroupCtr(TDb& ADb, int64_t AGroupId, int64_t ACtrId)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("DELETE FROM ctr_ctrgr WHERE ctrgr_id=:p0 AND ctr_id=:p1"),
                      {AGroupId, ACtrId});
}

void ClearCtrGroupCtrs(TDb& ADb, int64_t AGroupId)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("DELETE FROM ctr_ctrgr WHERE ctrgr_id=:p0"), {AGroupId});
}

void RemoveCtrGroup(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(CtrGrTag, AId);
}

void ClearCtrGroups(TDb& ADb)
{
    ADb.DeleteAllRecords(CtrGrTag);
}
} // namespace TDbDevRows
