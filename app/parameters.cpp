// SPDX-License-Identifier: MIT
#include "parameters.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "terminal_text.h"

namespace app {
namespace {

// Succeeds only when from_chars reads the whole text. For example, "12x" stops at 'x' and is
// refused. Leading spaces or a '+' sign are refused too, because from_chars does not accept them.
template <class T>
bool ParseNumber(const std::string& text, T* out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Sets v->type before parsing, whether or not the parse succeeds, and returns whether the text
// parsed. An unknown type returns false and leaves v untouched.
bool ParseValue(const std::string& type, const std::string& text, HostValue* v) {
    if (type == "LONG") return v->type = ValueType::Int32, ParseNumber(text, &v->i);
    if (type == "REAL") return v->type = ValueType::Float, ParseNumber(text, &v->f);
    if (type == "BOOL") {
        v->type = ValueType::Bool;
        // "true" and "1" give 1. Anything else gives 0 and is accepted only if it is exactly
        // "false" or "0", so "yes" or "True" is refused.
        v->i = text == "true" || text == "1";
        return v->i || text == "false" || text == "0";
    }
    if (type == "VECTOR") {
        v->type = ValueType::Vector;
        // a is the first comma and b the second; with no first comma, b is npos too. For "1,2,3",
        // a=1 and b=3, giving the pieces "1", "2" and "3". For "1,2,3,4", the last piece "3,4"
        // fails because ParseNumber must consume it all.
        size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
        return b != std::string::npos && ParseNumber(text.substr(0, a), &v->v.x) &&
               ParseNumber(text.substr(a + 1, b - a - 1), &v->v.y) &&
               ParseNumber(text.substr(b + 1), &v->v.z);
    }
    // Any text is accepted for a STRING.
    if (type == "STRING") return v->type = ValueType::String, v->s = text.c_str(), true;
    return false;
}

// These are exactly the five types ParseValue can read from text, and only if the parameter is not
// read-only.
bool Settable(const headless::ParameterInfo& p) {
    return !p.readOnly && (p.type == "LONG" || p.type == "REAL" || p.type == "BOOL" ||
                           p.type == "VECTOR" || p.type == "STRING");
}

// Levenshtein distance, ignoring letter case and keeping a single row. diagonal holds the previous
// row's value at j-1 before row[j] is overwritten. For example, "radius" and "RADIUS" give 0, and
// "radus" and "RADIUS" give 1.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) ==
                        std::toupper(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// %g keeps six significant digits: 0.5 prints as "0.5", 1234567 as "1.23457e+06".
std::string Number(Float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", f);
    return text;
}

// What a parameter takes, in a few words.
std::string Takes(const headless::ParameterInfo& p) {
    // A range wins over the other forms, and choices are named only when there is no min or max.
    // For example, min 0, max 100 and unit "%" give "0 to 100 (%)".
    if (p.readOnly) return "shown only";
    if (!Settable(p)) return p.type == "BUTTON" ? "a button" : "not set as text";
    std::string text;
    if (p.min && p.max)
        text = Number(*p.min) + " to " + Number(*p.max);
    else if (p.min)
        text = "at least " + Number(*p.min);
    else if (p.max)
        text = "at most " + Number(*p.max);
    else if (!p.cycle.empty())
        text = "one of the choices";
    else if (p.type == "REAL" || p.type == "VECTOR")
        text = "any finite number";
    else if (p.type == "LONG")
        text = "any whole number";
    else if (p.type == "BOOL")
        text = "true or false";
    else
        text = "any text";
    if (!p.unit.empty()) text += " (" + p.unit + ")";
    // Each choice is appended after whichever form was chosen, as "; 0 Off".
    for (const auto& [value, label] : p.cycle) text += "; " + std::to_string(value) + " " + label;
    return text;
}

// Finds the description entry by symbol, then that entry's stored value by id. Returns none when
// the name is not described or nothing is stored under its id.
std::optional<headless::ParameterValue> Stored(headless::Host& host, BaseObject* op,
                                               const std::string& name) {
    for (const headless::ParameterInfo& p : host.Describe(op)) {
        if (p.ident != name) continue;
        for (const headless::ParameterValue& v : host.Parameters(op))
            if (v.id == p.id) return v;
    }
    return std::nullopt;
}

}  // namespace

std::int64_t IntParameter(headless::Host& host, BaseObject* op, const std::string& name,
                          std::int64_t fallback) {
    std::optional<headless::ParameterValue> v = Stored(host, op, name);
    // Only an Int32 value counts. A Bool, though it also stores i, gives fallback.
    return v && v->type == ValueType::Int32 ? v->i : fallback;
}

std::string StoredValueText(headless::Host& host, BaseObject* op, const std::string& name) {
    std::optional<headless::ParameterValue> v = Stored(host, op, name);
    return v ? FormatValue(*v) : "-";
}

const headless::ParameterInfo* FindSettable(const std::vector<headless::ParameterInfo>& described,
                                            const std::string& name, std::string* error,
                                            const std::string& what) {
    // The first entry with this symbol decides. A read-only one is refused at once, without
    // looking further.
    for (const headless::ParameterInfo& p : described) {
        if (p.ident != name) continue;
        // As the host's parameter editing says it, before anything is changed.
        if (p.readOnly) return *error = name + " is shown only and cannot be set", nullptr;
        // A non-read-only parameter is returned even if it cannot be set as text, such as a
        // button; SetParameterByName deals with that case.
        return &p;
    }
    *error = what + " has no parameter " + name;
    // Up to three suggestions, closest first, appended as "; nearest: A, B, C".
    std::vector<std::string> near = NearestNames(described, name, 3);
    for (std::size_t i = 0; i < near.size(); ++i)
        *error += (i == 0 ? "; nearest: " : ", ") + near[i];
    return nullptr;
}

bool SetParameterByName(headless::Host& host, GeListNode* node, const std::string& name,
                        const std::string& value, std::string* error, const std::string& what) {
    // The description is fetched again on each call, so a node whose parameters differ by type is
    // judged by its own list.
    std::vector<headless::ParameterInfo> described = host.Describe(node);
    const headless::ParameterInfo* p = FindSettable(described, name, error, what);
    if (!p) return false;
    HostValue v;
    // For a type ParseValue cannot read, such as a button, no text is parsed. The default
    // HostValue goes to EditParameter, which gives the final answer.
    if (Settable(*p) && !ParseValue(p->type, value, &v))
        return *error = name + " (" + p->type + ") cannot take \"" + value + "\"", false;
    return host.EditParameter(node, p->id, v, error);
}

std::vector<std::string> NearestNames(const std::vector<headless::ParameterInfo>& described,
                                      const std::string& name, std::size_t most) {
    std::vector<std::pair<std::size_t, std::string>> ranked;
    // Only names a person could set and can see are suggested.
    for (const headless::ParameterInfo& p : described)
        if (Settable(p) && !p.hidden) ranked.emplace_back(EditDistance(name, p.ident), p.ident);
    // stable_sort keeps description order among equal distances, so ties list the earlier
    // parameter first.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ranked.size() && i < most; ++i) names.push_back(ranked[i].second);
    return names;
}

std::string FormatValue(const headless::ParameterValue& p) {
    char text[160];
    switch (p.type) {
        case ValueType::Int32:
            return std::to_string(p.i);
        case ValueType::Bool:
            return p.i ? "true" : "false";
        case ValueType::Float:
            // %.10g prints up to ten significant digits, e.g. 2.5 as "2.5".
            std::snprintf(text, sizeof text, "%.10g", p.f);
            return text;
        case ValueType::Vector:
            std::snprintf(text, sizeof text, "(%.10g, %.10g, %.10g)", p.v.x, p.v.y, p.v.z);
            return text;
        case ValueType::String:
            return "\"" + Escaped(p.text) + "\"";
        case ValueType::Link:
            return p.text.empty() ? "(no link)" : "-> " + Escaped(p.text);
        case ValueType::Container:
            return "{...}";
        case ValueType::CustomData:
            return Escaped(p.text);
        default:
            return "?";
    }
}

void PrintParameterTable(headless::Host& host, BaseObject* op, std::ostream& out) {
    std::vector<headless::ParameterValue> values = host.Parameters(op);
    // Pads to width, but always leaves at least one space after the text. A 17-character name
    // becomes 25 characters, while a 30-character name gets one trailing space.
    auto pad = [](std::string text, std::size_t width) {
        text.resize(std::max(text.size() + 1, width), ' ');
        return text;
    };
    out << pad("NAME", 25) << pad("TYPE", 8) << pad("DEFAULT", 12) << "TAKES  \"LABEL\"\n";
    for (const headless::ParameterInfo& p : host.Describe(op)) {
        std::string now = "-";
        // If several stored values share the id, the last one wins; "-" is shown when none match.
        for (const headless::ParameterValue& v : values)
            if (v.id == p.id) now = FormatValue(v);
        // Names, labels and units come from the description file the module ships.
        out << Escaped(pad(p.ident, 25) + pad(p.type, 8) + pad(now, 12) + Takes(p) + "  \"" +
                       p.label + "\"" + (p.hidden ? " (hidden)" : ""))
            << '\n';
    }
}

bool IsSetting(const std::string& argument) {
    size_t eq = argument.find('=');
    // Needs an '=' that is not the first character: "=5" is refused, while "a=" is a setting with
    // an empty value.
    return eq != std::string::npos && eq != 0;
}

std::string SettingName(const std::string& argument) {
    // Without an '=', find gives npos and the whole argument is the name.
    return argument.substr(0, argument.find('='));
}

Settings SplitSettings(const std::vector<std::string>& arguments) {
    Settings settings;
    for (const std::string& a : arguments) {
        const std::string name = SettingName(a);
        // The min keeps substr in range. For "x", name.size()+1 is 2, which is past the end, so it
        // is clamped to 1 and gives ("x", ""). For "x=1=2", the result is ("x", "1=2").
        settings.emplace_back(name, a.substr(std::min(name.size() + 1, a.size())));
    }
    return settings;
}

}  // namespace app
