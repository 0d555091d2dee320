// SPDX-License-Identifier: MIT
// brumovis: runs the Brumovis module in a headless host.

#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"

namespace {

struct Command {
    const char* name;
    const char* usage;
    const char* help;
    const char* details;  // arguments and options, one per line
    int (*run)(const app::Options&, const std::vector<std::string>&);
};

const Command kCommands[] = {
    {"load", "load FILE_OR_FOLDER... -o SCENE [--set NAME=VALUE ...] [--voxel]",
     "load point files into a new point-cloud object and save the scene",
     "  FILE_OR_FOLDER    a LAS, LAZ, XYZ, PTS or ASC file, or a folder whose files are loaded\n"
     "                    (sub-folders are not entered)\n"
     "  -o SCENE          the scene file to write; refused when it is one of the inputs, and\n"
     "                    not written when nothing loaded\n"
     "  --set NAME=VALUE  set a parameter of the object before loading, checked against its\n"
     "                    description (brumovis params lists them); may be repeated\n"
     "  --voxel           create the object as the host's menu does, which puts a voxel render\n"
     "                    effect linked to it into the render settings\n"
     "Every file is named with the points it gave; a file that gave none is named on standard\n"
     "error with the reason.\n",
     app::RunLoad},
    {"export", "export SCENE OUT.ASC",
     "write the points of a scene's point-cloud object as ASC text",
     "  SCENE             a scene file; its first point-cloud object is exported\n"
     "  OUT.ASC           the text file to write (not a folder); the export forces the suffix\n"
     "                    ASC and prints the name it wrote\n",
     app::RunExport},
    {"info", "info SCENE",
     "list the objects of a scene file with their parameters and point totals",
     "  SCENE             the scene file to read\n", app::RunInfo},
    {"params", "params", "list the point-cloud object's parameters: names, types, ranges, defaults",
     "", app::RunParams},
    {"view", "view SCENE -o VIEW.png [--size WxH] [--set NAME=VALUE ...]",
     "draw a scene's point-cloud objects in a view and write it as a PNG",
     "  SCENE             the scene file to read\n"
     "  -o VIEW.png       the image to write (RGB PNG)\n"
     "  --size WxH        the image size in pixels (default 640x480, at most 8192 a side)\n"
     "  --set NAME=VALUE  set a parameter of every point-cloud object before drawing; may be\n"
     "                    repeated\n"
     "The view looks through the scene's first camera, or frames the objects from above the\n"
     "front. It prints where the objects' box landed in the image.\n",
     app::RunView},
    {"render", "render SCENE -o RENDER.png [--size WxH] [--threads N]",
     "render a scene's render settings (with their voxel effects) into a PNG image",
     "  SCENE             the scene file to read\n"
     "  -o RENDER.png     the image to write (RGB PNG)\n"
     "  --size WxH        the image size in pixels (default 640x360, each 1 to 8192)\n"
     "  --threads N       render threads, 1 to 1024 (default: one per hardware thread)\n"
     "The render looks through the scene's first camera, or one that frames the scene. A\n"
     "progress line shows on a terminal.\n",
     app::RunRender},
    {"record", "record SCENE --button 1|2 -o SCENE2",
     "record a render of the scene into its point-cloud object with a record button",
     "  SCENE             the scene file to read; its first point-cloud object records\n"
     "  --button 1|2      the record button to press (1: keep the render camera as a clone\n"
     "                    under the object; 2: stay armed for the next render)\n"
     "  -o SCENE2         the scene file to write with the recorded points\n"
     "The render-record effect is added to the active render settings when they lack it, and\n"
     "a floor under the cloud when the scene holds no surface to hit.\n",
     app::RunRecord},
    {"demo", "demo [OUTDIR]", "make a synthetic survey, load, save and export it",
     "  OUTDIR            the folder to write into (default: a new folder under the system's\n"
     "                    temporary folder)\n",
     app::RunDemo},
    {"prefs", "prefs [--prefs FILE] [--set NAME=VALUE ...]",
     "show or change the module's preferences",
     "  --prefs FILE      the preferences file (default: brumovis/prefs in the user's\n"
     "                    configuration folder)\n"
     "  --set NAME=VALUE  change a preference; may be repeated\n",
     app::RunPrefs},
    {"check-update", "check-update [--prefs FILE] [--address URL] [--reference TEXT] [--yes|--no]",
     "press the preferences page's update check, answering its question",
     "  --prefs FILE      the preferences file\n"
     "  --address URL     the update service address for this run\n"
     "  --reference TEXT  the order reference for this run\n"
     "  --yes, --no       the answer to the question\n",
     app::RunCheckUpdate},
};

constexpr char kExitCodes[] =
    "exit codes:\n"
    "  0  everything asked for was done\n"
    "  1  bad usage, or the command failed; nothing was written\n"
    "  2  the output was written, but some input gave no points or was read only in part\n"
    "     (each one is named on standard error)\n";

constexpr char kStreams[] =
    "Results go to standard output; diagnostics, progress and the module's console lines go to\n"
    "standard error.\n";

void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: brumovis [--module PATH] COMMAND [ARGS]\n"
                 "       brumovis --version | -h | --help | help [COMMAND]\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(to, "  %s\n      %s\n", c.usage, c.help);
    std::fprintf(to,
                 "\noptions:\n"
                 "  --module PATH     the module library to load (default: the one built beside\n"
                 "                    brumovis)\n"
                 "  --version         load the module and print its version line\n"
                 "  -h, --help        print this help; brumovis COMMAND --help for one command\n\n"
                 "%s\n%s",
                 kExitCodes, kStreams);
}

void CommandHelp(const Command& c) {
    std::printf("usage: brumovis [--module PATH] %s\n\n%s\n", c.usage, c.help);
    if (*c.details) std::printf("\n%s", c.details);
    std::printf("\n%s", kExitCodes);
}

bool IsHelp(const std::string& a) {
    return a == "-h" || a == "--help";
}

const Command* Find(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    app::Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    for (; i < args.size() && args[i].rfind("-", 0) == 0; ++i) {
        if (args[i] == "--module" && i + 1 < args.size()) {
            options.modulePath = args[++i];
        } else if (args[i] == "--version") {
            return app::RunVersion(options, {});
        } else if (IsHelp(args[i])) {
            Usage(stdout);
            return app::kExitOk;
        } else {
            app::Complain("unknown option " + args[i]);
            Usage(stderr);
            return app::kExitFailed;
        }
    }
    if (i == args.size()) {
        Usage(stderr);
        return app::kExitFailed;
    }
    std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
    if (args[i] == "help") {
        if (rest.empty()) return Usage(stdout), app::kExitOk;
        if (const Command* c = Find(rest[0])) return CommandHelp(*c), app::kExitOk;
        app::Complain("unknown command " + rest[0]);
        return app::kExitFailed;
    }
    const Command* c = Find(args[i]);
    if (!c) {
        app::Complain("unknown command " + args[i]);
        Usage(stderr);
        return app::kExitFailed;
    }
    for (const std::string& a : rest)
        if (IsHelp(a)) return CommandHelp(*c), app::kExitOk;
    // Memory or threads running out in the host or here end the command with a message, not
    // an abort.
    try {
        return c->run(options, rest);
    } catch (const std::bad_alloc&) {
        app::Complain("out of memory");
        return app::kExitFailed;
    } catch (const std::system_error& e) {
        app::Complain(std::string("the system refused: ") + e.what());
        return app::kExitFailed;
    }
}
