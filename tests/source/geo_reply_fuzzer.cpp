// SPDX-License-Identifier: MIT
// Fuzzes the reading of a geometry service's reply: any bytes must be read in bounds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_module_host.h"
#include "object/loading/geo_lookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzModuleHost();  // the host's number conversions
    String reply(reinterpret_cast<const char*>(data), static_cast<Int64>(size));
    Float x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    ReadProjectReply(reply, x1, y1, x2, y2);
    ParseJsonPoint(reply, x1, y1);
    return 0;
}
