#pragma once

// A facility tree of 20,000 nodes six levels deep (every level expanded) whose names one in a hundred
// hold "gate", and the benchmark of a tree table on it: rebuilding its rows with that search text
// (each match shown with its ancestors, the connectors computed) and preparing one screen of cells
// (50 rows), against a plain depth-first walk that tests every name with the same search, in the same
// run. Reports the table's time and its ratio to the walk ("ratio" < 1: faster).

#include "FacBenchRig.h"
#include "QtBenchRig.h"

#include "model/uDbTypesFacTrees.h"
#include "ui_kit/uTableCtrl.h"

#include <benchmark/benchmark.h>

#include <memory>

template <class TNode> struct TFacTreeBenchRig : TFacBenchRig
{
    static constexpr int kNodes = 20000;
    static constexpr int kLevels = 6;
    static constexpr int kFanOut = 5;

    // ATop: the facility's list of the tree's top level.
    explicit TFacTreeBenchRig(TFacOwnList<TNode> TFacility::*ATop) : m_rTop(oFac.*ATop)
    {
        while (m_nMade < kNodes)
            Add(m_rTop, nullptr, 0);
    }
    void Add(TFacOwnList<TNode>& AList, TNode* AParent, int ALevel)
    {
        auto p = std::make_unique<TNode>();
        p->m_pParent = AParent;
        p->m_pFacility = &oFac;
        p->m_sName = m_nMade % 100 == 7 ? QStringLiteral("Gate %1 west").arg(m_nMade)
                                        : QStringLiteral("Node %1 of level %2").arg(m_nMade).arg(ALevel);
        p->m_sDescription = QStringLiteral("Door group %1").arg(m_nMade % 37);
        ++m_nMade;
        TNode* pNode = p.get();
        AList.Add(std::move(p));
        for (int i = 0; i < kFanOut && ALevel + 1 < kLevels && m_nMade < kNodes; ++i)
            Add(pNode->Children(), pNode, ALevel + 1);
    }
    TFacOwnList<TNode>& m_rTop;
    int m_nMade = 0;
};

// Every name tested once in a plain depth-first walk: the least a rebuild with a search costs.
template <class TNode> int FacTreeWalkPlain(const TFacOwnList<TNode>& AList, const TQuickSearch& ASearch)
{
    int n = 0;
    for (const TNode* p : AList)
        n += (ASearch.CheckStr(p->m_sName) ? 1 : 0) + FacTreeWalkPlain(TNode::ChildrenOf(p), ASearch);
    return n;
}

// The rows of the table TVD over ARig's tree rebuilt with the search in the name column ANameCol,
// against the plain walk; the counters "nodes" and "rows".
template <class TNode, class TVD, class TColId>
void RunFacTreeRowsWithSearch(benchmark::State& AState, TFacTreeBenchRig<TNode>& ARig, TColId ANameCol)
{
    constexpr int kScreenRows = 50;
    TVD vd(ARig.oFac);
    TListView lv;
    vd.OnUpdateAllView = [&](TVirtualListViewData*) { lv.UpdateView(); };
    lv.resize(1000, 600);
    lv.SetOptions({TTableOption::toTreeMode, TTableOption::toExpColBtn, TTableOption::toHasLines});
    lv.SetViewData(&vd);
    vd.UpdateColumnState(&lv, false);
    vd.SetSearchColId(ANameCol);
    lv.show();
    const QString sSearch = QStringLiteral("gate");
    int nRows = 0;
    CompareWithReference(
        AState,
        [&] {
            vd.SetSearchText(sSearch);
            vd.DataHint(0, kScreenRows - 1);
        },
        [&] {
            const TQuickSearch search(sSearch);
            benchmark::DoNotOptimize(FacTreeWalkPlain<TNode>(ARig.m_rTop, search));
        },
        TPostedEvents::Timed,
        [&] {
            nRows = vd.GetCount();
            vd.SetSearchText(QString());
        });
    AState.counters["nodes"] = ARig.m_nMade;
    AState.counters["rows"] = nRows;
}
