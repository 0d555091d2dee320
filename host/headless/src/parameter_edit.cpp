// SPDX-License-Identifier: MIT
// Host::EditParameter: the attribute view's checks on a value a person types.

#include <cmath>
#include <cstdio>

#include "headless/host.h"

namespace headless {
namespace {

// %g gives the short form, e.g. 0.5 as "0.5" and 1000000 as "1e+06".
std::string Number(Float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", f);
    return text;
}

// Maps a description type name to the value type it is stored as.
ValueType StoredType(const std::string& type) {
    if (type == "LONG") return ValueType::Int32;
    if (type == "REAL") return ValueType::Float;
    if (type == "BOOL") return ValueType::Bool;
    if (type == "VECTOR") return ValueType::Vector;
    if (type == "STRING") return ValueType::String;
    return ValueType::None;  // buttons, links and static texts are not typed in
}

// Reached through CheckNumber only when at least one limit is set. Example: min 0 and max 10 give
// "from 0 to 10".
std::string Limits(const ParameterInfo& p) {
    if (p.min && p.max) return "from " + Number(*p.min) + " to " + Number(*p.max);
    if (p.min) return "of at least " + Number(*p.min);
    return "of at most " + Number(*p.max);
}

// Example: a cycle of 0 "Off" and 1 "On" gives "0 (Off), 1 (On)".
std::string Choices(const ParameterInfo& p) {
    std::string text;
    for (const auto& [value, label] : p.cycle)
        text += (text.empty() ? "" : ", ") + std::to_string(value) + " (" + label + ")";
    return text;
}

bool CheckNumber(const ParameterInfo& p, Float f, std::string* why) {
    if ((p.min && f < *p.min) || (p.max && f > *p.max))
        return *why = p.ident + " takes a value " + Limits(p) + ", not " + Number(f), false;
    return true;
}

// Checks run in order: read-only, settable type, exact type match, finiteness, then range. A LONG
// with limits is range-checked as a Float; without limits it must match a cycle entry unless there
// is no cycle. BOOL, STRING and VECTOR pass once their type and finiteness are right.
bool CheckValue(const ParameterInfo& p, const HostValue& v, std::string* why) {
    if (p.readOnly) return *why = p.ident + " is shown only and cannot be set", false;
    ValueType want = StoredType(p.type);
    if (want == ValueType::None)
        return *why = p.ident + " (" + p.type + ") cannot be set to a value", false;
    if (v.type != want) return *why = p.ident + " takes a " + p.type + " value", false;
    if (want == ValueType::Float && !std::isfinite(v.f))
        return *why = p.ident + " takes a finite number", false;
    if (want == ValueType::Vector &&
        !(std::isfinite(v.v.x) && std::isfinite(v.v.y) && std::isfinite(v.v.z)))
        return *why = p.ident + " takes three finite numbers", false;
    if (want == ValueType::Float) return CheckNumber(p, v.f, why);
    if (want != ValueType::Int32) return true;
    if (p.min || p.max) return CheckNumber(p, v.i, why);
    for (const auto& choice : p.cycle)
        if (choice.first == v.i) return true;
    if (p.cycle.empty()) return true;
    return *why = p.ident + " takes one of " + Choices(p) + ", not " + std::to_string(v.i), false;
}

}  // namespace

// The first described parameter with this id decides. The value is checked before ChangeParameter,
// so rejected input changes nothing, and why is set on every false return.
bool Host::EditParameter(GeListNode* node, Int32 id, const HostValue& value, std::string* why) {
    for (const ParameterInfo& p : Describe(node)) {
        if (p.id != id) continue;
        if (!CheckValue(p, value, why)) return false;
        if (!ChangeParameter(node, id, value)) return *why = p.ident + " was not changed", false;
        return true;
    }
    return *why = "no parameter " + std::to_string(id), false;
}

}  // namespace headless
