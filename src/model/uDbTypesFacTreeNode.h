#pragma once

// Inside the facility tree units only: what the three node classes share in their write-through (the
// list that holds a node, its sort column and resort flag, its change flag).

#include "foundation/uException.h"
#include "model/uDbTypesFacility.h"

template <class TNode> struct TFacNodeTraits;

template <> struct TFacNodeTraits<TArea>
{
    static constexpr TFacUFlag ItemFlag = TFacUFlag::facufArea;
    static constexpr TFacUFlag ListFlag = TFacUFlag::facufAreaList;
    static constexpr int NameCol = 1;
    static constexpr int DescCol = 3;
    static TFacOwnList<TArea>& Top(TFacility& F) { return F.m_oAreas; }
    static int32_t Sort(const TFacility& F) { return F.m_nAreaSort; }
    static void Resort(TFacility& F) { F.m_fSortAreas = true; }
};

template <> struct TFacNodeTraits<TDepartment>
{
    static constexpr TFacUFlag ItemFlag = TFacUFlag::facufDep;
    static constexpr TFacUFlag ListFlag = TFacUFlag::facufDepList;
    static constexpr int NameCol = 1;
    static constexpr int DescCol = 4;
    static TFacOwnList<TDepartment>& Top(TFacility& F) { return F.m_oDeps; }
    static int32_t Sort(const TFacility& F) { return F.m_nDepSort; }
    static void Resort(TFacility& F) { F.m_fSortDeps = true; }
};

template <> struct TFacNodeTraits<TAccessRight>
{
    static constexpr TFacUFlag ItemFlag = TFacUFlag::facufAR;
    static constexpr TFacUFlag ListFlag = TFacUFlag::facufArList;
    static constexpr int NameCol = 1;
    static constexpr int DescCol = 3;
    static TFacOwnList<TAccessRight>& Top(TFacility& F) { return F.m_oARs; }
    static int32_t Sort(const TFacility& F) { return F.m_nArSort; }
    static void Resort(TFacility& F) { F.m_fSortARs = true; }
};

// The list that holds the node: its parent's children or the facility's top level.
template <class TNode> TFacOwnList<TNode>& OwnerListOf(TNode& ANode)
{
    return ANode.m_pParent ? ANode.m_pParent->Children() : TFacNodeTraits<TNode>::Top(*ANode.m_pFacility);
}

// Raises the list's resort flag when its sort column (without sign) is ACol.
template <class TNode> void ResortIfCol(TFacility& AFac, int ACol)
{
    if (AbsSortCol(TFacNodeTraits<TNode>::Sort(AFac)) == ACol)
        TFacNodeTraits<TNode>::Resort(AFac);
}

// A parent must be another node of the same facility, and never the node itself: a node can never become
// its own ancestor.
template <class TNode> void CheckNewParent(const TNode& ANode, const TNode* AParent)
{
    if (!AParent)
        return;
    if (AParent == &ANode)
        throw Exception(QStringLiteral("\"%1\" cannot be placed below itself.").arg(ANode.m_sName));
    if (AParent->m_pFacility != ANode.m_pFacility)
        throw Exception(QStringLiteral("\"%1\" cannot be placed below a node of another facility.").arg(ANode.m_sName));
}

// Appends the node to the new parent's children (the top level for none) and takes it out of its list.
template <class TNode> void Reparent(TNode& ANode, TNode* AParent)
{
    TFacOwnList<TNode>& oOld = OwnerListOf(ANode);
    auto p = oOld.Extract(oOld.IndexOf(&ANode));
    (AParent ? AParent->Children() : TFacNodeTraits<TNode>::Top(*ANode.m_pFacility)).Add(std::move(p));
    ANode.m_pParent = AParent;
}

