#pragma once

// Rules the facility tree pages (access rights, areas, departments) share, without widgets: what a
// delete takes (the selected nodes with their whole branches, hidden ones included) and its question,
// where a paste goes, and which importer a dropped file goes to. Main thread only.

#include "model/uDbTypesFacList.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// The nodes a delete of the selected ones removes: each selected node with its whole branch, every
// node counted once; AOne gets the node when exactly one goes.
template <class TNode> int FacTreeCountGoing(const TFacOwnList<TNode>& AList, bool AParentGoes, TNode*& VOne)
{
    int n = 0;
    for (TNode* p : AList) {
        const bool fGoes = AParentGoes || p->Selected();
        if (fGoes) {
            ++n;
            VOne = p;
        }
        n += FacTreeCountGoing(TNode::ChildrenOf(p), fGoes, VOne);
    }
    return n;
}

// 'Delete "%s"?' when one node goes, else "Delete selected items (%d pcs.)?" with every node that goes.
template <class TNode> QString FacTreeDeleteQuestion(const TFacOwnList<TNode>& ATop)
{
    TNode* pOne = nullptr;
    const int n = FacTreeCountGoing(ATop, false, pOne);
    if (n == 1)
        return QCoreApplication::translate("TFacTreePage", "Delete \"%1\"?").arg(pOne->m_sName);
    return QCoreApplication::translate("TFacTreePage", "Delete selected items (%1 pcs.)?").arg(n);
}

// Where a paste goes: beside the focused node (its parent, at its place), else at the end of the top level.
template <class TNode> struct TFacTreePastePlace
{
    TNode* m_pParent = nullptr;
    int m_nIndex = -1;
};

template <class TNode>
TFacTreePastePlace<TNode> FacTreePastePlace(const TFacOwnList<TNode>& ATop, const TNode* AFocused)
{
    if (AFocused == nullptr)
        return {};
    const TFacOwnList<TNode>& aLevel = AFocused->m_pParent != nullptr ? TNode::ChildrenOf(AFocused->m_pParent) : ATop;
    return {AFocused->m_pParent, aLevel.IndexOf(AFocused)};
}

// The nodes depth first, each level sorted by name (ordinal, case-sensitive), each name indented by
// three blanks per level: the lists of the dialogs' drop-down boxes.
template <class TNode>
void FacTreeIndentedNames(const TFacOwnList<TNode>& AList, int ALevel, std::vector<std::pair<TNode*, QString>>& VOut)
{
    std::vector<TNode*> aLevel(AList.begin(), AList.end());
    std::stable_sort(aLevel.begin(), aLevel.end(),
                     [](const TNode* a, const TNode* b) { return a->m_sName < b->m_sName; });
    for (TNode* p : aLevel) {
        VOut.emplace_back(p, QString(3 * ALevel, QLatin1Char(' ')) + p->m_sName);
        FacTreeIndentedNames(TNode::ChildrenOf(p), ALevel + 1, VOut);
    }
}

// The table files of a facility table page's import and export; the key base only on the keys page.
enum class TFacTableFile : uint8_t
{
    ftNone,
    ftCsv,
    ftExcel,
    ftCalc,
    ftBaseQ7t
};

// The importer of a dropped file by its extension (any case): ".xlsx" and ".xls" the Excel reader,
// ".ods" the Calc reader, ".csv" the CSV reader; ftNone for other files.
TFacTableFile FacTableFileOfDropped(const QString& AFileName);
