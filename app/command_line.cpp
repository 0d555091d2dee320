// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <algorithm>
#include <charconv>

namespace app {
namespace {

// Help text starts two columns further in, past the two-space indent, so column 20 in all.
constexpr std::size_t kOptionColumn = 18;  // where an option's help starts, after its indent

// Whether name is one of an option's spellings ("-h, --help").
bool Names(const OptionRow& option, const std::string& name) {
    // Walks the ", "-separated spellings; `at <= size` lets the last one, which has no separator
    // after it, be compared too. For "-h, --help" and "--help": "-h" fails, then at becomes 4,
    // find gives npos, end is 10, and "--help" matches.
    const std::string names = option.name;
    for (std::size_t at = 0; at <= names.size();) {
        std::size_t end = std::min(names.find(", ", at), names.size());
        if (names.compare(at, end - at, name) == 0 && end - at == name.size()) return true;
        at = end + 2;
    }
    return false;
}

const OptionRow* FindOption(const CommandRow& row, const std::string& name) {
    for (const OptionRow& o : row.options)
        if (Names(o, name)) return &o;
    return nullptr;
}

// A lone "-" is not an option and is kept as a positional argument.
bool IsOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// The first spelling of an option, under which Arguments keeps it.
std::string Canonical(const OptionRow& option) {
    const std::string names = option.name;
    return names.substr(0, names.find(", "));
}

// The option at args[*i] with its value; *i moves past what it took.
bool TakeOption(const CommandRow& row, const std::vector<std::string>& args, std::size_t* i,
                Arguments* out, std::string* error) {
    // Whatever follows a value-taking option becomes its value, even when it starts with '-'.
    const std::string spelled = args[*i];
    const OptionRow* option = FindOption(row, spelled);
    if (!option) return *error = "unknown option " + spelled, false;
    std::string value;
    if (option->value) {
        if (*i + 1 == args.size()) return *error = spelled + " needs a value", false;
        value = args[++*i];
        if (option->valid && !option->valid(value))
            return *error = spelled + " takes " + option->takes + ", not " + value, false;
    }
    // Every earlier option is checked against this one. A non-repeatable option may not repeat, a
    // repeatable one may not set the same NAME twice, and two options of one group may not both be
    // given.
    for (const auto& [earlier, earlierValue] : out->given) {
        const OptionRow* other = FindOption(row, earlier);
        if (other == option && !option->repeatable)
            return *error = spelled + " may be given only once", false;
        if (other == option && option->sets && option->sets(earlierValue) == option->sets(value))
            return *error = spelled + " " + option->sets(value) + " may be given only once", false;
        if (other != option && option->group && other->group &&
            std::string(option->group) == other->group)
            return *error = earlier + " and " + spelled + " exclude each other", false;
    }
    // The first spelling is stored, so Has, Value and Values must be asked by that spelling.
    out->given.emplace_back(Canonical(*option), value);
    return true;
}

bool Complete(const CommandRow& row, const Arguments& args) {
    // A row with maxArguments of kAnyNumber has no upper limit on positional arguments.
    if (args.positional.size() < row.minArguments) return false;
    if (row.maxArguments != kAnyNumber && args.positional.size() > row.maxArguments) return false;
    for (const OptionRow& o : row.options)
        if (o.required && !args.Has(o.name)) return false;
    return true;
}

std::string Indented(const std::string& lines, std::size_t column) {
    std::string out;
    for (char c : lines) {
        out += c;
        // A trailing newline also gets the indent.
        if (c == '\n') out.append(column, ' ');
    }
    return out;
}

}  // namespace

bool Arguments::Has(const std::string& option) const {
    return std::any_of(given.begin(), given.end(),
                       [&](const auto& g) { return g.first == option; });
}

std::string Arguments::Value(const std::string& option) const {
    for (const auto& [name, value] : given)
        if (name == option) return value;
    return {};
}

std::vector<std::string> Arguments::Values(const std::string& option) const {
    std::vector<std::string> values;
    for (const auto& [name, value] : given)
        if (name == option) values.push_back(value);
    return values;
}

bool ParseCommandLine(const CommandRow& row, const std::vector<std::string>& args, Arguments* out,
                      std::string* error, bool stopAtPositional, std::size_t* next) {
    *out = Arguments();
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        if (IsOption(args[i])) {
            if (!TakeOption(row, args, &i, out, error)) return false;
        } else if (stopAtPositional) {
            break;
        } else {
            out->positional.push_back(args[i]);
        }
    }
    // On a stop, this is the command's index; otherwise it is args.size().
    if (next) *next = i;
    // Argument counts and required options are checked only on a full parse.
    if (!stopAtPositional && !Complete(row, *out)) return *error = UsageLine(row), false;
    return true;
}

bool ParseWholeNumber(const std::string& text, int lowest, int highest, int* value) {
    int n = 0;
    const char* end = text.data() + text.size();
    // from_chars rejects a leading '+' and spaces, and the ptr check rejects trailing text such as
    // "12x". On any failure *value keeps what it held, so a caller's default stays.
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (ec != std::errc() || ptr != end || text.empty() || n < lowest || n > highest) return false;
    *value = n;
    return true;
}

std::string UsageLine(const CommandRow& row) {
    return std::string("usage: brumovis ") + row.usage;
}

std::string OptionLines(const std::vector<OptionRow>& options) {
    std::string text;
    for (const OptionRow& o : options) {
        std::string head = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
        // Pads the head to column 20 with at least one space. "  -o FILE" (9 characters) is padded
        // to 20, while a 25-character head gets just one space.
        head.resize(std::max(head.size() + 1, kOptionColumn + 2), ' ');
        text += head + Indented(o.help, kOptionColumn + 2) + "\n";
    }
    return text;
}

std::string CommandHelpText(const CommandRow& row) {
    std::string text =
        std::string("usage: brumovis [--module PATH] ") + row.usage + "\n\n" + row.summary + "\n";
    // With no arguments, options or notes, the help ends after the summary with no blank line.
    std::string details = std::string(row.arguments) + OptionLines(row.options) + row.notes;
    if (!details.empty()) text += "\n" + details;
    return text;
}

}  // namespace app
