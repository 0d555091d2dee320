// SPDX-License-Identifier: MIT
#pragma once
// The one parser of brumovis's command lines: every command is a row of one table that names
// its arguments and options, and both the help and every usage error come from that row.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct Options;
class Arguments;

struct OptionRow {
    const char* name = "";        // "-o", "--set"; spellings of one option: "-h, --help"
    const char* value = nullptr;  // what follows it ("SCENE"), or null for a switch
    const char* help = "";        // lines broken with '\n'
    bool repeatable = false;      // may be given more than once (values kept in order)
    bool required = false;        // the command cannot run without it
    bool (*valid)(const std::string& value) = nullptr;  // checks the value when set
    const char* takes = nullptr;  // what a valid value is, for the error: "1 or 2"
    const char* group = nullptr;  // options of one group exclude each other
    // For a repeatable option: what its value sets ("--set NAME=VALUE": NAME), which may be
    // set only once.
    std::string (*sets)(const std::string& value) = nullptr;
};

struct CommandRow {
    const char* name = "";
    const char* usage = "";      // after "brumovis [--module PATH] "
    const char* summary = "";    // one line
    const char* arguments = "";  // help lines of the positional arguments
    std::vector<OptionRow> options = {};
    const char* notes = "";  // help lines after the options
    std::size_t minArguments = 0;
    std::size_t maxArguments = 0;  // kAnyNumber: no limit
    int (*run)(const Options&, const Arguments&) = nullptr;
};

inline constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

// What a command line gave: the positional arguments and the options in their order.
class Arguments {
  public:
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> given;  // (option name, value or "")

    bool Has(const std::string& option) const;
    // The value of a single option, or empty when it was not given.
    std::string Value(const std::string& option) const;
    // Every value of a repeatable option, in order.
    std::vector<std::string> Values(const std::string& option) const;
};

// Parses args by the command's row. False with the error line (without "brumovis: ") when an
// option is unknown, lacks its value, has an invalid one, is repeated (a repeatable one: sets
// the same thing twice) or excluded by another,
// or when the arguments or a required option are missing: then the error is the usage line.
// stopAtPositional: the parse ends before the first positional argument, whose index goes to
// *next (brumovis's own options before the command).
bool ParseCommandLine(const CommandRow& row, const std::vector<std::string>& args, Arguments* out,
                      std::string* error, bool stopAtPositional = false,
                      std::size_t* next = nullptr);

// A decimal whole number from lowest to highest, the whole text; for option values.
bool ParseWholeNumber(const std::string& text, int lowest, int highest, int* value);

// "usage: brumovis <usage>", the line a usage error shows.
std::string UsageLine(const CommandRow& row);
// The help of one command: usage, summary, arguments, options and notes.
std::string CommandHelpText(const CommandRow& row);
// The option lines of a table, as the help shows them.
std::string OptionLines(const std::vector<OptionRow>& options);

}  // namespace app
