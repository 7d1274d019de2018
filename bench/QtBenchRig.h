#pragma once

// The interface benchmarks time our code against a reference doing the same work with plain Qt or
// plain code, in the same run, so that the ratio holds on any machine and under any load.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

enum class TPostedEvents
{
    Timed,   // each side's time includes the events its work posts, and none of the other side's
    Ignored, // the work posts nothing worth timing
};

// The wall-clock and CPU time (of the whole process: the benchmarks run pinned to one core) some work took.
struct TSpent
{
    double m_fWall = 0;
    double m_fCpu = 0;
    TSpent& operator+=(const TSpent& A)
    {
        m_fWall += A.m_fWall;
        m_fCpu += A.m_fCpu;
        return *this;
    }
};

inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <typename TWork> TSpent SpentOn(TWork&& AWork, TPostedEvents AEvents)
{
    if (AEvents == TPostedEvents::Timed)
        QCoreApplication::processEvents();
    const double fCpu = ProcessCpuSeconds();
    QElapsedTimer t;
    t.start();
    AWork();
    if (AEvents == TPostedEvents::Timed)
        QCoreApplication::processEvents();
    return {double(t.nsecsElapsed()) / 1e9, ProcessCpuSeconds() - fCpu};
}

// One side of a comparison: untimed preparation, the timed work, untimed clean-up (each may be empty).
struct TBenchSide
{
    std::function<void()> m_fnPrepare;
    std::function<void()> m_fnWork;
    std::function<void()> m_fnCleanUp;
};

// Runs our side, then the reference, once per iteration. The iteration's time is ours; the counters
// "ratio" and "cpu_ratio" are our totals of wall-clock and CPU time over the reference's (< 1: ours is
// faster).
inline void CompareSides(benchmark::State& AState, const TBenchSide& AOurs, const TBenchSide& AReference,
                         TPostedEvents AEvents = TPostedEvents::Timed)
{
    const auto run = [AEvents](const TBenchSide& ASide) {
        if (ASide.m_fnPrepare)
            ASide.m_fnPrepare();
        const TSpent r = SpentOn(ASide.m_fnWork, AEvents);
        if (ASide.m_fnCleanUp)
            ASide.m_fnCleanUp();
        return r;
    };
    TSpent ours, reference;
    for (auto _ : AState) {
        const TSpent a = run(AOurs);
        reference += run(AReference);
        AState.SetIterationTime(a.m_fWall);
        ours += a;
    }
    AState.counters["ratio"] = reference.m_fWall > 0 ? ours.m_fWall / reference.m_fWall : 0;
    AState.counters["cpu_ratio"] = reference.m_fCpu > 0 ? ours.m_fCpu / reference.m_fCpu : 0;
}

// CompareSides with AUntimedReset run between our work and the reference's.
template <typename TOurs, typename TReference>
void CompareWithReference(benchmark::State& AState, TOurs&& AOurs, TReference&& AReference,
                          TPostedEvents AEvents = TPostedEvents::Timed, const std::function<void()>& AUntimedReset = {})
{
    CompareSides(AState, {{}, AOurs, AUntimedReset}, {{}, AReference, {}}, AEvents);
}

// A plain model holding the texts that a cached table shows in its visible columns (1 to AColumnCount),
// row for row: what the reference proxy filters.
template <int AColumnCount, typename TViewData> std::unique_ptr<QStandardItemModel> SameVisibleTexts(TViewData& AVD)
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
