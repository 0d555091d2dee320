// SPDX-License-Identifier: MIT
// Pictures in display values: a cloud of known stored colours (linear light, as loading
// leaves them) drawn in a GL view and rendered by the voxel effect. Where a point shows, the
// pixel holds its colour through the host's display curve; the background shows as given.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "headless/render.h"
#include "object/voxel_ids.h"
#include "viewport_support.h"

namespace {

using Rgb = std::array<int, 3>;

// Dark ones in the curve's straight part, mid tones and bright ones.
constexpr UInt16 kStored[4][3] = {
    {65535, 32768, 0}, {1000, 8000, 20000}, {60, 300, 2000}, {45000, 60000, 12000}};

// The 8-bit display level of a linear value, by the host's colour conversion (mode 1).
int Level(Float linear) {
    return static_cast<int>(std::lround(TransformColor(Vector(linear), 1).x * 255.0));
}

// What a picture shows of stored colour i. The voxel effect hands its spheres single-precision
// colours; the view's vertices carry them in single precision as well.
Rgb Shown(int i) {
    Rgb c;
    for (int k = 0; k < 3; ++k) c[k] = Level(static_cast<Float32>(kStored[i][k] / 65535.0));
    return c;
}

class DisplayColourTest : public ViewportTest {
  protected:
    // Four points a unit apart along x, seen from a camera 5 units in front of them.
    void SetUp() override {
        ViewportTest::SetUp();
        for (int i = 0; i < 4; ++i)
            AddPoints({{Point(i), kStored[i][0] / 65535.0, kStored[i][1] / 65535.0,
                        kStored[i][2] / 65535.0}});
        BaseObject* camera = host->CreateObject(doc, Ocamera);
        Matrix m;
        m.off = Vector(0, 0, -5);
        camera->SetMg(m);
        view->SetSceneCamera(camera);
    }
    static Vector Point(int i) { return Vector(i - 1.5, 0, 0); }
};

// GL applies the curve itself (the framebuffer holds display values), rounding within a level.
TEST_F(DisplayColourTest, AViewWritesThePointsThroughTheDisplayCurve) {
    ASSERT_EQ(Draw(), DRAWRESULT_OK);
    for (int i = 0; i < 4; ++i) {
        const Rgb got = PixelAt(Point(i)), want = Shown(i);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], want[k], 1) << "point " << i << " channel " << k;
    }
    EXPECT_EQ(PixelAt(Vector(0, 2, 0)), kBackground);  // stored as given
}

// The voxel effect as the menu makes it: unlit, opaque spheres, so a pixel that shows one
// holds its colour alone.
TEST_F(DisplayColourTest, ARenderWritesThePointsThroughTheDisplayCurve) {
    BaseVideoPost* post = BaseVideoPost::Alloc(ID_VOXEL_POST);
    ASSERT_NE(post, nullptr);
    post->GetDataInstance()->SetLink(VOXEL_SOURCE, op);
    doc->GetActiveRenderData()->InsertVideoPostLast(post);
    headless::RenderOptions options;
    options.width = 64;
    options.height = 48;
    options.threads = 2;
    options.background = Vector(0.18, 0.2, 0.4);
    headless::RenderOutcome out = headless::RenderDocument(*host, doc, options);
    ASSERT_EQ(out.result, RENDERRESULT_OK);
    const std::vector<std::uint8_t> pixels = out.image.ToRgb8();
    std::map<Rgb, int> seen;
    for (size_t k = 0; k + 2 < pixels.size(); k += 3)
        ++seen[{pixels[k], pixels[k + 1], pixels[k + 2]}];
    const Rgb background{46, 51, 102};  // the display colour given, in 8-bit levels
    EXPECT_GT(seen[background], 0);
    for (int i = 0; i < 4; ++i) EXPECT_GT(seen[Shown(i)], 0) << "point " << i;
    EXPECT_EQ(seen.size(), 5u) << "pixels in a colour that is neither a point's nor the background";
}

}  // namespace
