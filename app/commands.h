// SPDX-License-Identifier: MIT
#pragma once
// The brumovis subcommands. Each takes its own arguments and returns the exit code. Results go
// to standard output; every diagnostic, and the host's console, to standard error.

#include <string>
#include <vector>

#include "command_line.h"
#include "headless/host.h"

namespace app {

// Exit codes, listed in the help.
inline constexpr int kExitOk = 0;       // everything asked for was done
inline constexpr int kExitFailed = 1;   // bad usage, or the command failed and wrote nothing
inline constexpr int kExitPartial = 2;  // the output was written, but some input gave no points
                                        // or was read only in part (each named on stderr)

struct Options {
    std::string modulePath;  // --module
};

int RunVersion(const Options& options);
int RunInfo(const Options& options, const Arguments& args);
int RunLoad(const Options& options, const Arguments& args);
int RunExport(const Options& options, const Arguments& args);
int RunParams(const Options& options, const Arguments& args);
int RunView(const Options& options, const Arguments& args);
int RunDemo(const Options& options, const Arguments& args);
int RunPrefs(const Options& options, const Arguments& args);
int RunCheckUpdate(const Options& options, const Arguments& args);
int RunRecord(const Options& options, const Arguments& args);
int RunRender(const Options& options, const Arguments& args);

// Renders doc's active render settings into a PNG file, with a progress line on a
// terminal; says what came out. threads 0: one per hardware thread.
bool RenderToPng(headless::Host& host, BaseDocument* doc, const std::string& path, Int32 width,
                 Int32 height, Int32 threads, std::string* error);

// Why a render stopped, from its result number: "the render ran out of memory", ...
std::string RenderStopped(Int32 result);

// Prints "brumovis: <message>" on standard error.
void Complain(const std::string& message);

}  // namespace app
