// SPDX-License-Identifier: MIT
// The voxel effect's plug-ins: registration, the hook per document, the stage calls of a
// render on the host's stage thread.

#include <gtest/gtest.h>

#include <thread>

#include "headless/render.h"
#include "module_host.h"
#include "object/voxel/voxel_builder.h"
#include "object/voxel/voxel_ids.h"
#include "object/voxel/voxel_post.h"

namespace {

using VoxelRenderTest = ModuleHostTest;

// Linear search through the host's registrations. It returns null for an id that was never
// registered, which the failure test compares against.
const headless::RegisteredPlugin* Registered(headless::Host& host, Int32 id) {
    for (const headless::RegisteredPlugin& p : host.Registrations())
        if (p.id == id) return &p;
    return nullptr;
}

TEST_F(VoxelRenderTest, RegistersThePostTheBuilderAndTheHook) {
    const auto* post = Registered(*host, ID_VOXEL_POST);
    const auto* builder = Registered(*host, ID_VOXEL_BUILDER);
    const auto* hook = Registered(*host, ID_VOXEL_HOOK);
    ASSERT_TRUE(post && builder && hook);
    // Checks each plug-in's kind, name, info value, description and value1 as registered through
    // the resources the fixture's host provides.
    EXPECT_EQ(post->kind, PluginKind::VideoPost);
    EXPECT_EQ(post->name, "Brumovis Voxel Render");
    EXPECT_EQ(post->info, 1);
    EXPECT_EQ(post->description, "VPbrumovisrender");
    EXPECT_EQ(post->value1, 1);
    EXPECT_EQ(builder->name, "Brumovis Voxel Render Builder");
    EXPECT_EQ(builder->info, 0x10000002);
    EXPECT_TRUE(builder->hasDescription);
    EXPECT_EQ(builder->description, "");
    EXPECT_EQ(builder->value1, 99999999);
    EXPECT_EQ(hook->kind, PluginKind::SceneHook);
    EXPECT_EQ(hook->name, "Brumovis Voxel Render Hook");
    EXPECT_EQ(hook->info, 0x20000000);
    EXPECT_FALSE(hook->hasDescription);
}

// A refused registration stops the ones after it.
TEST(VoxelRegistrationTest, AFailureStopsTheRest) {
    // Registration runs post, builder, hook in that order. Refusing the post leaves none of the
    // three, and refusing the builder leaves only the post.
    for (Int32 refused : {ID_VOXEL_POST, ID_VOXEL_BUILDER}) {
        // Each case uses its own host, so one refusal cannot affect the other case.
        headless::Host host;
        host.RefuseRegistration(refused);
        std::string error;
        // Attaching still succeeds after a refused registration. The path holds no resources,
        // which is why the names are bare suffixes.
        ASSERT_TRUE(host.AttachModule(c4d_main, "/nonexistent", &error)) << error;
        EXPECT_EQ(Registered(host, ID_VOXEL_HOOK), nullptr);
        EXPECT_EQ(Registered(host, ID_VOXEL_BUILDER), nullptr);
        EXPECT_EQ(Registered(host, ID_VOXEL_POST) != nullptr, refused != ID_VOXEL_POST);
        // Without resources the names are the bare suffixes.
        if (refused == ID_VOXEL_BUILDER) {
            EXPECT_EQ(Registered(host, ID_VOXEL_POST)->name, "");
        }
    }
}

TEST_F(VoxelRenderTest, EveryDocumentHasItsOwnHook) {
    BaseDocument* other = host->NewDocument();
    BaseSceneHook* a = doc->FindSceneHook(ID_VOXEL_HOOK);
    BaseSceneHook* b = other->FindSceneHook(ID_VOXEL_HOOK);
    ASSERT_TRUE(a && b);
    // Different documents get different hook node data, not one shared instance.
    EXPECT_NE(a->GetNodeData(), b->GetNodeData());
    auto* hook = static_cast<VoxelHook*>(a->GetNodeData());
    // These are the values a hook starts with before any frame: no spheres, the materials block
    // size, an invalid scene box and the radius box's starting minimum.
    EXPECT_EQ(hook->spheres.Growth(), 67108864);
    EXPECT_EQ(hook->spheres.Count(), 0);
    EXPECT_EQ(hook->materials.GetBlock(), 64);
    EXPECT_EQ(hook->sceneBox.valid, 0);
    EXPECT_EQ(hook->radiusBox.min.x, 1e308);
    host->CloseDocument(other);  // a hook that never saw a frame frees nothing
}

TEST_F(VoxelRenderTest, StagesOtherThanTheFrameOpenDoNothing) {
    BaseObject* cloud = host->CreateObjectFromMenu(doc, ID_POINT_OBJECT);
    ASSERT_NE(cloud, nullptr);
    BaseVideoPost* post = host->VideoPosts(doc).at(0);
    auto* data = static_cast<VoxelVideoPost*>(post->GetNodeData());
    data->hook = reinterpret_cast<VoxelHook*>(this);  // any value: only frame open renews it
    // Every combination of stages 1 to 4 and open or close is tried, except the frame open. Each
    // one must return OK and leave the hook pointer as set.
    for (Int32 stage : {1, 2, 3, 4}) {
        for (Int32 open : {0, 1}) {
            if (stage == VIDEOPOSTCALL_FRAME && open) continue;
            VideoPostStruct call;
            call.vp = stage;
            call.open = open;
            call.doc = doc;
            EXPECT_EQ(data->Execute(post, &call), RENDERRESULT_OK);
            EXPECT_EQ(data->hook, reinterpret_cast<VoxelHook*>(this));
        }
    }
}

TEST_F(VoxelRenderTest, ARenderRunsItsStagesInOrderOnTheStageThread) {
    host->CreateObjectFromMenu(doc, ID_POINT_OBJECT);
    headless::RenderOutcome out = headless::RenderDocument(*host, doc, {});
    EXPECT_EQ(out.result, RENDERRESULT_OK);
    // The stages run on a thread other than the test's own, and every call below must come from
    // that one stage thread.
    EXPECT_NE(out.stageThread, out.callerThread);
    std::vector<std::tuple<Int32, Int32, Int32>> seen;
    for (const headless::VideoPostCall& c : out.calls) {
        EXPECT_EQ(c.thread, out.stageThread);
        EXPECT_EQ(c.record.doc, doc);
        EXPECT_EQ(c.record.renderKind, 4);
        EXPECT_NE(c.record.thread, nullptr);
        seen.emplace_back(c.postType, c.record.vp, c.record.open);
    }
    using T = std::tuple<Int32, Int32, Int32>;
    // Stage 2 opens before stage 4 and closes after it, so the calls nest. At every step the post
    // runs before the builder.
    EXPECT_EQ(seen, (std::vector<T>{T{ID_VOXEL_POST, 2, 1}, T{ID_VOXEL_BUILDER, 2, 1},
                                    T{ID_VOXEL_POST, 4, 1}, T{ID_VOXEL_BUILDER, 4, 1},
                                    T{ID_VOXEL_POST, 4, 0}, T{ID_VOXEL_BUILDER, 4, 0},
                                    T{ID_VOXEL_POST, 2, 0}, T{ID_VOXEL_BUILDER, 2, 0}}));
}

}  // namespace
