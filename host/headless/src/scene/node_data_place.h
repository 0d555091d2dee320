// SPDX-License-Identifier: MIT
#pragma once
// Where a plug-in node's own data lies in the scene file this host last saved or opened
// with it. The host keeps no copy of those bytes: they are read back from the file the
// first time someone asks, and not at all once the file has changed.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace headless {

// Tells one version of a file from another.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    static FileStamp Of(int fd);  // all zero when the file cannot be asked
    bool operator==(const FileStamp&) const = default;
};

struct NodeDataPlace {
    std::string path;
    FileStamp stamp;
    std::uint64_t offset = 0;  // from the start of the file
    std::uint64_t size = 0;
    mutable std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // once read back
};

// The node's bytes; null when the file no longer holds them.
const std::vector<std::uint8_t>* NodeDataBytes(const NodeDataPlace& place);

}  // namespace headless
