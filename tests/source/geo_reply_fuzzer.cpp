// SPDX-License-Identifier: MIT
// Fuzzes the reading of a geometry service's reply: any bytes must be read in bounds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "headless/host.h"
#include "object/geo_lookup.h"
#include "sdk/module_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The host's number conversions need a host with the module attached.
    static headless::Host* host = [] {
        auto* h = new headless::Host;
        std::string error;
        h->AttachModule(c4d_main, ".", &error);
        return h;
    }();
    (void)host;
    String reply(reinterpret_cast<const char*>(data), static_cast<Int64>(size));
    Float x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    ReadProjectReply(reply, x1, y1, x2, y2);
    ParseJsonPoint(reply, x1, y1);
    return 0;
}
