// SPDX-License-Identifier: MIT
// The picture a render leaves: what a frame holds per pixel.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "headless/host.h"
#include "headless/render.h"

namespace {

// The process's address space now, in bytes; 0 when it cannot be read.
std::size_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::strtoull(line.c_str() + 7, nullptr, 10) << 10;
    return 0;
}

// In a child process: a render of side x side pixels (a floor, so every pixel sees a surface
// or the sky beyond it) under an address-space limit of what the process holds now plus room.
// Exit code 0 when the render ran to its end.
[[noreturn]] void RenderUnderAddressLimit(Int32 side, std::size_t room) {
    const std::size_t now = AddressSpace();
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = now + room;
    if (now == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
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

}  // namespace
