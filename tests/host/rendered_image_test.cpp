// SPDX-License-Identifier: MIT
// The picture a render leaves: linear colours, written out in display values, and nothing
// else kept per pixel.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>
#include <thread>

#include "headless/host.h"
#include "headless/render.h"
#include "host_fixture.h"

namespace {

using RenderedImageTest = HostTest;

// Every colour a 16-bit word gives, and values outside [0, 1], written out: each channel is
// 255 times the host's colour conversion to sRGB (mode 1), rounded and held to [0, 255]; on
// one thread or many, each converting a band of rows (some more threads than rows).
TEST_F(RenderedImageTest, WritesTheColoursThroughTheDisplayCurve) {
    std::vector<Float32> values;
    for (int k = 0; k <= 65535; ++k) values.push_back(static_cast<Float32>(k / 65535.0));
    for (Float32 v : {-0.5f, -0.0f, 1e-9f, 1.5f, std::numeric_limits<Float32>::infinity(),
                      std::numeric_limits<Float32>::quiet_NaN()})
        values.push_back(v);
    std::vector<int> want;
    for (Float32 v : values) {
        Vector in(v), display;
        host->Table()->render.transformColor(&in, 1, &display);
        want.push_back(!(display.x > 0.0) ? 0
                       : display.x >= 1.0 ? 255
                                          : static_cast<int>(std::lround(display.x * 255.0)));
    }
    headless::RenderedImage image;
    image.width = 241;  // 272 rows, the last of them short of values: black
    image.height = static_cast<Int32>((values.size() + image.width - 1) / image.width);
    values.resize(static_cast<size_t>(image.width) * image.height, 0.0f);
    want.resize(values.size(), 0);
    for (Float32 v : values) image.colour.insert(image.colour.end(), {v, v, v});
    for (Int32 threads : {1, 3, 8, 300}) {
        image.threads = threads;
        const std::vector<std::uint8_t> written = image.ToRgb8();
        ASSERT_EQ(written.size(), image.colour.size());
        int wrong = 0;
        for (size_t i = 0; i < values.size(); ++i)
            wrong += written[3 * i] != want[i] || written[3 * i + 1] != want[i] ||
                     written[3 * i + 2] != want[i];
        EXPECT_EQ(wrong, 0) << threads << " threads";
    }
}

// The background is a display colour: an empty scene's picture shows it as given.
TEST_F(RenderedImageTest, TheBackgroundShowsAsGiven) {
    for (const Vector& background : {Vector(0.18, 0.2, 0.24), Vector(0.03, 0.65, 0.95)}) {
        headless::RenderOptions options;
        options.width = 8;
        options.height = 4;
        options.background = background;
        const headless::RenderOutcome out = headless::RenderDocument(*host, doc, options);
        ASSERT_EQ(out.result, RENDERRESULT_OK);
        const std::uint8_t want[3] = {static_cast<std::uint8_t>(std::lround(background.x * 255)),
                                      static_cast<std::uint8_t>(std::lround(background.y * 255)),
                                      static_cast<std::uint8_t>(std::lround(background.z * 255))};
        const std::vector<std::uint8_t> written = out.image.ToRgb8();
        int wrong = 0;
        for (size_t k = 0; k < written.size(); ++k) wrong += written[k] != want[k % 3];
        EXPECT_EQ(wrong, 0) << background.x << ", " << background.y << ", " << background.z;
    }
}

// A render stopped before its threads start leaves a black frame of its full size, also where
// it reuses the memory of the frame before it; the picture converts on as many threads as
// rendered it.
TEST_F(RenderedImageTest, AFrameStoppedBeforeItsRowsIsBlack) {
    headless::RenderOptions options;
    options.width = 64;
    options.height = 48;
    options.threads = 3;
    options.background = Vector(1.0, 0.5, 0.25);
    ASSERT_EQ(headless::RenderDocument(*host, doc, options).result, RENDERRESULT_OK);
    options.userBreak = [] { return true; };
    const headless::RenderOutcome out = headless::RenderDocument(*host, doc, options);
    ASSERT_EQ(out.result, RENDERRESULT_USERBREAK);
    ASSERT_EQ(out.image.colour.size(), size_t{64} * 48 * 3);
    EXPECT_EQ(out.image.threads, 3);
    EXPECT_EQ(std::count(out.image.colour.begin(), out.image.colour.end(), 0.0f),
              static_cast<std::ptrdiff_t>(out.image.colour.size()));
}

// The process's address space now, in bytes; 0 when it cannot be read.
std::size_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::strtoull(line.c_str() + 7, nullptr, 10) << 10;
    return 0;
}

// Limits the process's address space to what it holds now plus room; false when it cannot.
bool LimitAddressSpace(std::size_t room) {
    const std::size_t now = AddressSpace();
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = now + room;
    return now != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

// In a child process: a render of side x side pixels (a floor, so every pixel sees a surface
// or the sky beyond it) under an address-space limit of what the process holds now plus room.
// Exit code 0 when the render ran to its end.
[[noreturn]] void RenderUnderAddressLimit(Int32 side, std::size_t room) {
    if (!LimitAddressSpace(room)) std::_Exit(3);
    headless::Host host;
    BaseDocument* doc = host.NewDocument();
    host.CreateObject(doc, Ofloor);
    headless::RenderOptions options;
    options.width = options.height = side;
    options.threads = 2;
    const headless::RenderOutcome out = headless::RenderDocument(host, doc, options);
    std::_Exit(out.result == RENDERRESULT_OK && out.image.width == side ? 0 : 1);
}

// 2048 x 2048 pixels in 320 MB besides what the process holds: room for the picture at twelve
// bytes a pixel (48 MB), the render's threads and their allocator, but not for a record of
// every pixel's surface kept until the frame ends (over 100 bytes a pixel).
TEST(RenderedImageDeathTest, AFrameKeepsOnlyItsColoursPerPixel) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RenderUnderAddressLimit(2048, std::size_t{320} << 20), testing::ExitedWithCode(0),
                "");
}

// In a child process: a picture converted in four bands while no thread can start (the address
// space leaves no room for a stack), against the same picture converted on one thread. Exit
// code 0 when they match, 2 when a thread could start after all.
[[noreturn]] void ConvertWithoutRoomForAThread() {
    headless::RenderedImage image;
    image.width = 16;
    image.height = 64;
    for (int k = 0; k < image.width * image.height * 3; ++k)
        image.colour.push_back(static_cast<Float32>((k % 251) / 250.0));
    const std::vector<std::uint8_t> want = image.ToRgb8();
    image.threads = 4;
    if (!LimitAddressSpace(std::size_t{1} << 20)) std::_Exit(3);
    const std::vector<std::uint8_t> got = image.ToRgb8();
    try {
        std::thread([] {}).join();
        std::_Exit(2);
    } catch (const std::system_error&) {
    }
    std::_Exit(got == want ? 0 : 1);
}

// The calling thread converts the bands whose threads could not start.
TEST(RenderedImageDeathTest, BandsWhoseThreadsCannotStartAreConvertedAllTheSame) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ConvertWithoutRoomForAThread(), testing::ExitedWithCode(0), "");
}

}  // namespace
