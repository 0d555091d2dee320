// SPDX-License-Identifier: MIT
// brumovis --version and brumovis info.

#include <cinttypes>
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "generated_output.h"
#include "parameters.h"
#include "point_cloud.h"
#include "saving.h"
#include "session.h"

namespace app {

void Complain(const std::string& message) {
    std::cerr << "brumovis: " << message << '\n';
}

// The version line is what the module prints on its console at start: the command's result.
int RunVersion(const Options& options, const std::vector<std::string>&) {
    Session session;
    std::string error;
    if (!session.Start(options.modulePath, &error, false)) return Complain(error), kExitFailed;
    for (const std::string& line : session.host().Log().console) std::cout << line << '\n';
    return kExitOk;
}

namespace {

// One line each for scripts, then where the cloud lies when the geo lookup found it.
void PrintPointTotals(headless::Host& host, BaseObject* op, const std::string& indent) {
    std::optional<StoreTotals> totals = ShownTotals(host, op);
    if (!totals) {
        std::cout << indent
                  << "  points: unknown (the object shows no totals in its output mode)\n";
        return;
    }
    std::cout << indent << "  points: " << totals->points << '\n'
              << indent << "  blocks: " << totals->blocks << '\n';
    for (const auto& [label, name] : kGeoTexts) {
        std::string text = TextParameterByName(host, op, name);
        if (!text.empty()) std::cout << indent << "  geo " << label << ": " << text << '\n';
    }
}

// One line a stored parameter, named as the node's description names it.
void PrintParameters(headless::Host& host, GeListNode* node, const std::string& indent) {
    auto described = host.Describe(node);
    for (const headless::ParameterValue& p : host.Parameters(node)) {
        std::string name = std::to_string(p.id);
        for (const headless::ParameterInfo& d : described)
            if (d.id == p.id && !d.ident.empty())
                name = d.ident + " (" + std::to_string(p.id) + ")";
        std::cout << indent << "  " << name << " = " << FormatValue(p) << '\n';
    }
}

void PrintObject(headless::Host& host, BaseObject* op, int depth) {
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::cout << indent << "object \"" << host.NodeName(op) << "\" type " << host.NodeType(op)
              << '\n';
    PrintParameters(host, op, indent);
    if (IsPointObject(host, op)) {
        PrintPointTotals(host, op, indent);
        std::cout << indent << "  output: " << GeneratedOutput(host, op) << '\n';
    }
    for (BaseTag* tag : host.Tags(op))
        std::cout << indent << "  tag type " << host.NodeType(tag) << '\n';
    for (BaseObject* child : host.Children(op)) PrintObject(host, child, depth + 1);
}

// The voxel render effects of the active render settings whose source is a point cloud.
void PrintVoxelEffects(headless::Host& host, BaseDocument* doc) {
    const Int32 effectType = RegisteredType(host, PluginKind::VideoPost, kVoxelEffectName);
    std::vector<BaseVideoPost*> effects;
    for (BaseVideoPost* post : host.VideoPosts(doc)) {
        if (effectType == 0 || host.NodeType(post) != effectType) continue;
        const Int32 source = ParameterId(host, post, "VOXEL_SOURCE");
        for (const headless::ParameterValue& p : host.Parameters(post))
            if (source && p.id == source && p.link && IsPointObject(host, p.link))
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
    if (args.size() != 1) return Complain("usage: brumovis info SCENE"), kExitFailed;
    Session session;
    std::string error;
    if (!session.Start(options.modulePath, &error)) return Complain(error), kExitFailed;
    BaseDocument* doc = OpenScene(session.host(), args[0], &error);
    if (!doc) return Complain(error), kExitFailed;
    std::cout << "scene " << args[0] << '\n';
    for (BaseObject* op : session.host().TopObjects(doc)) PrintObject(session.host(), op, 0);
    PrintVoxelEffects(session.host(), doc);
    return kExitOk;
}

}  // namespace app
