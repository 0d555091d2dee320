// SPDX-License-Identifier: MIT
// brumovis: runs the Brumovis module in a headless host.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"

namespace {

struct Command {
    const char* name;
    const char* usage;
    const char* help;
    int (*run)(const app::Options&, const std::vector<std::string>&);
};

const Command kCommands[] = {
    {"load", "load FILE_OR_FOLDER... -o SCENE [--set NAME=VALUE]",
     "load point files into a new point-cloud object and save the scene", app::RunLoad},
    {"export", "export SCENE OUT.ASC", "write the points of a scene's point-cloud object as ASC text", app::RunExport},
    {"info", "info SCENE", "list the objects of a scene file with their parameters and point totals", app::RunInfo},
    {"record", "record SCENE --button 1|2 -o SCENE2",
     "record a render of the scene into its point-cloud object with a record button", app::RunRecord},
    {"demo", "demo [OUTDIR]", "make a synthetic survey, load, save and export it", app::RunDemo},
    {"render", "render SCENE -o RENDER.png [--size WxH] [--threads N]",
     "render a scene's render settings (with their voxel effects) into a PNG image", app::RunRender},
};

void Usage(FILE* to) {
    std::fprintf(to, "usage: brumovis [--module PATH] COMMAND [ARGS]\n       brumovis --version\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(to, "  %-52s %s\n", c.usage, c.help);
    std::fprintf(to, "\noptions:\n  %-52s %s\n  %-52s %s\n", "--module PATH",
                 "the module library to load (default: the one built beside brumovis)", "--version",
                 "load the module and print its version line");
}

}  // namespace

int main(int argc, char** argv) {
    app::Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i] == "--module" && i + 1 < args.size()) {
            options.modulePath = args[++i];
        } else if (args[i] == "--version") {
            return app::RunVersion(options, {});
        } else if (args[i] == "--help") {
            Usage(stdout);
            return 0;
        } else {
            app::Complain("unknown option " + args[i]);
            Usage(stderr);
            return 1;
        }
    }
    if (i == args.size()) {
        Usage(stderr);
        return 1;
    }
    for (const Command& c : kCommands)
        if (args[i] == c.name) return c.run(options, std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()));
    app::Complain("unknown command " + args[i]);
    Usage(stderr);
    return 1;
}
