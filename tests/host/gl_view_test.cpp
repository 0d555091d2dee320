// SPDX-License-Identifier: MIT
// The host's GL views under an address-space limit: Mesa's llvmpipe cannot cope with a
// rasterizer thread it fails to start (its fences then wait for ever, at the latest when the
// context is destroyed at exit), so under a limit the views start none.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "headless/host.h"
#include "headless/viewport.h"

namespace {

// Mesa names its rasterizer threads llvmpipe-0, llvmpipe-1, ...
int RasterizerThreads() {
    int n = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* e = readdir(tasks)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            n += std::getline(comm, name) && name.rfind("llvmpipe", 0) == 0;
        }
        closedir(tasks);
    }
    return n;
}

// In a child process: a view drawn and the host ended under a (generous) limit; exit code 0
// when no rasterizer thread was started and everything was torn down.
[[noreturn]] void DrawUnderAddressLimit() {
    unsetenv("LP_NUM_THREADS");
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t{1} << 40;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    int threads = -1;
    {
        headless::Host host;
        headless::Viewport view(host);
        if (!view.Ready()) std::_Exit(2);
        if (view.Pixels().empty()) std::_Exit(2);
        threads = RasterizerThreads();
    }
    std::exit(threads == 0 ? 0 : 1);
}

TEST(GlViewDeathTest, UnderAnAddressLimitTheRasterizerStartsNoThreads) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DrawUnderAddressLimit(), testing::ExitedWithCode(0), "");
}

}  // namespace
