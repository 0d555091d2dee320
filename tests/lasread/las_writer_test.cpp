// SPDX-License-Identifier: MIT
// The fixture writer writes regular files only: a FIFO at the path would hold its open until
// a reader came, a device would swallow the file.

#include "lasread/writer/las_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "guarded_fifo.h"
#include "temp_dir.h"

namespace {

TEST(LasWriter, APipeOrADeviceIsRefusedWithoutWaiting) {
    TempDir dir;
    GuardedFifo fifo(dir.File("pipe.las"));
    ASSERT_TRUE(fifo.Made());
    const std::vector<std::uint8_t> bytes = laswriter::LasFileBytes({}, {{}});
    for (const std::string& path : {dir.File("pipe.las"), std::string("/dev/null")})
        EXPECT_FALSE(laswriter::WriteFileBytes(path, bytes)) << path;
    EXPECT_FALSE(fifo.Fired()) << "the writer waited for a reader";
}

}  // namespace
