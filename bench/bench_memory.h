// SPDX-License-Identifier: MIT
#pragma once
// Benchmarks run with the process keeping freed memory for reuse, as a host's own memory
// manager does. Otherwise the first touch of every fresh page (slow on virtual machines)
// dominates whatever writes a large new block, the baselines included.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <climits>

inline void ReuseFreedMemory() {
    mallopt(M_MMAP_MAX, 0);              // large blocks from the heap ...
    mallopt(M_TRIM_THRESHOLD, INT_MAX);  // ... which is never given back
}

// The start of every benchmark program: the memory policy, then the library's own
// arguments. False when an argument is not understood.
inline bool StartBenchmarks(int* argc, char** argv) {
    ReuseFreedMemory();
    benchmark::Initialize(argc, argv);
    return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}
