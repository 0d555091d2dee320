// SPDX-License-Identifier: MIT
// brumovis record: a scene's point-cloud object records a render of the scene back into
// points, as a person at the host gets it to: the render-record effect in the render
// settings, the record button pressed, and the host's events run until the timer has
// started the render and the recorded points have arrived.

#include <iostream>

#include "commands.h"
#include "headless/render.h"
#include "output_file.h"
#include "point_cloud.h"
#include "saving.h"
#include "session.h"

namespace app {
namespace {

constexpr const char* kRecordButtons[] = {"PCLOUD_RECORD_BUTTON_1", "PCLOUD_RECORD_BUTTON_2"};
constexpr Int64 kTimerWaitMs = 100;
constexpr int kMaxRounds = 20;

constexpr char kRecordUsage[] = "usage: brumovis record SCENE --button 1|2 -o SCENE2";

struct RecordArgs {
    std::string scene;
    int button = 0;
    std::string output;
};

bool ParseRecordArgs(const std::vector<std::string>& args, RecordArgs* out, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "-o" || a == "--button") && i + 1 == args.size())
            return *error = a + " needs a value", false;
        if (a == "-o") {
            out->output = args[++i];
        } else if (a == "--button") {
            const std::string& b = args[++i];
            if (b != "1" && b != "2") return *error = "--button takes 1 or 2, not " + b, false;
            out->button = b[0] - '0';
        } else if (a.size() > 1 && a[0] == '-') {
            return *error = "unknown option " + a, false;
        } else if (out->scene.empty()) {
            out->scene = a;
        } else {
            return *error = kRecordUsage, false;
        }
    }
    if (out->scene.empty() || out->output.empty() || out->button == 0)
        return *error = kRecordUsage, false;
    return true;
}

bool HasSurface(headless::Host& host, BaseDocument* doc) {
    for (BaseObject* op : host.Objects(doc))
        if (host.NodeType(op) == Opolygon || host.NodeType(op) == Ofloor) return true;
    return false;
}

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

bool HasCamera(headless::Host& host, BaseDocument* doc) {
    for (BaseObject* op : host.Objects(doc))
        if (host.NodeType(op) == Ocamera) return true;
    return false;
}

Int32 IntParameterByName(headless::Host& host, BaseObject* op, const std::string& name) {
    const Int32 id = ParameterId(host, op, name);
    for (const headless::ParameterValue& p : host.Parameters(op))
        if (id && p.id == id) return p.i;
    return 0;
}

}  // namespace

int RunRecord(const Options& options, const std::vector<std::string>& args) {
    RecordArgs record;
    std::string error;
    if (!ParseRecordArgs(args, &record, &error)) return Complain(error), kExitFailed;
    if (!OutputFile::Check(record.output, &error)) return Complain(error), kExitFailed;
    Session session;
    if (!session.Start(options.modulePath, &error)) return Complain(error), kExitFailed;
    headless::Host& host = session.host();
    BaseDocument* doc = OpenScene(host, record.scene, &error);
    if (!doc) return Complain(error), kExitFailed;
    std::vector<BaseObject*> clouds = PointObjects(host, doc);
    if (clouds.empty()) return Complain(record.scene + " holds no point-cloud object"), kExitFailed;
    BaseObject* op = clouds.front();
    const StoreTotals before = ShownTotals(host, op).value_or(StoreTotals{});
    const Int32 recordType = RegisteredType(host, PluginKind::VideoPost, kRenderRecordName);
    if (!HasRenderRecord(host, doc, recordType)) {
        if (recordType == 0 || !host.AddVideoPost(doc, recordType))
            return Complain("the module offers no render-record effect"), kExitFailed;
        std::cout << "added the render-record effect to the render settings\n";
    }
    if (!HasSurface(host, doc)) AddFloor(host, doc);
    if (!HasCamera(host, doc)) AddCamera(host, doc);

    size_t rendersBefore = host.CommandRenders().size();
    if (!PressButtonNamed(host, op, kRecordButtons[record.button - 1]))
        return Complain("the point-cloud object has no record button"), kExitFailed;
    // The change event arms the module's timer; the timer runs the render command; the
    // recorded points reach the object on a later round.
    for (int round = 0; round < kMaxRounds && host.CommandRenders().size() == rendersBefore;
         ++round)
        host.RunEvents(kTimerWaitMs);
    host.RunEvents(0);
    session.EndProgress();
    if (host.CommandRenders().size() == rendersBefore)
        return Complain("the record button started no render"), kExitFailed;
    const headless::RenderOutcome& render = host.CommandRenders().back();
    if (render.result != RENDERRESULT_OK)
        return Complain(RenderStopped(render.result)), kExitFailed;

    if (!SaveSceneTo(host, doc, record.output, &error)) return Complain(error), kExitFailed;
    const StoreTotals totals = ShownTotals(host, op).value_or(StoreTotals{});
    const std::int64_t added = totals.points - before.points;
    std::cout << "recorded " << added << " points in " << (totals.blocks - before.blocks)
              << " new block(s); record mode now "
              << IntParameterByName(host, op, "PCLOUD_RECORD_ONCE") << '\n';
    std::cout << "saved " << record.output << ": " << totals.points << " points in "
              << totals.blocks << " blocks\n";
    for (BaseObject* child : host.Children(op))
        if (host.NodeType(child) == Ocamera)
            std::cout << "camera clone under the object: \"" << host.NodeName(child) << "\"\n";
    if (added <= 0) Complain("the render recorded no points");
    return added > 0 ? kExitOk : kExitPartial;
}

}  // namespace app
