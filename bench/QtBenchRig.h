#pragma once

// The interface benchmarks time our code against a reference doing the same work with plain Qt or
// plain code, in the same run, so that the ratio holds on any machine and under any load.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <functional>
#include <memory>
#include <vector>

enum class TPostedEvents {
    Timed,   // each side's time includes the events its work posts, and none of the other side's
    Ignored, // the work posts nothing worth timing
};

template <typename TWork> double SecondsOf(TWork&& AWork, TPostedEvents AEvents)
{
    if (AEvents == TPostedEvents::Timed)
        QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    AWork();
    if (AEvents == TPostedEvents::Timed)
        QCoreApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e9;
}

// Runs our side, then AUntimedReset, then the reference, once per iteration. The iteration's time is
// ours; the counter "ratio" is our total over the reference's (< 1: ours is faster).
template <typename TOurs, typename TReference>
void CompareWithReference(benchmark::State& AState, TOurs&& AOurs, TReference&& AReference,
                          TPostedEvents AEvents = TPostedEvents::Timed,
                          const std::function<void()>& AUntimedReset = {})
{
    double fOurs = 0, fReference = 0;
    for (auto _ : AState) {
        const double a = SecondsOf(AOurs, AEvents);
        if (AUntimedReset)
            AUntimedReset();
        const double b = SecondsOf(AReference, AEvents);
        AState.SetIterationTime(a);
        fOurs += a;
        fReference += b;
    }
    AState.counters["ratio"] = fReference > 0 ? fOurs / fReference : 0;
}

// A plain model holding the texts that a cached table shows in its visible columns (1 to AColumnCount),
// row for row: what the reference proxy filters.
template <int AColumnCount, typename TViewData>
std::unique_ptr<QStandardItemModel> SameVisibleTexts(TViewData& AVD)
{
    std::vector<int> aCols;
    for (int c = 1; c <= AColumnCount; ++c)
        if ((AVD.VisibleColumns() >> (c - 1)) & 1)
            aCols.push_back(c);
    auto p = std::make_unique<QStandardItemModel>(AVD.GetCount(), int(aCols.size()));
    for (int r = 0; r < AVD.GetCount(); ++r) {
        const auto& rItem = AVD.Item(r);
        for (size_t n = 0; n < aCols.size(); ++n)
            p->setItem(r, int(n), new QStandardItem(rItem.m_aText[size_t(aCols[n])]));
    }
    return p;
}

// The reference's search: a fixed string matched in any column, case ignored.
inline void FilterAnyColumn(QSortFilterProxyModel& AProxy, QAbstractItemModel* ASource)
{
    AProxy.setSourceModel(ASource);
    AProxy.setFilterKeyColumn(-1);
    AProxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
}
