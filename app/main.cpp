// SPDX-License-Identifier: MIT
// brumovis: runs the Brumovis module in a headless host. Every command and option is a row of
// the table below: the parser, the help and the usage errors all read it.

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "parameters.h"
#include "view_image.h"

namespace {

// The parsed width and height are thrown away: an option row's valid callback only answers whether
// the text is acceptable.
bool ValidSize(const std::string& text) {
    int width = 0, height = 0;
    return app::ParseImageSize(text, &width, &height);
}

// The bounds 1 and 1024 are the ones the --threads row states in its help and takes texts.
bool ValidThreads(const std::string& text) {
    int n = 0;
    return app::ParseWholeNumber(text, 1, 1024, &n);
}

// Only the exact texts 1 and 2 pass, so forms such as 01 or " 1" are refused.
bool ValidButton(const std::string& text) {
    return text == "1" || text == "2";
}

// The -o row every writing command shares; required makes the parser refuse the command when -o is
// absent, and value is the placeholder the command's usage shows.
app::OptionRow Output(const char* value, const char* help) {
    return {.name = "-o", .value = value, .help = help, .required = true};
}

// Built per command so each command words its own help while sharing the check app::IsSetting, the
// repeatable flag that lets --set appear more than once, and app::SettingName.
app::OptionRow Set(const char* help) {
    return {.name = "--set",
            .value = "NAME=VALUE",
            .help = help,
            .repeatable = true,
            .valid = app::IsSetting,
            .takes = "NAME=VALUE",
            .sets = app::SettingName};
}

// Shared by view and render, which differ only in their help text (their defaults); the check is
// ParseImageSize, and kImageSizeRule is what the parser shows when it fails.
app::OptionRow Size(const char* help) {
    return {.name = "--size",
            .value = "WxH",
            .help = help,
            .valid = ValidSize,
            .takes = app::kImageSizeRule};
}

// One row for both prefs and check-update, so the two describe the same file and default in the
// same words.
const app::OptionRow kPrefsOption = {
    .name = "--prefs",
    .value = "FILE",
    .help =
        "the preferences file (default: brumovis/preferences in $XDG_CONFIG_HOME,\n"
        "or in ~/.config)"};

// The table's order is the order Usage lists the commands in, and Find returns the first row whose
// name matches, so each name must appear once; minArguments and maxArguments bound the positional
// arguments ParseCommandLine accepts before run is called.
const app::CommandRow kCommands[] = {
    {.name = "load",
     .usage = "load FILE_OR_FOLDER... -o SCENE [--set NAME=VALUE ...] [--voxel]",
     .summary = "load point files into a new point-cloud object and save the scene",
     .arguments = "  FILE_OR_FOLDER    a LAS, LAZ, XYZ, PTS or ASC file, or a folder whose files "
                  "are loaded\n"
                  "                    (sub-folders are not entered)\n",
     .options = {Output("SCENE",
                        "the scene file to write; refused when it is one of the inputs, and\n"
                        "not written when nothing loaded"),
                 Set("set a parameter of the object before loading, checked against its\n"
                     "description (brumovis params lists them); once for each NAME"),
                 {.name = "--voxel",
                  .help = "create the object as the host's menu does, which puts a voxel render\n"
                          "effect linked to it into the render settings"}},
     .notes =
         "Every file is named with the points it gave; a file that gave none is named on standard\n"
         "error with the reason, and a file cut short with the points read of those it holds.\n",
     .minArguments = 1,
     .maxArguments = app::kAnyNumber,
     .run = app::RunLoad},
    {.name = "export",
     .usage = "export SCENE OUT.ASC",
     .summary = "write the points of a scene's point-cloud object as ASC text",
     .arguments =
         "  SCENE             a scene file; its first point-cloud object is exported\n"
         "  OUT.ASC           the text file to write (not a folder); the export forces the suffix\n"
         "                    ASC in upper case (the one load reads as text) and prints the name\n"
         "                    it wrote; an existing file named only by the forced suffix is left\n"
         "                    alone (exit 1)\n",
     .minArguments = 2,
     .maxArguments = 2,
     .run = app::RunExport},
    {.name = "info",
     .usage = "info SCENE",
     .summary = "list the objects of a scene file with their parameters and point totals",
     .arguments = "  SCENE             the scene file to read\n",
     .notes = "A point-cloud object is drawn once first, so its information texts show its "
              "points.\n",
     .minArguments = 1,
     .maxArguments = 1,
     .run = app::RunInfo},
    {.name = "params",
     .usage = "params",
     .summary = "list the point-cloud object's parameters: names, types, ranges, defaults",
     .run = app::RunParams},
    {.name = "view",
     .usage = "view SCENE -o VIEW.png [--size WxH] [--set NAME=VALUE ...]",
     .summary = "draw a scene's point-cloud objects in a view and write it as a PNG",
     .arguments = "  SCENE             the scene file to read\n",
     .options = {Output("VIEW.png", "the image to write (RGB PNG); not the scene itself"),
                 Size("the image size in pixels (default 640x480, at most 8192 a side)"),
                 Set("set a parameter of every point-cloud object before drawing; once\n"
                     "for each NAME")},
     .notes =
         "The view looks through the scene's first camera, or frames the objects from above the\n"
         "front. It prints the points each object shows (or that its output mode draws none) and\n"
         "where the objects' box landed in the image.\n",
     .minArguments = 1,
     .maxArguments = 1,
     .run = app::RunView},
    {.name = "render",
     .usage = "render SCENE -o RENDER.png [--size WxH] [--threads N]",
     .summary = "render a scene's render settings (with their voxel effects) into a PNG image",
     .arguments = "  SCENE             the scene file to read\n",
     .options = {Output("RENDER.png", "the image to write (RGB PNG); not the scene itself"),
                 Size("the image size in pixels (default 640x360, each 1 to 8192)"),
                 {.name = "--threads",
                  .value = "N",
                  .help = "render threads, 1 to 1024 (default: one per hardware thread)",
                  .valid = ValidThreads,
                  .takes = "a count from 1 to 1024"}},
     .notes = "The render looks through the scene's first camera, or one that frames the scene. A\n"
              "progress line shows on a terminal. Point clouds render only through a voxel effect\n"
              "(load --voxel); a scene in which nothing renders, and a picture that shows nothing\n"
              "of the scene, are named on standard error.\n",
     .minArguments = 1,
     .maxArguments = 1,
     .run = app::RunRender},
    {.name = "record",
     .usage = "record SCENE --button 1|2 -o SCENE2",
     .summary = "record a render of the scene into its point-cloud object with a record button",
     .arguments =
         "  SCENE             the scene file to read; its first point-cloud object records\n",
     .options = {{.name = "--button",
                  .value = "1|2",
                  .help = "the record button to press (1: record one frame and keep the render\n"
                          "camera as a clone under the object; 2: stay armed, recording every\n"
                          "later render)",
                  .required = true,
                  .valid = ValidButton,
                  .takes = "1 or 2"},
                 Output("SCENE2",
                        "the scene file to write with the recorded points; not SCENE itself")},
     .notes =
         "The render-record effect is added to the active render settings when they lack it, a\n"
         "floor under the cloud when the scene holds no surface to hit, and a camera when it has\n"
         "none. A recording object leaves its own points out of the render it records: in a scene\n"
         "of one cloud only surfaces are recorded (the floor added), and the command says so. It\n"
         "prints the record parameters as the button set them and as the record left them, and\n"
         "says when the object stays armed.\n",
     .minArguments = 1,
     .maxArguments = 1,
     .run = app::RunRecord},
    {.name = "demo",
     .usage = "demo [OUTDIR]",
     .summary = "make a synthetic survey, load, save and export it",
     .arguments =
         "  OUTDIR            the folder to write into (default: a new folder under the system's\n"
         "                    temporary folder)\n",
     .maxArguments = 1,
     .run = app::RunDemo},
    {.name = "prefs",
     .usage = "prefs [--prefs FILE] [--set NAME=VALUE ...]",
     .summary = "show or change the module's preferences",
     .options = {kPrefsOption, Set("change a preference (fields shown only cannot be set); once\n"
                                   "for each NAME")},
     .notes = "Showing the page writes nothing; --set saves the file, all settings or none.\n",
     .run = app::RunPrefs},
    {.name = "check-update",
     .usage = "check-update [--prefs FILE] [--address URL] [--reference TEXT] [--yes|--no]",
     .summary = "press the preferences page's update check, answering its question",
     .options =
         {kPrefsOption,
          {.name = "--address",
           .value = "URL",
           .help = "the update service address for this run (empty: the check is off)"},
          {.name = "--reference", .value = "TEXT", .help = "the order reference for this run"},
          {.name = "--yes", .help = "answer yes to the question", .group = "answer"},
          {.name = "--no", .help = "answer no to the question (the default)", .group = "answer"}},
     .notes =
         "Each dialog is printed on a line of its own. The check goes to the network only when\n"
         "an update service address is set (there is none by default). It exits 1 when no order\n"
         "reference is set, the service cannot be reached, answers with an error status or with\n"
         "something that is not a version number, or the e-mail could not be sent: then the\n"
         "reason and the dialogs go to standard error, and standard output stays empty.\n",
     .run = app::RunCheckUpdate},
};

// brumovis's own options, before the command.
const app::CommandRow kGlobal = {
    .name = "",
    .usage = "[--module PATH] COMMAND [ARGS]",
    .summary = "",
    .options = {{.name = "--module",
                 .value = "PATH",
                 .help = "the module library to load (default: the one built beside\n"
                         "brumovis)"},
                {.name = "--version", .help = "load the module and print its version line"},
                {.name = "-h, --help",
                 .help = "print this help; brumovis COMMAND --help for one command"}}};

// Printed both after the full usage and after each command's help.
constexpr char kExitCodes[] =
    "exit codes:\n"
    "  0  everything asked for was done\n"
    "  1  bad usage, or the command failed; nothing was written\n"
    "  2  the output was written, but some input gave no points or was read only in part\n"
    "     (each one is named on standard error)\n";

// Only the full usage prints this paragraph.
constexpr char kStreams[] =
    "Results go to standard output; diagnostics, progress and the module's console lines go to\n"
    "standard error. Texts that come from a file or a server show control characters and bytes\n"
    "that are not UTF-8 escaped (\\x1b).\n";

// Goes to stdout when help was asked for and to stderr after a usage error, so a requested help
// can be piped while an error leaves standard output empty.
void Usage(FILE* to) {
    std::fprintf(to,
                 "%s\n"
                 "       brumovis --version | -h | --help | help [COMMAND]\n\ncommands:\n",
                 app::UsageLine(kGlobal).c_str());
    // Two lines per command: its usage, then its summary indented below it.
    for (const app::CommandRow& c : kCommands)
        std::fprintf(to, "  %s\n      %s\n", c.usage, c.summary);
    // Only the global options are listed here; each command's own options appear in its help.
    std::fprintf(to, "\noptions:\n%s\n%s\n%s", app::OptionLines(kGlobal.options).c_str(),
                 kExitCodes, kStreams);
}

// Always written to standard output, since help for one command is only ever shown on request.
void CommandHelp(const app::CommandRow& c) {
    std::printf("%s\n%s", app::CommandHelpText(c).c_str(), kExitCodes);
}

// Both spellings of the help option are taken.
bool IsHelp(const std::string& a) {
    return a == "-h" || a == "--help";
}

// Returns null for a name not in kCommands; help is handled by main before any lookup.
const app::CommandRow* Find(const std::string& name) {
    for (const app::CommandRow& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

int RunCommand(const app::CommandRow& c, const app::Options& options,
               const std::vector<std::string>& rest) {
    // Help anywhere among the command's arguments wins before parsing, so brumovis load --help
    // works even though load alone would fail for lacking -o and a file.
    for (const std::string& a : rest)
        if (IsHelp(a)) return CommandHelp(c), app::kExitOk;
    app::Arguments arguments;
    std::string error;
    // A usage error is reported before the command runs, so nothing is written and the exit is
    // kExitFailed.
    if (!app::ParseCommandLine(c, rest, &arguments, &error)) {
        app::Complain(error);
        return app::kExitFailed;
    }
    // Memory or threads running out in the host or here end the command with a message, not
    // an abort.
    try {
        // The command's own exit code (0, 1 or 2 as kExitCodes lists) is returned unchanged.
        return c.run(options, arguments);
    } catch (const std::bad_alloc&) {
        // bad_alloc and system_error derive from std::exception, so they must be caught before it
        // to get their own messages.
        app::Complain("out of memory");
    } catch (const std::system_error& e) {
        app::Complain(std::string("the system refused: ") + e.what());
    } catch (const std::exception& e) {
        // Said as a complaint, escaped, rather than by the runtime's abort: the text may
        // hold a name from a file.
        app::Complain(std::string("stopped by an unexpected error: ") + e.what());
    }
    // Reached only after one of the handlers above.
    return app::kExitFailed;
}

}  // namespace

// Global options come first, then the command word, then that command's own arguments, each part
// parsed against its own table row.
int main(int argc, char** argv) {
    // The program's own name is left out.
    std::vector<std::string> args(argv + 1, argv + argc);
    app::Arguments global;
    std::string error;
    std::size_t next = 0;
    // The trailing true and next make the parse stop at the first word that is not a global
    // option; next is that word's index, or args.size() when none follows, as the checks below
    // rely on.
    if (!app::ParseCommandLine(kGlobal, args, &global, &error, true, &next)) {
        app::Complain(error);
        Usage(stderr);
        return app::kExitFailed;
    }
    app::Options options;
    // Read before dispatch so that both --version and every command load the module from the same
    // place.
    options.modulePath = global.Value("--module");
    // Help is checked before --version, so it wins when both are given.
    if (global.Has("-h")) return Usage(stdout), app::kExitOk;
    if (global.Has("--version")) {
        // --version takes nothing after it: brumovis --version load is refused rather than
        // ignoring load.
        if (next != args.size())
            return app::Complain("usage: brumovis [--module PATH] --version"), app::kExitFailed;
        return app::RunVersion(options);
    }
    // Neither an option that ends the run nor a command was given: the usage goes to stderr and
    // the exit shows failure.
    if (next == args.size()) {
        Usage(stderr);
        return app::kExitFailed;
    }
    // Everything after the command word; the cast turns the unsigned index into the iterator's
    // signed difference type.
    std::vector<std::string> rest(args.begin() + static_cast<long>(next) + 1, args.end());
    // help is not a row of kCommands: with no argument it prints the full usage, with one a
    // command's help, and with more it is a usage error.
    if (args[next] == "help") {
        if (rest.empty()) return Usage(stdout), app::kExitOk;
        if (rest.size() > 1)
            return app::Complain("usage: brumovis help [COMMAND]"), app::kExitFailed;
        if (const app::CommandRow* c = Find(rest[0])) return CommandHelp(*c), app::kExitOk;
        // An unknown name after help is only complained about; the full usage is not printed.
        app::Complain("unknown command " + rest[0]);
        return app::kExitFailed;
    }
    const app::CommandRow* c = Find(args[next]);
    if (!c) {
        // An unknown command also prints the full usage on stderr, so the valid names are shown.
        app::Complain("unknown command " + args[next]);
        Usage(stderr);
        return app::kExitFailed;
    }
    return RunCommand(*c, options, rest);
}
