// SPDX-License-Identifier: MIT
#include "point_cloud.h"

#include <algorithm>
#include <cctype>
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
