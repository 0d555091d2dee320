// SPDX-License-Identifier: MIT
// What is thrown on a render's stage and render threads stays there: it fails the render as
// out of memory (a break test that throws stops it), and every stage that opened closes again.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "headless/render.h"
#include "host_fixture.h"

namespace {

// The test module's video post in the active render settings.
class RenderStagesTest : public HostTest {
  protected:
    void SetUp() override {
        Switches() = TestModuleSwitches{};
        Switches().registerVideoPost = true;
        ModuleHostTest::SetUp();
        ASSERT_NE(host->AddVideoPost(doc, kTestVideoPostId), nullptr);
    }
};

using StageCalls = std::vector<std::pair<Int32, Int32>>;  // stage, open

StageCalls StagesOf(const headless::RenderOutcome& out) {
    StageCalls calls;
    for (const headless::VideoPostCall& c : out.calls)
        calls.emplace_back(c.record.vp, c.record.open);
    return calls;
}

[[noreturn]] void Refuse() {
    throw std::bad_alloc();
}

TEST_F(RenderStagesTest, WhatIsThrownFailsTheRenderAndClosesEveryStageThatOpened) {
    constexpr Int32 kFrame = VIDEOPOSTCALL_FRAME, kRender = VIDEOPOSTCALL_RENDER;
    const StageCalls frameOnly = {{kFrame, 1}, {kFrame, 0}};
    const StageCalls every = {{kFrame, 1}, {kRender, 1}, {kRender, 0}, {kFrame, 0}};
    // A look after one stage's opening that throws.
    const auto throwAfter = [](Int32 stage) {
        return [stage](headless::RenderOptions& o) {
            o.afterStageCall = [stage](const headless::VideoPostCall& c) {
                if (c.record.vp == stage && c.record.open) Refuse();
            };
        };
    };
    struct Case {
        const char* where;
        std::function<void(headless::RenderOptions&)> arrange;
        Int32 result;
        StageCalls calls;
    } cases[] = {
        {"the look after the frame's opening", throwAfter(kFrame), RENDERRESULT_OUTOFMEMORY,
         frameOnly},
        {"the look after the render's opening", throwAfter(kRender), RENDERRESULT_OUTOFMEMORY,
         every},
        {"a post's call on a render thread",
         [](headless::RenderOptions&) { Switches().volumetric = Refuse; }, RENDERRESULT_OUTOFMEMORY,
         every},
        {"the progress report while the render threads work",
         [](headless::RenderOptions& o) { o.progress = [](Float) { Refuse(); }; },
         RENDERRESULT_OUTOFMEMORY, every},
        {"the break test",
         [](headless::RenderOptions& o) { o.userBreak = []() -> bool { Refuse(); }; },
         RENDERRESULT_USERBREAK, every},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Switches().volumetric = nullptr;
        headless::RenderOptions options;
        options.width = 16;
        options.height = 8;
        options.threads = 2;
        c.arrange(options);
        const headless::RenderOutcome out = headless::RenderDocument(*host, doc, options);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(StagesOf(out), c.calls);
    }
}

}  // namespace
