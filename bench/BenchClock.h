#pragma once

// Time and the CPU time of the calling thread (user and system), taken side by side: on a machine busy
// with other work the CPU time of a run holds where its time does not, so ratios are given of both.

#include <chrono>
#include <ctime>

// A point in time and in the CPU time of the calling thread.
struct TStamp
{
    std::chrono::steady_clock::time_point tWall = std::chrono::steady_clock::now();
    double rCpu = ThreadCpuSeconds();

    static double ThreadCpuSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
};

// Time and CPU time since a stamp, in seconds.
struct TSpan
{
    double rWall = 0, rCpu = 0;

    TSpan& operator+=(const TSpan& o)
    {
        rWall += o.rWall;
        rCpu += o.rCpu;
        return *this;
    }
};

inline TSpan Since(const TStamp& t0)
{
    const TStamp t1;
    return {std::chrono::duration<double>(t1.tWall - t0.tWall).count(), t1.rCpu - t0.rCpu};
}

// The time and CPU time AWork takes.
template <typename TWork> TSpan TimeOf(TWork&& AWork)
{
    const TStamp t0;
    AWork();
    return Since(t0);
}
