// SPDX-License-Identifier: MIT
#pragma once
// The "ref-v1" text dump of a LAS/LAZ file (shared/testdata/las/MANIFEST.md): header lines, the
// first and last points, and FNV-1a checksums over all points. Used by lasdump and the tests.

#include <cstddef>
#include <string>

#include "lasread/las_types.h"

namespace lasread {

class Fnv1a64 {
  public:
    void Add(const void* data, std::size_t size);
    U64 Value() const { return hash_; }

  private:
    U64 hash_ = 0xcbf29ce484222325ull;
};

// Digits printed after the point for a coordinate with this scale (0.01 -> 2, 0.00025 -> 5).
int DecimalsForScale(F64 scale);
// The shortest text that reads back as the same double ("0.01", "1e-05", "-0").
std::string ShortestText(F64 value);
// 16 lowercase hex digits.
std::string Hex64(U64 value);

struct DumpOptions {
    U64 headPoints = 200;  // point lines from the start; the tail follows the remaining points
    U64 tailPoints = 50;
    U32 threads = 0;  // LAZ decompression threads (LASreadOpener's setting; 0: its default)
};

// Appends the dump of the file at `path` to `out`, naming it `name`. False, with a sentence in
// `error`, when the file cannot be opened or a point cannot be read.
bool DumpLasFile(const char* path, const std::string& name, const DumpOptions& options,
                 std::string& out, std::string& error);

}  // namespace lasread
