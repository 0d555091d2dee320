// SPDX-License-Identifier: MIT
#include "point_cloud.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "headless/viewport.h"

namespace app {

Int32 RegisteredType(headless::Host& host, PluginKind kind, const std::string& name) {
    // The first registration matching both kind and name gives the id.
    for (const headless::RegisteredPlugin& p : host.Registrations())
        if (p.kind == kind && p.name == name) return p.id;
    return 0;
}

Int32 PointObjectType(headless::Host& host) {
    return RegisteredType(host, PluginKind::Object, kPointObjectName);
}

bool IsPointObject(headless::Host& host, GeListNode* node) {
    Int32 type = PointObjectType(host);
    // Checking for 0 keeps nodes from matching when the module registered no object.
    return type != 0 && host.NodeType(node) == type;
}

BaseObject* NewPointObject(headless::Host& host, BaseDocument* doc, bool fromMenu) {
    Int32 type = PointObjectType(host);
    if (type == 0) return nullptr;
    // The menu path is taken only on request, because that path also adds a linked voxel effect to
    // the render settings.
    return fromMenu ? host.CreateObjectFromMenu(doc, type) : host.CreateObject(doc, type);
}

std::vector<BaseObject*> PointObjects(headless::Host& host, BaseDocument* doc) {
    std::vector<BaseObject*> found;
    // Order follows host.Objects; only point-cloud nodes are kept.
    for (BaseObject* op : host.Objects(doc))
        if (IsPointObject(host, op)) found.push_back(op);
    return found;
}

namespace {

std::int64_t TextCount(const std::string& text) {
    std::int64_t v = 0;
    // Reads leading decimal digits only. Empty or non-numeric text leaves v at 0, and "12 points"
    // gives 12.
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

}  // namespace

std::optional<StoreTotals> ShownTotals(headless::Host& host, BaseObject* op, std::string* why) {
    headless::ViewSettings settings;
    settings.width = 16;
    settings.height = 16;
    // The object writes its totals before it asks for a vertex buffer: a view without GL
    // spares copying every point to GL for a picture nobody looks at.
    settings.pixels = false;
    headless::Viewport view(host, settings);
    // A return of anything but 1 means nothing was drawn, so the information texts were not
    // written and are not read.
    if (view.DrawObject(op, 0) != 1) {
        if (why) *why = "the object draws nothing in its output mode";
        return std::nullopt;
    }
    StoreTotals totals;
    // Read after the draw, because the object fills these texts while drawing.
    totals.points = TextCount(TextParameterByName(host, op, "PCLOUD_INFO_TOTAL"));
    totals.blocks = TextCount(TextParameterByName(host, op, "PCLOUD_INFO_BLOCKS"));
    return totals;
}

Int32 ParameterId(headless::Host& host, GeListNode* op, const std::string& name) {
    for (const headless::ParameterInfo& p : host.Describe(op))
        if (p.ident == name) return p.id;
    return 0;
}

bool PressButtonNamed(headless::Host& host, BaseObject* op, const std::string& name) {
    Int32 id = ParameterId(host, op, name);
    // The comma operator presses only when the id is non-zero. It returns true whatever the button
    // then does.
    return id != 0 && (host.PressButton(op, id), true);
}

bool LoadableSuffix(const std::string& suffix) {
    std::string lower = suffix;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // las, laz, xyz and pts are compared in lower case, but ASC against the suffix as given, so
    // "asc" is refused. The suffix is expected without its dot.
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

Float RealParameterByName(headless::Host& host, GeListNode* node, const std::string& name,
                          Float fallback) {
    const Int32 id = ParameterId(host, node, name);
    for (const headless::ParameterValue& p : host.Parameters(node))
        if (id != 0 && p.id == id && p.type == ValueType::Float) return p.f;
    return fallback;
}

std::vector<VoxelEffect> VoxelEffects(headless::Host& host, BaseDocument* doc) {
    const Int32 effectType = RegisteredType(host, PluginKind::VideoPost, kVoxelEffectName);
    std::vector<VoxelEffect> effects;
    for (BaseVideoPost* post : host.VideoPosts(doc)) {
        // When the effect is not registered, effectType is 0 and every video post is skipped, so
        // the list is empty.
        if (effectType == 0 || host.NodeType(post) != effectType) continue;
        const Int32 source = ParameterId(host, post, "VOXEL_SOURCE");
        VoxelEffect effect{post, nullptr};
        for (const headless::ParameterValue& p : host.Parameters(post))
            if (source && p.id == source) effect.source = p.link;
        effects.push_back(effect);
    }
    return effects;
}

bool HasSurface(headless::Host& host, BaseDocument* doc) {
    for (BaseObject* op : host.Objects(doc))
        if (host.NodeType(op) == Opolygon || host.NodeType(op) == Ofloor) return true;
    return false;
}

BaseObject* SceneCamera(headless::Host& host, BaseDocument* doc) {
    for (BaseObject* op : host.Objects(doc))
        if (host.NodeType(op) == Ocamera) return op;
    return nullptr;
}

}  // namespace app
