// SPDX-License-Identifier: MIT
// Arbitrary bytes as the point store's scene-file form. The read must refuse them or
// succeed without crashing, leaking or asking for more memory than the bytes describe;
// a store that read must write, read back and write again to the same bytes, and copy
// and export without fault.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "glpoint.h"
#include "headless/host.h"
#include "headless/stream.h"
#include "sdk/module_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One host for the whole run, with the module attached in-process.
void EnsureHost() {
    static headless::Host* host = [] {
        auto* h = new headless::Host;
        std::string error;
        if (!h->AttachModule(c4d_main, ".", &error)) std::abort();
        return h;
    }();
    (void)host;
}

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
    EnsureHost();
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
