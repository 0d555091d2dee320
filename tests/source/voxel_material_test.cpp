// SPDX-License-Identifier: MIT
// The voxel effect's parameters: what a new effect stores, what a container without them
// reads, the material built from either, and the effect's settings in a scene file.

#include <gtest/gtest.h>

#include "headless/libraries.h"
#include "module_host.h"
#include "object/voxel/voxel_hook.h"
#include "object/voxel/voxel_ids.h"
#include "sdk/libraries.h"
#include "temp_dir.h"

namespace {

// Every test starts from the module host's document with one voxel video post appended to its
// active render data. The post's container therefore starts with exactly what allocation stored.
class VoxelMaterialTest : public ModuleHostTest {
  protected:
    void SetUp() override {
        ModuleHostTest::SetUp();
        // Allocating the post runs the effect's Init, so Data() holds the init values; the first
        // test checks this through the seed of 100.
        post = BaseVideoPost::Alloc(ID_VOXEL_POST);
        ASSERT_NE(post, nullptr);
        // Once inserted, the post belongs to the document's render data, and TearDown does not
        // free it separately.
        doc->GetActiveRenderData()->InsertVideoPostLast(post);
    }
    void TearDown() override {
        // Slots built during a test stay in the hook's materials array until here. Releasing them
        // first frees their gradients, curves and clones before the library control and the host
        // are reset.
        ReleaseMaterials(Hook().materials);
        // Restores any library a test removed, so the next test allocates its post with every
        // library present.
        headless::LibraryControl::Reset();
        ModuleHostTest::TearDown();
    }
    VoxelHook& Hook() {
        // The hook is looked up on every call rather than cached; its node data is this document's
        // VoxelHook.
        return *static_cast<VoxelHook*>(doc->FindSceneHook(ID_VOXEL_HOOK)->GetNodeData());
    }
    BaseContainer& Data() { return *post->GetDataInstance(); }
    // A new slot built from the post's settings; null when building fails.
    VoxelMaterial* Build() {
        UInt16 slot = 0;
        InitRenderStruct record;
        record.doc = doc;
        // NewMaterialSlot fills a new slot in the hook's materials from the post's container and
        // writes its index to slot. The record carries only the document.
        if (!NewMaterialSlot(Hook(), post, nullptr, &slot, record)) return nullptr;
        // The pointer indexes the hook's array; the slot stays there until ReleaseMaterials
        // empties the array.
        return &Hook().materials[slot];
    }

    BaseVideoPost* post = nullptr;
};

TEST_F(VoxelMaterialTest, ANewEffectUsesItsInitValues) {
    EXPECT_EQ(Data().GetInt32(VOXEL_SEED), 100);
    VoxelMaterial* m = Build();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->transparencyRange.end, 0.0);  // fully opaque spheres
    // Init stores all six shadow, illumination and visibility flags as off.
    for (Int32 flag : {m->castShadows, m->receiveShadows, m->illumination, m->seenInReflection,
                       m->seenInTransparency, m->seenInRefraction})
        EXPECT_EQ(flag, 0);
    EXPECT_EQ(m->surfaceFade, 0.25);
    EXPECT_EQ(m->falloffRange.end, 1.0);
    EXPECT_NE(m->sizeRange.curve, nullptr);
    EXPECT_EQ(RangeAt(m->sizeRange, 1.0), 1.0);  // the linear curve gives the end value
    EXPECT_EQ(RangeAt(m->sizeRange, 0.5), 1.0);  // start and end are both 1
    // The slot holds its own prepared gradient with three knots, prepared exactly once.
    ASSERT_NE(m->gradients[0], nullptr);
    EXPECT_EQ(m->gradients[0]->GetKnotCount(), 3);
    EXPECT_EQ(headless::GradientPreparations(m->gradients[0]), 1);
    Vector end = m->gradients[0]->CalcGradientPixel(1.0);
    EXPECT_NEAR(end.y, 0.88607, 1e-12);
    // A default slot clones no shader.
    EXPECT_EQ(m->shaderClone, nullptr);
}

TEST_F(VoxelMaterialTest, AContainerWithoutTheSettingsReadsTheirDefaults) {
    // These raw ids are removed, so the builder reads its defaults, which differ from the init
    // values: transparency 0.5 instead of 0, every flag 1 instead of 0, fade 0.5 instead of 0.25,
    // and no size curve.
    for (Int32 id : {1022, 1201, 1202, 1203, 1204, 1205, 1206, 1251, 1015}) Data().RemoveData(id);
    VoxelMaterial* m = Build();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->transparencyRange.end, 0.5);
    for (Int32 flag : {m->castShadows, m->receiveShadows, m->illumination, m->seenInReflection,
                       m->seenInTransparency, m->seenInRefraction})
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(m->surfaceFade, 0.5);
    EXPECT_EQ(m->sizeRange.curve, nullptr);
    // With min 2, max 4 and no curve, RangeAt(0.25) gives 2 + 0.25 × (4 − 2) = 2.5. The second
    // slot is used without a null check.
    Data().SetFloat(VOXEL_SIZE_MIN, 2.0);
    Data().SetFloat(VOXEL_SIZE_MAX, 4.0);
    VoxelMaterial* n = Build();
    EXPECT_EQ(RangeAt(n->sizeRange, 0.25), 2.5);  // start + x x span without a curve
}

// Init stores each curve default also when no curve can be made (no spline library): the
// value without curve data replaces what the id held, so the ranges read no curve.
TEST_F(VoxelMaterialTest, InitWithoutTheSplineLibraryStoresCurvesWithoutData) {
    const Int32 curves[] = {VOXEL_SIZE_CURVE, VOXEL_TRANSPARENCY_CURVE, VOXEL_FALLOFF_CURVE};
    for (Int32 id : curves)
        ASSERT_NE(Data().GetCustomDataType(id, CUSTOMDATATYPE_SPLINE), nullptr) << id;
    headless::LibraryControl::Remove(LIBRARY_SPLINE_CURVE);
    // A non-default size minimum makes Init's overwrite visible: after Init it reads 1 again.
    Data().SetFloat(VOXEL_SIZE_MIN, 5.0);
    // Init is called directly on the post's node data here, not through allocation.
    ASSERT_TRUE(post->GetNodeData()->Init(post));
    for (Int32 id : curves)
        EXPECT_EQ(Data().GetCustomDataType(id, CUSTOMDATATYPE_SPLINE), nullptr) << id;
    EXPECT_EQ(Data().GetFloat(VOXEL_SIZE_MIN), 1.0);
    VoxelMaterial* m = Build();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sizeRange.curve, nullptr);
    EXPECT_EQ(m->transparencyRange.curve, nullptr);
}

TEST_F(VoxelMaterialTest, TransparencyIsUsedWithinZeroAndOne) {
    for (auto [stored, used] : {std::pair{-3.0, 0.0}, std::pair{7.0, 1.0}, std::pair{0.3, 0.3}}) {
        Data().SetFloat(VOXEL_TRANSPARENCY, stored);
        VoxelMaterial* m = Build();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->transparencyRange.end, used) << stored;
        EXPECT_EQ(Data().GetFloat(VOXEL_TRANSPARENCY), stored);
    }
}

TEST_F(VoxelMaterialTest, WithoutAGradientTheSlotIsReleasedAgain) {
    Data().RemoveData(VOXEL_GRADIENT);
    // A build that fails leaves the slot count at 0, so no half-made slot remains.
    EXPECT_EQ(Build(), nullptr);
    EXPECT_EQ(Hook().materials.GetCount(), 0);
    headless::LibraryControl::Reset();
    // Second case: the fresh post does have a gradient, but with gradient rendering made to fail,
    // NewMaterialSlot refuses too and again leaves no slot.
    headless::FailGradientRender(true);
    VoxelHook& hook = Hook();
    UInt16 slot = 0;
    InitRenderStruct record;
    // The fresh post is never inserted into render data, so it is freed through the host's node
    // free at the end.
    BaseVideoPost* fresh = BaseVideoPost::Alloc(ID_VOXEL_POST);
    EXPECT_FALSE(NewMaterialSlot(hook, fresh, nullptr, &slot, record));
    EXPECT_EQ(hook.materials.GetCount(), 0);
    Host().node.free(fresh);
}

// Each slot prepares its own copy of the gradient; releasing the slots frees them all.
TEST_F(VoxelMaterialTest, EachSlotPreparesItsOwnGradient) {
    ASSERT_NE(Build(), nullptr);
    ASSERT_NE(Build(), nullptr);
    // Indices 0 and 1 are the two slots just built, since every test starts with an empty array.
    const Gradient* first = Hook().materials[0].gradients[0];
    const Gradient* second = Hook().materials[1].gradients[0];
    EXPECT_NE(first, second);
    EXPECT_EQ(headless::GradientPreparations(first), 1);
    EXPECT_EQ(headless::GradientPreparations(second), 1);
    ReleaseMaterials(Hook().materials);
    EXPECT_EQ(Hook().materials.GetCount(), 0);
    // Releasing empties the array but keeps its block size as created.
    EXPECT_EQ(Hook().materials.GetBlock(), 64);
}

TEST_F(VoxelMaterialTest, AMissingGradientLibraryMakesANewEffectWithoutGradient) {
    headless::LibraryControl::Remove(LIBRARY_GRADIENT);
    BaseVideoPost* other = BaseVideoPost::Alloc(ID_VOXEL_POST);
    ASSERT_NE(other, nullptr);
    // Without the gradient library a new effect stores no value at all at the gradient id.
    EXPECT_EQ(other->GetDataInstance()->GetType(VOXEL_GRADIENT), ValueType::None);
    EXPECT_EQ(other->GetDataInstance()->GetInt32(VOXEL_SEED), 100);  // the rest is stored
    Host().node.free(other);
}

TEST_F(VoxelMaterialTest, TheSettingsSurviveASceneFile) {
    TempDir dir;
    std::string path = dir.File("v.scn");
    // A non-default density shows that edited values, not only defaults, survive saving and
    // loading.
    Data().SetFloat(VOXEL_DENSITY, 0.25);
    std::string error;
    ASSERT_TRUE(host->SaveScene(doc, path, &error)) << error;
    BaseDocument* loaded = host->LoadScene(path, &error);
    ASSERT_NE(loaded, nullptr) << error;
    // The loaded document holds exactly one video post, the voxel post.
    auto posts = host->VideoPosts(loaded);
    ASSERT_EQ(posts.size(), 1u);
    BaseContainer* bc = posts[0]->GetDataInstance();
    EXPECT_EQ(bc->GetFloat(VOXEL_DENSITY), 0.25);
    auto* gradient =
        static_cast<Gradient*>(bc->GetCustomDataType(VOXEL_GRADIENT, CUSTOMDATATYPE_GRADIENT));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->GetKnotCount(), 3);
    auto* curve =
        static_cast<SplineData*>(bc->GetCustomDataType(VOXEL_SIZE_CURVE, CUSTOMDATATYPE_SPLINE));
    ASSERT_NE(curve, nullptr);
    // The loaded size curve still maps 0.25 to 0.25, and the gradient still has its three knots.
    EXPECT_EQ(curve->GetValue(0.25), 0.25);
}

}  // namespace
