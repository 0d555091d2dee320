// SPDX-License-Identifier: MIT
#pragma once
// The brumovis subcommands. Each takes its own arguments and returns the exit code.

#include <string>
#include <vector>

#include "headless/host.h"

namespace app {

struct Options {
    std::string modulePath;  // --module
};

int RunVersion(const Options& options, const std::vector<std::string>& args);
int RunInfo(const Options& options, const std::vector<std::string>& args);
int RunLoad(const Options& options, const std::vector<std::string>& args);
int RunExport(const Options& options, const std::vector<std::string>& args);
int RunDemo(const Options& options, const std::vector<std::string>& args);
int RunRecord(const Options& options, const std::vector<std::string>& args);
int RunRender(const Options& options, const std::vector<std::string>& args);

// Renders doc's active render settings into a PNG file, with a progress line on a
// terminal; says what came out. threads 0: one per hardware thread.
bool RenderToPng(headless::Host& host, BaseDocument* doc, const std::string& path, Int32 width,
                 Int32 height, Int32 threads, std::string* error);

// Prints "brumovis: <message>" on standard error.
void Complain(const std::string& message);

}  // namespace app
