// SPDX-License-Identifier: MIT
// The point-cloud object drawn in a real GL view (Mesa): pixels read back from the
// framebuffer for colour modes, falloff, thinning, clone passes and output modes, and what
// the drawing asks of the host (refills, the program, the information texts).

#include "object/draw/viewport_draw.h"

#include <cmath>
#include <string>
#include <utility>

#include "api/clone_library.h"
#include "headless/libraries.h"
#include "object/draw/point_vertex.h"
#include "point_test_support.h"
#include "viewport_support.h"

namespace {

using Rgb = std::array<int, 3>;

// Passes when each channel is within one 8-bit level of the expected value. This absorbs the
// difference between GL's own sRGB rounding and the rounding in Shown. On failure it prints the
// whole pixel.
void ExpectNear(const Rgb& got, const Rgb& want, const std::string& what) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], 1) << what << " channel " << c << ": got (" << got[0] << ", "
                                        << got[1] << ", " << got[2] << ")";
}

// What the view shows of a linear colour: the host's display curve, in 8-bit levels.
Rgb Shown(const Vector& linear) {
    // Each display channel is scaled by 255 and rounded to the nearest level. For example, a
    // display value of 0.5 gives 127.5, which lround turns into 128.
    const Vector c = TransformColor(linear, 1);
    return {static_cast<int>(std::lround(c.x * 255.0)), static_cast<int>(std::lround(c.y * 255.0)),
            static_cast<int>(std::lround(c.z * 255.0))};
}

// Adds nothing to ViewportTest; it only names this group of tests.
class ViewportDraw : public ViewportTest {};

// Point B sits at mid height between A (height 0) and C (height 10), so the height ramp
// gives it 0.5; its colour is (0.4, 0.8, 0.2).
TEST_F(ViewportDraw, ColourModesAndInversionColourThePoint) {
    const Vector a(-20, 0, 0), b(0, 5, 0), c(20, 10, 0);
    AddPoints({{a, 1, 1, 1}, {b, 0.4, 0.8, 0.2}, {c, 0, 0, 0}});
    struct Case {
        Int32 mode;
        Vector plain;  // linear
    };
    // Expected linear colours of B per mode. Modes 1, 2 and 3 give grey from red 0.4, green 0.8
    // and blue 0.2. Mode 4 is their mean, (0.4 + 0.8 + 0.2) / 3. Mode 5 is B's height ramp value,
    // 0.5. Mode 6 halves the colour. Modes 7 and -1 lie outside 0..6 and expect the stored colour
    // unchanged.
    const Case cases[] = {
        {0, {0.4, 0.8, 0.2}}, {1, Vector(0.4)},       {2, Vector(0.8)},
        {3, Vector(0.2)},     {4, Vector(1.4 / 3.0)}, {5, Vector(0.5)},
        {6, {0.2, 0.4, 0.1}}, {7, {0.4, 0.8, 0.2}},   {-1, {0.4, 0.8, 0.2}},
    };
    for (const Case& k : cases) {
        for (bool invert : {false, true}) {
            Data().SetInt32(PCLOUD_COLOR_MODE, k.mode);
            Data().SetBool(PCLOUD_COLOR_INVERT, invert);
            EXPECT_EQ(Draw(), DRAWRESULT_OK);
            // Inversion is taken in linear light before the display curve. For example, mode 2
            // inverted expects a grey of 1 - 0.8 = 0.2.
            const Rgb want = Shown(invert ? Vector(1.0) - k.plain : k.plain);
            ExpectNear(PixelAt(b), want,
                       "mode " + std::to_string(k.mode) + (invert ? " inverted" : ""));
        }
    }
    // None of the 18 draws may have logged a GL error line.
    EXPECT_TRUE(ErrorLines().empty());
}

// The stored colours are linear light; the framebuffer holds display values, which GL writes
// through the sRGB curve (rounding within a level). The background is stored as given.
TEST_F(ViewportDraw, StoredColoursShowThroughTheDisplayCurve) {
    // Colours from full intensity down to very dark, so the display curve is checked at several
    // levels and not only at its ends.
    const Vector linear[] = {{1.0, 0.5, 0.0}, {0.015, 0.12, 0.3}, {0.001, 0.005, 0.03}};
    // Each colour is its own block at row positions 0, 2 and 4 (x = -45, -25, -5), which leaves
    // the odd positions empty.
    for (int i = 0; i < 3; ++i)
        AddPoints({{RowPoint(2 * i), linear[i].x, linear[i].y, linear[i].z}});
    ASSERT_EQ(Draw(), DRAWRESULT_OK);
    for (int i = 0; i < 3; ++i)
        ExpectNear(PixelAt(RowPoint(2 * i)), Shown(linear[i]), "point " + std::to_string(i));
    // RowPoint(1) at x = -35 lies between two drawn points and must stay exactly the background.
    EXPECT_EQ(PixelAt(RowPoint(1)), kBackground);
}

TEST_F(ViewportDraw, FalloffHidesOrScalesPoints) {
    // Seen from the centre at x = -30: inside is 5 units away, outside 40, and high about 36 (the
    // square root of 30² + 20²). With radius 20, only the first two are within the sphere. High
    // also lies above the plane y = 0.
    const Vector centre(-30, 0, 0), inside(-25, 0, 0), outside(10, 0, 0), high(0, 20, 0);
    AddPoints({{centre}, {inside}, {outside}, {high}});
    Data().SetVector(PCLOUD_FALLOFF_POS, centre);
    Data().SetFloat(PCLOUD_FALLOFF_RADIUS, 20.0);
    Data().SetFloat(PCLOUD_FALLOFF_POWER, 1.0);

    // Action 1 with type 0 keeps only what lies within the sphere of radius 20 around the centre.
    Data().SetInt32(PCLOUD_FALLOFF_ACTION, 1);  // hide beyond the sphere
    Data().SetInt32(PCLOUD_FALLOFF_TYPE, 0);
    Draw();
    EXPECT_TRUE(Shows(centre));
    EXPECT_TRUE(Shows(inside));
    EXPECT_FALSE(Shows(outside));
    EXPECT_FALSE(Shows(high));

    Data().SetInt32(PCLOUD_FALLOFF_TYPE, 1);  // the plane y = 0, normal up: hides what is above
    Data().SetVector(PCLOUD_FALLOFF_POS, Vector());
    Draw();
    EXPECT_TRUE(Shows(centre));
    EXPECT_TRUE(Shows(outside));
    EXPECT_FALSE(Shows(high));

    // With action 0 the falloff position and type are ignored.
    Data().SetInt32(PCLOUD_FALLOFF_ACTION, 0);  // no falloff: everything shows
    Draw();
    EXPECT_TRUE(Shows(high));
    EXPECT_TRUE(Shows(outside));

    // Scaling: full size at the centre, smaller further out.
    Data().SetInt32(PCLOUD_FALLOFF_ACTION, 2);
    // Type goes back to the sphere, and its centre back to x = -30, for the scaling check.
    Data().SetInt32(PCLOUD_FALLOFF_TYPE, 0);
    Data().SetVector(PCLOUD_FALLOFF_POS, centre);
    // A large size, so that a full-size point covers many pixels and a scaled one measurably
    // fewer.
    Data().SetFloat(PCLOUD_POINT_SIZE, 9.0);
    Draw();
    // Covered(centre, 6) counts within a 13 × 13 window; 64 needs at least an 8 × 8 patch. The
    // point 5 units out is drawn smaller. The point 40 units out scales to zero size and vanishes.
    int atCentre = Covered(centre, 6), nearby = Covered(inside, 3);
    EXPECT_GE(atCentre, 64);
    EXPECT_GT(nearby, 0);
    EXPECT_LT(nearby, atCentre);
    EXPECT_FALSE(Shows(outside));
}

TEST_F(ViewportDraw, CameraFacingFalloffCutsOnThePlaneThroughTheObject) {
    // Seen from z = -100, behind (z = 15) is farther from the camera than the object's origin, and
    // front (z = -15) is nearer.
    const Vector behind(-10, 0, 15), front(10, 0, -15);  // the camera looks from z = -100
    AddPoints({{behind}, {front}});
    Data().SetInt32(PCLOUD_FALLOFF_ACTION, 1);
    Data().SetInt32(PCLOUD_FALLOFF_TYPE, 2);
    Data().SetFloat(PCLOUD_FALLOFF_RADIUS, 10.0);
    Data().SetFloat(PCLOUD_FALLOFF_POWER, 1.0);
    Draw();
    EXPECT_TRUE(Shows(behind));
    EXPECT_FALSE(Shows(front));
    // The stored type is still 2 after the draw, so the plane the draw used was not written back
    // into the object's settings.
    EXPECT_EQ(Data().GetInt32(PCLOUD_FALLOFF_TYPE), 2);  // only this draw used type 1
}

// index_stop lets vertices 0 to stop pass; index_nth keeps every step-th.
TEST_F(ViewportDraw, ThinningByStopAndStep) {
    // Ten one-point blocks at x = -45, -35, … 45, i.e. vertices 0 to 9.
    AddRow(10);
    struct Case {
        Float fraction;
        Int32 thinning;
        std::vector<Int32> shown;
        const char* text;
    };
    // Thinning 1 keeps every 2nd vertex and thinning 2 every 4th; thinning 3 acts like no
    // thinning. Fraction 0.5 of 10 gives stop 5. Stop is inclusive, so vertices 0 to 5 pass.
    // Fraction 0 still lets vertex 0 through.
    const Case cases[] = {
        {1.0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "10"},
        {0.5, 0, {0, 1, 2, 3, 4, 5}, "5"},
        {0.5, 1, {0, 2, 4}, "2"},
        {1.0, 2, {0, 4, 8}, "2"},
        {1.0, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "10"},
        {0.0, 0, {0}, "0"},
    };
    for (const Case& k : cases) {
        Data().SetFloat(PCLOUD_FRACTION, k.fraction);
        Data().SetInt32(PCLOUD_THINNING, k.thinning);
        Draw();
        for (Int32 i = 0; i < 10; ++i) {
            bool want = std::find(k.shown.begin(), k.shown.end(), i) != k.shown.end();
            EXPECT_EQ(Shows(RowPoint(i)), want)
                << "point " << i << ", fraction " << k.fraction << ", thinning " << k.thinning;
        }
        // The expected text is fraction × 10 divided by the step, with the fractional part
        // dropped. For example, 0.5 × 10 / 2 = 2.5 gives "2", even though vertices 0, 2 and 4
        // pass.
        EXPECT_EQ(Text(PCLOUD_INFO_SHOWN), k.text);
    }
    // Six draws with different fractions and thinnings fill the vertex buffer only once, because
    // these settings act through program values.
    EXPECT_EQ(view->Counters().subBuffers, 1);
}

// Ten one-point blocks in all, so the total and block counts are both 10. Shown is 10 × 0.5 / 2 =
// 2.5, written as "2".
TEST_F(ViewportDraw, InformationTextsAfterADrawThatFindsPoints) {
    AddRow(6);
    AddRow(4);
    Data().SetFloat(PCLOUD_FRACTION, 0.5);
    Data().SetInt32(PCLOUD_THINNING, 1);
    Draw();
    EXPECT_EQ(Text(PCLOUD_INFO_SHOWN), "2");
    EXPECT_EQ(Text(PCLOUD_INFO_TOTAL), "10");
    EXPECT_EQ(Text(PCLOUD_INFO_BLOCKS), "10");
}

TEST_F(ViewportDraw, OutputModesThatDrawNothing) {
    AddRow(3);
    // Modes 2, 4, 5 and 6 skip the draw before the information texts are written, so the total
    // stays empty.
    for (Int32 mode : {2, 4, 5, 6}) {
        Data().SetInt32(PCLOUD_OUTPUT_MODE, mode);
        EXPECT_EQ(Draw(), DRAWRESULT_SKIP) << "mode " << mode;
        EXPECT_FALSE(Shows(RowPoint(0))) << "mode " << mode;
        EXPECT_EQ(Text(PCLOUD_INFO_TOTAL), "");
    }
    for (Int32 mode : {0, 1, 3}) {
        Data().SetInt32(PCLOUD_OUTPUT_MODE, mode);
        EXPECT_EQ(Draw(), DRAWRESULT_OK) << "mode " << mode;
        EXPECT_TRUE(Shows(RowPoint(0))) << "mode " << mode;
    }
    // Only the drawing modes wrote the total, which is the three points.
    EXPECT_EQ(Text(PCLOUD_INFO_TOTAL), "3");
}

// Before any draw, the dimension gives the box the first draw sets (geo-referenced blocks
// mapped into the display box, a recorded one as stored): a render frames a cloud that no
// view has drawn. An output mode that draws no points leaves it empty, as its draw would.
TEST_F(ViewportDraw, DimensionBeforeTheFirstDrawIsTheBoxItSets) {
    // Two geo-referenced blocks of five points with different seeds, followed by a recorded row of
    // two.
    for (Float32 seed : {0.0f, 3.0f}) {
        TestBatch mapped(5, seed);
        ASSERT_EQ(Store().AppendBlock(mapped), 1);
    }
    AddRow(2);
    const auto dimension = [&] {
        std::pair<Vector, Vector> d;
        Object().GetDimension(op, &d.first, &d.second);
        return d;
    };
    Data().SetInt32(PCLOUD_OUTPUT_MODE, 2);
    // An output mode that draws nothing gives a zero dimension even though the store holds points.
    EXPECT_EQ(dimension(), std::make_pair(Vector(), Vector()));
    Data().SetInt32(PCLOUD_OUTPUT_MODE, 0);
    const std::pair<Vector, Vector> before = dimension();
    // No draw has set the box yet, so the dimension above was worked out from the blocks
    // themselves.
    EXPECT_FALSE(Object().Box().valid);
    ASSERT_EQ(Draw(), DRAWRESULT_OK);
    ASSERT_TRUE(Object().Box().valid);
    // The first draw's box gives the same dimension that was reported before it.
    EXPECT_EQ(before, dimension());
    EXPECT_GT(before.second.x, 0.0);
}

TEST_F(ViewportDraw, ViewThatDrawsNoObjectsLeavesEverythingAlone) {
    AddRow(3);
    // This parameter change makes the view one that draws no objects. The draw then returns OK
    // without filling, drawing or writing texts.
    view->SetParameter(1888, 0);
    // Point size is switched on first to show that such a draw leaves it on. It is switched back
    // off afterwards.
    SetProgramPointSize(true);
    EXPECT_EQ(Draw(), DRAWRESULT_OK);
    EXPECT_FALSE(Shows(RowPoint(0)));
    EXPECT_EQ(Text(PCLOUD_INFO_TOTAL), "");
    EXPECT_TRUE(view->ProgramPointSizeOn());
    SetProgramPointSize(false);
    // No vertex buffer was even requested.
    EXPECT_EQ(view->Counters().subBuffers, 0);
}

TEST_F(ViewportDraw, EmptyStoreKeepsTheTextsAndSwitchesPointSizeOff) {
    // A total left from before; an empty store must not overwrite it.
    Data().SetString(PCLOUD_INFO_TOTAL, "earlier");
    EXPECT_EQ(Draw(), DRAWRESULT_OK);
    EXPECT_EQ(Text(PCLOUD_INFO_TOTAL), "earlier");
    // An empty store turns program point size off and leaves the view's fixed point size at 2.
    EXPECT_FALSE(view->ProgramPointSizeOn());
    EXPECT_DOUBLE_EQ(view->PointSize(), 2.0);
}

TEST_F(ViewportDraw, OnlyAChangedStoreCostsARefill) {
    AddRow(4);
    Draw();
    // The first draw fills once and clears the store's changed mark.
    EXPECT_EQ(view->Counters().subBuffers, 1);
    EXPECT_EQ(Store().changed, 0);
    // None of these settings forces a refill. Two more draws keep one buffer and one compiled
    // program.
    Change(PCLOUD_COLOR_MODE, Int32{3});
    Change(PCLOUD_COLOR_INVERT, Int32{1});
    Change(PCLOUD_FALLOFF_ACTION, Int32{2});
    Change(PCLOUD_FALLOFF_TYPE, Int32{1});
    Change(PCLOUD_POINT_SIZE, 5.0);
    Change(PCLOUD_FRACTION, 0.5);
    Change(PCLOUD_THINNING, Int32{2});
    Draw();
    Draw();
    EXPECT_EQ(view->Counters().subBuffers, 1);
    EXPECT_EQ(view->Counters().programsCompiled, 1);
    // A new block marks the store changed, which costs the second fill.
    AddRow(1);
    Draw();
    EXPECT_EQ(view->Counters().subBuffers, 2);
    // Unlike the settings above, a size change does force a refill.
    Change(PCLOUD_SIZE, 100.0);
    Draw();
    EXPECT_EQ(view->Counters().subBuffers, 3);
}

// A refused vertex block draws nothing and keeps the changed mark, so the next draw refills.
TEST_F(ViewportDraw, RefusedVertexBlockIsRetriedByTheNextDraw) {
    AddRow(3);
    Draw();
    AddRow(2);
    // Host allocations under this tag fail, so the vertex block for the new points cannot be
    // built. The draw still returns OK.
    host->Memory().FailTag("rerenderobject", 2176);
    EXPECT_EQ(Draw(), DRAWRESULT_OK);
    // The changed mark stays set, and the buffer count stays at the first draw's one.
    EXPECT_EQ(Store().changed, 1);
    EXPECT_EQ(view->Counters().subBuffers, 1);
    EXPECT_EQ(view->Counters().drawCalls, 1);  // only the first draw reached GL
    EXPECT_FALSE(Shows(RowPoint(0)));
    // With nothing drawn, program point size is left off.
    EXPECT_FALSE(view->ProgramPointSizeOn());
    // Allocations succeed again. The next draw refills, clears the mark and shows the points.
    host->Memory().Reset();
    Draw();
    EXPECT_EQ(Store().changed, 0);
    EXPECT_EQ(view->Counters().subBuffers, 2);
    EXPECT_TRUE(Shows(RowPoint(1)));
    // The refill leaves no allocation under the tag alive.
    EXPECT_TRUE(host->Memory().Live("rerenderobject", 2176).empty());
}

TEST_F(ViewportDraw, RefusedSubBufferOrFacilitiesDrawNothing) {
    AddRow(3);
    // A refused sub-buffer stops the draw before the store is consumed, so the changed mark stays.
    // No vertex block allocation survives.
    view->RefuseSubBuffers(true);
    Draw();
    EXPECT_EQ(Store().changed, 1);
    EXPECT_FALSE(Shows(RowPoint(0)));
    EXPECT_TRUE(host->Memory().Live("rerenderobject", 2176).empty());
    view->RefuseSubBuffers(false);
    // The sub-buffer is granted and filled, which clears the mark. Without program factories
    // nothing is drawn, but the total text is already written.
    view->RefuseProgramFactories(true);
    Draw();
    EXPECT_EQ(Store().changed, 0);
    EXPECT_FALSE(Shows(RowPoint(0)));
    EXPECT_EQ(Text(PCLOUD_INFO_TOTAL), "3");  // written before the facilities are asked
    view->RefuseProgramFactories(false);
    // A refused vertex buffer also draws nothing. Granting everything again makes the point show.
    view->RefuseVertexBuffers(true);
    Draw();
    EXPECT_FALSE(Shows(RowPoint(0)));
    view->RefuseVertexBuffers(false);
    Draw();
    EXPECT_TRUE(Shows(RowPoint(0)));
}

TEST_F(ViewportDraw, HiddenObjectSetsValuesButDrawsNothing) {
    AddRow(2);
    // Editor mode 1 hides the object. The draw still sets all 19 program values but produces no
    // pixels.
    op->SetEditorMode(1);
    Draw();
    EXPECT_FALSE(Shows(RowPoint(0)));
    const headless::ProgramRecord* program = view->Program(op);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->sets.size(), 19u);
}

TEST_F(ViewportDraw, BrokenLineGivesOneConsoleLineAndNoProgram) {
    AddRow(2);
    // A line that cannot compile is added to the program.
    view->AddBrokenLine("float broken = ;");
    EXPECT_EQ(Draw(), DRAWRESULT_OK);
    std::vector<std::string> errors = ErrorLines();
    // The failure gives exactly one console line that starts with "glerror" and mentions "error".
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("error"), std::string::npos);
    EXPECT_NE(errors[0].rfind("glerror ", 0), 0u);  // no separator after "glerror"
    EXPECT_FALSE(Shows(RowPoint(0)));
    EXPECT_FALSE(view->ProgramPointSizeOn());
    // Nothing compiled, so nothing is drawn and point size stays off.
    EXPECT_EQ(view->Counters().programsCompiled, 0);
}

// Every colour mode, inversion, falloff type and action draws with the one compiled program.
TEST_F(ViewportDraw, EveryModeDrawsWithTheCompiledProgram) {
    // One grey point at the origin. Radius 50 keeps it visible under every falloff type and
    // action.
    AddPoints({{Vector(0, 0, 0), 0.5, 0.5, 0.5}});
    Data().SetFloat(PCLOUD_FALLOFF_RADIUS, 50.0);
    Data().SetFloat(PCLOUD_FALLOFF_POWER, 1.0);
    // 7 modes × 2 inversions × 3 types × 3 actions = 126 draws.
    for (Int32 mode = 0; mode <= 6; ++mode)
        for (bool invert : {false, true})
            for (Int32 type = 0; type <= 2; ++type)
                for (Int32 action = 0; action <= 2; ++action) {
                    Data().SetInt32(PCLOUD_COLOR_MODE, mode);
                    Data().SetBool(PCLOUD_COLOR_INVERT, invert);
                    Data().SetInt32(PCLOUD_FALLOFF_TYPE, type);
                    Data().SetInt32(PCLOUD_FALLOFF_ACTION, action);
                    Draw();
                    EXPECT_TRUE(Shows(Vector())) << mode << invert << type << action;
                }
    EXPECT_TRUE(ErrorLines().empty());
    // All 126 draws used the program compiled once, and none logged an error.
    EXPECT_EQ(view->Counters().programsCompiled, 1);
}

// The 19 values of a pass, in order, by the names they were declared under.
TEST_F(ViewportDraw, PassSetsNineteenValuesInOrder) {
    // The two points give the box a lowest y of -2 and a highest of 8, which become min_height and
    // max_height.
    AddPoints({{Vector(0, -2, 0)}, {Vector(0, 8, 0)}});
    headless::SetDocumentTime(doc, 3, 2);
    // Min is set above max on purpose. The delta is the absolute difference, |1 - 4| = 3.
    Data().SetFloat(PCLOUD_MO_MIN, 4.0);
    Data().SetFloat(PCLOUD_MO_MAX, 1.0);
    Data().SetFloat(PCLOUD_MO_SCALE, 2.0);
    Data().SetInt32(PCLOUD_FALLOFF_TYPE, 1);
    // A zero rotation leaves the falloff normal on the Y axis, (0, 1, 0).
    Data().SetVector(PCLOUD_FALLOFF_ROT, Vector(0, 0, 0));
    Draw();
    const headless::ProgramRecord* program = view->Program(op);
    ASSERT_NE(program, nullptr);
    // Maps an identifier spliced into the program back to the name it was declared under. An
    // unknown identifier gives "?", so it fails the comparison.
    auto nameOf = [&](const std::string& identifier) {
        for (const auto& u : program->uniforms)
            if (u.identifier == identifier) return u.name;
        return std::string("?");
    };
    const char* order[] = {"mo_time",        "mo_min",       "mo_max",         "mo_delta",
                           "mo_nscale",      "index_stop",   "index_count",    "index_nth",
                           "falloff_normal", "falloff_type", "falloff_action", "falloff_pos",
                           "falloff_rad",    "falloff_func", "point_size",     "vcolor_invert",
                           "vcolor_mode",    "min_height",   "max_height"};
    ASSERT_EQ(program->sets.size(), 19u);
    // The 19 sets must come in this order, each under its declared name.
    for (size_t i = 0; i < 19; ++i) EXPECT_EQ(nameOf(program->sets[i].identifier), order[i]);
    EXPECT_FLOAT_EQ(program->sets[0].value[0], 1.5f);    // 3/2 seconds
    EXPECT_FLOAT_EQ(program->sets[3].value[0], 3.0f);    // |max - min|
    EXPECT_FLOAT_EQ(program->sets[4].value[0], 0.2f);    // scale x 0.1
    EXPECT_FLOAT_EQ(program->sets[6].value[0], 2.0f);    // the count
    EXPECT_FLOAT_EQ(program->sets[8].value[1], 1.0f);    // the rotation's Y axis
    EXPECT_FLOAT_EQ(program->sets[17].value[0], -2.0f);  // the box's lowest point
    EXPECT_FLOAT_EQ(program->sets[18].value[0], 8.0f);
}

// Each item names its line and the identifiers spliced into it.
TEST_F(ViewportDraw, ProgramLinesAsWritten) {
    AddRow(1);
    Draw();
    const headless::ProgramRecord* program = view->Program(op);
    ASSERT_NE(program, nullptr);
    // 20 values are declared, though a pass sets 19 of them.
    ASSERT_EQ(program->uniforms.size(), 20u);
    // Gives the identifier spliced into the program text for a declared name. An unknown name
    // gives "?", so the expected lines would not match.
    auto id = [&](const char* name) {
        for (const auto& u : program->uniforms)
            if (u.name == name) return u.identifier;
        return std::string("?");
    };
    EXPECT_EQ(program->uniforms[3].name, "fcolor_mode");
    EXPECT_EQ(program->uniforms[3].kind, 2);
    ASSERT_EQ(program->lines.size(), 36u);
    EXPECT_EQ(program->lines[0].second,
              "if (gl_VertexID>" + id("index_stop") + ")\t{gl_PointSize = 0;return;}");
    EXPECT_EQ(program->lines[1].second,
              "if (mod(gl_VertexID," + id("index_nth") + ")>0)\t\t\t\t{gl_PointSize = 0;return;}");
    EXPECT_EQ(program->lines[16].second, "vec3  p = iposition;");
    EXPECT_EQ(program->lines[20].second, " float dist,falloff,ifalloff;");
    // Action 1 keeps full size wherever ifalloff is above zero. Action 2 scales the size by
    // ifalloff.
    EXPECT_EQ(program->lines[31].second,
              " if (" + id("falloff_action") +
                  "==1 )  if (ifalloff<=0.0) size = 0.0; else size = " + id("point_size") + ";");
    EXPECT_EQ(program->lines[32].second,
              " if (" + id("falloff_action") + "==2)   size = " + id("point_size") + "*ifalloff;");
    EXPECT_EQ(program->lines[35], (std::pair<Int32, std::string>(2, "ocolor = icolor;")));
    // The first 35 lines are of kind 1 and the last is of kind 2.
    for (size_t i = 0; i < 35; ++i) EXPECT_EQ(program->lines[i].first, 1) << i;
}

class ClonePasses : public ViewportTest {
  protected:
    // The cloud object is moved under a null parent, so clone tags on the parent drive the drawing
    // passes.
    void SetUp() override {
        ViewportTest::SetUp();
        parent = host->CreateObject(doc, Onull);
        op->Remove();
        op->InsertUnderLast(parent);
        // A single point at the origin. Each clone matrix then places it somewhere along x.
        AddPoints({{Vector()}});
    }
    // Puts a clone tag on the parent and fills it from the setup. The caller may remove and free
    // the tag between cases.
    BaseTag* AddCloneTag(const headless::CloneSetup& setup) {
        BaseTag* tag = parent->MakeTag(ID_CLONE_TAG);
        headless::SetCloneData(*host, tag, setup);
        return tag;
    }
    // A default matrix with only its offset moved to x.
    static Matrix At(Float x) {
        Matrix m;
        m.off = Vector(x, 0, 0);
        return m;
    }
    BaseObject* parent = nullptr;
};

// More clones than flags: the clones past the last flag take the default flag, whichever it is.
TEST_F(ClonePasses, FlagsChooseTheClonesDrawn) {
    for (Int32 defaultFlag : {0, 1}) {
        SCOPED_TRACE("default flag " + std::to_string(defaultFlag));
        headless::CloneSetup setup;
        setup.matrices = {At(-30), At(0), At(30), At(40), At(-40)};
        // Only three flags for five clones. Clones at 40 and -40 take the default flag.
        setup.flags = {1, 0, 1};
        setup.defaultFlag = defaultFlag;
        BaseTag* tag = AddCloneTag(setup);
        const auto before = view->Counters().drawCalls;
        Draw();
        EXPECT_TRUE(Shows(Vector(-30, 0, 0)));
        EXPECT_FALSE(Shows(Vector(0, 0, 0)));
        EXPECT_TRUE(Shows(Vector(30, 0, 0)));
        EXPECT_EQ(Shows(Vector(40, 0, 0)), defaultFlag == 1);
        EXPECT_EQ(Shows(Vector(-40, 0, 0)), defaultFlag == 1);
        // One draw call per clone drawn: two with default 0, four with default 1.
        EXPECT_EQ(view->Counters().drawCalls - before, defaultFlag == 1 ? 4 : 2);
        // Clone data handed out for the draw has been released.
        EXPECT_EQ(headless::LiveCloneData(*host), 0);
        // The tag is removed and freed, so the next iteration starts with one tag again.
        tag->Remove();
        host->Table()->node.free(tag);
    }
}

// The clone's matrix is applied after the parent's.
TEST_F(ClonePasses, CloneMatrixFollowsTheParentMatrix) {
    Matrix turned;  // a quarter turn about Y, then 10 along x
    turned.v1 = Vector(0, 0, -1);
    turned.v3 = Vector(1, 0, 0);
    turned.off = Vector(10, 0, 0);
    parent->SetMg(turned);
    headless::CloneSetup setup;
    setup.matrices = {At(-20)};
    setup.hasFlags = false;
    AddCloneTag(setup);
    Draw();
    // The parent maps the origin to (10, 0, 0), and the clone's -20 along x then gives (-10, 0,
    // 0). In the other order the point would land at (10, 0, 20).
    EXPECT_TRUE(Shows(Vector(-10, 0, 0)));
}

TEST_F(ClonePasses, UnusableCloneDataDrawsNothing) {
    // Three unusable setups: an unexpected array type, no data at all, and a setup without
    // matrices.
    headless::CloneSetup wrongType;
    wrongType.matrices = {At(0)};
    wrongType.arrayType = 7;
    headless::CloneSetup none;
    none.noData = true;
    headless::CloneSetup empty;
    for (const headless::CloneSetup& setup : {wrongType, none, empty}) {
        BaseTag* tag = AddCloneTag(setup);
        Draw();
        EXPECT_FALSE(Shows(Vector()));

        tag->Remove();
        host->Table()->node.free(tag);
    }
    // After every tag is gone, the object under this parent still draws nothing.
    Draw();  // a parent without a clone tag
    EXPECT_FALSE(Shows(Vector()));
    // No clone data is left alive after any of these draws.
    EXPECT_EQ(headless::LiveCloneData(*host), 0);
}

TEST_F(ClonePasses, BorrowedCloneDataIsNotReleased) {
    headless::CloneSetup setup;
    setup.matrices = {At(20)};
    // The tag keeps ownership of its data. The draw uses the matrix without releasing it.
    setup.owned = false;
    AddCloneTag(setup);
    Draw();
    EXPECT_TRUE(Shows(Vector(20, 0, 0)));
}

// A missing library, or one whose table is shorter than the module needs, cannot say where
// the clones are: nothing is drawn.
TEST_F(ClonePasses, MissingOrShortLibraryDrawsNothing) {
    headless::CloneSetup setup;
    setup.matrices = {At(-30), At(30)};
    AddCloneTag(setup);
    for (bool shortened : {false, true}) {
        SCOPED_TRACE(shortened ? "short table" : "missing");
        // Libraries are restored before each case, so only one fault applies at a time.
        headless::LibraryControl::Reset();
        if (shortened)
            headless::LibraryControl::Shorten(ID_CLONE_LIBRARY, sizeof(CloneLibrary) - 8);
        else
            headless::LibraryControl::Remove(ID_CLONE_LIBRARY);
        const auto before = view->Counters().drawCalls;
        Draw();
        EXPECT_FALSE(Shows(Vector()));
        EXPECT_FALSE(Shows(Vector(30, 0, 0)));
        // Not a single draw call reaches GL.
        EXPECT_EQ(view->Counters().drawCalls - before, 0);
    }
}

}  // namespace
