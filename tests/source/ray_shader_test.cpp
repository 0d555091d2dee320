// SPDX-License-Identifier: MIT
// The per-point colour shader in a material: its record, render preparation through the
// linked object's colour query, and the colours its function hands out by index.

#include <gtest/gtest.h>

#include <cstring>

#include "point_object_support.h"
#include "point_test_support.h"
#include "shader/brumovis_shader.h"

namespace {

class RayShaderTest : public PointObjectTest {
  protected:
    void SetUp() override {
        PointObjectTest::SetUp();
        // Each test gets a new material with one ray shader attached.
        material = host->CreateMaterial(doc);
        shader = host->AttachShader(material, ID_RAY_SHADER);
        ASSERT_NE(shader, nullptr);
    }

    LAZrayShader& Shader() { return *static_cast<LAZrayShader*>(shader->GetNodeData()); }

    // The message fills a 32-byte buffer, and the record pointer is copied out of the slot at
    // kColorRecordSlot.
    const ShaderColorRecord* AskRecord() {
        unsigned char data[32] = {};
        EXPECT_TRUE(shader->Message(MSG_GET_COLOR_RECORD, data));
        const ShaderColorRecord* record = nullptr;
        std::memcpy(&record, data + kColorRecordSlot, sizeof record);
        return record;
    }

    Vector Colour(Int32 index) {
        // The colour function is called with the shader's data and an index, and null for the
        // remaining arguments.
        return AskRecord()->color(nullptr, &Shader(), nullptr, nullptr, index);
    }

    void Prepare() {
        InitRenderRecord rec;
        rec.doc = doc;
        EXPECT_EQ(host->PrepareShaders(doc, rec), INITRENDERRESULT_OK);
    }

    void Link(GeListNode* target) { shader->GetDataInstance()->SetLink(RAYSHADER_OBJECT, target); }

    BaseList2D* material = nullptr;
    BaseShader* shader = nullptr;
};

const Vector kWhite(1.0, 1.0, 1.0);

TEST_F(RayShaderTest, HandsOutOneRecordWithItsFunction) {
    const ShaderColorRecord* record = AskRecord();
    // The same record comes back on each request. It starts with 1000 and 128, has the colour
    // function at byte 72, and every other byte from 8 to 127 is zero.
    ASSERT_EQ(record, &Shader().Record());
    EXPECT_EQ(AskRecord(), record);
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    Int32 head[2];
    std::memcpy(head, bytes, sizeof head);
    EXPECT_EQ(head[0], 1000);
    EXPECT_EQ(head[1], 128);
    RayShaderColorFunction at72;
    std::memcpy(&at72, bytes + 72, sizeof at72);
    EXPECT_EQ(at72, &RayShaderColor);
    for (size_t i = 8; i < 128; ++i) {
        if (i >= 72 && i < 80) continue;
        EXPECT_EQ(bytes[i], 0) << i;
    }
}

TEST_F(RayShaderTest, ColoursByIndexAndWhiteOutsideTheTable) {
    TestBatch batch(3);
    batch.colours[3] = 65535;  // point 1 red
    batch.colours[4] = 0;
    batch.colours[5] = 0;
    ASSERT_TRUE(Store().AppendBlock(batch));
    Link(op);
    Prepare();
    ASSERT_EQ(Shader().ColourCount(), 3);
    EXPECT_EQ(Colour(1), Vector(1.0, 0.0, 0.0));
    // Point 0 keeps TestBatch's channels 0, 7 and 14, each divided by 65535.
    EXPECT_EQ(Colour(0), Vector(0.0, 7 / 65535.0, 14 / 65535.0));
    // Indexes -1 and 3 fall outside the three-entry table and give white.
    EXPECT_EQ(Colour(-1), kWhite);
    EXPECT_EQ(Colour(3), kWhite);
    host->FreeShaders(doc);
    EXPECT_EQ(Shader().ColourCount(), 0);
    EXPECT_EQ(Colour(1), kWhite);
    // After FreeShaders the table is empty, every index gives white, and no allocation tagged
    // rerenderobject and 1604 is left live.
    EXPECT_TRUE(host->Memory().Live("rerenderobject", 1604).empty());
}

TEST_F(RayShaderTest, ObjectThatIsNoPointCloudGivesWhite) {
    Link(host->CreateObject(doc, Onull));
    Prepare();
    EXPECT_EQ(Shader().ColourCount(), 0);
    EXPECT_EQ(Colour(0), kWhite);
}

TEST_F(RayShaderTest, EmptyLinkKeepsTheTableUntilRenderFree) {
    TestBatch batch(2);
    ASSERT_TRUE(Store().AppendBlock(batch));
    Link(op);
    Prepare();
    // Preparing again with an empty link keeps the two colours from the earlier preparation, and
    // only FreeShaders clears them.
    Link(nullptr);
    Prepare();
    EXPECT_EQ(Shader().ColourCount(), 2);
    host->FreeShaders(doc);
    EXPECT_EQ(Shader().ColourCount(), 0);
}

TEST_F(RayShaderTest, SampledAsAnOrdinaryShaderItIsBlack) {
    ChannelData sample;
    sample.p = Vector(0.5, 0.5, 0);
    // Outside the colour record the shader answers the zero vector, which is black.
    EXPECT_EQ(host->SampleShader(shader, &sample), Vector());
}

TEST_F(RayShaderTest, RegistersUnderItsDescription) {
    const headless::RegisteredPlugin* p = nullptr;
    for (const auto& r : host->Registrations())
        if (r.id == ID_RAY_SHADER) p = &r;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, PluginKind::Shader);
    EXPECT_EQ(p->description, "XBrumovis_Shader");
    EXPECT_EQ(p->info, 0);
}

}  // namespace
