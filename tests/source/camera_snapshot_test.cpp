// SPDX-License-Identifier: MIT
// The camera snapshot's scene-file form: matrix and eight ray vectors, double precision,
// stopping at the first refused value.

#include "camera_snapshot.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "headless/render_context.h"
#include "headless/stream.h"
#include "module_host.h"
#include "point_test_support.h"
#include "sdk/nodes.h"

namespace {

using headless::ScratchStream;
using headless::StreamControl;
using CameraSnapshotTest = ModuleHostTest;

// Every field differs from the default, so a value that is not written or read shows. The camera
// pointer is a made-up address, only ever compared here. The 1e-300 component is below the float
// range and survives only if directions are written as doubles.
CameraSnapshot Captured() {
    CameraSnapshot s;
    s.cameraObject = reinterpret_cast<BaseObject*>(0x1234);
    s.matrix.off = Vector(1, 2, 3);
    s.matrix.v1 = Vector(0, 0, -1);
    for (int r = 0; r < 4; ++r) {
        s.rays[r].origin = Vector(r, r + 0.5, -r);
        s.rays[r].direction = Vector(0.1 * r, -1, 1e-300);
    }
    return s;
}

// The camera object is not part of the stream: after reading, the target keeps its own pointer,
// null here. The read consumes every written byte.
TEST_F(CameraSnapshotTest, FreshSnapshotRoundTripsAndKeepsTheTargetsCameraObject) {
    CameraSnapshot fresh;
    ScratchStream w = ScratchStream::ForWriting();
    ASSERT_EQ(WriteCameraSnapshot(fresh, w.hf()), 1);
    CameraSnapshot target;
    ScratchStream r = ScratchStream::ForReading(w.Bytes());
    ASSERT_EQ(ReadCameraSnapshot(target, r.hf()), 1);
    EXPECT_EQ(target.matrix, Matrix());
    EXPECT_TRUE(SameBytes(target.rays, fresh.rays));
    EXPECT_EQ(target.cameraObject, nullptr);
    EXPECT_EQ(r.hf()->GetRemainingBytes(), 0);
}

// The stream holds nine values: one 64-bit matrix, then origin and direction for rays 0 to 3, with
// nothing after.
TEST_F(CameraSnapshotTest, WritesTheMatrixThenEachRaysOriginAndDirectionInDoublePrecision) {
    CameraSnapshot s = Captured();
    ScratchStream w = ScratchStream::ForWriting();
    ASSERT_EQ(WriteCameraSnapshot(s, w.hf()), 1);
    ScratchStream r = ScratchStream::ForReading(w.Bytes());
    HyperFile* hf = r.hf();
    Matrix m;
    ASSERT_TRUE(hf->ReadMatrix64(&m));
    EXPECT_EQ(m, s.matrix);
    for (int ray = 0; ray < 4; ++ray) {
        Vector origin, direction;
        ASSERT_TRUE(hf->ReadVector64(&origin) && hf->ReadVector64(&direction));
        EXPECT_EQ(origin, s.rays[ray].origin);
        EXPECT_EQ(direction, s.rays[ray].direction);
    }
    EXPECT_EQ(hf->GetRemainingBytes(), 0);
}

// Refusing any one of the nine values makes the write return 0. Reset after each pass keeps a
// pending refusal from reaching the next iteration.
TEST_F(CameraSnapshotTest, WriteStopsAtTheFirstRefusedValue) {
    CameraSnapshot s = Captured();
    for (int refused = 1; refused <= 9; ++refused) {
        ScratchStream w = ScratchStream::ForWriting();
        StreamControl::RefuseNth(refused);
        EXPECT_EQ(WriteCameraSnapshot(s, w.hf()), 0) << refused;
        StreamControl::Reset();
    }
}

// Values written before the refusal stay in the stream: the matrix plus ray 0's origin and
// direction, and nothing after them.
TEST_F(CameraSnapshotTest, FourthValueRefusedLeavesThreeWritten) {
    ScratchStream w = ScratchStream::ForWriting();
    StreamControl::RefuseNth(4);
    EXPECT_EQ(WriteCameraSnapshot(Captured(), w.hf()), 0);
    StreamControl::Reset();
    ScratchStream r = ScratchStream::ForReading(w.Bytes());
    Matrix m;
    Vector v;
    EXPECT_TRUE(r.hf()->ReadMatrix64(&m) && r.hf()->ReadVector64(&v) && r.hf()->ReadVector64(&v));
    EXPECT_EQ(r.hf()->GetRemainingBytes(), 0);
}

// Reading order is 1 matrix, 2 ray 0 origin, 3 ray 0 direction, 4 ray 1 origin, 5 ray 1 direction.
// Refusing value 5 keeps the first four read values. Rays[3].origin keeps 7,7,7, showing fields
// after the failure are not cleared, and the camera pointer is never touched by a read.
TEST_F(CameraSnapshotTest, ReadKeepsValuesBeforeTheFailureAndPreviousContentsAfterIt) {
    CameraSnapshot s = Captured();
    ScratchStream w = ScratchStream::ForWriting();
    ASSERT_EQ(WriteCameraSnapshot(s, w.hf()), 1);
    // Value 5 is ray 1's direction.
    ScratchStream r = ScratchStream::ForReading(w.Bytes());
    CameraSnapshot target;
    target.cameraObject = reinterpret_cast<BaseObject*>(0x99);
    target.rays[3].origin = Vector(7, 7, 7);
    StreamControl::RefuseNth(5);
    EXPECT_EQ(ReadCameraSnapshot(target, r.hf()), 0);
    EXPECT_EQ(target.matrix, s.matrix);
    EXPECT_EQ(target.rays[0].direction, s.rays[0].direction);
    EXPECT_EQ(target.rays[1].origin, s.rays[1].origin);
    EXPECT_EQ(target.rays[1].direction, Vector());
    EXPECT_EQ(target.rays[3].origin, Vector(7, 7, 7));
    EXPECT_EQ(target.cameraObject, reinterpret_cast<BaseObject*>(0x99));
}

// A corner ray is two values. The write fails on the first, and a read refused at the second keeps
// the origin already read, leaving the direction at its default.
TEST_F(CameraSnapshotTest, CornerRayStopsAtItsFirstFailure) {
    CornerRay ray{Vector(1, 2, 3), Vector(4, 5, 6)};
    ScratchStream w = ScratchStream::ForWriting();
    StreamControl::RefuseNth(1);
    EXPECT_EQ(WriteCornerRay(ray, w.hf()), 0);

    ScratchStream ok = ScratchStream::ForWriting();
    ASSERT_EQ(WriteCornerRay(ray, ok.hf()), 1);
    ScratchStream r = ScratchStream::ForReading(ok.Bytes());
    CornerRay back;
    StreamControl::RefuseNth(2);
    EXPECT_EQ(ReadCornerRay(back, r.hf()), 0);
    EXPECT_EQ(back.origin, ray.origin);
    EXPECT_EQ(back.direction, Vector());
}

}  // namespace

namespace {

// The viewport spans 0..639 by 0..479. The ray callback records each query and returns a ray built
// from its x and y, so each stored ray shows which corner it came from.
class CaptureCameraTest : public ModuleHostTest {
  protected:
    void SetUp() override {
        ModuleHostTest::SetUp();
        context.parameters.x2 = 639;
        context.parameters.y2 = 479;
        context.hasCamera = true;
        context.camera.matrix.off = Vector(7, 8, 9);
        context.camera.camera = reinterpret_cast<BaseObject*>(0x5678);
        context.ray = [this](Float x, Float y) {
            queries.push_back({x, y});
            return HostRay{Vector(x, y, 1), Vector(-x, -y, 1)};
        };
    }
    // Wraps the headless context as the Render handle CaptureCamera takes.
    Render* render() { return headless::AsRenderHandle(&context); }

    headless::RenderContext context;
    std::vector<std::pair<Float, Float>> queries;
};

// Corners are queried in the order (0,0), (639,0), (639,479), (0,479), but the third answer goes
// to rays[3] and the fourth to rays[2]. The matrix and camera pointer are copied from the
// context's camera.
TEST_F(CaptureCameraTest, QueriesTheCornersInOrderIntoRaysZeroOneThreeTwo) {
    CameraSnapshot s;
    CaptureCamera(s, render());
    std::vector<std::pair<Float, Float>> expected{{0, 0}, {639, 0}, {639, 479}, {0, 479}};
    EXPECT_EQ(queries, expected);
    EXPECT_EQ(s.rays[0].origin, Vector(0, 0, 1));
    EXPECT_EQ(s.rays[1].origin, Vector(639, 0, 1));
    EXPECT_EQ(s.rays[2].origin, Vector(0, 479, 1));
    EXPECT_EQ(s.rays[3].direction, Vector(-639, -479, 1));
    EXPECT_EQ(s.matrix.off, Vector(7, 8, 9));
    EXPECT_EQ(s.cameraObject, context.camera.camera);
}

// A null render, or a context without a camera, makes no ray query and leaves every field of the
// snapshot as it was.
TEST_F(CaptureCameraTest, NothingToCaptureLeavesEveryField) {
    CameraSnapshot before = Captured();
    CameraSnapshot s = before;
    CaptureCamera(s, nullptr);
    context.hasCamera = false;
    CaptureCamera(s, render());
    EXPECT_TRUE(queries.empty());
    EXPECT_EQ(s.cameraObject, before.cameraObject);
    EXPECT_EQ(s.matrix, before.matrix);
    EXPECT_TRUE(SameBytes(s.rays, before.rays));
}

}  // namespace
