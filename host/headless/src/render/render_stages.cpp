// SPDX-License-Identifier: MIT
// A render's stage calls on the render-stage thread, and the table entries that video
// posts reach during them (break test, render records, render-init defaults, camera).

#include <cstring>
#include <thread>

#include "headless/host.h"
#include "materials.h"
#include "render/render_job.h"

namespace headless {
namespace {

RenderParameters ParametersOf(const RenderOptions& o) {
    RenderParameters p;
    p.width = o.width;
    p.height = o.height;
    p.x2 = o.width - 1;
    p.y2 = o.height - 1;
    p.quality = o.quality;
    p.antialiasing = o.antialiasing;
    return p;
}

// The posts of the active render settings in list order, then one instance of every
// inherent video post, with room for every stage call they will get: an open and a close of
// the frame and of the render.
void CollectPosts(HostState& s, RenderJob& job) {
    for (Node* n = job.doc->activeRenderData ? job.doc->activeRenderData->children.first : nullptr;
         n; n = n->next)
        if (n->plugin) job.posts.push_back({n, static_cast<VideoPostData*>(n->plugin), false, 0});
    for (const RegisteredPlugin& p : s.registry.All()) {
        if (p.kind != PluginKind::VideoPost || !(p.info & PLUGINFLAG_VIDEOPOST_INHERENT)) continue;
        if (Node* n = CreatePluginNode(NodeKind::VideoPost, p.id)) {
            n->doc = job.doc;
            try {
                job.posts.push_back({n, static_cast<VideoPostData*>(n->plugin), true, 0});
            } catch (...) {
                Destroy(n);
                throw;
            }
        }
    }
    job.calls.reserve(4 * job.posts.size());
}

Int32 CallStage(RenderJob& job, RenderPost& post, Int32 stage, bool open) {
    VideoPostStruct rec;
    rec.vp = stage;
    rec.open = open ? 1 : 0;
    rec.timeNumerator = job.options.timeNumerator;
    rec.timeDenominator = job.options.timeDenominator;
    rec.fps = job.options.fps;
    rec.vd = AsVolumeHandle(&job.stageVolume);
    rec.doc = reinterpret_cast<BaseDocument*>(job.doc);
    rec.thread = AsThreadHandle(&job.stageThread);
    rec.render = AsRenderHandle(&job);
    rec.renderKind = job.options.renderKind;
    VideoPostCall call;
    call.postType = post.node->type;
    call.record = rec;
    call.thread = std::this_thread::get_id();
    call.result =
        Guarded([&] { return post.data->Execute(AsHandle<BaseVideoPost>(post.node), &rec); });
    // The host's record of the call and the caller's look at it: what fails there fails the
    // render, and the post's answer stands.
    const Int32 kept = Guarded([&] {
        job.calls.push_back(call);
        if (job.options.afterStageCall) job.options.afterStageCall(call);
        return RENDERRESULT_OK;
    });
    if (kept != RENDERRESULT_OK) job.failure = kept;
    return call.result;
}

// Opens a stage on every post in order; on a failure closes it again on the posts that
// had opened it (the failing one too, when only the host's work after its call failed) and
// answers the failure.
Int32 OpenStage(RenderJob& job, Int32 stage) {
    for (size_t i = 0; i < job.posts.size(); ++i) {
        const Int32 r = CallStage(job, job.posts[i], stage, true);
        if (r == RENDERRESULT_OK && job.failure == RENDERRESULT_OK) continue;
        const size_t opened = r == RENDERRESULT_OK ? i + 1 : i;
        for (size_t k = 0; k < opened; ++k) CallStage(job, job.posts[k], stage, false);
        return r != RENDERRESULT_OK ? r : job.failure;
    }
    return RENDERRESULT_OK;
}

void CloseStage(RenderJob& job, Int32 stage) {
    for (RenderPost& post : job.posts) CallStage(job, post, stage, false);
}

// Every stage that opened is closed again, whatever failed in between.
Int32 RunStages(RenderJob& job) {
    Int32 result = OpenStage(job, VIDEOPOSTCALL_FRAME);
    if (result != RENDERRESULT_OK) return result;
    result = Guarded([&] {
        ChooseRenderCamera(job);
        return RENDERRESULT_OK;
    });
    if (result == RENDERRESULT_OK) result = OpenStage(job, VIDEOPOSTCALL_RENDER);
    if (result == RENDERRESULT_OK) {
        result = Guarded([&] {
            for (RenderPost& post : job.posts)
                post.info = post.data->GetRenderInfo(AsHandle<BaseVideoPost>(post.node));
            return RunRayWork(job);
        });
        CloseStage(job, VIDEOPOSTCALL_RENDER);
    }
    CloseStage(job, VIDEOPOSTCALL_FRAME);
    return result != RENDERRESULT_OK ? result : job.failure;
}

// What the stage thread runs: the shaders' preparation around the stages.
Int32 RenderOnStageThread(BaseDocument* doc, RenderJob& job) {
    InitRenderRecord shading;
    shading.doc = doc;
    Int32 result = Guarded([&] { return PrepareShaders(doc, shading); });
    if (result == RENDERRESULT_OK) result = RunStages(job);
    Guarded([&] {
        FreeShaders(doc);
        return RENDERRESULT_OK;
    });
    return result;
}

RenderJob* JobOf(BaseThread* bt) {
    return bt ? reinterpret_cast<RenderThreadImpl*>(bt)->job : nullptr;
}

}  // namespace

RenderOutcome RenderDocument(Host& host, BaseDocument* doc, const RenderOptions& options) {
    RenderOutcome out;
    out.callerThread = std::this_thread::get_id();
    if (!doc) return out;
    RenderJob job;
    job.doc = AsDocument(doc);
    job.stageThread = {&job, -1};
    job.stageVolume.job = &job;
    // Short of memory or of a thread to render on, the render fails before any stage.
    out.result = Guarded([&] {
        job.options = options;
        job.parameters = ParametersOf(options);
        CollectPosts(host.State(), job);
        Int32 result = RENDERRESULT_OK;
        std::thread stage([&] {
            out.stageThread = std::this_thread::get_id();
            result = RenderOnStageThread(doc, job);
        });
        stage.join();
        return result;
    });
    for (RenderPost& post : job.posts)
        if (post.inherent) Destroy(post.node);
    out.calls = std::move(job.calls);
    out.image = std::move(job.image);
    return out;
}

bool BreakAsked(const RenderOptions& options) noexcept {
    try {
        return options.userBreak && options.userBreak();
    } catch (...) {
        return true;
    }
}

Bool RenderTestBreak(BaseThread* bt) {
    RenderJob* job = JobOf(bt);
    return job && BreakAsked(job->options);
}

void* RenderVolumeRecord(VolumeData* vd, Int32 which) {
    auto* v = reinterpret_cast<VolumeDataImpl*>(vd);
    if (!v || !v->job || which != 0) return nullptr;
    return &v->job->parameters;
}

void RenderInitRecordDefaults(InitRenderRecord* rec) {
    if (!rec) return;
    *rec = InitRenderRecord{};  // a null document path reads as empty
}

// The first camera object of the document, depth first.
BaseObject* RenderCamera(BaseDocument* doc) {
    if (!doc) return nullptr;
    std::vector<Node*> stack;
    for (Node* n = AsDocument(doc)->objects.last; n; n = n->pred) stack.push_back(n);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->type == Ocamera) return AsHandle<BaseObject>(n);
        for (Node* c = n->children.last; c; c = c->pred) stack.push_back(c);
    }
    return nullptr;
}

HostRenderStageApi RenderStageApi() {
    return {
        .testBreak = RenderTestBreak,
        .volumeRecord = RenderVolumeRecord,
        .initRenderRecord = RenderInitRecordDefaults,
        .renderCamera = RenderCamera,
    };
}

}  // namespace headless
