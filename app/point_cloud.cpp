// SPDX-License-Identifier: MIT
#include "point_cloud.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace app {
namespace {

constexpr Int32 kPrefsPage = 1037080;
constexpr Int32 kPrefsGeoService = 1010;

// The stream values that follow a block's arrays, in order: box corners, reserved reals,
// frame reals, code, camera matrix and rays.
struct Run {
    StreamKind kind;
    int count;
};
constexpr Run kBlockValues[] = {{StreamKind::Vector, 2},  {StreamKind::LReal, 4},
                                {StreamKind::Real, 8},    {StreamKind::Word, 1},
                                {StreamKind::LMatrix, 1}, {StreamKind::LVector, 8}};

bool SkipBlock(const HostTable& t, HyperFile* hf, Int32 n, std::vector<std::uint8_t>& scratch) {
    if (n < 1 || static_cast<std::int64_t>(n) * 12 > t.stream.remaining(hf)) return false;
    scratch.resize(static_cast<size_t>(n) * 12);
    Int64 count = n;
    if (!t.stream.readArray(hf, scratch.data(), HYPERFILEARRAY_FLOAT32, 4, 3 * count) ||
        !t.stream.readArray(hf, scratch.data(), HYPERFILEARRAY_FLOAT32, 4, 3 * count) ||
        !t.stream.readArray(hf, scratch.data(), HYPERFILEARRAY_WORD, 2, 3 * count) ||
        !t.stream.readArray(hf, scratch.data(), HYPERFILEARRAY_WORD, 2, count))
        return false;
    alignas(8) unsigned char value[96];  // the largest value, a matrix
    for (const Run& run : kBlockValues)
        for (int k = 0; k < run.count; ++k)
            if (!t.stream.read(hf, run.kind, value)) return false;
    return true;
}

template <class T>
bool ParseNumber(const std::string& text, T* out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseValue(const std::string& type, const std::string& text, HostValue* v) {
    if (type == "LONG") return v->type = ValueType::Int32, ParseNumber(text, &v->i);
    if (type == "REAL") return v->type = ValueType::Float, ParseNumber(text, &v->f);
    if (type == "BOOL") {
        v->type = ValueType::Bool;
        v->i = text == "true" || text == "1";
        return v->i || text == "false" || text == "0";
    }
    if (type == "VECTOR") {
        v->type = ValueType::Vector;
        size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
        return b != std::string::npos && ParseNumber(text.substr(0, a), &v->v.x) &&
               ParseNumber(text.substr(a + 1, b - a - 1), &v->v.y) &&
               ParseNumber(text.substr(b + 1), &v->v.z);
    }
    if (type == "STRING") return v->type = ValueType::String, v->s = text.c_str(), true;
    return false;
}

}  // namespace

std::vector<BaseObject*> PointObjects(headless::Host& host, BaseDocument* doc) {
    std::vector<BaseObject*> found;
    for (BaseObject* op : host.Objects(doc))
        if (host.NodeType(op) == kPointObjectId) found.push_back(op);
    return found;
}

bool ReadStoreTotals(const HostTable& table, const std::vector<std::uint8_t>& bytes,
                     StoreTotals* out, std::string* error) {
    auto stream = headless::ScratchStream::ForReading(bytes.data(), bytes.size());
    HyperFile* hf = stream.hf();
    std::vector<std::uint8_t> scratch;
    Int32 groups = 0;
    *out = StoreTotals();
    if (!table.stream.read(hf, StreamKind::Int32, &groups)) return *error = "no group count", false;
    for (Int32 g = 0; g < groups; ++g) {
        Int32 blocks = 0;
        if (!table.stream.read(hf, StreamKind::Int32, &blocks))
            return *error = "no block count", false;
        for (Int32 b = 0; b < blocks; ++b) {
            Int32 n = 0;
            if (!table.stream.read(hf, StreamKind::Int32, &n) || !SkipBlock(table, hf, n, scratch))
                return *error = "block " + std::to_string(out->blocks + 1) + " is damaged", false;
            out->points += n;
            ++out->blocks;
        }
    }
    return true;
}

std::optional<StoreTotals> SavedTotals(headless::Host& host, BaseObject* op) {
    const std::vector<std::uint8_t>* bytes = host.NodeDataBytes(op);
    StoreTotals totals;
    std::string error;
    if (!bytes || !ReadStoreTotals(*host.Table(), *bytes, &totals, &error)) return std::nullopt;
    return totals;
}

bool SetParameterByName(headless::Host& host, BaseObject* op, const std::string& name,
                        const std::string& value, std::string* error) {
    for (const headless::ParameterInfo& p : host.Describe(op)) {
        if (p.ident != name) continue;
        HostValue v;
        if (!ParseValue(p.type, value, &v))
            return *error = name + " (" + p.type + ") cannot take \"" + value + "\"", false;
        host.ChangeParameter(op, p.id, v);
        return true;
    }
    return *error = "the point-cloud object has no parameter " + name, false;
}

bool LoadableSuffix(const std::string& suffix) {
    std::string lower = suffix;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower == "las" || lower == "laz" || lower == "xyz" || lower == "pts" || suffix == "ASC";
}

std::string TextParameter(headless::Host& host, GeListNode* node, Int32 id) {
    for (const headless::ParameterValue& p : host.Parameters(node))
        if (p.id == id && p.type == ValueType::String) return p.text;
    return {};
}

std::string TextParameterByName(headless::Host& host, BaseObject* op, const std::string& name) {
    for (const headless::ParameterInfo& p : host.Describe(op))
        if (p.ident == name) return TextParameter(host, op, p.id);
    return {};
}

void SetGeoService(headless::Host& host, const std::string& address) {
    const HostContainerApi& c = host.Table()->container;
    BaseContainer* prefs = c.create();
    HostValue v;
    v.type = ValueType::String;
    v.s = address.c_str();
    c.set(prefs, kPrefsGeoService, &v);
    c.setSubContainer(host.WorldPreferences(), kPrefsPage, prefs);
    c.destroy(prefs);
}

}  // namespace app
