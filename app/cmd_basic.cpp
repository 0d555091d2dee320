// SPDX-License-Identifier: MIT
// brumovis --version and brumovis info.

#include <cinttypes>
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "generated_output.h"
#include "point_cloud.h"
#include "session.h"

namespace app {

void Complain(const std::string& message) { std::cerr << "brumovis: " << message << '\n'; }

int RunVersion(const Options& options, const std::vector<std::string>&) {
    Session session;
    std::string error;
    if (!session.Start(options.modulePath, &error)) return Complain(error), 1;
    return 0;
}

namespace {

std::string FormatValue(const headless::ParameterValue& p) {
    char text[160];
    switch (p.type) {
        case ValueType::Int32: return std::to_string(p.i);
        case ValueType::Bool: return p.i ? "true" : "false";
        case ValueType::Float: std::snprintf(text, sizeof text, "%.10g", p.f); return text;
        case ValueType::Vector:
            std::snprintf(text, sizeof text, "(%.10g, %.10g, %.10g)", p.v.x, p.v.y, p.v.z);
            return text;
        case ValueType::String: return "\"" + p.text + "\"";
        case ValueType::Link: return p.text.empty() ? "(no link)" : "-> " + p.text;
        case ValueType::Container: return "{...}";
        case ValueType::CustomData: return p.text;
        default: return "?";
    }
}

// One line each for scripts, then where the cloud lies when the geo lookup found it.
void PrintPointTotals(headless::Host& host, BaseObject* op, const std::string& indent) {
    std::optional<StoreTotals> totals = SavedTotals(host, op);
    if (!totals) {
        std::cout << indent << "  points: unknown (the object's data cannot be read)\n";
        return;
    }
    std::cout << indent << "  points: " << totals->points << '\n' << indent << "  blocks: " << totals->blocks << '\n';
    const std::pair<const char*, Int32> geo[] = {{"north", 1603}, {"south", 1604}, {"west", 1605},
                                                 {"east", 1606},  {"centre", 1607}, {"width (m)", 1608}};
    for (const auto& [label, id] : geo) {
        std::string text = TextParameter(host, op, id);
        if (!text.empty()) std::cout << indent << "  geo " << label << ": " << text << '\n';
    }
}

// One line a stored parameter, named as the node's description names it.
void PrintParameters(headless::Host& host, GeListNode* node, const std::string& indent) {
    auto described = host.Describe(node);
    for (const headless::ParameterValue& p : host.Parameters(node)) {
        std::string name = std::to_string(p.id);
        for (const headless::ParameterInfo& d : described)
            if (d.id == p.id && !d.ident.empty()) name = d.ident + " (" + std::to_string(p.id) + ")";
        std::cout << indent << "  " << name << " = " << FormatValue(p) << '\n';
    }
}

void PrintObject(headless::Host& host, BaseObject* op, int depth) {
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::cout << indent << "object \"" << host.NodeName(op) << "\" type " << host.NodeType(op) << '\n';
    PrintParameters(host, op, indent);
    if (host.NodeType(op) == kPointObjectId) {
        PrintPointTotals(host, op, indent);
        std::cout << indent << "  output: " << GeneratedOutput(host, op) << '\n';
    }
    for (BaseTag* tag : host.Tags(op)) std::cout << indent << "  tag type " << host.NodeType(tag) << '\n';
    for (BaseObject* child : host.Children(op)) PrintObject(host, child, depth + 1);
}

// The voxel render effects of the active render settings whose source is a point cloud.
void PrintVoxelEffects(headless::Host& host, BaseDocument* doc) {
    std::vector<BaseVideoPost*> effects;
    for (BaseVideoPost* post : host.VideoPosts(doc)) {
        if (host.NodeType(post) != kVoxelEffectId) continue;
        for (const headless::ParameterValue& p : host.Parameters(post))
            if (p.id == kVoxelSourceParameter && p.link && host.NodeType(p.link) == kPointObjectId)
                effects.push_back(post);
    }
    std::cout << "voxel effects: " << effects.size() << '\n';
    for (BaseVideoPost* post : effects) {
        std::cout << "voxel effect \"" << host.NodeName(post) << "\"\n";
        PrintParameters(host, post, "");
    }
}

}  // namespace

int RunInfo(const Options& options, const std::vector<std::string>& args) {
    if (args.size() != 1) return Complain("usage: brumovis info SCENE"), 1;
    Session session;
    std::string error;
    if (!session.Start(options.modulePath, &error)) return Complain(error), 1;
    BaseDocument* doc = session.host().LoadScene(args[0], &error);
    if (!doc) return Complain(error), 1;
    std::cout << "scene " << args[0] << '\n';
    for (BaseObject* op : session.host().TopObjects(doc)) PrintObject(session.host(), op, 0);
    PrintVoxelEffects(session.host(), doc);
    return 0;
}

}  // namespace app
