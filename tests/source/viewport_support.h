// SPDX-License-Identifier: MIT
#pragma once
// A point-cloud object drawn in a real GL view of the headless host: small scenes of
// points in object space, and what the framebuffer shows where a point lands.

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "headless/viewport.h"
#include "point_object_support.h"

// Base fixture that sets up a GL view of the headless host with the camera on the -z axis. Its
// helpers read the framebuffer at a scene point's projection.
class ViewportTest : public PointObjectTest {
  protected:
    using Rgb = std::array<int, 3>;
    // Pixels equal to this count as empty in Shows and Covered. PixelAt also returns it for points
    // it cannot place on screen.
    static constexpr Rgb kBackground{48, 48, 48};

    struct ScenePoint {
        Vector at;
        // Points default to white, so uncoloured scenes differ clearly from the background.
        Float red = 1.0, green = 1.0, blue = 1.0;
    };

    void SetUp() override {
        PointObjectTest::SetUp();
        // Setup stops if the view has no usable GL context, reporting the view's error.
        view = std::make_unique<headless::Viewport>(*host);
        ASSERT_TRUE(view->Ready()) << view->Error();
        // From z = -100 looking at the origin, so points on the z = 0 plane project near the
        // middle.
        view->LookAt(Vector(0, 0, -100), Vector());
        // A point size of 3 makes each point cover the pixel its centre projects to.
        Data().SetFloat(PCLOUD_POINT_SIZE, 3.0);
    }
    void TearDown() override {
        // The view was built on the host, so it is released before the base fixture's teardown
        // runs.
        view.reset();
        PointObjectTest::TearDown();
    }

    // One block whose positions are already in object space (code 0).
    void AddPoints(std::initializer_list<ScenePoint> points) {
        Int32 n = static_cast<Int32>(points.size());
        PointBatch batch;
        batch.count = n;
        // 12 bytes per point for three Float32 positions and 6 for three UInt16 colours. Normals
        // are allocated zeroed.
        batch.positions = static_cast<Float32*>(HostAlloc(12 * Int64{n}, "test", 1));
        batch.normals = static_cast<Float32*>(HostAllocClear(12 * Int64{n}, "test", 2));
        batch.colours = static_cast<UInt16*>(HostAlloc(6 * Int64{n}, "test", 3));
        Int32 i = 0;
        for (const ScenePoint& p : points) {
            Float32* at = batch.positions + 3 * i;
            at[0] = static_cast<Float32>(p.at.x);
            at[1] = static_cast<Float32>(p.at.y);
            at[2] = static_cast<Float32>(p.at.z);
            UInt16* c = batch.colours + 3 * i++;
            // Colours map from 0..1 onto 0..65535, rounded to nearest. For example, 0.5 gives
            // 32767.5 + 0.5, which becomes 32768.
            c[0] = static_cast<UInt16>(p.red * 65535.0 + 0.5);
            c[1] = static_cast<UInt16>(p.green * 65535.0 + 0.5);
            c[2] = static_cast<UInt16>(p.blue * 65535.0 + 0.5);
        }
        // All points of one call go into one block. The batch's arrays are then released.
        ASSERT_EQ(Store().AppendBlock(batch), 1);
        batch.ReleaseArrays();
    }

    // A row of n white points along x, 10 units apart, from x = -45.
    void AddRow(Int32 n) {
        // One block per point, so n points add n blocks.
        for (Int32 i = 0; i < n; ++i) AddPoints({{RowPoint(i)}});
    }
    // RowPoint(0) is at x = -45 and RowPoint(9) at x = 45.
    static Vector RowPoint(Int32 i) { return Vector(-45.0 + 10.0 * i, 0, 0); }

    Int32 Draw() {
        // Clearing first makes every pixel reflect only this draw.
        view->Clear();
        return view->DrawObject(op, 0);
    }

    Rgb PixelAt(const Vector& at) {
        Float x = 0, y = 0;
        if (!view->Project(at, &x, &y)) return kBackground;
        // The projected position is truncated to the pixel that contains it.
        int px = static_cast<int>(x), py = static_cast<int>(y);
        if (px < 0 || py < 0 || px >= view->Width() || py >= view->Height()) return kBackground;
        std::vector<std::uint8_t> pixels = view->Pixels();
        // Four bytes per pixel, rows of Width pixels. Only the first three bytes are compared.
        size_t k = (static_cast<size_t>(py) * view->Width() + px) * 4;
        return {pixels[k], pixels[k + 1], pixels[k + 2]};
    }
    bool Shows(const Vector& at) { return PixelAt(at) != kBackground; }

    // Pixels other than the background within a square of the given half size.
    int Covered(const Vector& at, int half) {
        // Counts over a square of side 2 × half + 1, e.g. 13 × 13 = 169 pixels for half 6. Pixels
        // outside the view are skipped.
        Float x = 0, y = 0;
        if (!view->Project(at, &x, &y)) return 0;
        std::vector<std::uint8_t> pixels = view->Pixels();
        int count = 0;
        for (int py = static_cast<int>(y) - half; py <= static_cast<int>(y) + half; ++py)
            for (int px = static_cast<int>(x) - half; px <= static_cast<int>(x) + half; ++px) {
                if (px < 0 || py < 0 || px >= view->Width() || py >= view->Height()) continue;
                size_t k = (static_cast<size_t>(py) * view->Width() + px) * 4;
                count += Rgb{pixels[k], pixels[k + 1], pixels[k + 2]} != kBackground;
            }
        return count;
    }

    // Only console lines that begin with "glerror" are collected; other log lines are ignored.
    std::vector<std::string> ErrorLines() {
        std::vector<std::string> lines;
        for (const std::string& l : host->Log().console)
            if (l.rfind("glerror", 0) == 0) lines.push_back(l);
        return lines;
    }

    std::unique_ptr<headless::Viewport> view;
};
