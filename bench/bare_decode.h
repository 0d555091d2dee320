// SPDX-License-Identifier: MIT
#pragma once
// The baseline of the LAS/LAZ benchmarks: lasread alone, opening the file and reading every
// point while touching X, Y and Z on one reading thread. `threads` is the opener's LAZ worker
// count: 1 decodes on the reading thread, 0 as the opener chooses (BRUMOVIS_LAZ_THREADS or the
// machine's cores, at most 8), as the module's import does.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "lasread/las_reader.h"

// The points read, or -1 when the file cannot be opened.
inline long long DecodeEveryPoint(const std::string& path, lasread::U32 bufferSize,
                                  lasread::U32 threads) {
    LASreadOpener opener;
    opener.set_io_ibuffer_size(bufferSize);
    opener.set_decompression_threads(threads);
    opener.set_file_name(path.c_str());
    std::unique_ptr<LASreader> reader(opener.open());
    if (!reader) return -1;
    long long sum = 0;
    while (reader->read_point())
        sum += static_cast<long long>(reader->point.X) + reader->point.Y + reader->point.Z;
    benchmark::DoNotOptimize(sum);
    const long long read = reader->p_count;
    reader->close();
    return read;
}
