// Adding and deleting tree nodes, and replacing an access right's permissions.

#include "database/uDb.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocBase.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacTreeNode.h"

#include <vector>

namespace {
// Adds and deletes the areas, departments and access rights of a facility and edits an access
// right's permission list, writing each change to the database too when one is open. Calls on a
// node forward with that node as the parent; a null parent stands for the facility's top list.
// Adds end in AddNode and deletes in DropNode. A delete first moves references into the doomed
// subtree to its parent, because they are plain pointers, and then drops the row, the map entries
// and the nodes in that order.
template <class TNode> bool InSubtree(const TNode* ANode, const TNode* ARoot)
{
    // A null reference lies in no subtree, so referrers without a node are left alone; the root
    // counts as inside.
    return ANode && (ANode == ARoot || ANode->IsChildOf(ARoot));
}

// Steps shared by every add: the node goes into its list, then into the database and the id map; a
// failure takes it out again and frees it.
template <class TNode, class FInsert>
TNode* AddNode(TFacility& AFac, std::unique_ptr<TNode> ANode, TNode* AParent, int AInsertIdx,
               QHash<int64_t, TNode*>* AMap, FInsert&& AInsertRow)
{
    // Checked before anything is linked: on this throw the list is untouched and ANode still owns
    // the node and frees it.
    if (AParent && AParent->m_pFacility != &AFac)
        throw Exception(
            QStringLiteral("\"%1\" cannot be placed below a node of another facility.").arg(ANode->m_sName));
    // Taken before the move below, which leaves ANode empty.
    TNode* pNode = ANode.get();
    pNode->m_pFacility = &AFac;
    pNode->m_pParent = AParent;
    TFacOwnList<TNode>& oList = AParent ? AParent->Children() : TFacNodeTraits<TNode>::Top(AFac);
    oList.Insert(AInsertIdx, std::move(ANode));
    try {
        // With no database open the node stays in its list but gets no map entry, so the id map
        // may hold fewer nodes than the tree.
        if (TDb* pDb = AFac.OpenDb()) {
            AInsertRow(*pDb, *pNode);
            if (AMap)
                AMap->insert(pNode->m_nDbRecId, pNode);
        }
    } catch (...) {
        // The map holds plain pointers, so the entry has to go before Delete frees the node; an id
        // of 0 is taken as never entered.
        if (AMap && pNode->m_nDbRecId)
            AMap->remove(pNode->m_nDbRecId);
        // The position is looked up because AInsertIdx need not be one: -1 is passed to append.
        oList.Delete(oList.IndexOf(pNode));
        throw;
    }
    AFac.AddUpdateFlag(AParent ? TFacNodeTraits<TNode>::ItemFlag : TFacNodeTraits<TNode>::ListFlag);
    // Sort 0 means unsorted and keeps the node where it was inserted. Otherwise the resort may
    // move it, so callers should rely on the returned pointer, not on AInsertIdx.
    if (TFacNodeTraits<TNode>::Sort(AFac) != 0)
        TFacNodeTraits<TNode>::Resort(AFac);
    return pNode;
}

// Unmaps the node and its whole subtree. The ids are read from the nodes, so this must run while
// they are still alive; an id that was never mapped is simply not found.
template <class TNode> void RemoveFromMap(QHash<int64_t, TNode*>* AMap, TNode* ANode)
{
    if (!AMap)
        return;
    AMap->remove(ANode->m_nDbRecId);
    TNode::EnumAll(ANode->Children(), [&](TNode* p) {
        AMap->remove(p->m_nDbRecId);
        return true;
    });
}

// Callers run this before they touch any reference, so a bad index changes nothing. With 3 items,
// 0 to 2 pass while -1 and 3 throw; an empty list refuses every index.
template <class TNode> void CheckIndex(const TFacOwnList<TNode>& AList, int AIdx)
{
    if (AIdx < 0 || AIdx >= AList.Count())
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(AIdx));
}

// Steps 3 to 5 of a delete: the row, the map entries, the node with its subtree.
template <class TNode, class FRemove>
void DropNode(TFacility& AFac, TFacOwnList<TNode>& AList, int AIdx, QHash<int64_t, TNode*>* AMap, FRemove&& ARemoveRow)
{
    TNode* pNode = AList[AIdx];
    // The row goes first: if its removal throws, the list and the map still hold the node.
    if (TDb* pDb = AFac.OpenDb())
        ARemoveRow(*pDb, pNode->m_nDbRecId);
    RemoveFromMap(AMap, pNode);
    AList.Delete(AIdx);
}

// Walks the children from the last to the first: a child with the bit goes with its subtree, any other
// is asked to do the same for its own children.
template <class TNode, class FDelete, class FDescend>
void RemoveWithBit(TFacOwnList<TNode>& AList, int ABit, FDelete&& ADelete, FDescend&& ADescend)
{
    // Going backwards keeps the indexes still to come valid. With A, B, C and the bit on A and C,
    // C goes at 2, B is descended into at 1, and A goes at 0.
    for (int i = AList.Count() - 1; i >= 0; --i) {
        // The callbacks may have shortened the list by more than one item, so the index is tested
        // again before use.
        if (i >= AList.Count())
            continue;
        TNode* p = AList[i];
        if (p->HasStateBit(ABit))
            ADelete(i);
        else
            ADescend(p);
    }
}
} // namespace

// ---- adds ----

TArea* TFacility::NewArea(const QString& AName, const QString& ADescription, bool ACollapsed, TArea* AParent,
                          int AInsertIdx)
{
    TUpdateGuard<TFacility> upd(*this);
    auto p = std::make_unique<TArea>();
    p->m_sName = AName;
    p->m_sDescription = ADescription;
    p->m_fCollapsed = ACollapsed;
    return AddNode(*this, std::move(p), AParent, AInsertIdx, DocAreaMap(), TDbFacRows::AddArea);
}

TDepartment* TFacility::NewDepartment(const QString& AName, const QString& ADescription, bool ACollapsed,
                                      TDepartment* AParent, TAccessRight* AAccessRight, int AInsertIdx)
{
    TUpdateGuard<TFacility> upd(*this);
    auto p = std::make_unique<TDepartment>();
    p->m_sName = AName;
    p->m_sDescription = ADescription;
    p->m_fCollapsed = ACollapsed;
    // Set before AddNode, so that the node already carries its access right when the row is
    // inserted.
    p->m_pAccessRight = AAccessRight;
    return AddNode(*this, std::move(p), AParent, AInsertIdx, &m_oDepMap, TDbFacRows::AddDepartment);
}

TAccessRight* TFacility::NewAccessRight(const QString& AName, const QString& ADescription, bool ACollapsed,
                                        TAccessRight* AParent, int AInsertIdx)
{
    TUpdateGuard<TFacility> upd(*this);
    auto p = std::make_unique<TAccessRight>(AParent);
    p->m_sName = AName;
    p->m_sDescription = ADescription;
    p->m_fCollapsed = ACollapsed;
    return AddNode(*this, std::move(p), AParent, AInsertIdx, &m_oARMap, TDbFacRows::AddAccessRight);
}

TArea* TArea::NewArea(const QString& AName, const QString& ADescription, bool ACollapsed, int AInsertIdx)
{
    return m_pFacility->NewArea(AName, ADescription, ACollapsed, this, AInsertIdx);
}

TDepartment* TDepartment::NewDepartment(const QString& AName, const QString& ADescription, bool ACollapsed,
                                        TAccessRight* AAccessRight, int AInsertIdx)
{
    return m_pFacility->NewDepartment(AName, ADescription, ACollapsed, this, AAccessRight, AInsertIdx);
}

TAccessRight* TAccessRight::NewAccessRight(const QString& AName, const QString& ADescription, bool ACollapsed,
                                           int AInsertIdx)
{
    return m_pFacility->NewAccessRight(AName, ADescription, ACollapsed, this, AInsertIdx);
}

// ---- deletes: referrers move to the deleted node's parent ----

namespace {
// Areas are referred to by the document's TCtrInfo entries, not by objects of the facility, so the
// search covers the whole document map and is skipped when there is no document.
void DeleteAreaAt(TFacility& AFac, TArea* AParent, TFacOwnList<TArea>& AList, int AIdx)
{
    CheckIndex(AList, AIdx);
    TUpdateGuard<TFacility> upd(AFac);
    TArea* pArea = AList[AIdx];
    if (g_pDbDocBase) {
        for (TCtrInfo* pCtr : g_pDbDocBase->m_oCtrMap) {
            const bool fIn = InSubtree(pCtr->m_pInArea, pArea);
            const bool fOut = InSubtree(pCtr->m_pOutArea, pArea);
            // Each side is replaced on its own: if only the in area lies in the subtree, it
            // becomes AParent and the out area is passed back unchanged.
            if (fIn || fOut)
                pCtr->SetAreas(fIn ? AParent : pCtr->m_pInArea, fOut ? AParent : pCtr->m_pOutArea, true);
        }
    }
    DropNode(AFac, AList, AIdx, TFacility::DocAreaMap(), TDbFacRows::RemoveArea);
    AFac.AddUpdateFlag(TFacUFlag::facufAreaList);
}

void DeleteDepartmentAt(TFacility& AFac, TDepartment* AParent, TFacOwnList<TDepartment>& AList, int AIdx)
{
    CheckIndex(AList, AIdx);
    TUpdateGuard<TFacility> upd(AFac);
    TDepartment* pDep = AList[AIdx];
    // Employees of nested departments move as well, straight to AParent, since the whole subtree
    // is about to be freed.
    for (TEmployee* pEmp : AFac.m_oEmps)
        if (InSubtree(pEmp->m_pDepartment, pDep))
            pEmp->SetDepartment(AParent, true);
    DropNode(AFac, AList, AIdx, &AFac.m_oDepMap, TDbFacRows::RemoveDepartment);
    AFac.AddUpdateFlag(AParent ? TFacUFlag::facufDep : TFacUFlag::facufDepList);
}

// Three kinds of referrer are moved: departments, employees and keys. If right C lies below B and
// B below A, deleting B gives a holder of C the right A; if B is at the top, the holder ends up
// with none.
void DeleteAccessRightAt(TFacility& AFac, TAccessRight* AParent, TFacOwnList<TAccessRight>& AList, int AIdx)
{
    CheckIndex(AList, AIdx);
    TUpdateGuard<TFacility> upd(AFac);
    TAccessRight* pRight = AList[AIdx];
    // Every department of the tree, not only the stored ones of the id map: a department added while the
    // database was closed must not keep a reference to the freed right either.
    TDepartment::EnumAll(AFac.m_oDeps, [&](TDepartment* pDep) {
        if (InSubtree(pDep->m_pAccessRight, pRight))
            pDep->SetAccessRight(AParent, true);
        return true;
    });
    for (TEmployee* pEmp : AFac.m_oEmps)
        if (InSubtree(pEmp->m_pAccessRight, pRight))
            pEmp->SetAccessRight(AParent, true);
    for (TFacKey* pKey : AFac.m_oKeys)
        if (InSubtree(pKey->m_pAccessRight, pRight))
            pKey->SetAccessRight(AParent, true);
    DropNode(AFac, AList, AIdx, &AFac.m_oARMap, TDbFacRows::RemoveAccessRight);
    AFac.AddUpdateFlag(TFacUFlag::facufArList);
}
} // namespace

void TArea::DeleteArea(int AIdx)
{
    DeleteAreaAt(*m_pFacility, this, m_oAreas, AIdx);
}

void TDepartment::DeleteDepartment(int AIdx)
{
    DeleteDepartmentAt(*m_pFacility, this, m_oDeps, AIdx);
}

void TAccessRight::DeleteAccessRight(int AIdx)
{
    DeleteAccessRightAt(*m_pFacility, this, m_oARs, AIdx);
}

// The null parent makes referrers lose their area instead of moving up a level.
void TFacility::DeleteArea(int AIdx)
{
    DeleteAreaAt(*this, nullptr, m_oAreas, AIdx);
}

void TFacility::DeleteDepartment(int AIdx)
{
    DeleteDepartmentAt(*this, nullptr, m_oDeps, AIdx);
}

void TFacility::DeleteAccessRight(int AIdx)
{
    DeleteAccessRightAt(*this, nullptr, m_oARs, AIdx);
}

// Tests only the nodes below this one, never this node's own bit. A flagged child takes its
// subtree along, whatever bits the nodes in it have.
void TArea::RemoveAreasWFlag(int ABit)
{
    TDocUpdateGuard upd;
    RemoveWithBit(
        m_oAreas, ABit, [&](int i) { DeleteArea(i); }, [&](TArea* p) { p->RemoveAreasWFlag(ABit); });
}

void TDepartment::RemoveDepartmentsWFlag(int ABit)
{
    // Held over the whole walk, around the guard that each single delete opens for itself.
    TUpdateGuard<TFacility> upd(*m_pFacility);
    RemoveWithBit(
        m_oDeps, ABit, [&](int i) { DeleteDepartment(i); }, [&](TDepartment* p) { p->RemoveDepartmentsWFlag(ABit); });
}

void TAccessRight::RemoveAccessRightsWFlag(int ABit)
{
    TDocUpdateGuard upd;
    RemoveWithBit(
        m_oARs, ABit, [&](int i) { DeleteAccessRight(i); }, [&](TAccessRight* p) { p->RemoveAccessRightsWFlag(ABit); });
}

// ---- permissions ----

bool TAccessRight::SetCtrPerms(const TArCtrPermsList& AList)
{
    // An equal list causes no database write and no update flag.
    if (m_oCtrPerms.IsEqual(AList))
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    const bool fCountChanged = m_oCtrPerms.Count() != AList.Count();
    // The changes are made on a copy, so an exception inside the transaction leaves m_oCtrPerms as
    // it was, matching the rolled-back rows.
    TArCtrPermsList oCopy = m_oCtrPerms;
    m_pFacility->InTransaction([&] {
        TDb* pDb = m_pFacility->OpenDb();
        // With A and B stored and B and C given, this pass rewrites B and adds C, and the next one
        // removes A. An entry found in both lists is written even if its values are the same.
        for (const TArCtrPerms& r : AList) {
            int i;
            if (oCopy.Find(r.m_pCtrInfo, i)) {
                oCopy[i] = r;
                if (pDb)
                    TDbFacRows::SetArCtrPerms(*pDb, m_nDbRecId, r);
            } else {
                oCopy.Insert(r);
                if (pDb)
                    TDbFacRows::AddArCtrPerms(*pDb, m_nDbRecId, r);
            }
        }
        // Runs backwards because Delete shifts the later entries. Those inserted above are found
        // in AList and stay.
        for (int i = oCopy.Count() - 1; i >= 0; --i) {
            if (AList.IndexOf(oCopy[i].m_pCtrInfo) >= 0)
                continue;
            if (pDb)
                TDbFacRows::RemoveArCtrPerms(*pDb, m_nDbRecId, oCopy[i].m_pCtrInfo->m_nDbRecId);
            oCopy.Delete(i);
        }
    });
    // Reached only once the transaction has gone through.
    m_oCtrPerms = std::move(oCopy);
    // Sort column 2 is affected only by the number of entries: exchanging one entry for another
    // needs no new sort.
    if (fCountChanged && AbsSortCol(m_pFacility->m_nArSort) == 2)
        m_pFacility->m_fSortARs = true;
    m_pFacility->AddUpdateFlag(TFacUFlag::facufAR);
    return true;
}

void TAccessRight::DeleteCtrPerms(int AIdx)
{
    if (AIdx < 0 || AIdx >= m_oCtrPerms.Count())
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(AIdx));
    TUpdateGuard<TFacility> upd(*m_pFacility);
    // The row is removed while the entry still exists, since its key is read from that entry; a
    // failure here leaves the list unchanged.
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::RemoveArCtrPerms(*pDb, m_nDbRecId, m_oCtrPerms[AIdx].m_pCtrInfo->m_nDbRecId);
    m_oCtrPerms.Delete(AIdx);
    // A delete always changes the count, so unlike SetCtrPerms no comparison is needed.
    if (AbsSortCol(m_pFacility->m_nArSort) == 2)
        m_pFacility->m_fSortARs = true;
    m_pFacility->AddUpdateFlag(TFacUFlag::facufAR);
}

void TAccessRight::ClearCtrPerms()
{
    if (m_oCtrPerms.IsEmpty())
        return;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    // One call removes the rows by this right's id, and memory is cleared only after it succeeded.
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::ClearArCtrPerms(*pDb, m_nDbRecId);
    m_oCtrPerms.Clear();
    m_pFacility->AddUpdateFlag(TFacUFlag::facufAR);
}
