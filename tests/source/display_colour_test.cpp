// SPDX-License-Identifier: MIT
// A render in display values: a cloud of known stored colours (linear light, as loading
// leaves them) rendered by the voxel effect. Every pixel that shows a point holds its colour
// through the host's display curve; the others show the background as given.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "headless/rendered_image.h"
#include "voxel_gather_support.h"

namespace {

using Rgb = std::array<int, 3>;

// Bright and mid tones, and dark ones in the curve's straight part.
const std::vector<Vector> kStored = {
    {65535, 32768, 0}, {1000, 8000, 20000}, {60, 300, 2000}, {45000, 60000, 12000}};

// What the picture shows of a stored colour: the voxel effect hands its spheres the colour in
// single precision; the host's colour conversion (mode 1) gives the display value.
Rgb Shown(const Vector& words) {
    auto level = [](Float word) {
        const Float linear = static_cast<Float32>(word / 65535.0);
        return static_cast<int>(std::lround(TransformColor(Vector(linear), 1).x * 255.0));
    };
    return {level(words.x), level(words.y), level(words.z)};
}

using DisplayColourTest = VoxelGatherTest;

// The voxel effect as a new one is: unlit, opaque spheres, so a pixel that shows one holds
// its colour alone.
TEST_F(DisplayColourTest, ARenderWritesThePointsThroughTheDisplayCurve) {
    FillCloud(op, {Vector(-1.5, 0, 0), Vector(-0.5, 0, 0), Vector(0.5, 0, 0), Vector(1.5, 0, 0)},
              kStored);
    AddPost(op);
    BaseObject* camera = host->CreateObject(doc, Ocamera);
    Matrix m;
    m.off = Vector(0, 0, -5);  // looking along +z at the row of points
    camera->SetMg(m);
    headless::RenderOptions options;
    options.width = 64;
    options.height = 48;
    options.threads = 2;
    options.background = Vector(0.18, 0.2, 0.4);
    const headless::RenderOutcome out = headless::RenderDocument(*host, doc, options);
    ASSERT_EQ(out.result, RENDERRESULT_OK);
    const std::vector<std::uint8_t> pixels = out.image.ToRgb8();
    std::map<Rgb, int> seen;
    for (size_t k = 0; k + 2 < pixels.size(); k += 3)
        ++seen[{pixels[k], pixels[k + 1], pixels[k + 2]}];
    const Rgb background{46, 51, 102};  // the display colour given, in 8-bit levels
    EXPECT_GT(seen[background], 0);
    for (const Vector& words : kStored) EXPECT_GT(seen[Shown(words)], 0) << words.x;
    EXPECT_EQ(seen.size(), kStored.size() + 1)
        << "pixels in a colour that is neither a point's nor the background";
}

// The level a linear value shows at: the host's colour conversion to display values (mode 1)
// times 255, rounded and held to [0, 255].
int LevelOf(Float32 linear) {
    const Float display = TransformColor(Vector(linear), 1).x;
    if (!(display > 0.0)) return 0;
    if (display >= 1.0) return 255;
    return static_cast<int>(std::lround(display * 255.0));
}

// The least single-precision value of [0, 1] that shows at level or above.
Float32 LeastAtLevel(int level) {
    std::uint32_t low = 0, high = std::bit_cast<std::uint32_t>(1.0f);
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (LevelOf(std::bit_cast<Float32>(mid)) >= level)
            high = mid;
        else
            low = mid + 1;
    }
    return std::bit_cast<Float32>(low);
}

// A picture's linear colours written out: every level begins exactly where the curve reaches
// it, so the value at each threshold shows at that level and the one just below at the level
// before.
using DisplayLevelTest = ModuleHostTest;  // the colour conversion is the host's

TEST_F(DisplayLevelTest, EachLevelBeginsAtItsThreshold) {
    headless::RenderedImage image;
    image.width = 2 * 255;
    image.height = 1;
    for (int level = 1; level <= 255; ++level) {
        const Float32 at = LeastAtLevel(level);
        const Float32 below = std::nextafter(at, 0.0f);
        image.colour.insert(image.colour.end(), {at, at, at, below, below, below});
    }
    const std::vector<std::uint8_t> written = image.ToRgb8();
    ASSERT_EQ(written.size(), image.colour.size());
    for (int level = 1; level <= 255; ++level) {
        const size_t at = 6 * static_cast<size_t>(level - 1);
        EXPECT_EQ(written[at], level) << "at the threshold, " << image.colour[at];
        EXPECT_EQ(written[at + 3], level - 1) << "just below, " << image.colour[at + 3];
    }
}

}  // namespace
