// SPDX-License-Identifier: MIT
#pragma once
// A benchmark program's host with the module attached, and its scratch folder.

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "headless/host.h"
#include "sdk/module_entry.h"

// Attaches the module linked into this program; says why on standard error when it cannot.
inline bool AttachBenchModule(headless::Host& host) {
    std::string error;
    if (host.AttachModule(c4d_main, BRUMOVIS_SOURCE_DIR, &error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

// A fresh folder under the system's temporary folder.
inline std::filesystem::path MakeBenchFolder() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("brumovis-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}
