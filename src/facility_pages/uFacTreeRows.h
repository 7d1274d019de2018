#pragma once

// The rows of a facility tree table (access rights, areas, departments): the tree walked depth first,
// each level in its list order; a node passing the search is shown with its whole chain of ancestors,
// nodes inside a collapsed branch get no row (their match still gives the nearest shown ancestor its
// button), and each row gets the connector kinds of every level down to its own and the next. Plain
// code, no widgets; main thread only.

#include "model/uDbTypesFacList.h"
#include "ui_kit/uListItem.h"

#include <cstdint>
#include <vector>

template <class TNode> class TFacTreeRows
{
public:
    struct TRec
    {
        TNode* m_pNode = nullptr;
        int m_nLevel = 0;
        // No row below this one belongs to it: it shows no expand or collapse button.
        bool m_fNoSubItems = true;
        // Where its connector kinds (levels 0 to m_nLevel + 1) start in the line pool.
        uint32_t m_nLinesAt = 0;
    };

    int Count() const { return int(m_aRecs.size()); }
    bool HasRow(int ARow) const { return ARow >= 0 && ARow < Count(); }
    const TRec& Rec(int ARow) const { return m_aRecs[size_t(ARow)]; }
    TNode* Node(int ARow) const { return HasRow(ARow) ? Rec(ARow).m_pNode : nullptr; }
    // The connector kind of ARow at ALevel (0 to the row's level + 1).
    TTreeLineKind Line(int ARow, int ALevel) const
    {
        const TRec& r = Rec(ARow);
        return ALevel >= 0 && ALevel <= r.m_nLevel + 1 ? m_aLines[r.m_nLinesAt + uint32_t(ALevel)]
                                                        : TTreeLineKind::tlkNoLine;
    }
    // -1 no button, 0 collapsed, 1 expanded.
    int ExpColImage(int ARow) const
    {
        const TRec& r = Rec(ARow);
        return r.m_fNoSubItems ? -1 : r.m_pNode->Collapsed() ? 0 : 1;
    }
    // The row of the node, -1 when none shows it.
    int FindRow(const TNode* ANode) const
    {
        for (int i = 0; ANode != nullptr && i < Count(); ++i)
            if (m_aRecs[size_t(i)].m_pNode == ANode)
                return i;
        return -1;
    }
    int FindRowById(int64_t ADbRecId) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_aRecs[size_t(i)].m_pNode->m_nDbRecId == ADbRecId)
                return i;
        return -1;
    }

    // Rebuilds the rows of the tree ATop; AMatches(node) is the search test (ignored with ASearching off:
    // every node matches).
    template <class FMatch> void Build(const TFacOwnList<TNode>& ATop, bool ASearching, FMatch&& AMatches)
    {
        m_aRecs.clear();
        m_aLines.clear();
        Walk(ATop, 0, -1, false, ASearching, AMatches);
        ComputeLines();
    }

private:
    // Walks one level; AParentRow is the row of the nearest shown ancestor (-1 at the top). True when
    // a node of the level or below it matched.
    template <class FMatch>
    bool Walk(const TFacOwnList<TNode>& AList, int ALevel, int AParentRow, bool AHidden, bool ASearching,
              FMatch& AMatches)
    {
        bool fAny = false;
        for (TNode* p : AList) {
            const bool fMatch = !ASearching || AMatches(p);
            int nRow = -1;
            if (!AHidden) {
                nRow = Count();
                m_aRecs.push_back(TRec{p, ALevel, true, 0});
            }
            const bool fBelow = Walk(TNode::ChildrenOf(p), ALevel + 1, AHidden ? AParentRow : nRow,
                                     AHidden || p->Collapsed(), ASearching, AMatches);
            if (!fMatch && !fBelow) {
                if (nRow >= 0)
                    m_aRecs.resize(size_t(nRow));
                continue;
            }
            fAny = true;
            if (AParentRow >= 0)
                m_aRecs[size_t(AParentRow)].m_fNoSubItems = false;
        }
        return fAny;
    }

    void ComputeLines()
    {
        using K = TTreeLineKind;
        uint32_t nAt = 0;
        for (TRec& r : m_aRecs) {
            r.m_nLinesAt = nAt;
            nAt += uint32_t(r.m_nLevel + 2);
        }
        m_aLines.assign(nAt, K::tlkNoLine);
        const int nCount = Count();
        for (int i = 0; i < nCount; ++i) {
            const int nLevel = m_aRecs[size_t(i)].m_nLevel;
            // The next sibling: the next row of this level before any row of a lower level.
            int j = i + 1;
            while (j < nCount && m_aRecs[size_t(j)].m_nLevel > nLevel)
                ++j;
            const bool fLast = j >= nCount || m_aRecs[size_t(j)].m_nLevel < nLevel;
            // Below the top level the parent row comes first, so no row there is "first".
            const bool fFirst = nLevel == 0 && i == 0;
            K nKind = fLast ? K::tlkLast : K::tlkMid;
            if (fFirst)
                nKind = fLast ? K::tlkSingle : K::tlkFirst;
            SetLine(i, nLevel, nKind);
            if (i + 1 < nCount && m_aRecs[size_t(i) + 1].m_nLevel > nLevel)
                SetLine(i, nLevel + 1, K::tlkChild);
            if (!fLast)
                for (int k = i + 1; k < j; ++k)
                    SetLine(k, nLevel, K::tlkHorz);
        }
    }
    void SetLine(int ARow, int ALevel, TTreeLineKind AKind)
    {
        m_aLines[m_aRecs[size_t(ARow)].m_nLinesAt + uint32_t(ALevel)] = AKind;
    }

    std::vector<TRec> m_aRecs;
    std::vector<TTreeLineKind> m_aLines;
};
