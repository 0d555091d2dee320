// SPDX-License-Identifier: MIT
#pragma once
// A document with a point-cloud object and a voxel video post, rendered by the host: what
// the frame open left in the hook is copied on the stage thread right after the call.

#include <thread>
#include <vector>

#include "headless/render.h"
#include "object/voxel/voxel_hook.h"
#include "object/voxel/voxel_ids.h"
#include "point_object_support.h"

struct Gathered {
    Int32 result = -1;        // the frame open's answer
    Int32 renderResult = -1;  // the whole render's
    std::vector<VoxelSphere> spheres;
    BoundingBox sceneBox;
    BoundingBox radiusBox;
    Int32 materials = 0;
    std::thread::id thread;  // where the frame open ran
    std::thread::id callerThread;
};

class VoxelGatherTest : public PointObjectTest {
  protected:
    // A voxel post with its defaults, last in the render settings, linked to source.
    BaseVideoPost* AddPost(BaseObject* source) {
        BaseVideoPost* post = BaseVideoPost::Alloc(ID_VOXEL_POST);
        EXPECT_NE(post, nullptr);
        post->GetDataInstance()->SetLink(VOXEL_SOURCE, source);
        doc->GetActiveRenderData()->InsertVideoPostLast(post);
        return post;
    }

    VoxelHook& Hook() {
        return *static_cast<VoxelHook*>(doc->FindSceneHook(ID_VOXEL_HOOK)->GetNodeData());
    }

    // Renders doc once, starting from an empty hook (as after any render's close).
    Gathered Render(headless::RenderOptions options = {}) {
        VoxelHook& start = Hook();
        start.spheres.Release();
        ReleaseMaterials(start.materials);
        start.sceneBox.Reset();
        start.radiusBox.Reset();
        Gathered g;
        // The gathering is what these tests look at: a small picture keeps the ray work short.
        options.width = options.height = 8;
        options.afterStageCall =
            [&, also = options.afterStageCall](const headless::VideoPostCall& call) {
                if (also) also(call);
                if (call.postType != ID_VOXEL_POST || call.record.vp != VIDEOPOSTCALL_FRAME ||
                    !call.record.open)
                    return;
                VoxelHook& hook = Hook();
                g.result = call.result;
                g.spheres.assign(hook.spheres.Data(), hook.spheres.Data() + hook.spheres.Count());
                g.sceneBox = hook.sceneBox;
                g.radiusBox = hook.radiusBox;
                g.materials = hook.materials.GetCount();
                g.thread = call.thread;
            };
        headless::RenderOutcome out = headless::RenderDocument(*host, doc, options);
        g.callerThread = out.callerThread;
        g.renderResult = out.result;
        return g;
    }

    // Points already in object space (frame code 0), colours as given in 0 to 65535.
    void FillCloud(BaseObject* cloud, const std::vector<Vector>& points,
                   const std::vector<Vector>& colours) {
        PointBatch batch;
        Int32 n = static_cast<Int32>(points.size());
        batch.count = n;
        batch.positions = static_cast<Float32*>(HostAlloc(12 * Int64{n}, "test", 1));
        batch.normals = static_cast<Float32*>(HostAllocClear(12 * Int64{n}, "test", 2));
        batch.colours = static_cast<UInt16*>(HostAlloc(6 * Int64{n}, "test", 3));
        for (Int32 i = 0; i < n; ++i) {
            const Vector& p = points[static_cast<size_t>(i)];
            const Vector& c = colours[static_cast<size_t>(i) % colours.size()];
            Float32* pos = batch.positions + 3 * i;
            pos[0] = static_cast<Float32>(p.x), pos[1] = static_cast<Float32>(p.y),
            pos[2] = static_cast<Float32>(p.z);
            UInt16* col = batch.colours + 3 * i;
            col[0] = static_cast<UInt16>(c.x), col[1] = static_cast<UInt16>(c.y),
            col[2] = static_cast<UInt16>(c.z);
            batch.box.Extend(p);
        }
        batch.frame.code = 0;
        Object(cloud).Store().AppendBlock(batch);
        batch.ReleaseArrays();
    }

    // n points step apart along one diagonal. A long line makes a grid of 256 cells per
    // axis for the render after the frame; a short step keeps it small.
    static std::vector<Vector> Line(Int32 n, Float step = 1.0) {
        std::vector<Vector> points;
        for (Int32 i = 0; i < n; ++i) points.emplace_back(step * i, 0.5 * step * i, -step * i);
        return points;
    }
};

inline Vector Centre(const VoxelSphere& s) {
    return Vector(s.min[0] + s.radius, s.min[1] + s.radius, s.min[2] + s.radius);
}
