// SPDX-License-Identifier: MIT
#pragma once
// The module's fuzz targets: one headless host for the whole run, with the module linked into
// the target attached in-process, so that the host's texts, numbers and memory work.

#include <cstdlib>
#include <string>

#include "headless/host.h"
#include "sdk/module_entry.h"

inline headless::Host& FuzzModuleHost() {
    static headless::Host* host = [] {
        auto* h = new headless::Host;  // kept to the end of the run
        std::string error;
        if (!h->AttachModule(c4d_main, ".", &error)) std::abort();
        return h;
    }();
    return *host;
}
