// SPDX-License-Identifier: MIT
#pragma once
// Point batches with host arrays of known contents, blocks built by hand, and bitwise
// comparison of every stored field of two blocks.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <ostream>

#include "glpoint.h"
#include "sdk/host_access.h"
#include "sdk/memory.h"

inline void PrintTo(const Vector& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// Replaces the host's colour conversion while it lives: it counts calls and answers a fixed
// colour, or without one the colour it was given, so that a conversion that changes nothing
// or one whose results leave 0 to 1 can be shown.
class StubbedColourConversion {
  public:
    explicit StubbedColourConversion(std::optional<Vector> answer = std::nullopt) {
        answer_ = answer;
        calls_ = 0;
        saved_ = g_hostTable;
        table_ = *g_hostTable;
        table_.render.transformColor = [](const Vector* in, Int32 mode, Vector* out) {
            ++calls_;
            lastIn_ = *in;
            lastMode_ = mode;
            *out = answer_ ? *answer_ : *in;
        };
        g_hostTable = &table_;
    }
    ~StubbedColourConversion() { g_hostTable = saved_; }
    StubbedColourConversion(const StubbedColourConversion&) = delete;
    StubbedColourConversion& operator=(const StubbedColourConversion&) = delete;

    static inline Int32 calls_ = 0;
    static inline Vector lastIn_;
    static inline Int32 lastMode_ = 0;

  private:
    static inline std::optional<Vector> answer_;
    const HostTable* saved_;
    HostTable table_;
};

// A batch of n points whose arrays the test owns (released on destruction). Values
// differ per point and per seed so that misplaced copies show.
struct TestBatch : PointBatch {
    explicit TestBatch(Int32 n, Float32 seed = 0.0f, bool withFlags = true) {
        count = n;
        positions = static_cast<Float32*>(HostAlloc(12 * Int64{n}, "test", 1));
        normals = static_cast<Float32*>(HostAlloc(12 * Int64{n}, "test", 2));
        colours = static_cast<UInt16*>(HostAlloc(6 * Int64{n}, "test", 3));
        if (withFlags) flags = static_cast<UInt16*>(HostAlloc(2 * Int64{n}, "test", 4));
        for (Int32 i = 0; i < 3 * n; ++i) {
            positions[i] = seed + static_cast<Float32>(i) + 0.25f;
            normals[i] = -seed - static_cast<Float32>(i);
            colours[i] = static_cast<UInt16>(i * 7 + static_cast<Int32>(seed));
        }
        for (Int32 i = 0; withFlags && i < n; ++i) flags[i] = static_cast<UInt16>(i & 1);
        frame.sourceLeft = 10 + seed;
        frame.sourceRight = 20 + seed;
        frame.sourceBottom = 30 + seed;
        frame.sourceTop = 50 + seed;
        frame.sourceMinZ = -1;
        frame.sourceMaxZ = 1;
        frame.scale = 20;
        frame.aspect = 2;
        frame.code = 1;
        frame.heightFactor = 7;  // a derived field a producer left behind
        box.Extend(Vector(1, 2, 3));
        box.Extend(Vector(4 + seed, 5, 6));
        camera.matrix.off = Vector(seed, 1, 2);
        camera.rays[3].direction = Vector(0, 0, -1);
    }
    ~TestBatch() { ReleaseArrays(); }
    TestBatch(const TestBatch&) = delete;
    TestBatch& operator=(const TestBatch&) = delete;
};

// Builds one value-initialised block at the end of the store's last group (creating a
// group when there is none), for states an append never leaves behind.
inline PointBlock& AppendRawBlock(PointStore& store) {
    if (store.groups.GetCount() == 0) store.groups.Append();
    return *store.groups[store.groups.GetCount() - 1].blocks.Append();
}

template <class T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

inline bool SameArray(const void* a, const void* b, Int64 bytes) {
    if (bytes == 0) return true;
    return a && b && std::memcmp(a, b, static_cast<size_t>(bytes)) == 0;
}

inline void ExpectSameReals(const GeoFrame& f, const GeoFrame& g,
                            std::initializer_list<Float GeoFrame::*> fields) {
    for (Float GeoFrame::*field : fields) EXPECT_TRUE(SameBytes(f.*field, g.*field));
}

inline void ExpectSameStoredFrame(const GeoFrame& f, const GeoFrame& g) {
    ExpectSameReals(f, g,
                    {&GeoFrame::sourceTop, &GeoFrame::sourceLeft, &GeoFrame::sourceBottom,
                     &GeoFrame::sourceRight, &GeoFrame::sourceMinZ, &GeoFrame::sourceMaxZ,
                     &GeoFrame::scale, &GeoFrame::aspect});
    EXPECT_EQ(f.code, g.code);
}

inline void ExpectSameDerivedFrame(const GeoFrame& f, const GeoFrame& g) {
    ExpectSameReals(f, g,
                    {&GeoFrame::displayMinX, &GeoFrame::displayMinZ, &GeoFrame::displayWidth,
                     &GeoFrame::displayDepth, &GeoFrame::heightFactor});
}

inline void ExpectSameBox(const BoundingBox& a, const BoundingBox& b) {
    EXPECT_TRUE(SameBytes(a.min, b.min)) << ::testing::PrintToString(b.min);
    EXPECT_TRUE(SameBytes(a.max, b.max)) << ::testing::PrintToString(b.max);
    EXPECT_EQ(a.valid, b.valid);
}

// Matrix and rays; the camera object is never written to a file.
inline void ExpectSameCameraValues(const CameraSnapshot& a, const CameraSnapshot& b) {
    EXPECT_TRUE(SameBytes(a.matrix, b.matrix));
    EXPECT_TRUE(SameBytes(a.rays, b.rays));
}

// Every field the scene file or a copy carries, compared bit for bit.
inline void ExpectSameStoredBlock(const PointBlock& a, const PointBlock& b) {
    ASSERT_EQ(a.count, b.count);
    Int64 n = a.count;
    EXPECT_TRUE(SameArray(a.positions, b.positions, 12 * n));
    EXPECT_TRUE(SameArray(a.normals, b.normals, 12 * n));
    EXPECT_TRUE(SameArray(a.colours, b.colours, 6 * n));
    EXPECT_TRUE(SameArray(a.flags, b.flags, 2 * n));
    EXPECT_TRUE(SameBytes(a.reserved, b.reserved));
    ExpectSameStoredFrame(a.frame, b.frame);
    ExpectSameBox(a.box, b.box);
    ExpectSameCameraValues(a.camera, b.camera);
}
