#pragma once

// The measure of the benchmarks that move data over the device emulator's line: the bytes the
// emulator counted on its line, and a run's time against the time those bytes take on a real line
// (10 bits per byte at the baud rate).

#include <benchmark/benchmark.h>

#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <cstdint>

// The bytes the emulator counted on its line (in and out) in its log AEmuLog, read after it has
// ended; -1 (the reason in VError) without a count.
inline int64_t EmuLineBytes(const QString& AEmuLog, QString& VError)
{
    static const QRegularExpression re(QStringLiteral("line bytes in (\\d+) out (\\d+)"));
    const auto m = re.match(AEmuLog);
    if (!m.hasMatch()) {
        VError = QStringLiteral("no byte count in the emulator's log");
        return -1;
    }
    return m.captured(1).toLongLong() + m.captured(2).toLongLong();
}

// The counters of ARuns runs that took ATotal and carried ABytes (AConnectBytes of them the
// connection's own exchange) at ABaud: "bytes" per run, "wire_ms" the time they take on the line and
// "ratio" the measured time over it.
inline void SetWireCounters(benchmark::State& state, int64_t ABytes, int64_t AConnectBytes, int64_t ARuns,
                            std::chrono::steady_clock::duration ATotal, uint32_t ABaud)
{
    const double fBytesPerRun = double(ABytes - AConnectBytes) / double(ARuns);
    const double fWireMs = fBytesPerRun * 10.0 * 1000.0 / ABaud;
    const double fMeasuredMs = std::chrono::duration<double, std::milli>(ATotal).count() / double(ARuns);
    state.counters["bytes"] = fBytesPerRun;
    state.counters["wire_ms"] = fWireMs;
    state.counters["ratio"] = fMeasuredMs / fWireMs;
}
