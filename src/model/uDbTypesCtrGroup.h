#pragma once

// TCtrGroup: one node of the tree of named controller groups. The document owns the top-level groups;
// each group owns its child groups and refers to its member controllers (owned by their ports). Every
// persistent change is written to the open database before the object changes, inside a document
// update, and raises a group change flag of the document. Main thread only.
//
// A group's path is the names from the top level down joined by "\"; names must not contain "\".

#include "foundation/uSet.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TCtrInfo;
class TCtrTaskTrigger;
class TTaskList;

enum class TCtrGroupState : uint8_t
{
    cgsCtrSelected,
    cgsCollapsed,
    cgsDbCollapsed,
    cgsMarked,
};
using TCtrGroupStates = TSet<TCtrGroupState, 8>;

enum class TCGCtrState : uint8_t
{
    cgcsCtrSelected,
    cgcsMarked,
};
using TCGCtrStates = TSet<TCGCtrState, 8>;

// Change flags of groups, kept by the document.
enum class TCtrGrUFlag : uint8_t
{
    ctrgrufName,
    ctrgrufCtrList,
    ctrgrufXParam,
};
using TCtrGrUFlags = TSet<TCtrGrUFlag, 8>;

class TCtrGroup;
using TCtrGroupList = std::vector<std::unique_ptr<TCtrGroup>>;

class TCtrGroup
{
public:
    struct TCGCtr
    {
        TCtrInfo* m_pCtrI = nullptr;
        TCGCtrStates m_nState;
    };

    TCtrGroup() = default;
    // Frees the member list and the child groups with their subtrees; writes nothing.
    virtual ~TCtrGroup();
    TCtrGroup(const TCtrGroup&) = delete;
    TCtrGroup& operator=(const TCtrGroup&) = delete;

    int64_t m_nDbRecId = 0;
    QString m_sName;
    QString m_sDescription;
    TCtrGroup* m_pParent = nullptr;
    TCtrGroupList m_oGroups;
    std::vector<TCGCtr> m_oCtrs;
    TCtrGroupStates m_nState;

    bool Collapsed() const { return m_nState.Contains(TCtrGroupState::cgsCollapsed); }
    bool Selected() const { return m_nState.Contains(TCtrGroupState::cgsCtrSelected); }
    // Flips the bit only.
    void SetSelected(bool AValue);
    int GroupCount() const { return static_cast<int>(m_oGroups.size()); }
    TCtrGroup* Group(int AIdx) const { return m_oGroups[static_cast<std::size_t>(AIdx)].get(); }
    int CtrCount() const { return static_cast<int>(m_oCtrs.size()); }

    // A new child group at AInsertIdx (-1 appends), stored; expanded and without members.
    TCtrGroup* NewGroup(const QString& AName, const QString& ADescription, int AInsertIdx);
    bool SetTitle(const QString& Value);
    bool SetDescription(const QString& Value);
    // Renames, moves (AParent null: to the top level) and describes in one step. A new parent below
    // this group is first lifted to this group's own parent, so that no cycle can arise.
    bool SetProperties(const QString& AName, TCtrGroup* AParent, const QString& ADescription);
    // Memory only; with the setting "tablesCollapse" the document is marked modified.
    bool SetCollapseFlag(bool ACollapsed);
    void ExpandParents();
    void ExpandBranch();
    // Deletes a child group with its subtree: triggers naming any of its groups lose their selection,
    // the row goes (the database removes the subtree's rows and memberships), the child is freed.
    void DeleteGroup(int Index);

    // Members. AddCtr returns the new member's position.
    int AddCtr(TCtrInfo* ACtrI);
    void InsertCtr(int AIdx, TCtrInfo* ACtrI);
    void DeleteCtr(int Index);
    // The former position, or -1 (nothing written) when the controller is not a member.
    int RemoveCtr(TCtrInfo* ACtrI);
    void ClearCtrs();
    int IndexOfCtr(const TCtrInfo* ACtrI) const;
    // With ARecursively also the members of every group below, depth first in list order.
    bool ContainCtr(const TCtrInfo* ACtrI, bool ARecursively) const;
    // The position in AGroups of the first group that holds the controller directly or below; -1.
    static int _FindCtrInGroupListRecursively(const TCtrGroupList& AGroups, const TCtrInfo* ACtrI);

    // Whether AGroup is a strict ancestor of this group.
    bool IsChildOf(const TCtrGroup* AGroup) const;
    // The first child with exactly this name (case counts); -1.
    int FindGroupByName(const QString& AName) const;
    QString GetPath() const;

    // Calls AProc for this group and every group below it, parents before children.
    template <class F> void ForEachInSubtree(F&& AProc)
    {
        AProc(this);
        for (auto& p : m_oGroups)
            p->ForEachInSubtree(AProc);
    }

private:
    void InsertMember(int AIdx, TCtrInfo* ACtrI);
};

// Resets to no selection (memory only) every controller trigger of ATasks whose selection is AGroup or a
// group below it; returns the triggers changed, so that the caller can store them.
std::vector<TCtrTaskTrigger*> ClearCtrGroupTreeFromTasks(TTaskList& ATasks, TCtrGroup* AGroup);
