#pragma once

// The main of a benchmark of the interface: a QApplication (offscreen unless a platform is named)
// around the registered benchmarks.

#include <benchmark/benchmark.h>

#include <QApplication>

inline int RunUiBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
