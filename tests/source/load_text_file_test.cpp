// SPDX-License-Identifier: MIT
// LoadTextFile: step and maximum, the -9999 drop, the line-form state machine, progress
// texts, the frame, the record buffer's growth and refusals.

#include "object/loading/load_text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_host.h"
#include "temp_dir.h"
#include "text_load_support.h"

namespace {

using headless::StatusEvent;
using textload::Describe;
using textload::Load;
using textload::Xs;
using Kind = StatusEvent::Kind;

class LoadTextFileTest : public ModuleHostTest {
  protected:
    std::string File(const std::string& content) { return dir.Write("points.xyz", content); }

    TempDir dir;
    TextLoader_XYZ xyz;
    TextLoader_PTS pts;
};

std::string Lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i)
        s += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + "\n";
    return s;
}

struct StepCase {
    std::string content;
    Int32 maximum;
    Int32 step;
    std::vector<double> xs;
};

TEST_F(LoadTextFileTest, StepAndMaximum) {
    const StepCase cases[] = {
        {Lines(1, 5), 100, 2, {1, 3, 5}},
        {Lines(1, 5), 100, 1, {1, 2, 3, 4, 5}},
        {Lines(1, 5), 100, 0, {1, 2, 3, 4, 5}},
        {Lines(1, 5), 100, -3, {1, 2, 3, 4, 5}},
        {Lines(1, 5), 100, 3, {1, 4}},
        // Lines that are not processed count whatever they hold.
        {"junk\n" + Lines(1, 4), 100, 2, {2, 4}},
        // The stop comes once the count exceeds the maximum: maximum + 1 records.
        {Lines(1, 5), 0, 1, {1}},
        {Lines(1, 200), 100, 1, std::vector<double>(101)},
        {Lines(1, 5), 2, 2, {1, 3, 5}},
        // The test follows every processed line, parsed or not.
        {"junk\n" + Lines(1, 4), -1, 1, {}},
        // A coordinate a float cannot hold makes no point, and its line counts like any other.
        {"1 inf 1\n" + Lines(1, 4), 100, 2, {2, 4}},
        // A dropped line skips it.
        {"9 9 -9999\n" + Lines(1, 4), -1, 1, {1}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE("maximum " + std::to_string(c.maximum) + ", step " + std::to_string(c.step) +
                     ": " + c.content.substr(0, 30));
        auto r = Load(xyz, File(c.content), c.maximum, c.step);
        if (c.xs.size() == 101) {
            EXPECT_EQ(r.count, 101);
            EXPECT_EQ(r.records.back().x, 101);
            continue;
        }
        EXPECT_EQ(r.count, static_cast<Int32>(c.xs.size()));
        EXPECT_EQ(Xs(r.records), c.xs);
        EXPECT_EQ(r.gotArray, !c.xs.empty());
    }
}

TEST_F(LoadTextFileTest, HeightsOfMinus9999AndBelowAreDroppedUnbounded) {
    auto r = Load(xyz, File("1 10 5\n2 20 -9999\n3 30 -9998.999\n4 40 -1e6\n"));
    EXPECT_EQ(Xs(r.records), (std::vector<double>{1, 3}));
    EXPECT_EQ(xyz.minZ, -9998.999);
    EXPECT_EQ(xyz.maxX, 3);
    EXPECT_EQ(r.frame.sourceTop, 30);
}

struct FormCase {
    const char* name;
    std::string content;
    Int32 form;
    std::vector<double> xs;
};

TEST_F(LoadTextFileTest, LineFormSettlesOnTheFirstLineThatNeedsIt) {
    const FormCase cases[] = {
        {"position only first", "1 2 3\n4 5 6 7 8 9\n", 2, {1, 4}},
        {"normals first", "1 2 3 0.5 0.5 0.5 10 20 30\n4 5 6 7 8 9\n", 1, {1}},
        {"primary, then position only", "1 2 3 10 20 30\n4 5 6\n7 8 9 1 2 3\n", 2, {1, 4, 7}},
        {"primary, then normals",
         "1 2 3 10 20 30\n4 5 6 0.1 0.2 0.3 1 2 3\n7 8 9 4 5 6\n10 1 1 0 0 1 4 4 4",
         1,
         {1, 4, 10}},
        {"primary throughout", "1 2 3 10 20 30\nheader\n4 5 6 7 8 9\n", 0, {1, 4}},
        {"no form from a line without a point", "1 inf 3\n4 5 6 0.1 0.2 0.3 1 2 3\n", 1, {4}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Load(xyz, File(c.content));
        EXPECT_EQ(xyz.GetLineForm(), c.form);
        EXPECT_EQ(Xs(r.records), c.xs);
    }
}

// Once the form is 2, a six-column line is read as a position with colour 1, 1, 1; the
// record is filled in place, so the normals the first attempt read stay.
TEST_F(LoadTextFileTest, RecordsAreFilledInPlace) {
    auto r = Load(xyz, File("1 2 3 0.5 0.25 0.125\n4 5 6 70 80 90\n"));
    ASSERT_EQ(r.count, 2) << Describe(r.records[0]);
    for (const LoadedPoint& p : r.records) {
        SCOPED_TRACE(Describe(p));
        EXPECT_EQ(p.nx, 0.5);
        EXPECT_EQ(p.ny, 0.25);
        EXPECT_EQ(p.nz, 0.125);
        EXPECT_EQ(p.red, 1);
        EXPECT_EQ(p.blue, 1);
        EXPECT_EQ(p.intensity, 0);
        EXPECT_EQ(p.flags, 0);
    }
    EXPECT_EQ(r.records[1].x, 4);

    auto fresh = Load(xyz, File("1 2 3 10 20 30\n"));
    ASSERT_EQ(fresh.count, 1);
    EXPECT_EQ(fresh.records[0].nx, 0.0);
    EXPECT_EQ(fresh.records[0].ny, 1.0);
    EXPECT_EQ(fresh.records[0].nz, 0.0);
}

TEST_F(LoadTextFileTest, PtsCountLineIsSkippedAndTheFormStaysOpen) {
    auto r = Load(pts, dir.Write("p.pts", "2\n1 2 3 -5\n4 5 6 7 10 20 30\n"));
    EXPECT_EQ(pts.GetLineForm(), 0);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.records[0].red, 65531);
    EXPECT_EQ(r.records[1].intensity, 7);
    EXPECT_EQ(r.records[1].green, 20);
}

TEST_F(LoadTextFileTest, ProgressShowsPerMilleChangesAndTheFinalCount) {
    host->Log().Clear();
    auto r = Load(xyz, File("1 2 3\n4 5 6\nbad\n"));
    ASSERT_EQ(r.count, 2);
    // 16 bytes: 5 read after line 1 (312 per mille), 10 after line 2 (625).
    const std::vector<std::pair<Kind, std::string>> expected = {{Kind::Clear, ""},
                                                                {Kind::Percent, "31"},
                                                                {Kind::Text, "Loading : 1 Points"},
                                                                {Kind::Percent, "62"},
                                                                {Kind::Text, "Loading : 2 Points"},
                                                                {Kind::Clear, ""},
                                                                {Kind::Text, "Loaded : 2 Points"}};
    std::vector<std::pair<Kind, std::string>> seen;
    for (const StatusEvent& e : host->Log().status)
        seen.emplace_back(e.kind, e.kind == Kind::Percent ? std::to_string(e.percent) : e.text);
    EXPECT_EQ(seen, expected);
}

// Over a whole file the bar stops short of 100 by the share of line ends, and one status
// update comes per change of the per-mille, not per line.
TEST_F(LoadTextFileTest, ProgressOverManyLines) {
    std::string content;
    for (int i = 0; i < 3000; ++i) content += "1 2 3\n";
    host->Log().Clear();
    auto r = Load(xyz, File(content));
    ASSERT_EQ(r.count, 3000);
    std::vector<int> bars;
    std::string lastLoading;
    for (const StatusEvent& e : host->Log().status) {
        if (e.kind == Kind::Percent) bars.push_back(e.percent);
        if (e.kind == Kind::Text && e.text.rfind("Loading", 0) == 0) lastLoading = e.text;
    }
    EXPECT_LE(bars.size(), 834u);
    EXPECT_GE(bars.size(), 800u);
    EXPECT_EQ(bars.back(), 83);
    // 5 of every 6 bytes are read: line 2999 is the last to change the per-mille (to 833).
    EXPECT_EQ(lastLoading, "Loading : 2999 Points");
}

TEST_F(LoadTextFileTest, UnopenableFileGivesNothingAndResetBounds) {
    Load(xyz, File("1 2 3\n"));
    ASSERT_EQ(xyz.GetLineForm(), 2);
    host->Log().Clear();
    auto r = Load(xyz, dir.File("missing.xyz"));
    EXPECT_FALSE(r.gotArray);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(xyz.GetLineForm(), 0);
    EXPECT_FALSE(xyz.hasPoint);
    EXPECT_EQ(r.frame.code, 1);
    EXPECT_EQ(r.frame.sourceLeft, 1e308);
    EXPECT_EQ(r.frame.sourceRight, -1e308);
    EXPECT_EQ(r.frame.sourceMaxZ, -1e308);
    ASSERT_EQ(host->Log().status.size(), 3u);
    EXPECT_EQ(host->Log().status[0].kind, Kind::Clear);
    EXPECT_EQ(host->Log().status[1].kind, Kind::Clear);
    EXPECT_EQ(host->Log().statusText, "Loaded : 0 Points");

    host->Memory().FailTag("c4d_string", 1);  // the path cannot become C text
    auto refused = Load(xyz, File("1 2 3\n"));
    EXPECT_EQ(refused.count, 0);
    EXPECT_FALSE(refused.gotArray);
}

TEST_F(LoadTextFileTest, FrameFromTheBounds) {
    auto r = Load(xyz, File("10 5 -1\n30 25 4\n20 10 0\n"), 100, 1, 200.0);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.frame.code, 1);
    EXPECT_EQ(r.frame.sourceLeft, 10);
    EXPECT_EQ(r.frame.sourceRight, 30);
    EXPECT_EQ(r.frame.sourceBottom, 5);
    EXPECT_EQ(r.frame.sourceTop, 25);
    EXPECT_EQ(r.frame.sourceMinZ, -1);
    EXPECT_EQ(r.frame.sourceMaxZ, 4);
    EXPECT_EQ(r.frame.scale, 10.0);
    EXPECT_EQ(r.frame.aspect, 1.0);
}

// A refused enlargement drops the record at hand; the next one asks for twice as much.
TEST_F(LoadTextFileTest, RefusedEnlargementDropsOneRecordAndGoesOn) {
    host->Memory().FailTag("autobuffer", 48);
    std::vector<std::string> texts;
    host->Log().onStatus = [&](const StatusEvent& e) {
        if (e.kind != Kind::Text) return;
        texts.push_back(e.text);
        host->Memory().Reset();  // only the first enlargement is refused
    };
    auto r = Load(xyz, File(Lines(1, 5)));
    host->Log().onStatus = nullptr;
    EXPECT_EQ(Xs(r.records), (std::vector<double>{2, 3, 4, 5}));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Loading : 0 Points");
    EXPECT_EQ(xyz.minX, 1) << "the dropped point still widened the bounds";
}

TEST_F(LoadTextFileTest, EveryEnlargementRefusedKeepsNothing) {
    host->Memory().FailTag("autobuffer", 48);
    auto r = Load(xyz, File(Lines(1, 5)));
    EXPECT_EQ(r.count, 0);
    EXPECT_FALSE(r.gotArray);
    EXPECT_EQ(host->Log().statusText, "Loaded : 0 Points");
    EXPECT_EQ(r.frame.sourceRight, 5);
}

struct GrowthCase {
    int lines;
    Int32 maximum;
    Int32 step;
    Int64 capacity;  // records the returned block holds
};

// The first enlargement reserves an estimate (size / 38 bytes a line / step, at most
// maximum + 1, at least 1024) rather than 2^28 records.
TEST_F(LoadTextFileTest, FirstEnlargementFromTheFileSize) {
    const std::string line = std::string("1.000000000000 2.000000000000 3.00000") + "\n";
    ASSERT_EQ(line.size(), 38u);
    const GrowthCase cases[] = {
        {4000, 100000, 1, 4000}, {4000, 100000, 2, 2000}, {4000, 2500, 1, 2501},
        {10, 100000, 1, 1024},   {1, -5, 1, 1024},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, maximum " + std::to_string(c.maximum) +
                     ", step " + std::to_string(c.step));
        std::string content;
        for (int i = 0; i < c.lines; ++i) content += line;
        Int32 count = 0;
        GeoFrame frame;
        LoadedPoint* p = LoadTextFile(xyz, Filename(File(content).c_str()), count, 1.0, frame,
                                      c.maximum, c.step);
        auto live = host->Memory().Live("autobuffer", 48);
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0].bytes, c.capacity * 64);
        HostFree(p);
    }
    // More records than estimated: the capacity doubles from the estimate.
    std::string shortLines;
    for (int i = 0; i < 3000; ++i) shortLines += "1 2 3\n";
    auto r = Load(xyz, File(shortLines));
    EXPECT_EQ(r.count, 3000);
}

TEST_F(LoadTextFileTest, NumbersAFloatCannotHoldLeaveTheBoundsAlone) {
    for (const char* line : {"1 inf 1", "1e39 1 1", "nan 1 1", "1 -3.5e38 1", "1 1 -inf"}) {
        SCOPED_TRACE(line);
        auto r = Load(xyz, File("1 2 3\n4 5 6\n" + std::string(line) + "\n7 8 9\n"));
        EXPECT_EQ(Xs(r.records), (std::vector<double>{1, 4, 7}));
        EXPECT_EQ(r.frame.sourceLeft, 1);
        EXPECT_EQ(r.frame.sourceRight, 7);
        EXPECT_EQ(r.frame.sourceBottom, 2);
        EXPECT_EQ(r.frame.sourceTop, 8);
        EXPECT_EQ(r.frame.sourceMinZ, 3);
        EXPECT_EQ(r.frame.sourceMaxZ, 9);
    }
}

// Every kind of line end, also mixed in one file, gives the records newlines give.
TEST_F(LoadTextFileTest, LineEndsOfEveryKindLoadAlike) {
    const std::vector<std::string> lines = {"1.5 2 3 10 20 30", "4 5 6 40 50 60", "7 8 9 1 2 3",
                                            "10 11 12 4 5 6"};
    const std::vector<std::vector<std::string>> endings = {
        {"\r\n"}, {"\r"}, {"\r", "\r\n", "\n"}, {"\n", "\r"}};
    auto join = [&](const std::vector<std::string>& ends) {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % ends.size()];
        return text;
    };
    auto a = Load(xyz, dir.Write("unix.xyz", join({"\n"})));
    ASSERT_EQ(a.count, 4);
    const Int32 formA = xyz.GetLineForm();
    for (const std::vector<std::string>& ends : endings) {
        const std::string text = join(ends);
        SCOPED_TRACE(::testing::PrintToString(text));
        auto b = Load(xyz, dir.Write("other.xyz", text));
        EXPECT_EQ(xyz.GetLineForm(), formA);
        ASSERT_EQ(b.count, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Describe(a.records[i]), Describe(b.records[i]));
    }
}

}  // namespace
