// SPDX-License-Identifier: MIT
#include "object/draw/point_vertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "display_mapping.h"
#include "module_host.h"
#include "point_test_support.h"

namespace {

// No state of its own; each test gets its host and attached module from ModuleHostTest.
class PointVertexFill : public ModuleHostTest {};

// Three blocks: two of one survey (code 1) and a recorded one (code 0).
void FillStore(PointStore& store) {
    // Seeds 0, 5 and 9 keep the three blocks' values apart, so the store holds 4 + 3 + 2 = 9
    // points in append order, each block with its own source extents.
    TestBatch first(4, 0.0f), second(3, 5.0f), recorded(2, 9.0f);
    recorded.frame.code = 0;
    // AppendBlock answers 1 for an accepted batch. A failed ASSERT here returns only from
    // FillStore, so the calling test goes on with the blocks appended so far.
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
    // The last argument selects what ExportPoints writes: 0 gives the positions and 1 the colours,
    // as the comparisons below read them. Both calls pass size 120.0, the same as the fill, so the
    // mappings match.
    store.ExportPoints(positions.data(), n, exportBox, 120.0, 0);
    store.ExportPoints(colours.data(), n, exportBox, 120.0, 1);
    std::vector<PointVertex> vertices(n);
    FillPointVertices(store, vertices.data(), n, fillBox, 120.0);
    for (Int32 i = 0; i < n; ++i) {
        const PointVertex& v = vertices[i];
        EXPECT_EQ(Vector(v.x, v.y, v.z), positions[i]) << i;
        // The export gives each channel as a real, so it is narrowed to Float32 before the exact
        // comparison with the vertex channel.
        EXPECT_EQ(v.red, static_cast<Float32>(colours[i].x)) << i;
        EXPECT_EQ(v.green, static_cast<Float32>(colours[i].y)) << i;
        EXPECT_EQ(v.blue, static_cast<Float32>(colours[i].z)) << i;
    }
    ExpectSameBox(fillBox, exportBox);
}

TEST_F(PointVertexFill, ColourChannelsDividedInDoublePrecision) {
    PointStore store;
    TestBatch batch(1);
    // Channels 0 to 2 are point 0's red, green and blue, overwriting TestBatch's i * 7 pattern.
    batch.colours[0] = 65535;
    batch.colours[1] = 0;
    batch.colours[2] = 32768;
    ASSERT_EQ(store.AppendBlock(batch), 1);
    PointVertex v{};
    BoundingBox box;
    FillPointVertices(store, &v, 1, box, 200.0);
    EXPECT_EQ(v.red, 1.0f);
    EXPECT_EQ(v.green, 0.0f);
    // In double precision 32768 / 65535 is about 0.5000076295, and its nearest float is
    // 0.50000763f; 65535 and 0 give exactly 1 and 0.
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
    // The same box goes in a second time. It stays byte for byte as it was only if the fill
    // extends it and every point mapped at size 100 lies inside the extent left by size 400.
    FillPointVertices(store, vertices.data(), n, box, 100.0);
    ExpectSameBox(box, large);
}

TEST_F(PointVertexFill, WritesAtMostTheVerticesAskedFor) {
    PointStore store;
    FillStore(store);
    // Six sentinel vertices against a request for 5 of the store's 9 points: slot 4 must be
    // written and slot 5 left at -7.
    std::vector<PointVertex> vertices(6, PointVertex{-7, -7, -7, -7, -7, -7});
    BoundingBox box;
    FillPointVertices(store, vertices.data(), 5, box, 200.0);
    EXPECT_NE(vertices[4].red, -7.0f);
    EXPECT_EQ(vertices[5].red, -7.0f);
}

// The fill's definition, one point at a time: Map, the colour division, Extend.
void ReferenceFill(PointStore& store, PointVertex* out, Int32 n, BoundingBox& box, Float size) {
    // One chooser serves every block in store order, for the whole fill.
    FrameChooser chooser;
    Int32 written = 0;
    for (Int32 g = 0; g < store.groups.GetCount(); ++g)
        for (Int32 b = 0; b < store.groups[g].blocks.GetCount(); ++b) {
            PointBlock& block = store.groups[g].blocks[b];
            // This writes the display fields into the stored frame itself, before the frame is
            // chosen, so the mapping follows the requested size.
            block.frame.DeriveDisplayFields(size);
            DisplayMapping mapping(chooser.Choose(block.frame));
            // The count stops at n even inside a block. The outer loops still visit the later
            // blocks and derive their frames, but write no vertex.
            for (Int32 i = 0; i < block.count && written < n; ++i, ++written) {
                PointVertex& v = out[written];
                // A block without positions or colours still uses up its slots: each gets a zeroed
                // vertex, `continue` still runs the loop's increments, and the box is not
                // extended.
                if (!block.positions || !block.colours) {
                    v = PointVertex{};
                    continue;
                }
                mapping.Map(block.positions + 3 * i, &v.x);
                const UInt16* c = block.colours + 3 * i;
                // Each channel is divided as a double and only then rounded to Float32;
                // EveryChannelValueIsItsDivision checks that this is exactly what the fill yields.
                v.red = static_cast<Float32>(c[0] / 65535.0);
                v.green = static_cast<Float32>(c[1] / 65535.0);
                v.blue = static_cast<Float32>(c[2] / 65535.0);
                // The box grows from the mapped vertex, not from the stored position.
                box.Extend(Vector(v.x, v.y, v.z));
            }
        }
}

// memcpy reinterprets the 32 bits as a float without breaking aliasing rules, so any pattern, NaN
// payloads included, reaches the block unchanged.
Float32 FromBits(std::uint32_t bits) {
    Float32 f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// How a block's stored positions are made.
enum class Values {
    Survey,   // spread over the source extents, a few outside
    Edges,    // zeros of both signs, infinities, NaN, the extremes, subnormals, the extents
    AnyBits,  // every kind of float bit pattern, NaN payloads included
    Zeros,    // +0 and -0 in an uneven pattern, among positive values
};

// The description of one block. When arrays is false, the positions are freed after the append,
// leaving a block whose positions are null.
struct BlockCase {
    UInt16 code;
    Float left, right, bottom, top, minZ;
    Int32 count;
    Values values;
    bool arrays = true;
};

// A small linear congruential sequence, so every run sees the same points.
struct Sequence {
    std::uint32_t state;
    // A linear congruential step with modulus 2^32, taken from the unsigned wraparound.
    std::uint32_t Next() { return state = state * 1664525u + 1013904223u; }
    // Keeps the top 24 bits and divides by 2^24, which gives values in [0, 1), each exact as a
    // float; the largest, 16777215 / 16777216, is about 0.99999994.
    Float32 Unit() { return static_cast<Float32>(Next() >> 8) / 16777216.0f; }
};

Float32 MakeValue(Values kind, const BlockCase& b, int axis, Int32 i, Sequence& seq) {
    // Axis 0 spans left to right, axis 1 spans minZ to minZ + 80, and axis 2 spans bottom to top.
    const Float lo[3] = {b.left, b.minZ, b.bottom}, hi[3] = {b.right, b.minZ + 80, b.top};
    switch (kind) {
        case Values::Survey:
            return static_cast<Float32>(lo[axis] +
                                        (hi[axis] - lo[axis]) * (seq.Unit() * 1.2 - 0.1));
        case Values::Edges: {
            constexpr Float32 inf = std::numeric_limits<Float32>::infinity();
            const Float32 edges[] = {0.0f,
                                     -0.0f,
                                     inf,
                                     -inf,
                                     std::nanf(""),
                                     std::numeric_limits<Float32>::max(),
                                     -std::numeric_limits<Float32>::max(),
                                     std::numeric_limits<Float32>::denorm_min(),
                                     -1e-40f,
                                     static_cast<Float32>(lo[axis]),
                                     static_cast<Float32>(hi[axis]),
                                     1.0f};
            // The index is (i * 5 + axis * 3) mod 12, so the axes of one point draw different
            // entries: for example, point 1 on axis 2 gives 11, which is 1.0f.
            return edges[(i * 5 + axis * 3) % (sizeof edges / sizeof edges[0])];
        }
        case Values::AnyBits:
            return FromBits(seq.Next());
        case Values::Zeros:
            // For example, point 0 on axis 1 gives 1 mod 4 = 1, so +0; point 1 on axis 1 gives 8
            // mod 5 = 3, so -0; point 1 on axis 0 gives a value in [1, 2).
            return (i * 7 + axis) % 5 == 3   ? -0.0f
                   : (i * 3 + axis) % 4 == 1 ? 0.0f
                                             : seq.Unit() + 1;
    }
    // Reached only for a value outside the enumeration.
    return 0.0f;
}

void AppendCaseBlock(PointStore& store, const BlockCase& b, Sequence& seq) {
    // Seed 0 with flags. Positions and colours are overwritten below, while normals and flags keep
    // TestBatch's pattern.
    TestBatch batch(b.count);
    for (Int32 i = 0; i < b.count; ++i)
        for (int axis = 0; axis < 3; ++axis) {
            batch.positions[3 * i + axis] = MakeValue(b.values, b, axis, i, seq);
            // Every channel value turns up, the ends among them.
            std::uint32_t r = seq.Next() >> 16;
            // Every seventh point, starting with point 0, gets red 0 with green and blue 65535, so
            // both ends of the channel range occur in every block.
            batch.colours[3 * i + axis] = static_cast<UInt16>(i % 7 == 0 ? (axis ? 65535 : 0) : r);
        }
    batch.frame.code = b.code;
    batch.frame.sourceLeft = b.left;
    batch.frame.sourceRight = b.right;
    batch.frame.sourceBottom = b.bottom;
    batch.frame.sourceTop = b.top;
    batch.frame.sourceMinZ = b.minZ;
    batch.frame.scale = 0.75;
    // For survey, 2000.75 / 1999.75 is about 1.0005. For flatX the width is 0, so the aspect is
    // +infinity, and the endless top gives infinity as well.
    batch.frame.aspect = (b.top - b.bottom) / (b.right - b.left);
    ASSERT_EQ(store.AppendBlock(batch), 1);
    if (!b.arrays) {
        // The block taken is the last one in the first group.
        PointBlock& last = store.groups[0].blocks[store.groups[0].blocks.GetCount() - 1];
        HostFree(last.positions);
        last.positions = nullptr;
    }
}

// The fill against its one-point-at-a-time definition, bit for bit: vertices and box, over
// frames of every kind (stored, shared reference, own, unusable axes), sizes that give
// signed zeros, counts that end inside a block and runs, boxes already widened, and outputs
// large enough to be streamed past the cache.
TEST_F(PointVertexFill, EqualsThePointByPointFillBitForBit) {
    constexpr Float kInf = std::numeric_limits<Float>::infinity();
    const BlockCase survey{1,         637000.5, 639000.25, 851000.0,
                           853000.75, 400.0,    2500,      Values::Survey};
    // This block adjoins survey at x = 639000.25, has the same y extents and a lower minZ.
    const BlockCase tile{1, 639000.25, 641000.0, 851000.0, 853000.75, 380.0, 1500, Values::Survey};
    const BlockCase other{32633, -10.0, 10.0, -5.0, 5.0, -1.0, 777, Values::Survey};
    const BlockCase recorded{0, 0, 0, 0, 0, 0, 1030, Values::AnyBits};
    const BlockCase edges{1, -3.0, 3.0, -2.0, 2.0, 0.0, 613, Values::Edges};
    const BlockCase bits{7, 1.0, 2.0, 3.0, 5.0, -4.0, 2049, Values::AnyBits};
    const BlockCase flatX{3, 5.0, 5.0, 0.0, 1.0, 0.0, 301, Values::Survey};
    // An infinite top and a minZ of -infinity give the frame axes it cannot use.
    const BlockCase endless{4, 0.0, 1.0, 0.0, kInf, -kInf, 129, Values::Edges};
    const BlockCase zeros{0, 0, 0, 0, 0, 0, 1111, Values::Zeros};
    BlockCase bare = survey;
    bare.count = 9;
    bare.arrays = false;
    // Over 8 MB of vertices are written past the cache, in 16-byte aligned stores.
    BlockCase large = survey, largeTile = tile;
    // At six 4-byte fields a vertex, 300001 + 60003 points come to about 8.6 MB.
    large.count = 300001;
    largeTile.count = 60003;
    struct Case {
        std::string name;
        std::vector<BlockCase> blocks;
        Float size;
        // For example, survey, tile and other hold 4777 points; less 1700 leaves n = 3077, which
        // ends 577 points into tile.
        Int32 less;               // n = total - less
        bool widenedBox = false;  // the box already holds an earlier extent
        Int32 offset = 0;         // the first vertex written, 1 for an output 8 bytes off 16
    } cases[] = {
        {"survey tiles and a recording", {survey, tile, recorded, other}, 200.0, 0},
        {"ends inside a block and a run", {survey, tile, other}, 150.0, 1700},
        {"last block short of four", {survey, tile}, 200.0, 3},
        {"edge values", {edges, edges, recorded}, 10.0, 0, true},
        {"any bits", {bits, recorded}, 1e6, 0},
        {"unusable axes", {flatX, endless, survey}, 200.0, 0},
        {"size 0 gives signed zeros", {survey, edges, other}, 0.0, 0},
        {"negative size", {survey, other}, -40.0, 0, true},
        {"signed zeros at the bounds", {zeros, zeros}, 200.0, 5},
        {"block without arrays", {survey, bare, tile}, 200.0, 0},
        {"one point", {other}, 200.0, 776},
        {"streamed", {large, recorded, largeTile}, 200.0, 0},
        {"streamed from 8 bytes off", {large, recorded, largeTile, other}, 200.0, 11, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointStore store;
        // Each case restarts the sequence, while its blocks draw from it one after another.
        Sequence seq{12345};
        for (const BlockCase& b : c.blocks) AppendCaseBlock(store, b, seq);
        const Int32 n = store.TotalPointCount() - c.less;
        BoundingBox fillBox, referenceBox;
        if (c.widenedBox)
            for (BoundingBox* box : {&fillBox, &referenceBox}) {
                // Both boxes get the same earlier extent, -0 included, so the handling of signed
                // zeros at the box bounds is compared as well.
                box->Extend(Vector(-0.0f, 0.5f, 0.0f));
                box->Extend(Vector(0.25f, -0.0f, 1.5f));
            }
        // One sentinel slot follows the output, plus one before it when offset is 1, so a write
        // outside the n vertices shows as a difference.
        std::vector<PointVertex> filled(c.offset + n + 1, PointVertex{-7, -7, -7, -7, -7, -7});
        std::vector<PointVertex> reference = filled;
        FillPointVertices(store, filled.data() + c.offset, n, fillBox, c.size);
        // The reference runs second on the same store and derives each frame's display fields
        // again from the same size.
        ReferenceFill(store, reference.data() + c.offset, n, referenceBox, c.size);
        for (Int32 i = 0; i < c.offset + n + 1; ++i)
            if (!SameBytes(filled[i], reference[i])) {
                ADD_FAILURE() << "vertex " << i << " differs";
                break;
            }
        ExpectSameBox(fillBox, referenceBox);
    }
}

// Every one of the 65536 channel values comes out as its division by 65535 in 64-bit reals.
TEST_F(PointVertexFill, EveryChannelValueIsItsDivision) {
    // n = 21846 points give 65538 channels, so j runs 0 to 65537, and the cast to UInt16 wraps the
    // last two to 0 and 1.
    constexpr Int32 n = 65536 / 3 + 1;
    TestBatch batch(n);
    for (Int32 j = 0; j < 3 * n; ++j) batch.colours[j] = static_cast<UInt16>(j);
    PointStore store;
    ASSERT_EQ(store.AppendBlock(batch), 1);
    std::vector<PointVertex> vertices(n);
    BoundingBox box;
    FillPointVertices(store, vertices.data(), n, box, 200.0);
    for (Int32 j = 0; j < 3 * n; ++j) {
        const PointVertex& v = vertices[j / 3];
        Float32 got = j % 3 == 0 ? v.red : j % 3 == 1 ? v.green : v.blue;
        Float32 want = static_cast<Float32>(static_cast<UInt16>(j) / 65535.0);
        // ASSERT stops at the first channel value that differs.
        ASSERT_TRUE(SameBytes(got, want)) << "channel value " << static_cast<UInt16>(j);
    }
}

}  // namespace
