// SPDX-License-Identifier: MIT
// The text loaders' layouts and field rules, line by line: what each parse operation answers
// and what it leaves in the record it fills in place.

#include "object/loading/text_loader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "text_load_support.h"

namespace {

using textload::Describe;
using textload::Fields;
using textload::FieldsOf;
using textload::Same;

enum class Op { Primary, Normals, PositionOnly };

const char* OpName(Op op) {
    switch (op) {
        case Op::Primary:
            return "ParsePrimary";
        case Op::Normals:
            return "ParseWithNormals";
        default:
            return "ParsePositionOnly";
    }
}

constexpr double S = -5.0;  // the sentinel every field holds before the call: "untouched"
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFloatMax = std::numeric_limits<float>::max();

struct LineCase {
    Op op;
    const char* line;
    bool parsed;
    Fields expected;
    int length = -1;  // -1: the text's own length
};

LoadedPoint Sentinel() {
    return LoadedPoint{S, S, S, S, S, S, static_cast<Int32>(S), 65531, 65531, 65531, 3};
}

// The sentinel's colour fields read as 65531 (low 16 bits of -5).
Fields WithColourSentinel(Fields f) {
    for (int i = 7; i < 10; ++i)
        if (f[i] == S) f[i] = 65531;
    return f;
}

void Check(TextLoader& loader, const LineCase& c) {
    LoadedPoint record = Sentinel();
    const Int32 length = c.length < 0 ? static_cast<Int32>(std::strlen(c.line)) : c.length;
    bool parsed = false;
    switch (c.op) {
        case Op::Primary:
            parsed = loader.ParsePrimary(c.line, length, record);
            break;
        case Op::Normals:
            parsed = loader.ParseWithNormals(c.line, length, record);
            break;
        case Op::PositionOnly:
            parsed = loader.ParsePositionOnly(c.line, length, record);
            break;
    }
    SCOPED_TRACE(std::string(OpName(c.op)) + " \"" + c.line + "\" length " +
                 std::to_string(length) + " -> " + Describe(record));
    EXPECT_EQ(parsed, c.parsed);
    const Fields expected = WithColourSentinel(c.expected);
    const Fields actual = FieldsOf(record);
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE(Same(actual[i], expected[i]))
            << "field " << i << ": " << actual[i] << " expected " << expected[i];
    EXPECT_EQ(record.flags, 3) << "flags are never read";
}

// clang-format off
const LineCase kXyzCases[] = {
    // Primary: x y z r g b, colours as the low 16 bits, trailing text ignored.
    {Op::Primary, "1 2 3 4 5 6", true, {1, 2, 3, S, S, S, S, 4, 5, 6}},
    {Op::Primary, "  1.5\t-2e3  +3.25 256 70000 -1 and more", true,
     {1.5, -2000, 3.25, S, S, S, S, 256, 4464, 65535}},
    {Op::Primary, "1 2 3 +4 -0 5\r", true, {1, 2, 3, S, S, S, S, 4, 0, 5}},
    // Integers are held to 32 bits before their low 16 bits are kept.
    {Op::Primary, "1 2 3 4294967296 -2147483649 99999999999999999999", true,
     {1, 2, 3, S, S, S, S, 65535, 0, 65535}},
    {Op::Primary, "1 2 3 2147483647 -2147483648 65536", true, {1, 2, 3, S, S, S, S, 65535, 0, 0}},
    // Nine numbers written as integers: the primary layout takes the fourth to sixth.
    {Op::Primary, "1 2 3 0 1 0 7 8 9", true, {1, 2, 3, S, S, S, S, 0, 1, 0}},
    // Written as decimals, r reads "0" and g finds ".0": written 0, then rejected.
    {Op::Primary, "1 2 3 0.0 1.0 0.0 7 8 9", false, {1, 2, 3, S, S, S, S, 0, 0, S}},
    // A missing field is read as 0 and written before the line is rejected.
    {Op::Primary, "1 2 3", false, {1, 2, 3, S, S, S, S, 0, S, S}},
    {Op::Primary, "1,2,3,4,5,6", false, {1, 0, S, S, S, S, S, S, S, S}},
    // An unreadable first field gives 0; the second then fails at the same place.
    {Op::Primary, "abc 1 2 3 4 5", false, {0, 0, S, S, S, S, S, S, S, S}},
    {Op::Primary, "", false, {0, 0, S, S, S, S, S, S, S, S}},
    {Op::Primary, "   ", false, {0, 0, S, S, S, S, S, S, S, S}},
    // Whatever strtod reads: hex, underflow, subnormals, the float range's ends.
    {Op::Primary, "0x10 -1e-400 4.9e-324 1 2 3", true, {16, -0.0, 4.9e-324, S, S, S, S, 1, 2, 3}},
    {Op::Primary, "3.4028234663852886e38 -3.4028234663852886e38 0 1 2 3", true,
     {kFloatMax, -kFloatMax, 0, S, S, S, S, 1, 2, 3}},
    // A coordinate a float cannot hold is written, then rejects the line.
    {Op::Primary, "1 inf 1 4 5 6", false, {1, kInf, S, S, S, S, S, S, S, S}},
    {Op::Primary, "-nan(7) 1 1 4 5 6", false, {kNaN, S, S, S, S, S, S, S, S, S}},
    {Op::Primary, "1 1 1e39 4 5 6", false, {1, 1, 1e39, S, S, S, S, S, S, S}},
    {Op::Primary, "-1e400 1 1 4 5 6", false, {-kInf, S, S, S, S, S, S, S, S, S}},
    {Op::Primary, "3.4028235e38 1 1 4 5 6", false, {3.4028235e38, S, S, S, S, S, S, S, S, S}},
    {Op::Normals, "1 2 INFINITY 0 0 1 7 8 9", false, {1, 2, kInf, S, S, S, S, S, S, S}},
    {Op::PositionOnly, "1 NAN 3", false, {1, kNaN, S, S, S, S, S, S, S, S}},
    {Op::Primary, "1 2 3 0x5 6 7", false, {1, 2, 3, S, S, S, S, 0, 0, S}},
    // A field ending past the given length fails after it was written.
    {Op::Primary, "1 2 3 4 5 6", false, {1, 2, 3, S, S, S, S, 4, 5, 6}, 9},
    {Op::Primary, "123 4 5 6 7 8", false, {123, S, S, S, S, S, S, S, S, S}, 2},
    // Normals: nine fields, reals then colours.
    {Op::Normals, "1 2 3 0.5 -1 0 10 20 30", true, {1, 2, 3, 0.5, -1, 0, S, 10, 20, 30}},
    {Op::Normals, "1 2 3 0.0 1.0 0.0 7 8 9 extra", true, {1, 2, 3, 0, 1, 0, S, 7, 8, 9}},
    {Op::Normals, "1 2 3 4 5 6", false, {1, 2, 3, 4, 5, 6, S, 0, S, S}},
    {Op::Normals, "1 2 3", false, {1, 2, 3, 0, S, S, S, S, S, S}},
    // Position only: colour 1, 1, 1 on success.
    {Op::PositionOnly, "1 2 3", true, {1, 2, 3, S, S, S, S, 1, 1, 1}},
    {Op::PositionOnly, "-1.5e-3\t2.25\t-9999 4 5 6", true,
     {-0.0015, 2.25, -9999, S, S, S, S, 1, 1, 1}},
    {Op::PositionOnly, "1 2", false, {1, 2, 0, S, S, S, S, S, S, S}},
    {Op::PositionOnly, "1;2;3", false, {1, 0, S, S, S, S, S, S, S, S}},
};
// clang-format on

// clang-format off
const LineCase kPtsCases[] = {
    {Op::Primary, "1 2 3 100 10 20 30", true, {1, 2, 3, S, S, S, 100, 10, 20, 30}},
    // No readable r: the intensity stands for all three colours.
    {Op::Primary, "1 2 3 -5", true, {1, 2, 3, S, S, S, -5, 65531, 65531, 65531}},
    {Op::Primary, "1 2 3 70000", true, {1, 2, 3, S, S, S, 70000, 4464, 4464, 4464}},
    {Op::Primary, "1 2 3 5 x", true, {1, 2, 3, S, S, S, 5, 5, 5, 5}},
    {Op::Primary, "1 2 3 4.7 1 2 3", true, {1, 2, 3, S, S, S, 4, 4, 4, 4}},
    {Op::Primary, "1 2 3 99999999999", true, {1, 2, 3, S, S, S, 2147483647, 65535, 65535, 65535}},
    {Op::Primary, "1 2 3 -99999999999", true, {1, 2, 3, S, S, S, -2147483648.0, 0, 0, 0}},
    // The r field past the given length counts as missing too.
    {Op::Primary, "1 2 3 9 10 20 30", true, {1, 2, 3, S, S, S, 9, 9, 9, 9}, 9},
    // One or two colour values reject the line.
    {Op::Primary, "1 2 3 100 10", false, {1, 2, 3, S, S, S, 100, 10, 0, S}},
    {Op::Primary, "1 2 3 100 10 20", false, {1, 2, 3, S, S, S, 100, 10, 20, 0}},
    {Op::Primary, "1 2 3", false, {1, 2, 3, S, S, S, 0, S, S, S}},
    {Op::Primary, "1 2 -inf 100 10 20 30", false, {1, 2, -kInf, S, S, S, S, S, S, S}},
    // The count line of a PTS file is rejected at y.
    {Op::Primary, "10", false, {10, 0, S, S, S, S, S, S, S, S}},
    {Op::Normals, "1 2 3 0.5 -1 0 10 20 30", false, {S, S, S, S, S, S, S, S, S, S}},
    {Op::PositionOnly, "1 2 3", false, {S, S, S, S, S, S, S, S, S, S}},
};
// clang-format on

TEST(TextLoaderTest, XyzLayouts) {
    TextLoader_XYZ loader;
    for (const LineCase& c : kXyzCases) Check(loader, c);
}

TEST(TextLoaderTest, PtsLayouts) {
    TextLoader_PTS loader;
    for (const LineCase& c : kPtsCases) Check(loader, c);
}

TEST(TextLoaderTest, NullLineMatchesNoLayout) {
    TextLoader_XYZ xyz;
    TextLoader_PTS pts;
    LoadedPoint record = Sentinel();
    EXPECT_FALSE(xyz.ParsePrimary(nullptr, 5, record));
    EXPECT_FALSE(xyz.ParseWithNormals(nullptr, 5, record));
    EXPECT_FALSE(xyz.ParsePositionOnly(nullptr, 5, record));
    EXPECT_FALSE(pts.ParsePrimary(nullptr, 5, record));
    EXPECT_EQ(FieldsOf(record), WithColourSentinel({S, S, S, S, S, S, S, S, S, S}));
}

TEST(TextLoaderTest, BaseLoaderReadsNoLayout) {
    TextLoader loader;
    for (Op op : {Op::Primary, Op::Normals, Op::PositionOnly})
        Check(loader, {op, "1 2 3 4 5 6", false, {S, S, S, S, S, S, S, S, S, S}});
}

TEST(TextLoaderTest, SizesAndEstimates) {
    TextLoader base;
    TextLoader_XYZ xyz;
    TextLoader_PTS pts;
    EXPECT_EQ(base.BytesPerLine(), 2);
    EXPECT_EQ(xyz.BytesPerLine(), 38);
    EXPECT_EQ(pts.BytesPerLine(), 42);
    EXPECT_EQ(base.HeaderLines(), 0);
    EXPECT_EQ(xyz.HeaderLines(), 0);
    EXPECT_EQ(pts.HeaderLines(), 1);
    EXPECT_EQ(xyz.EstimatePointCount(3800), 100);
    EXPECT_EQ(pts.EstimatePointCount(83), 1);
    const char text[] = "a\r\nb\r\n\r\r\n";
    EXPECT_EQ(xyz.CountPairs(text, sizeof(text) - 1, "\r\n"), 3);
    EXPECT_EQ(xyz.CountPairs(text, 2, "\r\n"), 0);
}

TEST(MyMinMaxTest, FirstPointSetsBothBoundsThenWidens) {
    MyMinMax b;
    EXPECT_FALSE(b.hasPoint);
    EXPECT_EQ(b.minX, 1e308);
    EXPECT_EQ(b.maxZ, -1e308);
    b.Update(5, -1, 2);
    EXPECT_TRUE(b.hasPoint);
    EXPECT_EQ(b.minX, 5);
    EXPECT_EQ(b.maxX, 5);
    EXPECT_EQ(b.minY, -1);
    EXPECT_EQ(b.maxY, -1);
    b.Update(7, -3, 2);
    b.Update(6, -2, 0);
    EXPECT_EQ(b.minX, 5);
    EXPECT_EQ(b.maxX, 7);
    EXPECT_EQ(b.minY, -3);
    EXPECT_EQ(b.maxY, -1);
    EXPECT_EQ(b.minZ, 0);
    EXPECT_EQ(b.maxZ, 2);
    b.Reset();
    EXPECT_FALSE(b.hasPoint);
    EXPECT_EQ(b.maxX, -1e308);
}

TEST(TextLoaderTest, DestroyInCallerStorageReleasesTheStream) {
    alignas(TextLoader_PTS) unsigned char storage[sizeof(TextLoader_PTS)];
    TextLoader* loader = new (storage) TextLoader_PTS;
    loader->AppendText(std::string(1000, 'x').c_str());  // a stream on the heap
    DestroyTextLoader(loader);                           // the leak check sees a miss
    DestroyTextLoader(nullptr);
}

}  // namespace
