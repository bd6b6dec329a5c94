#pragma once
// The main program of the benchmarks run by hand with Google Benchmark: off screen unless told
// otherwise, on the virtual clock so that no timer fires behind the measurements.

#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QtGlobal>

namespace testing_support {

inline int benchmarkMain(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    foundation::RunLoop::main().useVirtualClock();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace testing_support
