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
#include "terminal_text.h"

namespace app {

// Every complaint is escaped whole: many carry a name or a reason that came from a file, a
// server or the host (an object's name in a scene's read error, a folder entry in an
// exception's text), and none holds a line break of its own.
void Complain(const std::string& message) {
    std::cerr << "brumovis: " << Escaped(message) << '\n';
}

// The version line is what the module prints on its console at start: the command's result.
int RunVersion(const Options& options) {
    Session session;
    std::string error;
    if (!session.Start(options.modulePath, &error, false)) return Complain(error), kExitFailed;
    for (const std::string& line : session.host().Log().console) std::cout << Escaped(line) << '\n';
    return kExitOk;
}

namespace {

// One line each for scripts, then where the cloud lies when the geo lookup found it. The
// totals are those the object showed when it was drawn.
void PrintPointTotals(headless::Host& host, BaseObject* op,
                      const std::optional<StoreTotals>& totals, const std::string& indent) {
    if (!totals) {
        std::cout << indent
                  << "  points: unknown (the object shows no totals in its output mode)\n";
        return;
    }
    std::cout << indent << "  points: " << totals->points << '\n'
              << indent << "  blocks: " << totals->blocks << '\n';
    for (const auto& [label, name] : kGeoTexts) {
        std::string text = TextParameterByName(host, op, name);
        if (!text.empty())
            std::cout << indent << "  geo " << label << ": " << Escaped(text) << '\n';
    }
}

// One line a stored parameter, named as the node's description names it.
void PrintParameters(headless::Host& host, GeListNode* node, const std::string& indent) {
    auto described = host.Describe(node);
    for (const headless::ParameterValue& p : host.Parameters(node)) {
        std::string name = std::to_string(p.id);
        for (const headless::ParameterInfo& d : described)
            if (d.id == p.id && !d.ident.empty())
                name = Escaped(d.ident) + " (" + std::to_string(p.id) + ")";
        std::cout << indent << "  " << name << " = " << FormatValue(p) << '\n';
    }
}

void PrintObject(headless::Host& host, BaseObject* op, int depth) {
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::cout << indent << "object \"" << Escaped(host.NodeName(op)) << "\" type "
              << host.NodeType(op) << '\n';
    // A cloud is drawn first: its information texts then show what it holds, not what the
    // scene file kept of an earlier draw.
    const bool cloud = IsPointObject(host, op);
    const std::optional<StoreTotals> totals = cloud ? ShownTotals(host, op) : std::nullopt;
    PrintParameters(host, op, indent);
    if (cloud) {
        PrintPointTotals(host, op, totals, indent);
        std::cout << indent << "  output: " << GeneratedOutput(host, op) << '\n';
    }
    for (BaseTag* tag : host.Tags(op))
        std::cout << indent << "  tag type " << host.NodeType(tag) << '\n';
    for (BaseObject* child : host.Children(op)) PrintObject(host, child, depth + 1);
}

// The voxel render effects of the active render settings whose source is a point cloud.
void PrintVoxelEffects(headless::Host& host, BaseDocument* doc) {
    std::vector<BaseVideoPost*> effects;
    for (const VoxelEffect& e : VoxelEffects(host, doc))
        if (e.source && IsPointObject(host, e.source)) effects.push_back(e.post);
    std::cout << "voxel effects: " << effects.size() << '\n';
    for (BaseVideoPost* post : effects) {
        std::cout << "voxel effect \"" << Escaped(host.NodeName(post)) << "\"\n";
        PrintParameters(host, post, "");
    }
}

}  // namespace

int RunInfo(const Options& options, const Arguments& args) {
    const std::string& scene = args.positional[0];
    Session session;
    std::string error;
    if (!session.Start(options.modulePath, &error)) return Complain(error), kExitFailed;
    BaseDocument* doc = OpenScene(session.host(), scene, &error);
    if (!doc) return Complain(error), kExitFailed;
    std::cout << "scene " << Escaped(scene) << '\n';
    for (BaseObject* op : session.host().TopObjects(doc)) PrintObject(session.host(), op, 0);
    PrintVoxelEffects(session.host(), doc);
    return kExitOk;
}

}  // namespace app
