// SPDX-License-Identifier: MIT
// Volumetric and shadow ray accumulation against hand-computed cases: opacity law, the
// last hit's share, surface fade, lighting, the lit sphere that nested shadow rays pass
// over, visibility switches, thread indices, and colours that never become NaN.

#include "object/voxel/voxel_accumulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless/ray_probe.h"
#include "module_host.h"
#include "object/voxel/voxel_material.h"
#include "voxel_test_support.h"

namespace {

VoxelMaterial Material(Float transparency, Float falloff = 1.0, Float fade = 0.0) {
    VoxelMaterial m{};
    m.transparencyRange.end = transparency;
    m.falloffRange.end = falloff;
    m.surfaceFade = fade;
    m.castShadows = m.seenInReflection = m.seenInTransparency = m.seenInRefraction = 1;
    return m;
}

class VoxelAccumulateTest : public ModuleHostTest {
  protected:
    static constexpr Int32 kThreads = 64;

    void SetUp() override {
        ModuleHostTest::SetUp();
        buffers = std::make_unique<HitBuffer[]>(2 * kThreads);
        for (Int32 i = 0; i < 2 * kThreads; ++i) InitHitBuffer(buffers[i]);
    }

    void TearDown() override {
        storage.reset();  // while the host that holds its memory lives
        ModuleHostTest::TearDown();
    }

    void Build() { ASSERT_EQ(BuildGridOf(nodes, spheres), 0); }

    VoxelScene Scene() const {
        return {&nodes, spheres.data(), materials.data(), static_cast<Int32>(materials.size())};
    }
    HitBufferSet Buffers() const { return {buffers.get(), buffers.get() + kThreads, kThreads}; }

    // A camera ray from start along dir, with the surface behind it at distance.
    void Aim(headless::RayProbe& probe, const Vector& start, const Vector& dir,
             Float distance = 1e20, Int32 rayBits = 0) {
        VolumeRay& r = probe.Ray();
        r = VolumeRay();
        r.ray.p = start;
        r.ray.v = dir;
        r.distance = distance;
        r.rayBits = rayBits;
    }

    Vector Volumetric(headless::RayProbe& probe, Vector* transparency) {
        VoxelVolumetricCall(Scene(), Buffers(), probe.Handle());
        *transparency = probe.Ray().transparency;
        return probe.Ray().colour;
    }

    Float Shadow(headless::RayProbe& probe, const Vector& from, const Vector& to,
                 Float distance = 1e20) {
        RayLightRecord light{to};
        Aim(probe, from, Vector(), distance);
        probe.Ray().light = &light;
        VoxelShadowCall(Scene(), Buffers(), probe.Handle());
        probe.Ray().light = nullptr;
        return probe.Ray().transparency.x;
    }

    std::vector<VoxelSphere> spheres;
    std::vector<VoxelMaterial> materials;
    std::optional<GridNodeArray> storage{std::in_place, 4};
    GridNodeArray& nodes = *storage;
    std::unique_ptr<HitBuffer[]> buffers;
    headless::RayProbe probe{0, kThreads};
};

void ExpectVector(const Vector& got, const Vector& want, Float tolerance = 1e-6) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(VoxelOpacityLaw, FallsWithTheDistanceFromTheCentreLine) {
    EXPECT_DOUBLE_EQ(VoxelOpacity(0.0, 0.3, 0.2), 0.8);      // centre line: 1 - T for any B
    EXPECT_DOUBLE_EQ(VoxelOpacity(0.9, 1.0, 0.2), 0.8);      // B = 1: flat
    EXPECT_NEAR(VoxelOpacity(0.75, 0.5, 0.0), 0.25, 1e-12);  // B = 0.5: 1 - F
    EXPECT_NEAR(VoxelOpacity(0.5, 0.25, 0.0), 0.25, 1e-12);  // B = 0.25: (1 - F)^2
    EXPECT_EQ(VoxelOpacity(1.0, 0.5, 0.0), 0.0);             // rim, B below 1
    EXPECT_EQ(VoxelOpacity(1.0, 1.0, 0.0), 1.0);             // rim, B = 1
    EXPECT_EQ(VoxelOpacity(1.0, 2.0, 0.5), INFINITY);        // rim, B above 1
    EXPECT_EQ(VoxelOpacity(0.5, -2.0, 0.0), 0.0);            // a negative base is no opacity
    EXPECT_EQ(VoxelOpacity(0.5, -0.5, 0.0), 0.0);            // NaN: none
}

// The fade applies to the law's own opacity; only the product is held to [0, 1].
TEST(VoxelOpacityLaw, HeldToOneOnlyAfterTheFade) {
    EXPECT_EQ(FadedOpacity(4.0, 0.5), 1.0);
    EXPECT_EQ(FadedOpacity(1.5, 0.5), 0.75);
    EXPECT_EQ(FadedOpacity(0.8, 0.5), 0.4);
    EXPECT_EQ(FadedOpacity(INFINITY, 0.0), 0.0);  // the rim, where the surface lies
    EXPECT_EQ(FadedOpacity(INFINITY, 0.25), 1.0);
}

TEST_F(VoxelAccumulateTest, WithoutAGridNothingChanges) {
    Aim(probe, Vector(-10, 0, 0), Vector(1, 0, 0));
    probe.Ray().colour = Vector(5.0);
    Vector t;
    ExpectVector(Volumetric(probe, &t), Vector());
    ExpectVector(t, Vector(1.0));
    EXPECT_EQ(Shadow(probe, Vector(-10, 0, 0), Vector(10, 0, 0)), 1.0);
}

TEST_F(VoxelAccumulateTest, OneSphereTakesItsOpacityOfTheLight) {
    spheres = {MakeSphere({0, 0, 0}, 1.0, 0, Vector(0.5, 1.0, 0.25))};
    materials = {Material(0.2, 0.5)};
    Build();
    Aim(probe, Vector(-10, 0, 0), Vector(1, 0, 0));
    Vector t;
    ExpectVector(Volumetric(probe, &t), Vector(0.4, 0.8, 0.2));
    ExpectVector(t, Vector(0.2));
    EXPECT_NEAR(Shadow(probe, Vector(-10, 0, 0), Vector(10, 0, 0)), 0.2, 1e-12);
}

TEST_F(VoxelAccumulateTest, TheLastHitGetsOnlyTheLightThatWasLeft) {
    // b = 0.3 after the first sphere; the second (I = 0.8) adds 0.3 of its colour.
    spheres = {MakeSphere({0, 0, 0}, 1.0, 0, Vector(1, 0, 0)),
               MakeSphere({5, 0, 0}, 1.0, 1, Vector(0, 1, 0)),
               MakeSphere({10, 0, 0}, 1.0, 0, Vector(0, 0, 1))};
    materials = {Material(0.3), Material(0.2)};
    Build();
    Aim(probe, Vector(-10, 0, 0), Vector(1, 0, 0));
    Vector t;
    ExpectVector(Volumetric(probe, &t), Vector(0.7, 0.3, 0.0));
    ExpectVector(t, Vector(0.0));
    // Opaque spheres: the first takes everything.
    materials = {Material(0.0), Material(0.0)};
    ExpectVector(Volumetric(probe, &t), Vector(1, 0, 0));
    ExpectVector(t, Vector(0.0));
}

TEST_F(VoxelAccumulateTest, FalloffAwayFromTheCentreLineAndSurfaceFade) {
    spheres = {MakeSphere({10, 0, 0}, 2.0)};
    materials = {Material(0.0, 0.5)};
    Build();
    Vector t;
    Aim(probe, Vector(0, std::sqrt(0.75) * 2.0, 0), Vector(1, 0, 0));  // d2 = 0.75 r^2
    Volumetric(probe, &t);
    EXPECT_NEAR(t.x, 0.75, 1e-6);
    // Fade s = 0.25, r = 2: a surface 0.5 behind the entry halves the opacity.
    materials = {Material(0.0, 1.0, 0.25)};
    Aim(probe, Vector(0, 0, 0), Vector(1, 0, 0), 8.5);
    Volumetric(probe, &t);
    EXPECT_NEAR(t.x, 0.5, 1e-6);
    Aim(probe, Vector(0, 0, 0), Vector(1, 0, 0), 9.5);
    Volumetric(probe, &t);
    EXPECT_NEAR(t.x, 0.0, 1e-6);
    // A sphere entered beyond the surface is not stored at all.
    Aim(probe, Vector(0, 0, 0), Vector(1, 0, 0), 7.9);
    Volumetric(probe, &t);
    EXPECT_EQ(t.x, 1.0);
}

// One white sphere of radius 2 at x = 10, a ray along x at squared distance d2 from its centre
// entering it at x = 10 - sqrt(4 - d2), the surface behind the ray at distance.
struct FadeCase {
    const char* name;
    Float falloff, transparency, fade, d2, distance;
    Float transmission, colour;
};

void PrintTo(const FadeCase& c, std::ostream* os) {
    *os << c.name;
}

class OpacityAndFade : public VoxelAccumulateTest,
                       public ::testing::WithParamInterface<FadeCase> {};

TEST_P(OpacityAndFade, CameraAndShadowRaysTakeTheFadedOpacity) {
    const FadeCase& c = GetParam();
    spheres = {MakeSphere({10, 0, 0}, 2.0, 0, Vector(1.0))};
    materials = {Material(c.transparency, c.falloff, c.fade)};
    Build();
    const Float y = std::sqrt(c.d2);
    Aim(probe, Vector(0, y, 0), Vector(1, 0, 0), c.distance);
    Vector t;
    ExpectVector(Volumetric(probe, &t), Vector(c.colour));
    ExpectVector(t, Vector(c.transmission));
    EXPECT_NEAR(Shadow(probe, Vector(0, y, 0), Vector(20, y, 0), c.distance), c.transmission, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpacityAndFade,
    ::testing::Values(
        FadeCase{"Centre", 3.0, 0.2, 0.0, 0.0, 1e20, 0.2, 0.8},
        FadeCase{"LinearFalloff", 0.5, 0.0, 0.0, 3.0, 1e20, 0.75, 0.25},
        // g = 0.5 / (2 r s) = 0.5 halves an opacity of 1.
        FadeCase{"FadeHalves", 1.0, 0.0, 0.25, 0.0, 8.5, 0.5, 0.5},
        // B = 2 at d2 = 0.75 r^2 gives I = 4, faded to 2: all the light, not half of it.
        FadeCase{"BaseAboveOneBeforeTheFade", 2.0, 0.0, 0.25, 3.0, 9.5, 0.0, 1.0},
        FadeCase{"BaseAboveOneFadedBelowOne", 2.0, 0.5, 0.25, 3.0, 9.25, 0.5, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoxelAccumulateTest, ALitSphereAsksForTheLightAtItsEntryPoint) {
    spheres = {MakeSphere({10, 0, 0}, 2.0, 0, Vector(1.0, 0.5, 2.0))};
    materials = {Material(0.0)};
    materials[0].illumination = 1;
    Build();
    probe.light = Vector(0.5);
    Aim(probe, Vector(0, 0, 0), Vector(1, 0, 0), 1e20, 1 << 5);
    probe.Ray().ambient = Vector(0.1);
    VoxelVolumetricCall(Scene(), Buffers(), probe.Handle());
    ExpectVector(probe.Ray().colour, Vector(0.6, 0.3, 1.2));  // colours above 1 stay
    ASSERT_EQ(probe.illuminations.size(), 1u);
    const IlluminationRecord& rec = probe.illuminations[0];
    ExpectVector(rec.point, Vector(8, 0, 0));
    ExpectVector(rec.normal1, Vector(1, 0, 0));  // into the sphere
    ExpectVector(rec.normal3, Vector(1, 0, 0));
    EXPECT_EQ(rec.rayDirection, Vector(1, 0, 0));
    EXPECT_DOUBLE_EQ(rec.angle, 1.5707963267948966);
    EXPECT_EQ(rec.switches[2], 1);
    EXPECT_EQ(rec.shadow, 0);
    EXPECT_EQ(rec.rayBits, 1 << 5);
    EXPECT_EQ(buffers[kThreads + 0].litSphere, 0);
}

TEST_F(VoxelAccumulateTest, ShadowRaysDuringTheIlluminationPassOverTheLitSphere) {
    // Camera ray along x hits sphere 0; its light comes down y through sphere 0 and sphere 1.
    spheres = {MakeSphere({10, 0, 0}, 1.0), MakeSphere({10, 5, 0}, 1.0)};
    materials = {Material(0.5)};
    materials[0].receiveShadows = 1;
    Build();
    headless::RayProbe shadowProbe(0, kThreads);
    Float during = -1.0;
    probe.duringIllumination = [&](const IlluminationRecord& rec) {
        EXPECT_EQ(rec.shadow, 1);
        during = Shadow(shadowProbe, Vector(10, -5, 0), Vector(10, 20, 0));
    };
    Aim(probe, Vector(0, 0, 0), Vector(1, 0, 0));
    Vector t;
    Volumetric(probe, &t);
    EXPECT_NEAR(during, 0.5, 1e-12);  // sphere 1 only
    // Outside the illumination the mark stays until the next camera ray on this thread.
    EXPECT_NEAR(Shadow(shadowProbe, Vector(10, -5, 0), Vector(10, 20, 0)), 0.5, 1e-12);
    Aim(probe, Vector(0, 2.5, 0), Vector(1, 0, 0));  // a camera ray between the spheres
    Volumetric(probe, &t);
    EXPECT_NEAR(Shadow(shadowProbe, Vector(10, -5, 0), Vector(10, 20, 0)), 0.0, 1e-12);
}

TEST_F(VoxelAccumulateTest, VisibilitySwitchesAndShadowCasting) {
    spheres = {MakeSphere({10, 0, 0}, 1.0)};
    materials = {Material(0.0)};
    materials[0].castShadows = 0;
    materials[0].seenInReflection = 0;
    Build();
    EXPECT_EQ(Shadow(probe, Vector(0, 0, 0), Vector(20, 0, 0)), 1.0);
    Vector t;
    Aim(probe, Vector(0, 0, 0), Vector(1, 0, 0), 1e20, 1 << 4);
    Volumetric(probe, &t);
    EXPECT_EQ(t.x, 1.0);
    Aim(probe, Vector(0, 0, 0), Vector(1, 0, 0), 1e20, (1 << 5) | (1 << 6));
    Volumetric(probe, &t);
    EXPECT_EQ(t.x, 0.0);
}

TEST_F(VoxelAccumulateTest, ThreadIndicesOutsideTheBuffersUseTheNearestEnd) {
    spheres = {MakeSphere({10, 0, 0}, 1.0)};
    materials = {Material(0.0)};
    materials[0].illumination = 1;
    Build();
    for (auto [index, used] : {std::pair{70, 63}, std::pair{-1, 0}}) {
        headless::RayProbe p(index, kThreads);
        Aim(p, Vector(0, 0, 0), Vector(1, 0, 0));
        buffers[kThreads + used].litSphere = -1;
        VoxelVolumetricCall(Scene(), Buffers(), p.Handle());
        EXPECT_EQ(buffers[kThreads + used].litSphere, 0) << index;
    }
}

TEST_F(VoxelAccumulateTest, RimHitsAndPointSpheresNeverGiveNaN) {
    // A ray through a sphere of radius 0 (F = 0 / 0), then touching one (F = 1) with a
    // falloff base above 1.
    spheres = {MakeSphere({5, 0, 0}, 0.0), MakeSphere({10, 1, 0}, 1.0)};
    materials = {Material(0.5, 2.0, 0.25)};
    materials[0].illumination = 1;
    Build();
    probe.light = Vector(1.0);
    Vector t;
    Aim(probe, Vector(0, 0, 0), Vector(1, 0, 0), 15.0);
    Vector c = Volumetric(probe, &t);
    EXPECT_EQ(t.x, 0.0);
    for (Float v : {c.x, c.y, c.z, t.x}) EXPECT_TRUE(std::isfinite(v)) << v;
    Aim(probe, Vector(0, 0, 0), Vector(1, 0, 0), 5.0);  // the surface at the point sphere
    c = Volumetric(probe, &t);
    for (Float v : {c.x, c.y, c.z, t.x}) EXPECT_TRUE(std::isfinite(v)) << v;
}

}  // namespace
