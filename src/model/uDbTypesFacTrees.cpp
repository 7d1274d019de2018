// Node setters, collapsed states and the access computation of areas, departments and access rights.

#include "model/uDbTypesFacTrees.h"

#include "foundation/uUpdateBracket.h"
#include "model/uDbDocBase.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacTreeNode.h"

// ---- TArCtrPermsList ----

bool TArCtrPermsList::Find(const TCtrInfo* ACtr, int& AIdx) const
{
    // The ids descend, so a larger id at mid sends the search to the right half; the loop ends at
    // the first entry whose id is not above nId. With ids 9, 5, 2, a search for 5 ends at index 1
    // and a search for 4 ends at 2, between 5 and 2.
    const uint32_t nId = ACtr->m_nId;
    int lo = 0;
    int hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (m_aItems[static_cast<std::size_t>(mid)].m_pCtrInfo->m_nId > nId)
            lo = mid + 1;
        else
            hi = mid;
    }
    AIdx = lo;
    // Two records with one id never coexist, but a lookup also compares the controller itself.
    for (int i = lo; i < Count() && m_aItems[static_cast<std::size_t>(i)].m_pCtrInfo->m_nId == nId; ++i) {
        if (m_aItems[static_cast<std::size_t>(i)].m_pCtrInfo == ACtr) {
            AIdx = i;
            return true;
        }
    }
    // AIdx still holds the position from the binary search, so inserting there keeps the
    // descending order.
    return false;
}

// Find dereferences its argument, so a null controller is answered with -1 before the call. Find
// sets i on both outcomes.
int TArCtrPermsList::IndexOf(const TCtrInfo* ACtr) const
{
    int i;
    return ACtr && Find(ACtr, i) ? i : -1;
}

// ARec.m_pCtrInfo must not be null, because Find reads its id.
int TArCtrPermsList::Insert(const TArCtrPerms& ARec)
{
    int i;
    if (Find(ARec.m_pCtrInfo, i))
        m_aItems[static_cast<std::size_t>(i)] = ARec;
    else
        m_aItems.insert(m_aItems.begin() + i, ARec);
    return i;
}

// Comparing index by index is enough because both lists follow the same id order; controllers are
// matched by pointer, not by id.
bool TArCtrPermsList::IsEqual(const TArCtrPermsList& AOther) const
{
    if (Count() != AOther.Count() || Count() == 0)
        return false;
    for (int i = 0; i < Count(); ++i) {
        const TArCtrPerms& a = (*this)[i];
        const TArCtrPerms& b = AOther[i];
        if (a.m_pCtrInfo != b.m_pCtrInfo || a.m_aTZs[0] != b.m_aTZs[0] || a.m_aTZs[1] != b.m_aTZs[1])
            return false;
    }
    return true;
}

// ---- shared node operations ----

namespace {
// The row is written before memory changes, so an exception from AWrite leaves the node and the
// flags as they were. Without an open database the change is made in memory only.
template <class TNode, class FWrite> bool SetNodeDescription(TNode& ANode, const QString& AValue, FWrite&& AWrite)
{
    if (AValue == ANode.m_sDescription)
        return false;
    TFacility& oFac = *ANode.m_pFacility;
    TUpdateGuard<TFacility> upd(oFac);
    if (TDb* pDb = oFac.OpenDb())
        AWrite(*pDb, ANode.m_nDbRecId, AValue);
    ANode.m_sDescription = AValue;
    oFac.AddUpdateFlag(TFacNodeTraits<TNode>::ItemFlag);
    ResortIfCol<TNode>(oFac, TFacNodeTraits<TNode>::DescCol);
    return true;
}

// Writes no row: the new state stays in memory, and CollapseChanged decides whether the document
// counts as modified.
template <class TNode> bool SetNodeCollapseFlag(TNode& ANode, bool AValue)
{
    if (AValue == ANode.m_fCollapsed)
        return false;
    TFacility& oFac = *ANode.m_pFacility;
    TUpdateGuard<TFacility> upd(oFac);
    ANode.m_fCollapsed = AValue;
    oFac.AddUpdateFlag(TFacNodeTraits<TNode>::ItemFlag);
    TFacility::CollapseChanged();
    return true;
}

// EnumAll starts at the children, so the node itself is expanded separately. The callback returns
// true throughout, since false would skip a subtree and its remaining siblings.
template <class TNode> void ExpandSubtree(TNode& ANode)
{
    ANode.SetCollapseFlag(false);
    TNode::EnumAll(ANode.Children(), [](TNode* p) {
        p->SetCollapseFlag(false);
        return true;
    });
}

// Expands what hides the node, up to the top level, and leaves the node's own collapsed state
// alone.
template <class TNode> void ExpandAncestors(TNode& ANode)
{
    TDocUpdateGuard upd;
    for (TNode* p = ANode.m_pParent; p; p = p->m_pParent)
        p->SetCollapseFlag(false);
}

// The name and the parent of a rename and move.
template <class TNode> void ApplyNameAndParent(TNode& ANode, const QString& AName, TNode* AParent)
{
    // Changes memory only; SetProperties has already written the row and holds the bracket.
    TFacility& oFac = *ANode.m_pFacility;
    if (AName != ANode.m_sName) {
        ANode.m_sName = AName;
        ResortIfCol<TNode>(oFac, TFacNodeTraits<TNode>::NameCol);
    }
    // Reparent appends to the target list, so without this test a plain rename would move the node
    // to the end of its own siblings.
    if (AParent != ANode.m_pParent)
        Reparent(ANode, AParent);
}

// Unlike SetNodeDescription this neither writes the row nor raises the item flag, because
// SetProperties does both once for all its fields.
template <class TNode> void ApplyDescription(TNode& ANode, const QString& ADescription)
{
    if (ADescription != ANode.m_sDescription) {
        ANode.m_sDescription = ADescription;
        ResortIfCol<TNode>(*ANode.m_pFacility, TFacNodeTraits<TNode>::DescCol);
    }
}
} // namespace

// ---- TArea ----

bool TArea::SetDescription(const QString& AValue)
{
    return SetNodeDescription(*this, AValue, TDbFacRows::SetAreaDescription);
}

bool TArea::SetProperties(const QString& AName, TArea* AParent, const QString& ADescription)
{
    // Runs before the comparison and the bracket, so a refused parent leaves nothing half changed.
    CheckNewParent(*this, AParent);
    if (AName == m_sName && AParent == m_pParent && ADescription == m_sDescription)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    // Prevents a cycle when the target lies inside this branch. With A > B > C, moving A below C
    // first moves C to A's old parent, leaving A > B, and then gives C > A > B. The nested call
    // goes no deeper, since A's parent is not below C.
    if (AParent && AParent->IsChildOf(this))
        AParent->SetProperties(AParent->m_sName, m_pParent, AParent->m_sDescription);
    // Record id 0 stands for no parent, which puts the node at the top level.
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetAreaProperties(*pDb, m_nDbRecId, AName, AParent ? AParent->m_nDbRecId : 0, ADescription);
    ApplyNameAndParent(*this, AName, AParent);
    ApplyDescription(*this, ADescription);
    m_pFacility->AddUpdateFlag(TFacUFlag::facufArea);
    return true;
}

bool TArea::SetCollapseFlag(bool AValue)
{
    return SetNodeCollapseFlag(*this, AValue);
}

void TArea::ExpandBranch()
{
    TDocUpdateGuard upd;
    ExpandSubtree(*this);
}

void TArea::ExpandParents()
{
    ExpandAncestors(*this);
}

// Adjusts the count in memory without opening a bracket; the flag waits in the facility until one
// closes. An area without a facility is still counted.
void TArea::IncControllers()
{
    ++m_nControllers;
    if (m_pFacility)
        m_pFacility->AddUpdateFlag(TFacUFlag::facufArea);
}

void TArea::DecControllers()
{
    --m_nControllers;
    if (m_pFacility)
        m_pFacility->AddUpdateFlag(TFacUFlag::facufArea);
}

// ---- TDepartment ----

bool TDepartment::SetDescription(const QString& AValue)
{
    return SetNodeDescription(*this, AValue, TDbFacRows::SetDepDescription);
}

bool TDepartment::SetProperties(const QString& AName, TDepartment* AParent, TAccessRight* AAccessRight,
                                const QString& ADescription)
{
    CheckNewParent(*this, AParent);
    if (AName == m_sName && AParent == m_pParent && AAccessRight == m_pAccessRight && ADescription == m_sDescription)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    // The lifted descendant passes its own name, access right and description back in, so only its
    // parent changes.
    if (AParent && AParent->IsChildOf(this))
        AParent->SetProperties(AParent->m_sName, m_pParent, AParent->m_pAccessRight, AParent->m_sDescription);
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetDepProperties(*pDb, m_nDbRecId, AName, AParent ? AParent->m_nDbRecId : 0,
                                     AAccessRight ? AAccessRight->m_nDbRecId : 0, ADescription);
    ApplyNameAndParent(*this, AName, AParent);
    if (AAccessRight != m_pAccessRight) {
        m_pAccessRight = AAccessRight;
        // Column 3 sorts by access right; ResortIfCol ignores the sign, so 3 and -3 both ask for a
        // resort.
        ResortIfCol<TDepartment>(*m_pFacility, 3);
    }
    ApplyDescription(*this, ADescription);
    m_pFacility->AddUpdateFlag(TFacUFlag::facufDep);
    return true;
}

bool TDepartment::SetCollapseFlag(bool AValue)
{
    return SetNodeCollapseFlag(*this, AValue);
}

void TDepartment::ExpandBranch()
{
    // Each SetCollapseFlag opens a bracket of its own; this outer one keeps the facility from
    // notifying before the whole branch is expanded.
    TUpdateGuard<TFacility> upd(*m_pFacility);
    ExpandSubtree(*this);
}

void TDepartment::ExpandParents()
{
    ExpandAncestors(*this);
}

bool TDepartment::SetAccessRight(TAccessRight* AValue, bool AWrite)
{
    if (AValue == m_pAccessRight)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    // Clearing the access right is written as record id 0.
    if (AWrite)
        if (TDb* pDb = m_pFacility->OpenDb())
            TDbFacRows::SetDepAccessRight(*pDb, m_nDbRecId, AValue ? AValue->m_nDbRecId : 0);
    m_pAccessRight = AValue;
    ResortIfCol<TDepartment>(*m_pFacility, 3);
    m_pFacility->AddUpdateFlag(TFacUFlag::facufDep);
    return true;
}

// Recounts by scanning the facility's whole employee list, so employees of subdepartments are not
// included. An unchanged count opens no bracket and raises no flag.
bool TDepartment::UpdateEmployeeCount()
{
    int32_t n = 0;
    for (const TEmployee* pEmp : m_pFacility->m_oEmps)
        if (pEmp->m_pDepartment == this)
            ++n;
    if (n == m_nEmployees)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    m_nEmployees = n;
    m_pFacility->AddUpdateFlag(TFacUFlag::facufDep);
    ResortIfCol<TDepartment>(*m_pFacility, 2);
    return true;
}

// Steps the count without looking at the employee list, so it stays right only if callers pair
// this and DecEmployeeCount with the actual changes of department; UpdateEmployeeCount recounts
// from scratch.
void TDepartment::IncEmployeeCount()
{
    TUpdateGuard<TFacility> upd(*m_pFacility);
    ++m_nEmployees;
    m_pFacility->AddUpdateFlag(TFacUFlag::facufDep);
    ResortIfCol<TDepartment>(*m_pFacility, 2);
}

void TDepartment::DecEmployeeCount()
{
    TUpdateGuard<TFacility> upd(*m_pFacility);
    --m_nEmployees;
    m_pFacility->AddUpdateFlag(TFacUFlag::facufDep);
    ResortIfCol<TDepartment>(*m_pFacility, 2);
}

// Parent departments are not consulted: a department without an access right gets no access even
// if its parent has one. Inheritance runs only along the access right tree.
bool TDepartment::GetAccessForCtr(const TCtrInfo* ACtr, int ADirection, uint8_t& VAccess) const
{
    if (!m_pAccessRight) {
        VAccess = 0;
        return false;
    }
    return m_pAccessRight->GetAccessForCtr(ACtr, ADirection, VAccess);
}

// ---- TAccessRight ----

bool TAccessRight::SetDescription(const QString& AValue)
{
    return SetNodeDescription(*this, AValue, TDbFacRows::SetArDescription);
}

bool TAccessRight::SetProperties(const QString& AName, TAccessRight* AParent, const QString& ADescription)
{
    CheckNewParent(*this, AParent);
    if (AName == m_sName && AParent == m_pParent && ADescription == m_sDescription)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (AParent && AParent->IsChildOf(this))
        AParent->SetProperties(AParent->m_sName, m_pParent, AParent->m_sDescription);
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetArProperties(*pDb, m_nDbRecId, AName, AParent ? AParent->m_nDbRecId : 0, ADescription);
    ApplyNameAndParent(*this, AName, AParent);
    ApplyDescription(*this, ADescription);
    m_pFacility->AddUpdateFlag(TFacUFlag::facufAR);
    return true;
}

bool TAccessRight::SetCollapseFlag(bool AValue)
{
    return SetNodeCollapseFlag(*this, AValue);
}

void TAccessRight::ExpandBranch()
{
    TDocUpdateGuard upd;
    ExpandSubtree(*this);
}

void TAccessRight::ExpandParents()
{
    ExpandAncestors(*this);
}

// The result points into the permission vector, so inserting or deleting an entry can invalidate
// it.
const TArCtrPerms* TAccessRight::GetCtrPerms(const TCtrInfo* ACtr) const
{
    const int i = m_oCtrPerms.IndexOf(ACtr);
    return i < 0 ? nullptr : &m_oCtrPerms[i];
}

bool TAccessRight::GetAccessForCtr(const TCtrInfo* ACtr, int ADirection, uint8_t& VAccess) const
{
    // The union over this right and its ancestors; the walk ends at the first word that allows any time.
    VAccess = 0;
    bool fFound = false;
    // Any direction other than 0 is read as exit, which keeps the index within the two words.
    const int nDir = ADirection == 0 ? 0 : 1;
    for (const TAccessRight* p = this; p; p = p->m_pParent) {
        const int i = p->m_oCtrPerms.IndexOf(ACtr);
        if (i < 0)
            continue;
        // An entry whose word is 0 still counts as found, so the caller can get true with VAccess
        // 0; false means that no right on the way up mentions the controller.
        fFound = true;
        const uint16_t w = p->m_oCtrPerms[i].m_aTZs[nDir];
        if (w & 0x100) {
            VAccess = 255;
            return true;
        }
        // Entry words 0x05 here and 0x02 in the parent give 0x07, time zones 1 to 3. The mask
        // limits the union to 127, so it cannot be mistaken for the 255 that means any time.
        VAccess |= static_cast<uint8_t>(w & 0x7F);
    }
    return fFound;
}
