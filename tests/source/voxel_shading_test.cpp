// SPDX-License-Identifier: MIT
// The voxel builder inside real renders of the headless host: spheres put into the
// document's hook by hand are built into a grid at render open, shaded by the render
// threads (lit, and shadowed through nested shadow rays), and emptied at render close.
// A small scene is compared with its golden image.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless/png_image.h"
#include "headless/render.h"
#include "module_host.h"
#include "object/voxel/voxel_hook.h"
#include "object/voxel/voxel_ids.h"
#include "voxel_test_support.h"

namespace {

VoxelMaterial LitMaterial(Float transparency = 0.0) {
    VoxelMaterial m{};
    m.transparencyRange.end = transparency;
    m.falloffRange.end = 1.0;
    m.castShadows = m.receiveShadows = m.illumination = 1;
    m.seenInReflection = m.seenInTransparency = m.seenInRefraction = 1;
    return m;
}

class VoxelShadingTest : public ModuleHostTest {
  protected:
    VoxelHook& Hook() {
        BaseSceneHook* node = doc->FindSceneHook(ID_VOXEL_HOOK);
        EXPECT_NE(node, nullptr);
        return *static_cast<VoxelHook*>(node->GetNodeData());
    }

    // What a frame open would leave: the spheres, one material slot, both boxes.
    void Gather(const std::vector<VoxelSphere>& spheres, const VoxelMaterial& material) {
        VoxelHook& hook = Hook();
        ASSERT_TRUE(hook.materials.Push(material));
        PresizeSpheres(hook.spheres, static_cast<Int64>(spheres.size()));
        for (const VoxelSphere& s : spheres) ASSERT_TRUE(AddSphere(hook, s));
    }

    BaseObject* Place(Int32 type, const Matrix& m) {
        BaseObject* op = host->CreateObject(doc, type);
        EXPECT_NE(op, nullptr);
        op->SetMg(m);
        return op;
    }

    // A camera at (0, 0, -10) looking along +z, a light straight above.
    void CameraAndLight() {
        Matrix camera;
        camera.off = Vector(0, 0, -10);
        Place(Ocamera, camera);
        Matrix light;
        light.v2 = Vector(0, 0, 1);
        light.v3 = Vector(0, -1, 0);  // a distant light shining down
        BaseObject* l = Place(Olight, light);
        HostValue distant;
        distant.type = ValueType::Int32;
        distant.i = 3;
        host->ChangeParameter(l, 90002, distant);
    }

    headless::RenderOutcome Render(Int32 width, Int32 height, Int32 threads = 4) {
        headless::RenderOptions o;
        o.width = width;
        o.height = height;
        o.threads = threads;
        o.ambient = Vector(0.1);
        o.background = kBackground;
        return headless::RenderDocument(*host, doc, o);
    }

    // The background as the image holds it: given as a display colour, kept in linear light
    // (through the host's colour conversion) and single precision.
    static Vector Background() {
        const Vector linear = TransformColor(kBackground, 2);
        return Vector(static_cast<Float32>(linear.x), static_cast<Float32>(linear.y),
                      static_cast<Float32>(linear.z));
    }
    static constexpr Vector kBackground{0.2, 0.3, 0.4};

    static bool AllFinite(const headless::RenderedImage& image) {
        for (Float32 c : image.colour)
            if (!std::isfinite(c)) return false;
        return true;
    }
};

TEST_F(VoxelShadingTest, ALitSphereIsShadedAndAnotherAboveItDarkensIt) {
    CameraAndLight();
    const VoxelSphere lit = MakeSphere({0, 0, 0}, 1.0, 0, Vector(1, 0.5, 0.25));
    Gather({lit}, LitMaterial());
    headless::RenderOutcome open = Render(33, 33);
    ASSERT_EQ(open.result, 0);
    const Vector bright = open.image.At(16, 14);  // the upper half faces the light
    EXPECT_GT(bright.x, 0.5);
    EXPECT_NEAR(bright.y / bright.x, 0.5, 1e-6);
    EXPECT_EQ(open.image.At(0, 0), Background());

    Gather({lit, MakeSphere({0, 4, 0}, 1.5, 0, Vector(1))}, LitMaterial());
    headless::RenderOutcome shadowed = Render(33, 33);
    ASSERT_EQ(shadowed.result, 0);
    const Vector dark = shadowed.image.At(16, 14);
    EXPECT_LT(dark.x, bright.x * 0.5);
    EXPECT_NEAR(dark.x, 0.1, 0.05);  // ambient only
}

TEST_F(VoxelShadingTest, RenderCloseEmptiesTheHookButKeepsTheRadiusBox) {
    CameraAndLight();
    Gather({MakeSphere({0, 0, 0}, 0.5), MakeSphere({1, 0, 0}, 3.0)}, LitMaterial());
    ASSERT_EQ(Render(8, 8).result, 0);
    VoxelHook& hook = Hook();
    EXPECT_EQ(hook.spheres.Count(), 0);
    EXPECT_EQ(hook.gridNodes.GetCount(), 0);
    EXPECT_EQ(hook.materials.GetCount(), 0);
    EXPECT_EQ(hook.sceneBox.valid, 0);
    EXPECT_EQ(hook.radiusBox.min.x, 0.5);
    EXPECT_EQ(hook.radiusBox.max.x, 3.0);
    EXPECT_TRUE(host->Memory().Live("laz_renderer", 322).empty());
    EXPECT_TRUE(host->Memory().Live("laz_renderer", 291).empty());
}

TEST_F(VoxelShadingTest, OnePointAndFlatCloudsRenderWithoutNaN) {
    CameraAndLight();
    std::vector<VoxelSphere> flat;
    for (Int32 i = 0; i < 200; ++i)
        flat.push_back(MakeSphere({(i % 20) * 0.3 - 3, (i / 20) * 0.3 - 1.5, 0}, 0.0));
    const std::vector<std::vector<VoxelSphere>> clouds = {{MakeSphere({0, 0, 0}, 0.0)}, flat};
    for (const auto& cloud : clouds) {
        Gather(cloud, LitMaterial(0.3));
        headless::RenderOutcome out = Render(24, 16);
        ASSERT_EQ(out.result, 0);
        EXPECT_TRUE(AllFinite(out.image));
    }
    // Flat, but with radii, facing the camera.
    std::vector<VoxelSphere> disc;
    for (const VoxelSphere& s : flat) disc.push_back(MakeSphere({s.min[0], s.min[1], 0}, 0.2));
    Gather(disc, LitMaterial());
    headless::RenderOutcome out = Render(24, 16);
    EXPECT_TRUE(AllFinite(out.image));
    EXPECT_NE(out.image.At(12, 8), Background());
}

TEST_F(VoxelShadingTest, ThreadCountsGiveTheSameImageAboveSixtyFourToo) {
    CameraAndLight();
    std::vector<VoxelSphere> cloud;
    for (Int32 i = 0; i < 400; ++i)
        cloud.push_back(
            MakeSphere({std::sin(i * 0.7) * 3, std::cos(i * 1.3) * 2, std::sin(i * 0.31) * 2}, 0.3,
                       0, Vector(0.2 + (i % 5) * 0.2, 0.5, 0.8)));
    std::vector<headless::RenderedImage> images;
    for (Int32 threads : {1, 8, 70}) {
        Gather(cloud, LitMaterial(0.4));
        headless::RenderOutcome out = Render(48, 32, threads);
        ASSERT_EQ(out.result, 0);
        images.push_back(out.image);
    }
    EXPECT_EQ(images[0].colour, images[1].colour);
    EXPECT_EQ(images[0].colour, images[2].colour);
}

TEST_F(VoxelShadingTest, ARefusedGridFailsTheRenderAndABreakStopsIt) {
    CameraAndLight();
    Gather({MakeSphere({0, 0, 0}, 1.0)}, LitMaterial());
    host->Memory().FailTag("laz_renderer", 291);
    EXPECT_EQ(Render(8, 8).result, 1);
    host->Memory().Reset();
    // The next render builds again over what the failed one left.
    EXPECT_EQ(Render(8, 8).result, 0);
    EXPECT_EQ(Hook().spheres.Count(), 0);

    Gather({MakeSphere({0, 0, 0}, 1.0)}, LitMaterial());
    headless::RenderOptions o;
    o.width = o.height = 64;
    o.userBreak = [] { return true; };
    EXPECT_EQ(headless::RenderDocument(*host, doc, o).result, 6);
}

// A floor, a lamp and three coloured clusters, against tests/source/golden/voxel_scene.png.
// BRUMOVIS_UPDATE_GOLDEN=1 writes the file afresh.
TEST_F(VoxelShadingTest, ASmallSceneMatchesItsGoldenImage) {
    Matrix camera;
    camera.off = Vector(0, 4, -12);
    camera.v2 = Vector(0, 0.9486832980505138, 0.31622776601683794);
    camera.v3 = Vector(0, -0.31622776601683794, 0.9486832980505138);
    Place(Ocamera, camera);
    Matrix floor;
    floor.off = Vector(0, -1.5, 0);
    Place(Ofloor, floor);
    Matrix lamp;
    lamp.off = Vector(-4, 8, -3);
    Place(Olight, lamp);
    std::vector<VoxelSphere> cloud;
    const Vector colours[] = {{0.9, 0.2, 0.1}, {0.2, 0.8, 0.3}, {0.2, 0.4, 1.0}};
    for (Int32 c = 0; c < 3; ++c)
        for (Int32 i = 0; i < 60; ++i)
            cloud.push_back(MakeSphere({(c - 1) * 3.0 + std::sin(i * 2.1) * 0.8,
                                        std::cos(i * 0.9) * 0.8, std::sin(i * 1.7) * 0.8},
                                       0.35, 0, colours[c]));
    Gather(cloud, LitMaterial(0.2));
    headless::RenderOutcome out = Render(96, 64);
    ASSERT_EQ(out.result, 0);
    const std::vector<std::uint8_t> got = out.image.ToRgb8();
    const std::string golden =
        std::string(BRUMOVIS_SOURCE_DIR) + "/tests/source/golden/voxel_scene.png";
    std::string error;
    if (std::getenv("BRUMOVIS_UPDATE_GOLDEN")) {
        ASSERT_TRUE(headless::WritePng(golden, got, 96, 64, 3, &error)) << error;
    }
    std::vector<std::uint8_t> want;
    int w = 0, h = 0, channels = 0;
    ASSERT_TRUE(headless::ReadPng(golden, &want, &w, &h, &channels, &error)) << error;
    ASSERT_EQ(w, 96);
    ASSERT_EQ(h, 64);
    ASSERT_EQ(channels, 3);
    // Within 3 levels everywhere but a few edge pixels, which may round the other way.
    Int32 off = 0, far = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(int(got[i]) - int(want[i]));
        off += d > 3;
        far += d > 24;
    }
    EXPECT_LE(off, static_cast<Int32>(got.size() / 100));
    EXPECT_EQ(far, 0);
}

}  // namespace
