// SPDX-License-Identifier: MIT
// Arbitrary bytes as the point store's scene-file form. The read must refuse them or
// succeed without crashing, leaking or asking for more memory than the bytes describe;
// a store that read must write, read back and write again to the same bytes, and copy
// and export without fault.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_module_host.h"
#include "glpoint.h"
#include "headless/stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Written(const PointStore& store) {
    headless::ScratchStream out = headless::ScratchStream::ForWriting();
    if (!store.WriteStore(out.hf())) std::abort();  // every block that read has points
    return out.Bytes();
}

void Exercise(PointStore& store) {
    PointStore copy;
    if (!store.CopyStore(copy)) std::abort();
    std::vector<Vector> out(static_cast<size_t>(store.TotalPointCount()) + 1);
    BoundingBox box;
    for (Int32 what : {0, 1})
        store.ExportPoints(out.data(), static_cast<Int32>(out.size()), box, 200.0, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzModuleHost();
    PointStore store;
    headless::ScratchStream in = headless::ScratchStream::ForReading(Bytes(data, data + size));
    if (!store.ReadStore(in.hf())) return 0;
    Bytes first = Written(store);
    PointStore again;
    headless::ScratchStream reread = headless::ScratchStream::ForReading(first);
    if (!again.ReadStore(reread.hf()) || Written(again) != first) std::abort();
    Exercise(store);
    return 0;
}
