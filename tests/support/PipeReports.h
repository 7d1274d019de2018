#pragma once

// Numbers that a child program reports down a pipe as it goes (8 bytes each, never split), read by
// the test that kills it: what it reported before the kill is still in the pipe.

#include <chrono>
#include <cstdint>
#include <poll.h>
#include <unistd.h>

// Reads the numbers reported until one reaches nTarget, the pipe ends or nWaitMs passed (with 0,
// those at hand); returns the last one read, or nLast when none came.
inline int64_t ReadReportsUntil(int fd, int64_t nLast, int64_t nTarget, int nWaitMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs);
    for (;;) {
        if (nLast >= nTarget)
            return nLast;
        const auto tLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, tLeft > 0 ? static_cast<int>(tLeft) : 0) <= 0)
            return nLast;
        int64_t k = 0;
        if (read(fd, &k, sizeof(k)) != static_cast<ssize_t>(sizeof(k)))
            return nLast;
        nLast = k;
    }
}

// Reads every number reported within nWaitMs (or at hand with 0); the last one, or nLast.
inline int64_t ReadReports(int fd, int64_t nLast, int nWaitMs)
{
    return ReadReportsUntil(fd, nLast, INT64_MAX, nWaitMs);
}
