// SPDX-License-Identifier: MIT
// brumovis record: a scene's point-cloud object records a render of the scene back into
// points, as a person at the host gets it to: the render-record effect in the render
// settings, the record button pressed, and the host's events run until the timer has
// started the render and the recorded points have arrived.

#include <iostream>

#include "commands.h"
#include "headless/render.h"
#include "parameters.h"
#include "point_cloud.h"
#include "saving.h"
#include "session.h"
#include "terminal_text.h"

namespace app {
namespace {

constexpr const char* kRecordButtons[] = {"PCLOUD_RECORD_BUTTON_1", "PCLOUD_RECORD_BUTTON_2"};
constexpr Int64 kTimerWaitMs = 100;
constexpr int kMaxRounds = 20;

bool HasRenderRecord(headless::Host& host, BaseDocument* doc, Int32 type) {
    for (BaseVideoPost* vp : host.VideoPosts(doc))
        if (host.NodeType(vp) == type) return true;
    return false;
}

// The point clouds sit on the display box's floor, height 0 and up: a floor just below it
// gives a render something to hit.
void AddFloor(headless::Host& host, BaseDocument* doc) {
    BaseObject* floor = host.CreateObject(doc, Ofloor);
    if (!floor) return;
    Matrix m;
    m.off = Vector(0, -0.5, 0);
    host.Table()->node.setMatrix(floor, &m);
    std::cout << "added a floor under the cloud: the scene has no surface to record\n";
}

// The render looks through the scene's camera; a recording in mode 1 clones it. Without
// one, a camera above and in front of the display box looks down at its centre.
void AddCamera(headless::Host& host, BaseDocument* doc) {
    BaseObject* camera = host.CreateObject(doc, Ocamera);
    if (!camera) return;
    Matrix m;
    m.off = Vector(0, 150, -300);
    m.v3 = Vector(0, -0.4472136, 0.8944272);  // towards the origin
    m.v2 = Vector(0, 0.8944272, 0.4472136);
    host.Table()->node.setMatrix(camera, &m);
    std::cout << "added a camera looking at the cloud: the scene has none\n";
}

// Whether a voxel effect renders something other than the recording object, which leaves its
// own points out of the render it records.
bool OtherVoxelSource(headless::Host& host, BaseDocument* doc, BaseObject* recording) {
    for (const VoxelEffect& e : VoxelEffects(host, doc))
        if (e.source && e.source != static_cast<GeListNode*>(recording)) return true;
    return false;
}

// The record parameters as they stand: "PCLOUD_RECORD_ONCE 2, PCLOUD_RECORD_MODE 0".
std::string RecordParameters(headless::Host& host, BaseObject* op) {
    return std::string("PCLOUD_RECORD_ONCE ") +
           std::to_string(IntParameter(host, op, "PCLOUD_RECORD_ONCE", 0)) +
           ", PCLOUD_RECORD_MODE " +
           std::to_string(IntParameter(host, op, "PCLOUD_RECORD_MODE", 0));
}

bool AddRenderRecord(headless::Host& host, BaseDocument* doc, std::string* error) {
    const Int32 recordType = RegisteredType(host, PluginKind::VideoPost, kRenderRecordName);
    if (HasRenderRecord(host, doc, recordType)) return true;
    if (recordType == 0 || !host.AddVideoPost(doc, recordType))
        return *error = "the module offers no render-record effect", false;
    std::cout << "added the render-record effect to the render settings\n";
    return true;
}

// What the scene held for the recording before the command completed it.
struct SceneSetup {
    bool surfacesOnly = false;  // nothing renders but surfaces
    bool floorAdded = false;
};

// A floor when the scene has no surface and a camera when it has none. The recording looks
// through that camera, so no cloud needs drawing first for the render to find it.
SceneSetup CompleteScene(headless::Host& host, BaseDocument* doc, BaseObject* recording) {
    SceneSetup setup;
    setup.surfacesOnly = !OtherVoxelSource(host, doc, recording);
    setup.floorAdded = !HasSurface(host, doc);
    if (setup.floorAdded) AddFloor(host, doc);
    if (!SceneCamera(host, doc)) AddCamera(host, doc);
    return setup;
}

// Presses the record button and runs the host's events: the change event arms the module's
// timer, the timer runs the render command, and the recorded points reach the object on a
// later round.
bool PressAndRecord(Session& session, BaseObject* op, int button, std::string* error) {
    headless::Host& host = session.host();
    const size_t rendersBefore = host.CommandRenders().size();
    const char* pressed = kRecordButtons[button - 1];
    if (!PressButtonNamed(host, op, pressed))
        return *error = "the point-cloud object has no record button", false;
    std::cout << "pressed " << pressed << ": " << RecordParameters(host, op) << '\n';
    for (int round = 0; round < kMaxRounds && host.CommandRenders().size() == rendersBefore;
         ++round)
        host.RunEvents(kTimerWaitMs);
    host.RunEvents(0);
    session.EndProgress();
    if (host.CommandRenders().size() == rendersBefore)
        return *error = "the record button started no render", false;
    const headless::RenderOutcome& render = host.CommandRenders().back();
    if (render.result != RENDERRESULT_OK) return *error = RenderStopped(render.result), false;
    return true;
}

// What the recording added and left, once the scene is saved; the exit code.
int ReportRecording(headless::Host& host, BaseObject* op, const StoreTotals& before,
                    const SceneSetup& setup, const std::string& output) {
    const StoreTotals totals = ShownTotals(host, op).value_or(StoreTotals{});
    const std::int64_t added = totals.points - before.points;
    std::cout << "recorded " << CountOf(added, "point") << " in "
              << CountOf(totals.blocks - before.blocks, "new block") << "; now "
              << RecordParameters(host, op) << '\n';
    if (setup.surfacesOnly)
        std::cout << "only surfaces were recorded" << (setup.floorAdded ? " (the floor added)" : "")
                  << ": a recording object leaves its own points out of the render it records\n";
    if (IntParameter(host, op, "PCLOUD_RECORD_ONCE", 0) != 0 ||
        IntParameter(host, op, "PCLOUD_RECORD_MODE", 0) != 0)
        std::cout << "the object stays armed: every later render of the scene records into it\n";
    std::cout << "saved " << Escaped(output) << ": " << CountOf(totals.points, "point") << " in "
              << CountOf(totals.blocks, "block") << '\n';
    for (BaseObject* child : host.Children(op))
        if (host.NodeType(child) == Ocamera)
            std::cout << "camera clone under the object: \"" << Escaped(host.NodeName(child))
                      << "\"\n";
    if (added <= 0) Complain("the render recorded no points");
    return added > 0 ? kExitOk : kExitPartial;
}

}  // namespace

int RunRecord(const Options& options, const Arguments& args) {
    const std::string& scene = args.positional[0];
    const std::string output = args.Value("-o");
    const int button = args.Value("--button") == "2" ? 2 : 1;
    Session session;
    SceneOpening opened;
    if (!OpenSceneFor(session, options.modulePath, scene, output, true, &opened))
        return kExitFailed;
    headless::Host& host = session.host();
    BaseObject* op = opened.clouds.front();
    const StoreTotals before = ShownTotals(host, op).value_or(StoreTotals{});
    std::string error;
    // The module drops what it has no memory for and goes on: a recording that lost any
    // of it fails, whatever points it kept.
    const headless::RefusalWatch memory;
    if (!AddRenderRecord(host, opened.doc, &error)) return Complain(error), kExitFailed;
    const SceneSetup setup = CompleteScene(host, opened.doc, op);
    if (!PressAndRecord(session, op, button, &error)) return Complain(error), kExitFailed;
    if (memory.Refused())
        return Complain("the render could not be recorded: not enough memory"), kExitFailed;
    if (!SaveSceneTo(host, opened.doc, output, &error)) return Complain(error), kExitFailed;
    return ReportRecording(host, op, before, setup, output);
}

}  // namespace app
