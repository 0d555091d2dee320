// SPDX-License-Identifier: MIT
#pragma once
// The brumovis subcommands. Each takes its own arguments and returns the exit code.

#include <string>
#include <vector>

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

// Prints "brumovis: <message>" on standard error.
void Complain(const std::string& message);

}  // namespace app
