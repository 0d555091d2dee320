// SPDX-License-Identifier: MIT
#include "point_vertex.h"

#include <gtest/gtest.h>

#include <vector>

#include "module_host.h"
#include "point_test_support.h"

namespace {

class PointVertexFill : public ModuleHostTest {};

// Three blocks: two of one survey (code 1) and a recorded one (code 0).
void FillStore(PointStore& store) {
    TestBatch first(4, 0.0f), second(3, 5.0f), recorded(2, 9.0f);
    recorded.frame.code = 0;
    ASSERT_EQ(store.AppendBlock(first), 1);
    ASSERT_EQ(store.AppendBlock(second), 1);
    ASSERT_EQ(store.AppendBlock(recorded), 1);
}

TEST_F(PointVertexFill, PositionsAndColoursMatchTheStoreExport) {
    PointStore store;
    FillStore(store);
    const Int32 n = store.TotalPointCount();
    std::vector<Vector> positions(n), colours(n);
    BoundingBox exportBox, fillBox;
    store.ExportPoints(positions.data(), n, exportBox, 120.0, 0);
    store.ExportPoints(colours.data(), n, exportBox, 120.0, 1);
    std::vector<PointVertex> vertices(n);
    FillPointVertices(store, vertices.data(), n, fillBox, 120.0);
    for (Int32 i = 0; i < n; ++i) {
        const PointVertex& v = vertices[i];
        EXPECT_EQ(Vector(v.x, v.y, v.z), positions[i]) << i;
        EXPECT_EQ(v.red, static_cast<Float32>(colours[i].x)) << i;
        EXPECT_EQ(v.green, static_cast<Float32>(colours[i].y)) << i;
        EXPECT_EQ(v.blue, static_cast<Float32>(colours[i].z)) << i;
    }
    ExpectSameBox(fillBox, exportBox);
}

TEST_F(PointVertexFill, ColourChannelsDividedInDoublePrecision) {
    PointStore store;
    TestBatch batch(1);
    batch.colours[0] = 65535;
    batch.colours[1] = 0;
    batch.colours[2] = 32768;
    ASSERT_EQ(store.AppendBlock(batch), 1);
    PointVertex v{};
    BoundingBox box;
    FillPointVertices(store, &v, 1, box, 200.0);
    EXPECT_EQ(v.red, 1.0f);
    EXPECT_EQ(v.green, 0.0f);
    EXPECT_EQ(v.blue, 0.50000763f);
}

// The box only widens: a smaller display size keeps the earlier, larger extent.
TEST_F(PointVertexFill, BoxWidensAndIsNeverReset) {
    PointStore store;
    FillStore(store);
    Int32 n = store.TotalPointCount();
    std::vector<PointVertex> vertices(n);
    BoundingBox box;
    FillPointVertices(store, vertices.data(), n, box, 400.0);
    BoundingBox large = box;
    FillPointVertices(store, vertices.data(), n, box, 100.0);
    ExpectSameBox(box, large);
}

TEST_F(PointVertexFill, WritesAtMostTheVerticesAskedFor) {
    PointStore store;
    FillStore(store);
    std::vector<PointVertex> vertices(6, PointVertex{-7, -7, -7, -7, -7, -7});
    BoundingBox box;
    FillPointVertices(store, vertices.data(), 5, box, 200.0);
    EXPECT_NE(vertices[4].red, -7.0f);
    EXPECT_EQ(vertices[5].red, -7.0f);
}

}  // namespace
