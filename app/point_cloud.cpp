// SPDX-License-Identifier: MIT
#include "point_cloud.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "headless/viewport.h"

namespace app {
namespace {

constexpr Int32 kPrefsPage = 1037080;
constexpr Int32 kPrefsGeoService = 1010;

}  // namespace

std::vector<BaseObject*> PointObjects(headless::Host& host, BaseDocument* doc) {
    std::vector<BaseObject*> found;
    for (BaseObject* op : host.Objects(doc))
        if (host.NodeType(op) == kPointObjectId) found.push_back(op);
    return found;
}

namespace {

std::int64_t TextCount(const std::string& text) {
    std::int64_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

}  // namespace

std::optional<StoreTotals> ShownTotals(headless::Host& host, BaseObject* op, std::string* why) {
    headless::ViewSettings settings;
    settings.width = 16;
    settings.height = 16;
    headless::Viewport view(host, settings);
    std::string reason;
    if (!view.Ready())
        reason = "no view to draw it in (" + view.Error() + ")";
    else if (view.DrawObject(op, 0) != 1)
        reason = "the object draws nothing in its output mode";
    if (!reason.empty()) {
        if (why) *why = reason;
        return std::nullopt;
    }
    StoreTotals totals;
    totals.points = TextCount(TextParameterByName(host, op, "PCLOUD_INFO_TOTAL"));
    totals.blocks = TextCount(TextParameterByName(host, op, "PCLOUD_INFO_BLOCKS"));
    return totals;
}

Int32 ParameterId(headless::Host& host, BaseObject* op, const std::string& name) {
    for (const headless::ParameterInfo& p : host.Describe(op))
        if (p.ident == name) return p.id;
    return 0;
}

bool PressButtonNamed(headless::Host& host, BaseObject* op, const std::string& name) {
    Int32 id = ParameterId(host, op, name);
    return id != 0 && (host.PressButton(op, id), true);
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
