// SPDX-License-Identifier: MIT
// The one option parser: each fault has one wording, whichever command it comes from.

#include "command_line.h"

#include <gtest/gtest.h>

namespace {

// Accepts exactly "1" or "2". Any other value, such as "3", fails, and the parser then reports it
// with the row's "1 or 2" text, as the first test expects.
bool OneOrTwo(const std::string& v) {
    return v == "1" || v == "2";
}

// A row for the parser to work on. Its --set values count as the same name when their first
// character matches, so "a1" and "a2" clash as "a". --yes and --no share the group "answer", so
// they exclude each other. "-h, --help" names two spellings of one option.
const app::CommandRow kRow = {"try",
                              "try FILE -o OUT [--n 1|2] [--set X ...] [--yes|--no]",
                              "a command to try the parser on",
                              "",
                              {{"-o", "OUT", "the output", false, true},
                               {"--n", "1|2", "a number", false, false, OneOrTwo, "1 or 2"},
                               {.name = "--set",
                                .value = "X",
                                .help = "repeatable, once a name",
                                .repeatable = true,
                                .sets = [](const std::string& v) { return v.substr(0, 1); }},
                               {"--yes", nullptr, "yes", false, false, nullptr, nullptr, "answer"},
                               {"--no", nullptr, "no", false, false, nullptr, nullptr, "answer"},
                               {"-h, --help", nullptr, "help"}},
                              "",
                              1,
                              1,
                              nullptr};

// Each malformed command line must fail and give exactly the expected text. Missing -o, no
// positional, or two positionals all give the usage line.
TEST(CommandLine, EachFaultHasOneWording) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"f", "-o"}, "-o needs a value"},
        {{"f", "-o", "a", "--bogus"}, "unknown option --bogus"},
        {{"f", "-o", "a", "--n", "3"}, "--n takes 1 or 2, not 3"},
        {{"f", "-o", "a", "-o", "b"}, "-o may be given only once"},
        {{"f", "-o", "a", "--set", "a1", "--set", "b1", "--set", "a2"},
         "--set a may be given only once"},
        {{"f", "-o", "a", "--yes", "--no"}, "--yes and --no exclude each other"},
        {{"f"}, "usage: brumovis try FILE -o OUT [--n 1|2] [--set X ...] [--yes|--no]"},
        {{"-o", "a"}, "usage: brumovis try FILE -o OUT [--n 1|2] [--set X ...] [--yes|--no]"},
        {{"f", "g", "-o", "a"},
         "usage: brumovis try FILE -o OUT [--n 1|2] [--set X ...] [--yes|--no]"},
    };
    for (const Case& c : cases) {
        app::Arguments args;
        std::string error;
        EXPECT_FALSE(app::ParseCommandLine(kRow, c.args, &args, &error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// Options and positionals may come in any order. A value of "-" after -o is taken as its value,
// not as an option.
TEST(CommandLine, ValuesKeepTheirOrderAndSpellingsTheirName) {
    app::Arguments args;
    std::string error;
    ASSERT_TRUE(app::ParseCommandLine(
        kRow, {"--set", "a=1", "f", "-o", "-", "--set", "b=2", "--help"}, &args, &error))
        << error;
    EXPECT_EQ(args.positional, std::vector<std::string>{"f"});
    EXPECT_EQ(args.Value("-o"), "-");
    EXPECT_EQ(args.Values("--set"), (std::vector<std::string>{"a=1", "b=2"}));
    // "--help" was given, yet it is found under "-h", the first spelling of its entry.
    EXPECT_TRUE(args.Has("-h"));
    EXPECT_FALSE(args.Has("--n"));
}

// When asked to stop, parsing ends at the first positional, so "--bogus" after it is never
// checked.
TEST(CommandLine, ParsingStopsAtTheCommandWhenAsked) {
    app::Arguments args;
    std::string error;
    std::size_t next = 0;
    ASSERT_TRUE(
        app::ParseCommandLine(kRow, {"--yes", "load", "--bogus"}, &args, &error, true, &next));
    // Index 1 is where "load" stands.
    EXPECT_EQ(next, 1u);
    EXPECT_TRUE(args.Has("--yes"));
}

}  // namespace
