// SPDX-License-Identifier: MIT
// Host texts, file names and parameter containers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "host_fixture.h"
#include "sdk/container.h"
#include "sdk/memory.h"
#include "sdk/text.h"

namespace {

using TextTest = HostTest;

TEST_F(TextTest, RealToTextWithDigits) {
    struct Case {
        Float v;
        Int32 before, after;
        Bool exponent;
        const char* text;
    } cases[] = {
        {1.5, -1, 9, false, "1.500000000"}, {-122.4194, -1, 8, false, "-122.41940000"},
        {37.5, -1, -1, false, "37.500"},  // the host's default: 3 digits
        {3.25, 4, 2, false, "0003.25"},     {-3.25, 4, 2, false, "-0003.25"},
        {1234.5, -1, 2, true, "1.23e+03"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(String::FloatToString(c.v, c.before, c.after, c.exponent).c_str(), c.text)
            << c.v;
    EXPECT_STREQ(String::IntToString(-42).c_str(), "-42");
}

TEST_F(TextTest, TextToNumbers) {
    Bool error = false;
    EXPECT_DOUBLE_EQ(String(" -122.4194 ").ToFloat(&error), -122.4194);
    EXPECT_FALSE(error);
    EXPECT_EQ(String("12x").ToFloat(&error), 0.0);
    EXPECT_TRUE(error);
    EXPECT_EQ(String("").ToFloat(&error), 0.0);
    EXPECT_TRUE(error);
    EXPECT_EQ(String("4326").ToInt32(&error), 4326);
    EXPECT_FALSE(error);
    EXPECT_EQ(String("abc").ToInt32(&error), 0);
    EXPECT_TRUE(error);
    EXPECT_EQ(String("99999999999").ToInt32(), INT32_MAX);
}

TEST_F(TextTest, SearchCutJoinLower) {
    String s("{\"x\":1,\"y\":2}");
    Int32 pos = -1;
    EXPECT_TRUE(s.FindFirst(":", &pos));
    EXPECT_EQ(pos, 4);
    EXPECT_TRUE(s.FindFirst(":", &pos, pos + 1));
    EXPECT_EQ(pos, 10);
    EXPECT_FALSE(s.FindFirst("z", &pos));
    EXPECT_FALSE(s.FindFirst(":", &pos, 100));
    EXPECT_STREQ(s.SubStr(1, 3).c_str(), "\"x\"");
    EXPECT_STREQ(s.SubStr(10, 100).c_str(), ":2}");
    EXPECT_FALSE(s.SubStr(2, -1).Content());
    EXPECT_STREQ((String("ab") + String("CD")).ToLower().c_str(), "abcd");
}

TEST_F(TextTest, CTextCopyIsHostMemoryTheCallerReleases) {
    char* c = String("path/x.las").GetCStringCopy();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c, "path/x.las");
    EXPECT_EQ(host->Memory().Live("c4d_string", 1).size(), 1u);
    HostFree(c);
    host->Memory().FailTag("c4d_string", 1);
    EXPECT_EQ(String("x").GetCStringCopy(), nullptr);
}

TEST_F(TextTest, FilenameParts) {
    Filename f("/data/scans/tile.Las");
    EXPECT_STREQ(f.GetSuffix().c_str(), "Las");
    EXPECT_STREQ(f.GetFileString().c_str(), "tile.Las");
    EXPECT_STREQ(f.GetDirectory().GetString().c_str(), "/data/scans");
    EXPECT_STREQ((Filename("/data") + Filename("a.xyz")).GetString().c_str(), "/data/a.xyz");
    EXPECT_STREQ((Filename("/data/") + Filename("a.xyz")).GetString().c_str(), "/data/a.xyz");
    EXPECT_FALSE(Filename("/data.d/noext").GetSuffix().Content());
}

using ContainerTest = HostTest;

TEST_F(ContainerTest, TypedReadsTakeTheDefaultWhenAbsent) {
    AutoContainer bc;
    EXPECT_EQ(bc->GetInt32(1, 100), 100);
    EXPECT_EQ(bc->GetFloat(1, 0.5), 0.5);
    EXPECT_TRUE(bc->GetBool(1, true));
    EXPECT_EQ(bc->GetVector(1, Vector(1, 2, 3)), Vector(1, 2, 3));
    EXPECT_STREQ(bc->GetString(1, "d").c_str(), "d");
    EXPECT_EQ(bc->GetType(1), ValueType::None);
}

TEST_F(ContainerTest, WritesReplaceAndNumbersConvert) {
    AutoContainer bc;
    bc->SetInt32(1, 3);
    bc->SetFloat(2, 2.75);
    bc->SetBool(3, true);
    bc->SetVector(4, Vector(1, 2, 3));
    bc->SetString(5, "text");
    EXPECT_EQ(bc->GetFloat(1), 3.0);
    EXPECT_EQ(bc->GetInt32(2), 2);
    EXPECT_TRUE(bc->GetBool(2));  // a real read through the boolean getter
    EXPECT_EQ(bc->GetInt32(3), 1);
    EXPECT_EQ(bc->GetInt32(4, -1), -1);  // a vector is no number
    EXPECT_STREQ(bc->GetString(5).c_str(), "text");
    bc->SetFloat(1, 0.0);  // a write replaces the value and its type
    EXPECT_EQ(bc->GetType(1), ValueType::Float);
    EXPECT_FALSE(bc->GetBool(1, true));
    EXPECT_TRUE(bc->RemoveData(1));
    EXPECT_EQ(bc->GetInt32(1, 9), 9);
}

TEST_F(ContainerTest, SubContainersAreCopies) {
    AutoContainer outer, inner;
    inner->SetInt32(1002, 44);
    outer->SetContainer(1037080, *inner.get());
    inner->SetInt32(1002, 45);
    BaseContainer* sub = outer->GetContainerInstance(1037080);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetInt32(1002), 44);
    sub->SetString(1000, "ref");
    EXPECT_STREQ(outer->GetContainerInstance(1037080)->GetString(1000).c_str(), "ref");
    EXPECT_EQ(outer->GetContainerInstance(5), nullptr);
}

TEST_F(ContainerTest, LinksResolveInTheirDocumentAndForgetFreedNodes) {
    BaseObject* target = host->CreateObject(doc, Onull);
    AutoContainer bc;
    bc->SetLink(1003, target);
    EXPECT_EQ(bc->GetLink(1003, doc), target);
    EXPECT_EQ(bc->GetLink(1003, nullptr, Onull), target);
    EXPECT_EQ(bc->GetLink(1003, nullptr, Obase), target);
    EXPECT_EQ(bc->GetLink(1003, nullptr, Ocamera), nullptr);
    BaseDocument* other = host->NewDocument();
    EXPECT_EQ(bc->GetLink(1003, other), nullptr);
    BaseObject::Free(target);
    EXPECT_EQ(bc->GetLink(1003, doc), nullptr);
}

// The container keeps its entries in the order they were first set, a write replaces a value
// in its place and a removal closes the gap, whatever its size: the same as a plain list that
// is searched from the front, which is what the model below is.
TEST_F(ContainerTest, LargeContainersKeepOrderReplacementsAndRemovals) {
    BaseObject* op = host->CreateObject(doc, Onull);
    BaseContainer* bc = op->GetDataInstance();
    std::vector<std::pair<Int32, Int32>> model;
    for (const headless::ParameterValue& p : host->Parameters(op)) model.emplace_back(p.id, p.i);
    auto set = [&](Int32 id, Int32 v) {
        bc->SetInt32(id, v);
        auto it =
            std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == id; });
        if (it != model.end())
            it->second = v;
        else
            model.emplace_back(id, v);
    };
    auto remove = [&](Int32 id) {
        auto it =
            std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == id; });
        EXPECT_EQ(bc->RemoveData(id), it != model.end()) << id;
        if (it != model.end()) model.erase(it);
    };
    auto expectModel = [&](const char* step) {
        SCOPED_TRACE(step);
        std::vector<std::pair<Int32, Int32>> stored;
        for (const headless::ParameterValue& p : host->Parameters(op))
            stored.emplace_back(p.id, p.i);
        EXPECT_EQ(stored, model);
        for (Int32 id = -1; id < 700; ++id) {
            auto it = std::find_if(model.begin(), model.end(),
                                   [&](const auto& e) { return e.first == id; });
            EXPECT_EQ(bc->GetInt32(id, -7), it == model.end() ? -7 : it->second) << id;
        }
    };
    for (Int32 id = 0; id < 10; ++id) set(id, id);  // small: below any index
    expectModel("a few");
    for (Int32 id = 600; id > 200; id -= 3) set(id, -id);  // falling
    for (Int32 id = 10; id < 200; ++id) set(id, id * 2);   // rising
    expectModel("falling, then rising");
    std::uint32_t r = 12345;  // a fixed pseudo-random walk over ids that mostly exist
    auto next = [&r](std::uint32_t n) {
        return static_cast<Int32>((r = r * 1103515245u + 12345u) >> 16) % static_cast<Int32>(n);
    };
    for (int step = 0; step < 3000; ++step) {
        Int32 id = next(650);
        if (next(3) == 0)
            remove(id);
        else
            set(id, step);
    }
    expectModel("mixed writes and removals");
    while (model.size() > 3) remove(model[model.size() / 2].first);  // shrinks past any index
    expectModel("shrunk");
    set(5000, 1);
    set(model.front().first, 2);
    expectModel("grown again");
}

}  // namespace
