#pragma once

// The three trees of a facility: areas, departments and access rights, the per-controller permissions of
// an access right, and the access computation. Every change goes through the facility's write-through
// (uDbTypesFacility.h): compare, open the facility's bracket, write the database, change memory, raise flags.
// Main thread only.

#include "model/uDbTypesFacList.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TFacility;
class TCtrInfo;

// The permissions of one access right on one controller.
struct TArCtrPerms
{
    TCtrInfo* m_pCtrInfo = nullptr;
    // [0] entry, [1] exit: bit n (0..6) allows schedule time zone n+1, bit 8 allows passage at any time.
    uint16_t m_aTZs[2] = {0, 0};
};

// An access right's permissions, at most one per controller, ordered by the controller's 32-bit id
// (unsigned), larger ids first. Lookups are binary searches by controller.
class TArCtrPermsList
{
public:
    int Count() const { return static_cast<int>(m_aItems.size()); }
    bool IsEmpty() const { return m_aItems.empty(); }
    const TArCtrPerms& operator[](int AIdx) const { return m_aItems[static_cast<std::size_t>(AIdx)]; }
    TArCtrPerms& operator[](int AIdx) { return m_aItems[static_cast<std::size_t>(AIdx)]; }
    auto begin() const { return m_aItems.begin(); }
    auto end() const { return m_aItems.end(); }

    // True when the controller has an entry (AIdx its position); else false and AIdx the insert position.
    bool Find(const TCtrInfo* ACtr, int& AIdx) const;
    int IndexOf(const TCtrInfo* ACtr) const;
    // Inserts at the sorted place and returns the index; an entry already present for the controller is
    // overwritten, so the list never holds a controller twice.
    int Insert(const TArCtrPerms& ARec);
    void Delete(int AIdx) { m_aItems.erase(m_aItems.begin() + AIdx); }
    void Clear() { m_aItems.clear(); }
    // Same count above 0 and, index by index, the same controller and words; two empty lists are not equal.
    bool IsEqual(const TArCtrPermsList& AOther) const;

private:
    std::vector<TArCtrPerms> m_aItems;
};

// Fields and operations the three node classes share. TNode is the derived class (TArea, TDepartment,
// TAccessRight); its child list is reached through TNode::Children().
template <class TNode> class TFacTreeNode
{
public:
    using TNodeList = TFacOwnList<TNode>;

    int64_t m_nDbRecId = 0;
    TFacility* m_pFacility = nullptr;
    QString m_sName;
    QString m_sDescription;
    TNode* m_pParent = nullptr;
    bool m_fCollapsed = false;
    bool m_fDbCollapsed = false;
    // Bit 0 Selected, bit 1 Deleted; memory only.
    uint8_t m_nState = 0;

    virtual ~TFacTreeNode() = default;

    bool Selected() const { return (m_nState & 1) != 0; }
    void SetSelected(bool AValue) { SetStateBit(0, AValue); }
    bool Collapsed() const { return m_fCollapsed; }
    // A bit number above 7 is never set.
    bool HasStateBit(int ABit) const { return ABit >= 0 && ABit <= 7 && (m_nState >> ABit & 1) != 0; }
    void SetStateBit(int ABit, bool AValue)
    {
        if (ABit < 0 || ABit > 7)
            return;
        m_nState = static_cast<uint8_t>(AValue ? m_nState | 1u << ABit : m_nState & ~(1u << ABit));
    }

    // True when ANode is a proper ancestor of this node (false for the node itself and for none).
    bool IsChildOf(const TNode* ANode) const
    {
        if (!ANode)
            return false;
        for (const TNode* p = m_pParent; p; p = p->m_pParent)
            if (p == ANode)
                return true;
        return false;
    }
    // The names from the top level down, joined by "\" (names are not escaped).
    QString GetPath() const
    {
        QString s = m_sName;
        for (const TNode* p = m_pParent; p; p = p->m_pParent)
            s = p->m_sName + QLatin1Char('\\') + s;
        return s;
    }
    // Index of the first node of AList named exactly AName, or -1.
    static int FindByName(const TNodeList& AList, const QString& AName)
    {
        for (int i = 0; i < AList.Count(); ++i)
            if (AList[i]->m_sName == AName)
                return i;
        return -1;
    }
    // Pre-order walk: a node, its subtree, its next sibling. A false result skips the node's subtree and
    // the rest of its siblings.
    static void EnumAll(const TNodeList& AList, const std::function<bool(TNode*)>& ACallback)
    {
        for (int i = 0; i < AList.Count(); ++i) {
            TNode* p = AList[i];
            if (!ACallback(p))
                return;
            EnumAll(TNode::ChildrenOf(p), ACallback);
        }
    }
    static int CountAll(const TNodeList& AList)
    {
        int n = AList.Count();
        for (int i = 0; i < AList.Count(); ++i)
            n += CountAll(TNode::ChildrenOf(AList[i]));
        return n;
    }

protected:
    TFacTreeNode() = default;
};

class TAccessRight;

class TArea : public TFacTreeNode<TArea>
{
public:
    enum class TAreaState : uint8_t
    {
        asSelected,
        asDeleted
    };

    TNodeList m_oAreas;
    // Controller roles pointing here: once for an inner area, once more for an outer area.
    int32_t m_nControllers = 0;

    TArea() = default;
    TNodeList& Children() { return m_oAreas; }
    static const TNodeList& ChildrenOf(const TArea* A) { return A->m_oAreas; }

    bool SetDescription(const QString& AValue);
    // Renames and moves below AParent (none: the top level). Moving below a descendant first lifts that
    // descendant into this node's place; a parent that is this node itself or of another facility raises.
    bool SetProperties(const QString& AName, TArea* AParent, const QString& ADescription);
    bool SetCollapseFlag(bool AValue);
    void ExpandBranch();
    void ExpandParents();
    int FindAreaByName(const QString& AName) const { return FindByName(m_oAreas, AName); }
    TArea* NewArea(const QString& AName, const QString& ADescription, bool ACollapsed, int AInsertIdx);
    void DeleteArea(int AIdx);
    void RemoveAreasWFlag(int ABit);
    void IncControllers();
    void DecControllers();
};

class TDepartment : public TFacTreeNode<TDepartment>
{
public:
    enum class TDepState : uint8_t
    {
        dsSelected,
        dsDeleted
    };

    TNodeList m_oDeps;
    // Employees whose department is exactly this one.
    int32_t m_nEmployees = 0;
    TAccessRight* m_pAccessRight = nullptr;

    TDepartment() = default;
    TNodeList& Children() { return m_oDeps; }
    static const TNodeList& ChildrenOf(const TDepartment* A) { return A->m_oDeps; }

    bool SetDescription(const QString& AValue);
    bool SetProperties(const QString& AName, TDepartment* AParent, TAccessRight* AAccessRight,
                       const QString& ADescription);
    bool SetCollapseFlag(bool AValue);
    void ExpandBranch();
    void ExpandParents();
    int FindDepartmentByName(const QString& AName) const { return FindByName(m_oDeps, AName); }
    TDepartment* NewDepartment(const QString& AName, const QString& ADescription, bool ACollapsed,
                               TAccessRight* AAccessRight, int AInsertIdx);
    void DeleteDepartment(int AIdx);
    void RemoveDepartmentsWFlag(int ABit);
    // AWrite false: the database already holds the change.
    bool SetAccessRight(TAccessRight* AValue, bool AWrite);
    bool UpdateEmployeeCount();
    void IncEmployeeCount();
    void DecEmployeeCount();
    // The access of the department's access right; 0 and false without one.
    bool GetAccessForCtr(const TCtrInfo* ACtr, int ADirection, uint8_t& VAccess) const;
};

// The department's path, empty for none.
inline QString PathOf(const TDepartment* p)
{
    return p ? p->GetPath() : QString();
}

class TAccessRight : public TFacTreeNode<TAccessRight>
{
public:
    enum class TArState : uint8_t
    {
        arsSelected,
        arsDeleted
    };

    TNodeList m_oARs;
    TArCtrPermsList m_oCtrPerms;

    explicit TAccessRight(TAccessRight* AParent = nullptr) { m_pParent = AParent; }
    TNodeList& Children() { return m_oARs; }
    static const TNodeList& ChildrenOf(const TAccessRight* A) { return A->m_oARs; }

    bool SetDescription(const QString& AValue);
    bool SetProperties(const QString& AName, TAccessRight* AParent, const QString& ADescription);
    bool SetCollapseFlag(bool AValue);
    void ExpandBranch();
    void ExpandParents();
    int FindAccessRightByName(const QString& AName) const { return FindByName(m_oARs, AName); }
    TAccessRight* NewAccessRight(const QString& AName, const QString& ADescription, bool ACollapsed, int AInsertIdx);
    void DeleteAccessRight(int AIdx);
    void RemoveAccessRightsWFlag(int ABit);

    // Replaces the whole permission list (rows updated, added and removed in one transaction).
    bool SetCtrPerms(const TArCtrPermsList& AList);
    // Loading only: no write, no flag.
    int _InsertCtrPerms(const TArCtrPerms& ARec) { return m_oCtrPerms.Insert(ARec); }
    void DeleteCtrPerms(int AIdx);
    void ClearCtrPerms();
    int FindCtrPerms(const TCtrInfo* ACtr) const { return m_oCtrPerms.IndexOf(ACtr); }
    const TArCtrPerms* GetCtrPerms(const TCtrInfo* ACtr) const;

    // ADirection 0 entry, 1 exit. The union of this right's and its ancestors' time zones for the
    // controller, 255 as soon as one of them allows passage at any time; false when none has an entry.
    bool GetAccessForCtr(const TCtrInfo* ACtr, int ADirection, uint8_t& VAccess) const;
};
